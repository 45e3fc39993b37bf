#include <cstring>

#include "classfile/access_flags.h"
#include "classfile/reader.h"
#include "listing/class/flags.h"
#include "listing/class/sysinfo.h"
#include "listing/json/json.h"
#include "listing/listing.h"
#include "listing/text/output.h"
#include "listing/text/text.h"

namespace {

// What each visibility level lets through: a member is shown when it has one
// of the `any` bits (or `any` is 0) and none of the `none` bits. By Visibility.
struct VisibilityRow {
    uint16_t any;
    uint16_t none;
};
constexpr VisibilityRow kVisibilityRows[] = {
    {ACC_PUBLIC, 0},                  // Public
    {ACC_PUBLIC | ACC_PROTECTED, 0},  // Protected
    {0, ACC_PRIVATE},                 // Package
    {0, 0},                           // Private
};

constexpr char kMemberIndent[] = "      ";

void print_member_attributes(Listing& lst, const ClassModel* model, const AttributeRecord* attributes, uint16_t count) {
    for (uint32_t i = 0; i < count; ++i)
        print_attribute(lst, model, attributes, static_cast<int32_t>(i), kMemberIndent);
}

// krelx's interface section, between the summary and the attributes: one
// numbered line per interface in file order, "#index=name" as the pool names
// the class (an index outside the pool shows as slot 0, "(null)").
//
//   INTERFACES:
//   ===========
//      1) #7=java/lang/Runnable
void print_interfaces(Listing& lst, const ClassModel* model) {
    print_section_heading(lst, "INTERFACES");
    for (uint32_t i = 0; i < model->interface_count; ++i) {
        uint32_t index = u2_at(model->interfaces + 2 * i);
        print_entry_number(lst, i + 1, 4);
        print_pool_index(lst, index, '=');
        out_model_text(lst, model, pool_entry_at(model, index).value);
        out_char(lst.out, '\n');
    }
}

// The diff form lists the members in file order (LineStyle::file_order). The
// numbers handed on are not shown there.
void print_fields_in_file_order(Listing& lst, const ClassModel* model) {
    for_each_in_file_order(model->static_fields, model->static_field_count, model->instance_fields,
                           model->instance_field_count,
                           [&](const FieldRecord* list, uint32_t k) { print_field(lst, k, list, model, 0); });
}

void print_methods_in_file_order(Listing& lst, const ClassModel* model) {
    for_each_in_file_order(model->static_methods, model->static_method_count, model->instance_methods,
                           model->instance_method_count,
                           [&](MethodRecord* const* list, uint32_t k) { print_method(lst, k, list, model, 0); });
}

}  // namespace

bool member_visible(const Listing& lst, uint16_t access_flags) {
    const VisibilityRow& row = kVisibilityRows[static_cast<unsigned>(lst.options.visibility)];
    return (row.any == 0 || (access_flags & row.any) != 0) && (access_flags & row.none) == 0;
}

void print_class_flags(Listing& lst, uint16_t flags) { print_flag_words(lst, flags, FlagKind::Class); }

void print_field(Listing& lst, uint32_t index, const FieldRecord* fields, const ClassModel* model, uint32_t number) {
    const FieldRecord& f = fields[index];
    if (!member_visible(lst, f.access_flags)) return;
    print_entry_number(lst, number + 1, 4);
    print_modifier_words(lst, f.access_flags, FlagKind::Field);
    // An absent descriptor shows as "(null)" in place of the type.
    print_type_name(lst, f.descriptor ? shown_text(model, f.descriptor) : nullptr);
    out_char(lst.out, ' ');
    out_model_text(lst, model, f.name);
    out_lit(lst.out, ";\n");
    if (f.attribute_count > 0) {
        print_attributes_heading(lst, "");
        print_member_attributes(lst, model, f.attributes, f.attribute_count);
    }
}

void print_method(Listing& lst, uint32_t index, MethodRecord* const* methods, const ClassModel* model,
                  uint32_t number) {
    const MethodRecord& m = *methods[index];
    if (!member_visible(lst, m.access_flags)) return;
    print_entry_number(lst, number + 1, 4);
    print_method_words(lst, m.access_flags, model->major_version);
    if (m.descriptor == nullptr) {
        // No descriptor: "(null)" in place of the return type, no parameters.
        out_str(lst.out, nullptr);
        out_char(lst.out, ' ');
        out_model_text(lst, model, m.name);
        out_char(lst.out, '(');
    } else {
        print_method_head(lst, model, m.name, shown_text(model, m.descriptor));
    }
    out_lit(lst.out, ");\n");
    print_attributes_heading(lst, "");
    print_member_attributes(lst, model, m.attributes, m.attribute_count);
}

int print_class(Listing& lst, const ClassModel* model) {
    start_lines(lst);
    const LineStyle& style = *lst.style;
    out_lit(lst.out, "Class:               ");
    out_model_text(lst, model, model->this_class_name);
    out_lit(lst.out, "\nSuper Class:         ");
    out_model_text(lst, model, model->super_class_name);
    out_lit(lst.out, "\nVersion:             ");
    out_u(lst.out, model->major_version);
    out_char(lst.out, '.');
    out_u(lst.out, model->minor_version);
    out_lit(lst.out, "\nFlags:               ");
    print_flag_words(lst, model->access_flags, FlagKind::Class);
    // The diff form shows no counts: each repeats what its section lists, and
    // one member or constant added would change it.
    if (style.counts) {
        out_lit(lst.out, "\nAttributes Count:    ");
        out_u(lst.out, model->attribute_count);
        out_lit(lst.out, "\nConstant Pool Count: ");
        out_u(lst.out, model->pool_count);
        out_lit(lst.out, "\nFields Count:        ");
        out_u(lst.out, static_cast<uint32_t>(model->static_field_count) + model->instance_field_count);
        out_lit(lst.out, "\nMethods Count:       ");
        out_u(lst.out, static_cast<uint32_t>(model->static_method_count) + model->instance_method_count);
    }
    if (style.bootstrap_at_call_sites && krelx_listing(lst)) index_bootstrap_methods(lst, model);
    out_char(lst.out, '\n');

    if (krelx_listing(lst)) print_interfaces(lst, model);

    print_section_heading(lst, "ATTRIBUTES");
    for (uint32_t i = 0; i < model->attribute_count; ++i)
        print_attribute(lst, model, model->attributes, static_cast<int32_t>(i), "");

    // The diff form leaves the pool out: its slots renumber with every
    // constant added.
    if (style.pool_section) {
        print_section_heading(lst, "CONSTANT POOL");
        for (uint32_t i = 1; i < model->pool_count;) i += print_pool_entry(lst, i, model);
    }

    print_section_heading(lst, "FIELDS");
    if (style.file_order) {
        print_fields_in_file_order(lst, model);
    } else {
        uint32_t n = 0;
        for (uint32_t i = 0; i < model->static_field_count; ++i) print_field(lst, i, model->static_fields, model, n++);
        for (uint32_t i = 0; i < model->instance_field_count; ++i)
            print_field(lst, i, model->instance_fields, model, n++);
    }

    print_section_heading(lst, "METHODS");
    if (style.file_order) {
        print_methods_in_file_order(lst, model);
    } else {
        uint32_t n = 0;
        for (uint32_t i = 0; i < model->static_method_count; ++i)
            print_method(lst, i, model->static_methods, model, n++);
        for (uint32_t i = 0; i < model->instance_method_count; ++i)
            print_method(lst, i, model->instance_methods, model, n++);
    }

    print_listing_end(lst);
    release_bootstrap_methods(lst);
    return 1;
}

int list_class(Listing& lst, const ClassModel* model) {
    start_lines(lst);
    if (lst.options.json) return print_json_class(lst, model, lst.scratch.source);
    if (lst.scratch.sysinfo != nullptr) print_sysinfo_lines(lst.out, *lst.scratch.sysinfo);
    return lst.options.view == ListingView::Declarations ? print_declarations(lst, model) : print_class(lst, model);
}
