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
// Every layout is checked whole against the attribute's length (64-bit
// sizes) before anything is printed; when it does not fit, the attribute is
// dumped raw. Bytes after the layout are ignored.
#include <cstring>
#include <functional>

#include "classfile/reader.h"
#include "listing/attributes/decode.h"
#include "listing/attributes/decode_parts.h"
#include "listing/class/flags.h"
#include "listing/text/output.h"
#include "listing/attributes/signature.h"
#include "listing/text/text.h"

namespace {

struct FormWord {
    SignatureForm form;
    const char* word;
};
constexpr FormWord kFormWords[] = {
    {SignatureForm::UNPARSED, "Unparsed"},
    {SignatureForm::CLASS, "Class"},
    {SignatureForm::METHOD, "Method"},
    {SignatureForm::TYPE, "Type"},
};

const char* form_word(SignatureForm form) {
    for (const FormWord& w : kFormWords)
        if (w.form == form) return w.word;
    return "Unparsed";
}

// The text of the Utf8 entry at `index`, or nullptr for any other entry.
const char* utf8_text(const ClassModel* model, uint32_t index) {
    const PoolEntry& e = pool_entry_at(model, index);
    return e.tag == TAG_UTF8 ? e.value : nullptr;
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
    if (a->length < 2) return print_raw_attribute(lst, a, indent);
    uint32_t index = u2_at(a->data);
    print_line_start(lst, indent);
    print_reference(lst, model, index);
    out_char(lst.out, '\n');
    const char* text = utf8_text(model, index);
    if (text == nullptr) return;
    SignatureForm form = find_signature_form(text, class_attribute(model, a));
    print_line_start(lst, indent);
    out_str(lst.out, form_word(form));
    out_lit(lst.out, ": ");
    print_signature(lst, text, form);
    out_char(lst.out, '\n');
}

void decode_local_variable_type_table(Listing& lst, const ClassModel* model, const AttributeRecord* a,
                                      const char* indent) {
    uint32_t count;
    if (!counted_records_fit(a, 10, count)) return print_raw_attribute(lst, a, indent);
    for (uint32_t k = 1; k <= count; ++k) {
        const uint8_t* r = a->data + 2 + 10 * (k - 1);
        uint32_t signature = u2_at(r + 6);
        print_local_variable_row(lst, model, indent, k, r, "Signature");
        if (const char* text = utf8_text(model, signature)) {
            SignatureForm form = reads_as_signature(text, SignatureForm::TYPE) ? SignatureForm::TYPE
                                                                               : SignatureForm::UNPARSED;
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

bool record_fits(const AttributeRecord* a, uint32_t& count) {
    const uint64_t size = a->length;
    if (size < 2) return false;
    count = u2_at(a->data);
    uint64_t pos = 2;
    for (uint32_t k = 0; k < count; ++k) {
        if (pos + 6 > size) return false;
        uint32_t attributes = u2_at(a->data + pos + 4);
        pos += 6;
        for (uint32_t i = 0; i < attributes; ++i) {
            if (pos + 6 > size) return false;
            pos += 6 + static_cast<uint64_t>(u4_at(a->data + pos + 2));
            if (pos > size) return false;
        }
    }
    return true;
}

void decode_record(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    uint32_t count;
    if (nesting_full(lst) || !record_fits(a, count)) return print_raw_attribute(lst, a, indent);
    DeeperIndent deeper(indent);
    NestingLevel level(lst);
    const uint8_t* p = a->data + 2;
    for (uint32_t k = 1; k <= count; ++k) {
        uint32_t descriptor = u2_at(p + 2);
        uint32_t attributes = u2_at(p + 4);
        print_line_start(lst, indent);
        print_row_number(lst, k);
        out_lit(lst.out, "Name=");
        print_reference(lst, model, u2_at(p));
        out_lit(lst.out, ", Descriptor=");
        print_reference(lst, model, descriptor);
        if (const char* text = utf8_text(model, descriptor)) {
            out_lit(lst.out, ", Type=");
            print_type_name(lst, text);
        }
        out_char(lst.out, '\n');
        p += 6;
        // One record, refilled for each attribute; the indexes 0, -1, -2,
        // ... number them 1, 2, 3, ...
        AttributeRecord nested;
        for (uint32_t i = 0; i < attributes; ++i) {
            nested.name = pool_entry_at(model, u2_at(p)).value;
            nested.length = u4_at(p + 2);
            nested.data = p + 6;
            print_attribute(lst, model, &nested, -static_cast<int32_t>(i), deeper.text);
            p += 6 + static_cast<size_t>(nested.length);
        }
    }
}

namespace {

// The parameter flags that have words (final, synthetic, mandated).
constexpr uint32_t kNamedParameterFlags = 0x0010 | 0x1000 | 0x8000;

}  // namespace

void decode_method_parameters(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    if (a->length < 1) return print_raw_attribute(lst, a, indent);
    uint32_t count = a->data[0];
    if (1 + 4 * static_cast<uint64_t>(count) > a->length) return print_raw_attribute(lst, a, indent);
    for (uint32_t k = 1; k <= count; ++k) {
        const uint8_t* r = a->data + 1 + 4 * (k - 1);
        uint32_t flags = u2_at(r + 2);
        print_line_start(lst, indent);
        print_row_number(lst, k);
        out_lit(lst.out, "Name=");
        print_optional_reference(lst, model, u2_at(r));
        out_lit(lst.out, ", Flags=0x");
        out_hex4(lst.out, static_cast<uint16_t>(flags));
        if (flags & kNamedParameterFlags) out_char(lst.out, ' ');
        print_flag_words(lst, static_cast<uint16_t>(flags), FlagKind::PARAMETER);
        out_char(lst.out, '\n');
    }
}
