#include "cli/archive.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "classfile/block.h"
#include "classfile/parser.h"
#include "cli/class_names.h"
#include "cli/status.h"
#include "containers/folder.h"
#include "containers/jimage.h"
#include "containers/zip.h"
#include "listing/json/json.h"
#include "listing/listing.h"
#include "listing/text/output.h"
#include "listing/text/text.h"
#include "platform/platform.h"

namespace {

constexpr std::string_view kClassSuffix = ".class";

// The one place that decides which entries of a container are listed.
bool names_class(std::string_view name) {
    return name.size() >= kClassSuffix.size() && name.substr(name.size() - kClassSuffix.size()) == kClassSuffix;
}

// Listings made ahead of the one being written, at most, per worker: room
// for a worker to go on while another makes a large one.
constexpr size_t kAheadPerWorker = 16;
// The writer wakes for finished listings in a row, this share of the window
// (or fewer: the last ones, or while a worker waits for the writer).
constexpr size_t kBatchShare = 4;
// A listing's storage starts at this capacity and doubles as it grows; a
// written one is kept for the next listing while its capacity is at most
// kSpareLimit.
constexpr size_t kFirstCapture = size_t{1} << 16;
constexpr size_t kSpareLimit = size_t{1} << 20;

// One class to list: its name and where a reader finds it (its own number:
// an entry of the archive's directory, a file found below the folder).
struct Item {
    std::string_view name;
    size_t index = 0;
};

// The error line as the driver prints it for a single file, and the status.
int print_refusal(Output& out, int status) {
    if (status == kStatusFileNotFound)
        out_lit(out, "ERROR: File not found.\n\n");
    else
        out_lit(out, "ERROR: Class file corrupted.\n\n");
    return status;
}

// An entry that could not be listed, as the listing's form writes it: the
// refusal's line, or in the JSON listing the entry's object with its error.
int print_entry_refusal(Listing& lst, std::string_view name, int status) {
    if (!lst.options.json) return print_refusal(lst.out, status);
    print_json_refusal(lst.out, name, status == kStatusFileNotFound ? "not found" : "corrupted");
    return status;
}

// What the workers and the writer share. Every field is guarded by `lock`.
struct Slot {
    TextBlock text;
    int status = 0;
    bool ready = false;
};
struct Flow {
    size_t count = 0;   // items
    size_t window = 0;  // listings made ahead, at most
    std::mutex lock;
    std::condition_variable made;   // the writer waits for slot `turn`
    std::condition_variable moved;  // workers wait for the turn, room, or the stop
    std::vector<Slot> slots;        // item i in slots[i % window]
    std::vector<TextBlock> spare;   // storage of written listings
    size_t next = 0;                // the next item a worker takes
    size_t turn = 0;                // the item whose bytes go out now: every one before it is out
    size_t in_flight = 0;           // bytes held: listings' storage, entries and models taken
    size_t batch = 1;               // finished listings in a row that wake the writer
    size_t waiting = 0;             // workers waiting on `moved`
    size_t budget_waiting = 0;      // of them, those waiting for room in the budget
    bool writer_waits = false;
    bool stop = false;  // standard output failed: nothing more is made
};

// What one worker holds for the item it lists.
struct Flight {
    Flow& flow;
    size_t item;
    size_t cost = 0;                // the entry's and model's bytes taken from the budget
    size_t storage = 0;             // its listing's storage as counted in the budget
    bool streamed = false;          // its listing went straight to standard output
    std::vector<uint8_t>& scratch;  // the worker's buffer for compressed bytes
};

// True when the writer has something to wake for: the listing whose turn
// it is and those after it are finished, a batch of them, or the last ones,
// or fewer while a worker waits for the writer to move on.
bool worth_writing(const Flow& f) {
    size_t run = 0;
    size_t end = std::min(f.count, f.turn + f.batch);
    while (f.turn + run < end && f.slots[(f.turn + run) % f.window].ready) ++run;
    return run > 0 && (run == f.batch || f.turn + run == f.count || f.waiting > 0);
}

// Waits on `moved` until `ready` holds; a worker about to wait wakes the
// writer if the finished listings are then worth writing.
template <typename Ready>
void wait_moved(Flow& f, std::unique_lock<std::mutex>& held, Ready ready) {
    if (ready()) return;
    ++f.waiting;
    if (f.writer_waits && worth_writing(f)) f.made.notify_one();
    f.moved.wait(held, ready);
    --f.waiting;
}

// Takes `bytes` from the budget, waiting while they do not fit; the item
// whose turn it is never waits. False when the item may not wait (its turn
// has come, or the output stopped) and the bytes were not taken.
bool take_budget(Flight& flight, std::unique_lock<std::mutex>& held, size_t bytes, bool may_pass) {
    Flow& f = flight.flow;
    ++f.budget_waiting;
    wait_moved(f, held, [&] { return f.stop || flight.item == f.turn || f.in_flight + bytes <= kListingBudget; });
    --f.budget_waiting;
    if ((f.stop || flight.item == f.turn) && !may_pass) return false;
    f.in_flight += bytes;
    return true;
}

// The capture's growth (CaptureGrowth): a listing made ahead grows while the
// budget has room; once its turn has come it goes to standard output.
size_t grow_listing(void* context, size_t capacity, size_t needed) {
    auto& flight = *static_cast<Flight*>(context);
    size_t wanted = std::max({needed, 2 * capacity, kFirstCapture});
    std::unique_lock<std::mutex> held(flight.flow.lock);
    if (flight.item == flight.flow.turn || !take_budget(flight, held, wanted - capacity, false)) {
        flight.streamed = true;
        return 0;
    }
    flight.storage += wanted - capacity;
    return wanted;
}

// Admits a class of `size` bytes: false when it is larger than any listed,
// else its bytes and model are taken from the budget (the item whose turn it
// is goes over it rather than wait).
bool admit_class(Flight& flight, uint64_t size) {
    if (size > kMaxClassBytes) return false;
    size_t cost = static_cast<size_t>(size * kClassCostFactor);
    std::unique_lock<std::mutex> held(flight.flow.lock);
    take_budget(flight, held, cost, true);
    flight.cost += cost;
    return true;
}

// How one kind of container hands out a class: the bytes of an item, in a
// block from obtain_block (released by the caller), with admit_class called
// before they are read; nullptr and the status of the refusal otherwise.
struct ClassReader {
    uint8_t* (*read)(const void* context, const Item& item, Flight& flight, int32_t* size, int* refused);
    const void* context;
};

// Reads, parses and lists one item as krelx lists a single file; returns the
// status.
int list_item(Listing& lst, const ClassReader& reader, const Item& item, Flight& flight) {
    int32_t size = 0;
    int refused = kStatusCorrupted;
    uint8_t* bytes = reader.read(reader.context, item, flight, &size, &refused);
    if (bytes == nullptr) return print_entry_refusal(lst, item.name, refused);
    ClassModel* model = parse_class(bytes, size, PoolKinds::Extended);
    lst.scratch.source = item.name;
    int status = model == nullptr ? print_entry_refusal(lst, item.name, kStatusCorrupted) : list_class(lst, model);
    release_class(model);
    release_block(bytes);
    return status;
}

// What a worker keeps from entry to entry: the context it lists through and
// a buffer for an entry's compressed bytes.
struct Worker {
    explicit Worker(const ListingOptions& options) : listing(options) {}
    Listing listing;
    std::vector<uint8_t> compressed;
};

// Keeps a written listing's storage for the next one, or lets it go.
void give_back(Flow& f, TextBlock&& text) {
    if (text.capacity <= kSpareLimit && f.spare.size() < f.window) {
        f.spare.push_back(std::move(text));
        return;
    }
    f.in_flight -= text.capacity;
    text = TextBlock{};
}

// Lists items[0..n) on worker threads and writes them to `out` (standard
// output's) in order. Each worker captures an item's naming line and listing
// while it is made ahead, within the budget (kListingBudget). The writer is
// woken once per batch of finished listings in a row (worth_writing), takes
// them at once, writes them, and wakes the workers that wait, once per
// batch; a worker wakes a waiting worker only when it frees budget one waits
// for. A listing whose turn comes while it is still being made is written by
// its worker straight to standard output. Returns how many items were
// refused.
size_t list_in_order(Output& out, const std::vector<Item>& items, const ListingOptions& options,
                     const ClassReader& reader) {
    unsigned workers = static_cast<unsigned>(std::min<size_t>(listing_threads(), std::max<size_t>(items.size(), 1)));
    Flow f;
    f.count = items.size();
    f.window = kAheadPerWorker * workers;
    f.batch = std::max<size_t>(f.window / kBatchShare, 1);
    f.slots.resize(f.window);
    out_flush(out);  // nothing of this thread's may come after a worker's bytes

    auto work = [&]() {
        // The workers list as the driver would: the same options.
        Worker self(options);
        for (;;) {
            size_t i;
            TextBlock storage;
            size_t counted = 0;  // the storage's capacity as the budget counts it
            {
                std::unique_lock<std::mutex> held(f.lock);
                wait_moved(f, held, [&] { return f.stop || f.next >= f.count || f.next < f.turn + f.window; });
                if (f.stop || f.next >= f.count) return;
                i = f.next++;
                if (!f.spare.empty()) {
                    storage = std::move(f.spare.back());
                    f.spare.pop_back();
                    counted = storage.capacity;
                }
            }
            Flight flight{f, i, 0, counted, false, self.compressed};
            Output& collected = self.listing.out;
            out_collect_begin(collected, std::move(storage), {grow_listing, &flight});
            if (!options.json) print_naming_line(collected, items[i].name);
            int status = list_item(self.listing, reader, items[i], flight);
            TextBlock text = out_collect_end(collected);
            std::lock_guard<std::mutex> held(f.lock);
            // The storage's true capacity replaces the count the budget kept.
            f.in_flight = f.in_flight - flight.storage + text.capacity - flight.cost;
            Slot& slot = f.slots[i % f.window];
            slot.text = std::move(text);
            slot.status = status;
            slot.ready = true;
            if (f.budget_waiting > 0 && (flight.cost > 0 || flight.streamed)) f.moved.notify_all();
            if (f.writer_waits && worth_writing(f)) f.made.notify_one();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned k = 0; k < workers; ++k) threads.emplace_back(work);

    size_t refused = 0;
    std::vector<TextBlock> batch;
    std::vector<int> statuses;
    while (!out_failed()) {
        {
            std::unique_lock<std::mutex> held(f.lock);
            for (TextBlock& text : batch) give_back(f, std::move(text));
            f.turn += batch.size();
            if (!batch.empty() && f.waiting > 0) f.moved.notify_all();
            batch.clear();
            statuses.clear();
            if (f.turn >= f.count) break;
            f.writer_waits = true;
            f.made.wait(held, [&] { return worth_writing(f); });
            f.writer_waits = false;
            for (size_t i = f.turn; i < f.count && i < f.turn + f.window; ++i) {
                Slot& slot = f.slots[i % f.window];
                if (!slot.ready) break;
                batch.push_back(std::move(slot.text));
                statuses.push_back(slot.status);
                slot.ready = false;
            }
        }
        // Handed on whole, not copied into the buffer first.
        for (const TextBlock& text : batch) out_write_through(out, text.bytes.get(), text.size);
        for (int status : statuses)
            if (status != kStatusListed) ++refused;
    }
    out_flush(out);
    {
        // A failure of the output stops the workers; otherwise every item is made.
        std::lock_guard<std::mutex> held(f.lock);
        f.stop = true;
        f.moved.notify_all();
    }
    for (std::thread& t : threads) t.join();
    return refused;
}

bool read_source(void* context, uint64_t offset, void* bytes, size_t n) {
    return source_read_at(static_cast<SourceFile*>(context), offset, bytes, n);
}

struct ArchiveContext {
    const ZipSource* source;
    const ZipDirectory* directory;
};

uint8_t* read_archive_item(const void* context, const Item& item, Flight& flight, int32_t* size, int* refused) {
    const auto& archive = *static_cast<const ArchiveContext*>(context);
    const ZipEntry& entry = archive.directory->entries[item.index];
    *refused = kStatusCorrupted;
    // Larger than any class listed: refused before a byte is inflated.
    if (entry.refusal != ZipRefusal::None || !admit_class(flight, entry.size)) return nullptr;
    ZipRefusal refusal;
    return zip_read_entry(*archive.source, *archive.directory, entry, flight.scratch, size, &refusal);
}

// A file found below a folder: its bytes in a block from obtain_block, once
// `admit` has taken its length; else nullptr and the status of the refusal.
template <typename Admit>
uint8_t* read_found(const char* root, const FolderFind& find, Admit admit, int32_t* size, int* refused) {
    *refused = kStatusFileNotFound;
    if (find.folder) return nullptr;
    SourceFile* file = source_open_below(root, find.name);
    if (file == nullptr) return nullptr;
    int64_t length = 0;
    uint8_t* bytes = nullptr;
    if (source_size(file, &length) == SourceSize::Known) {
        *refused = kStatusCorrupted;
        if (admit(static_cast<uint64_t>(length)))
            bytes = static_cast<uint8_t*>(obtain_block(static_cast<size_t>(length)));
        if (bytes != nullptr && !source_read(file, bytes, static_cast<size_t>(length))) {
            release_block(bytes);
            bytes = nullptr;
            *refused = kStatusFileNotFound;
        }
    }
    source_close(file);
    *size = static_cast<int32_t>(length);
    return bytes;
}

struct FolderContext {
    const char* root;
    const std::vector<FolderFind>* found;
};

uint8_t* read_folder_item(const void* context, const Item& item, Flight& flight, int32_t* size, int* refused) {
    const auto& folder = *static_cast<const FolderContext*>(context);
    return read_found(
        folder.root, (*folder.found)[item.index], [&](uint64_t length) { return admit_class(flight, length); }, size,
        refused);
}

struct ImageContext {
    const ZipSource* source;
    const ImageIndex* index;
};

uint8_t* read_image_item(const void* context, const Item& item, Flight& flight, int32_t* size, int* refused) {
    const auto& image = *static_cast<const ImageContext*>(context);
    const ImageEntry& entry = image.index->entries[item.index];
    *refused = kStatusCorrupted;
    // Admitted for the larger of its stored and undone sizes: what reading it holds.
    static_assert(kImageMaxResource == kMaxClassBytes);
    if (!admit_class(flight, jimage_entry_weight(entry))) return nullptr;
    ImageRefusal refusal;
    return jimage_read_entry(*image.source, *image.index, entry, flight.scratch, size, &refusal);
}

bool read_memory(void* context, uint64_t offset, void* bytes, size_t n) {
    const auto& memory = *static_cast<const std::pair<const uint8_t*, size_t>*>(context);
    if (offset > memory.second || n > memory.second - offset) return false;
    std::copy(memory.first + offset, memory.first + offset + n, static_cast<uint8_t*>(bytes));
    return true;
}

// Opens a source of many classes to read at any offset.
SourceFile* open_sized(const char* path, ZipSource& source) {
    SourceFile* file = source_open(path);
    if (file == nullptr) return nullptr;
    int64_t size = 0;
    if (source_size(file, &size) != SourceSize::Known) {
        source_close(file);
        return nullptr;
    }
    source = ZipSource{read_source, file, static_cast<uint64_t>(size)};
    return file;
}

}  // namespace

struct Container {
    SourceKind kind = SourceKind::Archive;
    std::string path;
    SourceFile* file = nullptr;
    std::pair<const uint8_t*, size_t> memory{nullptr, 0};
    ZipSource source{};
    ZipDirectory directory;
    ImageIndex index;
    std::vector<FolderFind> found;  // a folder's files, as they were asked for
    bool walked = false;            // `found` holds every class file below the folder
};

Container* container_open(const char* path, SourceKind kind, ContainerOpen* why) {
    auto* c = new Container;
    c->kind = kind;
    c->path = path;
    *why = ContainerOpen::Opened;
    if (kind == SourceKind::Folder) {
        if (path_kind(path) != PathKind::Folder) *why = ContainerOpen::CannotRead;
    } else if ((c->file = open_sized(path, c->source)) == nullptr) {
        *why = ContainerOpen::CannotRead;
    } else if (kind == SourceKind::Image ? !jimage_read_index(c->source, c->index)
                                         : !zip_read_directory(c->source, c->directory)) {
        *why = ContainerOpen::Damaged;
    }
    if (*why == ContainerOpen::Opened) return c;
    container_close(c);
    return nullptr;
}

Container* container_from_bytes(const uint8_t* bytes, size_t size, SourceKind kind, ContainerOpen* why) {
    auto* c = new Container;
    c->kind = kind;
    c->path.push_back('-');  // standard input
    c->memory = {bytes, size};
    c->source = ZipSource{read_memory, &c->memory, size};
    bool read = kind == SourceKind::Image ? jimage_read_index(c->source, c->index)
                                          : kind != SourceKind::Folder && zip_read_directory(c->source, c->directory);
    *why = read ? ContainerOpen::Opened : ContainerOpen::Damaged;
    if (read) return c;
    delete c;
    return nullptr;
}

void container_close(Container* container) {
    if (container == nullptr) return;
    if (container->file != nullptr) source_close(container->file);
    delete container;
}

EntryNaming container_naming(const Container& container) {
    switch (container.kind) {
        case SourceKind::Jmod: return EntryNaming::Jmod;
        case SourceKind::Image: return EntryNaming::Image;
        default: return EntryNaming::Archive;
    }
}

size_t container_entry_count(Container& container) {
    switch (container.kind) {
        case SourceKind::Image: return container.index.entries.size();
        case SourceKind::Folder: return container.found.size();
        default: return container.directory.entries.size();
    }
}

std::string_view container_entry_name(const Container& container, size_t entry) {
    switch (container.kind) {
        case SourceKind::Image: return jimage_entry_name(container.index, container.index.entries[entry]);
        case SourceKind::Folder: return container.found[entry].name;
        default: return zip_entry_name(container.directory, container.directory.entries[entry]);
    }
}

void container_class_entries(Container& container, std::vector<size_t>& entries) {
    entries.clear();
    if (container.kind == SourceKind::Folder && !container.walked) container_walk(container, "", entries);
    entries.clear();
    size_t count = container_entry_count(container);
    for (size_t i = 0; i < count; ++i) {
        const FolderFind* find = container.kind == SourceKind::Folder ? &container.found[i] : nullptr;
        if (find != nullptr ? find->folder || names_class(find->name) : names_class(container_entry_name(container, i)))
            entries.push_back(i);
    }
    // A runtime image's index is in byte order already.
    if (container.kind != SourceKind::Image)
        std::stable_sort(entries.begin(), entries.end(), [&](size_t a, size_t b) {
            return container_entry_name(container, a) < container_entry_name(container, b);
        });
}

bool container_walk(Container& container, const std::string& below, std::vector<size_t>& entries) {
    if (container.kind != SourceKind::Folder) return false;
    std::string root = container.path;
    if (!below.empty()) root += "/" + below;
    std::vector<FolderFind> found;
    if (!walk_folder(root.c_str(), names_class, found)) return false;
    if (below.empty()) {
        container.found.clear();
        container.walked = true;
    }
    for (FolderFind& f : found) {
        if (!below.empty()) f.name = below + "/" + f.name;
        entries.push_back(container.found.size());
        container.found.push_back(std::move(f));
    }
    return true;
}

size_t container_file(Container& container, const std::string& relative) {
    if (container.kind != SourceKind::Folder) return kNoEntry;
    std::string full = container.path + "/" + relative;
    if (path_kind(full.c_str()) != PathKind::File) return kNoEntry;
    for (size_t i = 0; i < container.found.size(); ++i)
        if (container.found[i].name == relative) return i;
    container.found.push_back({relative, false});
    return container.found.size() - 1;
}

ManyOutcome container_list(Output& out, Container& container, const std::vector<size_t>& entries,
                           const ListingOptions& options) {
    std::vector<Item> items;
    items.reserve(entries.size());
    for (size_t entry : entries) items.push_back({container_entry_name(container, entry), entry});
    ArchiveContext archive{&container.source, &container.directory};
    FolderContext folder{container.path.c_str(), &container.found};
    ImageContext image{&container.source, &container.index};
    ClassReader reader = container.kind == SourceKind::Folder  ? ClassReader{read_folder_item, &folder}
                         : container.kind == SourceKind::Image ? ClassReader{read_image_item, &image}
                                                               : ClassReader{read_archive_item, &archive};
    size_t refused = items.empty() ? 0 : list_in_order(out, items, options, reader);
    return {items.size() - refused, refused};
}

uint8_t* container_read_class(const Container& container, size_t entry, std::vector<uint8_t>& scratch, int32_t* size) {
    if (container.kind == SourceKind::Image) {
        const ImageEntry& found = container.index.entries[entry];
        if (jimage_entry_weight(found) > kMaxClassBytes) return nullptr;
        ImageRefusal refusal;
        return jimage_read_entry(container.source, container.index, found, scratch, size, &refusal);
    }
    if (container.kind != SourceKind::Folder) {
        const ZipEntry& found = container.directory.entries[entry];
        if (found.refusal != ZipRefusal::None || found.size > kMaxClassBytes) return nullptr;
        ZipRefusal refusal;
        return zip_read_entry(container.source, container.directory, found, scratch, size, &refusal);
    }
    int refused = 0;
    return read_found(
        container.path.c_str(), container.found[entry], [](uint64_t length) { return length <= kMaxClassBytes; }, size,
        &refused);
}

unsigned listing_threads() { return std::min(usable_cores(), kMaxWorkers); }

void print_naming_line(Output& out, std::string_view name) {
    out_lit(out, "### ");
    // A well-formed four-byte character goes out as a class file's surrogate
    // pair of it would; every other byte takes the way of a class file's texts.
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    size_t from = 0;
    for (size_t i = 0; i + 3 < name.size(); ++i) {
        if (p[i] < 0xF0 || p[i] > 0xF4) continue;
        bool tail = (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80 && (p[i + 3] & 0xC0) == 0x80;
        uint32_t c = (p[i] & 0x07u) << 18 | (p[i + 1] & 0x3Fu) << 12 | (p[i + 2] & 0x3Fu) << 6 | (p[i + 3] & 0x3Fu);
        if (!tail || c < 0x10000 || c > 0x10FFFF) continue;
        out_escaped(out, name.data() + from, i - from);
        out_supplementary(out, c);
        i += 3;
        from = i + 1;
    }
    out_escaped(out, name.data() + from, name.size() - from);
    out_char(out, '\n');
}

SourceKind source_kind_of_bytes(const uint8_t* first, size_t n) {
    if (n < 4) return SourceKind::ClassFile;
    struct Signature {
        uint8_t bytes[4];
        SourceKind kind;
    };
    static constexpr Signature kSignatures[] = {
        {{'P', 'K', 3, 4}, SourceKind::Archive},
        {{'P', 'K', 5, 6}, SourceKind::Archive},
        {{'J', 'M', 1, 0}, SourceKind::Jmod},
    };
    for (const Signature& signature : kSignatures)
        if (std::equal(first, first + 4, signature.bytes)) return signature.kind;
    if (jimage_signature(first, 4)) return SourceKind::Image;
    return SourceKind::ClassFile;
}

SourceKind source_kind(const char* path) {
    if (path_kind(path) == PathKind::Folder) return SourceKind::Folder;
    SourceFile* file = source_open(path);
    if (file == nullptr) return SourceKind::ClassFile;
    int64_t size = 0;
    uint8_t head[4] = {};
    bool read = source_size(file, &size) == SourceSize::Known && size >= 4 && source_read_at(file, 0, head, 4);
    source_close(file);
    return read ? source_kind_of_bytes(head, sizeof head) : SourceKind::ClassFile;
}
