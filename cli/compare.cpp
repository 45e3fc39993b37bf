// krelx --compare: both builds opened as krelx opens its sources, each
// build's class entries named by the class they hold and put in name order,
// the two lists walked together so that each name is one pair (a class in
// one build only is a pair with one side), each pair read, parsed, compared
// and let go on one of the listing's worker threads, the reports written in
// name order (docs/compare.md; the memory it holds: docs/archives.md).
#include "cli/compare.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "classfile/block.h"
#include "classfile/parser.h"
#include "cli/archive.h"
#include "cli/class_names.h"
#include "cli/driver.h"
#include "compare/api.h"
#include "compare/code.h"
#include "compare/report.h"
#include "platform/platform.h"

namespace {

constexpr std::string_view kVersions = "META-INF/versions/";
constexpr std::string_view kClassSuffix = ".class";

// Reports made ahead of the one being written, at most, per worker; and the
// bytes they may hold together (the one whose turn it is may pass them).
constexpr size_t kAheadPerWorker = 16;
constexpr size_t kReportBudget = size_t{64} << 20;

// One place of a build: a container, or a single class file.
struct Place {
    std::string path;
    SourceKind kind = SourceKind::Folder;
    Container* container = nullptr;
};

// One class entry of a build, under the name it is paired by.
struct Entry {
    std::string name;
    uint32_t place = 0;
    size_t index = 0;     // the container's entry; unused for a class file
    uint32_t own_at = 0;  // inside an archive of the build: where the entry's own name starts in its path
    bool picked = true;
};

// A class inside an archive of the build, by the name its own archive gives
// it ("com/x/A" for "WEB-INF/lib/x.jar!/com/x/A.class"): where the API rules
// look up a class by binary name.
struct InnerName {
    std::string name;
    size_t entry = 0;  // in Side::entries
};

// A build: its places, its entries in name order (each name once: the first
// place and entry that has it, as a class path has it).
struct Side {
    const char* given = nullptr;
    std::vector<Place> places;
    std::vector<Entry> entries;
    std::vector<InnerName> inner;  // in name order; of one name, the first entry's
};

void say(Output& out, std::string_view what, std::string_view why) {
    out_flush(out);
    std::string line = "krelx: ";
    line.append(what);
    line += ": ";
    line.append(why);
    line += '\n';
    stderr_write(line.data(), line.size());
}

// The name an entry is paired by: its class's binary name, or the whole
// name of a multi-release jar's versioned entry ("META-INF/versions/11/a/B"),
// or for a runtime image's module-info its module's ("java.base/module-info").
bool pairing_name(std::string_view entry, EntryNaming naming, std::string& name) {
    std::string_view module, rest;
    if (!entry_class_name(entry, naming, &module, &rest)) return false;
    if (naming == EntryNaming::Archive && entry.substr(0, kVersions.size()) == kVersions)
        rest = entry.substr(0, entry.size() - kClassSuffix.size());
    name.assign(rest);
    if (naming == EntryNaming::Image && rest == "module-info") name = std::string(module) + "/module-info";
    return true;
}

// The bytes of a build's entry, in a block from obtain_block, or nullptr.
uint8_t* read_entry(const Side& side, const Entry& entry, ClassReading& reading, int32_t* size) {
    const Place& place = side.places[entry.place];
    if (place.container != nullptr) return container_read_class(*place.container, entry.index, reading, size);
    LoadedFile file;
    if (load_file(place.path.c_str(), file) != 0) return nullptr;
    *size = file.size;
    return file.bytes;
}

// ClassSide's lookup: the class of that binary name in this build, an entry
// of that name first, else a class inside an archive of the build (a .war's
// WEB-INF/lib/x.jar).
bool find_class(void* context, std::string_view name, std::vector<uint8_t>& bytes) {
    const auto& side = *static_cast<const Side*>(context);
    const Entry* found = nullptr;
    auto at = std::lower_bound(side.entries.begin(), side.entries.end(), name,
                               [](const Entry& e, std::string_view n) { return e.name < n; });
    if (at != side.entries.end() && at->name == name) {
        found = &*at;
    } else {
        auto inner = std::lower_bound(side.inner.begin(), side.inner.end(), name,
                                      [](const InnerName& e, std::string_view n) { return e.name < n; });
        if (inner == side.inner.end() || inner->name != name) return false;
        found = &side.entries[inner->entry];
    }
    ClassReading reading;
    int32_t size = 0;
    uint8_t* block = read_entry(side, *found, reading, &size);
    if (block == nullptr) return false;
    bytes.assign(block, block + size);
    release_block(block);
    return true;
}

const char* open_failure(SourceKind kind, ContainerOpen why) {
    if (why == ContainerOpen::CannotRead) return "cannot be read";
    return kind == SourceKind::Image ? "not a readable runtime image (its index is damaged)"
                                     : "not a readable archive (its directory is damaged)";
}

// Adds the place at `path` to the build; false (and what is wrong) when it
// cannot be read.
bool add_place(Side& side, const std::string& path, std::string& why) {
    PathKind kind = path_kind(path.c_str());
    if (kind == PathKind::Missing) {
        why = "no such file or folder";
        return false;
    }
    if (kind != PathKind::File && kind != PathKind::Folder) {
        why = "not a file or a folder (--compare reads files and folders: save a pipe's bytes to a file)";
        return false;
    }
    Place place{path, kind == PathKind::Folder ? SourceKind::Folder : source_kind(path.c_str())};
    if (place.kind != SourceKind::ClassFile) {
        ContainerOpen opened;
        place.container = container_open(path.c_str(), place.kind, &opened);
        if (place.container == nullptr) {
            why = open_failure(place.kind, opened);
            return false;
        }
        side.places.push_back(std::move(place));
        std::vector<size_t> indexes;
        container_class_entries(*side.places.back().container, indexes);
        const Container& container = *side.places.back().container;
        EntryNaming naming = container_naming(container);
        auto number = static_cast<uint32_t>(side.places.size() - 1);
        for (size_t index : indexes) {
            Entry entry{std::string(), number, index, 0, true};
            std::string_view name = container_entry_name(container, index);
            EntryPlace where = container_entry_place(container, index);
            if (where.nested) entry.own_at = static_cast<uint32_t>(where.own_at);
            // A folder below a folder that cannot be read ("a/b/") keeps its
            // name, and reads as an entry that cannot be read.
            if (!pairing_name(name, naming, entry.name)) entry.name.assign(name);
            side.entries.push_back(std::move(entry));
        }
        return true;
    }
    // A class file: paired by the name it declares.
    LoadedFile file;
    if (load_file(path.c_str(), file) != 0) {
        why = "cannot be read";
        return false;
    }
    ClassModel* model = parse_class(file.bytes, file.size, PoolKinds::Extended);
    if (model != nullptr && model->this_class_name != nullptr) {
        side.places.push_back(std::move(place));
        side.entries.push_back({model->this_class_name, static_cast<uint32_t>(side.places.size() - 1), 0, 0, true});
    } else {
        why = "not a class file (or a damaged one)";
    }
    release_class(model);
    release_block(file.bytes);
    return why.empty();
}

// Opens a build: a path that exists, or else a class path (PATH:PATH, ';'
// on Windows) every entry of which must exist. False when any part cannot
// be read, said on standard error.
bool open_side(Side& side, const char* given, Output& out) {
    side.given = given;
    std::vector<std::string> paths;
    std::string text = given;
    char separator = search_path_separator();
    if (path_kind(given) == PathKind::Missing && text.find(separator) != std::string::npos) {
        for (size_t start = 0;;) {
            size_t end = text.find(separator, start);
            std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!part.empty()) paths.push_back(part);
            if (end == std::string::npos) break;
            start = end + 1;
        }
    } else {
        paths.push_back(text);
    }
    for (const std::string& path : paths) {
        std::string why;
        if (!add_place(side, path, why)) {
            say(out, path, why);
            return false;
        }
    }
    if (side.entries.empty()) {
        say(out, given, "no class files in it");
        return false;
    }
    std::stable_sort(side.entries.begin(), side.entries.end(),
                     [](const Entry& a, const Entry& b) { return a.name < b.name; });
    side.entries.erase(std::unique(side.entries.begin(), side.entries.end(),
                                   [](const Entry& a, const Entry& b) { return a.name == b.name; }),
                       side.entries.end());
    // The classes inside the build's archives, by their own names: a pair is
    // made by the whole path, a lookup by the class's binary name.
    for (size_t i = 0; i < side.entries.size(); ++i) {
        const Entry& entry = side.entries[i];
        if (entry.own_at == 0) continue;
        const Container& container = *side.places[entry.place].container;
        std::string own;
        if (pairing_name(container_entry_name(container, entry.index).substr(entry.own_at), EntryNaming::Archive, own))
            side.inner.push_back({std::move(own), i});
    }
    std::stable_sort(side.inner.begin(), side.inner.end(),
                     [](const InnerName& a, const InnerName& b) { return a.name < b.name; });
    return true;
}

void close_side(Side& side) {
    for (Place& place : side.places) container_close(place.container);
}

// The entry's name as the patterns see it.
std::string_view entry_path(const Side& side, const Entry& entry, std::string& made, EntryNaming* naming) {
    const Place& place = side.places[entry.place];
    if (place.container != nullptr) {
        *naming = container_naming(*place.container);
        return container_entry_name(*place.container, entry.index);
    }
    *naming = EntryNaming::Archive;
    made = entry.name + ".class";
    return made;
}

// Marks the entries of both builds that the patterns pick (all when none is
// given). False when a pattern is no class name or picks nothing in either
// build, said on standard error.
bool pick(Side& old_side, Side& new_side, const KrelxOptions& options, Output& out) {
    if (options.operands.size() <= 2) return true;
    std::vector<std::vector<ClassPattern>> patterns;
    for (size_t i = 2; i < options.operands.size(); ++i) {
        patterns.emplace_back();
        if (!class_name_candidates(options.operands[i], options.module, patterns.back())) {
            say(out, options.operands[i], "not a class name");
            return false;
        }
    }
    std::vector<bool> matched(patterns.size(), false);
    for (Side* side : {&old_side, &new_side})
        for (Entry& entry : side->entries) {
            std::string made;
            EntryNaming naming;
            std::string_view path = entry_path(*side, entry, made, &naming);
            entry.picked = false;
            for (size_t p = 0; p < patterns.size(); ++p)
                for (const ClassPattern& candidate : patterns[p])
                    if (class_pattern_picks(candidate, path, naming) ||
                        (entry.own_at != 0 &&
                         class_pattern_picks(candidate, path.substr(entry.own_at), EntryNaming::Archive))) {
                        entry.picked = true;
                        matched[p] = true;
                    }
        }
    for (size_t p = 0; p < patterns.size(); ++p)
        if (!matched[p]) {
            say(out, options.operands[2 + p],
                std::string("no class matched in ") + old_side.given + " or " + new_side.given);
            return false;
        }
    return true;
}

constexpr size_t kNone = SIZE_MAX;
struct Pair {
    size_t old_entry = kNone;
    size_t new_entry = kNone;
};

// The picked entries of both builds walked together in name order.
std::vector<Pair> pairs_of(const Side& old_side, const Side& new_side) {
    std::vector<Pair> pairs;
    const std::vector<Entry>& a = old_side.entries;
    const std::vector<Entry>& b = new_side.entries;
    size_t i = 0, j = 0;
    for (;;) {
        while (i < a.size() && !a[i].picked) ++i;
        while (j < b.size() && !b[j].picked) ++j;
        if (i == a.size() && j == b.size()) break;
        if (j == b.size() || (i < a.size() && a[i].name < b[j].name)) {
            pairs.push_back({i++, kNone});
        } else if (i == a.size() || b[j].name < a[i].name) {
            pairs.push_back({kNone, j++});
        } else {
            pairs.push_back({i++, j++});
        }
    }
    return pairs;
}

// What the comparison of one pair found.
enum class Outcome : uint8_t { Unchanged, Changed, Added, Removed, Unreadable };
struct PairResult {
    std::string report;
    Outcome outcome = Outcome::Unchanged;
    bool old_unreadable = false;
    bool new_unreadable = false;
    bool binary_break = false;
    bool source_break = false;
    bool ready = false;
};

// What the workers share with the writer; every field guarded by `lock`.
struct Flow {
    std::mutex lock;
    std::condition_variable made;   // the writer waits for slot `turn`
    std::condition_variable moved;  // workers wait for the turn, room, or the stop
    std::vector<PairResult> slots;  // pair i in slots[i % slots.size()]
    size_t count = 0;
    size_t next = 0;
    size_t turn = 0;
    size_t ahead = 0;  // report bytes held in slots
    bool stop = false;
};

// What one comparison reads: both builds, their lookups, the options.
struct Job {
    const Side& old_side;
    const Side& new_side;
    ClassSide old_lookup;
    ClassSide new_lookup;
    ApiOptions api;
    CodeOptions code;
    const ReportPrinter& printer;
};

// One class of a pair: read and parsed, or absent, or unreadable.
struct Loaded {
    uint8_t* bytes = nullptr;
    int32_t size = 0;
    ClassModel* model = nullptr;
    bool unreadable = false;
    ~Loaded() {
        release_class(model);
        release_block(bytes);
    }
};

void load(const Side& side, size_t entry, ClassReading& reading, Loaded& loaded) {
    if (entry == kNone) return;
    loaded.bytes = read_entry(side, side.entries[entry], reading, &loaded.size);
    if (loaded.bytes != nullptr) loaded.model = parse_class(loaded.bytes, loaded.size, PoolKinds::Extended);
    loaded.unreadable = loaded.model == nullptr;
}

// A worker's readers, one a build: each keeps the archives inside its
// build that it has open.
struct Readers {
    ClassReading old_side;
    ClassReading new_side;
};

// The code comparison reports every member added or removed; one that an API
// change of the same class already names (method-added, field-removed,
// method-moved-to-supertype, ...) is left out, its lines going to that API
// change's hunks, so that a member is reported once and its code still shows.
void merge_member_changes(std::vector<Change>& api, std::vector<Change>& code) {
    auto kept = code.begin();
    for (auto c = code.begin(); c != code.end(); ++c) {
        Change* named = nullptr;
        if (c->kind == "member-added" || c->kind == "member-removed")
            for (Change& a : api)
                if (a.member == c->member && a.cls == c->cls) {
                    named = &a;
                    break;
                }
        if (named == nullptr) {
            if (kept != c) *kept = std::move(*c);
            ++kept;
            continue;
        }
        named->hunks.insert(named->hunks.end(), std::make_move_iterator(c->hunks.begin()),
                            std::make_move_iterator(c->hunks.end()));
    }
    code.erase(kept, code.end());
}

void compare_pair(const Job& job, const Pair& pair, Readers& readers, ReportScratch& report_scratch, Output& chunk,
                  PairResult& result) {
    Loaded before, after;
    load(job.old_side, pair.old_entry, readers.old_side, before);
    load(job.new_side, pair.new_entry, readers.new_side, after);
    result.old_unreadable = before.unreadable;
    result.new_unreadable = after.unreadable;
    if (before.unreadable || after.unreadable) {
        result.outcome = Outcome::Unreadable;
        return;
    }
    std::vector<Change> api, code;
    compare_class_api(before.model, after.model, job.old_lookup, job.new_lookup, job.api, api);
    // The same bytes have the same code: only the API rules, which look at
    // other classes too (a superclass), may find a change of such a class.
    bool differ = false;
    bool same_bytes = before.size == after.size && before.bytes != nullptr && after.bytes != nullptr &&
                      std::memcmp(before.bytes, after.bytes, static_cast<size_t>(before.size)) == 0;
    if (before.model != nullptr && after.model != nullptr && !same_bytes)
        differ = compare_class_code(*before.model, *after.model, job.code, code);
    merge_member_changes(api, code);
    result.outcome = before.model == nullptr  ? Outcome::Added
                     : after.model == nullptr ? Outcome::Removed
                     : differ || !api.empty() ? Outcome::Changed
                                              : Outcome::Unchanged;
    // A change of a class named otherwise than its pair (a multi-release
    // entry, an image's module-info) is named as its pair, so that the
    // reports tell the versions apart and keep the name order.
    const std::string& pair_name =
        pair.new_entry != kNone ? job.new_side.entries[pair.new_entry].name : job.old_side.entries[pair.old_entry].name;
    const ClassModel* named = after.model != nullptr ? after.model : before.model;
    for (std::vector<Change>* changes : {&api, &code})
        for (Change& c : *changes) {
            if (named->this_class_name != nullptr && c.cls == named->this_class_name && c.cls != pair_name)
                c.cls = pair_name;
            result.binary_break = result.binary_break || c.binary == Verdict::Incompatible;
            result.source_break = result.source_break || c.source == Verdict::Incompatible;
        }
    if (api.empty() && code.empty()) return;
    out_capture_begin(chunk);
    job.printer.changes(chunk, api, code, report_scratch);
    result.report = out_capture_end(chunk);
}

// Compares the pairs on worker threads and writes their reports to `out` in
// order, adding up the summary.
void compare_in_order(const Job& job, const std::vector<Pair>& pairs, Output& out, CompareSummary& summary) {
    unsigned workers = static_cast<unsigned>(std::min<size_t>(listing_threads(), std::max<size_t>(pairs.size(), 1)));
    Flow f;
    f.count = pairs.size();
    f.slots.resize(kAheadPerWorker * workers);
    size_t window = f.slots.size();
    out_flush(out);
    auto work = [&]() {
        Readers readers;
        ReportScratch report_scratch;
        Output chunk(OutputTarget::Capture);
        for (;;) {
            size_t i;
            {
                std::unique_lock<std::mutex> held(f.lock);
                f.moved.wait(held, [&] { return f.stop || f.next >= f.count || f.next < f.turn + window; });
                if (f.stop || f.next >= f.count) return;
                i = f.next++;
            }
            PairResult result;
            compare_pair(job, pairs[i], readers, report_scratch, chunk, result);
            std::unique_lock<std::mutex> held(f.lock);
            size_t bytes = result.report.size();
            f.moved.wait(held, [&] { return f.stop || i == f.turn || f.ahead + bytes <= kReportBudget; });
            if (f.stop) return;
            f.ahead += bytes;
            result.ready = true;
            f.slots[i % window] = std::move(result);
            if (i == f.turn) f.made.notify_one();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned k = 0; k < workers; ++k) threads.emplace_back(work);
    for (size_t i = 0; i < pairs.size() && !out_failed(); ++i) {
        PairResult result;
        {
            std::unique_lock<std::mutex> held(f.lock);
            f.made.wait(held, [&] { return f.slots[i % window].ready; });
            result = std::move(f.slots[i % window]);
            f.slots[i % window] = PairResult{};
            f.ahead -= result.report.size();
            ++f.turn;
            f.moved.notify_all();
        }
        out_write_through(out, result.report.data(), result.report.size());
        const Pair& pair = pairs[i];
        if (result.old_unreadable) summary.old_side.unreadable.push_back(job.old_side.entries[pair.old_entry].name);
        if (result.new_unreadable) summary.new_side.unreadable.push_back(job.new_side.entries[pair.new_entry].name);
        switch (result.outcome) {
            case Outcome::Added: summary.added.push_back(job.new_side.entries[pair.new_entry].name); break;
            case Outcome::Removed: summary.removed.push_back(job.old_side.entries[pair.old_entry].name); break;
            case Outcome::Changed: summary.changed.push_back(job.new_side.entries[pair.new_entry].name); break;
            case Outcome::Unchanged: ++summary.unchanged; break;
            case Outcome::Unreadable: break;
        }
        // The status: a class of the new build that cannot be read breaks
        // whoever loads it (docs/compare.md).
        int status = result.binary_break || result.new_unreadable ? kExitBinaryIncompatible
                     : result.source_break                        ? kExitSourceIncompatible
                     : result.outcome != Outcome::Unchanged       ? kExitCompatible
                                                                  : kExitListed;
        summary.status = std::max(summary.status, status);
    }
    {
        std::lock_guard<std::mutex> held(f.lock);
        f.stop = true;
        f.moved.notify_all();
    }
    for (std::thread& t : threads) t.join();
}

size_t picked_count(const Side& side) {
    return static_cast<size_t>(
        std::count_if(side.entries.begin(), side.entries.end(), [](const Entry& e) { return e.picked; }));
}

}  // namespace

int run_compare(const KrelxOptions& options, Output& out) {
    Side old_side, new_side;
    bool opened = open_side(old_side, options.operands[0], out) && open_side(new_side, options.operands[1], out) &&
                  pick(old_side, new_side, options, out);
    if (!opened) {
        close_side(old_side);
        close_side(new_side);
        return kExitMissing;
    }
    const ReportPrinter& printer = report_printer(options.json       ? ReportForm::Json
                                                  : options.markdown ? ReportForm::Markdown
                                                                     : ReportForm::Text);
    Job job{old_side,
            new_side,
            ClassSide{&old_side, find_class},
            ClassSide{&new_side, find_class},
            ApiOptions{options.visibility},
            CodeOptions{options.debug, Visibility::Private},
            printer};
    CompareSummary summary;
    summary.old_side.source = options.operands[0];
    summary.new_side.source = options.operands[1];
    summary.old_side.classes = picked_count(old_side);
    summary.new_side.classes = picked_count(new_side);
    printer.head(out, summary.old_side.source, summary.new_side.source);
    compare_in_order(job, pairs_of(old_side, new_side), out, summary);
    ReportScratch scratch;
    printer.tail(out, summary, scratch);
    out_flush(out);
    for (const SideSummary* side : {&summary.old_side, &summary.new_side})
        if (!side->unreadable.empty())
            say(out, side->source,
                std::to_string(side->unreadable.size()) + " of " + std::to_string(side->classes) +
                    (side->classes == 1 ? " class" : " classes") + " could not be read");
    close_side(old_side);
    close_side(new_side);
    return summary.status;
}
