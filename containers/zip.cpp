#include "containers/zip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "classfile/block.h"
#include "classfile/reader.h"

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kEnd64Signature = 0x06064b50;
constexpr uint32_t kLocator64Signature = 0x07064b50;
constexpr uint32_t kDescriptorSignature = 0x08074b50;

constexpr size_t kEndLength = 22;
constexpr size_t kLocatorLength = 20;
constexpr size_t kEnd64Length = 56;
constexpr size_t kCentralLength = 46;
constexpr size_t kLocalLength = 30;
constexpr size_t kMaxComment = 0xFFFF;

constexpr uint16_t kFlagEncrypted = 1;
constexpr uint16_t kFlagDescriptor = 8;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kZip64Extra = 0x0001;

// The compressed bytes go through in pieces of this size.
constexpr size_t kInflateChunk = size_t{1} << 16;
// The central directory is read in windows of at least this size (a record
// needs at most 46 + 3 * 65,535 bytes, read whole however long).
constexpr size_t kDirectoryWindow = size_t{1} << 18;

bool read_at(const ZipSource& source, uint64_t offset, void* bytes, size_t n) {
    if (offset > source.size || n > source.size - offset) return false;
    return n == 0 || source.read_at(source.context, offset, bytes, n);
}

// The values that a 32-bit field marks as kept in the zip64 extra field
// (all ones), replaced by the 64-bit ones, in the order the field keeps them.
// False when a value is marked but the extra field lacks it.
bool take_zip64(const uint8_t* extra, size_t length, uint64_t* const* values, size_t count) {
    ByteReader r(extra, length);
    while (r.remaining() >= 4) {
        uint16_t id = r.le2();
        uint16_t size = r.le2();
        const uint8_t* body = r.skip(size);
        if (body == nullptr) break;  // a cut-short extra field holds no values
        if (id != kZip64Extra) continue;
        ByteReader field(body, size);
        for (size_t i = 0; i < count; ++i)
            if (*values[i] == UINT32_MAX) *values[i] = field.le8();
        return !field.failed;
    }
    for (size_t i = 0; i < count; ++i)
        if (*values[i] == UINT32_MAX) return false;
    return true;
}

struct EndRecord {
    uint64_t entries = 0;
    uint64_t directory_size = 0;
    uint64_t directory_offset = 0;
    uint64_t directory_end = 0;  // where the directory ends in the source
};

// The end of central directory record: the last one whose comment reaches
// exactly to the end of the source, else the last one whose comment fits.
bool find_end(const ZipSource& source, EndRecord& end) {
    if (source.size < kEndLength) return false;
    size_t tail_length = static_cast<size_t>(std::min<uint64_t>(source.size, kEndLength + kMaxComment));
    uint64_t tail_start = source.size - tail_length;
    std::vector<uint8_t> tail(tail_length);
    if (!read_at(source, tail_start, tail.data(), tail_length)) return false;
    size_t found = SIZE_MAX;
    for (size_t i = tail_length - kEndLength + 1; i-- > 0;) {
        ByteReader r(tail.data() + i, tail_length - i);
        if (r.le4() != kEndSignature) continue;
        r.skip(16);
        size_t comment = r.le2();
        if (kEndLength + comment == tail_length - i) {
            found = i;
            break;
        }
        if (kEndLength + comment < tail_length - i && found == SIZE_MAX) found = i;
    }
    if (found == SIZE_MAX) return false;
    ByteReader r(tail.data() + found, kEndLength);
    r.skip(10);
    end.entries = r.le2();
    end.directory_size = r.le4();
    end.directory_offset = r.le4();
    uint64_t end_at = tail_start + found;
    end.directory_end = end_at;

    // A zip64 locator just before it points at the zip64 end record, which
    // usually stands just before the locator; its offset is taken as written
    // only where it does not.
    if (end_at < kLocatorLength) return true;
    uint8_t locator[kLocatorLength];
    if (!read_at(source, end_at - kLocatorLength, locator, sizeof locator)) return false;
    ByteReader l(locator, sizeof locator);
    if (l.le4() != kLocator64Signature) return true;
    l.skip(4);
    uint64_t declared = l.le8();
    uint64_t candidates[2] = {end_at - kLocatorLength - kEnd64Length, declared};
    if (end_at < kLocatorLength + kEnd64Length) candidates[0] = declared;
    for (uint64_t at : candidates) {
        uint8_t record[kEnd64Length];
        if (!read_at(source, at, record, sizeof record)) continue;
        ByteReader z(record, sizeof record);
        if (z.le4() != kEnd64Signature) continue;
        z.skip(28);
        end.entries = z.le8();
        end.directory_size = z.le8();
        end.directory_offset = z.le8();
        end.directory_end = at;
        return true;
    }
    return false;
}

// Entries whose bytes run into the next local header (or the directory), and
// entries that share a local header, are refused; the others learn where
// their bytes must end. One sort and one pass over the runs of equal
// positions: n log n whatever the positions are (all alike, all clamped to
// the directory, all distinct).
void bound_entries(std::vector<ZipEntry>& entries, uint64_t directory_start) {
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return entries[a].local < entries[b].local; });
    for (size_t k = 0; k < order.size();) {
        uint64_t local = entries[order[k]].local;
        size_t next = k + 1;
        while (next < order.size() && entries[order[next]].local == local) ++next;
        bool shared = next != k + 1;
        uint64_t limit = next < order.size() ? entries[order[next]].local : directory_start;
        for (; k < next; ++k) {
            ZipEntry& e = entries[order[k]];
            e.limit = limit;
            uint64_t room = limit - e.local;
            uint64_t least = kLocalLength + e.name_length;
            if (shared || e.local >= directory_start || room < least || room - least < e.compressed)
                e.refusal = ZipRefusal::Overlapping;
        }
    }
}

// The central directory read front to back through a window of the source,
// so that memory follows the records really there, not the size the end
// record claims: a claim of a gigabyte over zeros ends at the first
// signature, having read one window.
struct DirectoryWindow {
    const ZipSource& source;
    uint64_t at;   // source position of bytes[0]
    uint64_t end;  // where the directory ends
    std::vector<uint8_t> bytes;
    size_t used = 0;  // bytes[0..used) consumed

    // The next n bytes, read in if needed; nullptr past the directory's end
    // or when the source fails.
    const uint8_t* take(size_t n) {
        if (bytes.size() - used < n) {
            bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(used));
            at += used;
            used = 0;
            uint64_t left = end - at - bytes.size();
            if (n - bytes.size() > left) return nullptr;
            size_t more = static_cast<size_t>(std::min<uint64_t>(left, std::max(n, kDirectoryWindow) - bytes.size()));
            size_t had = bytes.size();
            bytes.resize(had + more);
            if (!read_at(source, at + had, bytes.data() + had, more)) return nullptr;
        }
        const uint8_t* p = bytes.data() + used;
        used += n;
        return p;
    }
};

}  // namespace

bool zip_read_directory(const ZipSource& source, ZipDirectory& directory) {
    directory.entries.clear();
    directory.names.clear();
    EndRecord end;
    if (!find_end(source, end)) return false;
    if (end.directory_size > end.directory_end) return false;
    uint64_t directory_start = end.directory_end - end.directory_size;
    // Whatever precedes the archive (a .jmod's header) shifts every position.
    if (end.directory_offset > directory_start) return false;
    uint64_t base = directory_start - end.directory_offset;
    if (end.entries > end.directory_size / kCentralLength) return false;

    DirectoryWindow window{source, directory_start, end.directory_end, {}};
    for (uint64_t i = 0; i < end.entries; ++i) {
        const uint8_t* fixed = window.take(kCentralLength);
        if (fixed == nullptr) return false;
        ByteReader r(fixed, kCentralLength);
        if (r.le4() != kCentralSignature) return false;
        ZipEntry e;
        r.skip(4);
        e.flags = r.le2();
        e.method = r.le2();
        r.skip(4);
        e.crc = r.le4();
        e.compressed = r.le4();
        e.size = r.le4();
        uint16_t name_length = r.le2();
        uint16_t extra_length = r.le2();
        uint16_t comment_length = r.le2();
        r.skip(8);
        e.local = r.le4();
        const uint8_t* variable = window.take(size_t{name_length} + extra_length + comment_length);
        if (variable == nullptr) return false;
        const uint8_t* name = variable;
        const uint8_t* extra = variable + name_length;
        uint64_t* wide[3] = {&e.size, &e.compressed, &e.local};
        if (!take_zip64(extra, extra_length, wide, 3)) return false;
        // A local header past the directory is that entry's fault alone.
        e.local = e.local > directory_start - base ? directory_start : e.local + base;
        e.name_at = directory.names.size();
        e.name_length = name_length;
        directory.names.append(reinterpret_cast<const char*>(name), name_length);
        directory.entries.push_back(e);
    }
    bound_entries(directory.entries, directory_start);
    return true;
}

namespace {

// The local header: the same name, method and (unless a data descriptor
// follows the data) the same CRC-32 and sizes as the central directory.
// Sets where the data starts.
ZipRefusal check_local(const ZipSource& source, const ZipDirectory& directory, const ZipEntry& e,
                       std::vector<uint8_t>& scratch, uint64_t* data_at) {
    uint8_t header[kLocalLength];
    if (!read_at(source, e.local, header, sizeof header)) return ZipRefusal::LocalHeader;
    ByteReader r(header, sizeof header);
    if (r.le4() != kLocalSignature) return ZipRefusal::LocalHeader;
    r.skip(2);
    uint16_t flags = r.le2();
    uint16_t method = r.le2();
    r.skip(4);
    uint32_t crc = r.le4();
    uint64_t compressed = r.le4();
    uint64_t size = r.le4();
    uint16_t name_length = r.le2();
    uint16_t extra_length = r.le2();
    if (flags & kFlagEncrypted) return ZipRefusal::Encrypted;
    if (method != e.method || name_length != e.name_length) return ZipRefusal::LocalHeader;
    uint64_t variable = uint64_t{name_length} + extra_length;
    if (e.limit - e.local < kLocalLength + variable) return ZipRefusal::LocalHeader;
    // The scratch only grows: it holds the compressed pieces too, and a
    // shrink here would have them zero-filled anew for every entry.
    if (scratch.size() < variable) scratch.resize(static_cast<size_t>(variable));
    if (!read_at(source, e.local + kLocalLength, scratch.data(), static_cast<size_t>(variable)))
        return ZipRefusal::Unreadable;
    if (zip_entry_name(directory, e) != std::string_view(reinterpret_cast<const char*>(scratch.data()), name_length))
        return ZipRefusal::LocalHeader;
    uint64_t* wide[2] = {&size, &compressed};
    if (!take_zip64(scratch.data() + name_length, extra_length, wide, 2)) return ZipRefusal::LocalHeader;
    *data_at = e.local + kLocalLength + variable;
    if (e.limit - *data_at < e.compressed) return ZipRefusal::LocalHeader;
    if ((flags & kFlagDescriptor) == 0) {
        if (crc != e.crc || compressed != e.compressed || size != e.size) return ZipRefusal::LocalHeader;
        return ZipRefusal::None;
    }
    // With a data descriptor the local header may leave them zero.
    if ((crc != 0 && crc != e.crc) || (compressed != 0 && compressed != e.compressed) || (size != 0 && size != e.size))
        return ZipRefusal::LocalHeader;
    // The descriptor: its signature is optional, its sizes four bytes each,
    // or eight in a zip64 archive.
    uint8_t descriptor[24] = {};
    uint64_t descriptor_at = *data_at + e.compressed;
    size_t room = static_cast<size_t>(std::min<uint64_t>(sizeof descriptor, e.limit - descriptor_at));
    if (!read_at(source, descriptor_at, descriptor, room)) return ZipRefusal::Unreadable;
    ByteReader d(descriptor, room);
    uint32_t first = d.le4();
    uint32_t recorded = first;
    if (first == kDescriptorSignature) recorded = d.le4();
    size_t sizes_at = d.pos;
    uint64_t narrow_compressed = d.le4();
    uint64_t narrow_size = d.le4();
    bool narrow = !d.failed && recorded == e.crc && narrow_compressed == e.compressed && narrow_size == e.size;
    ByteReader w(descriptor, room);
    w.skip(sizes_at);
    uint64_t wide_compressed = w.le8();
    uint64_t wide_size = w.le8();
    bool wider = !w.failed && recorded == e.crc && wide_compressed == e.compressed && wide_size == e.size;
    return narrow || wider ? ZipRefusal::None : ZipRefusal::Descriptor;
}

// Gives zlib the next piece (at most `piece` bytes) of the `left`
// compressed bytes at `at`, and moves past it.
ZipRefusal refill(const ZipSource& source, z_stream& z, uint64_t& at, uint64_t& left, std::vector<uint8_t>& scratch,
                  size_t piece) {
    if (left == 0) return ZipRefusal::Data;
    size_t n = static_cast<size_t>(std::min<uint64_t>(left, piece));
    if (!read_at(source, at, scratch.data(), n)) return ZipRefusal::Unreadable;
    at += n;
    left -= n;
    z.next_in = scratch.data();
    z.avail_in = static_cast<uInt>(n);
    return ZipRefusal::None;
}

// Inflates exactly `size` bytes from `compressed` bytes at `at`; anything
// else (cut short, malformed, ending early, going on past `size`) is refused.
ZipRefusal inflate_entry(const ZipSource& source, uint64_t at, uint64_t compressed, uint8_t* out, size_t size,
                         std::vector<uint8_t>& scratch) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return ZipRefusal::Unreadable;
    if (scratch.size() < kInflateChunk) scratch.resize(kInflateChunk);
    z.next_out = out;
    z.avail_out = static_cast<uInt>(size);
    uint8_t beyond = 0;
    bool past = false;  // the declared bytes are all there; one more must not come
    ZipRefusal outcome = ZipRefusal::None;
    for (;;) {
        if (z.avail_in == 0 &&
            (outcome = refill(source, z, at, compressed, scratch, kInflateChunk)) != ZipRefusal::None)
            break;
        if (z.avail_out == 0 && !past) {
            past = true;
            z.next_out = &beyond;
            z.avail_out = 1;
        }
        int rc = inflate(&z, Z_NO_FLUSH);
        if (past && z.avail_out == 0) {
            outcome = ZipRefusal::Data;
            break;
        }
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && !(rc == Z_BUF_ERROR && z.avail_in == 0)) {
            outcome = ZipRefusal::Data;
            break;
        }
    }
    if (outcome == ZipRefusal::None && z.total_out != size) outcome = ZipRefusal::Data;
    inflateEnd(&z);
    return outcome;
}

// The checks of an entry that need no byte of it, then those of its local
// header; sets where its data starts.
ZipRefusal check_entry(const ZipSource& source, const ZipDirectory& directory, const ZipEntry& entry,
                       std::vector<uint8_t>& scratch, uint64_t* data_at) {
    if (entry.refusal != ZipRefusal::None) return entry.refusal;
    if (entry.flags & kFlagEncrypted) return ZipRefusal::Encrypted;
    if (entry.method != kStored && entry.method != kDeflated) return ZipRefusal::Method;
    if (entry.size > INT32_MAX) return ZipRefusal::TooLarge;
    if (entry.method == kStored && entry.compressed != entry.size) return ZipRefusal::Data;
    return check_local(source, directory, entry, scratch, data_at);
}

}  // namespace

uint8_t* zip_read_entry(const ZipSource& source, const ZipDirectory& directory, const ZipEntry& entry,
                        std::vector<uint8_t>& scratch, int32_t* size, ZipRefusal* refusal) {
    uint64_t data_at = 0;
    *refusal = check_entry(source, directory, entry, scratch, &data_at);
    if (*refusal != ZipRefusal::None) return nullptr;

    size_t length = static_cast<size_t>(entry.size);
    auto* bytes = static_cast<uint8_t*>(obtain_block(length));
    if (bytes == nullptr) {
        *refusal = ZipRefusal::TooLarge;
        return nullptr;
    }
    if (entry.method == kStored) {
        if (!read_at(source, data_at, bytes, length)) *refusal = ZipRefusal::Unreadable;
    } else {
        *refusal = inflate_entry(source, data_at, entry.compressed, bytes, length, scratch);
    }
    if (*refusal == ZipRefusal::None) {
        // crc32 takes at most 4 GiB - 1 at a time; an entry is below 2 GiB.
        uLong crc = crc32(0L, bytes, static_cast<uInt>(length));
        if (crc != entry.crc) *refusal = ZipRefusal::Checksum;
    }
    if (*refusal != ZipRefusal::None) {
        release_block(bytes);
        return nullptr;
    }
    *size = static_cast<int32_t>(length);
    return bytes;
}

bool zip_entry_stored(const ZipEntry& entry) { return entry.method == kStored; }

ZipRefusal zip_read_head(const ZipSource& source, const ZipDirectory& directory, const ZipEntry& entry,
                         std::vector<uint8_t>& scratch, uint8_t* head, size_t n, size_t* got) {
    *got = 0;
    uint64_t data_at = 0;
    ZipRefusal refusal = check_entry(source, directory, entry, scratch, &data_at);
    if (refusal != ZipRefusal::None) return refusal;
    size_t wanted = static_cast<size_t>(std::min<uint64_t>(n, entry.size));
    if (entry.method == kStored) {
        if (!read_at(source, data_at, head, wanted)) return ZipRefusal::Unreadable;
        *got = wanted;
        return ZipRefusal::None;
    }
    // A few bytes out need few in: the compressed bytes are fed in small
    // pieces, so that a head costs what it inflates.
    constexpr size_t kHeadPiece = 512;
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return ZipRefusal::Unreadable;
    if (scratch.size() < kHeadPiece) scratch.resize(kHeadPiece);
    z.next_out = head;
    z.avail_out = static_cast<uInt>(wanted);
    uint64_t left = entry.compressed;
    refusal = ZipRefusal::None;
    while (z.avail_out > 0) {
        if (z.avail_in == 0 && (refusal = refill(source, z, data_at, left, scratch, kHeadPiece)) != ZipRefusal::None)
            break;
        int rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && !(rc == Z_BUF_ERROR && z.avail_in == 0)) {
            refusal = ZipRefusal::Data;
            break;
        }
    }
    if (refusal == ZipRefusal::None && z.total_out != wanted) refusal = ZipRefusal::Data;
    *got = static_cast<size_t>(z.total_out);
    inflateEnd(&z);
    return refusal;
}

ZipRefusal zip_locate_stored(const ZipSource& source, const ZipDirectory& directory, const ZipEntry& entry,
                             std::vector<uint8_t>& scratch, uint64_t* data_at) {
    if (entry.method != kStored) return ZipRefusal::Method;
    ZipRefusal refusal = check_entry(source, directory, entry, scratch, data_at);
    if (refusal != ZipRefusal::None) return refusal;
    if (scratch.size() < kInflateChunk) scratch.resize(kInflateChunk);
    uLong crc = crc32(0L, Z_NULL, 0);
    for (uint64_t at = *data_at, left = entry.size; left > 0;) {
        size_t piece = static_cast<size_t>(std::min<uint64_t>(left, kInflateChunk));
        if (!read_at(source, at, scratch.data(), piece)) return ZipRefusal::Unreadable;
        crc = crc32(crc, scratch.data(), static_cast<uInt>(piece));
        at += piece;
        left -= piece;
    }
    return crc == entry.crc ? ZipRefusal::None : ZipRefusal::Checksum;
}
