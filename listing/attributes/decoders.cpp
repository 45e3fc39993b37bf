// The seven attributes that are printed decoded rather than dumped:
// SourceFile, InnerClasses, Exceptions, ConstantValue, LineNumberTable,
// LocalVariableTable and Code; and, in krelx's listing, BootstrapMethods.
// print_attribute has printed the header line; a decoder prints the whole
// body.
//
// Malformed attributes (the parser does not look inside attribute data):
//  * Each decoder reads its attribute through its view
//    (listing/attributes/layouts.h), which first checks that the whole
//    layout lies within the attribute's `length` bytes (sizes computed in 64
//    bits, so no count or length can wrap): 2 bytes for SourceFile and
//    ConstantValue; 2 + 8n for InnerClasses, 2 + 2n for Exceptions, 2 + 4n
//    for LineNumberTable and 2 + 10n for LocalVariableTable; 2 and then
//    4 + 2a for each bootstrap method with a arguments for BootstrapMethods;
//    for Code the 8 header bytes, the code length L, 2 + 8E for the
//    exception table, 2 for the attribute count and then each nested
//    attribute's 6-byte header and its length. When the
//    layout does not fit, the whole attribute is shown as the raw dump under
//    the header already printed. Bytes after the layout are ignored.
//  * Pool indexes are looked up with pool_entry_at (an index at or past
//    pool_count reads as the empty slot 0, whose text prints "(null)"), and
//    texts are shown through shown_text (absent: "(null)"; a number's word:
//    nothing). A ConstantValue String whose text is absent or not a Utf8 is
//    printed through print_pool_text exactly as the pool listing prints it.
//  * Code attributes nested in Code attributes are followed kAttributeNestingLimit
//    levels deep; a deeper one is dumped raw, so the recursion stays bounded
//    whatever the file holds.
//  * Code's code length goes to the bytecode listing as a signed 32-bit
//    count; the exception table and the nested attributes are found by the
//    code length, whatever the listing consumed.
#include <algorithm>
#include <cstring>

#include "classfile/block.h"
#include "classfile/reader.h"
#include "listing/attributes/decode.h"
#include "listing/attributes/layouts.h"
#include "listing/class/flags.h"
#include "listing/listing.h"
#include "listing/text/output.h"
#include "listing/text/text.h"

namespace {

// The indent of the attributes nested in a Code attribute, whatever the
// indent of the Code attribute itself.
constexpr char kNestedIndent[] = "            ";

}  // namespace

bool nesting_full(Listing& lst) { return lst.line.attribute_depth >= kAttributeNestingLimit; }

// Shared with the decoders of listing/attributes/decode.h.
// Index 0 names no entry and never moves: it shows as "#0" in the diff form
// too.
void print_optional_reference(Listing& lst, const ClassModel* model, uint32_t index) {
    if (index == 0) return out_lit(lst.out, "#0");
    print_pool_index(lst, index, '=');
    out_model_text(lst, model, pool_entry_at(model, index).value);
}

// "#%u=%s": the index and the entry text, whatever the index.
void print_reference(Listing& lst, const ClassModel* model, uint32_t index) {
    print_pool_index(lst, index, '=');
    out_model_text(lst, model, pool_entry_at(model, index).value);
}

void print_local_variable_row(Listing& lst, const ClassModel* model, const char* indent, uint32_t number,
                              const LocalVariableRow& row, const char* type_label) {
    print_line_start(lst, indent);
    print_entry_number(lst, number, 3);
    out_lit(lst.out, "Pc=");
    print_code_position(lst, row.start_pc);
    out_char(lst.out, '-');
    print_code_position(lst, row.start_pc + row.length);
    out_lit(lst.out, ", Name=");
    print_reference(lst, model, row.name);
    out_write(lst.out, ", ", 2);
    out_str(lst.out, type_label);
    out_char(lst.out, '=');
    print_reference(lst, model, row.type);
    out_lit(lst.out, ", Index=");
    out_u(lst.out, row.slot);
}

namespace {

void decode_source_file(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    uint32_t name;
    if (!read_single(a, name)) return print_raw_attribute(lst, a, indent);
    // Six spaces and the name, whatever the indent.
    print_line_start(lst, "");
    out_model_text(lst, model, pool_entry_at(model, name).value);
    out_char(lst.out, '\n');
}

void decode_inner_classes(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    Rows<InnerClassRow> rows;
    if (!read_table(a, rows)) return print_raw_attribute(lst, a, indent);
    for (InnerClassRow row : rows) {
        print_line_start(lst, indent);
        out_lit(lst.out, "{INNERCLASS=");
        print_optional_reference(lst, model, row.inner_class);
        out_lit(lst.out, ", OUTERCLASS=");
        print_optional_reference(lst, model, row.outer_class);
        out_lit(lst.out, ", INNERNAME=");
        print_optional_reference(lst, model, row.inner_name);
        out_lit(lst.out, ", INNERFLAGS=");
        print_flag_words(lst, row.flags, FlagKind::InnerClass);
        out_lit(lst.out, "}\n");
    }
}

void decode_exceptions(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    Rows<IndexRow> rows;
    if (!read_table(a, rows)) return print_raw_attribute(lst, a, indent);
    uint32_t k = 0;
    for (IndexRow row : rows) {
        print_line_start(lst, indent);
        print_entry_number(lst, ++k, 0);
        print_optional_reference(lst, model, row.index);
        out_char(lst.out, '\n');
    }
}

void decode_constant_value(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    uint32_t value;
    if (!read_single(a, value)) return print_raw_attribute(lst, a, indent);
    const PoolEntry& e = pool_entry_at(model, value);
    print_line_start(lst, indent);
    print_constant_value(lst, model, e);  // any other kind, slot 0 included, shows nothing
    out_char(lst.out, '\n');
}

// In the diff form a line number is a step from the row before it in the
// table; the first row is +0 (print_line_step). A source line inserted or removed
// thus changes one row; one above the method, none. The absolute numbers
// are in the normal listing.
void decode_line_numbers(Listing& lst, const ClassModel*, const AttributeRecord* a, const char* indent) {
    Rows<LineNumberRow> rows;
    if (!read_table(a, rows)) return print_raw_attribute(lst, a, indent);
    if (CodeLabels* labels = lst.code.labels) labels->gathering_lines = labels->gathering;
    int64_t before = -1;
    uint32_t k = 0;
    for (LineNumberRow row : rows) {
        print_line_start(lst, indent);
        print_entry_number(lst, ++k, 3);
        out_lit(lst.out, "Pc=");
        print_code_position(lst, row.start_pc);
        out_lit(lst.out, ", Line=");
        uint32_t line = row.line;
        if (lst.style->line_steps) {
            print_line_step(lst, before, line);
            before = line;
        } else {
            out_u(lst.out, line);
        }
        out_char(lst.out, '\n');
    }
    if (CodeLabels* labels = lst.code.labels) labels->gathering_lines = false;
}

void decode_local_variables(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    Rows<LocalVariableRow> rows;
    if (!read_table(a, rows)) return print_raw_attribute(lst, a, indent);
    uint32_t k = 0;
    for (LocalVariableRow row : rows) {
        print_local_variable_row(lst, model, indent, ++k, row, "Descriptor");
        out_char(lst.out, '\n');
    }
}

// The attributes nested in a Code attribute, under their "Attributes:" line
// (a layout line: the diff form has none, each header being marked), from
// the `first`.
void list_nested_attributes(Listing& lst, const ClassModel* model, const CodeView& c, const char* indent,
                            uint32_t first = 0) {
    if (c.attributes.count <= first) return;
    print_attributes_heading(lst, indent);
    // The indexes 0, -1, -2, ... number them 1, 2, 3, ...
    NestingLevel level(lst);
    uint32_t i = 0;
    for (NestedAttribute attribute : c.attributes) {
        AttributeRecord nested = nested_record(model, attribute);
        if (i >= first) print_attribute(lst, model, &nested, -static_cast<int32_t>(i), kNestedIndent);
        ++i;
    }
}

bool named(const ClassModel* model, const NestedAttribute& attribute, const char* name) {
    const char* text = pool_entry_at(model, attribute.name).value;
    return text != nullptr && std::strcmp(text, name) == 0;
}

// The diff form shows a Code attribute's line numbers in the margin of the
// instructions they start at, instead of as a table of their own, when that
// shows all of the table and its place: it is the first nested attribute and
// the only LineNumberTable, it fits and has rows, and its rows start at
// instructions with labels, in ascending order, in code that was walked to
// its end. Then the labels get the table's rows; else the table is listed.
void put_lines_in_margin(CodeLabels& labels, const ClassModel* model, const CodeView& c) {
    if (!labels.listing.style->lines_in_margin || !labels.listing.options.debug || !labels.active ||
        labels.labels == nullptr || !labels.ended_whole || c.attributes.count == 0)
        return;
    bool first = true;
    for (NestedAttribute attribute : c.attributes) {
        if (named(model, attribute, "LineNumberTable") != first) return;
        first = false;
    }
    NestedAttribute first_attribute = *c.attributes.begin();
    AttributeRecord table = nested_record(model, first_attribute);
    Rows<LineNumberRow> rows;
    if (!read_table(&table, rows) || rows.count == 0) return;
    int64_t before = -1;
    for (LineNumberRow row : rows) {
        if (static_cast<int64_t>(row.start_pc) <= before || !labels.labels_instruction(row.start_pc)) return;
        before = row.start_pc;
    }
    labels.line_rows = rows.first;
    labels.line_row_count = rows.count;
}

void decode_compact_code(Listing& lst, const ClassModel* model, const AttributeRecord* a, const CodeView& c,
                         const char* indent);
void print_exception_table(Listing& lst, const ClassModel* model, const CodeView& c, const char* indent);

void decode_code(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    // Nested in the attributes of a Code attribute whose positions are being
    // gathered: its own positions are not theirs, and nothing it prints is
    // kept.
    if (gathering_positions(lst)) return;
    CodeView c;
    if (nesting_full(lst) || !read_code(a, c)) return print_raw_attribute(lst, a, indent);
    if (lst.style->compact_code) return decode_compact_code(lst, model, a, c, indent);
    print_line_start(lst, indent);
    out_lit(lst.out, "Maximum Operand Stack:    ");
    out_u(lst.out, c.max_stack);
    out_char(lst.out, '\n');
    print_line_start(lst, indent);
    out_lit(lst.out, "Local variables count:    ");
    out_u(lst.out, c.max_locals);
    out_char(lst.out, '\n');
    print_line_start(lst, indent);
    out_lit(lst.out, "Code (length=");
    out_u(lst.out, c.code_length);
    out_lit(lst.out, "):\n");
    disassemble_code(lst, c.code, model, static_cast<int32_t>(c.code_length));
    print_exception_table(lst, model, c, indent);
    list_nested_attributes(lst, model, c, indent);
}

// The compact Code attribute of the diff form (LineStyle::compact_code):
// its limits on the header's line, the code with its labels (and, when they
// are shown there, its line numbers) in the margin, the exception table, the
// nested attributes.
void decode_compact_code(Listing& lst, const ClassModel* model, const AttributeRecord* a, const CodeView& c,
                         const char* indent) {
    print_line_start(lst, indent);
    out_lit(lst.out, "stack=");
    out_u(lst.out, c.max_stack);
    out_lit(lst.out, ", locals=");
    out_u(lst.out, c.max_locals);
    out_lit(lst.out, ", length=");
    out_u(lst.out, c.code_length);
    out_char(lst.out, '\n');
    const uint64_t nested_bytes =
        static_cast<uint64_t>(a->length) - static_cast<uint64_t>(c.attributes.first - a->data);
    CodeLabels labels(lst, model, c.code, c.code_length, c.exceptions.first, c.exceptions.count, nested_bytes);
    do {
        labels.gather_begin();
        list_nested_attributes(lst, model, c, indent);
    } while (!labels.gather_end());
    put_lines_in_margin(labels, model, c);
    disassemble_code(lst, c.code, model, static_cast<int32_t>(c.code_length));
    print_exception_table(lst, model, c, indent);
    // The rows put in the margin stand at instruction starts of a code
    // walked whole, and the listing steps through the same instructions
    // (both with next_instruction): each row was shown, and the table is
    // left out.
    list_nested_attributes(lst, model, c, indent, labels.line_rows != nullptr ? 1 : 0);
}

void print_exception_table(Listing& lst, const ClassModel* model, const CodeView& c, const char* indent) {
    if (c.exceptions.count > 0) {
        print_line_start(lst, indent);
        out_lit(lst.out, "Exception table:\n");
        uint32_t k = 0;
        for (ExceptionRow row : c.exceptions) {
            print_line_start(lst, indent);
            print_entry_number(lst, ++k, 4);
            out_lit(lst.out, "Pc=");
            print_code_position(lst, row.start_pc);
            out_char(lst.out, '-');
            print_code_position(lst, row.end_pc);
            out_lit(lst.out, ", HandlerPc=");
            print_code_position(lst, row.handler_pc);
            out_lit(lst.out, ", Type=");
            print_optional_reference(lst, model, row.catch_type);
            out_char(lst.out, '\n');
        }
    }
}

}  // namespace

void index_bootstrap_methods(Listing& lst, const ClassModel* model) {
    release_bootstrap_methods(lst);
    for (uint32_t i = 0; i < model->attribute_count; ++i) {
        const AttributeRecord* a = model->attributes + i;
        Rows<BootstrapMethodRow> methods;
        if (a->name == nullptr || std::strcmp(a->name, "BootstrapMethods") != 0 || !read_bootstrap_methods(a, methods))
            continue;
        ClassScratch& scratch = lst.scratch;
        const size_t bytes = sizeof(const uint8_t*) * (methods.count + 1);
        scratch.bootstrap_rows = static_cast<const uint8_t**>(obtain_block(bytes));
        if (scratch.bootstrap_rows == nullptr) return;
        scratch.bootstrap_count = methods.count;
        uint32_t k = 0;
        for (BootstrapMethodRow method : methods) scratch.bootstrap_rows[k++] = method.start;
        return;
    }
}

void release_bootstrap_methods(Listing& lst) {
    release_block(static_cast<void*>(lst.scratch.bootstrap_rows));
    lst.scratch.bootstrap_rows = nullptr;
    lst.scratch.bootstrap_count = 0;
}

const uint8_t* bootstrap_method_at(Listing& lst, uint32_t number) {
    const ClassScratch& scratch = lst.scratch;
    return scratch.bootstrap_rows != nullptr && number < scratch.bootstrap_count ? scratch.bootstrap_rows[number]
                                                                                 : nullptr;
}

namespace {

// Each bootstrap method numbered from 0, as Dynamic and InvokeDynamic entries
// name them ("BOOTSTRAP=n"), with its method handle; each argument on a line
// of its own below it (the diff form: nothing, as each call site shows its
// bootstrap method):
//       0) #151={METHODHANDLE: invokeStatic {METHOD: ...}}
//             #158={METHODTYPE: void ()}
void decode_bootstrap_methods(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    Rows<BootstrapMethodRow> methods;
    if (!read_bootstrap_methods(a, methods)) return print_raw_attribute(lst, a, indent);
    // The diff form shows each bootstrap method where it is used instead.
    if (lst.style->bootstrap_at_call_sites) return;
    uint32_t k = 0;
    for (BootstrapMethodRow method : methods) {
        print_line_start(lst, indent);
        print_row_number(lst, k++);
        print_pool_operand(lst, method.method_handle, model);
        out_char(lst.out, '\n');
        for (IndexRow argument : method.arguments) {
            print_line_start(lst, indent);
            out_lit(lst.out, "      ");
            print_pool_operand(lst, argument.index, model);
            out_char(lst.out, '\n');
        }
    }
}

// The classic seven, then BootstrapMethods (krelx only). The attribute
// names of bench/attribute_coverage.py and fuzz/class.dict follow the table
// (tests/test_attribute_names.cpp).
constexpr DecoderRow kClassicDecoders[] = {
    {"SourceFile", decode_source_file, false},
    {"InnerClasses", decode_inner_classes, false},
    {"Exceptions", decode_exceptions, false},
    {"ConstantValue", decode_constant_value, false},
    {"LineNumberTable", decode_line_numbers, false},
    {"LocalVariableTable", decode_local_variables, false},
    {"Code", decode_code, false},
    {"BootstrapMethods", decode_bootstrap_methods, true},
};

std::span<const DecoderRow> classic_decoders() { return kClassicDecoders; }

// The decoder table: the rows of each group, in this order. The names are
// compared exactly and case-sensitively, and each stands in the table once,
// so the order decides nothing but the time a lookup takes.
constexpr DecoderGroup kDecoderGroups[] = {
    classic_decoders, frame_decoders, signature_decoders, annotation_decoders, module_decoders, reference_decoders,
};

}  // namespace

AttributeDecoder find_decoder(const char* name, bool krelx) {
    if (name == nullptr) return nullptr;
    for (DecoderGroup group : kDecoderGroups)
        for (const DecoderRow& row : group())
            if (row.name[0] == name[0] && (krelx || !row.extended_only) && std::strcmp(name, row.name) == 0)
                return row.decode;
    return nullptr;
}

std::span<const DecoderGroup> decoder_groups() { return kDecoderGroups; }
