#include "containers/jimage.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "classfile/block.h"

namespace {

constexpr uint32_t kImageMagic = 0xCAFEDADA;
constexpr uint32_t kMajorVersion = 1;
constexpr uint32_t kMinorVersion = 0;
constexpr size_t kHeaderLength = 7 * 4;

// The attributes of a location: each a byte (kind << 3 | length - 1), then
// the value in `length` bytes, most significant first; a byte below 8 ends
// the location.
namespace Attribute {
enum : uint8_t { End, Module, Parent, Base, Extension, Offset, Compressed, Uncompressed, Kinds };
}  // namespace Attribute

// One compression layer's header, 29 bytes in the image's byte order: magic,
// compressed size (8), uncompressed size (8), the decompressor's name as an
// offset in the strings (4), 4 unused bytes, a "terminal" byte.
constexpr uint32_t kLayerMagic = 0xCAFEFAFA;
constexpr size_t kLayerLength = 29;
// Layers one resource may carry: jlink stacks at most two.
constexpr int kMaxLayers = 8;

// Longest text of the strings table that a name or a constant may take: a
// class file's texts are at most 65535 bytes.
constexpr size_t kMaxString = 0xFFFF;

// A raw deflate stream gives at most 1032 bytes per byte in; with the zlib
// wrapper's few bytes, anything above this is a lie told to make us allocate.
constexpr uint64_t kMaxInflateRatio = 1032;

struct Order {
    bool big;
    uint32_t u4(const uint8_t* p) const {
        return big ? uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]
                   : uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
    uint64_t u8(const uint8_t* p) const {
        uint64_t first = u4(p), second = u4(p + 4);
        return big ? first << 32 | second : second << 32 | first;
    }
};

bool read_at(const ZipSource& source, uint64_t offset, void* bytes, size_t n) {
    if (offset > source.size || n > source.size - offset) return false;
    return n == 0 || source.read_at(source.context, offset, bytes, n);
}

// The NUL-terminated text at `at` in the strings table, at most kMaxString
// bytes; false when it does not end inside the table within that length.
bool string_at(const std::vector<uint8_t>& strings, uint64_t at, std::string_view* text) {
    if (at >= strings.size()) return false;
    size_t room = std::min(strings.size() - static_cast<size_t>(at), kMaxString + 1);
    const auto* start = reinterpret_cast<const char*>(strings.data() + at);
    const void* nul = std::memchr(start, 0, room);
    if (nul == nullptr) return false;
    *text = std::string_view(start, static_cast<size_t>(static_cast<const char*>(nul) - start));
    return true;
}

// Decodes the location at `at`, leaving `at` past it. False when it runs past the table, names a
// kind that does not exist, or gives one kind twice (a real image never
// does; refusing it keeps every location under 64 bytes, so that walking
// them all is linear in the table's size).
bool decode_location(const std::vector<uint8_t>& locations, size_t& at, uint64_t (&values)[Attribute::Kinds]) {
    std::fill(std::begin(values), std::end(values), 0);
    unsigned seen = 0;
    while (at < locations.size()) {
        uint8_t data = locations[at++];
        if (data < 8) return true;
        unsigned kind = data >> 3;
        size_t length = (data & 7u) + 1;
        if (kind >= Attribute::Kinds || (seen & (1u << kind)) != 0) return false;
        seen |= 1u << kind;
        if (length > locations.size() - at) return false;
        uint64_t value = 0;
        for (size_t i = 0; i < length; ++i) value = value << 8 | locations[at++];
        values[kind] = value;
    }
    return true;  // as the JDK reads it, the table's end also ends a location
}

}  // namespace

bool jimage_signature(const uint8_t* first, size_t n) {
    if (n < 4) return false;
    return Order{true}.u4(first) == kImageMagic || Order{false}.u4(first) == kImageMagic;
}

bool jimage_read_index(const ZipSource& source, ImageIndex& index) {
    index = ImageIndex{};
    uint8_t header[kHeaderLength];
    if (!read_at(source, 0, header, sizeof header)) return false;
    if (!jimage_signature(header, sizeof header)) return false;
    Order order{Order{true}.u4(header) == kImageMagic};
    uint32_t version = order.u4(header + 4);
    if (version >> 16 != kMajorVersion || (version & 0xFFFF) != kMinorVersion) return false;
    // header + 8: flags, + 12: resource count; neither is needed to list.
    uint64_t table_length = order.u4(header + 16);
    uint64_t locations_size = order.u4(header + 20);
    uint64_t strings_size = order.u4(header + 24);
    // Sums of 32-bit numbers: no overflow in 64 bits.
    uint64_t offsets_at = kHeaderLength + 4 * table_length;  // after the redirect table
    uint64_t locations_at = offsets_at + 4 * table_length;
    uint64_t strings_at = locations_at + locations_size;
    uint64_t index_size = strings_at + strings_size;
    if (index_size > source.size) return false;

    // The redirect table serves lookups by name (a perfect hash); listing
    // walks the offsets instead and never follows it.
    std::vector<uint8_t> offsets(static_cast<size_t>(4 * table_length));
    std::vector<uint8_t> locations(static_cast<size_t>(locations_size));
    index.strings.resize(static_cast<size_t>(strings_size));
    if (!read_at(source, offsets_at, offsets.data(), offsets.size()) ||
        !read_at(source, locations_at, locations.data(), locations.size()) ||
        !read_at(source, strings_at, index.strings.data(), index.strings.size())) {
        index = ImageIndex{};
        return false;
    }
    index.big_endian = order.big;
    index.index_size = index_size;

    std::vector<ImageEntry> entries;
    std::string names;
    // What the names may take (see jimage.h): grows with each class location
    // read, its slot and its bytes, so that holes (empty slots, zeros in the
    // tables of a sparse file) give no room.
    uint64_t room = kImageNamesFloor;
    uint64_t allowance = 0;
    bool sound = true;
    for (size_t slot = 0; sound && slot < table_length; ++slot) {
        uint32_t at = order.u4(offsets.data() + 4 * slot);
        if (at == 0) continue;  // an empty slot
        uint64_t values[Attribute::Kinds];
        size_t end = at;
        if (at >= locations.size() || !decode_location(locations, end, values)) {
            sound = false;
            break;
        }
        // Only "class\0" is compared, so that resources of other kinds cost
        // the same whatever their texts; a text outside the table is a lie.
        constexpr std::string_view kClass("class", 6);
        uint64_t extension = values[Attribute::Extension];
        if (extension != 0 && extension >= index.strings.size()) {
            sound = false;
            break;
        }
        if (extension == 0 || index.strings.size() - extension < kClass.size() ||
            std::memcmp(index.strings.data() + extension, kClass.data(), kClass.size()) != 0)
            continue;
        std::string_view module, parent, base;
        if ((values[Attribute::Module] != 0 && !string_at(index.strings, values[Attribute::Module], &module)) ||
            (values[Attribute::Parent] != 0 && !string_at(index.strings, values[Attribute::Parent], &parent)) ||
            !string_at(index.strings, values[Attribute::Base], &base)) {
            sound = false;
            break;
        }
        // Names are built from shared texts, so a lying image could make
        // their sum far larger than itself or its index: checked before the
        // name is added.
        allowance += kImageNamesPerLocation * (4 + (end - at));
        room = std::max(room, allowance);
        uint64_t total = names.size() + (values[Attribute::Module] != 0 ? module.size() + 1 : 0) +
                         (values[Attribute::Parent] != 0 ? parent.size() + 1 : 0) + base.size() + 6;
        if (total > source.size || total > room) {
            sound = false;
            break;
        }
        ImageEntry entry;
        entry.name_at = names.size();
        if (values[Attribute::Module] != 0) names.append(module).push_back('/');
        if (values[Attribute::Parent] != 0) names.append(parent).push_back('/');
        names.append(base).append(".class");
        entry.name_length = static_cast<uint32_t>(names.size() - entry.name_at);
        entry.offset = values[Attribute::Offset];
        entry.compressed = values[Attribute::Compressed];
        entry.size = values[Attribute::Uncompressed];
        entries.push_back(entry);
    }
    if (!sound) {
        index = ImageIndex{};
        return false;
    }
    std::stable_sort(entries.begin(), entries.end(), [&](const ImageEntry& a, const ImageEntry& b) {
        return std::string_view(names).substr(a.name_at, a.name_length) <
               std::string_view(names).substr(b.name_at, b.name_length);
    });
    index.entries = std::move(entries);
    index.names = std::move(names);
    return true;
}

namespace {

// Bytes of a resource on their way: the stored bytes in the worker's
// scratch, or a block of obtain_block that the piece owns. Large blocks go
// back to the system when released, so no allocator keeps for later what a
// resource needed.
struct Piece {
    const uint8_t* data = nullptr;
    size_t size = 0;
    uint8_t* block = nullptr;  // owned; nullptr when the bytes are the scratch's
};

// Inflates a zlib stream into exactly `size` bytes at `out`; a stream that
// is malformed, ends early or goes on past `size` is refused.
ImageRefusal inflate_layer(const uint8_t* in, size_t n, uint8_t* out, size_t size) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return ImageRefusal::Unreadable;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(n);
    z.next_out = out;
    z.avail_out = static_cast<uInt>(size);
    int rc = inflate(&z, Z_FINISH);
    bool whole = rc == Z_STREAM_END && z.total_out == size;
    inflateEnd(&z);
    return whole ? ImageRefusal::None : ImageRefusal::Data;
}

// A number of the string-sharing kind: a first byte with the top bit set
// holds the count of bytes (bits 5 and 6) and the top bits of the value
// (bits 0 to 4); else the value is four bytes, most significant first.
bool shared_number(const uint8_t* in, size_t n, size_t& at, uint32_t* value, bool zero_length_allowed) {
    if (at >= n) return false;
    uint8_t head = in[at];
    size_t length = 4;
    uint32_t v = head;
    if (head & 0x80) {
        length = (head >> 5) & 3;
        v = head & 0x1F;
        if (length == 0 && !zero_length_allowed) return false;
        if (length == 0) length = 1;
    }
    if (length > n - at) return false;
    for (size_t i = 1; i < length; ++i) v = v << 8 | in[at + i];
    at += length;
    *value = v;
    return true;
}

// The operand bytes after the tag of each constant kind that the string-
// sharing kind leaves as it is (0: not a constant kind). Dynamic (17) is
// taken at its class-file length.
constexpr uint8_t kConstantLength[21] = {0, 0, 0, 4, 4, 8, 8, 2, 2, 4, 4, 4, 4, 0, 0, 3, 2, 4, 4, 2, 2};
constexpr uint8_t kUtf8 = 1, kLong = 5, kDouble = 6, kSharedString = 23, kSharedDescriptor = 25;

// A descriptor whose class names were split into package and simple name,
// each a text of the strings: the skeleton's every 'L' is followed by the
// next pair.
bool rebuild_descriptor(const std::vector<uint8_t>& strings, const uint8_t* in, size_t n, size_t& at,
                        std::vector<uint8_t>& text) {
    uint32_t skeleton_at = 0, flow_length = 0;
    std::string_view skeleton;
    if (!shared_number(in, n, at, &skeleton_at, true) || !string_at(strings, skeleton_at, &skeleton) ||
        !shared_number(in, n, at, &flow_length, true) || flow_length > n - at)
        return false;
    const uint8_t* flow = in + at;
    size_t flow_at = 0;
    at += flow_length;
    text.clear();
    for (char c : skeleton) {
        text.push_back(static_cast<uint8_t>(c));
        if (c != 'L') continue;
        uint32_t package_at = 0, class_at = 0;
        std::string_view package, simple;
        if (!shared_number(flow, flow_length, flow_at, &package_at, false) ||
            !shared_number(flow, flow_length, flow_at, &class_at, false) || !string_at(strings, package_at, &package) ||
            !string_at(strings, class_at, &simple))
            return false;
        text.insert(text.end(), package.begin(), package.end());
        if (!package.empty()) text.push_back('/');
        text.insert(text.end(), simple.begin(), simple.end());
        if (text.size() > kMaxString) return false;
    }
    return text.size() <= kMaxString;
}

// Undoes the string-sharing kind into the `size` bytes at `out`: the
// constant pool is copied with each shared text put back as a Utf8 constant;
// the rest of the class follows as it is. Each piece is checked before it is
// added, so constants that name one long text many times are refused at the
// declared size, and nothing is written past it.
ImageRefusal unshare_layer(const std::vector<uint8_t>& strings, const uint8_t* in, size_t n, uint8_t* out,
                           size_t size) {
    size_t used = 0;
    auto put = [&](const void* bytes, size_t k) {
        if (k > size - used) return false;
        if (k != 0) std::memcpy(out + used, bytes, k);
        used += k;
        return true;
    };
    if (n < 10 || !put(in, 10)) return ImageRefusal::Data;  // magic, versions, constant count
    uint32_t count = uint32_t{in[8]} << 8 | in[9];
    size_t at = 10;
    std::vector<uint8_t> text;
    for (uint32_t i = 1; i < count; ++i) {
        if (at >= n) return ImageRefusal::Data;
        uint8_t tag = in[at++];
        if (tag == kSharedString || tag == kSharedDescriptor) {
            std::string_view shared;
            if (tag == kSharedString) {
                uint32_t offset = 0;
                if (!shared_number(in, n, at, &offset, true) || !string_at(strings, offset, &shared))
                    return ImageRefusal::Data;
            } else {
                if (!rebuild_descriptor(strings, in, n, at, text)) return ImageRefusal::Data;
                shared = std::string_view(reinterpret_cast<const char*>(text.data()), text.size());
            }
            const uint8_t head[3] = {kUtf8, static_cast<uint8_t>(shared.size() >> 8),
                                     static_cast<uint8_t>(shared.size())};
            if (!put(head, 3) || !put(shared.data(), shared.size())) return ImageRefusal::Data;
            continue;
        }
        size_t length = 0;
        if (tag == kUtf8) {
            if (n - at < 2) return ImageRefusal::Data;
            length = 2 + (size_t{in[at]} << 8 | in[at + 1]);
        } else if (tag < sizeof kConstantLength && kConstantLength[tag] != 0) {
            length = kConstantLength[tag];
            if (tag == kLong || tag == kDouble) ++i;  // two slots
        } else {
            return ImageRefusal::Data;
        }
        if (length > n - at || !put(&tag, 1) || !put(in + at, length)) return ImageRefusal::Data;
        at += length;
    }
    if (!put(in + at, n - at)) return ImageRefusal::Data;
    return used == size ? ImageRefusal::None : ImageRefusal::Data;
}

// Undoes the compression layers of `bytes` in turn, as long as one starts
// with a layer header; each layer's output is a block of the size its header
// declares, and the layer before it is let go. No layer may declare more than
// `most` bytes (the larger of its location's sizes): checked before anything
// is allocated, so that stacked layers never hold more than their location
// was admitted for.
ImageRefusal undo_layers(const ImageIndex& index, uint64_t most, Piece& bytes) {
    Order order{index.big_endian};
    for (int layer = 0; bytes.size >= kLayerLength && order.u4(bytes.data) == kLayerMagic; ++layer) {
        if (layer == kMaxLayers) return ImageRefusal::Header;
        uint64_t compressed = order.u8(bytes.data + 4);
        uint64_t size = order.u8(bytes.data + 12);
        std::string_view kind;
        if (compressed != bytes.size - kLayerLength) return ImageRefusal::Header;
        if (size > most) return ImageRefusal::TooLarge;
        if (!string_at(index.strings, order.u4(bytes.data + 20), &kind)) return ImageRefusal::Header;
        const uint8_t* in = bytes.data + kLayerLength;
        size_t n = bytes.size - kLayerLength;
        bool zip = kind == "zip";
        if (!zip && kind != "compact-cp") return ImageRefusal::Method;
        if (zip && size > kMaxInflateRatio * n + 64) return ImageRefusal::TooLarge;
        auto* out = static_cast<uint8_t*>(obtain_block(static_cast<size_t>(size)));
        if (out == nullptr) return ImageRefusal::TooLarge;
        ImageRefusal outcome = zip ? inflate_layer(in, n, out, static_cast<size_t>(size))
                                   : unshare_layer(index.strings, in, n, out, static_cast<size_t>(size));
        if (outcome != ImageRefusal::None) {
            release_block(out);
            return outcome;
        }
        release_block(bytes.block);
        bytes = Piece{out, static_cast<size_t>(size), out};
    }
    return ImageRefusal::None;
}

}  // namespace

uint8_t* jimage_read_entry(const ZipSource& source, const ImageIndex& index, const ImageEntry& entry,
                           std::vector<uint8_t>& scratch, int32_t* size, ImageRefusal* refusal) {
    *refusal = ImageRefusal::None;
    uint64_t stored = entry.compressed != 0 ? entry.compressed : entry.size;
    if (entry.size > kImageMaxResource || stored > kImageMaxResource) {
        *refusal = ImageRefusal::TooLarge;
        return nullptr;
    }
    if (index.index_size > source.size || entry.offset > source.size - index.index_size ||
        stored > source.size - index.index_size - entry.offset) {
        *refusal = ImageRefusal::Outside;
        return nullptr;
    }
    uint64_t at = index.index_size + entry.offset;
    size_t length = static_cast<size_t>(entry.size);
    uint8_t* bytes = nullptr;
    if (entry.compressed != 0) {
        // Small stored bytes go to the scratch, large ones to a block of their own.
        Piece piece;
        uint8_t* into = nullptr;
        if (stored <= kImageKeptScratch) {
            scratch.resize(static_cast<size_t>(stored));
            into = scratch.data();
        } else {
            into = piece.block = static_cast<uint8_t*>(obtain_block(static_cast<size_t>(stored)));
        }
        piece.data = into;
        piece.size = static_cast<size_t>(stored);
        if (into == nullptr)
            *refusal = ImageRefusal::TooLarge;
        else if (!read_at(source, at, into, piece.size))
            *refusal = ImageRefusal::Unreadable;
        else
            *refusal = undo_layers(index, jimage_entry_weight(entry), piece);
        if (*refusal == ImageRefusal::None && piece.size != length) *refusal = ImageRefusal::Data;
        if (*refusal == ImageRefusal::None && piece.block == nullptr) {
            // No layer undone: the stored bytes are the class.
            piece.block = static_cast<uint8_t*>(obtain_block(length));
            if (piece.block == nullptr)
                *refusal = ImageRefusal::TooLarge;
            else if (length != 0)
                std::memcpy(piece.block, piece.data, length);
        }
        if (*refusal == ImageRefusal::None) std::swap(bytes, piece.block);
        release_block(piece.block);
    } else {
        bytes = static_cast<uint8_t*>(obtain_block(length));
        if (bytes == nullptr) {
            *refusal = ImageRefusal::TooLarge;
        } else if (!read_at(source, at, bytes, length)) {
            release_block(bytes);
            bytes = nullptr;
            *refusal = ImageRefusal::Unreadable;
        }
    }
    if (bytes != nullptr) *size = static_cast<int32_t>(length);
    return bytes;
}
