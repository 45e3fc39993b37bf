// The decoders of Signature, LocalVariableTypeTable, Record and
// MethodParameters (krelx only). Signatures are written in source form by the
// reader of listing/attributes/signature.h.
//
// Signature (u2 index; fits when length >= 2): the index and the stored text,
// then on a line of its own the source form after a word naming the form:
//       #23=<T:Ljava/lang/Object;>(TT;)Ljava/util/List<TT;>;
//       Method: <T extends java.lang.Object> java.util.List<T> (T)
// The form is found by shape (find_signature_form): a method signature, else a
// reference type ("Type: "), else a class signature ("Class: "); the class's
// own Signature attributes try the class form first. A text that reads as
// none shows "Unparsed: " and the stored text as it stands, escaped. An index
// that names no Utf8 entry (slot 0, past the pool, another kind) shows the
// first line only, with the entry's own text.
//
// LocalVariableTypeTable (u2 count, then 10 bytes a row): the rows of
// LocalVariableTable with the signature's index and text, and its type:
//         1) Pc=0-10, Name=#20=list, Signature=#21=Ljava/util/List<TT;>;, Index=1, Type=java.util.List<T>
// The type is a reference type, or "Unparsed=" and the stored text; nothing
// when the signature index names no Utf8 entry.
//
// Record (u2 count, then per component u2 name, u2 descriptor, u2 attribute
// count and the attributes, each a 6-byte header and its length): each
// component numbered from 1 with its indexes and its type (the descriptor as
// the field lines show it; nothing when the descriptor index names no Utf8
// entry), then its attributes through print_attribute six columns deeper:
//       1) Name=#12=first, Descriptor=#13=Ljava/lang/Object;, Type=java.lang.Object
//             1) Signature
//                   #14=TA;
//                   Type: A
// Component attributes count as nested attributes (NestingLevel): a Record
// with kAttributeNestingLimit decoded attributes around it is dumped raw whole.
//
// MethodParameters (u1 count, then 4 bytes a parameter): each parameter
// numbered from 1 with its name (index 0: "#0", no name) and its flags in hex
// and as words (final, synthetic, mandated):
//       2) Name=#0, Flags=0x1010 final synthetic
//
// Every layout is read through its view (listing/attributes/layouts.h),
// which checks it whole against the attribute's length (64-bit sizes)
// before anything is printed; when it does not fit, the attribute is
// dumped raw. Bytes after the layout are ignored.
#include <cstring>
#include <functional>

#include "listing/attributes/decode.h"
#include "listing/attributes/layouts.h"
#include "listing/attributes/signature.h"
#include "listing/class/flags.h"
#include "listing/text/output.h"
#include "listing/text/text.h"

namespace {

struct FormWord {
    SignatureForm form;
    const char* word;
};
constexpr FormWord kFormWords[] = {
    {SignatureForm::Unparsed, "Unparsed"},
    {SignatureForm::Class, "Class"},
    {SignatureForm::Method, "Method"},
    {SignatureForm::Type, "Type"},
};

const char* form_word(SignatureForm form) {
    for (const FormWord& w : kFormWords)
        if (w.form == form) return w.word;
    return "Unparsed";
}

// The text of the Utf8 entry at `index`, or nullptr for any other entry.
const char* utf8_text(const ClassModel* model, uint32_t index) {
    const PoolEntry& e = pool_entry_at(model, index);
    return e.tag == PoolTag::Utf8 ? e.value : nullptr;
}

// True for one of the class's own attributes (not a member's, not one nested
// in another attribute).
bool class_attribute(const ClassModel* model, const AttributeRecord* a) {
    const AttributeRecord* first = model->attributes;
    const AttributeRecord* last = first + model->attribute_count;
    return first != nullptr && std::less_equal<const AttributeRecord*>()(first, a) &&
           std::less<const AttributeRecord*>()(a, last);
}

}  // namespace

void decode_signature(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    SignatureAttribute signature;
    if (!read_signature_attribute(model, a, signature)) return print_raw_attribute(lst, a, indent);
    print_line_start(lst, indent);
    print_reference(lst, model, signature.index);
    out_char(lst.out, '\n');
    if (signature.text == nullptr) return;
    SignatureForm form = find_signature_form(signature.text, class_attribute(model, a));
    print_line_start(lst, indent);
    out_str(lst.out, form_word(form));
    out_lit(lst.out, ": ");
    print_signature(lst, signature.text, form);
    out_char(lst.out, '\n');
}

void decode_local_variable_type_table(Listing& lst, const ClassModel* model, const AttributeRecord* a,
                                      const char* indent) {
    Rows<LocalVariableRow> rows;
    if (!read_table(a, rows)) return print_raw_attribute(lst, a, indent);
    uint32_t k = 0;
    for (LocalVariableRow row : rows) {
        print_local_variable_row(lst, model, indent, ++k, row, "Signature");
        if (const char* text = utf8_text(model, row.type)) {
            SignatureForm form =
                reads_as_signature(text, SignatureForm::Type) ? SignatureForm::Type : SignatureForm::Unparsed;
            out_lit(lst.out, ", ");
            out_str(lst.out, form_word(form));
            out_char(lst.out, '=');
            print_signature(lst, text, form);
        }
        out_char(lst.out, '\n');
    }
}

namespace {

// The indent of a component's attributes: the record's and six spaces.
// Nesting is bounded, so the indents stay far below the room; a longer one
// (none can arise) would stay at the record's indent.
struct DeeperIndent {
    char text[256];
    explicit DeeperIndent(const char* indent) {
        size_t n = std::strlen(indent);
        if (n + 7 > sizeof text) n = 0;
        std::memcpy(text, indent, n);
        std::memcpy(text + n, "      ", 7);
    }
};

}  // namespace

void decode_record(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    Rows<RecordComponentRow> components;
    if (nesting_full(lst) || !read_record(a, components)) return print_raw_attribute(lst, a, indent);
    DeeperIndent deeper(indent);
    NestingLevel level(lst);
    uint32_t k = 0;
    for (RecordComponentRow component : components) {
        print_line_start(lst, indent);
        print_row_number(lst, ++k);
        out_lit(lst.out, "Name=");
        print_reference(lst, model, component.name);
        out_lit(lst.out, ", Descriptor=");
        print_reference(lst, model, component.descriptor);
        if (const char* text = utf8_text(model, component.descriptor)) {
            out_lit(lst.out, ", Type=");
            print_type_name(lst, text);
        }
        out_char(lst.out, '\n');
        // The indexes 0, -1, -2, ... number them 1, 2, 3, ...
        int32_t i = 0;
        for (NestedAttribute attribute : component.attributes) {
            AttributeRecord nested = nested_record(model, attribute);
            print_attribute(lst, model, &nested, i--, deeper.text);
        }
    }
}

void decode_method_parameters(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    Rows<MethodParameterRow> rows;
    if (!read_table(a, rows)) return print_raw_attribute(lst, a, indent);
    uint32_t k = 0;
    for (MethodParameterRow row : rows) {
        print_line_start(lst, indent);
        print_row_number(lst, ++k);
        out_lit(lst.out, "Name=");
        print_optional_reference(lst, model, row.name);
        out_lit(lst.out, ", Flags=0x");
        out_hex4(lst.out, row.flags);
        if (row.flags & flags_with_words(FlagKind::Parameter)) out_char(lst.out, ' ');
        print_flag_words(lst, row.flags, FlagKind::Parameter);
        out_char(lst.out, '\n');
    }
}

// This file's rows of the decoder table (listing/attributes/decoders.cpp).
constexpr DecoderRow kSignatureDecoders[] = {
    {"Signature", decode_signature, true},
    {"LocalVariableTypeTable", decode_local_variable_type_table, true},
    {"Record", decode_record, true},
    {"MethodParameters", decode_method_parameters, true},
};

std::span<const DecoderRow> signature_decoders() { return kSignatureDecoders; }
