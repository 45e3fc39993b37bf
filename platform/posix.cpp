// POSIX: Linux and the like. Only code for these systems belongs here.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

// A SourceFile is the stdio stream itself.
static FILE* stream_of(SourceFile* file) { return reinterpret_cast<FILE*>(file); }

SourceFile* source_open(const char* path) {
    // O_NONBLOCK: a named pipe without a writer would block a plain open.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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

SourceSize source_size(SourceFile* file, int64_t* size) {
    FILE* f = stream_of(file);
    if (std::fseek(f, 0, SEEK_END) != 0) return SourceSize::CannotSeek;  // ESPIPE: pipes, FIFOs, terminals
    long at = std::ftell(f);
    if (at < 0 || std::fseek(f, 0, SEEK_SET) != 0) return SourceSize::Failed;
    *size = at;
    return SourceSize::Known;
}

bool source_read(SourceFile* file, void* bytes, size_t n) { return std::fread(bytes, 1, n, stream_of(file)) == n; }

bool source_read_at(SourceFile* file, uint64_t offset, void* bytes, size_t n) {
    int fd = fileno(stream_of(file));
    auto* at = static_cast<char*>(bytes);
    while (n > 0) {
        if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
        ssize_t got = ::pread(fd, at, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        offset += static_cast<uint64_t>(got);
        n -= static_cast<size_t>(got);
    }
    return true;
}

void source_close(SourceFile* file) { std::fclose(stream_of(file)); }

namespace {
PathKind kind_of(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return PathKind::File;
    if (S_ISDIR(st.st_mode)) return PathKind::Folder;
    return PathKind::Other;
}
}  // namespace

PathKind path_kind(const char* path) {
    struct stat st;
    if (::stat(path, &st) != 0) return PathKind::Missing;
    return kind_of(st);
}

bool folder_list(const char* path, std::vector<FolderItem>& items) {
    items.clear();
    DIR* folder = ::opendir(path);
    if (folder == nullptr) return false;
    int fd = ::dirfd(folder);
    while (dirent* item = ::readdir(folder)) {
        const char* name = item->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        // Not followed: a link is Other, whatever it points at.
        struct stat st;
        PathKind kind = ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? kind_of(st) : PathKind::Other;
        items.push_back({name, kind});
    }
    ::closedir(folder);
    return true;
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
    return p == MAP_FAILED ? nullptr : p;
}

void pages_release(void* pages, size_t length) { munmap(pages, length); }

void pages_prefer_huge(void* start, size_t length) { madvise(start, length, MADV_HUGEPAGE); }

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
        size_t done = static_cast<size_t>(w);
        while (first < end && done >= parts[first].iov_len) done -= parts[first++].iov_len;
        if (first < end) {
            parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + done;
            parts[first].iov_len -= done;
        }
    }
    return true;
}

CommandLine command_line(int argc, char** argv) { return {argc, argv}; }
