// Annotations, default values and constants in source form, for the
// declarations view: the same texts as the annotation decoders print
// (annotations.cpp), without pool indexes, as the declarations view shows
// none (print_pool_index).
#pragma once

#include <cstdint>

#include "classfile/model.h"
#include "listing/attributes/annotation_layout.h"
#include "listing/context.h"

// Each annotation of a RuntimeVisibleAnnotations or
// RuntimeInvisibleAnnotations attribute on a line of its own: `indent`, the
// annotation ("@java.lang.Deprecated(since=\"9\")"), a line end. False, and
// nothing printed, when the attribute's layout does not read whole.
bool print_annotation_lines(Listing& lst, const ClassModel* model, const AttributeRecord* attribute,
                            const char* indent);

// A RuntimeVisibleParameterAnnotations or RuntimeInvisibleParameterAnnotations
// attribute: true, with `items` before its first parameter and
// `items.parameters` the number of parameters it annotates, when its layout
// reads whole.
bool open_parameter_annotations(const AttributeRecord* attribute, AnnotationCursor& items);
// The annotations of parameter `parameter` (from 0) of such an attribute,
// each followed by a space ("@p.A(x=1) "). The cursor goes on from where it
// stands and is left after that parameter, so the parameters asked for in
// increasing order cost one walk; one it has passed prints nothing.
void print_parameter_annotations(Listing& lst, const ClassModel* model, AnnotationCursor& items, uint32_t parameter);

// The one value of an AnnotationDefault attribute ("42", "{1, 2}",
// "java.lang.annotation.RetentionPolicy.RUNTIME"). False, and nothing
// printed, when it does not read whole.
bool print_default_value(Listing& lst, const ClassModel* model, const AttributeRecord* attribute);

// The constant at pool index `index` as an element value of tag `tag` shows
// it (B C D F I J S Z: the Integer, Long, Float or Double entry; s: the Utf8
// entry): "(byte)-7", 'Q', true, 5L, 1.5f, Double.NaN, "text". An entry of
// another kind shows "?" and its own text. Any other tag prints nothing.
void print_constant_literal(Listing& lst, const ClassModel* model, char tag, uint32_t index);
