// Text conversions shared by the printers: modified UTF-8 decoding, pool text
// output, descriptor type names, 64-bit decimals, and how a model text that is
// absent or not a text at all is shown.
#pragma once

#include <cstddef>
#include <cstdint>

#include "classfile/model.h"
#include "listing/context.h"

// Decodes the NUL-terminated modified UTF-8 `text` into 16-bit units. Writes
// at most `capacity` units including the terminating 0 unit (capacity must be
// at least 1). Returns the number of units before the terminator, or -1 when
// it stopped at a bad sequence (the units before it stay). Decoding also
// stops when the array is full; that counts as a bad sequence.
int32_t decode_modified_utf8(const char* text, uint16_t* units, size_t capacity);

// Writes a pool text decoded: each unit 0x01..0xFF as the one byte of the
// same value; the text ends at a 0 unit, a unit above 0xFF or a bad sequence,
// without any mark. `length` is the byte length that the Utf8 entry records;
// the decoding is bounded by the text's own terminator, so a length that does
// not match the text (a String naming some other kind of entry) is harmless.
// An absent text prints "(null)".
//
// In krelx's listing, the text is written whole through
// out_escaped instead: `length` bytes when it is kTextToTerminator, else up to
// the terminator. The caller passes a length only for a Utf8 entry's own
// text, which the model holds with exactly that many bytes.
constexpr uint32_t kTextToTerminator = UINT32_MAX;
void print_pool_text(Listing& lst, uint32_t length, const char* text);

// krelx's one text writer: `length` bytes of modified UTF-8 written as UTF-8,
// every character a terminal or a line-based tool could act on escaped, and
// every invisible one, so the line stays one line, the listing is valid
// UTF-8, what it shows is what the bytes hold and they can be read back
// exactly:
//   \\         the backslash itself
//   \n \t \r   newline, tab, carriage return
//   \uXXXX     one 16-bit unit, four upper-case hex digits: the other C0
//              controls, DEL, an encoded U+0000 (C0 80), the C1 controls
//              U+0080..U+009F, a surrogate without its partner, the line and
//              paragraph separators U+2028 and U+2029, every invisible format
//              character (Unicode's general category Cf: the bidirectional
//              controls U+202A..U+202E and U+2066..U+2069, U+200B, U+FEFF,
//              U+2060, U+00AD, ...; the table is format_chars.inc, made by
//              make_format_chars.py) and the 66 noncharacters (U+FDD0..U+FDEF
//              and the last two code points of every plane, U+FFFE, U+FFFF,
//              U+1FFFE, ...); one past U+FFFF as the two units of its
//              surrogate pair (U+E0001: \uDB40\uDC01)
//   \xHH       one byte that is not part of a well-formed modified UTF-8
//              sequence (a stray continuation byte, a lead byte without its
//              continuation, an overlong form other than C0 80, a byte F0 and
//              above, a raw 00)
// A high surrogate followed by a low one is joined into one character and
// written as its four-byte UTF-8 form (unless it is escaped). Everything
// else is copied as it stands; with `dotted`, each '/' is written as '.'.
void out_escaped(Output& out, const char* text, size_t length, bool dotted = false);

// A character past U+FFFF as out_escaped writes a surrogate pair of it: its
// four UTF-8 bytes, or its two \uXXXX.
void out_supplementary(Output& out, uint32_t c);

// `length` bytes between double quotes, through out_escaped, each quote
// written as \" (a backslash is already \\): wherever krelx quotes a text,
// the text ends at the first quote that stands alone.
void out_quoted(Output& out, const char* text, size_t length);

// A text the listing prints (a model text already through shown_text, a type
// name, a reference text): as it stands in krel's listing, through
// out_escaped in krelx's.
void out_listed_text(Listing& lst, const char* text);
// A model text as the listing shows it: shown_text, then out_listed_text.
void out_model_text(Listing& lst, const ClassModel* model, const char* value);

// The Java type name of the descriptor at the start of `descriptor` ("int",
// "java.lang.String[]"). The result lives in the listing's scratch until
// the next call; names longer than kTypeNameLimit characters are cut at the limit.
// nullptr gives the empty text.
constexpr size_t kTypeNameLimit = 4095;
const char* type_name(Listing& lst, const char* descriptor, size_t limit = kTypeNameLimit);
// Prints the type name of `descriptor` as the listing shows it: cut at
// kTypeNameLimit in krel's listing; whole and through out_escaped in
// krelx's, written straight from the descriptor. nullptr prints "(null)".
void print_type_name(Listing& lst, const char* descriptor);
// "result name(parameters" of method descriptor `descriptor` (not absent),
// each type as print_type_name shows it, the name as out_model_text: the
// head of a method line and of a NameAndType's method text, which close it
// their own way.
void print_method_head(Listing& lst, const ClassModel* model, const char* name, const char* descriptor);
// The type name of `descriptor` as krelx's listing shows it (whole, through
// out_escaped, dotted), written straight from the descriptor; nullptr and
// the empty descriptor write nothing.
void out_type_name(Output& out, const char* descriptor);

// The keyword of a base type's descriptor code ('I': "int", 'V': "void"), or
// nullptr for any other character.
const char* base_type_name(char code);

// Decimal text of a signed 64-bit value, in the listing's scratch until the
// next call.
const char* long_to_decimal(Listing& lst, int64_t value);

// Constant values as the pool stores them.
int64_t long_value(const PoolEntry& e);
double double_value(const PoolEntry& e);
double float_value(const PoolEntry& e);

// A Float or Double constant as the listing shows it, written into
// `out` (room for kFloatingTextCapacity bytes), its length returned: "%g" in
// krel's listing; in krelx's the shortest text that reads back to the same
// bits, spelt as Java spells it, with the bits of a NaN that is not the
// canonical one (java_number.h). Any other kind writes nothing.
constexpr size_t kFloatingTextCapacity = 64;
size_t format_floating(const Listing& lst, const PoolEntry& e, char* out);

// How the listing shows a model text wherever it prints one with "%s":
//  - absent (index 0, or a slot that resolution left unresolved): "(null)";
//  - a number's value (an index that names an Integer, Float, Long or Double
//    where a text belongs): the empty text, since the bytes of a number are
//    not a text and must not be read as one;
//  - otherwise the text itself.
const char* shown_text(const ClassModel* model, const char* value);

// The name of a MethodHandle's reference kind, 1 getField to 9
// invokeInterface; "unknown" for any other value.
const char* method_handle_kind_name(uint32_t kind);

// The pool entry at `index`; an index at or past pool_count reads as the empty
// slot 0 (tag 0, absent texts, zero indexes), so following an index from a
// malformed entry never leaves the pool.
const PoolEntry& pool_entry_at(const ClassModel* model, uint32_t index);
