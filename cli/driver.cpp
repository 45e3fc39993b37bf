#include "cli/driver.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <new>
#include <thread>

#include "classfile/block.h"
#include "classfile/parser.h"
#include "cli/archive.h"
#include "cli/class_names.h"
#include "cli/jdk.h"
#include "cli/options.h"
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

// krel's banner, error line and usage text.
int fail(Output& out, int status, const char* option) {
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
    if (int status = load_file(source, file)) return fail(lst.out, status, nullptr);
    PoolKinds kinds = program == Program::Krelx ? PoolKinds::Extended : PoolKinds::Classic;
    ClassModel* model = parse_class(file.bytes, file.size, kinds);
    if (model == nullptr) {
        release_block(file.bytes);
        return fail(lst.out, kStatusCorrupted, nullptr);
    }
    int status = list_class(lst, model);
    release_block(file.bytes);
    release_class(model);
    return status;
}

}  // namespace

int run_krel(int argc, const char* const* argv, Program program) {
    if (program == Program::Krelx) return run_krelx(argc, argv);
    Choice choice = read_command_line(argc, argv);
    // The one listing of this run, made from the command line.
    Listing lst(choice.options);
    int status = choice.source == nullptr ? fail(lst.out, choice.refusal, choice.refused_option)
                                          : list_class_file(lst, choice.source, program);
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

// krelx says so, once, and ends as a fault of the system. Workers that run
// out at the same time wait for the first to end the process, so that its
// message is whole and alone.
[[noreturn]] void krelx_out_of_memory() {
    static std::atomic_flag said = ATOMIC_FLAG_INIT;
    if (said.test_and_set())
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    static const char kLine[] = "krelx: out of memory\n";
    stderr_write(kLine, sizeof kLine - 1);
    std::_Exit(kExitSystem);
}

}  // namespace

int program_main(int argc, char** argv, Program program) {
    bool x = program == Program::Krelx;
    std::set_new_handler(x ? krelx_out_of_memory : out_of_memory);
    std::set_terminate(x ? krelx_out_of_memory : out_of_memory);
    if (x) writes_fail_on_closed_pipe();
    CommandLine line = command_line(argc, argv);
    int status = run_krel(line.count, line.arguments, program);
    if (x) return krelx_exit_status(status);
    // A listing that could not be written is not reported as printed.
    if (out_failed()) return kStatusFileNotFound;
    return status;
}
