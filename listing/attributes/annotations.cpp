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
//       1) method type parameter 0, bound 1, path [TYPE_ARGUMENT(0)]: #30:@TA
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
// INNER_TYPE, WILDCARD and TYPE_ARGUMENT(i); the first three show an argument
// index only when it is not 0. AnnotationDefault: its one value on one line.
//
// Malformed attributes:
//  * The whole layout is walked once without printing; when it does not fit
//    in the attribute's length, the attribute is dumped raw and nothing else
//    is printed. Bytes after the layout are ignored.
//  * Also dumped: an element value tag that is none of B C D F I J S Z s e c
//    @ [, a target type the format does not define, a type path step kind
//    above 3, and element values nested more than kValueNestingLimit (64)
//    levels deep (a value of an annotation is level 1; each array or nested
//    annotation adds one), so the walk's recursion stays bounded.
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

#include "classfile/reader.h"
#include "listing/attributes/annotation_text.h"
#include "listing/attributes/decode.h"
#include "listing/text/java_number.h"
#include "listing/text/output.h"
#include "listing/text/text.h"

namespace {

// Element values nested deeper than this make the whole attribute a dump.
constexpr int kValueNestingLimit = 64;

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
    if (e.tag != TAG_UTF8) return print_wrong_kind(lst, model, e);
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
    if (e.tag != TAG_UTF8) return print_wrong_kind(lst, model, e);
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

// How each element value tag is laid out and shown.
enum class ValueKind : uint8_t { INTEGER, LONG, FLOAT, DOUBLE, STRING, ENUM, CLASS, ANNOTATION, ARRAY };
struct ValueTag {
    char tag;
    ValueKind kind;
    uint8_t pool_tag;  // the entry kind a constant needs; 0 for the others
    const char* cast;  // INTEGER shown as a number: "(byte)", "(short)" or ""
};
constexpr ValueTag kValueTags[] = {
    {'B', ValueKind::INTEGER, TAG_INTEGER, "(byte)"},
    {'C', ValueKind::INTEGER, TAG_INTEGER, nullptr},
    {'D', ValueKind::DOUBLE, TAG_DOUBLE, nullptr},
    {'F', ValueKind::FLOAT, TAG_FLOAT, nullptr},
    {'I', ValueKind::INTEGER, TAG_INTEGER, ""},
    {'J', ValueKind::LONG, TAG_LONG, nullptr},
    {'S', ValueKind::INTEGER, TAG_INTEGER, "(short)"},
    {'Z', ValueKind::INTEGER, TAG_INTEGER, nullptr},
    {'s', ValueKind::STRING, TAG_UTF8, nullptr},
    {'e', ValueKind::ENUM, 0, nullptr},
    {'c', ValueKind::CLASS, 0, nullptr},
    {'@', ValueKind::ANNOTATION, 0, nullptr},
    {'[', ValueKind::ARRAY, 0, nullptr},
};

const ValueTag* find_value_tag(uint8_t tag) {
    for (const ValueTag& t : kValueTags)
        if (static_cast<uint8_t>(t.tag) == tag) return &t;
    return nullptr;
}

// The value of a constant element (tags B C D F I J S Z s).
void print_constant(Listing& lst, const ClassModel* model, const ValueTag& t, uint32_t index) {
    print_index(lst, index);
    const PoolEntry& e = pool_entry_at(model, index);
    if (e.tag != t.pool_tag) return print_wrong_kind(lst, model, e);
    const auto int_value = static_cast<int32_t>(e.first);
    switch (t.kind) {
    case ValueKind::INTEGER:
        if (t.tag == 'C') return print_char_literal(lst, int_value);
        if (t.tag == 'Z' && e.first <= 1) return out_str(lst.out, e.first ? "true" : "false");
        out_str(lst.out, t.cast != nullptr ? t.cast : "(boolean)");
        return print_int(lst, int_value);
    case ValueKind::LONG:
        out_str(lst.out, long_to_decimal(lst, long_value(e)));
        return out_char(lst.out, 'L');
    case ValueKind::FLOAT:
        return print_floating(lst, static_cast<float>(float_value(e)), e.first, 0x7FC00000u);
    case ValueKind::DOUBLE:
        return print_floating(lst, double_value(e), static_cast<uint64_t>(e.second) << 32 | e.first,
                              0x7FF8000000000000u);
    default:
        return out_quoted(lst.out, e.value, e.first);
    }
}

// How the target_info of each target type is laid out and shown.
enum class TargetLayout : uint8_t {
    TYPE_PARAMETER,    // u1 index
    SUPERTYPE,         // u2 interface index, 65535 for the superclass
    BOUND,             // u1 type parameter index, u1 bound index
    EMPTY,             // nothing
    FORMAL_PARAMETER,  // u1 index
    THROWS,            // u2 index into Exceptions
    LOCAL_VARIABLE,    // u2 count, then start, length, index (u2 each)
    CATCH,             // u2 index into the exception table
    OFFSET,            // u2 code offset
    TYPE_ARGUMENT,     // u2 code offset, u1 type argument index
};
struct Target {
    uint8_t type;
    TargetLayout layout;
    const char* words;
};
constexpr Target kTargets[] = {
    {0x00, TargetLayout::TYPE_PARAMETER, "class type parameter"},
    {0x01, TargetLayout::TYPE_PARAMETER, "method type parameter"},
    {0x10, TargetLayout::SUPERTYPE, nullptr},
    {0x11, TargetLayout::BOUND, "class type parameter"},
    {0x12, TargetLayout::BOUND, "method type parameter"},
    {0x13, TargetLayout::EMPTY, "field"},
    {0x14, TargetLayout::EMPTY, "return"},
    {0x15, TargetLayout::EMPTY, "receiver"},
    {0x16, TargetLayout::FORMAL_PARAMETER, "formal parameter"},
    {0x17, TargetLayout::THROWS, "throws"},
    {0x40, TargetLayout::LOCAL_VARIABLE, "local variable"},
    {0x41, TargetLayout::LOCAL_VARIABLE, "resource variable"},
    {0x42, TargetLayout::CATCH, "catch"},
    {0x43, TargetLayout::OFFSET, "instanceof"},
    {0x44, TargetLayout::OFFSET, "new"},
    {0x45, TargetLayout::OFFSET, "constructor reference"},
    {0x46, TargetLayout::OFFSET, "method reference"},
    {0x47, TargetLayout::TYPE_ARGUMENT, "cast"},
    {0x48, TargetLayout::TYPE_ARGUMENT, "constructor call"},
    {0x49, TargetLayout::TYPE_ARGUMENT, "method call"},
    {0x4A, TargetLayout::TYPE_ARGUMENT, "constructor reference"},
    {0x4B, TargetLayout::TYPE_ARGUMENT, "method reference"},
};

const Target* find_target(uint8_t type) {
    for (const Target& t : kTargets)
        if (t.type == type) return &t;
    return nullptr;
}

// The step kinds of a type path, by their number.
constexpr const char* kPathSteps[] = {"ARRAY", "INNER_TYPE", "WILDCARD", "TYPE_ARGUMENT"};
constexpr uint8_t kTypeArgumentStep = 3;

// Walks annotations and element values over a bounded reader. With `print`
// false it only checks that everything fits (the validating pass); with
// `print` true, on bytes that pass accepted, it also prints. Every read is
// checked either way, so the two passes cannot part.
struct Walk {
    Listing& lst;
    const ClassModel* model;
    ByteReader r;
    bool print;

    bool element_value(int level);
    bool annotation(int level);
    bool type_annotation();
    bool target(const Target& t);
    bool type_path();
    // u2 count, then that many annotations, one numbered line each, opening
    // with print_line_start(indent) and `deeper`.
    bool annotation_lines(const char* indent, const char* deeper);

    // A number, then `after`, when printing.
    void number(uint32_t v, const char* after = "") {
        if (!print) return;
        out_u(lst.out, v);
        out_str(lst.out, after);
    }
    // A code position (print_code_position), then `after`, when printing.
    void position(uint32_t offset, const char* after = "") {
        if (!print) return;
        print_code_position(lst, offset);
        out_str(lst.out, after);
    }
    void text(const char* s) {
        if (print) out_str(lst.out, s);
    }
};

// One element value whose level is `level` (1 for an annotation's own values).
bool Walk::element_value(int level) {
    if (level > kValueNestingLimit) return false;
    const ValueTag* t = find_value_tag(r.u1());
    if (t == nullptr || r.failed) return false;
    if (t->kind == ValueKind::ANNOTATION) return annotation(level + 1);
    uint32_t first = r.u2();
    if (t->kind == ValueKind::ARRAY) {
        text("{");
        for (uint32_t k = 0; k < first && !r.failed; ++k) {
            if (k > 0) text(", ");
            if (!element_value(level + 1)) return false;
        }
        text("}");
        return !r.failed;
    }
    uint32_t second = t->kind == ValueKind::ENUM ? r.u2() : 0;
    if (r.failed || !print) return !r.failed;
    if (t->kind == ValueKind::ENUM) {
        print_index(lst, first);
        print_index(lst, second);
        print_type_text(lst, model, first);
        out_char(lst.out, '.');
        print_name_text(lst, model, second);
    } else if (t->kind == ValueKind::CLASS) {
        print_index(lst, first);
        print_type_text(lst, model, first);
        out_lit(lst.out, ".class");
    } else {
        print_constant(lst, model, *t, first);
    }
    return true;
}

// An annotation whose element values are at `level`.
bool Walk::annotation(int level) {
    uint32_t type = r.u2();
    uint32_t pairs = r.u2();
    if (r.failed) return false;
    if (print) {
        print_index(lst, type);
        out_char(lst.out, '@');
        print_type_text(lst, model, type);
    }
    text(pairs > 0 ? "(" : "");
    for (uint32_t k = 0; k < pairs; ++k) {
        uint32_t name = r.u2();
        if (r.failed) return false;
        if (print) {
            if (k > 0) out_lit(lst.out, ", ");
            print_index(lst, name);
            print_name_text(lst, model, name);
            out_char(lst.out, '=');
        }
        if (!element_value(level)) return false;
    }
    text(pairs > 0 ? ")" : "");
    return true;
}

bool Walk::target(const Target& t) {
    if (t.layout == TargetLayout::SUPERTYPE) {
        uint32_t index = r.u2();
        text(index == 0xFFFF ? "extends" : "implements ");
        if (index != 0xFFFF) number(index);
        return !r.failed;
    }
    text(t.words);
    switch (t.layout) {
    case TargetLayout::TYPE_PARAMETER:
    case TargetLayout::FORMAL_PARAMETER:
        text(" ");
        number(r.u1());
        break;
    case TargetLayout::BOUND:
        text(" ");
        number(r.u1(), ", bound ");
        number(r.u1());
        break;
    case TargetLayout::THROWS:
    case TargetLayout::CATCH:
        text(" ");
        number(r.u2());
        break;
    case TargetLayout::LOCAL_VARIABLE: {
        uint32_t count = r.u2();
        for (uint32_t k = 0; k < count && !r.failed; ++k) {
            text(k > 0 ? ", {start=" : " {start=");
            position(r.u2(), ", length=");
            number(r.u2(), ", index=");
            number(r.u2(), "}");
        }
        break;
    }
    case TargetLayout::OFFSET:
        text(" at pc ");
        position(r.u2());
        break;
    case TargetLayout::TYPE_ARGUMENT:
        text(" at pc ");
        position(r.u2(), ", type argument ");
        number(r.u1());
        break;
    default:
        break;
    }
    return !r.failed;
}

// ", path [ARRAY, TYPE_ARGUMENT(0)]"; nothing for an empty path.
bool Walk::type_path() {
    uint32_t length = r.u1();
    if (length > 0) text(", path [");
    for (uint32_t k = 0; k < length; ++k) {
        uint8_t kind = r.u1();
        uint8_t argument = r.u1();
        if (r.failed || kind > kTypeArgumentStep) return false;
        if (k > 0) text(", ");
        text(kPathSteps[kind]);
        if (kind == kTypeArgumentStep || argument != 0) {
            text("(");
            number(argument, ")");
        }
    }
    if (length > 0) text("]");
    return !r.failed;
}

bool Walk::type_annotation() {
    const Target* t = find_target(r.u1());
    if (t == nullptr || r.failed || !target(*t) || !type_path()) return false;
    text(": ");
    return annotation(1);
}

bool Walk::annotation_lines(const char* indent, const char* deeper) {
    uint32_t count = r.u2();
    for (uint32_t k = 1; k <= count && !r.failed; ++k) {
        if (print) {
            print_line_start(lst, indent);
            out_str(lst.out, deeper);
            print_row_number(lst, k);
        }
        if (!annotation(1)) return false;
        text("\n");
    }
    return !r.failed;
}

using Body = bool (*)(Listing& lst, Walk& w, const char* indent);

// Prints the body when the validating walk accepts the whole layout, else the
// raw dump.
void decode_walked(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent, Body body) {
    Walk check{lst, model, ByteReader(a->data, a->length), false};
    if (!body(lst, check, indent)) return print_raw_attribute(lst, a, indent);
    Walk w{lst, model, ByteReader(a->data, a->length), true};
    body(lst, w, indent);
}

bool annotations_body(Listing&, Walk& w, const char* indent) { return w.annotation_lines(indent, ""); }

bool parameter_annotations_body(Listing& lst, Walk& w, const char* indent) {
    uint32_t parameters = w.r.u1();
    for (uint32_t p = 0; p < parameters && !w.r.failed; ++p) {
        if (w.print) {
            print_line_start(lst, indent);
            out_lit(lst.out, "Parameter ");
            out_u(lst.out, p);
            out_lit(lst.out, ":\n");
        }
        if (!w.annotation_lines(indent, "      ")) return false;
    }
    return !w.r.failed;
}

bool type_annotations_body(Listing& lst, Walk& w, const char* indent) {
    uint32_t count = w.r.u2();
    for (uint32_t k = 1; k <= count && !w.r.failed; ++k) {
        if (w.print) {
            print_line_start(lst, indent);
            print_row_number(lst, k);
        }
        if (!w.type_annotation()) return false;
        w.text("\n");
    }
    return !w.r.failed;
}

bool annotation_default_body(Listing& lst, Walk& w, const char* indent) {
    if (w.print) print_line_start(lst, indent);
    if (!w.element_value(1)) return false;
    w.text("\n");
    return true;
}

}  // namespace

void decode_annotations(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    decode_walked(lst, model, a, indent, annotations_body);
}
void decode_parameter_annotations(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    decode_walked(lst, model, a, indent, parameter_annotations_body);
}
void decode_type_annotations(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    decode_walked(lst, model, a, indent, type_annotations_body);
}
void decode_annotation_default(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    decode_walked(lst, model, a, indent, annotation_default_body);
}

bool print_annotation_lines(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    auto lines = [&](Walk& w) {
        uint32_t count = w.r.u2();
        for (uint32_t k = 0; k < count && !w.r.failed; ++k) {
            w.text(indent);
            if (!w.annotation(1)) return false;
            w.text("\n");
        }
        return !w.r.failed;
    };
    Walk check{lst, model, ByteReader(a->data, a->length), false};
    if (!lines(check)) return false;
    Walk w{lst, model, ByteReader(a->data, a->length), true};
    return lines(w);
}

bool print_default_value(Listing& lst, const ClassModel* model, const AttributeRecord* a) {
    Walk check{lst, model, ByteReader(a->data, a->length), false};
    if (!check.element_value(1)) return false;
    Walk w{lst, model, ByteReader(a->data, a->length), true};
    return w.element_value(1);
}

void print_constant_literal(Listing& lst, const ClassModel* model, char tag, uint32_t index) {
    const ValueTag* t = find_value_tag(static_cast<uint8_t>(tag));
    if (t == nullptr || t->pool_tag == 0) return;
    print_constant(lst, model, *t, index);
}

int32_t parameter_annotations_read(Listing& lst, const ClassModel* model, const AttributeRecord* a) {
    Walk check{lst, model, ByteReader(a->data, a->length), false};
    if (!parameter_annotations_body(lst, check, "")) return -1;
    return a->data[0];
}

void print_parameter_annotations(Listing& lst, const ClassModel* model, const AttributeRecord* a, uint32_t parameter,
                                 ParameterAnnotationsAt& at) {
    Walk w{lst, model, ByteReader(a->data, a->length), false};
    uint32_t parameters = w.r.u1();
    // The walk goes on from where the last call left it, so that a method's
    // parameters cost one walk over the attribute together.
    w.r.pos = at.offset > w.r.pos ? at.offset : w.r.pos;
    for (uint32_t p = at.parameter; p < parameters && p <= parameter && !w.r.failed; ++p) {
        w.print = p == parameter;
        uint32_t count = w.r.u2();
        for (uint32_t k = 0; k < count; ++k) {
            if (!w.annotation(1)) return;
            w.text(" ");
        }
        at = {static_cast<uint32_t>(w.r.pos), p + 1};
    }
}
