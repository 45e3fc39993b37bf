// What the decoders of module.cpp and members.cpp share: flag values, and
// the attributes that are one reference or a counted list of references.
//
// Flag values show as the words of their bits, then the hex value
// ("statement flow_controller 0x0009"); the access-flag kinds of
// listing/class/flags.h the same way. Each word table stays in its decoder's file.
#pragma once

#include <cstdint>
#include <span>

#include "classfile/model.h"
#include "listing/class/flags.h"
#include "listing/text/output.h"

struct BitWord {
    uint16_t bit;
    const char* word;
};

// "0x%04X".
inline void print_hex4(Listing& lst, uint16_t value) {
    out_lit(lst.out, "0x");
    out_hex4(lst.out, value);
}

// "word " for each bit of `flags` that `words` names, in table order, then
// "0x%04X": bits without a word show only in the value.
inline void print_flags_with_words(Listing& lst, uint16_t flags, std::span<const BitWord> words) {
    for (const BitWord& w : words) {
        if ((flags & w.bit) == 0) continue;
        out_str(lst.out, w.word);
        out_char(lst.out, ' ');
    }
    print_hex4(lst, flags);
}

// The same for the access-flag kinds of listing/class/flags.h, every word named.
inline void print_access_flags(Listing& lst, uint16_t flags, FlagKind kind) {
    print_modifier_words(lst, flags, kind);
    print_hex4(lst, flags);
}

// An attribute that is one u2 pool index: "#N=text" on one line; dumped raw
// when it is shorter than 2 bytes. Defined in module.cpp.
void decode_one_reference(Listing& lst, const ClassModel* model, const AttributeRecord* attribute, const char* indent);

// A u2 count and that many u2 pool indexes: "%3u) #N=text" per index; dumped
// raw when they do not all lie within the attribute. Defined in module.cpp.
void decode_reference_list(Listing& lst, const ClassModel* model, const AttributeRecord* attribute, const char* indent);

// The Module layout (the 6-byte head and the five counted sections) lies
// within the attribute. Defined in module.cpp.
bool module_fits(const AttributeRecord* attribute);

// A Record layout: u2 count, then per component a u2 name, a u2 descriptor,
// a u2 attribute count and the attributes. True, with the count, when all of
// it lies within the attribute. Defined in signatures.cpp.
bool record_fits(const AttributeRecord* attribute, uint32_t& count);
