#include <cstring>

#include "listing/listing.h"
#include "listing/text/output.h"
#include "listing/text/text.h"

namespace {

// The attributes that only tell where the code came from (krelx --no-debug
// leaves them out of the diff form).
constexpr const char* kDebugAttributes[] = {"LineNumberTable", "LocalVariableTable", "LocalVariableTypeTable",
                                            "SourceFile", "SourceDebugExtension"};

bool debug_attribute(const char* name) {
    if (name == nullptr) return false;
    for (const char* debug : kDebugAttributes)
        if (std::strcmp(name, debug) == 0) return true;
    return false;
}

}  // namespace

void print_attribute(Listing& lst, const ClassModel* model, const AttributeRecord* attributes, int32_t index,
                     const char* indent) {
    const AttributeRecord* a = index >= 0 ? attributes + index : attributes;
    if (!lst.options.debug && lst.options.diff_form && debug_attribute(a->name)) return;
    uint32_t number = index >= 0 ? static_cast<uint32_t>(index) + 1 : 0u - static_cast<uint32_t>(index) + 1;
    const char* name = shown_text(model, a->name);
    print_header_start(lst, indent, number);
    out_listed_text(lst, name);
    print_header_end(lst);
    AttributeDecoder decode = nullptr;
    if (lst.options.expand_attributes && a->name != nullptr) decode = find_decoder(name, krelx_listing(lst));
    if (decode != nullptr)
        decode(lst, model, a, indent);
    else
        print_raw_attribute(lst, a, indent);
    close_header(lst);
}

namespace {

// "XX " for every byte value, padded to four so that each is one 4-byte copy.
struct ByteTexts {
    char text[256][4];
    constexpr ByteTexts() : text{} {
        constexpr char hex[] = "0123456789ABCDEF";
        for (int i = 0; i < 256; ++i) {
            text[i][0] = hex[i >> 4];
            text[i][1] = hex[i & 15];
            text[i][2] = ' ';
            text[i][3] = ' ';
        }
    }
};
constexpr ByteTexts kByteTexts;

}  // namespace

void print_raw_attribute(Listing& lst, const AttributeRecord* attribute, const char* indent) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The length is a signed count here: a length with its top bit set dumps
    // nothing.
    int32_t length = static_cast<int32_t>(attribute->length);
    const uint8_t* data = attribute->data;
    // One line is assembled here and written in one piece: the indent, six
    // spaces, the offset, ":  ", up to 16 bytes of "XX " with a two-space gap
    // after the eighth (or after the last when fewer remain), and the newline.
    // The indents in use are short; a longer one is written on its own.
    constexpr size_t kIndentRoom = 32;
    char line[kIndentRoom + 6 + 8 + 3 + 16 * 3 + 2 + 1 + 1];  // +1: the last 4-byte copy
    size_t indent_length = std::strlen(indent);
    size_t lead = indent_length <= kIndentRoom ? indent_length : 0;
    std::memcpy(line, indent, lead);
    std::memcpy(line + lead, "      ", 6);
    char* offset_text = line + lead + 6;
    std::memcpy(offset_text + 8, ":  ", 3);
    // The first line joins an open header line (the diff form): without the
    // indent and four of the six spaces.
    const bool joined = length > 0 && join_header(lst);
    for (int32_t offset = 0; offset < length; offset += 16) {
        uint32_t o = static_cast<uint32_t>(offset);
        for (int i = 7; i >= 0; --i, o >>= 4) offset_text[i] = kHex[o & 15];
        char* p = offset_text + 11;
        const uint8_t* bytes = data + offset;
        int32_t count = length - offset < 16 ? length - offset : 16;
        int32_t first_group = count < 8 ? count : 8;
        for (int32_t i = 0; i < first_group; ++i, p += 3) std::memcpy(p, kByteTexts.text[bytes[i]], 4);
        *p++ = ' ';
        *p++ = ' ';
        for (int32_t i = 8; i < count; ++i, p += 3) std::memcpy(p, kByteTexts.text[bytes[i]], 4);
        *p++ = '\n';
        if (joined && offset == 0) {
            out_write(lst.out, offset_text, static_cast<size_t>(p - offset_text));
            continue;
        }
        if (lead != indent_length) out_str(lst.out, indent);
        out_write(lst.out, line, static_cast<size_t>(p - line));
    }
}
