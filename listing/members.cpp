/*
 * Each of these attribute bodies is shown as a raw dump: the functions pass the record and the
 * indent straight to print_raw_attribute and interpret none of the bytes themselves.
 */
#include "listing/decode.h"

// The model parameter stays unnamed here and below because the dump takes only the record and the
// indent.
void decode_nest_host(const ClassModel*, const AttributeRecord* a, const char* indent) { print_raw_attribute(a, indent); }
void decode_class_list(const ClassModel*, const AttributeRecord* a, const char* indent) { print_raw_attribute(a, indent); }
void decode_enclosing_method(const ClassModel*, const AttributeRecord* a, const char* indent) { print_raw_attribute(a, indent); }
void decode_marker(const ClassModel*, const AttributeRecord* a, const char* indent) { print_raw_attribute(a, indent); }
void decode_source_debug_extension(const ClassModel*, const AttributeRecord* a, const char* indent) { print_raw_attribute(a, indent); }
void decode_character_range_table(const ClassModel*, const AttributeRecord* a, const char* indent) { print_raw_attribute(a, indent); }
void decode_source_id_or_compilation_id(const ClassModel*, const AttributeRecord* a, const char* indent) { print_raw_attribute(a, indent); }
