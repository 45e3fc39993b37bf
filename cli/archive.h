// krelx over many classes at once: an archive in the zip format (.jar,
// .zip, ...), a .jmod, or a folder walked to the bottom. Every entry whose
// name ends in ".class" is listed, in byte order of the names, each under a
// naming line; the listings are made on several threads and written in
// that order by one.
#pragma once

#include <string>
#include <string_view>

#include "listing/context.h"

// What a source is: a folder, or a file whose first four bytes are a zip
// signature ("PK" 3 4, or "PK" 5 6 for an empty archive) or a .jmod's header
// ("JM" 1 0). Anything else is left to the class-file path.
enum class SourceKind : unsigned char { ClassFile, Archive, Folder };
SourceKind source_kind(const char* path);

// The naming line of an entry: "### " and the name, escaped as texts from a
// class file are (out_escaped), then a line end.
void print_naming_line(Output& out, std::string_view name);

struct ManyOutcome {
    int status;         // 1 when every class entry was listed, else the first refusal's status
    bool whole_refused;  // nothing listed: the archive's directory or the folder cannot be read
};

// Lists every class entry of the archive or folder at `path` into `out`. Each
// worker lists through a context of its own made with `options`.
ManyOutcome list_archive(Output& out, const char* path, const ListingOptions& options);
ManyOutcome list_folder(Output& out, const char* path, const ListingOptions& options);

// Listings made at once: as many as the machine has cores, and at least one.
unsigned listing_threads();
