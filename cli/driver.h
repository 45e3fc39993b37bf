// The command-line driver: arguments, loading the file, the listing or the
// banner, error line and usage text, and the exit status.
#pragma once

#include <cstdint>

#include "cli/status.h"

// A whole file's bytes, in a block from obtain_block.
struct LoadedFile {
    uint8_t* bytes = nullptr;
    int32_t size = 0;
};
// Reads the whole file at `path`. Returns 0, or the status a source that
// cannot be read gets (kStatusFileNotFound, kStatusSeekFailed,
// kStatusCorrupted for one larger than a class file can be).
int load_file(const char* path, LoadedFile& file);

// True for "-b" in either letter case, and for nothing else.
bool is_raw_option(const char* argument);

// The two programs built from this driver. krel takes `krel [-b] source`
// and answers with its banner, error lines and statuses; krelx reads its
// command line as javap does (cli/options.h, cli/krelx.cpp), lists the
// later constant kinds too, and answers as cli/status.h's kExit statuses say.
enum class Program : uint8_t {
    Krel,   // the classic constant kinds only (tags 1 and 3 to 12)
    Krelx,  // also the later kinds, invokedynamic and BootstrapMethods
};

// Runs `program` on argv[1..argc-1] and returns the exit status. Makes the
// listing context (listing/context.h) from the arguments, lists through it
// and hands everything it wrote to standard output.
int run_krel(int argc, const char* const* argv, Program program);

// krelx's run (cli/krelx.cpp): the status of the listing; and the status
// the process ends with, once everything is written (a pipe closed early, a
// standard output that cannot be written).
int run_krelx(int argc, const char* const* argv);
int krelx_exit_status(int status);

// The whole of `main` for either program: runs it on the command line the
// process was started with, hands the listing to standard output, and turns a
// listing that could not be written into kStatusFileNotFound.
int program_main(int argc, char** argv, Program program);
