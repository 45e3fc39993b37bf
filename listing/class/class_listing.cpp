#include <cstring>

#include "classfile/reader.h"
#include "listing/class/flags.h"
#include "listing/listing.h"
#include "listing/text/output.h"
#include "listing/text/text.h"

namespace {

constexpr char kMemberIndent[] = "      ";

void print_member_attributes(const ClassModel* model, const AttributeRecord* attributes, uint16_t count) {
    for (uint32_t i = 0; i < count; ++i) print_attribute(model, attributes, static_cast<int32_t>(i), kMemberIndent);
}

// krelx's interface section, between the summary and the attributes: one
// numbered line per interface in file order, "#index=name" as the pool names
// the class (an index outside the pool shows as slot 0, "(null)").
//
//   INTERFACES:
//   ===========
//      1) #7=java/lang/Runnable
void print_interfaces(const ClassModel* model) {
    out_lit("\n\nINTERFACES:\n===========\n");
    for (uint32_t i = 0; i < model->interface_count; ++i) {
        uint32_t index = u2_at(model->interfaces + 2 * i);
        out_u(i + 1, 4);
        out_lit(") ");
        print_pool_index(index, '=');
        out_model_text(model, pool_entry_at(model, index).value);
        out_char('\n');
    }
}

// The diff form lists the members in file order: the static and the instance
// lists are each in file order, so the two are merged by place. The numbers
// handed on are not shown in the diff form.
void print_fields_in_file_order(const ClassModel* model) {
    uint32_t s = 0, i = 0;
    while (s < model->static_field_count || i < model->instance_field_count) {
        bool take_static = i == model->instance_field_count ||
                           (s < model->static_field_count &&
                            model->static_fields[s].file_index < model->instance_fields[i].file_index);
        if (take_static)
            print_field(s++, model->static_fields, model, 0);
        else
            print_field(i++, model->instance_fields, model, 0);
    }
}

void print_methods_in_file_order(const ClassModel* model) {
    uint32_t s = 0, i = 0;
    while (s < model->static_method_count || i < model->instance_method_count) {
        bool take_static = i == model->instance_method_count ||
                           (s < model->static_method_count &&
                            model->static_methods[s]->file_index < model->instance_methods[i]->file_index);
        if (take_static)
            print_method(s++, model->static_methods, model, 0);
        else
            print_method(i++, model->instance_methods, model, 0);
    }
}

}  // namespace

void print_class_flags(uint16_t flags) { print_flag_words(flags, FlagKind::CLASS, false); }

void print_field(uint32_t index, const FieldRecord* fields, const ClassModel* model, uint32_t number) {
    const FieldRecord& f = fields[index];
    print_entry_number(number + 1, 4);
    print_modifier_words(f.access_flags, FlagKind::FIELD, model->extended);
    // An absent descriptor shows as "(null)" in place of the type.
    out_listed_text(model, f.descriptor ? listed_type_name(model, shown_text(model, f.descriptor)) : nullptr);
    out_char(' ');
    out_model_text(model, f.name);
    out_lit(";\n");
    if (f.attribute_count > 0) {
        out_lit("      Attributes:\n");
        print_member_attributes(model, f.attributes, f.attribute_count);
    }
}

void print_method(uint32_t index, MethodRecord* const* methods, const ClassModel* model, uint32_t number) {
    const MethodRecord& m = *methods[index];
    print_entry_number(number + 1, 4);
    print_modifier_words(m.access_flags, FlagKind::METHOD, model->extended);
    if (m.descriptor == nullptr) {
        // No descriptor: "(null)" in place of the return type, no parameters.
        out_str(nullptr);
        out_char(' ');
        out_model_text(model, m.name);
        out_char('(');
    } else {
        const char* d = shown_text(model, m.descriptor);
        const char* close = std::strchr(d, ')');
        out_listed_text(model, listed_type_name(model, close ? close + 1 : d + std::strlen(d)));
        out_char(' ');
        out_model_text(model, m.name);
        out_char('(');
        if (const char* p = std::strchr(d, '(')) {
            ++p;
            for (bool first = true; *p && *p != ')'; first = false) {
                if (!first) out_lit(", ");
                out_listed_text(model, listed_type_name(model, p));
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
    out_model_text(model, model->this_class_name);
    out_lit("\nSuper Class:         ");
    out_model_text(model, model->super_class_name);
    out_lit("\nVersion:             ");
    out_u(model->major_version);
    out_char('.');
    out_u(model->minor_version);
    out_lit("\nFlags:               ");
    print_flag_words(model->access_flags, FlagKind::CLASS, model->extended);
    out_lit("\nAttributes Count:    ");
    out_u(model->attribute_count);
    // The diff form shows neither the pool nor its size, which any constant
    // added changes.
    if (!diff_form) {
        out_lit("\nConstant Pool Count: ");
        out_u(model->pool_count);
    }
    out_lit("\nFields Count:        ");
    out_u(static_cast<uint32_t>(model->static_field_count) + model->instance_field_count);
    out_lit("\nMethods Count:       ");
    out_u(static_cast<uint32_t>(model->static_method_count) + model->instance_method_count);
    out_char('\n');

    if (model->extended) print_interfaces(model);

    out_lit("\n\nATTRIBUTES:\n===========\n");
    for (uint32_t i = 0; i < model->attribute_count; ++i)
        print_attribute(model, model->attributes, static_cast<int32_t>(i), "");

    // The diff form leaves the pool out: its slots renumber with every
    // constant added.
    if (!diff_form) {
        out_lit("\n\nCONSTANT POOL:\n==============\n");
        for (uint32_t i = 1; i < model->pool_count;) i += print_pool_entry(i, model);
    }

    out_lit("\n\nFIELDS:\n=======\n");
    if (diff_form) {
        print_fields_in_file_order(model);
    } else {
        uint32_t n = 0;
        for (uint32_t i = 0; i < model->static_field_count; ++i) print_field(i, model->static_fields, model, n++);
        for (uint32_t i = 0; i < model->instance_field_count; ++i)
            print_field(i, model->instance_fields, model, n++);
    }

    out_lit("\n\nMETHODS:\n========\n");
    if (diff_form) {
        print_methods_in_file_order(model);
    } else {
        uint32_t n = 0;
        for (uint32_t i = 0; i < model->static_method_count; ++i)
            print_method(i, model->static_methods, model, n++);
        for (uint32_t i = 0; i < model->instance_method_count; ++i)
            print_method(i, model->instance_methods, model, n++);
    }

    out_char('\n');
    return 1;
}
