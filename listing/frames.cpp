/*
 * Both stack map decoders hand their attribute to the raw dump, decoding no frames.
 */
#include "listing/decode.h"

void decode_stack_map_table(const ClassModel*, const AttributeRecord* a, const char* indent) { print_raw_attribute(a, indent); }
void decode_stack_map(const ClassModel*, const AttributeRecord* a, const char* indent) { print_raw_attribute(a, indent); }
