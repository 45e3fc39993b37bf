// A small writer of runtime images (lib/modules) for the image tests: the
// header, the redirect table, the offsets, the locations and the strings laid
// down as the format has them, then the resources, with where each part
// starts, so that a test can damage exactly one field. Compression layers
// are made by hand too (layer()).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct BuiltImage {
    std::vector<uint8_t> bytes;
    size_t redirect_at = 0, offsets_at = 0, locations_at = 0, strings_at = 0, index_size = 0;
    std::vector<size_t> location;  // where each resource's location starts, in the locations table
    std::vector<size_t> data;      // where each resource's bytes start in the image
};

// Header fields, from the start of the image.
namespace imagefield {
constexpr size_t kVersion = 4, kTableLength = 16, kLocationsSize = 20, kStringsSize = 24, kHeader = 28;
}

struct ImageBuilder {
    bool big = false;                 // the byte order of the image's numbers
    std::vector<uint8_t> strings{0};  // offset 0: the empty text
    std::map<std::string, uint32_t, std::less<>> interned;

    static constexpr uint64_t kPlaced = UINT64_MAX;
    struct Resource {
        uint32_t module, parent, base, extension;
        std::vector<uint8_t> stored;
        uint64_t compressed, size;
        uint64_t offset = kPlaced;  // of its bytes from the end of the index; kPlaced: where they are put
    };
    std::vector<Resource> resources;
    size_t empty_slots = 0;  // slots of the offsets table left empty after the resources

    // The offset of a text in the strings table (0 for the empty text).
    uint32_t text(std::string_view s) {
        if (s.empty()) return 0;
        auto found = interned.find(s);
        if (found != interned.end()) return found->second;
        auto at = static_cast<uint32_t>(strings.size());
        strings.insert(strings.end(), s.begin(), s.end());
        strings.push_back(0);
        interned.emplace(std::string(s), at);
        return at;
    }

    // A resource stored as it is; an empty module or parent is left out of
    // its location, as jlink leaves them out.
    void add(std::string_view module, std::string_view parent, std::string_view base, std::string_view extension,
             std::vector<uint8_t> bytes) {
        uint64_t size = bytes.size();
        resources.push_back({text(module), text(parent), text(base), text(extension), std::move(bytes), 0, size});
    }
    // A resource whose stored bytes are compression layers (layer()) that
    // undo to `size` bytes.
    void add_compressed(std::string_view module, std::string_view parent, std::string_view base,
                        std::vector<uint8_t> stored, uint64_t size) {
        uint64_t compressed = stored.size();
        resources.push_back(
            {text(module), text(parent), text(base), text("class"), std::move(stored), compressed, size});
    }

    void put4(std::vector<uint8_t>& out, uint32_t v) const {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (big ? 24 - 8 * i : 8 * i)));
    }
    void put8(std::vector<uint8_t>& out, uint64_t v) const {
        put4(out, static_cast<uint32_t>(big ? v >> 32 : v));
        put4(out, static_cast<uint32_t>(big ? v : v >> 32));
    }
    void set4(std::vector<uint8_t>& out, size_t at, uint32_t v) const {
        std::vector<uint8_t> four;
        put4(four, v);
        for (int i = 0; i < 4; ++i) out[at + i] = four[i];
    }

    // A compression layer: the 29-byte header naming `kind`, then `body`.
    std::vector<uint8_t> layer(std::string_view kind, uint64_t size, const std::vector<uint8_t>& body) {
        std::vector<uint8_t> out;
        put4(out, 0xCAFEFAFA);
        put8(out, body.size());
        put8(out, size);
        put4(out, text(kind));
        put4(out, 0xFFFFFFFF);
        out.push_back(0);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

    BuiltImage build() const {
        BuiltImage image;
        // Locations: one empty location first, since offset 0 marks an empty slot.
        std::vector<uint8_t> locations{0};
        std::vector<uint64_t> content;
        uint64_t content_size = 0;
        for (const Resource& r : resources) {
            content.push_back(content_size);
            content_size += r.stored.size();
        }
        for (size_t i = 0; i < resources.size(); ++i) {
            const Resource& r = resources[i];
            image.location.push_back(locations.size());
            uint64_t offset = r.offset == kPlaced ? content[i] : r.offset;
            const uint64_t values[8] = {0, r.module, r.parent, r.base, r.extension, offset, r.compressed, r.size};
            for (unsigned kind = 1; kind < 8; ++kind) {
                uint64_t v = values[kind];
                if (v == 0) continue;
                int n = 0;
                while (n < 7 && (v >> (8 * (n + 1))) != 0) ++n;
                locations.push_back(static_cast<uint8_t>(kind << 3 | n));
                for (int k = n; k >= 0; --k) locations.push_back(static_cast<uint8_t>(v >> (8 * k)));
            }
            locations.push_back(0);
        }
        uint32_t table = static_cast<uint32_t>(resources.size() + empty_slots);
        std::vector<uint8_t>& out = image.bytes;
        put4(out, 0xCAFEDADA);
        put4(out, 1u << 16);
        put4(out, 0);
        put4(out, static_cast<uint32_t>(resources.size()));
        put4(out, table);
        put4(out, static_cast<uint32_t>(locations.size()));
        put4(out, static_cast<uint32_t>(strings.size()));
        image.redirect_at = out.size();
        for (uint32_t i = 0; i < table; ++i) put4(out, 0);  // no lookups by name here
        image.offsets_at = out.size();
        for (uint32_t i = 0; i < table; ++i)
            put4(out, i < resources.size() ? static_cast<uint32_t>(image.location[i]) : 0);
        image.locations_at = out.size();
        out.insert(out.end(), locations.begin(), locations.end());
        image.strings_at = out.size();
        out.insert(out.end(), strings.begin(), strings.end());
        image.index_size = out.size();
        for (const Resource& r : resources) {
            image.data.push_back(out.size());
            out.insert(out.end(), r.stored.begin(), r.stored.end());
        }
        return image;
    }
};

// A number as the string-sharing kind writes it: below 2^29 in one to three
// bytes whose first carries the top bit and the count, else four bytes.
inline std::vector<uint8_t> shared_number(uint32_t v) {
    int width = 32;
    while (width > 0 && ((v >> (width - 1)) & 1) == 0) --width;
    int size = (width + 2) / 8 + 1 < 4 ? (width + 2) / 8 + 1 : 4;
    std::vector<uint8_t> out;
    for (int i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(v >> ((size - i - 1) * 8)));
    if (size < 4) out[0] |= static_cast<uint8_t>(0x80 | size << 5);
    return out;
}

// A shared text of the string-sharing kind: its tag, then the text's offset
// in the strings.
inline void append_shared_string(std::vector<uint8_t>& out, uint32_t text) {
    out.push_back(23);
    std::vector<uint8_t> number = shared_number(text);
    out.insert(out.end(), number.begin(), number.end());
}

// A zlib stream (header, deflate data, Adler-32), as the "zip" kind holds it.
inline std::vector<uint8_t> zlib_stream(const std::vector<uint8_t>& data) {
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(length);
    compress2(out.data(), &length, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
    out.resize(length);
    return out;
}
