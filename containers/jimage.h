// Reading a JDK's runtime image (lib/modules of a JDK 9 or later): its
// header, the redirect table, the offsets, the locations and the strings
// (together "the index"), then the resources. Only the resources whose name
// ends in ".class" are of interest here; each is named
// "module/package/Name.class" (module-info too: "module/module-info.class").
//
// Every number in an image is untrusted. The index is refused whole when it
// cannot be read: a header with another magic or version, tables that run
// past the end of the source, a location or a name that runs past its
// table. A class resource whose bytes cannot be had is refused alone, with a
// reason (its bytes outside the source, a compression header that lies, a
// stream that inflates to another size). Reading the index takes time and
// memory linear in the index's tables, and the names it builds are bounded
// by the class locations really there (jimage_read_index); no resource is
// ever given more bytes than its location declares, and no location more
// than kImageMaxResource.
//
// Compressed resources (jlink --compress): each starts with a header of 29
// bytes (magic 0xCAFEFAFA, sizes, the decompressor's name in the strings);
// headers may be stacked, each layer undone in turn. Both kinds jlink makes
// are decoded: "zip" (a zlib stream, inflated by zlib) and "compact-cp" (the
// string-sharing kind: the constant pool's texts moved into the image's
// strings, put back here). Any other kind is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "containers/zip.h"

// The most bytes a class resource's location may declare, stored or undone:
// the 16 MiB of a class entry of an archive (cli/archive.h's kMaxClassBytes),
// checked before any of its bytes is read.
constexpr uint64_t kImageMaxResource = uint64_t{16} << 20;

// An image's bytes come from a ZipSource (containers/zip.h), the same
// read_at callback as an archive's.

// True when the first bytes (at least 4 of them) are an image's magic
// 0xCAFEDADA in either byte order: the image's numbers are in the byte order
// of the machine that wrote it, so DA DA FE CA on a little-endian one and
// CA FE DA DA on a big-endian one.
bool jimage_signature(const uint8_t* first, size_t n);

// Why a class resource's bytes cannot be had. Every reason is listed as a
// corrupted class file; the reason is kept for the tests.
enum class ImageRefusal : uint8_t {
    None,
    Outside,     // its bytes run past the end of the source
    TooLarge,    // declares more than kImageMaxResource stored or undone, a layer larger than the
                 // location, or more than its bytes can inflate to
    Method,      // a compression header names a kind that is neither "zip" nor "compact-cp"
    Header,      // a compression header that lies: sizes that disagree, too many layers
    Data,        // the compressed bytes are malformed or decode to another size
    Unreadable,  // the source failed to give bytes it has
};

// One class resource, as its location records it.
struct ImageEntry {
    size_t name_at = 0;  // in ImageIndex::names
    uint32_t name_length = 0;
    uint64_t offset = 0;      // of its bytes, from the end of the index
    uint64_t compressed = 0;  // 0: stored as they are
    uint64_t size = 0;        // once every compression layer is undone
};

struct ImageIndex {
    bool big_endian = false;
    uint64_t index_size = 0;          // where the resources start in the source
    std::vector<ImageEntry> entries;  // the class resources, in byte order of their names
    std::string names;                // every entry's name, one after the other
    std::vector<uint8_t> strings;     // the image's strings table (string-sharing resources need it)
};

inline std::string_view jimage_entry_name(const ImageIndex& index, const ImageEntry& entry) {
    return std::string_view(index.names).substr(entry.name_at, entry.name_length);
}

// The bytes that stand for a resource in a memory budget: the larger of the
// two sizes its location declares. Reading it holds at most about four times
// that at once (its stored bytes, two layers on their way, the class), and
// no layer may declare more (see jimage_read_entry).
inline uint64_t jimage_entry_weight(const ImageEntry& entry) {
    return entry.compressed > entry.size ? entry.compressed : entry.size;
}

// Reads the index and collects the class resources, sorted by name. False
// when the index cannot be read (see above); `index` is then empty. The
// names are built from texts that locations share, so a lying index could
// make them far larger than itself: their sum may not exceed the file's size,
// nor the larger of kImageNamesFloor and kImageNamesPerLocation times the
// bytes of the class locations and their slots (a real image's names take
// about three bytes for each of those).
constexpr uint64_t kImageNamesFloor = uint64_t{16} << 20;
constexpr uint64_t kImageNamesPerLocation = 16;
bool jimage_read_index(const ZipSource& source, ImageIndex& index);

// The bytes of one class resource, every compression layer undone, in a
// block from obtain_block (classfile/block.h) that the caller releases with
// release_block, and their count; nullptr and the reason when the resource is
// refused. A location that declares more than kImageMaxResource, stored or
// undone, is refused before a byte is read; a layer whose header declares
// more than jimage_entry_weight before anything is allocated for it; the
// string-sharing kind as soon as it would pass its declared size. `scratch`
// takes stored bytes of at most kImageKeptScratch and can be kept from entry
// to entry; larger stored bytes and each layer's output get blocks of their
// own, released as soon as they are undone. Several threads may read entries
// of one index at once.
constexpr size_t kImageKeptScratch = size_t{256} << 10;
uint8_t* jimage_read_entry(const ZipSource& source, const ImageIndex& index, const ImageEntry& entry,
                           std::vector<uint8_t>& scratch, int32_t* size, ImageRefusal* refusal);
