// The JSON strings of the class's texts: modified UTF-8 decoded into UTF-8.
#include <array>

#include "listing/json/json.h"
#include "listing/text/output.h"

namespace {

// The bytes copied as they stand in a run: printable ASCII but '"' and '\\'.
constexpr std::array<bool, 256> kPlain = [] {
    std::array<bool, 256> plain{};
    for (unsigned b = 0x20; b < 0x7F; ++b) plain[b] = b != '"' && b != '\\';
    return plain;
}();

bool continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

void out_unit(Output& out, uint32_t unit) {
    out_lit(out, "\\u");
    out_hex4(out, static_cast<uint16_t>(unit));
}

// A byte that is no part of a well-formed sequence: U+DC00 plus the byte.
void out_undecodable(Output& out, uint8_t b) { out_unit(out, 0xDC00u + b); }

void out_ascii_escape(Output& out, uint8_t b) {
    switch (b) {
        case '"': return out_lit(out, "\\\"");
        case '\\': return out_lit(out, "\\\\");
        case '\n': return out_lit(out, "\\n");
        case '\t': return out_lit(out, "\\t");
        case '\r': return out_lit(out, "\\r");
        default: return out_unit(out, b);  // the other C0 controls
    }
}

// The three-byte form of `c` at p, a surrogate: joined with a low one that
// follows into one four-byte character, else written as U+FFFD. (Its own
// \uXXXX escape would be read with a \uDCXX of an undecodable byte after it
// as one character, and some readers refuse a high one alone.) Returns the
// bytes taken.
size_t out_surrogate(Output& out, const uint8_t* p, const uint8_t* end, uint32_t c, bool& clean) {
    if (c <= 0xDBFF && end - p >= 6 && p[3] == 0xED && continuation(p[4]) && continuation(p[5])) {
        uint32_t low = 0xD000u | (p[4] & 0x3Fu) << 6 | (p[5] & 0x3Fu);
        if (low >= 0xDC00 && low <= 0xDFFF) {
            uint32_t cp = 0x10000u + ((c - 0xD800u) << 10) + (low - 0xDC00u);
            char four[4] = {static_cast<char>(0xF0 | cp >> 18), static_cast<char>(0x80 | (cp >> 12 & 0x3F)),
                            static_cast<char>(0x80 | (cp >> 6 & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
            out_write(out, four, 4);
            return 6;
        }
    }
    clean = false;
    out_lit(out, "\xEF\xBF\xBD");
    return 3;
}

}  // namespace

bool out_json_text(Output& out, const char* text, size_t length) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* end = p + length;
    bool clean = true;
    out_char(out, '"');
    while (p < end) {
        const uint8_t* run = p;
        while (p < end && kPlain[*p]) ++p;
        if (p != run) out_write(out, reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
        if (p == end) break;
        const uint8_t b = *p;
        if (b < 0x80 && b != 0) {
            out_ascii_escape(out, b);
            ++p;
        } else if (b >= 0xC0 && b <= 0xDF && end - p >= 2 && continuation(p[1])) {
            uint32_t c = (b & 0x1Fu) << 6 | (p[1] & 0x3Fu);
            if (b == 0xC0 && p[1] == 0x80) {
                out_lit(out, "\\u0000");
            } else if (c < 0x80) {  // overlong
                clean = false;
                out_undecodable(out, b);
                ++p;
                continue;
            } else if (c == 0x85) {  // NEL: a line end to some readers
                out_unit(out, c);
            } else {
                out_write(out, reinterpret_cast<const char*>(p), 2);
            }
            p += 2;
        } else if (b >= 0xE0 && b <= 0xEF && end - p >= 3 && continuation(p[1]) && continuation(p[2])) {
            uint32_t c = (b & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
            if (c < 0x800) {  // overlong
                clean = false;
                out_undecodable(out, b);
                ++p;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                p += out_surrogate(out, p, end, c, clean);
            } else {
                if (c == 0x2028 || c == 0x2029)  // line ends to some readers
                    out_unit(out, c);
                else
                    out_write(out, reinterpret_cast<const char*>(p), 3);
                p += 3;
            }
        } else {
            clean = false;
            out_undecodable(out, b);
            ++p;
        }
    }
    out_char(out, '"');
    return clean;
}
