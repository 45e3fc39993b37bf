#include "cli/driver.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <new>

#include "classfile/block.h"
#include "cli/archive.h"
#include "cli/class_names.h"
#include "cli/jdk.h"
#include "cli/options.h"
#include "classfile/parser.h"
#include "listing/json/json.h"
#include "listing/listing.h"
#include "listing/text/output.h"
#include "platform/platform.h"

bool is_raw_option(const char* argument) {
    // ASCII only, so no locale can make anything else equal to "-b".
    return argument[0] == '-' && (argument[1] == 'b' || argument[1] == 'B') && argument[2] == '\0';
}

// Reads the whole file, following the steps open, seek to the end, take the
// size, seek back, read. Returns 0, or the failure status.
//
// The kind of source decides only through those steps: a pipe, a FIFO, a
// terminal opens but cannot be sought (-2); a device that seeks
// and reads as empty, such as /dev/null, gives an empty buffer that the
// parser refuses (-4). A directory is the one kind answered before the seek:
// it is a source that cannot be opened as a file (-1), and its seek position
// is no size to allocate. The open never waits: a named pipe without a
// writer is answered by the seek that fails.
int load_file(const char* path, LoadedFile& file) {
    SourceFile* source = source_open(path);
    if (source == nullptr) return kStatusFileNotFound;
    int64_t size = 0;
    switch (source_size(source, &size)) {
        case SourceSize::Known: break;
        case SourceSize::CannotSeek: source_close(source); return kStatusSeekFailed;
        case SourceSize::Failed: source_close(source); return kStatusFileNotFound;
    }
    // A file larger than the parser's signed 32-bit count is not a class file
    // this tool can list; it is not read at all.
    if (size > INT32_MAX) {
        source_close(source);
        return kStatusCorrupted;
    }
    file.size = static_cast<int32_t>(size);
    file.bytes = static_cast<uint8_t*>(obtain_block(static_cast<size_t>(size)));
    if (file.bytes == nullptr) {
        source_close(source);
        return kStatusFileNotFound;
    }
    bool whole = source_read(source, file.bytes, static_cast<size_t>(size));
    source_close(source);
    if (!whole) {
        release_block(file.bytes);
        file.bytes = nullptr;
        return kStatusFileNotFound;
    }
    return 0;
}

namespace {

int fail(Output& out, int status, const char* option, Program program) {
    out_lit(out, "Orvane 1.02\n\n");
    switch (status) {
        case kStatusFileNotFound: out_lit(out, "ERROR: File not found.\n\n"); break;
        case kStatusCorrupted: out_lit(out, "ERROR: Class file corrupted.\n\n"); break;
        case kStatusUnknownOption:
            out_lit(out, "ERROR: Unknown option '");
            out_str(out, option);
            out_lit(out, "'.\n\n");
            break;
        default: break;
    }
    if (program == Program::KRELX) {
        print_krelx_usage(out);
        return status;
    }
    out_lit(out, "Using:      krel [-b] source\n\n");
    out_lit(out, "  -b        not expand attributes\n");
    out_lit(out, "  source    .class file\n\n");
    return status;
}

// krel's command line read (krelx's is cli/options.h): the listing's options and the source, or the
// status of a line that is refused (and the option it refuses).
struct Choice {
    ListingOptions options;
    const char* source = nullptr;  // nullptr: the line is refused
    int refusal = kStatusUsage;
    const char* refused_option = nullptr;
};

Choice read_command_line(int argc, const char* const* argv) {
    Choice choice;
    if (argc == 2) {
        choice.source = argv[1];
    } else if (argc == 3) {
        if (is_raw_option(argv[1])) {
            choice.options.expand_attributes = false;
        } else {
            choice.refusal = kStatusUnknownOption;
            choice.refused_option = argv[1];
            return choice;
        }
        choice.source = argv[2];
    }
    return choice;
}

// Lists the class file at `source` through `lst`; returns the status.
int list_class_file(Listing& lst, const char* source, Program program) {
    LoadedFile file;
    if (int status = load_file(source, file)) return fail(lst.out, status, nullptr, program);
    PoolKinds kinds = program == Program::KRELX ? PoolKinds::EXTENDED : PoolKinds::CLASSIC;
    ClassModel* model = parse_class(file.bytes, file.size, kinds);
    if (model == nullptr) {
        release_block(file.bytes);
        if (lst.options.json) {  // the JSON listing's refusal is data too
            print_json_refusal(lst.out, source, "corrupted");
            return kStatusCorrupted;
        }
        return fail(lst.out, kStatusCorrupted, nullptr, program);
    }
    lst.scratch.source = source;
    int status = list_class(lst, model);
    release_block(file.bytes);
    release_class(model);
    return status;
}

// The classes the command line names, from the JDK's runtime image: when
// the source is no path at all and it and every class argument read as
// binary class names (krelx java.lang.String java.util.*).
bool names_jdk_classes(const char* source, const std::vector<const char*>& classes) {
    if (path_kind(source) != PathKind::Missing || !is_binary_class_name(source)) return false;
    for (const char* name : classes)
        if (!is_binary_class_name(name)) return false;
    return true;
}

// Lists the source named on the command line through `lst`, picking
// `classes` from a source of many (krelx); returns the status.
int list_source(Listing& lst, const char* source, Program program, const std::vector<const char*>& classes = {},
                const char* jdk = nullptr) {
    if (program == Program::KRELX) {
        // krelx also lists every class of an archive, a folder or a runtime
        // image; a source that cannot be read as one is refused as a single
        // file would be.
        SourceKind kind = source_kind(source);
        ManyOutcome many{kStatusListed, false};
        switch (kind) {
            case SourceKind::Archive: many = list_archive(lst.out, source, lst.options, false, classes); break;
            case SourceKind::Jmod: many = list_archive(lst.out, source, lst.options, true, classes); break;
            case SourceKind::Folder: many = list_folder(lst.out, source, lst.options, classes); break;
            case SourceKind::Image: many = list_image(lst.out, source, lst.options, classes); break;
            case SourceKind::ClassFile:
                if (names_jdk_classes(source, classes)) {
                    std::vector<const char*> names{source};
                    names.insert(names.end(), classes.begin(), classes.end());
                    many = list_jdk_classes(lst.out, runtime_images(jdk_search(jdk)), lst.options, names);
                    break;
                }
                // A class argument means nothing to a single class file.
                if (!classes.empty() && path_kind(source) != PathKind::Missing)
                    return fail(lst.out, kStatusUsage, nullptr, program);
                return list_class_file(lst, source, program);
        }
        return many.whole_refused ? fail(lst.out, many.status, nullptr, program) : many.status;
    }
    return list_class_file(lst, source, program);
}

// krelx's command line (cli/options.h): the usage text, the version line, a
// refusal, or the listing it asks for.
int run_krelx(int argc, const char* const* argv) {
    KrelxCommand command = parse_krelx_command(argc, argv);
    const KrelxOptions& o = command.options;
    ListingOptions listing = o;  // the listing's part of the options
    listing.program = ListingProgram::Krelx;
    Listing lst(listing);
    int status = command_status(command.kind);
    switch (command.kind) {
        case CommandKind::Help: print_krelx_usage(lst.out); break;
        case CommandKind::Version: out_lit(lst.out, "krelx " KREL_VERSION "\n"); break;
        case CommandKind::Usage:
        case CommandKind::UnknownOption: fail(lst.out, status, command.offending, Program::KRELX); break;
        case CommandKind::List: status = list_source(lst, o.source, Program::KRELX, o.classes, o.jdk); break;
    }
    out_flush(lst.out);
    return status;
}

}  // namespace

int run_krel(int argc, const char* const* argv, Program program) {
    if (program == Program::KRELX) return run_krelx(argc, argv);
    Choice choice = read_command_line(argc, argv);
    // The one listing of this run, made from the command line.
    Listing lst(choice.options);
    int status = choice.source == nullptr ? fail(lst.out, choice.refusal, choice.refused_option, program)
                                          : list_source(lst, choice.source, program);
    out_flush(lst.out);
    return status;
}

namespace {

// The one place where running out of memory is answered. Every size read
// from a file is checked before anything is allocated by it, and the large
// blocks (a file's bytes, a model, an archive entry) that cannot be had are
// refusals of their own; what is left is the standard library's own
// allocations (a listing collected, the names of an archive) and its
// threads. Their failure ends the process at once with the status of a
// corrupted file, nothing on standard error, instead of an abort.
[[noreturn]] void out_of_memory() { std::_Exit(kStatusCorrupted); }

}  // namespace

int program_main(int argc, char** argv, Program program) {
    std::set_new_handler(out_of_memory);
    std::set_terminate(out_of_memory);
    CommandLine line = command_line(argc, argv);
    int status = run_krel(line.count, line.arguments, program);
    // A listing that could not be written is not reported as printed.
    if (out_failed()) return kStatusFileNotFound;
    return status;
}
