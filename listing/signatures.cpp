/*
 * Leaves four attribute kinds undecoded: each function passes its record and indent unchanged to
 * print_raw_attribute and does not use the class model.
 */
#include "listing/decode.h"

void decode_signature(const ClassModel*, const AttributeRecord* a, const char* indent) { print_raw_attribute(a, indent); }
void decode_local_variable_type_table(const ClassModel*, const AttributeRecord* a, const char* indent) { print_raw_attribute(a, indent); }
void decode_record(const ClassModel*, const AttributeRecord* a, const char* indent) { print_raw_attribute(a, indent); }
void decode_method_parameters(const ClassModel*, const AttributeRecord* a, const char* indent) { print_raw_attribute(a, indent); }
