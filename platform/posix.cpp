// POSIX: Linux and the like. Only code for these systems belongs here.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <csignal>
#ifndef KREL_SHA256_LINKED
#include <dlfcn.h>

// OpenSSL's declarations of the two calls that SHA-256 takes; the library
// itself is loaded at run time, below.
#include <openssl/evp.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/platform.h"

// A SourceFile is the stdio stream itself.
static FILE* stream_of(SourceFile* file) { return reinterpret_cast<FILE*>(file); }

namespace {

// A descriptor opened for reading as a source, or nullptr (taking it over).
SourceFile* source_of(int fd) {
    if (fd < 0) return nullptr;
    // A directory opens, but its seek position is no size to allocate.
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, "rb");
    if (f == nullptr) {
        ::close(fd);
        return nullptr;
    }
    return reinterpret_cast<SourceFile*>(f);
}

}  // namespace

SourceFile* source_open(const char* path) {
    // O_NONBLOCK: a named pipe without a writer would block a plain open.
    return source_of(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

SourceSize source_size(SourceFile* file, int64_t* size) {
    FILE* f = stream_of(file);
    if (std::fseek(f, 0, SEEK_END) != 0) return SourceSize::CannotSeek;  // ESPIPE: pipes, FIFOs, terminals
    long at = std::ftell(f);
    // The seek back lets the first source_read start at byte 0; *size is written only once it has
    // succeeded.
    if (at < 0 || std::fseek(f, 0, SEEK_SET) != 0) return SourceSize::Failed;
    *size = at;
    return SourceSize::Known;
}

bool source_read(SourceFile* file, void* bytes, size_t n) { return std::fread(bytes, 1, n, stream_of(file)) == n; }

// pread takes the offset as an argument and does not move the descriptor's own position. A short
// read is continued: asked for 10 bytes and given 6, the loop moves on by 6 and asks for the last
// 4.
bool source_read_at(SourceFile* file, uint64_t offset, void* bytes, size_t n) {
    int fd = fileno(stream_of(file));
    auto* at = static_cast<char*>(bytes);
    while (n > 0) {
        // off_t is signed, so a larger offset could turn negative in the cast. The test is inside
        // the loop because offset grows with each partial read.
        if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
        ssize_t got = ::pread(fd, at, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        // Zero means the file ended before n bytes came; what was already read stays in the
        // caller's buffer.
        if (got <= 0) return false;
        at += got;
        offset += static_cast<uint64_t>(got);
        n -= static_cast<size_t>(got);
    }
    return true;
}

void source_close(SourceFile* file) { std::fclose(stream_of(file)); }

bool source_modified(SourceFile* file, int64_t* seconds) {
    struct stat st;
    if (fstat(fileno(stream_of(file)), &st) != 0) return false;
    *seconds = st.st_mtime;
    return true;
}

// SHA-256 from libcrypto loaded at run time. The static builds
// (KREL_SHA256_LINKED) take sha256_linked.cpp or sha256_none.cpp instead.
#ifndef KREL_SHA256_LINKED

namespace {

// libcrypto's names, tried in this order: OpenSSL 3's, then 1.1's (both
// have EVP_Digest and EVP_sha256 as declared in OpenSSL 3's headers). The
// one place they are named; the .deb depends on the package of the first
// (libssl3, cmake/install.cmake). The first that opens is the one used.
constexpr const char* kLibcryptoNames[] = {"libcrypto.so.3", "libcrypto.so.1.1"};

struct Libcrypto {
    decltype(&EVP_Digest) digest = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    std::string failure;  // empty once both calls were found
};

Libcrypto load_libcrypto() {
    Libcrypto lib;
    std::string tried;
    for (const char* name : kLibcryptoNames) {
        void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = dlerror();
            tried += tried.empty() ? "" : "; ";
            tried += why != nullptr ? why : name;
            continue;
        }
        lib.digest = reinterpret_cast<decltype(&EVP_Digest)>(dlsym(handle, "EVP_Digest"));
        lib.sha256 = reinterpret_cast<decltype(&EVP_sha256)>(dlsym(handle, "EVP_sha256"));
        if (lib.digest != nullptr && lib.sha256 != nullptr) return lib;
        dlclose(handle);
        lib = Libcrypto{};
        lib.failure = std::string("cannot load OpenSSL's libcrypto: ") + name + " has no EVP_Digest or EVP_sha256";
        return lib;
    }
    lib.failure = "cannot load OpenSSL's libcrypto (" + tried + ")";
    return lib;
}

// The process's libcrypto, loaded by the first call that needs a digest
// (whichever thread asks first; a function-local static, so once) and kept
// open until the process ends. The one piece of process-wide state here: a
// loaded library, nothing of any listing. Programs that never digest (krel,
// krelx without -sysinfo) never load it.
const Libcrypto& libcrypto() {
    static const Libcrypto loaded = load_libcrypto();
    return loaded;
}

}  // namespace

const char* sha256_unavailable() {
    const Libcrypto& lib = libcrypto();
    return lib.failure.empty() ? nullptr : lib.failure.c_str();
}

bool sha256_digest(const void* bytes, size_t n, uint8_t (&digest)[kSha256Bytes]) {
    const Libcrypto& lib = libcrypto();
    if (!lib.failure.empty()) return false;
    unsigned length = 0;
    return lib.digest(bytes, n, digest, &length, lib.sha256(), nullptr) == 1 && length == kSha256Bytes;
}

#endif

SourceFile* source_stdin() { return source_of(::fcntl(0, F_DUPFD_CLOEXEC, 0)); }

SourceFile* source_open_stream(const char* path) {
    // Opened without waiting, as source_open does; then the reads wait.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return source_of(fd);
}

bool source_is_terminal(SourceFile* file) { return ::isatty(fileno(stream_of(file))) == 1; }

size_t source_read_some(SourceFile* file, void* bytes, size_t n, bool* failed) {
    FILE* f = stream_of(file);
    size_t got = std::fread(bytes, 1, n, f);
    if (got < n && std::ferror(f)) *failed = true;
    return got;
}

namespace {
PathKind kind_of(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return PathKind::File;
    if (S_ISDIR(st.st_mode)) return PathKind::Folder;
    return PathKind::Other;
}
}  // namespace

PathKind path_kind(const char* path) {
    struct stat st;
    // Any stat failure gives Missing, so a link whose target is gone does too.
    if (::stat(path, &st) != 0) return PathKind::Missing;
    return kind_of(st);
}

struct Folder {
    int fd;
};

namespace {

// A descriptor for `path` below the folder `at` (AT_FDCWD for the working
// folder): a path within PATH_MAX is opened at once, a longer one in pieces
// that end at a '/', each opened from the one before. The last piece gets
// `flags`, the others are folders.
int open_in_pieces(int at, const std::string& path, int flags) {
    constexpr size_t kPiece = PATH_MAX - 1;
    size_t start = 0;
    int fd = at;
    while (path.size() - start > kPiece) {
        size_t cut = path.rfind('/', start + kPiece);
        if (cut == std::string::npos || cut <= start) cut = path.find('/', start);  // one name past the limit fails
        if (cut == std::string::npos) break;
        int piece = ::openat(fd, path.substr(start, cut - start).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd != at) ::close(fd);
        if (piece < 0) return -1;
        fd = piece;
        start = cut + 1;
    }
    int last = ::openat(fd, path.c_str() + start, flags);
    if (fd != at) ::close(fd);
    return last;
}

std::string joined(const char* root, const std::string& relative) {
    std::string path = root;
    if (path.empty() || path.back() != '/') path += '/';
    return path + relative;
}

Folder* folder_of(int fd) {
    if (fd < 0) return nullptr;
    return new Folder{fd};
}

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

}  // namespace

Folder* folder_open(const char* path) { return folder_of(::open(path, kFolderFlags)); }

Folder* folder_open_in(Folder* parent, const char* name) {
    return folder_of(::openat(parent->fd, name, kFolderFlags | O_NOFOLLOW));
}

Folder* folder_open_below(const char* root, const std::string& relative) {
    return folder_of(open_in_pieces(AT_FDCWD, joined(root, relative), kFolderFlags | O_NOFOLLOW));
}

SourceFile* source_open_below(const char* root, const std::string& relative) {
    return source_of(open_in_pieces(AT_FDCWD, joined(root, relative), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

bool folder_read(Folder* folder, std::vector<FolderItem>& items) {
    items.clear();
    // The stream takes a descriptor of its own, so the folder stays open.
    int fd = ::dup(folder->fd);
    if (fd < 0) return false;
    DIR* stream = ::fdopendir(fd);
    if (stream == nullptr) {
        ::close(fd);
        return false;
    }
    ::rewinddir(stream);
    while (dirent* item = ::readdir(stream)) {
        const char* name = item->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        // Not followed: a link is Other, whatever it points at. In a folder
        // that cannot be searched the kind cannot be learned, unless the
        // folder's own record tells it.
        struct stat st;
        PathKind kind = PathKind::Unknown;
        if (::fstatat(folder->fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            kind = kind_of(st);
        else if (item->d_type == DT_DIR)
            kind = PathKind::Folder;
        items.push_back({name, kind});
    }
    ::closedir(stream);
    return true;
}

void folder_close(Folder* folder) {
    if (folder == nullptr) return;
    ::close(folder->fd);
    delete folder;
}

bool environment_text(const char* name, std::string& value) {
    const char* text = std::getenv(name);
    if (text == nullptr) return false;
    value = text;
    return true;
}

std::string resolved_path(const char* path) {
    char* real = ::realpath(path, nullptr);
    if (real == nullptr) return std::string();
    std::string resolved = real;
    std::free(real);
    return resolved;
}

char search_path_separator() { return ':'; }

std::string executable_name(const char* program) { return program; }

void* pages_obtain(size_t length) {
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not a null pointer.
    return p == MAP_FAILED ? nullptr : p;
}

void pages_release(void* pages, size_t length) { munmap(pages, length); }

void pages_prefer_huge(void* start, size_t length) { madvise(start, length, MADV_HUGEPAGE); }

unsigned usable_cores() {
#ifdef __linux__
    // A process started under taskset or in a container limited to some
    // processors sees the machine's count in hardware_concurrency.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

bool stdout_write(const char* p, size_t n, const char* q, size_t m) {
    if (n + m == 0) return true;
    // Both parts with as few calls as it takes; the line end is LF as it stands.
    iovec parts[2] = {{const_cast<char*>(p), n}, {const_cast<char*>(q), m}};
    int first = 0;
    int end = m > 0 ? 2 : 1;
    while (first < end) {
        ssize_t w = ::writev(1, parts + first, end - first);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may end inside either part. With n = 5, m = 10 and 8 bytes written, the first
        // part is used up, 3 bytes are left over, and the second part resumes at its byte 3 with 7
        // to go.
        size_t done = static_cast<size_t>(w);
        while (first < end && done >= parts[first].iov_len) done -= parts[first++].iov_len;
        if (first < end) {
            parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + done;
            parts[first].iov_len -= done;
        }
    }
    return true;
}

bool stderr_write(const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(2, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

void writes_fail_on_closed_pipe() { std::signal(SIGPIPE, SIG_IGN); }

bool stdout_reader_gone() {
    // A pipe without a reader polls as an error (Linux, the BSDs), a socket
    // shut down as hung up.
    pollfd out{1, 0, 0};
    return ::poll(&out, 1, 0) == 1 && (out.revents & (POLLERR | POLLHUP)) != 0;
}

CommandLine command_line(int argc, char** argv) { return {argc, argv}; }
