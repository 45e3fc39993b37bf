// Reading archives in the zip format (.jar, .zip, and the zip inside a .jmod):
// the end records, the central directory, local headers and data
// descriptors, each entry's bytes stored or inflated and checked against its
// CRC-32. Every number in an archive is untrusted: the central directory is
// the truth, and an entry whose local header, data descriptor or data
// disagrees with it is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Where an archive's bytes come from. read_at reads exactly n bytes at
// `offset` and returns false when fewer arrive; it may be called from several
// threads at once.
struct ZipSource {
    bool (*read_at)(void* context, uint64_t offset, void* bytes, size_t n);
    void* context;
    uint64_t size;
};

// Why an entry's bytes cannot be had. Every reason is listed as a corrupted
// class file; the reason is kept for the tests.
enum class ZipRefusal : uint8_t {
    None,
    Overlapping,  // its bytes run into another entry's or into the central directory
    Encrypted,    // general-purpose flag bit 0
    Method,       // neither stored (0) nor deflated (8)
    TooLarge,     // declares more than 2^31 - 1 bytes
    LocalHeader,  // the local header is missing, lies outside, or disagrees on name, method or sizes
    Descriptor,   // the data descriptor disagrees with the central directory
    Data,         // the compressed data is cut short, malformed, or inflates to another size
    Checksum,     // the CRC-32 of the bytes is not the recorded one
    Unreadable,   // the source failed to give bytes it has
};

// One entry of the central directory, its numbers as the directory records
// them (zip64 values already taken from the extra field).
struct ZipEntry {
    size_t name_at = 0;  // in ZipDirectory::names
    uint32_t name_length = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t compressed = 0;
    uint64_t size = 0;
    uint64_t local = 0;                     // position of the local header in the source
    uint64_t limit = 0;                     // where its bytes must have ended: the next local header or the directory
    ZipRefusal refusal = ZipRefusal::None;  // refused already by the directory's own numbers
};

struct ZipDirectory {
    std::vector<ZipEntry> entries;  // in directory order
    std::string names;              // every entry's name, one after the other
};

inline std::string_view zip_entry_name(const ZipDirectory& directory, const ZipEntry& entry) {
    return std::string_view(directory.names).substr(entry.name_at, entry.name_length);
}

// Finds the end of central directory record (and the zip64 ones it points
// to) and reads the central directory. False when it cannot be read: no end
// record, a directory outside the source or cut short, an entry count the
// directory cannot hold. The archive may be preceded by other bytes (the
// header of a .jmod): positions are taken relative to where the directory
// really starts.
bool zip_read_directory(const ZipSource& source, ZipDirectory& directory);

// The bytes of one entry, in a block from obtain_block (classfile/block.h)
// that the caller releases with release_block, and their count; nullptr and
// the reason when the entry is refused. Never inflates past the declared
// size. `scratch` holds the compressed bytes on their way (any size; it is
// grown as needed and can be kept from entry to entry).
uint8_t* zip_read_entry(const ZipSource& source, const ZipDirectory& directory, const ZipEntry& entry,
                        std::vector<uint8_t>& scratch, int32_t* size, ZipRefusal* refusal);

// The first bytes of an entry, to learn what it is: up to `n` of them in
// `head` and their count in `*got` (fewer when the entry has fewer), after
// the checks of its local header; a deflated entry is inflated no further
// than those bytes. The CRC-32 is not checked (the entry is not read whole).
ZipRefusal zip_read_head(const ZipSource& source, const ZipDirectory& directory, const ZipEntry& entry,
                         std::vector<uint8_t>& scratch, uint8_t* head, size_t n, size_t* got);

// A stored entry read in place: where its bytes start in the source, after
// every check of zip_read_entry (its CRC-32 computed over the bytes in
// pieces, none of them kept).
ZipRefusal zip_locate_stored(const ZipSource& source, const ZipDirectory& directory, const ZipEntry& entry,
                             std::vector<uint8_t>& scratch, uint64_t* data_at);

// True for a stored entry (method 0), which can be read in place.
bool zip_entry_stored(const ZipEntry& entry);
