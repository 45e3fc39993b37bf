// Float and double values spelt as Java's Double.toString and Float.toString
// spell them (the shortest-decimal rule of JDK 19 and later): the shortest
// decimal that reads back to the same bits, "1.0", "100.0", "0.001",
// "1.0E-4", "1.0E7", "1.23456789125E8", "-0.0", "Infinity", "-Infinity",
// "NaN". Pure functions: they write into the caller's buffer and return the
// length, with no terminator.
#pragma once

#include <cstddef>
#include <cstdint>

// Room enough for any text below, the NaN bits included.
constexpr size_t kJavaNumberCapacity = 32;

size_t format_java_double(double value, char* out);
size_t format_java_float(float value, char* out);

// The same from the bits a constant stores, and for a NaN whose bits are not
// the canonical ones (0x7FF8000000000000, 0x7FC00000) the bits as well, so two
// different constants never read alike: "NaN(0x7FF0000000000001)",
// "NaN(0xFFC00000)".
size_t format_java_double_bits(uint64_t bits, char* out);
size_t format_java_float_bits(uint32_t bits, char* out);
