#include "listing/class/flags.h"

#include <array>
#include <span>
#include <string_view>

#include "classfile/access_flags.h"
#include "listing/text/output.h"

namespace {

struct FlagWord {
    uint16_t bit;
    std::string_view word;  // a literal: its data() is NUL-terminated
    bool classic;           // also named in krel's listing
    // The class-file major versions in which the bit means the word; krelx
    // shows it outside them as a bit without a word (krel shows its classic
    // words in every version).
    uint16_t first_version = 0;
    uint16_t last_version = 0xFFFF;
};

constexpr FlagWord kClassFlags[] = {
    {ACC_PUBLIC, "public", true},          {ACC_FINAL, "final", true},       {ACC_SUPER, "super", true},
    {ACC_INTERFACE, "interface", true},    {ACC_ABSTRACT, "abstract", true}, {ACC_SYNTHETIC, "synthetic", false},
    {ACC_ANNOTATION, "annotation", false}, {ACC_ENUM, "enum", false},        {ACC_MODULE, "module", false},
};

// krel shows an inner class's flags with the class words, 0x0020 "super"
// included; krelx adds the words that only a member class can have.
constexpr FlagWord kInnerClassFlags[] = {
    {ACC_PUBLIC, "public", true},          {ACC_PRIVATE, "private", false},  {ACC_PROTECTED, "protected", false},
    {ACC_STATIC, "static", false},         {ACC_FINAL, "final", true},       {ACC_SUPER, "super", true},
    {ACC_INTERFACE, "interface", true},    {ACC_ABSTRACT, "abstract", true}, {ACC_SYNTHETIC, "synthetic", false},
    {ACC_ANNOTATION, "annotation", false}, {ACC_ENUM, "enum", false},
};

constexpr FlagWord kFieldFlags[] = {
    {ACC_PUBLIC, "public", true},       {ACC_PRIVATE, "private", true},      {ACC_PROTECTED, "protected", true},
    {ACC_STATIC, "static", true},       {ACC_FINAL, "final", true},          {ACC_VOLATILE, "volatile", true},
    {ACC_TRANSIENT, "transient", true}, {ACC_SYNTHETIC, "synthetic", false}, {ACC_ENUM, "enum", false},
};

// A method's 0x0800 is strict only from version 46 to 60: before it the bit
// had no meaning, and since 61 every method is strict and the bit has none
// again. Bridge and varargs mean something from version 49 on.
constexpr FlagWord kMethodFlags[] = {
    {ACC_PUBLIC, "public", true},      {ACC_PRIVATE, "private", true},       {ACC_PROTECTED, "protected", true},
    {ACC_STATIC, "static", true},      {ACC_FINAL, "final", true},           {ACC_SYNCHRONIZED, "synchronized", true},
    {ACC_BRIDGE, "bridge", false, 49}, {ACC_VARARGS, "varargs", false, 49},  {ACC_NATIVE, "native", true},
    {ACC_ABSTRACT, "abstract", true},  {ACC_STRICT, "strict", true, 46, 60}, {ACC_SYNTHETIC, "synthetic", false},
};

constexpr FlagWord kParameterFlags[] = {
    {ACC_FINAL, "final", false},
    {ACC_SYNTHETIC, "synthetic", false},
    {ACC_MANDATED, "mandated", false},
};

constexpr FlagWord kModuleFlags[] = {
    {ACC_OPEN, "open", false},
    {ACC_SYNTHETIC, "synthetic", false},
    {ACC_MANDATED, "mandated", false},
};

constexpr FlagWord kRequiresFlags[] = {
    {ACC_TRANSITIVE, "transitive", false},
    {ACC_STATIC_PHASE, "static", false},
    {ACC_SYNTHETIC, "synthetic", false},
    {ACC_MANDATED, "mandated", false},
};

constexpr FlagWord kExportsFlags[] = {
    {ACC_SYNTHETIC, "synthetic", false},
    {ACC_MANDATED, "mandated", false},
};

// Whether a row's bit means its word in every version.
constexpr bool versionless(const FlagWord& f) { return f.first_version == 0 && f.last_version == 0xFFFF; }

struct FlagTable {
    std::span<const FlagWord> words;
    // krelx shows the bits without a word as one hex word after the others
    // ("public super 0x0040"), so that two flag values never list alike;
    // false where the line already shows the whole value in hex.
    bool unnamed_in_hex;
    // From `words`: the bits of the rows that name their word in every
    // version, and the rows that name it in some versions only.
    uint16_t always_named = 0;
    std::array<uint8_t, 4> sometimes_named{};  // indexes into `words`
    uint8_t sometimes_count = 0;
};

// A table of more rows by version than FlagTable holds does not compile: a
// constant expression may not write past an array.
constexpr FlagTable table_of(std::span<const FlagWord> words, bool unnamed_in_hex) {
    FlagTable table{words, unnamed_in_hex};
    for (size_t i = 0; i < words.size(); ++i) {
        if (versionless(words[i]))
            table.always_named = static_cast<uint16_t>(table.always_named | words[i].bit);
        else
            table.sometimes_named[table.sometimes_count++] = static_cast<uint8_t>(i);
    }
    return table;
}

// By FlagKind.
constexpr FlagTable kFlagTables[] = {
    table_of(kClassFlags, true),     table_of(kInnerClassFlags, true), table_of(kFieldFlags, true),
    table_of(kMethodFlags, true),    table_of(kParameterFlags, false), table_of(kModuleFlags, false),
    table_of(kRequiresFlags, false), table_of(kExportsFlags, false),
};

// The version passed for the kinds whose words hold in every version.
constexpr uint16_t kVersionless = 0xFFFF;

// Of `bits`, those whose words krelx names for `kind` in a class of this
// major version.
uint16_t named_bits(FlagKind kind, uint16_t bits, uint16_t major_version) {
    const FlagTable& table = kFlagTables[static_cast<unsigned>(kind)];
    uint16_t named = table.always_named;
    for (uint8_t i = 0; i < table.sometimes_count; ++i) {
        const FlagWord& f = table.words[table.sometimes_named[i]];
        if (major_version >= f.first_version && major_version <= f.last_version)
            named = static_cast<uint16_t>(named | f.bit);
    }
    return static_cast<uint16_t>(bits & named);
}

// Calls write(word) for each word of `flags`. Returns the bits without a
// word that krelx's listing shows in hex after the words, where the table
// says so; 0 for none.
template <typename Write>
uint16_t for_each_word(uint16_t flags, FlagKind kind, uint16_t major_version, bool krelx, Write write) {
    const FlagTable& table = kFlagTables[static_cast<unsigned>(kind)];
    uint16_t named = krelx ? named_bits(kind, flags, major_version) : 0;
    if (flags != 0) {
        for (const FlagWord& f : table.words)
            if ((flags & f.bit) && (krelx ? (named & f.bit) != 0 : f.classic)) write(f.word);
    }
    return krelx && table.unnamed_in_hex ? static_cast<uint16_t>(flags & ~named) : 0;
}

// "0x0840": the bits without a word.
void out_unnamed_bits(Output& out, uint16_t bits) {
    out_lit(out, "0x");
    out_hex4(out, bits);
}

// The words each followed by one space, as a member line opens.
void print_words_spaced(Listing& lst, uint16_t flags, FlagKind kind, uint16_t major_version) {
    uint16_t unnamed = for_each_word(flags, kind, major_version, krelx_listing(lst), [&](std::string_view word) {
        out_write(lst.out, word.data(), word.size());
        out_char(lst.out, ' ');
    });
    if (unnamed == 0) return;
    out_unnamed_bits(lst.out, unnamed);
    out_char(lst.out, ' ');
}

}  // namespace

void print_flag_words(Listing& lst, uint16_t flags, FlagKind kind) {
    bool first = true;
    uint16_t unnamed = for_each_word(flags, kind, kVersionless, krelx_listing(lst), [&](std::string_view word) {
        if (!first) out_char(lst.out, ' ');
        out_write(lst.out, word.data(), word.size());
        first = false;
    });
    if (unnamed == 0) return;
    if (!first) out_char(lst.out, ' ');
    out_unnamed_bits(lst.out, unnamed);
}

void print_modifier_words(Listing& lst, uint16_t flags, FlagKind kind) {
    print_words_spaced(lst, flags, kind, kVersionless);
}

void print_method_words(Listing& lst, uint16_t flags, uint16_t major_version) {
    print_words_spaced(lst, flags, FlagKind::Method, major_version);
}

uint16_t method_flags_named(uint16_t bits, uint16_t major_version) {
    return named_bits(FlagKind::Method, bits, major_version);
}

uint16_t flags_with_words(FlagKind kind) { return named_bits(kind, 0xFFFF, kVersionless); }

unsigned flag_words(uint16_t flags, FlagKind kind, uint16_t major_version, const char* words[16]) {
    unsigned count = 0;
    uint16_t version = kind == FlagKind::Method ? major_version : kVersionless;
    for_each_word(flags, kind, version, true, [&](std::string_view word) { words[count++] = word.data(); });
    return count;
}
