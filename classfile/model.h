// The in-memory form of one parsed class file.
//
// Everything lives in one zero-filled block that parse_class obtains at its
// final size: the records, the arrays, every Utf8 text and every attribute's
// bytes. Nothing refers back to the file buffer.
//
// A "text" is a pointer to NUL-terminated bytes inside the block (the
// undecoded modified UTF-8 of one Utf8 constant, shared by everything that
// names it), or nullptr when it is absent (index 0, or a Class, String or
// NameAndType slot that resolution reaches only later).
#pragma once

#include <cstdint>

#include "classfile/access_flags.h"

struct PoolEntry {
    uint8_t tag;             // 1, 3..12 (and 15..20 in the extended mode); 0 in slot 0
    const char* value;       // Utf8: its text; Class/String/NameAndType and
                             // MethodType/Module/Package: the named slot's
                             // value; Integer/Float/Long/Double: points at
                             // this entry's own `first` (a number, not a
                             // text); member refs, MethodHandle, Dynamic and
                             // InvokeDynamic: an empty text
    const char* descriptor;  // NameAndType only
    uint32_t first;          // index, Utf8 byte length, low value word,
                             // MethodHandle kind, or bootstrap method number
    uint32_t second;         // second index, or high value word
};

struct AttributeRecord {
    const char* name;
    uint32_t length;
    const uint8_t* data;  // `length` bytes, not NUL-terminated
};

struct FieldRecord {
    uint16_t access_flags;
    const char* name;
    const char* descriptor;
    uint16_t attribute_count;
    AttributeRecord* attributes;
    uint16_t file_index;  // its place among the class's fields in the file, from 0
};

struct MethodRecord {
    uint16_t access_flags;
    const char* name;
    const char* descriptor;
    uint16_t attribute_count;
    AttributeRecord* attributes;
    uint16_t file_index;  // its place among the class's methods in the file, from 0
};

// Which constant-pool kinds parse_class accepts (classfile/parser.h).
enum class PoolKinds : uint8_t {
    Classic,   // tags 1 and 3 to 12: every later kind makes the file corrupted
    Extended,  // also 15 MethodHandle, 16 MethodType, 17 Dynamic,
               // 18 InvokeDynamic, 19 Module and 20 Package
};

struct ClassModel {
    uint16_t minor_version;
    uint16_t major_version;
    const char* this_class_name;
    const char* super_class_name;
    uint16_t pool_count;
    PoolEntry* pool;
    uint16_t access_flags;
    // The interfaces as the file lists them: interface_count big-endian u2
    // pool indexes, in file order, not checked against the pool.
    uint16_t interface_count;
    const uint8_t* interfaces;
    uint16_t static_field_count;
    FieldRecord* static_fields;
    uint16_t instance_field_count;
    FieldRecord* instance_fields;
    uint16_t static_method_count;
    MethodRecord** static_methods;
    uint16_t instance_method_count;
    MethodRecord** instance_methods;
    uint16_t attribute_count;
    AttributeRecord* attributes;
    // The pool kinds that parse_class accepted for this class. The listing
    // does not read it: which program lists is the listing's own option
    // (ListingOptions::program, listing/context.h).
    PoolKinds pool_kinds;
    // The pool holds an InvokeDynamic entry (so the class was parsed in the
    // extended mode): only then is the byte 0xBA listed as invokedynamic.
    bool has_invoke_dynamic;
};

// Constant-pool tags as the class-file format numbers them.
namespace PoolTag {
enum : uint8_t {
    None = 0,
    Utf8 = 1,
    Integer = 3,
    Float = 4,
    Long = 5,
    Double = 6,
    Class = 7,
    String = 8,
    Fieldref = 9,
    Methodref = 10,
    InterfaceMethodref = 11,
    NameAndType = 12,
    // The kinds that later format revisions added; the extended mode only.
    MethodHandle = 15,
    MethodType = 16,
    Dynamic = 17,
    InvokeDynamic = 18,
    Module = 19,
    Package = 20,
};
}  // namespace PoolTag

// One past the highest tag any mode accepts.
constexpr unsigned kPoolTagLimit = 21;
