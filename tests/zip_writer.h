// A small zip writer for the archive tests: the records laid down byte by
// byte as the format has them, deflated with zlib, and where each one starts,
// so that a test can damage exactly one field.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

// Builds a whole zip archive in memory. build_zip goes over the items twice: first it writes each
// local header and body and remembers the CRC, sizes and offset, then it writes the central
// directory from those remembered values, followed by the end records. Along the way it notes
// where each record starts. A test can add a zipfield constant to such a position and overwrite
// that field with set_le, leaving every other byte in place.
struct ZipItem {
    std::string name;
    std::vector<uint8_t> data;
    bool deflated = true;
    bool descriptor = false;  // sizes and CRC-32 in a data descriptor after the data (flag bit 3)
};

struct ZipLayout {
    bool zip64 = false;  // every size and offset in zip64 extra fields, the zip64 end records
    std::string prefix;  // bytes before the archive (a .jmod's header)
};

// Positions index `bytes` directly, so they include the prefix, unlike the offsets stored inside
// the archive. The three vectors run parallel to the items given to build_zip.
struct BuiltZip {
    std::vector<uint8_t> bytes;
    std::vector<size_t> local;    // where each local header starts
    std::vector<size_t> data;     // where each entry's (compressed) data starts
    std::vector<size_t> central;  // where each central header starts
    size_t end = 0;               // the end of central directory record
};

// Field positions inside the records.
namespace zipfield {
// Offsets count from the record's signature; kLocalName, like kCentralName, is also the length of
// the fixed part, since the name follows it.
constexpr size_t kLocalFlags = 6, kLocalMethod = 8, kLocalCrc = 14, kLocalCompressed = 18, kLocalSize = 22,
                 kLocalName = 30;
constexpr size_t kCentralFlags = 8, kCentralMethod = 10, kCentralCrc = 16, kCentralCompressed = 20, kCentralSize = 24,
                 kCentralOffset = 42, kCentralName = 46;
// kEndCount is the second of the two entry counts; the first lies two bytes earlier.
constexpr size_t kEndCount = 10, kEndSize = 12, kEndOffset = 16;
}  // namespace zipfield

// Low byte first, so 0x04034b50 in 4 bytes becomes 50 4B 03 04. Bits above `bytes` are dropped,
// and `bytes` may be at most 8.
inline void put_le(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Overwrites without growing: at + bytes must not exceed out.size().
inline void set_le(std::vector<uint8_t>& out, size_t at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline std::vector<uint8_t> raw_deflate(const std::vector<uint8_t>& data) {
    z_stream z{};
    // Negative window bits give a bare deflate stream, without zlib's header and checksum, as zip
    // method 8 requires.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case lets the single Z_FINISH call below complete the stream.
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline uint32_t crc_of(const std::vector<uint8_t>& data) {
    return static_cast<uint32_t>(crc32(0L, data.data(), static_cast<uInt>(data.size())));
}

inline BuiltZip build_zip(const std::vector<ZipItem>& items, const ZipLayout& layout = {}) {
    BuiltZip zip;
    std::vector<uint8_t>& out = zip.bytes;
    out.assign(layout.prefix.begin(), layout.prefix.end());
    // Stored offsets count from here: with a 4-byte prefix the first entry has local[0] = 4 but a
    // recorded offset of 0.
    size_t base = out.size();
    struct Written {
        uint32_t crc;
        uint64_t compressed, size, offset;
    };
    std::vector<Written> written;
    for (const ZipItem& item : items) {
        std::vector<uint8_t> body = item.deflated ? raw_deflate(item.data) : item.data;
        Written w{crc_of(item.data), body.size(), item.data.size(), out.size() - base};
        written.push_back(w);
        zip.local.push_back(out.size());
        uint16_t flags = item.descriptor ? 8 : 0;
        put_le(out, 0x04034b50, 4);
        put_le(out, layout.zip64 ? 45 : 20, 2);
        put_le(out, flags, 2);
        put_le(out, item.deflated ? 8 : 0, 2);
        put_le(out, 0, 4);  // time and date
        // With a descriptor, the local header holds zeros; the real values follow the data and
        // also stand in the central header.
        bool zero = item.descriptor;
        put_le(out, zero ? 0 : w.crc, 4);
        put_le(out, layout.zip64 ? 0xFFFFFFFF : zero ? 0 : w.compressed, 4);
        put_le(out, layout.zip64 ? 0xFFFFFFFF : zero ? 0 : w.size, 4);
        put_le(out, item.name.size(), 2);
        // 20 is the 4-byte extra field header plus two 8-byte sizes.
        put_le(out, layout.zip64 ? 20 : 0, 2);
        out.insert(out.end(), item.name.begin(), item.name.end());
        if (layout.zip64) {
            put_le(out, 1, 2);
            put_le(out, 16, 2);
            // The uncompressed size comes first here, the reverse of the 32-bit fields and the
            // descriptor.
            put_le(out, zero ? 0 : w.size, 8);
            put_le(out, zero ? 0 : w.compressed, 8);
        }
        zip.data.push_back(out.size());
        out.insert(out.end(), body.begin(), body.end());
        if (item.descriptor) {
            put_le(out, 0x08074b50, 4);
            put_le(out, w.crc, 4);
            put_le(out, w.compressed, layout.zip64 ? 8 : 4);
            put_le(out, w.size, layout.zip64 ? 8 : 4);
        }
    }
    size_t directory = out.size();
    for (size_t i = 0; i < items.size(); ++i) {
        const ZipItem& item = items[i];
        const Written& w = written[i];
        zip.central.push_back(out.size());
        put_le(out, 0x02014b50, 4);
        put_le(out, layout.zip64 ? 45 : 20, 2);
        put_le(out, layout.zip64 ? 45 : 20, 2);
        put_le(out, item.descriptor ? 8 : 0, 2);
        put_le(out, item.deflated ? 8 : 0, 2);
        put_le(out, 0, 4);
        put_le(out, w.crc, 4);
        put_le(out, layout.zip64 ? 0xFFFFFFFF : w.compressed, 4);
        put_le(out, layout.zip64 ? 0xFFFFFFFF : w.size, 4);
        put_le(out, item.name.size(), 2);
        // 4 bytes of header plus three 8-byte values, the offset being the third.
        put_le(out, layout.zip64 ? 28 : 0, 2);
        put_le(out, 0, 2);  // comment
        put_le(out, 0, 8);  // disk, attributes
        put_le(out, layout.zip64 ? 0xFFFFFFFF : w.offset, 4);
        out.insert(out.end(), item.name.begin(), item.name.end());
        if (layout.zip64) {
            put_le(out, 1, 2);
            put_le(out, 24, 2);
            put_le(out, w.size, 8);
            put_le(out, w.compressed, 8);
            put_le(out, w.offset, 8);
        }
    }
    uint64_t directory_size = out.size() - directory;
    uint64_t directory_offset = directory - base;
    if (layout.zip64) {
        size_t end64 = out.size();
        put_le(out, 0x06064b50, 4);
        // The record's length without its signature and this field: 56 - 12 = 44.
        put_le(out, 44, 8);
        put_le(out, 45, 2);
        put_le(out, 45, 2);
        put_le(out, 0, 8);  // disks
        put_le(out, items.size(), 8);
        put_le(out, items.size(), 8);
        put_le(out, directory_size, 8);
        put_le(out, directory_offset, 8);
        put_le(out, 0x07064b50, 4);
        put_le(out, 0, 4);
        // The locator points back to the zip64 end record, again counted from after the prefix.
        put_le(out, end64 - base, 8);
        put_le(out, 1, 4);
    }
    zip.end = out.size();
    put_le(out, 0x06054b50, 4);
    put_le(out, 0, 4);
    // All ones in the count, size and offset send a reader to the zip64 record for the real
    // values.
    uint64_t count = layout.zip64 ? 0xFFFF : items.size();
    put_le(out, count, 2);
    put_le(out, count, 2);
    put_le(out, layout.zip64 ? 0xFFFFFFFF : directory_size, 4);
    put_le(out, layout.zip64 ? 0xFFFFFFFF : directory_offset, 4);
    put_le(out, 0, 2);
    return zip;
}
