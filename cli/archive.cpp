#include "cli/archive.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "classfile/block.h"
#include "classfile/parser.h"
#include "containers/zip.h"
#include "cli/driver.h"
#include "listing/listing.h"
#include "listing/text/output.h"
#include "listing/text/text.h"
#include "platform/platform.h"

namespace {

constexpr std::string_view kClassSuffix = ".class";

bool names_class(std::string_view name) {
    return name.size() >= kClassSuffix.size() && name.substr(name.size() - kClassSuffix.size()) == kClassSuffix;
}

// One class entry to list: its name and where its bytes are (an entry of
// the archive's directory, or a file below the folder).
struct Item {
    std::string_view name;
    size_t entry = 0;        // in ZipDirectory::entries
    bool unreadable = false;  // a folder that could not be read
};

// Byte order of the names; entries of one name keep the directory's order.
void sort_items(std::vector<Item>& items) {
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
}

// The error line as the driver prints it for a single file, and the status.
int print_refusal(Output& out, int status) {
    if (status == kStatusFileNotFound)
        out_lit(out, "ERROR: File not found.\n\n");
    else
        out_lit(out, "ERROR: Class file corrupted.\n\n");
    return status;
}

// Parses and lists one class's bytes (released here) as krelx lists a single
// file; returns the status.
int list_bytes(Listing& lst, uint8_t* bytes, int32_t size) {
    ClassModel* model = parse_class(bytes, size, PoolKinds::EXTENDED);
    int status = model == nullptr ? print_refusal(lst.out, kStatusCorrupted) : print_class(lst, model);
    release_class(model);
    release_block(bytes);
    return status;
}

// What a worker keeps from entry to entry: the context it lists through and
// a buffer for an entry's compressed bytes.
struct Worker {
    explicit Worker(const ListingOptions& options) : listing(options, OutputTarget::Capture) {}
    Listing listing;
    std::vector<uint8_t> compressed;
};

// Lists items[0..n) on worker threads, each item's naming line and listing
// captured by the worker that made it (`list_one` prints the listing through
// the worker's context and returns its status) and written to `out` in order. At most `window` listings
// are made ahead of the one being written, so memory stays bounded by the
// entries in flight; the storage of written listings goes back to the
// workers. Returns 1, or the status of the first refused item.
int list_in_order(Output& out, const std::vector<Item>& items, const ListingOptions& options,
                  const std::function<int(Worker&, const Item&)>& list_one) {
    unsigned workers = std::min<size_t>(listing_threads(), std::max<size_t>(items.size(), 1));
    size_t window = 4 * size_t{workers};
    struct Slot {
        std::string text;
        int status = 0;
        bool ready = false;
    };
    std::vector<Slot> slots(window);
    std::vector<std::string> spare;  // storage of listings already written
    std::mutex lock;
    std::condition_variable made, room;
    size_t next = 0;        // the next item a worker takes
    size_t written = 0;     // the items written so far
    bool writer_waits = false;
    size_t workers_waiting = 0;
    bool stop = false;      // standard output failed: nothing more is made

    auto work = [&]() {
        // The workers list as the driver would: the same options.
        Worker self(options);
        Output& captured = self.listing.out;
        std::string storage;  // a written listing's, to capture the next one in
        for (;;) {
            size_t i;
            {
                std::unique_lock<std::mutex> held(lock);
                auto may_take = [&] { return stop || next >= items.size() || next < written + window; };
                if (!may_take()) {
                    ++workers_waiting;
                    room.wait(held, may_take);
                    --workers_waiting;
                }
                if (stop || next >= items.size()) return;
                i = next++;
                if (!spare.empty()) {
                    storage = std::move(spare.back());
                    spare.pop_back();
                }
            }
            out_capture_begin(captured, std::move(storage));
            print_naming_line(captured, items[i].name);
            int status = list_one(self, items[i]);
            std::string text = out_capture_end(captured);
            std::lock_guard<std::mutex> held(lock);
            Slot& slot = slots[i % window];
            slot.text = std::move(text);
            slot.status = status;
            slot.ready = true;
            if (writer_waits && i == written) made.notify_one();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned k = 0; k < workers; ++k) threads.emplace_back(work);

    int outcome = kStatusListed;
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        int status;
        {
            std::unique_lock<std::mutex> held(lock);
            if (spare.size() < window) spare.push_back(std::move(text));
            Slot& slot = slots[i % window];
            if (!slot.ready) {
                writer_waits = true;
                made.wait(held, [&] { return slot.ready; });
                writer_waits = false;
            }
            text = std::move(slot.text);
            status = slot.status;
            slot.ready = false;
            written = i + 1;
            if (workers_waiting > 0) room.notify_all();
        }
        // Handed on whole, not copied into the buffer first.
        out_write_through(out, text.data(), text.size());
        if (status != kStatusListed && outcome == kStatusListed) outcome = status;
        if (out_failed()) {
            std::lock_guard<std::mutex> held(lock);
            stop = true;
            room.notify_all();
            break;
        }
    }
    out_flush(out);
    {
        // A failure in the last flush still stops nothing: every item is made.
        std::lock_guard<std::mutex> held(lock);
        stop = true;
        room.notify_all();
    }
    for (std::thread& t : threads) t.join();
    return outcome;
}

bool read_source(void* context, uint64_t offset, void* bytes, size_t n) {
    return source_read_at(static_cast<SourceFile*>(context), offset, bytes, n);
}

}  // namespace

unsigned listing_threads() {
    unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

void print_naming_line(Output& out, std::string_view name) {
    out_lit(out, "### ");
    out_escaped(out, name.data(), name.size());
    out_char(out, '\n');
}

SourceKind source_kind(const char* path) {
    if (path_kind(path) == PathKind::Folder) return SourceKind::Folder;
    SourceFile* file = source_open(path);
    if (file == nullptr) return SourceKind::ClassFile;
    int64_t size = 0;
    uint8_t head[4] = {};
    bool read = source_size(file, &size) == SourceSize::Known && size >= 4 && source_read_at(file, 0, head, 4);
    source_close(file);
    if (!read) return SourceKind::ClassFile;
    static constexpr uint8_t kSignatures[][4] = {{'P', 'K', 3, 4}, {'P', 'K', 5, 6}, {'J', 'M', 1, 0}};
    for (const auto& signature : kSignatures)
        if (std::equal(head, head + 4, signature)) return SourceKind::Archive;
    return SourceKind::ClassFile;
}

ManyOutcome list_archive(Output& out, const char* path, const ListingOptions& options) {
    SourceFile* file = source_open(path);
    if (file == nullptr) return {kStatusFileNotFound, true};
    int64_t size = 0;
    if (source_size(file, &size) != SourceSize::Known) {
        source_close(file);
        return {kStatusFileNotFound, true};
    }
    ZipSource source{read_source, file, static_cast<uint64_t>(size)};
    ZipDirectory directory;
    if (!zip_read_directory(source, directory)) {
        source_close(file);
        return {kStatusCorrupted, true};
    }
    std::vector<Item> items;
    for (size_t i = 0; i < directory.entries.size(); ++i) {
        std::string_view name = zip_entry_name(directory, directory.entries[i]);
        if (names_class(name)) items.push_back({name, i, false});
    }
    sort_items(items);
    int status = list_in_order(out, items, options, [&](Worker& self, const Item& item) {
        int32_t length = 0;
        ZipRefusal refusal;
        uint8_t* bytes =
            zip_read_entry(source, directory, directory.entries[item.entry], self.compressed, &length, &refusal);
        if (bytes == nullptr) return print_refusal(self.listing.out, kStatusCorrupted);
        return list_bytes(self.listing, bytes, length);
    });
    source_close(file);
    return {status, false};
}

ManyOutcome list_folder(Output& out, const char* path, const ListingOptions& options) {
    // The walk keeps the folders still to read, not a call per level, so no
    // depth of nesting can exhaust the stack. Symbolic links are not followed.
    std::vector<std::string> names;  // relative paths with "/", of class files and unreadable folders
    std::vector<bool> unreadable;
    std::vector<std::string> pending{std::string()};
    std::vector<FolderItem> listed;
    std::string root = path;
    bool first = true;
    while (!pending.empty()) {
        std::string relative = std::move(pending.back());
        pending.pop_back();
        std::string full = relative.empty() ? root : root + "/" + relative;
        if (!folder_list(full.c_str(), listed)) {
            if (first) return {kStatusFileNotFound, true};
            names.push_back(relative + "/");
            unreadable.push_back(true);
            continue;
        }
        first = false;
        for (FolderItem& item : listed) {
            std::string name = relative.empty() ? std::move(item.name) : relative + "/" + item.name;
            if (item.kind == PathKind::Folder) {
                pending.push_back(std::move(name));
            } else if (item.kind == PathKind::File && names_class(name)) {
                names.push_back(std::move(name));
                unreadable.push_back(false);
            }
        }
    }
    std::vector<Item> items;
    items.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) items.push_back({names[i], i, unreadable[i]});
    sort_items(items);
    int status = list_in_order(out, items, options, [&](Worker& self, const Item& item) {
        if (item.unreadable) return print_refusal(self.listing.out, kStatusFileNotFound);
        LoadedFile file;
        std::string full = root + "/" + names[item.entry];
        if (int refused = load_file(full.c_str(), file)) {
            return print_refusal(self.listing.out,
                                 refused == kStatusCorrupted ? kStatusCorrupted : kStatusFileNotFound);
        }
        return list_bytes(self.listing, file.bytes, file.size);
    });
    return {status, false};
}
