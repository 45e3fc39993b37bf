#include "cli/archive.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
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

// Why an archive inside the source is not opened; its entry is listed as a
// refusal with the line of kNestedLines.
enum class NestRefusal : uint8_t { None, Depth, Itself, TooLarge, Inflated, Entries, Damaged };

// The error line of each NestRefusal but None, in the enum's order.
constexpr std::string_view kNestedLines[] = {
    "ERROR: Archive nested more than 8 deep, not opened.\n\n",
    "ERROR: Archive holds itself, not opened.\n\n",
    "ERROR: Nested archive larger than 16 MiB, not opened.\n\n",
    "ERROR: Nested archives inflate past their bound, not opened.\n\n",
    "ERROR: Nested archives hold too many entries, not opened.\n\n",
    "ERROR: Nested archive damaged, not opened.\n\n",
};
static_assert(kMaxNestDepth == 8 && kMaxClassBytes == uint64_t{16} << 20, "the error lines name the figures");

// A refused nested archive's status: below every status of a class.
constexpr int kStatusNestedBase = -100;
int nested_status(NestRefusal why) { return kStatusNestedBase - static_cast<int>(why); }

// The error line as the driver prints it for a single file, and the status.
int print_refusal(Output& out, int status) {
    if (status == kStatusFileNotFound)
        out_lit(out, "ERROR: File not found.\n\n");
    else if (status < kStatusNestedBase && status >= nested_status(NestRefusal::Damaged))
        out_write(out, kNestedLines[kStatusNestedBase - status - 1].data(),
                  kNestedLines[kStatusNestedBase - status - 1].size());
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

// An archive inside the source (containers of the zip format only), or
// nodes[0], the source itself.
struct NestNode {
    size_t parent = 0;    // the node whose entry it is
    size_t entry = 0;     // that entry, in the parent's directory
    unsigned depth = 0;   // 0 for the source, 1 for an archive in it, ...
    bool stored = false;  // read in place from the parent's bytes, at data_at
    uint64_t data_at = 0;
    uint64_t size = 0;
    EntryNaming naming = EntryNaming::Archive;
    ZipDirectory directory;  // nodes[0]'s is the container's own
};

// One item of an archive's listing: a class entry of the source or of an
// archive inside it, or an archive inside it that is not opened.
struct FlatItem {
    size_t node = 0;
    size_t entry = 0;    // in the node's directory (a refused archive's: in its parent's)
    size_t path_at = 0;  // in Nest::paths, for an item of a nested archive
    size_t path_length = 0;
    size_t inner_at = 0;  // where the entry's own name starts in its path
    NestRefusal refusal = NestRefusal::None;
};

// The archives inside a source and every item to list, in listing order.
struct Nest {
    const ZipSource* source = nullptr;
    const ZipDirectory* directory = nullptr;  // the source's
    std::deque<NestNode> nodes;               // references stay put as it grows
    std::vector<FlatItem> flat;
    std::string paths;  // the full paths of the nested items, one after the other
};

// The archives inside archives that a worker (or the expansion of the
// source) has open, from the source down: levels[d] at depth d. An inflated
// archive's bytes are held; a stored one is a window onto its parent's.
struct Window {
    const ZipSource* outer = nullptr;
    uint64_t at = 0;
};
struct NestLevel {
    size_t node = SIZE_MAX;
    uint8_t* bytes = nullptr;  // from obtain_block, for an inflated archive
    std::pair<const uint8_t*, size_t> memory{nullptr, 0};
    Window window;
    ZipSource source{};
};
struct NestChain {
    NestChain() = default;
    NestChain(const NestChain&) = delete;
    NestChain& operator=(const NestChain&) = delete;
    ~NestChain();
    std::array<NestLevel, kMaxNestDepth + 1> levels;
    unsigned depth = 0;
    size_t held = 0;  // bytes of the inflated archives it holds
};
// Closes the chain's levels below `depth`.
void chain_cut(NestChain& chain, unsigned depth);

// What one worker holds for the item it lists.
struct Flight {
    Flow& flow;
    size_t item;
    size_t cost = 0;                // the entry's and model's bytes taken from the budget
    size_t storage = 0;             // its listing's storage as counted in the budget
    bool streamed = false;          // its listing went straight to standard output
    std::vector<uint8_t>& scratch;  // the worker's buffer for compressed bytes
    NestChain& chain;               // the worker's open archives inside the source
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
    NestChain chain;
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
                if (f.stop || f.next >= f.count) {
                    f.in_flight -= self.chain.held;  // released as the worker ends
                    return;
                }
                i = f.next++;
                if (!f.spare.empty()) {
                    storage = std::move(f.spare.back());
                    f.spare.pop_back();
                    counted = storage.capacity;
                }
            }
            Flight flight{f, i, 0, counted, false, self.compressed, self.chain};
            Output& collected = self.listing.out;
            out_collect_begin(collected, std::move(storage), {grow_listing, &flight});
            if (!options.json) print_naming_line(collected, items[i].name);
            int status = list_item(self.listing, reader, items[i], flight);
            TextBlock text = out_collect_end(collected);
            std::lock_guard<std::mutex> held(f.lock);
            // The storage's true capacity replaces the count the budget kept.
            f.in_flight = f.in_flight - flight.storage + text.capacity - flight.cost;
            // Open archives past the budget are let go rather than kept for the next item.
            bool let_go = self.chain.held > 0 && f.in_flight > kListingBudget;
            if (let_go) {
                f.in_flight -= self.chain.held;
                chain_cut(self.chain, 0);
            }
            Slot& slot = f.slots[i % f.window];
            slot.text = std::move(text);
            slot.status = status;
            slot.ready = true;
            if (f.budget_waiting > 0 && (flight.cost > 0 || flight.streamed || let_go)) f.moved.notify_all();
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

bool read_memory(void* context, uint64_t offset, void* bytes, size_t n) {
    const auto& memory = *static_cast<const std::pair<const uint8_t*, size_t>*>(context);
    if (offset > memory.second || n > memory.second - offset) return false;
    std::copy(memory.first + offset, memory.first + offset + n, static_cast<uint8_t*>(bytes));
    return true;
}

// ---- Archives inside archives

bool read_window(void* context, uint64_t offset, void* bytes, size_t n) {
    const auto& window = *static_cast<const Window*>(context);
    return window.outer->read_at(window.outer->context, window.at + offset, bytes, n);
}

const ZipDirectory& nest_directory(const Nest& nest, size_t node) {
    return node == 0 ? *nest.directory : nest.nodes[node].directory;
}

std::string_view item_path(const Nest& nest, const FlatItem& item) {
    if (item.node == 0) return zip_entry_name(*nest.directory, nest.directory->entries[item.entry]);
    return std::string_view(nest.paths).substr(item.path_at, item.path_length);
}

// The nodes from the source down to `node`: path[d] at depth d; returns the depth.
unsigned nest_path(const Nest& nest, size_t node, std::array<size_t, kMaxNestDepth + 1>& path) {
    unsigned depth = nest.nodes[node].depth;
    for (size_t at = node, d = depth; d > 0; at = nest.nodes[at].parent, --d) path[d] = at;
    path[0] = 0;
    return depth;
}

// How many of the chain's levels are on the way to `path`.
unsigned chain_kept(const NestChain& chain, const std::array<size_t, kMaxNestDepth + 1>& path, unsigned depth) {
    unsigned kept = 0;
    while (kept < chain.depth && kept < depth && chain.levels[kept + 1].node == path[kept + 1]) ++kept;
    return kept;
}

void chain_cut(NestChain& chain, unsigned depth) {
    for (; chain.depth > depth; --chain.depth) {
        NestLevel& level = chain.levels[chain.depth];
        if (level.bytes != nullptr) chain.held -= level.memory.second;
        release_block(level.bytes);
        level = NestLevel{};
    }
}

NestChain::~NestChain() { chain_cut(*this, 0); }

// The bytes the chain would inflate and hold to open `node`.
uint64_t chain_missing(const Nest& nest, const NestChain& chain, size_t node) {
    std::array<size_t, kMaxNestDepth + 1> path;
    unsigned depth = nest_path(nest, node, path);
    uint64_t missing = 0;
    for (unsigned d = chain_kept(chain, path, depth) + 1; d <= depth; ++d)
        if (!nest.nodes[path[d]].stored) missing += nest.nodes[path[d]].size;
    return missing;
}

// Opens the archives down to `node` (those on the way that are open already
// stay so); the source of its bytes, or nullptr when one cannot be read.
const ZipSource* chain_open(const Nest& nest, NestChain& chain, size_t node, std::vector<uint8_t>& scratch) {
    std::array<size_t, kMaxNestDepth + 1> path;
    unsigned depth = nest_path(nest, node, path);
    chain_cut(chain, chain_kept(chain, path, depth));
    for (unsigned d = chain.depth + 1; d <= depth; ++d) {
        const NestNode& n = nest.nodes[path[d]];
        const ZipSource& outer = d == 1 ? *nest.source : chain.levels[d - 1].source;
        NestLevel& level = chain.levels[d];
        level.node = path[d];
        if (n.stored) {
            level.window = {&outer, n.data_at};
            level.source = ZipSource{read_window, &level.window, n.size};
        } else {
            const ZipDirectory& directory = nest_directory(nest, n.parent);
            int32_t size = 0;
            ZipRefusal refusal;
            level.bytes = zip_read_entry(outer, directory, directory.entries[n.entry], scratch, &size, &refusal);
            if (level.bytes == nullptr) {
                level = NestLevel{};
                return nullptr;
            }
            level.memory = {level.bytes, static_cast<size_t>(size)};
            level.source = ZipSource{read_memory, &level.memory, static_cast<uint64_t>(size)};
            chain.held += static_cast<size_t>(size);
        }
        chain.depth = d;
    }
    return depth == 0 ? nest.source : &chain.levels[depth].source;
}

// The fewest bytes of an archive that can hold anything: its end record.
constexpr uint64_t kLeastArchive = 22;

// kNestedRatio times `bytes`, or UINT64_MAX when that is more.
uint64_t times_ratio(uint64_t bytes) { return bytes > UINT64_MAX / kNestedRatio ? UINT64_MAX : bytes * kNestedRatio; }

// What the archives inside a top-level entry of `compressed` bytes, and
// their classes, may inflate together: kNestedRatio times its bytes in the
// source, at least kNestedFloor and at most kMaxNestedInflated.
uint64_t nested_allowance(uint64_t compressed) {
    return std::min(kMaxNestedInflated, std::max(kNestedFloor, times_ratio(compressed)));
}

// The expansion of a source into the items of its listing: the chain of
// archives open on the way down, and what the top-level entry being
// expanded has cost.
struct Expansion {
    Nest& nest;
    NestChain chain;
    std::vector<uint8_t> scratch;
    uint64_t inflated = 0;  // by the top-level entry being expanded: archives and their classes
    uint64_t allowed = 0;   // what it may inflate (nested_allowance)
    uint64_t total = 0;     // inflated by the whole source's nested archives
    uint64_t total_allowed = 0;
    uint64_t index = 0;  // the records and names of nested directories kept, the whole source's
};

// True when `bytes` more fit in what the top-level entry and the whole
// source may inflate.
bool within_allowance(const Expansion& x, uint64_t bytes) {
    return bytes <= x.allowed - x.inflated && bytes <= x.total_allowed - x.total;
}

void add_item(Nest& nest, size_t node, size_t entry, const std::string& prefix, std::string_view name,
              NestRefusal refusal) {
    FlatItem item;
    item.node = node;
    item.entry = entry;
    item.refusal = refusal;
    if (node != 0) {
        item.path_at = nest.paths.size();
        item.inner_at = prefix.size();
        item.path_length = prefix.size() + name.size();
        nest.paths.append(prefix).append(name);
    }
    nest.flat.push_back(item);
}

// True when the archive at the chain's depth has the same bytes as one it
// is inside (the source included): an archive that holds itself.
bool holds_itself(Expansion& x, unsigned depth) {
    const ZipSource& inner = x.chain.levels[depth].source;
    std::vector<uint8_t> a(size_t{1} << 16), b(a.size());
    for (unsigned d = 0; d < depth; ++d) {
        const ZipSource& outer = d == 0 ? *x.nest.source : x.chain.levels[d].source;
        if (outer.size != inner.size) continue;
        bool same = true;
        for (uint64_t at = 0; same && at < inner.size; at += a.size()) {
            size_t n = static_cast<size_t>(std::min<uint64_t>(a.size(), inner.size - at));
            same = outer.read_at(outer.context, at, a.data(), n) && inner.read_at(inner.context, at, b.data(), n) &&
                   std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin());
        }
        if (same) return true;
    }
    return false;
}

void expand_entries(Expansion& x, size_t node, const std::string& prefix);

// An entry of `parent` that is no class: listed in place when its first
// bytes are an archive's (a zip's, a .jmod's), else skipped.
void expand_archive(Expansion& x, size_t parent, size_t e, const std::string& prefix) {
    Nest& nest = x.nest;
    const ZipDirectory& directory = nest_directory(nest, parent);
    const ZipEntry& entry = directory.entries[e];
    std::string_view name = zip_entry_name(directory, entry);
    if (entry.refusal != ZipRefusal::None || entry.size < kLeastArchive || name.empty() || name.back() == '/') return;
    const ZipSource* outer = chain_open(nest, x.chain, parent, x.scratch);
    uint8_t head[4];
    size_t got = 0;
    if (outer == nullptr ||
        zip_read_head(*outer, directory, entry, x.scratch, head, sizeof head, &got) != ZipRefusal::None ||
        got < sizeof head)
        return;
    SourceKind kind = source_kind_of_bytes(head, sizeof head);
    if (kind != SourceKind::Archive && kind != SourceKind::Jmod) return;

    unsigned depth = nest.nodes[parent].depth + 1;
    bool stored = zip_entry_stored(entry);
    NestRefusal why = NestRefusal::None;
    if (depth > kMaxNestDepth)
        why = NestRefusal::Depth;
    else if (entry.size > kMaxClassBytes)
        why = NestRefusal::TooLarge;
    else if (!stored && !within_allowance(x, entry.size))
        why = NestRefusal::Inflated;  // refused before a byte of it is inflated
    NestNode n;
    n.parent = parent;
    n.entry = e;
    n.depth = depth;
    n.stored = stored;
    n.size = entry.size;
    n.naming = kind == SourceKind::Jmod ? EntryNaming::Jmod : EntryNaming::Archive;
    if (why == NestRefusal::None && stored &&
        zip_locate_stored(*outer, directory, entry, x.scratch, &n.data_at) != ZipRefusal::None)
        why = NestRefusal::Damaged;
    if (why != NestRefusal::None) return add_item(nest, parent, e, prefix, name, why);

    size_t id = nest.nodes.size();
    nest.nodes.push_back(std::move(n));
    NestNode& node = nest.nodes.back();
    if (!stored) {
        x.inflated += entry.size;
        x.total += entry.size;
    }
    const ZipSource* source = chain_open(nest, x.chain, id, x.scratch);
    if (source == nullptr || !zip_read_directory(*source, node.directory))
        why = NestRefusal::Damaged;
    else if (holds_itself(x, depth))
        why = NestRefusal::Itself;
    uint64_t index = 0, classes = 0;
    if (why == NestRefusal::None) {
        index = node.directory.names.size() + node.directory.entries.size() * (sizeof(ZipEntry) + sizeof(FlatItem));
        for (const ZipEntry& inner : node.directory.entries)
            if (names_class(zip_entry_name(node.directory, inner))) classes += inner.size;
        if (x.index + index > kMaxNestedIndex)
            why = NestRefusal::Entries;
        else if (!within_allowance(x, classes))
            why = NestRefusal::Inflated;  // its classes would inflate past the figure
    }
    if (why != NestRefusal::None) {
        chain_cut(x.chain, depth - 1);
        nest.nodes.pop_back();
        return add_item(nest, parent, e, prefix, name, why);
    }
    x.index += index;
    x.inflated += classes;
    x.total += classes;
    std::string inner_prefix = prefix;
    inner_prefix.append(name).append("!/");
    expand_entries(x, id, inner_prefix);
}

// The entries of `node` in byte order of their names: a class entry is an
// item, an archive's entry the items of that archive, in its place.
void expand_entries(Expansion& x, size_t node, const std::string& prefix) {
    const ZipDirectory& directory = nest_directory(x.nest, node);
    std::vector<size_t> order(directory.entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return zip_entry_name(directory, directory.entries[a]) < zip_entry_name(directory, directory.entries[b]);
    });
    for (size_t e : order) {
        std::string_view name = zip_entry_name(directory, directory.entries[e]);
        if (names_class(name)) {
            add_item(x.nest, node, e, prefix, name, NestRefusal::None);
            continue;
        }
        if (node == 0) {
            // The figure holds per top-level entry.
            x.inflated = 0;
            x.allowed = nested_allowance(directory.entries[e].compressed);
        }
        expand_archive(x, node, e, prefix);
    }
}

// Every item of a source of the zip format, archives inside it opened.
void expand_source(Nest& nest, const ZipSource& source, const ZipDirectory& directory, EntryNaming naming) {
    nest.source = &source;
    nest.directory = &directory;
    nest.nodes.clear();
    nest.nodes.emplace_back();
    nest.nodes.back().naming = naming;
    nest.flat.clear();
    nest.paths.clear();
    Expansion x{nest, {}, {}};
    x.total_allowed = std::max(kMaxNestedInflated, times_ratio(source.size));
    expand_entries(x, 0, std::string());
}

// Opens, for a worker, the archives down to `node`, their inflated bytes
// taken from the budget (the item whose turn it is goes over it).
const ZipSource* open_for(Flight& flight, const Nest& nest, size_t node) {
    NestChain& chain = flight.chain;
    size_t wanted = static_cast<size_t>(chain_missing(nest, chain, node));
    Flow& f = flight.flow;
    if (wanted > 0) {
        std::unique_lock<std::mutex> held(f.lock);
        take_budget(flight, held, wanted, true);
    }
    size_t before = chain.held;
    const ZipSource* source = chain_open(nest, chain, node, flight.scratch);
    if (wanted > 0 || chain.held != before) {
        std::lock_guard<std::mutex> held(f.lock);
        f.in_flight = f.in_flight + chain.held - before - wanted;
    }
    return source;
}

uint8_t* read_archive_item(const void* context, const Item& item, Flight& flight, int32_t* size, int* refused) {
    const Nest& nest = *static_cast<const Nest*>(context);
    const FlatItem& flat = nest.flat[item.index];
    *refused = flat.refusal == NestRefusal::None ? kStatusCorrupted : nested_status(flat.refusal);
    if (flat.refusal != NestRefusal::None) return nullptr;
    const ZipDirectory& directory = nest_directory(nest, flat.node);
    const ZipEntry& entry = directory.entries[flat.entry];
    // Larger than any class listed: refused before a byte is inflated.
    if (entry.refusal != ZipRefusal::None || !admit_class(flight, entry.size)) return nullptr;
    const ZipSource* source = flat.node == 0 ? nest.source : open_for(flight, nest, flat.node);
    if (source == nullptr) return nullptr;
    ZipRefusal refusal;
    return zip_read_entry(*source, directory, entry, flight.scratch, size, &refusal);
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
    Nest nest;                      // an archive's or a .jmod's items, nested ones too
    // Every picked entry's class names, for looking up names that are no pattern.
    std::unordered_multimap<std::string_view, size_t> by_name;
    bool named = false;  // by_name is made
};

namespace {

bool zip_kind(SourceKind kind) { return kind == SourceKind::Archive || kind == SourceKind::Jmod; }

}  // namespace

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
    } else if (zip_kind(kind)) {
        expand_source(c->nest, c->source, c->directory, container_naming(*c));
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
    if (read && zip_kind(kind)) expand_source(c->nest, c->source, c->directory, container_naming(*c));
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
        default: return container.nest.flat.size();
    }
}

std::string_view container_entry_name(const Container& container, size_t entry) {
    switch (container.kind) {
        case SourceKind::Image: return jimage_entry_name(container.index, container.index.entries[entry]);
        case SourceKind::Folder: return container.found[entry].name;
        default: return item_path(container.nest, container.nest.flat[entry]);
    }
}

EntryPlace container_entry_place(const Container& container, size_t entry) {
    if (!zip_kind(container.kind)) return {container_entry_name(container, entry), 0, false};
    const FlatItem& item = container.nest.flat[entry];
    return {item_path(container.nest, item), item.inner_at, item.node != 0 || item.refusal != NestRefusal::None};
}

void container_class_entries(Container& container, std::vector<size_t>& entries) {
    entries.clear();
    if (zip_kind(container.kind)) {
        // Already in listing order, the archives inside in their places.
        for (size_t i = 0; i < container.nest.flat.size(); ++i) entries.push_back(i);
        return;
    }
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
    FolderContext folder{container.path.c_str(), &container.found};
    ImageContext image{&container.source, &container.index};
    ClassReader reader = container.kind == SourceKind::Folder  ? ClassReader{read_folder_item, &folder}
                         : container.kind == SourceKind::Image ? ClassReader{read_image_item, &image}
                                                               : ClassReader{read_archive_item, &container.nest};
    size_t refused = items.empty() ? 0 : list_in_order(out, items, options, reader);
    return {items.size() - refused, refused};
}

// The archives inside one source that a ClassReading has open.
struct OpenArchives {
    NestChain chain;
    const Nest* nest = nullptr;
};

ClassReading::ClassReading() : open(new OpenArchives) {}
ClassReading::~ClassReading() = default;

uint8_t* container_read_class(const Container& container, size_t entry, ClassReading& reading, int32_t* size) {
    if (container.kind == SourceKind::Image) {
        const ImageEntry& found = container.index.entries[entry];
        if (jimage_entry_weight(found) > kMaxClassBytes) return nullptr;
        ImageRefusal refusal;
        return jimage_read_entry(container.source, container.index, found, reading.scratch, size, &refusal);
    }
    if (container.kind != SourceKind::Folder) {
        const Nest& nest = container.nest;
        const FlatItem& flat = nest.flat[entry];
        if (flat.refusal != NestRefusal::None) return nullptr;
        const ZipDirectory& directory = nest_directory(nest, flat.node);
        const ZipEntry& found = directory.entries[flat.entry];
        if (found.refusal != ZipRefusal::None || found.size > kMaxClassBytes) return nullptr;
        // The archives open inside another source are no use here.
        OpenArchives& open = *reading.open;
        if (open.nest != &nest) {
            chain_cut(open.chain, 0);
            open.nest = &nest;
        }
        const ZipSource* source =
            flat.node == 0 ? nest.source : chain_open(nest, open.chain, flat.node, reading.scratch);
        if (source == nullptr) return nullptr;
        ZipRefusal refusal;
        return zip_read_entry(*source, directory, found, reading.scratch, size, &refusal);
    }
    int refused = 0;
    return read_found(
        container.path.c_str(), container.found[entry], [](uint64_t length) { return length <= kMaxClassBytes; }, size,
        &refused);
}

namespace {

// The class names an entry is looked up by: as entry_class_name gives it,
// and its whole name when that is another (class_pattern_picks).
template <typename Each>
void entry_names(std::string_view entry, EntryNaming naming, Each each) {
    std::string_view module, name;
    if (!entry_class_name(entry, naming, &module, &name)) return;
    each(name);
    std::string_view whole = entry.substr(0, entry.size() - kClassSuffix.size());
    if (whole != name) each(whole);
}

// An entry's name as its own archive names it, and that archive's naming.
std::string_view own_name(const Container& container, size_t entry, EntryNaming* naming) {
    *naming = container_naming(container);
    if (!zip_kind(container.kind)) return container_entry_name(container, entry);
    const FlatItem& item = container.nest.flat[entry];
    if (item.refusal != NestRefusal::None) return std::string_view();
    *naming = container.nest.nodes[item.node].naming;
    return item_path(container.nest, item).substr(item.inner_at);
}

}  // namespace

void container_pick(Container& container, const ClassPattern& pattern, std::vector<size_t>& entries) {
    entries.clear();
    size_t count = container_entry_count(container);
    EntryNaming naming;
    if (pattern.glob) {
        for (size_t entry = 0; entry < count; ++entry) {
            std::string_view name = own_name(container, entry, &naming);
            if (class_pattern_picks(pattern, name, naming)) entries.push_back(entry);
        }
    } else {
        if (!container.named) {
            container.by_name.reserve(count);
            for (size_t entry = 0; entry < count; ++entry) {
                std::string_view own = own_name(container, entry, &naming);
                entry_names(own, naming, [&](std::string_view name) { container.by_name.emplace(name, entry); });
            }
            container.named = true;
        }
        auto [from, to] = container.by_name.equal_range(pattern.path);
        for (auto at = from; at != to; ++at) {
            std::string_view own = own_name(container, at->second, &naming);
            if (class_pattern_picks(pattern, own, naming)) entries.push_back(at->second);
        }
        std::sort(entries.begin(), entries.end());
        entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    }
    // An archive's items are in listing order already; an image's go by name.
    if (!zip_kind(container.kind))
        std::stable_sort(entries.begin(), entries.end(), [&](size_t a, size_t b) {
            return container_entry_name(container, a) < container_entry_name(container, b);
        });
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
