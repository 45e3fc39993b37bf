// The access-flag bits, one name per meaning. A bit means different things
// for different holders (0x0020 is a class's super, a method's
// synchronized, a module's open and a requires' transitive): each meaning
// has its own name, so that the code says which one it tests.
#pragma once

#include <cstdint>

// Classes, inner classes, fields and methods.
constexpr uint16_t ACC_PUBLIC = 0x0001;
constexpr uint16_t ACC_PRIVATE = 0x0002;
constexpr uint16_t ACC_PROTECTED = 0x0004;
constexpr uint16_t ACC_STATIC = 0x0008;
constexpr uint16_t ACC_FINAL = 0x0010;
constexpr uint16_t ACC_SUPER = 0x0020;         // a class
constexpr uint16_t ACC_SYNCHRONIZED = 0x0020;  // a method
constexpr uint16_t ACC_VOLATILE = 0x0040;      // a field
constexpr uint16_t ACC_BRIDGE = 0x0040;        // a method
constexpr uint16_t ACC_TRANSIENT = 0x0080;     // a field
constexpr uint16_t ACC_VARARGS = 0x0080;       // a method
constexpr uint16_t ACC_NATIVE = 0x0100;
constexpr uint16_t ACC_INTERFACE = 0x0200;
constexpr uint16_t ACC_ABSTRACT = 0x0400;
constexpr uint16_t ACC_STRICT = 0x0800;
constexpr uint16_t ACC_SYNTHETIC = 0x1000;
constexpr uint16_t ACC_ANNOTATION = 0x2000;
constexpr uint16_t ACC_ENUM = 0x4000;
constexpr uint16_t ACC_MODULE = 0x8000;  // a class

// Method parameters, modules and their requires, exports and opens.
constexpr uint16_t ACC_OPEN = 0x0020;          // a module
constexpr uint16_t ACC_TRANSITIVE = 0x0020;    // a requires
constexpr uint16_t ACC_STATIC_PHASE = 0x0040;  // a requires
constexpr uint16_t ACC_MANDATED = 0x8000;
