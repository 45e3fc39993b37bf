// Windows, through the Win32 API directly. Only code for Windows belongs here.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
// The system's cryptography (bcrypt.dll), for SHA-256.
#include <bcrypt.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

// UTF-16 to UTF-8; an unpaired surrogate keeps its three-byte form, so that
// the way back gives the same units.
std::string to_utf8(const wchar_t* w) {
    std::string s;
    for (size_t i = 0; w[i] != 0; ++i) {
        uint32_t c = static_cast<uint16_t>(w[i]);
        uint32_t next = static_cast<uint16_t>(w[i + 1]);
        if (c >= 0xD800 && c < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += static_cast<char>(0xE0 | (c >> 12));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (c >> 18));
            s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}

// The way back. A byte that starts no complete sequence becomes U+FFFD.
std::wstring to_utf16(const char* text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::wstring w;
    auto continuation = [&](size_t at) { return (s[at] & 0xC0) == 0x80; };
    for (size_t i = 0; s[i] != 0;) {
        uint32_t c = s[i];
        size_t length = 1;
        if (c >= 0xC0 && c < 0xE0 && continuation(i + 1)) {
            c = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            length = 2;
        } else if (c >= 0xE0 && c < 0xF0 && continuation(i + 1) && continuation(i + 2)) {
            c = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3F);
            length = 3;
        } else if (c >= 0xF0 && c < 0xF8 && continuation(i + 1) && continuation(i + 2) && continuation(i + 3)) {
            c = ((c & 0x07) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3F);
            length = 4;
        } else if (c >= 0x80) {
            c = 0xFFFD;
        }
        if (c >= 0x10000) {
            w += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            w += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            w += static_cast<wchar_t>(c);
        }
        i += length;
    }
    return w;
}

HANDLE handle_of(SourceFile* file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

SourceFile* source_open(const char* path) {
    // Shared for reading and writing, as fopen(..., "rb") opens: a file that
    // another program holds open for writing is still read. OPEN_EXISTING on
    // a named pipe connects to a waiting instance or fails at once (every
    // instance taken, no server); nothing here waits. Without
    // FILE_FLAG_BACKUP_SEMANTICS a directory does not open; the attribute
    // test below holds also where it would.
    HANDLE h = CreateFileW(to_utf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(h);
        return nullptr;
    }
    return reinterpret_cast<SourceFile*>(h);
}

SourceSize source_size(SourceFile* file, int64_t* size) {
    HANDLE h = handle_of(file);
    // Windows lets a pipe or a console "seek" without complaint, so the kind
    // of handle answers what the seek would: a pipe (anonymous or named) and
    // a console cannot be sought. Other character devices (NUL) seek to 0
    // and read as empty, as /dev/null does.
    DWORD type = GetFileType(h);
    DWORD mode;
    if (type == FILE_TYPE_PIPE || type == FILE_TYPE_UNKNOWN || (type == FILE_TYPE_CHAR && GetConsoleMode(h, &mode)))
        return SourceSize::CannotSeek;
    LARGE_INTEGER zero{}, end{};
    if (!SetFilePointerEx(h, zero, &end, FILE_END)) return SourceSize::CannotSeek;
    if (end.QuadPart < 0 || !SetFilePointerEx(h, zero, nullptr, FILE_BEGIN)) return SourceSize::Failed;
    *size = end.QuadPart;
    return SourceSize::Known;
}

bool source_read(SourceFile* file, void* bytes, size_t n) {
    auto* at = static_cast<char*>(bytes);
    while (n > 0) {
        DWORD want = n < (DWORD{1} << 30) ? static_cast<DWORD>(n) : (DWORD{1} << 30);
        DWORD got = 0;
        if (!ReadFile(handle_of(file), at, want, &got, nullptr) || got == 0) return false;
        at += got;
        n -= got;
    }
    return true;
}

bool source_read_at(SourceFile* file, uint64_t offset, void* bytes, size_t n) {
    // The offset travels with each read, so reads on several threads do not
    // disturb one another.
    auto* at = static_cast<char*>(bytes);
    while (n > 0) {
        DWORD want = n < (DWORD{1} << 30) ? static_cast<DWORD>(n) : (DWORD{1} << 30);
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(offset);
        where.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        if (!ReadFile(handle_of(file), at, want, &got, &where) || got == 0) return false;
        at += got;
        offset += got;
        n -= got;
    }
    return true;
}

void source_close(SourceFile* file) { CloseHandle(handle_of(file)); }

bool source_modified(SourceFile* file, int64_t* seconds) {
    FILETIME written;
    if (!GetFileTime(handle_of(file), nullptr, nullptr, &written)) return false;
    // 100-nanosecond steps since 1601-01-01 UTC; 1970 is 11644473600 s later.
    uint64_t steps = (uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime;
    *seconds = static_cast<int64_t>(steps / 10000000) - INT64_C(11644473600);
    return true;
}

// BCrypt is a system DLL, linked as every Windows has it.
const char* sha256_unavailable() { return nullptr; }

bool sha256_digest(const void* bytes, size_t n, uint8_t (&digest)[kSha256Bytes]) {
    if (n > ULONG_MAX) return false;
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return false;
    // BCryptHash reads the input only; its prototype takes it unqualified.
    NTSTATUS done = BCryptHash(algorithm, nullptr, 0, static_cast<PUCHAR>(const_cast<void*>(bytes)),
                               static_cast<ULONG>(n), digest, kSha256Bytes);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return BCRYPT_SUCCESS(done);
}

SourceFile* source_stdin() {
    HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE copy = nullptr;
    if (h == nullptr || h == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return reinterpret_cast<SourceFile*>(copy);
}

SourceFile* source_open_stream(const char* path) { return source_open(path); }

bool source_is_terminal(SourceFile* file) {
    DWORD mode;
    return GetFileType(handle_of(file)) == FILE_TYPE_CHAR && GetConsoleMode(handle_of(file), &mode);
}

size_t source_read_some(SourceFile* file, void* bytes, size_t n, bool* failed) {
    auto* at = static_cast<char*>(bytes);
    size_t total = 0;
    while (total < n) {
        DWORD want = n - total < (DWORD{1} << 30) ? static_cast<DWORD>(n - total) : (DWORD{1} << 30);
        DWORD got = 0;
        if (!ReadFile(handle_of(file), at + total, want, &got, nullptr)) {
            // The writer of a pipe closing its end is the end of the stream.
            if (GetLastError() != ERROR_BROKEN_PIPE) *failed = true;
            break;
        }
        if (got == 0) break;
        total += got;
    }
    return total;
}

PathKind path_kind(const char* path) {
    DWORD attributes = GetFileAttributesW(to_utf16(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Folder;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return PathKind::Other;
    return PathKind::File;
}

bool environment_text(const char* name, std::string& value) {
    std::wstring wide_name = to_utf16(name);
    DWORD length = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (length == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
        value.clear();  // set, and empty
        return true;
    }
    std::vector<wchar_t> text(length + 1, 0);
    DWORD got = GetEnvironmentVariableW(wide_name.c_str(), text.data(), length + 1);
    if (got == 0 || got > length) return false;
    value = to_utf8(text.data());
    return true;
}

std::string resolved_path(const char* path) {
    // FILE_FLAG_BACKUP_SEMANTICS opens folders too; links are followed.
    HANDLE h = CreateFileW(to_utf16(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::string();
    DWORD length = GetFinalPathNameByHandleW(h, nullptr, 0, FILE_NAME_NORMALIZED);
    std::vector<wchar_t> text(length + 1, 0);
    DWORD got = length == 0 ? 0 : GetFinalPathNameByHandleW(h, text.data(), length + 1, FILE_NAME_NORMALIZED);
    CloseHandle(h);
    if (got == 0 || got > length) return std::string();
    std::string resolved = to_utf8(text.data());
    // \\?\C:\x is C:/x; \\?\UNC\server\share is //server/share.
    if (resolved.rfind("\\\\?\\UNC\\", 0) == 0)
        resolved = "\\\\" + resolved.substr(8);
    else if (resolved.rfind("\\\\?\\", 0) == 0)
        resolved = resolved.substr(4);
    for (char& c : resolved)
        if (c == '\\') c = '/';
    return resolved;
}

char search_path_separator() { return ';'; }

std::string executable_name(const char* program) { return std::string(program) + ".exe"; }

// The Windows API opens folders and files by their whole path, so a folder
// is its path here and each level is reached by its full path, as long as
// the system takes it.
struct Folder {
    std::wstring path;
};

namespace {

std::string joined(const char* root, const std::string& relative) {
    std::string path = root;
    if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += '\\';
    for (char c : relative) path += c == '/' ? '\\' : c;
    return path;
}

Folder* folder_at(std::wstring path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return nullptr;
    return new Folder{std::move(path)};
}

}  // namespace

Folder* folder_open(const char* path) { return folder_at(to_utf16(path)); }

Folder* folder_open_in(Folder* parent, const char* name) { return folder_at(parent->path + L"\\" + to_utf16(name)); }

Folder* folder_open_below(const char* root, const std::string& relative) {
    return folder_at(to_utf16(joined(root, relative).c_str()));
}

SourceFile* source_open_below(const char* root, const std::string& relative) {
    return source_open(joined(root, relative).c_str());
}

bool folder_read(Folder* folder, std::vector<FolderItem>& items) {
    items.clear();
    std::wstring pattern = folder->path + L"\\*";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const wchar_t* name = found.cFileName;
        if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
        // A symbolic link or junction is a reparse point: not followed.
        PathKind kind = PathKind::File;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            kind = PathKind::Other;
        else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            kind = PathKind::Folder;
        items.push_back({to_utf8(name), kind});
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

void folder_close(Folder* folder) { delete folder; }

void* pages_obtain(size_t length) { return VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE); }

void pages_release(void* pages, size_t) { VirtualFree(pages, 0, MEM_RELEASE); }

// Large pages need a privilege that ordinary accounts lack; ordinary pages it is.
void pages_prefer_huge(void*, size_t) {}

unsigned usable_cores() {
    unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

namespace {

bool write_all(HANDLE h, const char* p, size_t n) {
    while (n > 0) {
        DWORD want = n < (DWORD{1} << 30) ? static_cast<DWORD>(n) : (DWORD{1} << 30);
        DWORD done = 0;
        if (!WriteFile(h, p, want, &done, nullptr) || done == 0) return false;
        p += done;
        n -= done;
    }
    return true;
}

// Writes n bytes with CR LF for every LF, the line end of Windows text
// files and of a console program's standard output in text mode. Every
// 0x0A byte is one, also one inside a pool text, as text mode has it.
bool write_lines(HANDLE h, const char* p, size_t n) {
    char out[1 << 16];
    size_t used = 0;
    for (size_t i = 0; i < n; ++i) {
        if (used + 2 > sizeof out) {
            if (!write_all(h, out, used)) return false;
            used = 0;
        }
        if (p[i] == '\n') out[used++] = '\r';
        out[used++] = p[i];
    }
    return write_all(h, out, used);
}

}  // namespace

namespace {

// Why the last write to standard output failed (0: none did), as the
// system said it on the writing thread: what stdout_reader_gone reads.
std::atomic<DWORD>& stdout_failure() {
    static std::atomic<DWORD> error{0};
    return error;
}

}  // namespace

bool stdout_write(const char* p, size_t n, const char* q, size_t m) {
    HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    if (n + m == 0) return true;
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
    bool written = write_lines(h, p, n) && write_lines(h, q, m);
    if (!written) stdout_failure().store(GetLastError());
    return written;
}

bool stderr_write(const char* p, size_t n) {
    HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
    if (n == 0) return true;
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
    return write_lines(h, p, n);
}

void writes_fail_on_closed_pipe() {}

bool stdout_reader_gone() {
    // A pipe whose reader closed refuses writes with ERROR_NO_DATA (the
    // pipe is being closed), ERROR_BROKEN_PIPE, or (as wine says it)
    // ERROR_PIPE_NOT_CONNECTED.
    DWORD error = stdout_failure().load();
    return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
}

CommandLine command_line(int, char**) {
    // The arguments as typed, whatever the ANSI code page can hold.
    static std::vector<std::string> texts;
    static std::vector<const char*> pointers;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return {0, nullptr};
    for (int i = 0; i < count; ++i) texts.push_back(to_utf8(wide[i]));
    LocalFree(wide);
    for (const std::string& t : texts) pointers.push_back(t.c_str());
    pointers.push_back(nullptr);
    return {count, pointers.data()};
}
