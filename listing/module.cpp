/*
 * The module attributes get the same treatment as one another: every function forwards its record
 * and indent to print_raw_attribute, so no field is decoded here.
 */
#include "listing/decode.h"

// The model goes unused, so pool indexes in the body are not resolved to text here.
void decode_module(const ClassModel*, const AttributeRecord* a, const char* indent) { print_raw_attribute(a, indent); }
void decode_module_packages(const ClassModel*, const AttributeRecord* a, const char* indent) { print_raw_attribute(a, indent); }
void decode_module_main_class(const ClassModel*, const AttributeRecord* a, const char* indent) { print_raw_attribute(a, indent); }
void decode_module_hashes(const ClassModel*, const AttributeRecord* a, const char* indent) { print_raw_attribute(a, indent); }
void decode_module_resolution(const ClassModel*, const AttributeRecord* a, const char* indent) { print_raw_attribute(a, indent); }
void decode_module_target(const ClassModel*, const AttributeRecord* a, const char* indent) { print_raw_attribute(a, indent); }
