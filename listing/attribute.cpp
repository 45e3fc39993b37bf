#include <cstring>

#include "listing/listing.h"
#include "listing/output.h"
#include "listing/text.h"

int expand_attributes = 1;

void print_attribute(const ClassModel* model, const AttributeRecord* attributes, int32_t index, const char* indent) {
    const AttributeRecord* a = index >= 0 ? attributes + index : attributes;
    uint32_t number = index >= 0 ? static_cast<uint32_t>(index) + 1 : 0u - static_cast<uint32_t>(index) + 1;
    out_str(indent);
    out_u(number, 4);
    out_lit(") ");
    const char* name = shown_text(model, a->name);
    out_str(name);
    out_char('\n');
    if (expand_attributes && a->name != nullptr) {
        if (AttributeDecoder decode = find_decoder(name)) {
            decode(model, a, indent);
            return;
        }
    }
    print_raw_attribute(a, indent);
}

void print_raw_attribute(const AttributeRecord* attribute, const char* indent) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The length is a signed count here: a length with its top bit set dumps
    // nothing.
    int32_t length = static_cast<int32_t>(attribute->length);
    const uint8_t* data = attribute->data;
    // One line is assembled here and written in one piece: six spaces, the
    // offset, ":  ", up to 16 bytes of "XX " with a two-space gap after the
    // eighth (or after the last when fewer remain), and the newline.
    char line[6 + 8 + 3 + 16 * 3 + 2 + 1];
    std::memcpy(line, "      ", 6);
    line[14] = ':';
    line[15] = ' ';
    line[16] = ' ';
    for (int32_t offset = 0; offset < length; offset += 16) {
        uint32_t o = static_cast<uint32_t>(offset);
        for (int i = 13; i >= 6; --i, o >>= 4) line[i] = kHex[o & 15];
        char* p = line + 17;
        int32_t end = length - offset < 16 ? length : offset + 16;
        int32_t gap = end - offset < 8 ? end : offset + 8;
        for (int32_t i = offset; i < end; ++i) {
            if (i == gap) *p++ = ' ', *p++ = ' ';
            *p++ = kHex[data[i] >> 4];
            *p++ = kHex[data[i] & 15];
            *p++ = ' ';
        }
        if (gap == end) *p++ = ' ', *p++ = ' ';
        *p++ = '\n';
        out_str(indent);
        out_write(line, static_cast<size_t>(p - line));
    }
}
