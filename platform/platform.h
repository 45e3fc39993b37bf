// What differs between the systems krel runs on, behind one interface:
// reading the source file, large blocks of memory, standard output and the
// command line. One implementation per system (posix.cpp, windows.cpp); the
// build picks one. Nothing outside this folder includes a system header.
//
// Texts crossing this interface are bytes. On Windows, command-line
// arguments and paths are UTF-16 underneath; they cross as UTF-8 (an
// unpaired surrogate, which a Windows name may hold, in the same three-byte
// form), so every name survives the round trip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The source file, opened for reading.
struct SourceFile;

// Opens the source for reading without ever waiting (a named pipe without a
// writer, a busy pipe, a console are answered at once). Returns nullptr when
// it cannot be opened as a file: a missing or unreadable path, a directory.
SourceFile* source_open(const char* path);

enum class SourceSize { Known, CannotSeek, Failed };

// Seeks to the end, takes the position as the size and seeks back to the
// start. CannotSeek for a source that opens but has no end to seek to: a
// pipe, a FIFO, a terminal or console, a socket. Failed when the position
// cannot be taken or the seek back fails.
SourceSize source_size(SourceFile* file, int64_t* size);

// Reads exactly n bytes; false when fewer arrive.
bool source_read(SourceFile* file, void* bytes, size_t n);

// Reads exactly n bytes at `offset`, leaving the position that source_read
// uses alone; several threads may read one source at once. False when fewer
// arrive.
bool source_read_at(SourceFile* file, uint64_t offset, void* bytes, size_t n);

void source_close(SourceFile* file);

// When the file was last written, in seconds since 1970-01-01 00:00 UTC
// (krelx -sysinfo). False when the system does not say.
bool source_modified(SourceFile* file, int64_t* seconds);

// The SHA-256 digest of n bytes, from the system's cryptography library
// (POSIX: OpenSSL's libcrypto, loaded on the first call from any thread,
// linked in by the static builds; Windows: BCrypt). False when it fails or
// the library cannot be loaded.
constexpr size_t kSha256Bytes = 32;
bool sha256_digest(const void* bytes, size_t n, uint8_t (&digest)[kSha256Bytes]);
// Loads that library if it is not yet loaded: nullptr when sha256_digest
// can answer, else what could not be loaded, in words for a message.
const char* sha256_unavailable();

// Standard input as a source, or nullptr when the process has none.
SourceFile* source_stdin();
// The source at `path` opened to be read from start to end as a stream (a
// pipe, a FIFO, /dev/stdin): reads wait for the writer. nullptr as for
// source_open.
SourceFile* source_open_stream(const char* path);
// True when the source is a terminal or console (a person, not bytes).
bool source_is_terminal(SourceFile* file);
// Reads up to n bytes; returns how many arrived, 0 at the end. *failed is
// set when the system refused a read.
size_t source_read_some(SourceFile* file, void* bytes, size_t n, bool* failed);

// What a path names. path_kind follows a symbolic link (the source as the
// user named it); the items of a folder are taken as they stand, a symbolic
// link being Other. Unknown: an item of a folder that can be read but not
// searched, whose kind cannot be learned.
enum class PathKind : uint8_t { Missing, File, Folder, Other, Unknown };
PathKind path_kind(const char* path);

struct FolderItem {
    std::string name;  // UTF-8 on Windows, as paths cross this interface
    PathKind kind;
};

// An open folder. A walk opens each level from the one above it, so no depth
// of nesting makes a path too long to open (POSIX: openat and fdopendir; the
// Windows API takes whole paths, so there a level is its full path).
struct Folder;
// The folder at `path` (a symbolic link followed), or nullptr.
Folder* folder_open(const char* path);
// The folder `name` inside `parent`, a symbolic link not followed, or nullptr.
Folder* folder_open_in(Folder* parent, const char* name);
// The items of the folder, "." and ".." left out, in the system's order.
// False when it cannot be read.
bool folder_read(Folder* folder, std::vector<FolderItem>& items);
void folder_close(Folder* folder);
// The folder, or the file opened as source_open opens one, at `relative`
// ("a/b/C.class") below the folder at `root`, however long the joined path:
// it is opened in pieces the system takes, each from the folder before.
Folder* folder_open_below(const char* root, const std::string& relative);
SourceFile* source_open_below(const char* root, const std::string& relative);

// Finding a program the way a shell does, and the folder it really lives in.
// environment_text: the value of an environment variable as UTF-8; false
// when it is not set. resolved_path: the absolute path with every symbolic
// link followed and '/' between its parts (on Windows too), or "" when it
// cannot be resolved. search_path_separator: what separates the folders of
// PATH (':' or ';'). executable_name: the file a program of that name is
// ("java", or "java.exe" on Windows).
bool environment_text(const char* name, std::string& value);
std::string resolved_path(const char* path);
char search_path_separator();
std::string executable_name(const char* program);

// Zero-filled pages of `length` bytes straight from the system, or nullptr.
void* pages_obtain(size_t length);
void pages_release(void* pages, size_t length);
// Asks for `length` bytes at `start` (a huge-page boundary) to be backed by
// huge pages where the system offers them; a hint, nothing when it cannot.
void pages_prefer_huge(void* start, size_t length);

// The processors this process may run on (its affinity where the system
// keeps one, else all the machine has), at least 1.
unsigned usable_cores();

// Writes n bytes, then m more, to standard output; false once the system
// refuses a write. Each byte 0x0A goes out as the system's line end:
// LF on POSIX, CR LF on Windows (the one place that decides it).
bool stdout_write(const char* p, size_t n, const char* q = nullptr, size_t m = 0);

// Writes n bytes to standard error (line ends as stdout_write's); false
// when the system refuses.
bool stderr_write(const char* p, size_t n);

// A write to a pipe whose reader has gone fails as any write does instead
// of ending the process (POSIX: SIGPIPE ignored; Windows has no such
// signal). krelx only: krel keeps the system's default.
void writes_fail_on_closed_pipe();

// True when standard output is a pipe (or socket) whose reading end is
// closed: the reader took what it wanted.
bool stdout_reader_gone();

// The command line as the program was started with it, as UTF-8 texts: on
// POSIX the argv given; on Windows the process's own UTF-16 command line,
// converted. The texts live until the process ends.
struct CommandLine {
    int count;
    const char* const* arguments;
};
CommandLine command_line(int argc, char** argv);
