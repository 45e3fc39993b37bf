#include "cli/driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "classfile/block.h"
#include "classfile/parser.h"
#include "listing/listing.h"
#include "listing/output.h"

bool is_raw_option(const char* argument) {
    // ASCII only, so no locale can make anything else equal to "-b".
    return argument[0] == '-' && (argument[1] == 'b' || argument[1] == 'B') && argument[2] == '\0';
}

namespace {

struct LoadedFile {
    uint8_t* bytes = nullptr;
    long size = 0;
};

// Reads the whole file, following the steps open, seek to the end, take the
// size, seek back, read. Returns 0, or the failure status.
//
// The kind of source decides only through those steps: a pipe, a FIFO, a
// terminal or a socket opens but cannot be sought (-2); a device that seeks
// and reads as empty, such as /dev/null, gives an empty buffer that the
// parser refuses (-4). A directory is the one kind answered before the seek:
// it is a source that cannot be opened as a file (-1), and its seek position
// is no size to allocate.
int load_file(const char* path, LoadedFile& file) {
    // The open never waits: a named pipe without a writer would block a
    // plain open, and is then answered by the seek that fails.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return kStatusFileNotFound;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return kStatusFileNotFound;
    }
    FILE* f = fdopen(fd, "rb");
    if (f == nullptr) {
        ::close(fd);
        return kStatusFileNotFound;
    }
    if (std::fseek(f, 0, SEEK_END) != 0) {
        std::fclose(f);
        return kStatusSeekFailed;
    }
    file.size = std::ftell(f);
    if (file.size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return kStatusFileNotFound;
    }
    // A file larger than the parser's signed 32-bit count is not a class file
    // this tool can list; it is not read at all.
    if (file.size > INT32_MAX) {
        std::fclose(f);
        return kStatusCorrupted;
    }
    file.bytes = static_cast<uint8_t*>(obtain_block(static_cast<size_t>(file.size)));
    if (file.bytes == nullptr) {
        std::fclose(f);
        return kStatusFileNotFound;
    }
    size_t got = std::fread(file.bytes, 1, static_cast<size_t>(file.size), f);
    std::fclose(f);
    if (got != static_cast<size_t>(file.size)) {
        release_block(file.bytes);
        file.bytes = nullptr;
        return kStatusFileNotFound;
    }
    return 0;
}

int fail(int status, const char* option, Program program) {
    out_lit("Orvane 1.02\n\n");
    switch (status) {
        case kStatusFileNotFound: out_lit("ERROR: File not found.\n\n"); break;
        case kStatusCorrupted: out_lit("ERROR: Class file corrupted.\n\n"); break;
        case kStatusUnknownOption:
            out_lit("ERROR: Unknown option '");
            out_str(option);
            out_lit("'.\n\n");
            break;
        default: break;
    }
    if (program == Program::KRELX) {
        out_lit("Using:      krelx [-b] source\n\n");
    } else {
        out_lit("Using:      krel [-b] source\n\n");
    }
    out_lit("  -b        not expand attributes\n");
    out_lit("  source    .class file\n\n");
    if (program == Program::KRELX)
        out_lit("  krelx also lists constant kinds 15 to 20, invokedynamic and BootstrapMethods\n\n");
    return status;
}

}  // namespace

int run_krel(int argc, const char* const* argv, Program program) {
    const char* source;
    if (argc == 2) {
        source = argv[1];
    } else if (argc == 3) {
        if (!is_raw_option(argv[1])) return fail(kStatusUnknownOption, argv[1], program);
        expand_attributes = 0;
        source = argv[2];
    } else {
        return fail(kStatusUsage, nullptr, program);
    }

    LoadedFile file;
    if (int status = load_file(source, file)) return fail(status, nullptr, program);
    PoolKinds kinds = program == Program::KRELX ? PoolKinds::EXTENDED : PoolKinds::CLASSIC;
    ClassModel* model = parse_class(file.bytes, static_cast<int32_t>(file.size), kinds);
    if (model == nullptr) {
        release_block(file.bytes);
        return fail(kStatusCorrupted, nullptr, program);
    }
    int status = print_class(model);
    release_block(file.bytes);
    release_class(model);
    return status;
}

int program_main(int argc, const char* const* argv, Program program) {
    int status = run_krel(argc, argv, program);
    out_flush();
    // A listing that could not be written is not reported as printed.
    if (out_failed()) return kStatusFileNotFound;
    return status;
}
