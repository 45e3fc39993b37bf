// Access-flag words: one table per kind of flags, each row a bit and its word.
// krel's listing names only the classic words (the class, field and method
// words it has always shown); krelx's names every flag the format defines.
#pragma once

#include <cstdint>

#include "listing/context.h"

enum class FlagKind : uint8_t {
    Class,       // the class itself
    InnerClass,  // an InnerClasses entry
    Field,
    Method,
    Parameter,  // a MethodParameters entry
    Module,     // a Module attribute's own flags
    Requires,
    Exports,  // exports and opens alike
};

// The words of the bits set in `flags` that `kind` names, in bit order,
// separated by single spaces ("public final super"); any kind but METHOD,
// whose words depend on the class's version (print_method_words). In
// krelx's listing: every word, and the bits without a word of a class, inner
// class or field as one hex word after them ("public super 0x0040"); in
// krel's: the classic words only, and bits without one show nothing.
void print_flag_words(Listing& lst, uint16_t flags, FlagKind kind);

// The same words, each followed by one space, as a member line opens
// ("public static final ").
void print_modifier_words(Listing& lst, uint16_t flags, FlagKind kind);

// A method's flags as print_modifier_words writes them, for a class of this
// major version: krelx names a bit only in the versions where it means its
// word (0x0800 strict from 46 to 60, 0x0040 bridge and 0x0080 varargs from
// 49 on) and shows it elsewhere as a bit without a word; krel shows its
// classic words in every version.
void print_method_words(Listing& lst, uint16_t flags, uint16_t major_version);

// Of `bits`, those that krelx names as a method's flags in a class of this
// major version.
uint16_t method_flags_named(uint16_t bits, uint16_t major_version);

// The bits that krelx names for `kind` (any kind but METHOD, whose words
// depend on the version: method_flags_named).
uint16_t flags_with_words(FlagKind kind);

// The words krelx names of the bits set in `flags`, in bit order, into
// `words` (at most 16); returns their count. METHOD's words are those of a
// class of this major version; the other kinds ignore it. For views that
// hand the words on one by one (the JSON listing).
unsigned flag_words(uint16_t flags, FlagKind kind, uint16_t major_version, const char* words[16]);
