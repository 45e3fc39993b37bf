// What the attribute decoders share: the line openings, pool references,
// the nesting bound, and the one table of decoders by name.
//
// A decoder prints the whole body of its attribute under the header line
// that print_attribute has printed. It first checks its whole layout against
// the attribute's `length` (in 64-bit arithmetic, nothing read before it is
// known to lie within the bytes) and prints print_raw_attribute instead when
// the layout does not fit. Pool indexes go through pool_entry_at (outside
// the pool: slot 0), texts through shown_text; nothing is read through an
// entry of another kind than the layout names.
#pragma once

#include <cstdint>

#include "classfile/model.h"
#include "listing/listing.h"

// The indent and the six spaces that open most decoded lines.
void print_line_start(const char* indent);

// "#%u=%s": a pool index and the text of the entry it names, whatever the
// index ("#0=(null)").
void print_reference(const ClassModel* model, uint32_t index);
// "#%u", then "=%s" with the entry text unless the index is 0.
void print_optional_reference(const ClassModel* model, uint32_t index);

// A u2 count at offset 0 followed by that many records of `record_bytes`:
// true, with the count, when they all lie within the attribute.
bool counted_records_fit(const AttributeRecord* a, uint64_t record_bytes, uint32_t& count);

// Attributes inside attributes (Code in Code; in krelx also the attributes of
// record components) are decoded this many levels deep; one with this many
// decoded attributes around it is dumped raw, so the recursion stays bounded
// whatever the file holds.
constexpr int kAttributeNestingLimit = 16;
// True when the attribute about to be decoded has kAttributeNestingLimit
// decoded attributes around it: it is then dumped instead.
bool nesting_full();
// Held while an attribute prints the attributes nested in it.
struct NestingLevel {
    NestingLevel();
    ~NestingLevel();
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
};

// One row of the decoder table: an attribute name (exact, case-sensitive)
// and its decoder. `extended_only`: decoded only in krelx's listing.
struct DecoderRow {
    const char* name;
    AttributeDecoder decode;
    bool extended_only;
};

// The decoders, one file per group (listing/<group>.cpp).
// frames.cpp
void decode_stack_map_table(const ClassModel* model, const AttributeRecord* attribute, const char* indent);
void decode_stack_map(const ClassModel* model, const AttributeRecord* attribute, const char* indent);
// annotations.cpp
void decode_annotations(const ClassModel* model, const AttributeRecord* attribute, const char* indent);
void decode_parameter_annotations(const ClassModel* model, const AttributeRecord* attribute, const char* indent);
void decode_type_annotations(const ClassModel* model, const AttributeRecord* attribute, const char* indent);
void decode_annotation_default(const ClassModel* model, const AttributeRecord* attribute, const char* indent);
// signatures.cpp
void decode_signature(const ClassModel* model, const AttributeRecord* attribute, const char* indent);
void decode_local_variable_type_table(const ClassModel* model, const AttributeRecord* attribute, const char* indent);
void decode_record(const ClassModel* model, const AttributeRecord* attribute, const char* indent);
void decode_method_parameters(const ClassModel* model, const AttributeRecord* attribute, const char* indent);
// module.cpp
void decode_module(const ClassModel* model, const AttributeRecord* attribute, const char* indent);
void decode_module_packages(const ClassModel* model, const AttributeRecord* attribute, const char* indent);
void decode_module_main_class(const ClassModel* model, const AttributeRecord* attribute, const char* indent);
void decode_module_hashes(const ClassModel* model, const AttributeRecord* attribute, const char* indent);
void decode_module_resolution(const ClassModel* model, const AttributeRecord* attribute, const char* indent);
void decode_module_target(const ClassModel* model, const AttributeRecord* attribute, const char* indent);
// members.cpp
void decode_nest_host(const ClassModel* model, const AttributeRecord* attribute, const char* indent);
void decode_class_list(const ClassModel* model, const AttributeRecord* attribute, const char* indent);
void decode_enclosing_method(const ClassModel* model, const AttributeRecord* attribute, const char* indent);
void decode_marker(const ClassModel* model, const AttributeRecord* attribute, const char* indent);
void decode_source_debug_extension(const ClassModel* model, const AttributeRecord* attribute, const char* indent);
void decode_character_range_table(const ClassModel* model, const AttributeRecord* attribute, const char* indent);
void decode_source_id_or_compilation_id(const ClassModel* model, const AttributeRecord* attribute, const char* indent);
