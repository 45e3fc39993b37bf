/*
 * Turns constant-pool data into printable text: modified UTF-8 becomes 16-bit units or single
 * output bytes, descriptors become source-style type names, and number entries become values or
 * digits. Both UTF-8 paths share one decoding step, which reports a bad sequence as zero bytes
 * taken. A pool lookup and a text filter replace bad indexes and absent texts, so callers can
 * chain them without tests of their own. type_name and long_to_decimal each return a pointer into
 * a static buffer, so a result must be used or copied before the same function is called again.
 */
#include "listing/text.h"

#include <bit>
#include <cstring>
#include <functional>

#include "listing/output.h"

namespace {

// One step of the decoder: the unit at `p` and how many bytes it took, or 0
// bytes for a bad sequence. The first continuation test that fails stops the
// step, so nothing past a NUL is ever read.
struct Step {
    uint16_t unit;
    uint8_t bytes;
};

// C3 A9 gives 3 << 6 | 0x29 = 0xE9 in two bytes. C0 80 gives unit 0 in two bytes, which keeps an
// embedded zero apart from the one-byte terminator. A stray continuation byte or a lead of F0 and
// above matches no form and is bad.
inline Step decode_one(const unsigned char* p) {
    unsigned b1 = p[0];
    if (b1 < 0x80) return {static_cast<uint16_t>(b1), 1};
    if ((b1 & 0xE0) == 0xC0) {
        unsigned b2 = p[1];
        if ((b2 & 0xC0) != 0x80) return {0, 0};
        return {static_cast<uint16_t>((b1 & 0x1F) << 6 | (b2 & 0x3F)), 2};
    }
    if ((b1 & 0xF0) == 0xE0) {
        unsigned b2 = p[1];
        if ((b2 & 0xC0) != 0x80) return {0, 0};
        unsigned b3 = p[2];
        if ((b3 & 0xC0) != 0x80) return {0, 0};
        return {static_cast<uint16_t>((b1 & 0x0F) << 12 | (b2 & 0x3F) << 6 | (b3 & 0x3F)), 3};
    }
    return {0, 0};
}

// A sequence may begin only below this offset; every class-file text is shorter.
constexpr size_t kLastSequenceStart = 0xFFFF;

}  // namespace

int32_t decode_modified_utf8(const char* text, uint16_t* units, size_t capacity) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t offset = 0;
    int32_t count = 0;
    int32_t result = -1;
    for (;;) {
        // The terminator is tested before the limits, so a text that exactly fills the array still
        // succeeds: capacity 4 holds three units and the closing 0. On failure the units decoded
        // so far stay, also closed by 0, and the result is -1.
        if (p[offset] == 0) {
            result = count;
            break;
        }
        if (offset >= kLastSequenceStart || static_cast<size_t>(count) + 1 >= capacity) break;
        Step s = decode_one(p + offset);
        if (s.bytes == 0) break;
        units[count++] = s.unit;
        offset += s.bytes;
    }
    units[count] = 0;
    return result;
}

void print_pool_text(uint32_t /*length*/, const char* text) {
    if (text == nullptr) {
        out_str(text);
        return;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    // Sequences may begin only before `end`: the terminator or the last start.
    size_t end = strnlen(text, kLastSequenceStart);
    size_t offset = 0;
    for (;;) {
        // Runs of plain ASCII go out in one copy; they are found eight bytes
        // at a time.
        size_t run_end = offset;
        while (end - run_end >= 8) {
            uint64_t word;
            std::memcpy(&word, p + run_end, 8);
            // The mask tests the top bit of all eight bytes at once, whatever the byte order; the
            // byte loop below then finds the exact end of the run.
            if (word & 0x8080808080808080u) break;
            run_end += 8;
        }
        while (run_end < end && p[run_end] < 0x80) ++run_end;
        out_write(text + offset, run_end - offset);
        offset = run_end;
        if (offset >= end) return;
        Step s = decode_one(p + offset);
        // Output is one byte per unit, so the text ends at the first unit that is zero or does not
        // fit in a byte.
        if (s.bytes == 0 || s.unit == 0 || s.unit > 0xFF) return;
        out_char(static_cast<char>(s.unit));
        offset += s.bytes;
    }
}

namespace {

struct BaseType {
    char code;
    const char* name;
};
constexpr BaseType kBaseTypes[] = {
    {'B', "byte"}, {'C', "char"}, {'D', "double"}, {'F', "float"},   {'I', "int"},
    {'J', "long"}, {'S', "short"}, {'V', "void"},  {'Z', "boolean"},
};

char g_type_name[kTypeNameLimit + 1];

}  // namespace

const char* type_name(const char* descriptor) {
    size_t n = 0;
    auto put = [&](const char* s, size_t len) {
        if (len > kTypeNameLimit - n) len = kTypeNameLimit - n;
        std::memcpy(g_type_name + n, s, len);
        n += len;
    };
    if (descriptor == nullptr) descriptor = "";
    size_t dims = 0;
    while (descriptor[dims] == '[') ++dims;
    const char* base = descriptor + dims;
    const char* primitive = nullptr;
    // Only the first character is compared, so a pointer into the middle of a descriptor works:
    // "I[J)V" reads as int.
    for (const BaseType& t : kBaseTypes)
        if (*base == t.code) primitive = t.name;
    if (primitive != nullptr) {
        put(primitive, std::strlen(primitive));
    } else {
        if (*base == 'L') ++base;
        // Only as much of the name as can still show is scanned.
        size_t len = 0;
        while (len < kTypeNameLimit - n && base[len] != ';' && base[len] != 0) ++len;
        size_t start = n;
        put(base, len);
        for (size_t i = start; i < n; ++i)
            if (g_type_name[i] == '/') g_type_name[i] = '.';
    }
    // Dimensions counted in front are written behind: "[[Ljava/lang/String;" becomes
    // "java.lang.String[][]". The limit test also ends the loop early for a very long run of '['.
    for (size_t i = 0; i < dims && n < kTypeNameLimit; ++i) put("[]", 2);
    g_type_name[n] = 0;
    return g_type_name;
}

// At the end of the text the pointer comes back unmoved, so a walk cannot step past the
// terminator.
const char* skip_parameter_type(const char* p) {
    while (*p == '[') ++p;
    if (*p == 'L') {
        const char* semicolon = std::strchr(p, ';');
        return semicolon ? semicolon + 1 : p + std::strlen(p);
    }
    return *p ? p + 1 : p;
}

const char* long_to_decimal(int64_t value) {
    static char buffer[63];
    char* p = buffer + sizeof buffer - 1;
    *p = 0;
    // Negating in unsigned arithmetic keeps the smallest int64_t defined, as its magnitude, 2^63,
    // has no signed form.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) *--p = '-';
    return p;
}

// The second word is the high half: second 1 and first 0 make 4294967296.
int64_t long_value(const PoolEntry& e) {
    return static_cast<int64_t>(static_cast<uint64_t>(e.second) << 32 | e.first);
}

double double_value(const PoolEntry& e) {
    return std::bit_cast<double>(static_cast<uint64_t>(e.second) << 32 | e.first);
}

double float_value(const PoolEntry& e) { return std::bit_cast<float>(e.first); }

namespace {

// True when `value` is a number's own word inside the pool array, not a text.
bool is_number_value(const ClassModel* model, const char* value) {
    const char* begin = reinterpret_cast<const char*>(model->pool);
    const char* end = reinterpret_cast<const char*>(model->pool + model->pool_count);
    // The function objects give a total order even for pointers into unrelated arrays, which the
    // built-in operators do not promise.
    return value != nullptr && std::greater_equal<const char*>()(value, begin) && std::less<const char*>()(value, end);
}

}  // namespace

const char* shown_text(const ClassModel* model, const char* value) {
    if (value == nullptr) return "(null)";
    if (is_number_value(model, value)) return "";
    return value;
}

const PoolEntry& pool_entry_at(const ClassModel* model, uint32_t index) {
    static const PoolEntry kEmptySlot{};
    return index < model->pool_count ? model->pool[index] : kEmptySlot;
}

namespace {

constexpr const char* kMethodHandleKinds[10] = {
    nullptr,         "getField",      "getStatic",     "putField",         "putStatic",
    "invokeVirtual", "invokeStatic",  "invokeSpecial", "newInvokeSpecial", "invokeInterface",
};

}  // namespace

const char* method_handle_kind_name(uint32_t kind) {
    const char* name = kind < 10 ? kMethodHandleKinds[kind] : nullptr;
    return name != nullptr ? name : "unknown";
}
