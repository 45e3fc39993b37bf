// A bounded reader over untrusted bytes: big-endian for class files,
// little-endian for zip archives.
//
// Every read checks what remains first. Once a read fails the reader stays
// failed, every later read returns 0 and moves nothing, so a caller can read a
// whole record and look at `failed` once.
#pragma once

#include <cstddef>
#include <cstdint>

// Big-endian numbers at a place the caller has already bounds-checked.
inline uint32_t u2_at(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
inline uint32_t u4_at(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

struct ByteReader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool failed = false;

    ByteReader(const uint8_t* d, size_t n) : data(d), size(n) {}

    size_t remaining() const { return failed ? 0 : size - pos; }

    bool need(size_t n) {
        if (failed || n > size - pos) {
            failed = true;
            return false;
        }
        return true;
    }
    uint8_t u1() {
        if (!need(1)) return 0;
        return data[pos++];
    }
    uint16_t u2() {
        if (!need(2)) return 0;
        uint16_t v = static_cast<uint16_t>(u2_at(data + pos));
        pos += 2;
        return v;
    }
    uint32_t u4() {
        if (!need(4)) return 0;
        uint32_t v = u4_at(data + pos);
        pos += 4;
        return v;
    }
    // Little-endian numbers, as the zip format stores them.
    uint16_t le2() {
        if (!need(2)) return 0;
        uint16_t v = static_cast<uint16_t>(data[pos] | data[pos + 1] << 8);
        pos += 2;
        return v;
    }
    uint32_t le4() {
        uint32_t low = le2();
        return low | static_cast<uint32_t>(le2()) << 16;
    }
    uint64_t le8() {
        uint64_t low = le4();
        return low | static_cast<uint64_t>(le4()) << 32;
    }
    // Steps over n bytes and returns where they start (nullptr on failure).
    const uint8_t* skip(size_t n) {
        if (!need(n)) return nullptr;
        const uint8_t* p = data + pos;
        pos += n;
        return p;
    }
};
