// The declarations view (krelx -a): each class in the shape of Java source,
// with no pool, no code, no pool index and no offset, so that two builds that
// differ only in code bodies list alike (docs/declarations.md).
//
//   @java.lang.Deprecated(since="9")
//   public final class p.Box<T extends java.lang.Number> implements java.lang.Comparable<p.Box<T>> {
//     public static final int LIMIT = 42;
//     private T value;
//     public p.Box(T);
//     public <E extends java.lang.Exception> void check(java.lang.String...) throws E;
//     public static class p.Box$Key;
//   }
//
// The parts, each from the attribute that holds it: type parameters, generic
// supertypes and member types from Signature (the descriptor when there is no
// Signature or it does not read as its form); annotations from
// RuntimeVisibleAnnotations and RuntimeInvisibleAnnotations; permits from
// PermittedSubclasses; the record's components from Record; constants from
// ConstantValue; thrown types from the method's Signature, else Exceptions;
// default values from AnnotationDefault; inner classes from InnerClasses; a
// module's directives from Module.
//
// With -s (ListingOptions::descriptors), each field's and method's line is
// followed by "    descriptor: <descriptor>", the descriptor as the file
// holds it, escaped as names are.
//
// Malformed parts: an attribute whose layout does not read whole shows
// "/* <name>: malformed */" where its part would stand, and the rest of the
// class is listed as usual; a Signature that does not read falls back to the
// descriptor; an absent name or descriptor shows "(null)", an entry of the
// wrong kind as the annotation printer shows it ("?" and its text).
#include <cstring>

#include "classfile/access_flags.h"
#include "classfile/reader.h"
#include "listing/attributes/annotation_text.h"
#include "listing/attributes/decode.h"
#include "listing/attributes/layouts.h"
#include "listing/attributes/signature.h"
#include "listing/class/declarations.h"
#include "listing/class/flags.h"
#include "listing/listing.h"
#include "listing/text/descriptor.h"
#include "listing/text/output.h"
#include "listing/text/text.h"

namespace {

constexpr char kIndent[] = "  ";

// The kinds of class, first match wins. `bit` 0 with `record` set: a class
// with a Record attribute. The supertype each kind has without saying so is
// left out when the class file names exactly it.
struct KindRow {
    uint16_t bit;
    bool record;
    const char* word;
    const char* implied_super;
    const char* implied_interface;  // the one interface an @interface has
    uint16_t implied_flags;         // modifiers the kind word already says
};
constexpr KindRow kKinds[] = {
    {ACC_ANNOTATION, false, "@interface", "java/lang/Object", "java/lang/annotation/Annotation", ACC_ABSTRACT},
    {ACC_INTERFACE, false, "interface", "java/lang/Object", nullptr, ACC_ABSTRACT},
    {ACC_ENUM, false, "enum", "java/lang/Enum", nullptr, 0},
    {0, true, "record", "java/lang/Record", nullptr, 0},
    {0, false, "class", "java/lang/Object", nullptr, 0},
};

// The modifiers shown in each place: the bits of the flag table's words that
// the declaration does not show another way (the kind words, `super`, a
// method's varargs as "...", an enum constant's `enum`), and a method's
// strict as the keyword `strictfp`, after the others.
constexpr uint16_t kClassModifiers = ACC_PUBLIC | ACC_FINAL | ACC_ABSTRACT | ACC_SYNTHETIC;
constexpr uint16_t kInnerModifiers =
    ACC_PUBLIC | ACC_PRIVATE | ACC_PROTECTED | ACC_STATIC | ACC_FINAL | ACC_ABSTRACT | ACC_SYNTHETIC;
constexpr uint16_t kFieldModifiers = static_cast<uint16_t>(~ACC_ENUM);
constexpr uint16_t kMethodModifiers = static_cast<uint16_t>(~(ACC_VARARGS | ACC_STRICT));

// The kind words of an InnerClasses entry, first match wins.
struct InnerKindRow {
    uint16_t bit;
    const char* word;
};
constexpr InnerKindRow kInnerKinds[] = {
    {ACC_ANNOTATION, "@interface"},
    {ACC_INTERFACE, "interface"},
    {ACC_ENUM, "enum"},
    {0, "class"},
};

// A model text, escaped; with `dotted` each '/' as '.'.
void put_text(Listing& lst, const ClassModel* model, const char* value, bool dotted) {
    const char* text = shown_text(model, value);
    out_escaped(lst.out, text, std::strlen(text), dotted);
}

// The class name that pool slot `index` names (a Class entry), dotted.
void put_class_at(Listing& lst, const ClassModel* model, uint32_t index) {
    const PoolEntry& e = pool_entry_at(model, index);
    if (e.tag != PoolTag::Class) out_char(lst.out, '?');
    put_text(lst, model, e.value, true);
}

const char* attribute_name(const ClassModel* model, const AttributeRecord& a) {
    return a.name == nullptr ? "" : shown_text(model, a.name);
}

// True when the name `a` is `b`; the first letters are compared before the
// whole names.
bool same_name(const char* a, const char* b) { return a[0] == b[0] && std::strcmp(a, b) == 0; }

const AttributeRecord* find_attribute(const ClassModel* model, const AttributeRecord* attributes, uint32_t count,
                                      const char* name) {
    for (uint32_t i = 0; i < count; ++i)
        if (same_name(attribute_name(model, attributes[i]), name)) return attributes + i;
    return nullptr;
}

// "/* <name>: malformed */" in place of a part that does not read.
void print_malformed(Listing& lst, const ClassModel* model, const AttributeRecord* a) {
    out_lit(lst.out, "/* ");
    put_text(lst, model, a->name, false);
    out_lit(lst.out, ": malformed */");
}

// True, with `parts` before the first part, when a Signature attribute
// among `attributes` is exactly its index and the text it names reads whole
// as `form` (else the caller falls back to the descriptor).
bool open_signature_of(const ClassModel* model, const AttributeRecord* attributes, uint32_t count, SignatureForm form,
                       SignatureParts& parts) {
    const AttributeRecord* a = find_attribute(model, attributes, count, "Signature");
    SignatureAttribute signature;
    if (a == nullptr || !read_signature_attribute(model, a, signature) || !signature.exact) return false;
    return open_signature(signature.text, form, parts);
}

// The text of such a Signature, or nullptr.
const char* signature_of(const ClassModel* model, const AttributeRecord* attributes, uint32_t count,
                         SignatureForm form) {
    SignatureParts parts;
    return open_signature_of(model, attributes, count, form, parts) ? parts.p : nullptr;
}

// The annotation lines of both annotation attributes among `attributes`.
void print_annotations(Listing& lst, const ClassModel* model, const AttributeRecord* attributes, uint32_t count,
                       const char* indent) {
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = attribute_name(model, attributes[i]);
        if (!same_name(name, "RuntimeVisibleAnnotations") && !same_name(name, "RuntimeInvisibleAnnotations")) continue;
        if (print_annotation_lines(lst, model, attributes + i, indent)) continue;
        out_str(lst.out, indent);
        print_malformed(lst, model, attributes + i);
        out_char(lst.out, '\n');
    }
}

// A part of a signature; `varargs`: an array shown with "..." for its last
// "[]" (a varargs method's last parameter).
void print_part(Listing& lst, const SignaturePiece& piece, bool varargs = false) {
    if (!varargs || *piece.from != '[') return print_signature_part(lst, piece);
    print_signature_part(lst, SignaturePiece{piece.role, piece.from + 1, piece.to, piece.position});
    out_lit(lst.out, "...");
}

// The next part of `parts` when it has `role`: printed, and `parts` moved
// past it.
bool print_part_of_role(Listing& lst, SignatureParts& parts, SignatureRole role) {
    SignatureParts ahead = parts;
    SignaturePiece piece;
    if (!next_signature_part(ahead, piece) || piece.role != role) return false;
    print_part(lst, piece);
    parts = ahead;
    return true;
}

// One type of a descriptor, `varargs` as above.
void print_descriptor_type(Listing& lst, const char* p, bool varargs) {
    if (varargs && *p == '[') {
        print_type_name(lst, p + 1);
        out_lit(lst.out, "...");
        return;
    }
    print_type_name(lst, p);
}

bool same_text(const ClassModel* model, const char* value, const char* text) {
    return value != nullptr && text != nullptr && std::strcmp(shown_text(model, value), text) == 0;
}

const KindRow& class_kind(const ClassModel* model) {
    bool record = find_attribute(model, model->attributes, model->attribute_count, "Record") != nullptr;
    for (const KindRow& k : kKinds)
        if ((k.bit != 0 && (model->access_flags & k.bit)) || (k.bit == 0 && (record || !k.record))) return k;
    return kKinds[sizeof kKinds / sizeof kKinds[0] - 1];
}

// "(type name, ...)": the record's components.
void print_components(Listing& lst, const ClassModel* model, const AttributeRecord* a) {
    Rows<RecordComponentRow> components;
    if (!read_record(a, components)) return print_malformed(lst, model, a);
    bool first = true;
    for (RecordComponentRow component : components) {
        if (!first) out_lit(lst.out, ", ");
        first = false;
        const PoolEntry& descriptor = pool_entry_at(model, component.descriptor);
        // The component's attributes, as records for the lookup.
        const char* signature = nullptr;
        for (NestedAttribute attribute : component.attributes) {
            AttributeRecord nested = nested_record(model, attribute);
            if (signature == nullptr) signature = signature_of(model, &nested, 1, SignatureForm::Type);
        }
        if (signature != nullptr) {
            print_signature(lst, signature, SignatureForm::Type);
        } else {
            print_type_name(lst, descriptor.tag == PoolTag::Utf8 ? descriptor.value : nullptr);
        }
        out_char(lst.out, ' ');
        put_text(lst, model, pool_entry_at(model, component.name).value, false);
    }
}

// " extends ...", " implements ...": the supertypes, from the Signature or
// the file's names; the kind's implied ones left out.
void print_supertypes(Listing& lst, const ClassModel* model, const KindRow& kind, SignatureParts* signature) {
    bool is_interface = (model->access_flags & (ACC_INTERFACE | ACC_ANNOTATION)) != 0;
    bool super_shown =
        model->super_class_name != nullptr && !same_text(model, model->super_class_name, kind.implied_super);
    const char* list_word = is_interface ? " extends " : " implements ";
    if (signature != nullptr) {
        SignaturePiece piece;
        while (next_signature_part(*signature, piece)) {
            if (piece.role == SignatureRole::Superclass && super_shown) {
                out_lit(lst.out, " extends ");
                print_part(lst, piece);
            } else if (piece.role == SignatureRole::Interface) {
                out_str(lst.out, piece.position == 0 ? list_word : ", ");
                print_part(lst, piece);
            }
        }
        return;
    }
    if (super_shown) {
        out_lit(lst.out, " extends ");
        put_text(lst, model, model->super_class_name, true);
    }
    uint32_t count = model->interface_count;
    if (count == 1 && kind.implied_interface != nullptr &&
        same_text(model, pool_entry_at(model, u2_at(model->interfaces)).value, kind.implied_interface))
        count = 0;
    for (uint32_t i = 0; i < count; ++i) {
        out_str(lst.out, i == 0 ? list_word : ", ");
        put_class_at(lst, model, u2_at(model->interfaces + 2 * i));
    }
}

// " permits A, B".
void print_permits(Listing& lst, const ClassModel* model, const AttributeRecord* a) {
    out_lit(lst.out, " permits ");
    Rows<IndexRow> classes;
    if (!read_table(a, classes)) return print_malformed(lst, model, a);
    const char* separator = "";
    for (IndexRow row : classes) {
        out_str(lst.out, separator);
        separator = ", ";
        put_class_at(lst, model, row.index);
    }
}

}  // namespace

void print_class_text(Listing& lst, const ClassModel* model) {
    const KindRow& kind = class_kind(model);
    const AttributeRecord* permits =
        find_attribute(model, model->attributes, model->attribute_count, "PermittedSubclasses");
    print_modifier_words(lst, model->access_flags & kClassModifiers & ~kind.implied_flags, FlagKind::Class);
    if (permits != nullptr) out_lit(lst.out, "sealed ");
    out_str(lst.out, kind.word);
    out_char(lst.out, ' ');
    put_text(lst, model, model->this_class_name, true);
    SignatureParts parts;
    bool signature = open_signature_of(model, model->attributes, model->attribute_count, SignatureForm::Class, parts);
    if (signature) print_part_of_role(lst, parts, SignatureRole::TypeParameters);
    if (kind.record) {
        out_char(lst.out, '(');
        print_components(lst, model, find_attribute(model, model->attributes, model->attribute_count, "Record"));
        out_char(lst.out, ')');
    }
    print_supertypes(lst, model, kind, signature ? &parts : nullptr);
    if (permits != nullptr) print_permits(lst, model, permits);
}

namespace {

void print_class_header(Listing& lst, const ClassModel* model) {
    print_class_text(lst, model);
    out_lit(lst.out, " {\n");
}

// The value tag a constant is shown as: the field type's (a byte or short
// as a plain int literal, which such a field takes as it stands), else the
// pool entry's own kind.
char constant_tag(const char* descriptor, const PoolEntry& e) {
    if (descriptor != nullptr && descriptor[0] != 0 && descriptor[1] == 0 && std::strchr("BCDFIJSZ", descriptor[0]))
        return descriptor[0] == 'B' || descriptor[0] == 'S' ? 'I' : descriptor[0];
    switch (e.tag) {
        case PoolTag::Long: return 'J';
        case PoolTag::Float: return 'F';
        case PoolTag::Double: return 'D';
        case PoolTag::String: return 's';
        default: return 'I';
    }
}

// With -s: "    descriptor: <descriptor>" under a member's line, as the
// descriptor stands in the file.
void print_member_descriptor(Listing& lst, const ClassModel* model, const char* descriptor) {
    if (!lst.options.descriptors) return;
    out_lit(lst.out, "    descriptor: ");
    put_text(lst, model, descriptor, false);
    out_char(lst.out, '\n');
}

}  // namespace

void print_field_text(Listing& lst, const ClassModel* model, const FieldRecord& f) {
    print_modifier_words(lst, f.access_flags & kFieldModifiers, FlagKind::Field);
    const char* descriptor = f.descriptor ? shown_text(model, f.descriptor) : nullptr;
    if (const char* signature = signature_of(model, f.attributes, f.attribute_count, SignatureForm::Type)) {
        print_signature(lst, signature, SignatureForm::Type);
    } else {
        print_type_name(lst, descriptor);
    }
    out_char(lst.out, ' ');
    put_text(lst, model, f.name, false);
    if (const AttributeRecord* a = find_attribute(model, f.attributes, f.attribute_count, "ConstantValue")) {
        out_lit(lst.out, " = ");
        // Only the two bytes of the index, nothing after them.
        uint32_t index;
        if (a->length != 2 || !read_single(a, index)) {
            print_malformed(lst, model, a);
        } else {
            const PoolEntry& e = pool_entry_at(model, index);
            char tag = constant_tag(descriptor, e);
            // A String constant's text is the Utf8 entry it names.
            if (tag == 's' && e.tag == PoolTag::String) index = e.first;
            print_constant_literal(lst, model, tag, index);
        }
    }
}

namespace {

void print_field(Listing& lst, const ClassModel* model, const FieldRecord& f) {
    if (!member_visible(lst, f.access_flags)) return;
    print_annotations(lst, model, f.attributes, f.attribute_count, kIndent);
    out_lit(lst.out, kIndent);
    print_field_text(lst, model, f);
    out_lit(lst.out, ";\n");
    print_member_descriptor(lst, model, f.descriptor);
}

// The simple name a constructor is declared by: the class's name after its
// package.
void put_constructor_name(Listing& lst, const ClassModel* model) {
    const char* name = shown_text(model, model->this_class_name);
    const char* slash = std::strrchr(name, '/');
    const char* simple = slash ? slash + 1 : name;
    out_escaped(lst.out, simple, std::strlen(simple));
}

// The parameter annotations of a method, both attributes: each parameter's
// annotations stand before its type. An attribute may annotate fewer
// parameters than are shown (javac leaves out the synthetic ones that a
// descriptor has, as the Signature does): its parameters are the last ones.
struct ParameterAnnotations {
    static constexpr const char* kNames[] = {"RuntimeVisibleParameterAnnotations",
                                             "RuntimeInvisibleParameterAnnotations"};
    const AttributeRecord* attributes[2] = {};
    bool read[2] = {};
    // Each attribute's walk: the parameters are printed in order.
    AnnotationCursor items[2];

    ParameterAnnotations(const ClassModel* model, const MethodRecord& m) {
        for (int k = 0; k < 2; ++k) {
            attributes[k] = find_attribute(model, m.attributes, m.attribute_count, kNames[k]);
            if (attributes[k] != nullptr) read[k] = open_parameter_annotations(attributes[k], items[k]);
        }
    }
    // Before the first parameter: the attributes that do not read.
    void print_malformed_ones(Listing& lst, const ClassModel* model) const {
        for (int k = 0; k < 2; ++k) {
            if (attributes[k] == nullptr || read[k]) continue;
            print_malformed(lst, model, attributes[k]);
            out_char(lst.out, ' ');
        }
    }
    // Before parameter `index` of `shown`.
    void print(Listing& lst, const ClassModel* model, uint32_t index, uint32_t shown) {
        for (int k = 0; k < 2; ++k) {
            if (attributes[k] == nullptr || !read[k]) continue;
            uint32_t count = items[k].parameters;
            uint32_t skipped = shown > count ? shown - count : 0;
            if (index >= skipped) print_parameter_annotations(lst, model, items[k], index - skipped);
        }
    }
};

// The method's name (a constructor's as its class's), "(", the parameters
// and ")"; `signature_parameters`: how many the signature has.
void print_name_and_parameters(Listing& lst, const ClassModel* model, const MethodRecord& m, bool constructor,
                               SignatureParts* signature, uint32_t signature_parameters, const char* descriptor) {
    if (constructor) {
        put_constructor_name(lst, model);
    } else {
        put_text(lst, model, m.name, false);
    }
    out_char(lst.out, '(');
    ParameterAnnotations annotations(model, m);
    annotations.print_malformed_ones(lst, model);
    bool varargs = (m.access_flags & method_flags_named(ACC_VARARGS, model->major_version)) != 0;
    if (signature != nullptr) {
        // Up to and with the result, which the caller has printed.
        uint32_t shown = signature_parameters;
        SignaturePiece piece;
        while (next_signature_part(*signature, piece) && piece.role != SignatureRole::Result) {
            if (piece.role != SignatureRole::Parameter) continue;
            uint32_t index = piece.position;
            if (index > 0) out_lit(lst.out, ", ");
            annotations.print(lst, model, index, shown);
            print_part(lst, piece, varargs && index + 1 == shown);
        }
    } else {
        DescriptorParameter parameter;
        uint32_t shown = 0;
        for (ParameterWalk count = descriptor_parameters(descriptor); next_parameter(count, parameter);) ++shown;
        ParameterWalk walk = descriptor_parameters(descriptor);
        for (uint32_t index = 0; next_parameter(walk, parameter); ++index) {
            if (!parameter.opens) out_lit(lst.out, ", ");
            annotations.print(lst, model, index, shown);
            print_descriptor_type(lst, parameter.type, varargs && at_parameters_close(walk));
        }
    }
    out_char(lst.out, ')');
}

// " throws A, B": the Signature's thrown types when it names any, else
// Exceptions.
void print_throws(Listing& lst, const ClassModel* model, const MethodRecord& m, SignatureParts* signature) {
    bool thrown = false;
    SignaturePiece piece;
    while (signature != nullptr && next_signature_part(*signature, piece)) {
        if (piece.role != SignatureRole::Thrown) continue;
        out_str(lst.out, piece.position == 0 ? " throws " : ", ");
        print_part(lst, piece);
        thrown = true;
    }
    if (thrown) return;
    const AttributeRecord* a = find_attribute(model, m.attributes, m.attribute_count, "Exceptions");
    if (a == nullptr) return;
    Rows<IndexRow> classes;
    if (!read_table(a, classes)) {
        out_lit(lst.out, " throws ");
        return print_malformed(lst, model, a);
    }
    const char* separator = " throws ";
    for (IndexRow row : classes) {
        out_str(lst.out, separator);
        separator = ", ";
        put_class_at(lst, model, row.index);
    }
}

}  // namespace

void print_method_text(Listing& lst, const ClassModel* model, const MethodRecord& m) {
    // Varargs and strict are shown another way only in the versions where the bits mean them.
    uint16_t shown_apart = method_flags_named(static_cast<uint16_t>(~kMethodModifiers), model->major_version);
    print_method_words(lst, static_cast<uint16_t>(m.access_flags & ~shown_apart), model->major_version);
    if (m.access_flags & shown_apart & ACC_STRICT) out_lit(lst.out, "strictfp ");
    // An interface's instance method with a body is declared `default`.
    if ((model->access_flags & ACC_INTERFACE) && (m.access_flags & (ACC_ABSTRACT | ACC_STATIC | ACC_PRIVATE)) == 0)
        out_lit(lst.out, "default ");
    const char* name = m.name ? shown_text(model, m.name) : "";
    if (same_name(name, "<clinit>")) return out_lit(lst.out, "{}");
    bool constructor = same_name(name, "<init>");
    const char* descriptor = m.descriptor ? shown_text(model, m.descriptor) : nullptr;
    SignatureParts parts;
    SignatureParts* signature =
        open_signature_of(model, m.attributes, m.attribute_count, SignatureForm::Method, parts) ? &parts : nullptr;
    if (signature != nullptr && print_part_of_role(lst, parts, SignatureRole::TypeParameters)) out_char(lst.out, ' ');
    // The result stands before the name: read past the parameters for it,
    // counting them.
    uint32_t signature_parameters = 0;
    SignaturePiece result{};
    bool has_result = false;
    if (signature != nullptr) {
        SignaturePiece piece;
        for (SignatureParts ahead = *signature; !has_result && next_signature_part(ahead, piece);) {
            if (piece.role == SignatureRole::Parameter) ++signature_parameters;
            if (piece.role == SignatureRole::Result) {
                result = piece;
                has_result = true;
            }
        }
    }
    if (!constructor) {
        if (signature != nullptr) {
            if (has_result) print_part(lst, result);
        } else if (descriptor == nullptr) {
            out_str(lst.out, nullptr);
        } else {
            print_type_name(lst, descriptor_result(descriptor));
        }
        out_char(lst.out, ' ');
    }
    print_name_and_parameters(lst, model, m, constructor, signature, signature_parameters, descriptor);
    print_throws(lst, model, m, signature);
    if (const AttributeRecord* a = find_attribute(model, m.attributes, m.attribute_count, "AnnotationDefault")) {
        out_lit(lst.out, " default ");
        if (!print_default_value(lst, model, a)) print_malformed(lst, model, a);
    }
}

namespace {

void print_method(Listing& lst, const ClassModel* model, const MethodRecord& m) {
    if (!member_visible(lst, m.access_flags)) return;
    print_annotations(lst, model, m.attributes, m.attribute_count, kIndent);
    out_lit(lst.out, kIndent);
    print_method_text(lst, model, m);
    out_lit(lst.out, ";\n");
    print_member_descriptor(lst, model, m.descriptor);
}

// The inner classes that InnerClasses names as members of this class, or as
// its local and anonymous classes (no outer class, a name inside this
// class's): "  <modifiers> <kind> <name>;", in the attribute's order.
void print_inner_classes(Listing& lst, const ClassModel* model) {
    const AttributeRecord* a = find_attribute(model, model->attributes, model->attribute_count, "InnerClasses");
    if (a == nullptr) return;
    Rows<InnerClassRow> rows;
    if (!read_table(a, rows)) {
        out_lit(lst.out, kIndent);
        print_malformed(lst, model, a);
        out_char(lst.out, '\n');
        return;
    }
    const char* self = shown_text(model, model->this_class_name);
    size_t self_length = std::strlen(self);
    for (InnerClassRow row : rows) {
        const PoolEntry& inner = pool_entry_at(model, row.inner_class);
        uint32_t outer = row.outer_class;
        uint16_t flags = row.flags;
        const char* name = inner.tag == PoolTag::Class ? shown_text(model, inner.value) : "";
        if (std::strcmp(name, self) == 0 || !member_visible(lst, flags)) continue;
        bool member = outer != 0 && same_text(model, pool_entry_at(model, outer).value, self);
        // A local or anonymous class of this class is named "<this>$<rest>"
        // with no further '$' (one of a member class has its member's name
        // in between).
        bool local = outer == 0 && std::strncmp(name, self, self_length) == 0 && name[self_length] == '$' &&
                     std::strchr(name + self_length + 1, '$') == nullptr;
        if (!member && !local) continue;
        const InnerKindRow* kind = kInnerKinds;
        while (kind->bit != 0 && (flags & kind->bit) == 0) ++kind;
        uint16_t implied = (flags & (ACC_INTERFACE | ACC_ANNOTATION)) ? ACC_ABSTRACT : 0;
        out_lit(lst.out, kIndent);
        print_modifier_words(lst, flags & kInnerModifiers & ~implied, FlagKind::InnerClass);
        out_str(lst.out, kind->word);
        out_char(lst.out, ' ');
        out_escaped(lst.out, name, std::strlen(name), true);
        out_lit(lst.out, ";\n");
    }
}

// The name a Module or Package entry (or any other) names, `dotted`.
void put_named(Listing& lst, const ClassModel* model, uint32_t index, bool dotted) {
    put_text(lst, model, pool_entry_at(model, index).value, dotted);
}

// "@version" when the index names one.
void put_version(Listing& lst, const ClassModel* model, uint32_t index) {
    if (index == 0) return;
    out_char(lst.out, '@');
    put_named(lst, model, index, false);
}

// The indexes: " <word> a, b" (nothing for none), dotted.
void put_list(Listing& lst, const ClassModel* model, Rows<IndexRow> indexes, const char* word, bool dotted) {
    const char* separator = word;
    for (IndexRow row : indexes) {
        out_str(lst.out, separator);
        separator = ", ";
        put_named(lst, model, row.index, dotted);
    }
}

// The directives of a Module attribute, one on a line.
}  // namespace

void print_requires_text(Listing& lst, const ClassModel* model, const RequiresRow& row) {
    out_lit(lst.out, "requires ");
    print_modifier_words(lst, row.flags, FlagKind::Requires);
    put_named(lst, model, row.module, false);
    put_version(lst, model, row.version);
}

void print_exports_text(Listing& lst, const ClassModel* model, const ExportsRow& row, ModuleSection section) {
    if (section == ModuleSection::Exports)
        out_lit(lst.out, "exports ");
    else
        out_lit(lst.out, "opens ");
    print_modifier_words(lst, row.flags, FlagKind::Exports);
    put_named(lst, model, row.package, true);
    put_list(lst, model, row.targets, " to ", false);
}

void print_uses_text(Listing& lst, const ClassModel* model, const IndexRow& row) {
    out_lit(lst.out, "uses ");
    put_named(lst, model, row.index, true);
}

void print_provides_text(Listing& lst, const ClassModel* model, const ProvidesRow& row) {
    out_lit(lst.out, "provides ");
    put_named(lst, model, row.service, true);
    put_list(lst, model, row.implementations, " with ", true);
}

void print_module_text(Listing& lst, const ClassModel* model, const ModuleView& module) {
    print_modifier_words(lst, module.flags, FlagKind::Module);
    out_lit(lst.out, "module ");
    put_named(lst, model, module.name, false);
    put_version(lst, model, module.version);
}

namespace {

void print_directives(Listing& lst, const ClassModel* model, const ModuleView& module) {
    for (RequiresRow row : module.required) {
        out_lit(lst.out, "  ");
        print_requires_text(lst, model, row);
        out_lit(lst.out, ";\n");
    }
    for (ModuleSection section : {ModuleSection::Exports, ModuleSection::Opens}) {
        for (ExportsRow row : section == ModuleSection::Exports ? module.exports : module.opens) {
            out_lit(lst.out, "  ");
            print_exports_text(lst, model, row, section);
            out_lit(lst.out, ";\n");
        }
    }
    for (IndexRow row : module.uses) {
        out_lit(lst.out, "  ");
        print_uses_text(lst, model, row);
        out_lit(lst.out, ";\n");
    }
    for (ProvidesRow row : module.provides) {
        out_lit(lst.out, "  ");
        print_provides_text(lst, model, row);
        out_lit(lst.out, ";\n");
    }
}

// module-info: "[open] module name[@version] {", its directives, "}".
void print_module(Listing& lst, const ClassModel* model) {
    const AttributeRecord* a = find_attribute(model, model->attributes, model->attribute_count, "Module");
    ModuleView module;
    if (a == nullptr || !read_module(a, module)) {
        out_lit(lst.out, "module ");
        if (a == nullptr)
            out_lit(lst.out, "/* Module: absent */");
        else
            print_malformed(lst, model, a);
        out_lit(lst.out, " {\n}\n");
        return;
    }
    print_module_text(lst, model, module);
    out_lit(lst.out, " {\n");
    print_directives(lst, model, module);
    out_lit(lst.out, "}\n");
}

}  // namespace

int print_declarations(Listing& lst, const ClassModel* model) {
    print_annotations(lst, model, model->attributes, model->attribute_count, "");
    if (model->access_flags & ACC_MODULE) {
        print_module(lst, model);
        return 1;
    }
    print_class_header(lst, model);
    // Fields, then methods, each in file order (the diff form's order).
    for_each_in_file_order(model->static_fields, model->static_field_count, model->instance_fields,
                           model->instance_field_count,
                           [&](const FieldRecord* list, uint32_t k) { print_field(lst, model, list[k]); });
    for_each_in_file_order(model->static_methods, model->static_method_count, model->instance_methods,
                           model->instance_method_count,
                           [&](MethodRecord* const* list, uint32_t k) { print_method(lst, model, *list[k]); });
    print_inner_classes(lst, model);
    out_lit(lst.out, "}\n");
    return 1;
}
