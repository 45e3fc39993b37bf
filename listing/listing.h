// The printers of a parsed class. Everything goes through listing/text/output.h.
#pragma once

#include <cstdint>

#include "classfile/model.h"

// 1 by default: the known attributes are decoded. 0 (-b): every
// attribute is shown as a raw dump. Set by the driver before parsing, on the
// thread that lists; each thread has its own.
extern thread_local int expand_attributes;

// 0 by default. 1 (krelx -d): the diff form of the listing, in which no
// line moves or changes because of an edit elsewhere in the class: no pool
// index is shown and the pool section is left out, code positions are
// labels, line numbers are relative to the method's first line, and members
// come in file order. Set by the driver like expand_attributes, on the
// thread that lists; each thread has its own.
extern thread_local int diff_form;

// "#N" and `after`, the way every pool index opens the text it names; in the
// diff form nothing, as the diff form shows no pool index.
void print_pool_index(uint32_t index, char after);
// "%<width>u) ", the running number of a member or a table entry; in the
// diff form as many spaces, as one entry added would renumber every later
// one.
void print_entry_number(uint32_t number, int width);

// The whole listing: summary, ATTRIBUTES, CONSTANT POOL, FIELDS, METHODS and
// a final empty line. Always returns 1.
int print_class(const ClassModel* model);

// Class-flag words ("public final super interface abstract"), on the current
// line; also used for inner-class flags.
void print_class_flags(uint16_t flags);

// One field or method line, numbered number + 1, then its attributes.
void print_field(uint32_t index, const FieldRecord* fields, const ClassModel* model, uint32_t number);
void print_method(uint32_t index, MethodRecord* const* methods, const ClassModel* model, uint32_t number);

// One constant-pool line for slot `index`; returns the slots it took (2 for a
// Long or Double, else 1).
uint32_t print_pool_entry(uint32_t index, const ClassModel* model);

// The value of an Integer, Float, Long, Double or String constant as the pool
// listing and ConstantValue show it ("-42", "1.5", "#7=text"); nothing for
// any other kind.
void print_constant_value(const ClassModel* model, const PoolEntry& entry);

// The numbered header line of an attribute and its body (decoded or dumped).
// index >= 0: element `index` of the array, numbered index + 1.
// index < 0: the record `attributes` points at, numbered -index + 1.
void print_attribute(const ClassModel* model, const AttributeRecord* attributes, int32_t index, const char* indent);

// The hex dump of an attribute's bytes, 16 to a line.
void print_raw_attribute(const AttributeRecord* attribute, const char* indent);

// The reference text of a pool entry for the bytecode listing: constants with
// their values, classes dotted, fields and methods as source-style signatures.
// The text stays valid until the next call.
const char* format_pool_ref(int32_t index, const ClassModel* model);
// Prints the reference text of `index`: format_pool_ref's text in krel's
// listing; in krelx's, the same text whole and escaped (out_escaped).
void print_pool_ref(int32_t index, const ClassModel* model);
// "#%u=%s": a pool index and its reference text, as pool operands and
// bootstrap method lines show them.
void print_pool_operand(uint32_t index, const ClassModel* model);

// One line per instruction of `length` code bytes.
void disassemble_code(const uint8_t* code, const ClassModel* model, int32_t length);

// The attribute decoders that print_attribute hands known names to. Each
// prints the whole body of its attribute (the header is already printed).
using AttributeDecoder = void (*)(const ClassModel* model, const AttributeRecord* attribute, const char* indent);
// The decoder for an attribute name (exact, case-sensitive), or nullptr.
// BootstrapMethods has one only for a class parsed in the extended mode
// (`extended`, from ClassModel::extended).
AttributeDecoder find_decoder(const char* name, bool extended);
