// Access-flag words: one table per kind of flags, each row a bit and its word.
// krel's listing names only the classic words (the class, field and method
// words it has always shown); krelx's names every flag the format defines.
#pragma once

#include <cstdint>

#include "listing/context.h"

enum class FlagKind : uint8_t {
    CLASS,        // the class itself
    INNER_CLASS,  // an InnerClasses entry
    FIELD,
    METHOD,
    PARAMETER,  // a MethodParameters entry
    MODULE,     // a Module attribute's own flags
    REQUIRES,
    EXPORTS,  // exports and opens alike
};

// The words of the bits set in `flags` that `kind` names, in bit order,
// separated by single spaces ("public final super"). `extended`: every word,
// and the bits without a word of a class, inner class, field or method as
// one hex word after them ("public super 0x0040"); else the classic words
// only, and bits without one show nothing.
void print_flag_words(Listing& lst, uint16_t flags, FlagKind kind, bool extended);

// The same words, each followed by one space, as a member line opens
// ("public static final ").
void print_modifier_words(Listing& lst, uint16_t flags, FlagKind kind, bool extended);
