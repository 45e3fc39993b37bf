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

// One 10-byte row of LocalVariableTable or LocalVariableTypeTable at `r`,
// numbered `number`, without its line end: "Pc=a-b, Name=#N=text,
// <type_label>=#N=text, Index=n".
void print_local_variable_row(const ClassModel* model, const char* indent, uint32_t number, const uint8_t* r,
                              const char* type_label);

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

// Code positions. In the normal listing a position is its offset. In the
// diff form the positions that the code branches to, the exception table
// names, and offset 0 are labels, "L" and a number given in order of first
// use (offset 0 is L0, then the targets of the instructions in code order,
// then the start, end and handler of each exception entry); any other
// position in the code is "L<n>+<d>", d bytes after the nearest label before
// it, and an instruction line shows "+<d>". A position outside the code is
// shown as its number, as in the normal listing. Held by the Code decoder
// while it lists its code and the attributes nested in it; outside a Code
// attribute every position is its number.
struct LabelRow {
    uint32_t offset;
    uint32_t number;
};
struct CodeLabels {
    CodeLabels(const ClassModel* model, const uint8_t* code, uint32_t code_length, const uint8_t* exceptions,
               uint32_t exception_count);
    ~CodeLabels();
    CodeLabels(const CodeLabels&) = delete;
    CodeLabels& operator=(const CodeLabels&) = delete;
    LabelRow* rows = nullptr;  // by offset; nullptr outside the diff form
    uint32_t count = 0;
    uint32_t code_length = 0;
    bool active = false;  // the diff form: these are the labels in force
    const CodeLabels* enclosing;
};
// A position named by a branch, a table or an attribute.
void print_code_position(uint64_t offset);
// A switch target, shown as a signed number outside the code.
void print_switch_target(int32_t offset);
// The position field of an instruction line: the offset in 5 columns, or in
// the diff form "L<n>" or "+<d>" right-aligned in 5 columns.
void print_instruction_position(uint32_t offset);
// The branch and switch targets of the code, in listing order, as offsets
// (wrapped to 32 bits); only counted when `targets` is nullptr. Defined in
// bytecode.cpp.
uint32_t code_branch_targets(const uint8_t* code, const ClassModel* model, int32_t length, uint32_t* targets);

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
