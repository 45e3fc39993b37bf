// krelx's run: its operands read as javap reads them, each source listed and
// each class name looked up, in the order given; its messages on standard
// error and its statuses (cli/status.h).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "classfile/block.h"
#include "classfile/parser.h"
#include "cli/archive.h"
#include "cli/class_names.h"
#include "cli/compare.h"
#include "cli/driver.h"
#include "cli/jdk.h"
#include "cli/options.h"
#include "listing/json/json.h"
#include "listing/listing.h"
#include "listing/text/output.h"
#include "platform/platform.h"

namespace {

// The most a source read from standard input or a pipe may hold: a class,
// or an archive of classes, is read whole before it is listed.
constexpr size_t kStreamCap = size_t{256} << 20;
constexpr size_t kStreamChunk = size_t{1} << 20;

// What an operand is: a path that names something, or a class name.
enum class Operand : uint8_t { ClassFile, Container, Stream, Name };

// One place of the lookup path: a source given on the command line, an
// entry of the class path, the JDK's image. Opened when a name is first
// looked up in it.
struct Place {
    std::string path;
    SourceKind kind = SourceKind::Folder;
    bool jdk = false;
    bool tried = false;
    Container* container = nullptr;
};

struct Run {
    Run(const KrelxOptions& o, Listing& l) : options(o), lst(l) {}
    const KrelxOptions& options;
    Listing& lst;
    int status = kExitListed;
    bool named = false;  // more than one operand: every class file gets a naming line
    std::vector<Place> places;
    JdkChoice jdk;
    bool jdk_shown = false;
    std::string where;  // the lookup path, as messages name it
};

void write_message(const std::string& line) { stderr_write(line.data(), line.size()); }

// "krelx: <what>: <why>", after what the listing has so far.
void say(Run& run, std::string_view what, std::string_view why) {
    out_flush(run.lst.out);
    std::string line = "krelx: ";
    line.append(what);
    line += ": ";
    line.append(why);
    line += '\n';
    write_message(line);
}

void missing(Run& run, std::string_view what, std::string_view why) {
    say(run, what, why);
    run.status = kExitMissing;
}

const char* shown_name(const char* operand) { return std::strcmp(operand, "-") == 0 ? "standard input" : operand; }

// After a source or a name is listed: the refused entries counted.
void summarize(Run& run, const char* operand, const ManyOutcome& outcome) {
    if (outcome.refused == 0) return;
    missing(run, shown_name(operand),
            std::to_string(outcome.refused) + " of " + std::to_string(outcome.refused + outcome.listed) +
                (outcome.refused + outcome.listed == 1 ? " class" : " classes") + " could not be listed");
}

Operand operand_kind(const char* operand, SourceKind* kind) {
    if (std::strcmp(operand, "-") == 0) return Operand::Stream;
    switch (path_kind(operand)) {
        case PathKind::Missing: return Operand::Name;
        case PathKind::Folder: *kind = SourceKind::Folder; return Operand::Container;
        case PathKind::Other: return Operand::Stream;
        default: break;
    }
    *kind = source_kind(operand);
    return *kind == SourceKind::ClassFile ? Operand::ClassFile : Operand::Container;
}

const char* open_failure(SourceKind kind, ContainerOpen why) {
    if (why == ContainerOpen::CannotRead) return "cannot be read";
    return kind == SourceKind::Image ? "not a readable runtime image (its index is damaged)"
                                     : "not a readable archive (its directory is damaged)";
}

// Lists the class whose `size` bytes are at `bytes` (a block from
// obtain_block, released here), under a naming line of `operand` when the
// run has several operands.
void list_bytes(Run& run, const char* operand, uint8_t* bytes, size_t size) {
    ClassModel* model =
        size <= INT32_MAX ? parse_class(bytes, static_cast<int32_t>(size), PoolKinds::Extended) : nullptr;
    if (model == nullptr) {
        // The JSON listing has the refusal as data too.
        if (run.lst.options.json) print_json_refusal(run.lst.out, shown_name(operand), "corrupted");
        missing(run, shown_name(operand), "not a class file (or a damaged one)");
    } else {
        if (run.named && !run.lst.options.json) print_naming_line(run.lst.out, operand);
        run.lst.scratch.source = shown_name(operand);
        if (list_class(run.lst, model) != kStatusListed) missing(run, shown_name(operand), "could not be listed");
    }
    release_class(model);
    release_block(bytes);
}

void list_class_file(Run& run, const char* operand) {
    LoadedFile file;
    switch (load_file(operand, file)) {
        case 0: list_bytes(run, operand, file.bytes, static_cast<size_t>(file.size)); return;
        case kStatusCorrupted: missing(run, operand, "larger than any class file"); return;
        default: missing(run, operand, "cannot be read"); return;
    }
}

void list_container(Run& run, const char* operand, Container* container) {
    std::vector<size_t> entries;
    container_class_entries(*container, entries);
    if (entries.empty()) {
        missing(run, shown_name(operand), "no class files in it");
        return;
    }
    summarize(run, operand, container_list(run.lst.out, *container, entries, run.lst.options));
}

void list_whole(Run& run, const char* operand, SourceKind kind) {
    ContainerOpen why;
    Container* container = container_open(operand, kind, &why);
    if (container == nullptr) {
        missing(run, operand, open_failure(kind, why));
        return;
    }
    list_container(run, operand, container);
    container_close(container);
}

// A source read from start to end (standard input, a pipe): a class, or an
// archive, a .jmod or a runtime image by its first bytes.
void list_stream(Run& run, const char* operand) {
    bool from_stdin = std::strcmp(operand, "-") == 0;
    SourceFile* file = from_stdin ? source_stdin() : source_open_stream(operand);
    if (file == nullptr) {
        missing(run, shown_name(operand), "cannot be read");
        return;
    }
    if (source_is_terminal(file)) {
        source_close(file);
        return missing(run, shown_name(operand), "a terminal: pipe a class or an archive in instead");
    }
    std::vector<uint8_t> bytes;
    bool failed = false;
    for (;;) {
        size_t had = bytes.size();
        bytes.resize(had + kStreamChunk);
        size_t got = source_read_some(file, bytes.data() + had, kStreamChunk, &failed);
        bytes.resize(had + got);
        if (got == 0 || failed || bytes.size() > kStreamCap) break;
    }
    source_close(file);
    if (failed) return missing(run, shown_name(operand), "cannot be read");
    if (bytes.size() > kStreamCap)
        return missing(run, shown_name(operand), "more than 256 MiB: save it to a file and name the file");
    SourceKind kind = source_kind_of_bytes(bytes.data(), bytes.size());
    if (kind != SourceKind::ClassFile) {
        ContainerOpen why;
        Container* container = container_from_bytes(bytes.data(), bytes.size(), kind, &why);
        if (container == nullptr) return missing(run, shown_name(operand), open_failure(kind, why));
        list_container(run, operand, container);
        container_close(container);
        return;
    }
    auto* block = static_cast<uint8_t*>(obtain_block(bytes.size()));
    if (block == nullptr) return missing(run, shown_name(operand), "larger than any class file");
    std::copy(bytes.begin(), bytes.end(), block);
    list_bytes(run, operand, block, bytes.size());
}

// The lookup path: the archives, folders and images given, the class path
// (or the current folder), then the JDK's image.
// `kinds` and `sources` are what each operand is.
void make_places(Run& run, const std::vector<Operand>& kinds, const std::vector<SourceKind>& sources) {
    std::vector<std::string> looked;  // where names are looked for, as given
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i] != Operand::Container) continue;
        run.places.push_back({run.options.operands[i], sources[i]});
        looked.push_back(run.options.operands[i]);
    }
    std::vector<std::string> entries;
    if (run.options.class_path == nullptr) {
        entries.push_back(".");
    } else {
        std::string text = run.options.class_path;
        char separator = search_path_separator();
        for (size_t start = 0;;) {
            size_t end = text.find(separator, start);
            std::string entry = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!entry.empty()) entries.push_back(entry);
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    for (const std::string& entry : entries) {
        looked.push_back(entry);
        // A class-path entry that is missing or no source of classes is
        // passed over, as javap passes it over.
        PathKind path = path_kind(entry.c_str());
        if (path == PathKind::Folder) {
            run.places.push_back({entry, SourceKind::Folder});
        } else if (path == PathKind::File) {
            SourceKind kind = source_kind(entry.c_str());
            if (kind != SourceKind::ClassFile) run.places.push_back({entry, kind});
        }
    }
    for (const std::string& place : looked) run.where += (run.where.empty() ? "in " : ", ") + place;
    run.jdk = choose_jdk(jdk_search(run.options.jdk));
    if (run.jdk.from == nullptr) {
        run.where += " (no JDK found: no --jdk, JAVA_HOME not set, no java on PATH)";
        return;
    }
    run.where += std::string(" and the JDK at ") + run.jdk.folder;
    if (!run.jdk.image.empty()) run.places.push_back({run.jdk.image, SourceKind::Image, true});
}

Container* opened(Run& run, Place& place) {
    if (place.tried) return place.container;
    place.tried = true;
    ContainerOpen why;
    place.container = container_open(place.path.c_str(), place.kind, &why);
    if (place.container != nullptr) return place.container;
    // A place that cannot be read is said, and the run ends with 1 whether
    // or not a later place has the class.
    if (place.jdk)
        missing(run, std::string(run.jdk.from) + " " + run.jdk.folder,
                why == ContainerOpen::CannotRead ? "no runtime image at " + place.path
                                                 : "its runtime image " + place.path + " is damaged");
    else
        missing(run, place.path, open_failure(place.kind, why));
    return nullptr;
}

// The entries of `container` that `pattern` picks, in byte order of their
// names; a folder is looked in, or walked below the pattern's fixed part.
std::vector<size_t> picked(Container& container, SourceKind kind, const ClassPattern& pattern) {
    std::vector<size_t> entries;
    EntryNaming naming = container_naming(container);
    if (kind == SourceKind::Folder) {
        if (!pattern.module.empty()) return entries;
        if (!pattern.glob) {
            size_t entry = container_file(container, pattern.path + ".class");
            if (entry != kNoEntry) entries.push_back(entry);
            return entries;
        }
        size_t fixed = 0;
        for (size_t slash = pattern.path.find('/'); slash != std::string::npos;
             slash = pattern.path.find('/', slash + 1)) {
            std::string_view part(pattern.path.data() + fixed, slash - fixed);
            if (part.find_first_of("*?") != std::string_view::npos) break;
            fixed = slash + 1;
        }
        std::string below = fixed == 0 ? std::string() : pattern.path.substr(0, fixed - 1);
        std::vector<size_t> walked;
        container_walk(container, below, walked);
        for (size_t entry : walked)
            if (class_pattern_picks(pattern, container_entry_name(container, entry), naming)) entries.push_back(entry);
        std::stable_sort(entries.begin(), entries.end(), [&](size_t a, size_t b) {
            return container_entry_name(container, a) < container_entry_name(container, b);
        });
    } else {
        container_pick(container, pattern, entries);
    }
    return entries;
}

void show_jdk(Run& run, const Place& place) {
    if (!place.jdk || run.jdk_shown || run.options.jdk != nullptr) return;
    run.jdk_shown = true;
    say(run, "JDK", run.jdk.folder + " (from " + run.jdk.from + ")");
}

// A name that reads as a file's (an archive's suffix, or ".class" after a
// folder): a missing file is the likelier reading, and the message says so.
bool reads_as_path(std::string_view operand) {
    static constexpr std::string_view kSuffixes[] = {".jar", ".war", ".ear", ".zip", ".jmod"};
    auto ends = [&](std::string_view end) {
        return operand.size() >= end.size() && operand.substr(operand.size() - end.size()) == end;
    };
    for (std::string_view suffix : kSuffixes)
        if (ends(suffix)) return true;
    return ends(".class") && operand.find_first_of("/\\") != std::string_view::npos;
}

// The entries of one place a candidate picks; a pattern's classes already
// listed from an earlier place are left out.
void list_name(Run& run, const char* operand) {
    std::vector<ClassPattern> candidates;
    if (!class_name_candidates(operand, run.options.module, candidates))
        return missing(run, operand, "no such file, and not a class name");
    // The first place that has the class lists it; a pattern lists what it
    // matches in the first place where it matches anything.
    ManyOutcome total;
    bool found = false;
    for (const ClassPattern& candidate : candidates) {
        for (Place& place : run.places) {
            if (!candidate.module.empty() && place.kind != SourceKind::Image) continue;
            Container* container = opened(run, place);
            if (container == nullptr) continue;
            std::vector<size_t> entries = picked(*container, place.kind, candidate);
            if (entries.empty()) continue;
            show_jdk(run, place);
            total = container_list(run.lst.out, *container, entries, run.lst.options);
            found = true;
            break;
        }
        if (found) break;
    }
    if (!found) {
        const char* why = candidates.front().glob  ? "no class matched "
                          : reads_as_path(operand) ? "no such file, nor a class of that name "
                                                   : "class not found ";
        return missing(run, operand, why + run.where);
    }
    summarize(run, operand, total);
}

int list_operands(Run& run) {
    const std::vector<const char*>& operands = run.options.operands;
    run.named = operands.size() > 1;
    bool names = false;
    std::vector<Operand> kinds;
    std::vector<SourceKind> sources;
    for (const char* operand : operands) {
        SourceKind kind = SourceKind::ClassFile;
        kinds.push_back(operand_kind(operand, &kind));
        sources.push_back(kind);
        names = names || kinds.back() == Operand::Name;
    }
    if (names) make_places(run, kinds, sources);
    for (size_t i = 0; i < operands.size() && !out_failed(); ++i) {
        switch (kinds[i]) {
            case Operand::ClassFile: list_class_file(run, operands[i]); break;
            case Operand::Stream: list_stream(run, operands[i]); break;
            // With class names, the archives and folders given are where
            // they are looked up first, not listed whole.
            case Operand::Container:
                if (!names) list_whole(run, operands[i], sources[i]);
                break;
            case Operand::Name: list_name(run, operands[i]); break;
        }
    }
    for (Place& place : run.places) container_close(place.container);
    return run.status;
}

void print_version(Output& out) { out_lit(out, "krelx " KRELX_VERSION "\n"); }

}  // namespace

int run_krelx(int argc, const char* const* argv) {
    KrelxCommand command = parse_krelx_command(argc, argv);
    check_compare_command(command);
    const KrelxOptions& o = command.options;
    ListingOptions listing = o;  // the listing's part of the options
    listing.program = ListingProgram::Krelx;
    Listing lst(listing);
    int status = command_status(command.kind);
    switch (command.kind) {
        case CommandKind::Help: print_krelx_usage(lst.out); break;
        case CommandKind::Version: print_version(lst.out); break;
        case CommandKind::Usage:
        case CommandKind::UnknownOption: {
            std::string line = "krelx: ";
            if (command.offending != nullptr) line += std::string(command.offending) + ": ";
            line += std::string(command.why) + "\nTry 'krelx --help' for more information.\n";
            write_message(line);
            break;
        }
        case CommandKind::List: {
            if (o.compare) {
                status = run_compare(o, lst.out);
                break;
            }
            Run run(o, lst);
            status = list_operands(run);
            break;
        }
    }
    out_flush(lst.out);
    return status;
}

int krelx_exit_status(int status) {
    if (!out_failed()) return status;
    // The reader of a pipe took what it wanted (krelx big.jar | head): no fault.
    if (stdout_reader_gone()) return kExitListed;
    write_message("krelx: standard output: cannot be written\n");
    return kExitSystem;
}
