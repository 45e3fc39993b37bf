// krelx over many classes at once: an archive in the zip format (.jar,
// .zip, ...), a .jmod, or a folder walked to the bottom. Every entry whose
// name ends in ".class" is listed, in byte order of the names, each under a
// naming line; the listings are made on several threads and written in
// that order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "listing/context.h"

// What a source is: a folder, or a file whose first four bytes are a zip
// signature ("PK" 3 4, or "PK" 5 6 for an empty archive), a .jmod's header
// ("JM" 1 0) or a runtime image's magic (jimage_signature). Anything else is
// left to the class-file path.
enum class SourceKind : unsigned char { ClassFile, Archive, Jmod, Image, Folder };
SourceKind source_kind(const char* path);

// The naming line of an entry: "### " and the name, escaped as texts from a
// class file are (out_escaped), a well-formed four-byte UTF-8 character
// (which modified UTF-8 has not) as a class file's surrogate pair of it is
// (out_supplementary); then a line end.
void print_naming_line(Output& out, std::string_view name);

struct ManyOutcome {
    int status;         // 1 when every class entry was listed, else the first refusal's status
    bool whole_refused;  // nothing listed: the archive's directory or the folder cannot be read
};

// Lists the class entries of the archive (a jar, a zip or, with `jmod`, a
// .jmod), folder or runtime image at `path` into `out`, which is standard
// output's. Each worker lists through a context of its own made with
// `options`. With no `classes`, every class entry is listed; else only the
// entries the class names pick (cli/class_names.h), in the same order and
// form, and each name that picks nothing gets its naming line (the name as
// given) and "ERROR: File not found." after them.
ManyOutcome list_archive(Output& out, const char* path, const ListingOptions& options, bool jmod = false,
                         const std::vector<const char*>& classes = {});
ManyOutcome list_folder(Output& out, const char* path, const ListingOptions& options,
                        const std::vector<const char*>& classes = {});
ManyOutcome list_image(Output& out, const char* path, const ListingOptions& options,
                       const std::vector<const char*>& classes = {});

// Lists the classes `names` pick from the runtime images at `images`, each
// name from the first image that has a class it picks (images that cannot
// be read are passed over). Refused whole (kStatusFileNotFound) when no name
// picks anything; else a name that picks nothing is named and refused as in
// list_archive.
ManyOutcome list_jdk_classes(Output& out, const std::vector<std::string>& images, const ListingOptions& options,
                             const std::vector<const char*>& names);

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
