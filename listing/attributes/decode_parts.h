// What the decoders of module.cpp and references.cpp share: flag values.
// (Their layouts are read through the views of listing/attributes/layouts.h;
// the attributes that are one reference or a counted list of references are
// decoded in references.cpp, listing/attributes/decode.h.)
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
