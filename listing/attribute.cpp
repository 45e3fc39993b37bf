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
    // The length is a signed count here: a length with its top bit set dumps
    // nothing.
    int32_t length = static_cast<int32_t>(attribute->length);
    const uint8_t* data = attribute->data;
    for (int32_t line = 0; line < length; line += 16) {
        out_str(indent);
        out_lit("      ");
        out_hex8(static_cast<uint32_t>(line));
        out_lit(":  ");
        int32_t end = length - line < 16 ? length : line + 16;
        int32_t half = end - line < 8 ? end : line + 8;
        for (int32_t i = line; i < half; ++i) {
            out_hex2(data[i]);
            out_char(' ');
        }
        out_lit("  ");
        for (int32_t i = half; i < end; ++i) {
            out_hex2(data[i]);
            out_char(' ');
        }
        out_char('\n');
    }
}
