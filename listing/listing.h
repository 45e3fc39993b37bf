// The printers of a parsed class. Each takes the listing context
// (listing/context.h) first and writes through its Output, its lines opened
// and numbered by the line printer (listing/text/lines.h).
#pragma once

#include <cstdint>

#include "classfile/model.h"
#include "listing/context.h"
#include "listing/text/lines.h"

// Calls visit(list, k) for every member of a class's static and instance
// lists (fields: FieldRecord*, methods: MethodRecord**) in file order: each
// list is in file order, so the two are merged by place.
inline uint16_t file_index_of(const FieldRecord& f) { return f.file_index; }
inline uint16_t file_index_of(const MethodRecord* m) { return m->file_index; }
template <typename List, typename Visit>
void for_each_in_file_order(List statics, uint32_t static_count, List instances, uint32_t instance_count, Visit visit) {
    uint32_t s = 0, i = 0;
    while (s < static_count || i < instance_count) {
        bool take_static =
            i == instance_count || (s < static_count && file_index_of(statics[s]) < file_index_of(instances[i]));
        if (take_static)
            visit(statics, s++);
        else
            visit(instances, i++);
    }
}

// The whole listing: summary, ATTRIBUTES, CONSTANT Pool, FIELDS, METHODS and
// a final empty line. Always returns 1.
int print_class(Listing& lst, const ClassModel* model);

// The class as the listing's view shows it: print_class for the full
// listing, print_declarations for the declarations view. Every lister (the
// driver, the archive workers, the tests, the fuzzers) goes through here.
// Always returns 1.
int list_class(Listing& lst, const ClassModel* model);

// The declarations view (listing/class/declarations.cpp, docs/declarations.md):
// the class in the shape of Java source, its annotations, modifiers, kind,
// type parameters, supertypes, fields, methods and named inner classes; a
// module-info as a module declaration. Always returns 1.
int print_declarations(Listing& lst, const ClassModel* model);

// True when a member with these access flags is at least as visible as the
// listing's options ask (-public, -protected, -package, -private): both views
// leave the others out.
bool member_visible(const Listing& lst, uint16_t access_flags);

// Class-flag words ("public final super interface abstract"), on the current
// line; also used for inner-class flags.
void print_class_flags(Listing& lst, uint16_t flags);

// One field or method line, numbered number + 1, then its attributes.
void print_field(Listing& lst, uint32_t index, const FieldRecord* fields, const ClassModel* model, uint32_t number);
void print_method(Listing& lst, uint32_t index, MethodRecord* const* methods, const ClassModel* model, uint32_t number);

// One constant-pool line for slot `index`; returns the slots it took (2 for a
// Long or Double, else 1).
uint32_t print_pool_entry(Listing& lst, uint32_t index, const ClassModel* model);

// The value of an Integer, Float, Long, Double or String constant as the pool
// listing and ConstantValue show it ("-42", "1.5", "#7=text"); nothing for
// any other kind.
void print_constant_value(Listing& lst, const ClassModel* model, const PoolEntry& entry);

// The numbered header line of an attribute and its body (decoded or dumped).
// index >= 0: element `index` of the array, numbered index + 1.
// index < 0: the record `attributes` points at, numbered -index + 1.
void print_attribute(Listing& lst, const ClassModel* model, const AttributeRecord* attributes, int32_t index,
                     const char* indent);

// The hex dump of an attribute's bytes, 16 to a line.
void print_raw_attribute(Listing& lst, const AttributeRecord* attribute, const char* indent);

// The reference text of a pool entry for the bytecode listing: constants with
// their values, classes dotted, fields and methods as source-style signatures.
// The text stays valid until the next call.
const char* format_pool_ref(Listing& lst, int32_t index, const ClassModel* model);
// Prints the reference text of `index`: format_pool_ref's text in krel's
// listing; in krelx's, the same text whole and escaped (out_escaped).
void print_pool_ref(Listing& lst, int32_t index, const ClassModel* model);
// "#%u=%s": a pool index and its reference text, as pool operands and
// bootstrap method lines show them.
void print_pool_operand(Listing& lst, uint32_t index, const ClassModel* model);

// One line per instruction of `length` code bytes.
void disassemble_code(Listing& lst, const uint8_t* code, const ClassModel* model, int32_t length);

// The diff form: index_bootstrap_methods notes where each bootstrap method
// of the class's BootstrapMethods attribute starts (when the attribute fits,
// and room for the index can be had), release_bootstrap_methods lets the
// index go; between the two, bootstrap_method_at gives bootstrap method
// `number` (its u2 method handle index, u2 argument count and argument
// indexes), or nullptr when there is no such method or no index.
void index_bootstrap_methods(Listing& lst, const ClassModel* model);
void release_bootstrap_methods(Listing& lst);
const uint8_t* bootstrap_method_at(Listing& lst, uint32_t number);

// The attribute decoders that print_attribute hands known names to. Each
// prints the whole body of its attribute (the header is already printed).
using AttributeDecoder = void (*)(Listing& lst, const ClassModel* model, const AttributeRecord* attribute,
                                  const char* indent);
// The decoder for an attribute name (exact, case-sensitive), or nullptr.
// BootstrapMethods and the later attributes have one only in krelx's
// listing (`krelx`, from the listing's program).
AttributeDecoder find_decoder(const char* name, bool krelx);
