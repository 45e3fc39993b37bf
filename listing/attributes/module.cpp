// The module attributes, decoded in krelx's listing: Module, ModuleHashes and
// ModuleResolution (ModulePackages, ModuleMainClass and ModuleTarget, lists
// and single references, are decoded in references.cpp).
//
// Module: the module's name, flags and version, then one section for each
// kind of directive, each with its count and one numbered line per directive:
//       Module: #14=demo.app
//       Flags: open 0x0020
//       Version: #0 (none)
//       Requires (count=1):
//             1) #15=java.base, Flags=mandated 0x8000, Version=#16=17.0.2
//       Exports (count=1):
//             1) #17=demo/api, Flags=0x0000, to:
//                   #18=demo.client
//       Opens (count=0):
//       Uses (count=0):
//       Provides (count=1):
//             1) #19=demo/api/Service, with:
//                   #20=demo/impl/Fast
// The target modules of a qualified exports or opens and the implementations
// of a provides go one on a line, six spaces deeper; an exports or opens
// without targets ends after its flags. Flags show as their words, then the
// hex value (bits without a word only there). A version index 0 means no
// version: "#0 (none)".
//
// ModuleHashes: "Algorithm: #N=name", then
// "Hashes (count=n):" and per module "k) #N=name, Hash=<hex bytes>".
// ModuleResolution: its words (kResolutionWords) and the hex value.
//
// Malformed attributes: the whole layout, as its view in
// listing/attributes/layouts.h reads it (every count and the entries it
// counts, each hash with its own length), must lie within the attribute's
// length, else the attribute is dumped raw; bytes after the layout are
// ignored. Every pool index prints through print_reference (an index outside
// the pool reads as slot 0, "(null)"; an entry of another kind than the layout
// names shows its own text, which for a number or a member reference is the
// empty text). Nothing nests, so there is no depth to bound.
#include "listing/attributes/decode.h"
#include "listing/attributes/decode_parts.h"
#include "listing/attributes/layouts.h"
#include "listing/text/output.h"

namespace {

constexpr BitWord kResolutionWords[] = {
    {0x0001, "do_not_resolve_by_default"},
    {0x0002, "warn_deprecated"},
    {0x0004, "warn_deprecated_for_removal"},
    {0x0008, "warn_incubating"},
};

// A version reference: "#0 (none)" for no version.
void print_version(Listing& lst, const ClassModel* model, uint32_t index) {
    print_optional_reference(lst, model, index);
    if (index == 0) out_lit(lst.out, " (none)");
}

// "<Title> (count=n):" on a line of its own.
template <size_t N>
void print_section(Listing& lst, uint32_t count, const char* indent, const char (&title)[N]) {
    print_line_start(lst, indent);
    out_lit(lst.out, title);
    out_lit(lst.out, " (count=");
    out_u(lst.out, count);
    out_lit(lst.out, "):\n");
}

// "      %3u) " one level deeper than the section line.
void print_row_start(Listing& lst, const char* indent, uint32_t number) {
    print_line_start(lst, indent);
    out_lit(lst.out, "      ");
    print_row_number(lst, number);
}

// References, one on a line two levels deeper than the section.
void print_reference_lines(Listing& lst, const ClassModel* model, Rows<IndexRow> references, const char* indent) {
    for (IndexRow row : references) {
        print_line_start(lst, indent);
        out_lit(lst.out, "            ");
        print_reference(lst, model, row.index);
        out_char(lst.out, '\n');
    }
}

// One exports or opens section.
template <size_t N>
void print_exports(Listing& lst, const ClassModel* model, Rows<ExportsRow> section, const char* indent,
                   const char (&title)[N]) {
    print_section(lst, section.count, indent, title);
    uint32_t k = 0;
    for (ExportsRow row : section) {
        print_row_start(lst, indent, ++k);
        print_reference(lst, model, row.package);
        out_lit(lst.out, ", Flags=");
        print_access_flags(lst, row.flags, FlagKind::Exports);
        if (row.targets.count > 0) out_lit(lst.out, ", to:");
        out_char(lst.out, '\n');
        print_reference_lines(lst, model, row.targets, indent);
    }
}

}  // namespace

void decode_module(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    ModuleView module;
    if (!read_module(a, module)) return print_raw_attribute(lst, a, indent);
    print_line_start(lst, indent);
    out_lit(lst.out, "Module: ");
    print_reference(lst, model, module.name);
    out_char(lst.out, '\n');
    print_line_start(lst, indent);
    out_lit(lst.out, "Flags: ");
    print_access_flags(lst, module.flags, FlagKind::Module);
    out_char(lst.out, '\n');
    print_line_start(lst, indent);
    out_lit(lst.out, "Version: ");
    print_version(lst, model, module.version);
    out_char(lst.out, '\n');

    print_section(lst, module.required.count, indent, "Requires");
    uint32_t k = 0;
    for (RequiresRow row : module.required) {
        print_row_start(lst, indent, ++k);
        print_reference(lst, model, row.module);
        out_lit(lst.out, ", Flags=");
        print_access_flags(lst, row.flags, FlagKind::Requires);
        out_lit(lst.out, ", Version=");
        print_version(lst, model, row.version);
        out_char(lst.out, '\n');
    }
    print_exports(lst, model, module.exports, indent, "Exports");
    print_exports(lst, model, module.opens, indent, "Opens");
    print_section(lst, module.uses.count, indent, "Uses");
    k = 0;
    for (IndexRow row : module.uses) {
        print_row_start(lst, indent, ++k);
        print_reference(lst, model, row.index);
        out_char(lst.out, '\n');
    }
    print_section(lst, module.provides.count, indent, "Provides");
    k = 0;
    for (ProvidesRow row : module.provides) {
        print_row_start(lst, indent, ++k);
        print_reference(lst, model, row.service);
        if (row.implementations.count > 0) out_lit(lst.out, ", with:");
        out_char(lst.out, '\n');
        print_reference_lines(lst, model, row.implementations, indent);
    }
}

void decode_module_hashes(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    ModuleHashesView hashes;
    if (!read_module_hashes(a, hashes)) return print_raw_attribute(lst, a, indent);
    print_line_start(lst, indent);
    out_lit(lst.out, "Algorithm: ");
    print_reference(lst, model, hashes.algorithm);
    out_char(lst.out, '\n');
    print_section(lst, hashes.hashes.count, indent, "Hashes");
    uint32_t k = 0;
    for (ModuleHashRow row : hashes.hashes) {
        print_row_start(lst, indent, ++k);
        print_reference(lst, model, row.module);
        out_lit(lst.out, ", Hash=");
        for (uint32_t i = 0; i < row.length; ++i) out_hex2(lst.out, row.hash[i]);
        out_char(lst.out, '\n');
    }
}

void decode_module_resolution(Listing& lst, const ClassModel*, const AttributeRecord* a, const char* indent) {
    uint32_t flags;
    if (!read_single(a, flags)) return print_raw_attribute(lst, a, indent);
    print_line_start(lst, indent);
    print_flags_with_words(lst, static_cast<uint16_t>(flags), kResolutionWords);
    out_char(lst.out, '\n');
}

// This file's rows of the decoder table (listing/attributes/decoders.cpp).
constexpr DecoderRow kModuleDecoders[] = {
    {"Module", decode_module, true},
    {"ModulePackages", decode_reference_list, true},
    {"ModuleMainClass", decode_one_reference, true},
    {"ModuleHashes", decode_module_hashes, true},
    {"ModuleResolution", decode_module_resolution, true},
    {"ModuleTarget", decode_one_reference, true},
};

std::span<const DecoderRow> module_decoders() { return kModuleDecoders; }
