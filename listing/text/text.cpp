#include "listing/text/text.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>

#include "listing/text/descriptor.h"
#include "listing/text/java_number.h"
#include "listing/text/output.h"

namespace {

// One step of the decoder: the unit at `p` and how many bytes it took, or 0
// bytes for a bad sequence. The first continuation test that fails stops the
// step, so nothing past a NUL is ever read.
struct Step {
    uint16_t unit;
    uint8_t bytes;
};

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

void print_pool_text(Listing& lst, uint32_t length, const char* text) {
    if (text == nullptr) {
        out_str(lst.out, text);
        return;
    }
    if (krelx_listing(lst)) return out_escaped(lst.out, text, length == kTextToTerminator ? std::strlen(text) : length);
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
            if (word & 0x8080808080808080u) break;
            run_end += 8;
        }
        while (run_end < end && p[run_end] < 0x80) ++run_end;
        out_write(lst.out, text + offset, run_end - offset);
        offset = run_end;
        if (offset >= end) return;
        Step s = decode_one(p + offset);
        if (s.bytes == 0 || s.unit == 0 || s.unit > 0xFF) return;
        out_char(lst.out, static_cast<char>(s.unit));
        offset += s.bytes;
    }
}

namespace {

struct BaseType {
    char code;
    std::string_view name;  // a literal: its data() is NUL-terminated
};
constexpr BaseType kBaseTypes[] = {
    {'B', "byte"}, {'C', "char"},  {'D', "double"}, {'F', "float"},   {'I', "int"},
    {'J', "long"}, {'S', "short"}, {'V', "void"},   {'Z', "boolean"},
};

const BaseType* base_type(char code) {
    for (const BaseType& t : kBaseTypes)
        if (code == t.code) return &t;
    return nullptr;
}

}  // namespace

void out_quoted(Output& out, const char* text, size_t length) {
    out_char(out, '"');
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != '"') continue;
        out_escaped(out, text + start, i - start);
        out_lit(out, "\\\"");
        start = i + 1;
    }
    out_escaped(out, text + start, length - start);
    out_char(out, '"');
}

const char* base_type_name(char code) {
    const BaseType* t = base_type(code);
    return t != nullptr ? t->name.data() : nullptr;
}

void print_type_name(Listing& lst, const char* descriptor) {
    if (descriptor == nullptr) return out_lit(lst.out, "(null)");
    if (!krelx_listing(lst)) return out_str(lst.out, type_name(lst, descriptor));
    out_type_name(lst.out, descriptor);
}

void print_method_head(Listing& lst, const ClassModel* model, const char* name, const char* descriptor) {
    print_type_name(lst, descriptor_result(descriptor));
    out_char(lst.out, ' ');
    out_model_text(lst, model, name);
    out_char(lst.out, '(');
    DescriptorParameter parameter;
    for (ParameterWalk walk = descriptor_parameters(descriptor); next_parameter(walk, parameter);) {
        if (!parameter.opens) out_lit(lst.out, ", ");
        print_type_name(lst, parameter.type);
    }
}

void out_type_name(Output& out, const char* descriptor) {
    if (descriptor == nullptr) return;
    // A descriptor is one pool text of at most 65535 bytes, so the name is
    // never cut here (type_name's whole limit is not reached either).
    size_t dims = 0;
    while (descriptor[dims] == '[') ++dims;
    const char* base = descriptor + dims;
    if (const BaseType* primitive = *base != 0 ? base_type(*base) : nullptr) {
        out_write(out, primitive->name.data(), primitive->name.size());
    } else {
        if (*base == 'L') ++base;
        size_t len = 0;
        while (base[len] != ';' && base[len] != 0) ++len;
        out_escaped(out, base, len, true);
    }
    for (size_t i = 0; i < dims; ++i) out_lit(out, "[]");
}

const char* type_name(Listing& lst, const char* descriptor, size_t limit) {
    if (limit > kWholeTypeNameLimit) limit = kWholeTypeNameLimit;
    char* const name = lst.scratch.type_name.get();
    size_t n = 0;
    auto put = [&](const char* s, size_t len) {
        if (len > limit - n) len = limit - n;
        std::memcpy(name + n, s, len);
        n += len;
    };
    if (descriptor == nullptr) descriptor = "";
    size_t dims = 0;
    while (descriptor[dims] == '[') ++dims;
    const char* base = descriptor + dims;
    if (const BaseType* primitive = *base != 0 ? base_type(*base) : nullptr) {
        put(primitive->name.data(), primitive->name.size());
    } else {
        if (*base == 'L') ++base;
        // Only as much of the name as can still show is scanned.
        size_t len = 0;
        while (len < limit - n && base[len] != ';' && base[len] != 0) ++len;
        size_t start = n;
        put(base, len);
        for (size_t i = start; i < n; ++i)
            if (name[i] == '/') name[i] = '.';
    }
    for (size_t i = 0; i < dims && n < limit; ++i) put("[]", 2);
    name[n] = 0;
    return name;
}

const char* long_to_decimal(Listing& lst, int64_t value) {
    char* p = lst.scratch.decimal + sizeof lst.scratch.decimal - 1;
    *p = 0;
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) *--p = '-';
    return p;
}

int64_t long_value(const PoolEntry& e) { return static_cast<int64_t>(static_cast<uint64_t>(e.second) << 32 | e.first); }

double double_value(const PoolEntry& e) {
    return std::bit_cast<double>(static_cast<uint64_t>(e.second) << 32 | e.first);
}

double float_value(const PoolEntry& e) { return std::bit_cast<float>(e.first); }

size_t format_floating(const Listing& lst, const PoolEntry& e, char* out) {
    static_assert(kFloatingTextCapacity >= kJavaNumberCapacity);
    if (e.tag != PoolTag::Float && e.tag != PoolTag::Double) return 0;
    if (krelx_listing(lst))
        return e.tag == PoolTag::Float ? format_java_float_bits(e.first, out)
                                       : format_java_double_bits(static_cast<uint64_t>(e.second) << 32 | e.first, out);
    int n = std::snprintf(out, kFloatingTextCapacity, "%g", e.tag == PoolTag::Float ? float_value(e) : double_value(e));
    if (n < 0) return 0;
    return static_cast<size_t>(n) < kFloatingTextCapacity ? static_cast<size_t>(n) : kFloatingTextCapacity - 1;
}

namespace {

// True when `value` is a number's own word inside the pool array, not a text.
bool is_number_value(const ClassModel* model, const char* value) {
    const char* begin = reinterpret_cast<const char*>(model->pool);
    const char* end = reinterpret_cast<const char*>(model->pool + model->pool_count);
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
    nullptr,         "getField",     "getStatic",     "putField",         "putStatic",
    "invokeVirtual", "invokeStatic", "invokeSpecial", "newInvokeSpecial", "invokeInterface",
};

}  // namespace

const char* method_handle_kind_name(uint32_t kind) {
    const char* name = kind < 10 ? kMethodHandleKinds[kind] : nullptr;
    return name != nullptr ? name : "unknown";
}

namespace {

// The characters above U+007F that out_escaped writes as \uXXXX (those past
// U+FFFF as the two units of their surrogate pair): the C1 controls, the
// line and paragraph separators, the surrogates that are not part of a
// pair, the noncharacters and the invisible format characters (Unicode's
// general category Cf, the bidirectional controls among them).
struct EscapedRange {
    uint32_t first, last;
};
constexpr EscapedRange kFormatChars[] = {
#include "listing/text/format_chars.inc"
};
constexpr EscapedRange kOtherEscaped[] = {
    {0x0080, 0x009F},  // C1 controls (0x9B is a terminal's CSI)
    {0x2028, 0x2029},  // line and paragraph separators
    {0xD800, 0xDFFF},  // surrogates that are not part of a pair
    {0xFDD0, 0xFDEF},  // the noncharacters that are not the last two of a plane
};

// True for the last two code points of each plane, U+FFFE, U+FFFF,
// U+1FFFE ... U+10FFFF: the other noncharacters.
constexpr bool plane_end(uint32_t c) { return (c & 0xFFFE) == 0xFFFE; }

// One bit per character below U+10000: set when out_escaped escapes it, so
// that a two- or three-byte character costs one look-up.
constexpr size_t kUnitWords = 0x10000 / 64;
constexpr auto kEscapedUnits = [] {
    std::array<uint64_t, kUnitWords> bits{};
    auto mark = [&](const EscapedRange& r) {
        for (uint32_t c = r.first; c <= r.last && c < 0x10000; ++c) bits[c >> 6] |= uint64_t{1} << (c & 63);
    };
    for (const EscapedRange& r : kFormatChars) mark(r);
    for (const EscapedRange& r : kOtherEscaped) mark(r);
    mark({0xFFFE, 0xFFFF});  // the end of this plane (plane_end)
    return bits;
}();

inline bool escaped_unit(uint32_t unit) { return (kEscapedUnits[unit >> 6] >> (unit & 63) & 1) != 0; }

// The same for a character past U+FFFF (a surrogate pair joined).
inline bool escaped_supplementary(uint32_t c) {
    if (plane_end(c)) return true;
    for (const EscapedRange& r : kFormatChars)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// "\\uXXXX" at d; returns the end.
inline char* put_unit_escape(char* d, uint32_t unit) {
    d[0] = '\\';
    d[1] = 'u';
    d[2] = kHexDigits[unit >> 12 & 15];
    d[3] = kHexDigits[unit >> 8 & 15];
    d[4] = kHexDigits[unit >> 4 & 15];
    d[5] = kHexDigits[unit & 15];
    return d + 6;
}

// A character past U+FFFF at d, as its four UTF-8 bytes or, escaped, as the
// two \uXXXX of its surrogate pair; returns the end.
constexpr size_t kMostPerSupplementary = 12;
inline char* put_supplementary(char* d, uint32_t c) {
    if (escaped_supplementary(c)) {
        d = put_unit_escape(d, 0xD800 + ((c - 0x10000) >> 10));
        return put_unit_escape(d, 0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    d[0] = static_cast<char>(0xF0 | c >> 18);
    d[1] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
    d[2] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    d[3] = static_cast<char>(0x80 | (c & 0x3F));
    return d + 4;
}

// A backslash and `c` at d; returns the end.
inline char* put_pair(char* d, char c) {
    d[0] = '\\';
    d[1] = c;
    return d + 2;
}

// "\\xHH" at d; returns the end.
inline char* put_byte_escape(char* d, uint8_t byte) {
    d[0] = '\\';
    d[1] = 'x';
    d[2] = kHexDigits[byte >> 4];
    d[3] = kHexDigits[byte & 15];
    return d + 4;
}

// How out_escaped takes an ASCII byte: copied as it stands (printable ASCII
// but the backslash), a slash (copied, or '.' when dotted), or escaped.
namespace ByteWay {
enum : uint8_t { Copied, Slash, EscapedByte, NotAscii };
}  // namespace ByteWay
constexpr auto kByteWays = [] {
    std::array<uint8_t, 256> ways{};
    for (size_t b = 0; b < 256; ++b)
        ways[b] = b >= 0x80                            ? ByteWay::NotAscii
                  : b < 0x20 || b == 0x7F || b == '\\' ? ByteWay::EscapedByte
                  : b == '/'                           ? ByteWay::Slash
                                                       : ByteWay::Copied;
    return ways;
}();

inline bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u, kLows = 0x7F7F7F7F7F7F7F7Fu;

// The high bit of each byte of `w` that is 0, and of no other.
inline uint64_t zero_bytes(uint64_t w) { return ~(((w & kLows) + kLows) | w | kLows); }

// True when all eight bytes of `w` are printable ASCII but the backslash
// (the slash included: the caller turns it into '.' when dotted).
inline bool plain_word(uint64_t w) {
    uint64_t below_space = (w - 0x20 * kOnes) & ~w & kHighs;  // some byte under 0x20
    uint64_t high_or_del = (w | (w + kOnes)) & kHighs;        // some byte 0x7F and above
    return (below_space | high_or_del | zero_bytes(w ^ ('\\' * kOnes))) == 0;
}

// Every '/' of a plain word as '.' (the two differ in the lowest bit).
inline uint64_t dotted_word(uint64_t w) { return w ^ (zero_bytes(w ^ ('/' * kOnes)) >> 7); }

// Moves the plain bytes at p[i..end) to d sixteen at a time, as far as they
// go in whole vectors; returns the new d and advances i. Where the compiler
// offers vectors of bytes (GCC and Clang, on any target); elsewhere the
// words below do the same eight at a time.
inline char* plain_vectors(const unsigned char* p, size_t& i, size_t end, char* d, bool dotted) {
#if defined(__GNUC__) || defined(__clang__)
    typedef unsigned char Bytes __attribute__((vector_size(16)));
    while (end - i >= sizeof(Bytes)) {
        Bytes v;
        std::memcpy(&v, p + i, sizeof v);
        auto unplain = (v < 0x20) | (v >= 0x7F) | (v == '\\');
        uint64_t halves[2];
        std::memcpy(halves, &unplain, sizeof halves);
        if (dotted) v ^= (v == '/') & 1;
        std::memcpy(d, &v, sizeof v);
        if ((halves[0] | halves[1]) != 0) {
            // The plain bytes before the first that is not stay written.
            if constexpr (std::endian::native == std::endian::little) {
                size_t plain = halves[0] != 0 ? std::countr_zero(halves[0]) / 8 : 8 + std::countr_zero(halves[1]) / 8;
                d += plain;
                i += plain;
            }
            break;
        }
        d += sizeof v;
        i += sizeof v;
    }
#else
    (void)p, (void)i, (void)end, (void)dotted;
#endif
    return d;
}

// What one input byte may become at most ("\\u0001" for one byte), and the
// most one step writes: a plain word, or one character of up to 6 input bytes.
constexpr size_t kMostPerByte = 6;
constexpr size_t kEscapeStep = 8;

// One character of `length - i` bytes at p + i that is not plain ASCII,
// written at d; returns the end and advances i.
inline char* put_escaped(char* d, const unsigned char* p, size_t& i, size_t length) {
    unsigned b = p[i];
    if (b < 0x80) {
        switch (b) {
            case '\\': d = put_pair(d, '\\'); break;
            case '\n': d = put_pair(d, 'n'); break;
            case '\t': d = put_pair(d, 't'); break;
            case '\r': d = put_pair(d, 'r'); break;
            case 0: d = put_byte_escape(d, 0); break;  // a raw 00 is never well-formed
            default: d = put_unit_escape(d, b); break;
        }
        ++i;
        return d;
    }
    if ((b & 0xE0) == 0xC0 && i + 1 < length && continuation(p[i + 1])) {
        uint32_t unit = (b & 0x1F) << 6 | (p[i + 1] & 0x3F);
        if (unit >= 0x80 || unit == 0) {              // C0 80 is U+0000; other short forms are not
            if (unit < 0x80 || escaped_unit(unit)) {  // U+0000, or a character of the table
                d = put_unit_escape(d, unit);
            } else {
                d[0] = static_cast<char>(b);
                d[1] = static_cast<char>(p[i + 1]);
                d += 2;
            }
            i += 2;
            return d;
        }
    } else if ((b & 0xF0) == 0xE0 && i + 2 < length && continuation(p[i + 1]) && continuation(p[i + 2])) {
        uint32_t unit = (b & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
        if (unit >= 0x800) {
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 5 < length && p[i + 3] == 0xED && (p[i + 4] & 0xF0) == 0xB0 &&
                continuation(p[i + 5])) {
                // A surrogate pair: one character, four UTF-8 bytes.
                uint32_t low = 0xD000 | (p[i + 4] & 0x3F) << 6 | (p[i + 5] & 0x3F);
                i += 6;
                return put_supplementary(d, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            }
            if (escaped_unit(unit)) {
                d = put_unit_escape(d, unit);
            } else {
                std::memcpy(d, p + i, 3);
                d += 3;
            }
            i += 3;
            return d;
        }
    }
    ++i;
    return put_byte_escape(d, static_cast<uint8_t>(b));
}

}  // namespace

// Writes straight into the output buffer, reading each byte of the text
// once: plain bytes are moved eight at a time, the others looked up in a
// table. The room is checked once per run of the text that surely fits
// (all of a text that is not longer than the buffer's free room allows),
// not once per step.
void out_escaped(Output& out, const char* text, size_t length, bool dotted) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        if (out.capacity - out.used < kEscapeStep + kMostPerByte) out_flush(out);
        // A step that starts before `end` ends within the buffer.
        size_t fits = (out.capacity - out.used - kEscapeStep) / kMostPerByte;
        size_t end = length - i <= fits ? length : i + fits;
        char* const base = out.bytes;
        char* d = base + out.used;
        while (i < end) {
            // A vector that ends within the pass writes no more than it reads.
            d = plain_vectors(p, i, end, d, dotted);
            if (i >= end) break;
            if (length - i >= 8) {
                uint64_t word;
                std::memcpy(&word, p + i, 8);
                if (plain_word(word)) {
                    if (dotted) word = dotted_word(word);
                    std::memcpy(d, &word, 8);
                    d += 8;
                    i += 8;
                    continue;
                }
            } else if (std::endian::native == std::endian::little && length >= 8) {
                // The last bytes of a longer text: the word that ends with
                // the text, its first bytes (already written) shifted out.
                uint64_t word;
                std::memcpy(&word, p + length - 8, 8);
                if (plain_word(word)) {
                    if (dotted) word = dotted_word(word);
                    word >>= 8 * (8 - (length - i));
                    std::memcpy(d, &word, 8);  // the bytes past the text's are overwritten later or unused
                    d += length - i;
                    i = length;
                    continue;
                }
            }
            unsigned char b = p[i];
            switch (kByteWays[b]) {
                case ByteWay::Copied:
                    *d++ = static_cast<char>(b);
                    ++i;
                    break;
                case ByteWay::Slash:
                    *d++ = dotted ? '.' : '/';
                    ++i;
                    break;
                default: d = put_escaped(d, p, i, length); break;
            }
        }
        out.used = static_cast<size_t>(d - base);
    }
}

void out_supplementary(Output& out, uint32_t c) {
    char shown[kMostPerSupplementary];
    out_write(out, shown, static_cast<size_t>(put_supplementary(shown, c) - shown));
}

void out_listed_text(Listing& lst, const char* text) {
    if (!krelx_listing(lst)) return out_str(lst.out, text);
    if (text == nullptr) text = "(null)";
    out_escaped(lst.out, text, std::strlen(text));
}

void out_model_text(Listing& lst, const ClassModel* model, const char* value) {
    out_listed_text(lst, shown_text(model, value));
}
