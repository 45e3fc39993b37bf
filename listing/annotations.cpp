/*
 * Shows the four kinds of annotation attribute as plain hex dumps: each decoder passes its
 * attribute and indent to print_raw_attribute and leaves the model unread.
 */
#include "listing/decode.h"

void decode_annotations(const ClassModel*, const AttributeRecord* a, const char* indent) { print_raw_attribute(a, indent); }
void decode_parameter_annotations(const ClassModel*, const AttributeRecord* a, const char* indent) { print_raw_attribute(a, indent); }
void decode_type_annotations(const ClassModel*, const AttributeRecord* a, const char* indent) { print_raw_attribute(a, indent); }
void decode_annotation_default(const ClassModel*, const AttributeRecord* a, const char* indent) { print_raw_attribute(a, indent); }
