// The small attributes about a class's place among others and about its
// source, and those that are one reference or a list of references, decoded
// in krelx's listing: NestHost, NestMembers, PermittedSubclasses,
// EnclosingMethod, Synthetic, Deprecated, SourceDebugExtension,
// CharacterRangeTable, SourceID, CompilationID, ModulePackages,
// ModuleMainClass and ModuleTarget.
//
//  * NestHost, SourceID, CompilationID, ModuleMainClass, ModuleTarget: the
//    one reference, "#N=text". NestMembers, PermittedSubclasses,
//    ModulePackages: "%3u) #N=text" per class or package.
//  * EnclosingMethod: "Class: #N=text", then "Method: #N=<source-style
//    method>" ("java.lang.Object make(int)"), or "Method: #0 (none)" for a
//    class that is not inside a method (an initializer's class). A method
//    index naming another kind than a NameAndType shows that entry's own
//    text; a NameAndType whose descriptor has no '(' shows as "type name".
//  * Synthetic, Deprecated: no body at all. They carry no bytes; one whose
//    length is not 0 is dumped raw, so whatever it carries stays visible.
//  * SourceDebugExtension: "Text (length=N):", then the text's lines six
//    spaces deeper, split at each LF. Every byte other than printable ASCII
//    (0x20..0x7E) shows as \xHH (upper-case hex; a CR as \x0D, so CR LF line
//    ends stay visible), and the backslash as \\, so no class file can send
//    a control byte or an unchecked UTF-8 sequence to the terminal. A text
//    whose last line has no LF is followed by the line "No line end after the
//    last line", at the level of the "Text" line.
//  * CharacterRangeTable: per entry
//      "%3u) Pc=start-end, Start=line:column, End=line:column, Flags=words 0xHHHH"
//    the character positions decoded as line << 10 | column (column 0..1023),
//    the flags as kRangeFlagWords and the hex value.
//
// Malformed attributes: the whole layout, as its view in
// listing/attributes/layouts.h reads it (4 bytes for EnclosingMethod, 2 for
// the single references, 2 + 2n for the lists, 2 + 14n for
// CharacterRangeTable), must lie within the attribute's length, else the
// attribute is dumped raw; bytes after the layout are ignored. Every pool
// index prints through print_reference (outside the pool: slot 0,
// "(null)"; an entry of another kind than the layout names shows its own
// text). SourceDebugExtension reads exactly its length, as bytes.
#include <cstring>

#include "listing/attributes/decode.h"
#include "listing/attributes/decode_parts.h"
#include "listing/attributes/layouts.h"
#include "listing/text/output.h"
#include "listing/text/text.h"

namespace {

constexpr BitWord kRangeFlagWords[] = {
    {0x0001, "statement"},       {0x0002, "block"},       {0x0004, "assignment"},
    {0x0008, "flow_controller"}, {0x0010, "flow_target"}, {0x0020, "invoke"},
    {0x0040, "create"},          {0x0080, "branch_true"}, {0x0100, "branch_false"},
};

// "#N=" and the source-style text of NameAndType entry N: "return
// name(parameters)" for a method descriptor, "type name" for any other. An
// absent descriptor shows as "(null)".
void print_name_and_type_reference(Listing& lst, const ClassModel* model, uint32_t index, const PoolEntry& nat) {
    print_pool_index(lst, index, '=');
    const char* d = nat.descriptor ? shown_text(model, nat.descriptor) : nullptr;
    if (d == nullptr || d[0] != '(') {
        print_type_name(lst, d);
        out_char(lst.out, ' ');
        out_model_text(lst, model, nat.value);
        return;
    }
    print_method_head(lst, model, nat.value, d);
    out_char(lst.out, ')');
}

}  // namespace

void decode_one_reference(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    uint32_t index;
    if (!read_single(a, index)) return print_raw_attribute(lst, a, indent);
    print_line_start(lst, indent);
    print_reference(lst, model, index);
    out_char(lst.out, '\n');
}

void decode_reference_list(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    Rows<IndexRow> rows;
    if (!read_table(a, rows)) return print_raw_attribute(lst, a, indent);
    uint32_t k = 0;
    for (IndexRow row : rows) {
        print_line_start(lst, indent);
        print_row_number(lst, ++k);
        print_reference(lst, model, row.index);
        out_char(lst.out, '\n');
    }
}

void decode_enclosing_method(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    EnclosingMethodView view;
    if (!read_enclosing_method(a, view)) return print_raw_attribute(lst, a, indent);
    print_line_start(lst, indent);
    out_lit(lst.out, "Class: ");
    print_reference(lst, model, view.class_index);
    out_char(lst.out, '\n');
    print_line_start(lst, indent);
    out_lit(lst.out, "Method: ");
    uint32_t method = view.method;
    const PoolEntry& nat = pool_entry_at(model, method);
    if (method == 0) {
        out_lit(lst.out, "#0 (none)");
    } else if (nat.tag != PoolTag::NameAndType) {
        print_reference(lst, model, method);
    } else {
        print_name_and_type_reference(lst, model, method, nat);
    }
    out_char(lst.out, '\n');
}

void decode_marker(Listing& lst, const ClassModel*, const AttributeRecord* a, const char* indent) {
    if (a->length != 0) print_raw_attribute(lst, a, indent);
}

void decode_source_debug_extension(Listing& lst, const ClassModel*, const AttributeRecord* a, const char* indent) {
    print_line_start(lst, indent);
    out_lit(lst.out, "Text (length=");
    out_u(lst.out, a->length);
    out_lit(lst.out, "):\n");
    bool line_open = false;
    for (uint32_t i = 0; i < a->length; ++i) {
        uint8_t c = a->data[i];
        if (!line_open) {
            print_line_start(lst, indent);
            out_lit(lst.out, "      ");
            line_open = true;
        }
        if (c == '\n') {
            out_char(lst.out, '\n');
            line_open = false;
        } else if (c == '\\') {
            out_lit(lst.out, "\\\\");
        } else if (c >= 0x20 && c <= 0x7E) {
            out_char(lst.out, static_cast<char>(c));
        } else {
            out_lit(lst.out, "\\x");
            out_hex2(lst.out, c);
        }
    }
    if (line_open) {
        out_char(lst.out, '\n');
        print_line_start(lst, indent);
        out_lit(lst.out, "No line end after the last line\n");
    }
}

void decode_character_range_table(Listing& lst, const ClassModel*, const AttributeRecord* a, const char* indent) {
    Rows<CharacterRangeRow> rows;
    if (!read_table(a, rows)) return print_raw_attribute(lst, a, indent);
    uint32_t k = 0;
    for (CharacterRangeRow row : rows) {
        print_line_start(lst, indent);
        print_entry_number(lst, ++k, 3);
        out_lit(lst.out, "Pc=");
        print_code_position(lst, row.start_pc);
        out_char(lst.out, '-');
        print_code_position(lst, row.end_pc);
        for (int end = 0; end < 2; ++end) {
            uint32_t position = end ? row.end : row.start;
            out_str(lst.out, end ? ", End=" : ", Start=");
            out_u(lst.out, position >> 10);
            out_char(lst.out, ':');
            out_u(lst.out, position & 0x3FF);
        }
        out_lit(lst.out, ", Flags=");
        print_flags_with_words(lst, row.flags, kRangeFlagWords);
        out_char(lst.out, '\n');
    }
}

// This file's rows of the decoder table (listing/attributes/decoders.cpp).
constexpr DecoderRow kReferenceDecoders[] = {
    {"NestHost", decode_one_reference, true},
    {"NestMembers", decode_reference_list, true},
    {"PermittedSubclasses", decode_reference_list, true},
    {"EnclosingMethod", decode_enclosing_method, true},
    {"Synthetic", decode_marker, true},
    {"Deprecated", decode_marker, true},
    {"SourceDebugExtension", decode_source_debug_extension, true},
    {"CharacterRangeTable", decode_character_range_table, true},
    {"SourceID", decode_one_reference, true},
    {"CompilationID", decode_one_reference, true},
};

std::span<const DecoderRow> reference_decoders() { return kReferenceDecoders; }
