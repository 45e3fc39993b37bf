// The annotation attributes as a view: RuntimeVisibleAnnotations and
// RuntimeInvisibleAnnotations, their parameter and type forms, and
// AnnotationDefault. open_annotations checks the whole layout against the
// attribute's length before anything is yielded; then next_annotation_item
// yields it as a stream of records in the order the bytes hold them:
//
//   an annotation     ANNOTATION (its type, its count of elements), per
//                     element PAIR (its name) and the element's value, END
//   an element value  CONSTANT, ENUM or CLASS alone; an annotation as
//                     above; ARRAY (its count of values), the values, END
//   the attribute     ANNOTATIONS: its annotations; ParameterAnnotations:
//                     per parameter PARAMETER (its count of annotations) and
//                     those annotations; TypeAnnotations: per entry
//                     TypeAnnotation (target and type path) and its
//                     annotation; DefaultValue: the one element value.
//
// The layouts:
//   annotation        u2 type, u2 count, per element u2 name and a value
//   element value     u1 tag (kValueTags), then B C D F I J S Z s c: u2
//                     index; e: u2 type, u2 constant name; @: an annotation;
//                     [: u2 count and that many values
//   parameters        u1 count, per parameter u2 count and the annotations
//   type annotation   u1 target type (kTargetTypes) and its target_info, u1
//                     path length and that many steps (u1 kind 0-3, u1
//                     argument), the annotation
//
// Not accepted: anything running past the end, an element value tag that is
// none of B C D F I J S Z s e c @ [, a target type the format does not
// define, a path step kind above 3, and element values nested more than
// kValueNestingLimit levels deep (a value of an annotation is level 1; each
// array or nested annotation adds one). Bytes after the layout are ignored.
// Nothing is looked up in the pool: the records hold the indexes as stored.
#pragma once

#include <cstdint>

#include "classfile/model.h"

// Element values nested deeper than this are not accepted.
constexpr uint32_t kValueNestingLimit = 64;

// How each element value tag is laid out and shown.
enum class ValueKind : uint8_t { Integer, Long, Float, Double, String, Enum, Class, Annotation, Array };
struct ValueTag {
    char tag;
    ValueKind kind;
    uint8_t pool_tag;  // the entry kind a constant needs; 0 for the others
    const char* cast;  // INTEGER shown as a number: "(byte)", "(short)" or ""
};
// The row of an element value tag, or nullptr for one the format does not
// define.
const ValueTag* find_value_tag(uint8_t tag);

// How the target_info of each target type is laid out.
enum class TargetLayout : uint8_t {
    TypeParameter,    // u1 index
    Supertype,        // u2 interface index, 65535 for the superclass
    Bound,            // u1 type parameter index, u1 bound index
    Empty,            // nothing
    FormalParameter,  // u1 index
    Throws,           // u2 index into Exceptions
    LocalVariable,    // u2 count, then start, length, index (u2 each)
    Catch,            // u2 index into the exception table
    Offset,           // u2 code offset
    TypeArgument,     // u2 code offset, u1 type argument index
};
struct TargetType {
    uint8_t type;
    TargetLayout layout;
    const char* words;  // what the target is shown as; nullptr: SUPERTYPE
};

// One range of a local variable target.
struct LocalVariableRange {
    uint32_t start;
    uint32_t length;
    uint32_t index;
};
// The ranges of a local variable target, checked to lie within the attribute.
struct LocalVariableRanges {
    const uint8_t* data = nullptr;
    uint32_t count = 0;
};
// Range `k` (below `count`).
LocalVariableRange local_variable_range(const LocalVariableRanges& ranges, uint32_t k);

// The target of a type annotation; the fields its layout has no use for are 0.
struct TypeTarget {
    const TargetType* type = nullptr;
    uint32_t index = 0;          // the type parameter, the interface (65535: the superclass), the formal
                                 // parameter, the Exceptions entry or the exception table entry named
    uint32_t bound = 0;          // BOUND: the bound of that type parameter
    uint32_t offset = 0;         // OFFSET, TypeArgument: the code offset
    uint32_t type_argument = 0;  // TypeArgument
    LocalVariableRanges ranges;  // LocalVariable
};

// The step kinds of a type path, by their number.
constexpr const char* kPathStepNames[] = {"ARRAY", "INNER_TYPE", "WILDCARD", "TYPE_ARGUMENT"};
constexpr uint8_t kTypeArgumentStep = 3;
struct PathStep {
    uint8_t kind;  // 0 to 3
    uint8_t argument;
};
// A type path, checked to lie within the attribute, every kind 0 to 3.
struct TypePath {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
};
// Step `k` (below `length`).
PathStep type_path_step(const TypePath& path, uint32_t k);

enum class AnnotationItemKind : uint8_t {
    Parameter,
    TypeAnnotation,
    Annotation,
    Pair,
    Constant,
    Enum,
    Class,
    Array,
    End
};

struct AnnotationItem {
    AnnotationItemKind kind = AnnotationItemKind::End;
    // END: the kind of item it closes (ANNOTATION or ARRAY).
    AnnotationItemKind closes = AnnotationItemKind::End;
    const ValueTag* tag = nullptr;  // an element value's tag
    // Among the items of its level, from 0: a top-level annotation, parameter
    // or type annotation in its list, an element among the annotation's, a
    // value in its array; 0 for an element's value.
    uint32_t position = 0;
    // 0 for the attribute's own items (and AnnotationDefault's value); one
    // more inside each annotation and array. END has the depth of what it
    // closes.
    uint32_t depth = 0;
    // The pool index named: an annotation's type, an element's name, a
    // constant, an enum's type, a class.
    uint32_t pool = 0;
    uint32_t enum_constant = 0;  // ENUM: the constant's name
    // ANNOTATION: its elements; ARRAY: its values; PARAMETER: its
    // annotations; END: those of what it closes.
    uint32_t count = 0;
    TypeTarget target;  // TypeAnnotation
    TypePath path;      // TypeAnnotation
};

enum class AnnotationLayout : uint8_t { Annotations, ParameterAnnotations, TypeAnnotations, DefaultValue };

// Where a walk over an attribute stands.
struct AnnotationCursor {
    struct Open {
        AnnotationItemKind kind;  // ANNOTATION or ARRAY
        uint32_t count;
        uint32_t next;   // the element or value yielded next
        uint32_t level;  // the level of its values
        bool value_due;  // ANNOTATION: a PAIR was yielded, its value is next
    };
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    uint32_t pos = 0;
    AnnotationLayout layout = AnnotationLayout::Annotations;
    bool failed = false;
    // The attribute's own level: the parameters (ParameterAnnotations), the
    // next one to yield, and the items left in the current list.
    uint32_t parameters = 0;
    uint32_t parameter = 0;
    uint32_t list_left = 0;
    uint32_t list_next = 0;
    bool annotation_due = false;  // TypeAnnotations: the annotation after its target
    bool value_done = false;      // DefaultValue: the value has been yielded
    // The annotations and arrays open around the next item.
    Open open[kValueNestingLimit + 2];
    uint32_t open_count = 0;
};

// True, with `items` at the first item, when the attribute's whole layout as
// `layout` lays it out lies within it.
bool open_annotations(const AttributeRecord* attribute, AnnotationLayout layout, AnnotationCursor& items);
// The next item of an attribute that open_annotations accepted; false after
// the last.
bool next_annotation_item(AnnotationCursor& items, AnnotationItem& item);
// Steps past the rest of the annotation or value that `first` (just yielded)
// opens: through its END, if it opens one.
void skip_annotation_value(AnnotationCursor& items, const AnnotationItem& first);
