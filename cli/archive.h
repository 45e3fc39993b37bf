// krelx over many classes at once: an archive in the zip format (.jar,
// .zip, ...), a .jmod, a runtime image, or a folder walked to the bottom.
// The entries asked for (every entry whose name ends in ".class", in byte
// order of the names, for a whole source) are listed each under a naming
// line; the listings are made on several threads and written in that
// order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/class_names.h"
#include "listing/context.h"

// What a source is: a folder, or a file whose first four bytes are a zip
// signature ("PK" 3 4, or "PK" 5 6 for an empty archive), a .jmod's header
// ("JM" 1 0) or a runtime image's magic (jimage_signature). Anything else is
// left to the class-file path.
enum class SourceKind : unsigned char { ClassFile, Archive, Jmod, Image, Folder };
SourceKind source_kind(const char* path);
// The same from a file's first `n` bytes (never Folder).
SourceKind source_kind_of_bytes(const uint8_t* first, size_t n);

// The naming line of an entry: "### " and the name, escaped as texts from a
// class file are (out_escaped), a well-formed four-byte UTF-8 character
// (which modified UTF-8 has not) as a class file's surrogate pair of it is
// (out_supplementary); then a line end.
void print_naming_line(Output& out, std::string_view name);

// One source of many classes opened for reading: an archive in the zip
// format, a .jmod, a runtime image or a folder. Its entries are numbered;
// a folder's are the files asked for (container_file, container_walk), an
// archive's and an image's those of its directory.
struct Container;
enum class ContainerOpen : unsigned char { Opened, CannotRead, Damaged };
constexpr size_t kNoEntry = SIZE_MAX;

// Opens the source at `path` of `kind` (source_kind; not ClassFile), or
// nullptr and why not.
Container* container_open(const char* path, SourceKind kind, ContainerOpen* why);
// An archive, .jmod or runtime image whose bytes are in memory (read from
// a pipe); the bytes stay the caller's and must outlive the container.
Container* container_from_bytes(const uint8_t* bytes, size_t size, SourceKind kind, ContainerOpen* why);
void container_close(Container* container);

EntryNaming container_naming(const Container& container);
// An archive's entries are its class entries and those of the archives
// inside it (a .war's jars, a jar's jars, to kMaxNestDepth), each named by
// its full path from the source: the names of the archives on the way, each
// followed by "!/", then the entry's own name
// ("WEB-INF/lib/x.jar!/com/x/A.class"); an archive inside that is not
// opened (too deep, too large, damaged, ...) is an entry of its own, listed
// as a refusal.
size_t container_entry_count(Container& container);
std::string_view container_entry_name(const Container& container, size_t entry);
// Where an entry stands: its full path, where its own name (the name in
// the innermost archive) starts in it, and whether it lies inside an archive
// of the source (or is one not opened). Two sources' classes pair by `path`.
struct EntryPlace {
    std::string_view path;
    size_t own_at = 0;
    bool nested = false;
};
EntryPlace container_entry_place(const Container& container, size_t entry);
// Every class entry (a folder walked to the bottom, its unreadable folders
// too, which are listed as refusals), in byte order of the names; an
// archive's nested entries stand in the place of the archive they are in,
// in byte order of their own names.
void container_class_entries(Container& container, std::vector<size_t>& entries);
// A folder's class files below `below` ("a/b", "" for all), added to
// `entries`; false when it is no folder or `below` cannot be read.
bool container_walk(Container& container, const std::string& below, std::vector<size_t>& entries);
// A folder's file at `relative` ("a/b/C.class"): its entry, or kNoEntry
// when there is no such file (or the container is no folder).
size_t container_file(Container& container, const std::string& relative);

// The bytes of one class entry (an archive's, an image's, a folder's file
// found), in a block from obtain_block that the caller releases; nullptr
// when it cannot be read or is larger than kMaxClassBytes. Safe on several
// threads at once, each with a ClassReading of its own: what one reader
// keeps from read to read, its buffer for compressed pieces and the archives inside the source it has open, so that
// the classes of an inner jar inflate the jar once (at most 16 MiB a level;
// a reader of another container closes them).
struct OpenArchives;
struct ClassReading {
    ClassReading();
    ~ClassReading();
    ClassReading(const ClassReading&) = delete;
    ClassReading& operator=(const ClassReading&) = delete;
    std::vector<uint8_t> scratch;
    std::unique_ptr<OpenArchives> open;
};
uint8_t* container_read_class(const Container& container, size_t entry, ClassReading& reading, int32_t* size);

// The entries of an archive or a runtime image (not a folder) that
// `pattern` picks, in listing order: a name that is no pattern is looked up
// in a table of the entries' class names made once, a pattern tried on each
// entry. An entry inside a nested archive is picked by its own name, as its
// archive names it (a .war's "WEB-INF/lib/x.jar!/com/x/A.class" as com/x/A).
void container_pick(Container& container, const ClassPattern& pattern, std::vector<size_t>& entries);

struct ManyOutcome {
    size_t listed = 0;   // entries listed
    size_t refused = 0;  // entries whose class could not be read or listed
};

// Lists `entries` of the container, in that order, each under its naming
// line, into `out`, which is standard output's. Each worker lists through a
// context of its own made with `options`; a refused entry's error line
// stands in its listing's place.
ManyOutcome container_list(Output& out, Container& container, const std::vector<size_t>& entries,
                           const ListingOptions& options);

// The memory a listing of many classes holds, apart from the archive's
// directory (which follows the records really in the file):
// - a class entry (or file) larger than kMaxClassBytes is refused unread;
// - the listings made ahead of the one being written, with the entries and
//   models they are made from, hold at most kListingBudget bytes: a worker
//   that would pass it waits until its entry's turn comes, and then writes
//   its listing straight to standard output instead of collecting it;
// - the entry whose turn it is may go over it by its own entry and model
//   (at most kClassCostFactor * kMaxClassBytes);
// - each of at most kMaxWorkers workers has its fixed buffers (output,
//   compressed pieces, zlib's state: about 300 KiB).
constexpr uint64_t kMaxClassBytes = uint64_t{16} << 20;
// Archives inside archives: at most this many levels below the source are
// opened, each nested archive at most kMaxClassBytes; the archives inside one
// top-level entry and the classes in them may inflate together kNestedRatio
// times the entry's compressed bytes, at least kNestedFloor and at most
// kMaxNestedInflated bytes (checked on their declared sizes before a byte is
// inflated), and those of the whole source kNestedRatio times its size, at
// least kMaxNestedInflated; the records and names of nested directories kept
// for a source take at most kMaxNestedIndex bytes.
constexpr unsigned kMaxNestDepth = 8;
constexpr uint64_t kNestedRatio = 100;
constexpr uint64_t kNestedFloor = uint64_t{16} << 20;
constexpr uint64_t kMaxNestedInflated = uint64_t{256} << 20;
constexpr uint64_t kMaxNestedIndex = uint64_t{256} << 20;
constexpr size_t kListingBudget = size_t{64} << 20;
constexpr unsigned kMaxWorkers = 8;
// What an entry of n bytes is taken to hold while listed: its bytes and its
// model, which takes at most about 12 bytes for each byte of the class (a
// three-byte constant becomes a 32-byte pool record).
constexpr uint64_t kClassCostFactor = 13;

// Listings made at once: as many as the cores this process may run on (at
// most kMaxWorkers, past which more workers cost more time of the cores
// than they save of the wall's), and at least one.
unsigned listing_threads();
