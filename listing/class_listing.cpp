/*
 * Writes one class as plain text in a fixed order: summary, attributes, constant pool, fields,
 * methods. print_class drives it, handing each member to print_field or print_method, which put
 * the modifiers, type and name on one line and the member's attributes below. The output calls
 * take no destination, so the order of calls is the layout.
 */
#include <cstring>

#include "listing/listing.h"
#include "listing/output.h"
#include "listing/text.h"

namespace {

struct FlagWord {
    uint16_t bit;
    const char* word;
};

// Row order is the order of the words shown; a set bit without a row prints nothing.
constexpr FlagWord kClassFlags[] = {
    {0x0001, "public"}, {0x0010, "final"}, {0x0020, "super"}, {0x0200, "interface"}, {0x0400, "abstract"},
};

// These words carry their own trailing space, unlike the class words, because the type follows
// directly.
constexpr FlagWord kFieldModifiers[] = {
    {0x0001, "public "}, {0x0002, "private "}, {0x0004, "protected "}, {0x0008, "static "},
    {0x0010, "final "},  {0x0040, "volatile "}, {0x0080, "transient "},
};

// A bit's meaning depends on its owner: 0x0020 is synchronized here but super on a class.
constexpr FlagWord kMethodModifiers[] = {
    {0x0001, "public "}, {0x0002, "private "},     {0x0004, "protected "}, {0x0008, "static "},
    {0x0010, "final "},  {0x0020, "synchronized "}, {0x0100, "native "},    {0x0400, "abstract "},
    {0x0800, "strict "},
};

// N comes from the table itself. Field flags 0x0019 give "public static final ".
template <size_t N>
void print_modifiers(uint16_t flags, const FlagWord (&table)[N]) {
    for (const FlagWord& f : table)
        if (flags & f.bit) out_str(f.word);
}

constexpr char kMemberIndent[] = "      ";

void print_member_attributes(const ClassModel* model, const AttributeRecord* attributes, uint16_t count) {
    for (uint32_t i = 0; i < count; ++i) print_attribute(model, attributes, static_cast<int32_t>(i), kMemberIndent);
}

}  // namespace

void print_class_flags(uint16_t flags) {
    // Empty until a word is out, so 0x0021 gives "public super" with no stray space.
    const char* separator = "";
    for (const FlagWord& f : kClassFlags) {
        if (flags & f.bit) {
            out_str(separator);
            out_str(f.word);
            separator = " ";
        }
    }
}

// index counts within the given array, number across static and instance fields together; number
// is zero-based and shown plus one.
void print_field(uint32_t index, const FieldRecord* fields, const ClassModel* model, uint32_t number) {
    const FieldRecord& f = fields[index];
    out_u(number + 1, 4);
    out_lit(") ");
    print_modifiers(f.access_flags, kFieldModifiers);
    // An absent descriptor shows as "(null)" in place of the type.
    out_str(f.descriptor ? type_name(shown_text(model, f.descriptor)) : nullptr);
    out_char(' ');
    out_str(shown_text(model, f.name));
    out_lit(";\n");
    // Fields drop the heading when they have no attributes; methods print it even then.
    if (f.attribute_count > 0) {
        out_lit("      Attributes:\n");
        print_member_attributes(model, f.attributes, f.attribute_count);
    }
}

void print_method(uint32_t index, MethodRecord* const* methods, const ClassModel* model, uint32_t number) {
    const MethodRecord& m = *methods[index];
    out_u(number + 1, 4);
    out_lit(") ");
    print_modifiers(m.access_flags, kMethodModifiers);
    if (m.descriptor == nullptr) {
        // No descriptor: "(null)" in place of the return type, no parameters.
        out_str(nullptr);
        out_char(' ');
        out_str(shown_text(model, m.name));
        out_char('(');
    } else {
        const char* d = shown_text(model, m.descriptor);
        const char* close = std::strchr(d, ')');
        // The return type follows ')'. Without one, type_name gets the empty end of the string,
        // not a null pointer.
        out_str(type_name(close ? close + 1 : d + std::strlen(d)));
        out_char(' ');
        out_str(shown_text(model, m.name));
        out_char('(');
        if (const char* p = std::strchr(d, '(')) {
            ++p;
            // For "(I[J)V" this visits I, then [J, and stops at ')'. The end-of-string test covers
            // a descriptor with no ')'; the loop relies on skip_parameter_type moving p forward.
            for (bool first = true; *p && *p != ')'; first = false) {
                if (!first) out_lit(", ");
                out_str(type_name(p));
                p = skip_parameter_type(p);
            }
        }
    }
    out_lit(");\n");
    out_lit("      Attributes:\n");
    print_member_attributes(model, m.attributes, m.attribute_count);
}

int print_class(const ClassModel* model) {
    out_lit("Class:               ");
    out_str(shown_text(model, model->this_class_name));
    out_lit("\nSuper Class:         ");
    out_str(shown_text(model, model->super_class_name));
    out_lit("\nVersion:             ");
    out_u(model->major_version);
    out_char('.');
    out_u(model->minor_version);
    out_lit("\nFlags:               ");
    print_class_flags(model->access_flags);
    out_lit("\nAttributes Count:    ");
    out_u(model->attribute_count);
    out_lit("\nConstant Pool Count: ");
    out_u(model->pool_count);
    out_lit("\nFields Count:        ");
    out_u(static_cast<uint32_t>(model->static_field_count) + model->instance_field_count);
    out_lit("\nMethods Count:       ");
    out_u(static_cast<uint32_t>(model->static_method_count) + model->instance_method_count);
    out_char('\n');

    out_lit("\n\nATTRIBUTES:\n===========\n");
    for (uint32_t i = 0; i < model->attribute_count; ++i)
        print_attribute(model, model->attributes, static_cast<int32_t>(i), "");

    out_lit("\n\nCONSTANT POOL:\n==============\n");
    // Index 0 is unused in a class file's pool, and a long or double takes two indexes, so
    // print_pool_entry supplies the step; a return of 0 would loop forever.
    for (uint32_t i = 1; i < model->pool_count;) i += print_pool_entry(i, model);

    out_lit("\n\nFIELDS:\n=======\n");
    // Runs on from static to instance fields: with 2 static and 3 instance, the latter show as 3
    // to 5.
    uint32_t n = 0;
    for (uint32_t i = 0; i < model->static_field_count; ++i) print_field(i, model->static_fields, model, n++);
    for (uint32_t i = 0; i < model->instance_field_count; ++i) print_field(i, model->instance_fields, model, n++);

    out_lit("\n\nMETHODS:\n========\n");
    // Methods are numbered from 1 again.
    n = 0;
    for (uint32_t i = 0; i < model->static_method_count; ++i) print_method(i, model->static_methods, model, n++);
    for (uint32_t i = 0; i < model->instance_method_count; ++i) print_method(i, model->instance_methods, model, n++);

    out_char('\n');
    return 1;
}
