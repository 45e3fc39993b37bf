// The seven attributes that are printed decoded rather than dumped:
// SourceFile, InnerClasses, Exceptions, ConstantValue, LineNumberTable,
// LocalVariableTable and Code; and, in a class parsed in the extended mode,
// BootstrapMethods. print_attribute has printed the header line; a decoder
// prints the whole body.
//
// Malformed attributes (the parser does not look inside attribute data):
//  * Each decoder first checks that its whole layout lies within the
//    attribute's `length` bytes (sizes computed in 64 bits, so no count or
//    length can wrap): 2 bytes for SourceFile and ConstantValue; 2 + 8n for
//    InnerClasses, 2 + 2n for Exceptions, 2 + 4n for LineNumberTable and
//    2 + 10n for LocalVariableTable; 2 and then 4 + 2a for each bootstrap
//    method with a arguments for BootstrapMethods; for Code the 8 header bytes, the code
//    length L, 2 + 8E for the exception table, 2 for the attribute count and
//    then each nested attribute's 6-byte header and its length. When the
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
#include "listing/class/flags.h"
#include "listing/listing.h"
#include "listing/text/output.h"
#include "listing/text/text.h"

namespace {

// The indent of the attributes nested in a Code attribute, whatever the
// indent of the Code attribute itself.
constexpr char kNestedIndent[] = "            ";

}  // namespace

bool nesting_full(Listing& lst) { return lst.attribute_depth >= kAttributeNestingLimit; }

// Shared with the decoders of listing/attributes/decode.h.
// Index 0 names no entry and never moves: it shows as "#0" in the diff form
// too.
void print_optional_reference(Listing& lst, const ClassModel* model, uint32_t index) {
    if (index == 0) return out_lit(lst.out, "#0");
    print_pool_index(lst, index, '=');
    out_model_text(lst.out, model, pool_entry_at(model, index).value);
}

// "#%u=%s": the index and the entry text, whatever the index.
void print_reference(Listing& lst, const ClassModel* model, uint32_t index) {
    print_pool_index(lst, index, '=');
    out_model_text(lst.out, model, pool_entry_at(model, index).value);
}

void print_local_variable_row(Listing& lst, const ClassModel* model, const char* indent, uint32_t number,
                              const uint8_t* r, const char* type_label) {
    uint32_t start = u2_at(r);
    print_line_start(lst, indent);
    print_entry_number(lst, number, 3);
    out_lit(lst.out, "Pc=");
    print_code_position(lst, start);
    out_char(lst.out, '-');
    print_code_position(lst, start + u2_at(r + 2));
    out_lit(lst.out, ", Name=");
    print_reference(lst, model, u2_at(r + 4));
    out_write(lst.out, ", ", 2);
    out_str(lst.out, type_label);
    out_char(lst.out, '=');
    print_reference(lst, model, u2_at(r + 6));
    out_lit(lst.out, ", Index=");
    out_u(lst.out, u2_at(r + 8));
}

bool counted_records_fit(const AttributeRecord* a, uint64_t record_bytes, uint32_t& count) {
    if (a->length < 2) return false;
    count = u2_at(a->data);
    return 2 + count * record_bytes <= a->length;
}

namespace {

void decode_source_file(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    if (a->length < 2) return print_raw_attribute(lst, a, indent);
    // Six spaces and the name, whatever the indent.
    if (!join_header(lst)) out_lit(lst.out, "      ");
    out_model_text(lst.out, model, pool_entry_at(model, u2_at(a->data)).value);
    out_char(lst.out, '\n');
}

void decode_inner_classes(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    uint32_t count;
    if (!counted_records_fit(a, 8, count)) return print_raw_attribute(lst, a, indent);
    for (uint32_t k = 0; k < count; ++k) {
        const uint8_t* r = a->data + 2 + 8 * k;
        print_line_start(lst, indent);
        out_lit(lst.out, "{INNERCLASS=");
        print_optional_reference(lst, model, u2_at(r));
        out_lit(lst.out, ", OUTERCLASS=");
        print_optional_reference(lst, model, u2_at(r + 2));
        out_lit(lst.out, ", INNERNAME=");
        print_optional_reference(lst, model, u2_at(r + 4));
        out_lit(lst.out, ", INNERFLAGS=");
        print_flag_words(lst, static_cast<uint16_t>(u2_at(r + 6)), FlagKind::INNER_CLASS, model->extended);
        out_lit(lst.out, "}\n");
    }
}

void decode_exceptions(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    uint32_t count;
    if (!counted_records_fit(a, 2, count)) return print_raw_attribute(lst, a, indent);
    for (uint32_t k = 1; k <= count; ++k) {
        print_line_start(lst, indent);
        print_entry_number(lst, k, 0);
        print_optional_reference(lst, model, u2_at(a->data + 2 * k));
        out_char(lst.out, '\n');
    }
}

void decode_constant_value(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    if (a->length < 2) return print_raw_attribute(lst, a, indent);
    const PoolEntry& e = pool_entry_at(model, u2_at(a->data));
    print_line_start(lst, indent);
    print_constant_value(lst, model, e);  // any other kind, slot 0 included, shows nothing
    out_char(lst.out, '\n');
}

// In the diff form a line number is a step from the row before it in the
// table; the first row is +0 (print_line_step). A source line inserted or removed
// thus changes one row; one above the method, none. The absolute numbers
// are in the normal listing.
void decode_line_numbers(Listing& lst, const ClassModel*, const AttributeRecord* a, const char* indent) {
    uint32_t count;
    if (!counted_records_fit(a, 4, count)) return print_raw_attribute(lst, a, indent);
    if (CodeLabels* labels = lst.labels) labels->gathering_lines = labels->gathering;
    int64_t before = -1;
    for (uint32_t k = 1; k <= count; ++k) {
        const uint8_t* r = a->data + 2 + 4 * (k - 1);
        print_line_start(lst, indent);
        print_entry_number(lst, k, 3);
        out_lit(lst.out, "Pc=");
        print_code_position(lst, u2_at(r));
        out_lit(lst.out, ", Line=");
        uint32_t line = u2_at(r + 2);
        if (lst.options.diff_form) {
            print_line_step(lst, before, line);
            before = line;
        } else {
            out_u(lst.out, line);
        }
        out_char(lst.out, '\n');
    }
    if (CodeLabels* labels = lst.labels) labels->gathering_lines = false;
}

void decode_local_variables(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    uint32_t count;
    if (!counted_records_fit(a, 10, count)) return print_raw_attribute(lst, a, indent);
    for (uint32_t k = 1; k <= count; ++k) {
        print_local_variable_row(lst, model, indent, k, a->data + 2 + 10 * (k - 1), "Descriptor");
        out_char(lst.out, '\n');
    }
}

// Where the parts of a Code attribute lie, once all of them are known to fit.
struct CodeLayout {
    uint32_t code_length;
    uint32_t exception_count;
    const uint8_t* exceptions;
    uint32_t attribute_count;
    const uint8_t* attributes;
};

bool read_code_layout(const AttributeRecord* a, CodeLayout& c) {
    const uint64_t size = a->length;
    if (size < 8) return false;
    c.code_length = u4_at(a->data + 4);
    uint64_t pos = 8 + static_cast<uint64_t>(c.code_length);
    if (pos + 2 > size) return false;
    c.exception_count = u2_at(a->data + pos);
    c.exceptions = a->data + pos + 2;
    pos += 2 + 8 * static_cast<uint64_t>(c.exception_count);
    if (pos + 2 > size) return false;
    c.attribute_count = u2_at(a->data + pos);
    pos += 2;
    c.attributes = a->data + pos;
    for (uint32_t i = 0; i < c.attribute_count; ++i) {
        if (pos + 6 > size) return false;
        pos += 6 + static_cast<uint64_t>(u4_at(a->data + pos + 2));
        if (pos > size) return false;
    }
    return true;
}

// The attributes nested in a Code attribute, under their "Attributes:" line
// (the diff form has none: each header is marked), from the `first`.
void list_nested_attributes(Listing& lst, const ClassModel* model, const CodeLayout& c, const char* indent,
                            uint32_t first = 0) {
    if (c.attribute_count <= first) return;
    if (!lst.options.diff_form) {
        print_line_start(lst, indent);
        out_lit(lst.out, "Attributes:\n");
    }
    // One record, refilled for each nested attribute; the indexes 0, -1, -2,
    // ... number them 1, 2, 3, ...
    AttributeRecord nested;
    const uint8_t* p = c.attributes;
    NestingLevel level(lst);
    for (uint32_t i = 0; i < c.attribute_count; ++i) {
        nested.name = pool_entry_at(model, u2_at(p)).value;
        nested.length = u4_at(p + 2);
        nested.data = p + 6;
        if (i >= first) print_attribute(lst, model, &nested, -static_cast<int32_t>(i), kNestedIndent);
        p += 6 + static_cast<size_t>(nested.length);
    }
}

bool named(const ClassModel* model, const uint8_t* attribute_header, const char* name) {
    const char* text = pool_entry_at(model, u2_at(attribute_header)).value;
    return text != nullptr && std::strcmp(text, name) == 0;
}

// The diff form shows a Code attribute's line numbers in the margin of the
// instructions they start at, instead of as a table of their own, when that
// shows all of the table and its place: it is the first nested attribute and
// the only LineNumberTable, it fits and has rows, and its rows start at
// instructions with labels, in ascending order, in code that was walked to
// its end. Then the labels get the table's rows; else the table is listed.
void put_lines_in_margin(CodeLabels& labels, const ClassModel* model, const CodeLayout& c) {
    if (!labels.active || labels.labels == nullptr || !labels.ended_whole || c.attribute_count == 0) return;
    const uint8_t* p = c.attributes;
    if (!named(model, p, "LineNumberTable")) return;
    AttributeRecord table{nullptr, u4_at(p + 2), p + 6};
    uint32_t count;
    if (!counted_records_fit(&table, 4, count) || count == 0) return;
    const uint8_t* q = p + 6 + table.length;
    for (uint32_t i = 1; i < c.attribute_count; ++i, q += 6 + static_cast<size_t>(u4_at(q + 2)))
        if (named(model, q, "LineNumberTable")) return;
    int64_t before = -1;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t pc = u2_at(table.data + 2 + 4 * k);
        if (static_cast<int64_t>(pc) <= before || !labels.labels_instruction(pc)) return;
        before = pc;
    }
    labels.line_rows = table.data + 2;
    labels.line_row_count = count;
}

void decode_code_diff_form(Listing& lst, const ClassModel* model, const AttributeRecord* a, const CodeLayout& c,
                           const char* indent);
void print_exception_table(Listing& lst, const ClassModel* model, const CodeLayout& c, const char* indent);

void decode_code(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    // Nested in the attributes of a Code attribute whose positions are being
    // gathered: its own positions are not theirs, and nothing it prints is
    // kept.
    if (gathering_positions(lst)) return;
    CodeLayout c;
    if (nesting_full(lst) || !read_code_layout(a, c)) return print_raw_attribute(lst, a, indent);
    if (lst.options.diff_form) return decode_code_diff_form(lst, model, a, c, indent);
    print_line_start(lst, indent);
    out_lit(lst.out, "Maximum Operand Stack:    ");
    out_u(lst.out, u2_at(a->data));
    out_char(lst.out, '\n');
    print_line_start(lst, indent);
    out_lit(lst.out, "Local variables count:    ");
    out_u(lst.out, u2_at(a->data + 2));
    out_char(lst.out, '\n');
    print_line_start(lst, indent);
    out_lit(lst.out, "Code (length=");
    out_u(lst.out, c.code_length);
    out_lit(lst.out, "):\n");
    disassemble_code(lst, a->data + 8, model, static_cast<int32_t>(c.code_length));
    print_exception_table(lst, model, c, indent);
    list_nested_attributes(lst, model, c, indent);
}

// The diff form of a Code attribute: its limits on the header's line, the
// code with its labels (and, when they are shown there, its line numbers)
// in the margin, the exception table, the nested attributes.
void decode_code_diff_form(Listing& lst, const ClassModel* model, const AttributeRecord* a, const CodeLayout& c,
                           const char* indent) {
    print_line_start(lst, indent);
    out_lit(lst.out, "stack=");
    out_u(lst.out, u2_at(a->data));
    out_lit(lst.out, ", locals=");
    out_u(lst.out, u2_at(a->data + 2));
    out_lit(lst.out, ", length=");
    out_u(lst.out, c.code_length);
    out_char(lst.out, '\n');
    const uint64_t nested_bytes = static_cast<uint64_t>(a->length) - static_cast<uint64_t>(c.attributes - a->data);
    CodeLabels labels(lst, model, a->data + 8, c.code_length, c.exceptions, c.exception_count, nested_bytes);
    do {
        labels.gather_begin();
        list_nested_attributes(lst, model, c, indent);
    } while (!labels.gather_end());
    put_lines_in_margin(labels, model, c);
    disassemble_code(lst, a->data + 8, model, static_cast<int32_t>(c.code_length));
    print_exception_table(lst, model, c, indent);
    // Should the listing of the code have passed a row by (it walks the
    // code as the labels were gathered, so it does not), the table is
    // listed as well: no line number is ever left out.
    bool all_in_margin = labels.line_rows != nullptr && labels.next_line_row == labels.line_row_count;
    list_nested_attributes(lst, model, c, indent, all_in_margin ? 1 : 0);
}

void print_exception_table(Listing& lst, const ClassModel* model, const CodeLayout& c, const char* indent) {
    if (c.exception_count > 0) {
        print_line_start(lst, indent);
        out_lit(lst.out, "Exception table:\n");
        for (uint32_t k = 1; k <= c.exception_count; ++k) {
            const uint8_t* r = c.exceptions + 8 * (k - 1);
            print_line_start(lst, indent);
            print_entry_number(lst, k, 4);
            out_lit(lst.out, "Pc=");
            print_code_position(lst, u2_at(r));
            out_char(lst.out, '-');
            print_code_position(lst, u2_at(r + 2));
            out_lit(lst.out, ", HandlerPc=");
            print_code_position(lst, u2_at(r + 4));
            out_lit(lst.out, ", Type=");
            print_optional_reference(lst, model, u2_at(r + 6));
            out_char(lst.out, '\n');
        }
    }
}

// u2 count, then per bootstrap method: u2 method handle index, u2 argument
// count a, a times u2 argument index. True when all of it lies within the
// attribute.
bool bootstrap_methods_fit(const AttributeRecord* a, uint32_t& count) {
    const uint64_t size = a->length;
    if (size < 2) return false;
    count = u2_at(a->data);
    uint64_t pos = 2;
    for (uint32_t k = 0; k < count; ++k) {
        if (pos + 4 > size) return false;
        pos += 4 + 2 * static_cast<uint64_t>(u2_at(a->data + pos + 2));
        if (pos > size) return false;
    }
    return true;
}

}  // namespace

void index_bootstrap_methods(Listing& lst, const ClassModel* model) {
    release_bootstrap_methods(lst);
    for (uint32_t i = 0; i < model->attribute_count; ++i) {
        const AttributeRecord* a = model->attributes + i;
        uint32_t count;
        if (a->name == nullptr || std::strcmp(a->name, "BootstrapMethods") != 0 || !bootstrap_methods_fit(a, count))
            continue;
        lst.bootstrap_rows = static_cast<const uint8_t**>(obtain_block(sizeof(const uint8_t*) * (count + 1)));
        if (lst.bootstrap_rows == nullptr) return;
        lst.bootstrap_count = count;
        const uint8_t* p = a->data + 2;
        for (uint32_t k = 0; k < count; ++k) {
            lst.bootstrap_rows[k] = p;
            p += 4 + 2 * static_cast<size_t>(u2_at(p + 2));
        }
        return;
    }
}

void release_bootstrap_methods(Listing& lst) {
    release_block(static_cast<void*>(lst.bootstrap_rows));
    lst.bootstrap_rows = nullptr;
    lst.bootstrap_count = 0;
}

const uint8_t* bootstrap_method_at(Listing& lst, uint32_t number) {
    return lst.bootstrap_rows != nullptr && number < lst.bootstrap_count ? lst.bootstrap_rows[number] : nullptr;
}

namespace {

// Each bootstrap method numbered from 0, as Dynamic and InvokeDynamic entries
// name them ("BOOTSTRAP=n"), with its method handle; each argument on a line
// of its own below it (the diff form: nothing, as each call site shows its
// bootstrap method):
//       0) #151={METHODHANDLE: invokeStatic {METHOD: ...}}
//             #158={METHODTYPE: void ()}
void decode_bootstrap_methods(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    uint32_t count;
    if (!bootstrap_methods_fit(a, count)) return print_raw_attribute(lst, a, indent);
    // The diff form shows each bootstrap method where it is used instead.
    if (lst.options.diff_form) return;
    const uint8_t* p = a->data + 2;
    for (uint32_t k = 0; k < count; ++k) {
        print_line_start(lst, indent);
        print_row_number(lst, k);
        print_pool_operand(lst, u2_at(p), model);
        out_char(lst.out, '\n');
        uint32_t arguments = u2_at(p + 2);
        p += 4;
        for (uint32_t i = 0; i < arguments; ++i, p += 2) {
            print_line_start(lst, indent);
            out_lit(lst.out, "      ");
            print_pool_operand(lst, u2_at(p), model);
            out_char(lst.out, '\n');
        }
    }
}

// Compared in this order, exactly and case-sensitively.
constexpr DecoderRow kDecoders[] = {
    {"SourceFile", decode_source_file, false},
    {"InnerClasses", decode_inner_classes, false},
    {"Exceptions", decode_exceptions, false},
    {"ConstantValue", decode_constant_value, false},
    {"LineNumberTable", decode_line_numbers, false},
    {"LocalVariableTable", decode_local_variables, false},
    {"Code", decode_code, false},
    {"BootstrapMethods", decode_bootstrap_methods, true},
    // Decoded by krelx only; krel dumps them.
    {"StackMapTable", decode_stack_map_table, true},
    {"StackMap", decode_stack_map, true},
    {"Signature", decode_signature, true},
    {"LocalVariableTypeTable", decode_local_variable_type_table, true},
    {"Record", decode_record, true},
    {"MethodParameters", decode_method_parameters, true},
    {"RuntimeVisibleAnnotations", decode_annotations, true},
    {"RuntimeInvisibleAnnotations", decode_annotations, true},
    {"RuntimeVisibleParameterAnnotations", decode_parameter_annotations, true},
    {"RuntimeInvisibleParameterAnnotations", decode_parameter_annotations, true},
    {"RuntimeVisibleTypeAnnotations", decode_type_annotations, true},
    {"RuntimeInvisibleTypeAnnotations", decode_type_annotations, true},
    {"AnnotationDefault", decode_annotation_default, true},
    {"Module", decode_module, true},
    {"ModulePackages", decode_module_packages, true},
    {"ModuleMainClass", decode_module_main_class, true},
    {"ModuleHashes", decode_module_hashes, true},
    {"ModuleResolution", decode_module_resolution, true},
    {"ModuleTarget", decode_module_target, true},
    {"NestHost", decode_nest_host, true},
    {"NestMembers", decode_class_list, true},
    {"PermittedSubclasses", decode_class_list, true},
    {"EnclosingMethod", decode_enclosing_method, true},
    {"Synthetic", decode_marker, true},
    {"Deprecated", decode_marker, true},
    {"SourceDebugExtension", decode_source_debug_extension, true},
    {"CharacterRangeTable", decode_character_range_table, true},
    {"SourceID", decode_source_id_or_compilation_id, true},
    {"CompilationID", decode_source_id_or_compilation_id, true},
};

}  // namespace

AttributeDecoder find_decoder(const char* name, bool extended) {
    if (name == nullptr) return nullptr;
    for (const DecoderRow& row : kDecoders)
        if ((extended || !row.extended_only) && std::strcmp(name, row.name) == 0) return row.decode;
    return nullptr;
}
