// The annotation attributes, decoded in krelx's listing:
// RuntimeVisibleAnnotations and RuntimeInvisibleAnnotations,
// RuntimeVisibleParameterAnnotations and RuntimeInvisibleParameterAnnotations,
// RuntimeVisibleTypeAnnotations and RuntimeInvisibleTypeAnnotations, and
// AnnotationDefault.
//
// An annotation is written on one line in source form, each pool index as
// "#N:" just before the text it names (print_index, the one place that
// prints them):
//       1) #14:@java.lang.Deprecated(#15:since=#16:"9", #17:forRemoval=#18:true)
// The type comes from its descriptor, dotted; an annotation without elements
// is "@T" alone. Element values:
//   B S        (byte)5 (short)-3     I   42           J   7L
//   C          'x', with \' \\ \b \t \n \f \r and \uXXXX for anything outside
//              printable ASCII; a value outside 0..65535 as (char)N
//   Z          true / false, any other value as (boolean)N
//   F D        Java's own spelling of the value, the shortest text that
//              reads back to the same bits, with f for a float (1.5f, 2.0,
//              1.0E20f);
//              Float.NaN, Float.POSITIVE_INFINITY, ... and, for a NaN with
//              other bits than the canonical one, Float.intBitsToFloat(0x...)
//              or Double.longBitsToDouble(0x...L)
//   s          "text", through out_escaped, with a quote written as \"
//   e          #20:#21:java.lang.annotation.RetentionPolicy.RUNTIME
//              (the type descriptor's index, then the constant name's)
//   c          #22:java.lang.String.class, int.class, void.class
//   @          a nested annotation       [   {a, b} ({} when empty)
// Parameter annotations: "Parameter N:" for each parameter, numbered from 0
// as the attribute counts them, with its annotations numbered below it, six
// spaces deeper. Type annotations: the target, the type path when it is not
// empty, then the annotation:
//       1) method type parameter 0, bound 1, path [TypeArgument(0)]: #30:@TA
//       2) local variable {start=2, length=9, index=1}: #30:@TA
// The targets (kTargets below), every one the format defines: "class type
// parameter N" / "method type parameter N", "extends" (the superclass) /
// "implements N" (N indexes the class's interfaces), "class type parameter N,
// bound M" / "method type parameter N, bound M", "field", "return",
// "receiver", "formal parameter N", "throws N" (N indexes Exceptions),
// "local variable" / "resource variable" with each range as
// "{start=S, length=L, index=I}", "catch N" (N indexes the exception table),
// "instanceof" / "new" / "constructor reference" / "method reference at pc P",
// and "cast" / "constructor call" / "method call" / "constructor reference" /
// "method reference at pc P, type argument A". The path steps are ARRAY,
// INNER_TYPE, WILDCARD and TypeArgument(i); the first three show an argument
// index only when it is not 0. AnnotationDefault: its one value on one line.
//
// Malformed attributes:
//  * The whole layout is checked first (the view of
//    listing/attributes/annotation_layout.h); when it does not fit in the
//    attribute's length, the attribute is dumped raw and nothing else is
//    printed. Bytes after the layout are ignored.
//  * Also dumped: an element value tag that is none of B C D F I J S Z s e c
//    @ [, a target type the format does not define, a type path step kind
//    above 3, and element values nested more than kValueNestingLimit (64)
//    levels deep (a value of an annotation is level 1; each array or nested
//    annotation adds one).
//  * Pool indexes go through pool_entry_at (outside the pool: slot 0). An
//    index that names no entry of the kind the layout needs (a Utf8 for
//    names, descriptors and strings; an Integer for B C I S Z; a Long,
//    Float or Double for J F D) shows "?" and that entry's own text through
//    shown_text, nothing read through it: "#16:?(null)" for slot 0, "#9:?"
//    for a number, "#4:?p/C" for a Class. A descriptor text that is not
//    exactly one field descriptor (or "V") shows "?" and the text escaped:
//    "#5:@?Foo" rather than a type name made from its first letter.
#include <cmath>
#include <cstring>

#include "listing/attributes/annotation_layout.h"
#include "listing/attributes/annotation_text.h"
#include "listing/attributes/decode.h"
#include "listing/text/java_number.h"
#include "listing/text/output.h"
#include "listing/text/text.h"

namespace {

// The one printer of a pool index in the annotation listings: "#N:" before
// the text that the index names. A listing form without pool indexes drops
// them here.
void print_index(Listing& lst, uint32_t index) { print_pool_index(lst, index, ':'); }

// What an index shows when it names no entry of the kind the layout needs:
// "?" and the entry's own text as it stands ("(null)" for slot 0, nothing
// for a number).
void print_wrong_kind(Listing& lst, const ClassModel* model, const PoolEntry& e) {
    out_char(lst.out, '?');
    out_model_text(lst, model, e.value);
}

// A name: the Utf8 text.
void print_name_text(Listing& lst, const ClassModel* model, uint32_t index) {
    const PoolEntry& e = pool_entry_at(model, index);
    if (e.tag != PoolTag::Utf8) return print_wrong_kind(lst, model, e);
    out_escaped(lst.out, e.value, e.first);
}

// True when the `length` bytes of `text` are exactly one field descriptor
// (any run of '[', then a base type letter or "L<name>;") or "V".
bool one_descriptor(const char* text, size_t length) {
    if (length == 1 && text[0] == 'V') return true;
    size_t k = 0;
    while (k < length && text[k] == '[') ++k;
    if (k == length) return false;
    if (text[k] != 'L') return k + 1 == length && text[k] != 0 && std::strchr("BCDFIJSZ", text[k]) != nullptr;
    if (length - k < 3 || text[length - 1] != ';') return false;
    for (size_t i = k + 1; i + 1 < length; ++i)
        if (text[i] == ';' || text[i] == 0) return false;
    return true;
}

// A descriptor as a type name ("java.lang.String[]", "void"); a text that is
// not one descriptor is shown as it stands, after "?".
void print_type_text(Listing& lst, const ClassModel* model, uint32_t index) {
    const PoolEntry& e = pool_entry_at(model, index);
    if (e.tag != PoolTag::Utf8) return print_wrong_kind(lst, model, e);
    if (!one_descriptor(e.value, e.first)) {
        out_char(lst.out, '?');
        return out_escaped(lst.out, e.value, e.first);
    }
    print_type_name(lst, e.value);
}

void print_int(Listing& lst, int32_t v) {
    if (v < 0) out_char(lst.out, '-');
    out_u(lst.out, v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v));
}

// The escapes of a char literal besides \uXXXX.
struct CharEscape {
    uint32_t unit;
    char letter;
};
constexpr CharEscape kCharEscapes[] = {{'\'', '\''}, {'\\', '\\'}, {'\b', 'b'}, {'\t', 't'},
                                       {'\n', 'n'},  {'\f', 'f'},  {'\r', 'r'}};

void print_char_literal(Listing& lst, int32_t v) {
    if (v < 0 || v > 0xFFFF) {
        out_lit(lst.out, "(char)");
        return print_int(lst, v);
    }
    const auto unit = static_cast<uint32_t>(v);
    out_char(lst.out, '\'');
    const CharEscape* escape = nullptr;
    for (const CharEscape& e : kCharEscapes)
        if (e.unit == unit) escape = &e;
    if (escape != nullptr) {
        out_char(lst.out, '\\');
        out_char(lst.out, escape->letter);
    } else if (unit >= 0x20 && unit < 0x7F) {
        out_char(lst.out, static_cast<char>(unit));
    } else {
        out_lit(lst.out, "\\u");
        out_hex4(lst.out, static_cast<uint16_t>(unit));
    }
    out_char(lst.out, '\'');
}

// A float or double as a Java expression of the same value: Java's own
// spelling of it (java_number.h, "f" after a float), the named constants for
// infinities and the canonical NaN, and the bits for any other NaN.
template <typename T>
void print_floating(Listing& lst, T v, uint64_t bits, uint64_t canonical_nan) {
    constexpr bool is_float = sizeof(T) == 4;
    const char* type = is_float ? "Float" : "Double";
    if (std::isnan(v) && bits != canonical_nan) {
        out_str(lst.out, is_float ? "Float.intBitsToFloat(0x" : "Double.longBitsToDouble(0x");
        if (!is_float) out_hex8(lst.out, static_cast<uint32_t>(bits >> 32));
        out_hex8(lst.out, static_cast<uint32_t>(bits));
        out_str(lst.out, is_float ? ")" : "L)");
        return;
    }
    if (std::isnan(v) || std::isinf(v)) {
        out_str(lst.out, type);
        out_str(lst.out, std::isnan(v) ? ".NaN" : v > 0 ? ".POSITIVE_INFINITY" : ".NEGATIVE_INFINITY");
        return;
    }
    char text[kJavaNumberCapacity];
    out_write(lst.out, text, is_float ? format_java_float(static_cast<float>(v), text) : format_java_double(v, text));
    if (is_float) out_char(lst.out, 'f');
}

// The value of a constant element (tags B C D F I J S Z s).
void print_constant(Listing& lst, const ClassModel* model, const ValueTag& t, uint32_t index) {
    print_index(lst, index);
    const PoolEntry& e = pool_entry_at(model, index);
    if (e.tag != t.pool_tag) return print_wrong_kind(lst, model, e);
    const auto int_value = static_cast<int32_t>(e.first);
    switch (t.kind) {
        case ValueKind::Integer:
            if (t.tag == 'C') return print_char_literal(lst, int_value);
            if (t.tag == 'Z' && e.first <= 1) return out_str(lst.out, e.first ? "true" : "false");
            out_str(lst.out, t.cast != nullptr ? t.cast : "(boolean)");
            return print_int(lst, int_value);
        case ValueKind::Long: out_str(lst.out, long_to_decimal(lst, long_value(e))); return out_char(lst.out, 'L');
        case ValueKind::Float: return print_floating(lst, static_cast<float>(float_value(e)), e.first, 0x7FC00000u);
        case ValueKind::Double:
            return print_floating(lst, double_value(e), static_cast<uint64_t>(e.second) << 32 | e.first,
                                  0x7FF8000000000000u);
        default: return out_quoted(lst.out, e.value, e.first);
    }
}

// One item of an annotation or element value; `nested`: inside the one
// being printed, where an item after the first of its level follows ", ".
void print_item(Listing& lst, const ClassModel* model, const AnnotationItem& item, bool nested) {
    if (nested && item.position > 0 && item.kind != AnnotationItemKind::End) out_lit(lst.out, ", ");
    switch (item.kind) {
        case AnnotationItemKind::Annotation:
            print_index(lst, item.pool);
            out_char(lst.out, '@');
            print_type_text(lst, model, item.pool);
            if (item.count > 0) out_char(lst.out, '(');
            break;
        case AnnotationItemKind::Pair:
            print_index(lst, item.pool);
            print_name_text(lst, model, item.pool);
            out_char(lst.out, '=');
            break;
        case AnnotationItemKind::Constant: print_constant(lst, model, *item.tag, item.pool); break;
        case AnnotationItemKind::Enum:
            print_index(lst, item.pool);
            print_index(lst, item.enum_constant);
            print_type_text(lst, model, item.pool);
            out_char(lst.out, '.');
            print_name_text(lst, model, item.enum_constant);
            break;
        case AnnotationItemKind::Class:
            print_index(lst, item.pool);
            print_type_text(lst, model, item.pool);
            out_lit(lst.out, ".class");
            break;
        case AnnotationItemKind::Array: out_char(lst.out, '{'); break;
        case AnnotationItemKind::End:
            if (item.closes == AnnotationItemKind::Array)
                out_char(lst.out, '}');
            else if (item.count > 0)
                out_char(lst.out, ')');
            break;
        case AnnotationItemKind::Parameter:
        case AnnotationItemKind::TypeAnnotation: break;
    }
}

// The annotation or element value that `first` (just yielded) starts, whole.
void print_value(Listing& lst, const ClassModel* model, AnnotationCursor& items, const AnnotationItem& first) {
    print_item(lst, model, first, false);
    if (first.kind != AnnotationItemKind::Annotation && first.kind != AnnotationItemKind::Array) return;
    AnnotationItem item;
    while (next_annotation_item(items, item)) {
        print_item(lst, model, item, item.depth > first.depth);
        if (item.kind == AnnotationItemKind::End && item.depth == first.depth) return;
    }
}

void print_number(Listing& lst, uint32_t v, const char* after = "") {
    out_u(lst.out, v);
    out_str(lst.out, after);
}

void print_position(Listing& lst, uint32_t offset, const char* after = "") {
    print_code_position(lst, offset);
    out_str(lst.out, after);
}

// "method type parameter 0, bound 1", "local variable {start=2, length=9, index=1}", ...
void print_target(Listing& lst, const TypeTarget& t) {
    if (t.type->layout == TargetLayout::Supertype) {
        if (t.index == 0xFFFF) return out_lit(lst.out, "extends");
        out_lit(lst.out, "implements ");
        return print_number(lst, t.index);
    }
    out_str(lst.out, t.type->words);
    switch (t.type->layout) {
        case TargetLayout::TypeParameter:
        case TargetLayout::FormalParameter:
        case TargetLayout::Throws:
        case TargetLayout::Catch:
            out_char(lst.out, ' ');
            print_number(lst, t.index);
            break;
        case TargetLayout::Bound:
            out_char(lst.out, ' ');
            print_number(lst, t.index, ", bound ");
            print_number(lst, t.bound);
            break;
        case TargetLayout::LocalVariable:
            for (uint32_t k = 0; k < t.ranges.count; ++k) {
                LocalVariableRange range = local_variable_range(t.ranges, k);
                out_str(lst.out, k > 0 ? ", {start=" : " {start=");
                print_position(lst, range.start, ", length=");
                print_number(lst, range.length, ", index=");
                print_number(lst, range.index, "}");
            }
            break;
        case TargetLayout::Offset:
            out_lit(lst.out, " at pc ");
            print_position(lst, t.offset);
            break;
        case TargetLayout::TypeArgument:
            out_lit(lst.out, " at pc ");
            print_position(lst, t.offset, ", type argument ");
            print_number(lst, t.type_argument);
            break;
        case TargetLayout::Supertype:
        case TargetLayout::Empty: break;
    }
}

// ", path [ARRAY, TypeArgument(0)]"; nothing for an empty path.
void print_type_path(Listing& lst, const TypePath& path) {
    if (path.length == 0) return;
    out_lit(lst.out, ", path [");
    for (uint32_t k = 0; k < path.length; ++k) {
        PathStep step = type_path_step(path, k);
        if (k > 0) out_lit(lst.out, ", ");
        out_str(lst.out, kPathStepNames[step.kind]);
        if (step.kind == kTypeArgumentStep || step.argument != 0) {
            out_char(lst.out, '(');
            print_number(lst, step.argument, ")");
        }
    }
    out_char(lst.out, ']');
}

// The decoded body of an attribute whose layout the view accepted: one
// numbered line per annotation of the attribute's own level (six spaces
// deeper under a parameter), a heading line per parameter.
void print_body(Listing& lst, const ClassModel* model, AnnotationCursor& items, const char* indent) {
    const char* deeper = items.layout == AnnotationLayout::ParameterAnnotations ? "      " : "";
    AnnotationItem item;
    while (next_annotation_item(items, item)) {
        switch (item.kind) {
            case AnnotationItemKind::Parameter:
                print_line_start(lst, indent);
                out_lit(lst.out, "Parameter ");
                out_u(lst.out, item.position);
                out_lit(lst.out, ":\n");
                continue;
            case AnnotationItemKind::TypeAnnotation:
                print_line_start(lst, indent);
                print_row_number(lst, item.position + 1);
                print_target(lst, item.target);
                print_type_path(lst, item.path);
                out_lit(lst.out, ": ");
                if (!next_annotation_item(items, item)) return;
                break;
            default:
                print_line_start(lst, indent);
                out_str(lst.out, deeper);
                if (items.layout != AnnotationLayout::DefaultValue) print_row_number(lst, item.position + 1);
                break;
        }
        print_value(lst, model, items, item);
        out_char(lst.out, '\n');
    }
}

void decode_with_view(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent,
                      AnnotationLayout layout) {
    AnnotationCursor items;
    if (!open_annotations(a, layout, items)) return print_raw_attribute(lst, a, indent);
    print_body(lst, model, items, indent);
}

}  // namespace

void decode_annotations(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    decode_with_view(lst, model, a, indent, AnnotationLayout::Annotations);
}
void decode_parameter_annotations(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    decode_with_view(lst, model, a, indent, AnnotationLayout::ParameterAnnotations);
}
void decode_type_annotations(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    decode_with_view(lst, model, a, indent, AnnotationLayout::TypeAnnotations);
}
void decode_annotation_default(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    decode_with_view(lst, model, a, indent, AnnotationLayout::DefaultValue);
}

bool print_annotation_lines(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    AnnotationCursor items;
    if (!open_annotations(a, AnnotationLayout::Annotations, items)) return false;
    AnnotationItem item;
    while (next_annotation_item(items, item)) {
        out_str(lst.out, indent);
        print_value(lst, model, items, item);
        out_char(lst.out, '\n');
    }
    return true;
}

bool print_default_value(Listing& lst, const ClassModel* model, const AttributeRecord* a) {
    AnnotationCursor items;
    if (!open_annotations(a, AnnotationLayout::DefaultValue, items)) return false;
    AnnotationItem item;
    if (next_annotation_item(items, item)) print_value(lst, model, items, item);
    return true;
}

void print_constant_literal(Listing& lst, const ClassModel* model, char tag, uint32_t index) {
    const ValueTag* t = find_value_tag(static_cast<uint8_t>(tag));
    if (t == nullptr || t->pool_tag == 0) return;
    print_constant(lst, model, *t, index);
}

bool open_parameter_annotations(const AttributeRecord* a, AnnotationCursor& items) {
    return open_annotations(a, AnnotationLayout::ParameterAnnotations, items);
}

void print_parameter_annotations(Listing& lst, const ClassModel* model, AnnotationCursor& items, uint32_t parameter) {
    // The cursor goes on from where the last call left it, so that a
    // method's parameters cost one walk over the attribute together.
    AnnotationItem item;
    while (items.parameter <= parameter && next_annotation_item(items, item)) {
        bool shown = item.position == parameter;
        for (uint32_t k = 0; k < item.count; ++k) {
            AnnotationItem first;
            if (!next_annotation_item(items, first)) return;
            if (!shown) {
                skip_annotation_value(items, first);
                continue;
            }
            print_value(lst, model, items, first);
            out_char(lst.out, ' ');
        }
    }
}

// This file's rows of the decoder table (listing/attributes/decoders.cpp).
constexpr DecoderRow kAnnotationDecoders[] = {
    {"RuntimeVisibleAnnotations", decode_annotations, true},
    {"RuntimeInvisibleAnnotations", decode_annotations, true},
    {"RuntimeVisibleParameterAnnotations", decode_parameter_annotations, true},
    {"RuntimeInvisibleParameterAnnotations", decode_parameter_annotations, true},
    {"RuntimeVisibleTypeAnnotations", decode_type_annotations, true},
    {"RuntimeInvisibleTypeAnnotations", decode_type_annotations, true},
    {"AnnotationDefault", decode_annotation_default, true},
};

std::span<const DecoderRow> annotation_decoders() { return kAnnotationDecoders; }
