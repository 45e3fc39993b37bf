// The module attributes, decoded in krelx's listing: Module, ModulePackages,
// ModuleMainClass, ModuleHashes, ModuleResolution and ModuleTarget.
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
// ModulePackages: one numbered line per package. ModuleMainClass and
// ModuleTarget: the one reference. ModuleHashes: "Algorithm: #N=name", then
// "Hashes (count=n):" and per module "k) #N=name, Hash=<hex bytes>".
// ModuleResolution: its words (kResolutionWords) and the hex value.
//
// Malformed attributes: the whole layout (every count and the entries it
// counts, each hash with its own length) must lie within the attribute's
// length, else the attribute is dumped raw; bytes after the layout are
// ignored. Every pool index prints through print_reference (an index outside
// the pool reads as slot 0, "(null)"; an entry of another kind than the layout
// names shows its own text, which for a number or a member reference is the
// empty text). Nothing nests, so there is no depth to bound.
#include "classfile/reader.h"
#include "listing/attributes/decode.h"
#include "listing/attributes/decode_parts.h"
#include "listing/text/output.h"

namespace {

constexpr BitWord kResolutionWords[] = {
    {0x0001, "do_not_resolve_by_default"},
    {0x0002, "warn_deprecated"},
    {0x0004, "warn_deprecated_for_removal"},
    {0x0008, "warn_incubating"},
};

// Steps over `count` u2 indexes.
void skip_indexes(ByteReader& r, uint32_t count) { r.skip(2 * static_cast<size_t>(count)); }


// A version reference: "#0 (none)" for no version.
void print_version(Listing& lst, const ClassModel* model, uint32_t index) {
    print_optional_reference(lst, model, index);
    if (index == 0) out_lit(lst.out, " (none)");
}

// "<Title> (count=n):" on a line of its own; returns n.
template <size_t N>
uint32_t print_section(Listing& lst, ByteReader& r, const char* indent, const char (&title)[N]) {
    uint32_t count = r.u2();
    print_line_start(lst, indent);
    out_lit(lst.out, title);
    out_lit(lst.out, " (count=");
    out_u(lst.out, count);
    out_lit(lst.out, "):\n");
    return count;
}

// "      %3u) " one level deeper than the section line.
void print_row_start(Listing& lst, const char* indent, uint32_t number) {
    print_line_start(lst, indent);
    out_lit(lst.out, "      ");
    print_row_number(lst, number);
}

// `count` u2 references, one on a line two levels deeper than the section.
void print_reference_lines(Listing& lst, const ClassModel* model, ByteReader& r, uint32_t count, const char* indent) {
    for (uint32_t k = 0; k < count; ++k) {
        print_line_start(lst, indent);
        out_lit(lst.out, "            ");
        print_reference(lst, model, r.u2());
        out_char(lst.out, '\n');
    }
}

// One exports or opens section.
template <size_t N>
void print_exports(Listing& lst, const ClassModel* model, ByteReader& r, const char* indent, const char (&title)[N]) {
    uint32_t count = print_section(lst, r, indent, title);
    for (uint32_t k = 1; k <= count; ++k) {
        print_row_start(lst, indent, k);
        print_reference(lst, model, r.u2());
        out_lit(lst.out, ", Flags=");
        print_access_flags(lst, r.u2(), FlagKind::EXPORTS);
        uint32_t targets = r.u2();
        if (targets > 0) out_lit(lst.out, ", to:");
        out_char(lst.out, '\n');
        print_reference_lines(lst, model, r, targets, indent);
    }
}

}  // namespace

bool module_fits(const AttributeRecord* a) {
    ByteReader r(a->data, a->length);
    r.skip(6);
    r.skip(6 * static_cast<size_t>(r.u2()));  // requires
    for (int section = 0; section < 2; ++section) {  // exports, opens
        for (uint32_t n = r.u2(), k = 0; k < n && !r.failed; ++k) {
            r.skip(4);
            skip_indexes(r, r.u2());
        }
    }
    skip_indexes(r, r.u2());  // uses
    for (uint32_t n = r.u2(), k = 0; k < n && !r.failed; ++k) {
        r.skip(2);
        skip_indexes(r, r.u2());
    }
    return !r.failed;
}

void decode_module(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    if (!module_fits(a)) return print_raw_attribute(lst, a, indent);
    ByteReader r(a->data, a->length);
    print_line_start(lst, indent);
    out_lit(lst.out, "Module: ");
    print_reference(lst, model, r.u2());
    out_char(lst.out, '\n');
    print_line_start(lst, indent);
    out_lit(lst.out, "Flags: ");
    print_access_flags(lst, r.u2(), FlagKind::MODULE);
    out_char(lst.out, '\n');
    print_line_start(lst, indent);
    out_lit(lst.out, "Version: ");
    print_version(lst, model, r.u2());
    out_char(lst.out, '\n');

    uint32_t count = print_section(lst, r, indent, "Requires");
    for (uint32_t k = 1; k <= count; ++k) {
        print_row_start(lst, indent, k);
        print_reference(lst, model, r.u2());
        out_lit(lst.out, ", Flags=");
        print_access_flags(lst, r.u2(), FlagKind::REQUIRES);
        out_lit(lst.out, ", Version=");
        print_version(lst, model, r.u2());
        out_char(lst.out, '\n');
    }
    print_exports(lst, model, r, indent, "Exports");
    print_exports(lst, model, r, indent, "Opens");
    count = print_section(lst, r, indent, "Uses");
    for (uint32_t k = 1; k <= count; ++k) {
        print_row_start(lst, indent, k);
        print_reference(lst, model, r.u2());
        out_char(lst.out, '\n');
    }
    count = print_section(lst, r, indent, "Provides");
    for (uint32_t k = 1; k <= count; ++k) {
        print_row_start(lst, indent, k);
        print_reference(lst, model, r.u2());
        uint32_t implementations = r.u2();
        if (implementations > 0) out_lit(lst.out, ", with:");
        out_char(lst.out, '\n');
        print_reference_lines(lst, model, r, implementations, indent);
    }
}

void decode_reference_list(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    uint32_t count;
    if (!counted_records_fit(a, 2, count)) return print_raw_attribute(lst, a, indent);
    for (uint32_t k = 1; k <= count; ++k) {
        print_line_start(lst, indent);
        print_row_number(lst, k);
        print_reference(lst, model, u2_at(a->data + 2 * k));
        out_char(lst.out, '\n');
    }
}

void decode_one_reference(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    if (a->length < 2) return print_raw_attribute(lst, a, indent);
    print_line_start(lst, indent);
    print_reference(lst, model, u2_at(a->data));
    out_char(lst.out, '\n');
}

void decode_module_packages(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    decode_reference_list(lst, model, a, indent);
}

void decode_module_main_class(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    decode_one_reference(lst, model, a, indent);
}

void decode_module_target(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    decode_one_reference(lst, model, a, indent);
}

void decode_module_hashes(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    ByteReader check(a->data, a->length);
    check.skip(2);
    for (uint32_t n = check.u2(), k = 0; k < n && !check.failed; ++k) {
        check.skip(2);
        check.skip(check.u2());
    }
    if (check.failed) return print_raw_attribute(lst, a, indent);

    ByteReader r(a->data, a->length);
    print_line_start(lst, indent);
    out_lit(lst.out, "Algorithm: ");
    print_reference(lst, model, r.u2());
    out_char(lst.out, '\n');
    uint32_t count = print_section(lst, r, indent, "Hashes");
    for (uint32_t k = 1; k <= count; ++k) {
        print_row_start(lst, indent, k);
        print_reference(lst, model, r.u2());
        out_lit(lst.out, ", Hash=");
        uint32_t length = r.u2();
        const uint8_t* hash = r.skip(length);
        for (uint32_t i = 0; i < length; ++i) out_hex2(lst.out, hash[i]);
        out_char(lst.out, '\n');
    }
}

void decode_module_resolution(Listing& lst, const ClassModel*, const AttributeRecord* a, const char* indent) {
    if (a->length < 2) return print_raw_attribute(lst, a, indent);
    print_line_start(lst, indent);
    print_flags_with_words(lst, static_cast<uint16_t>(u2_at(a->data)), kResolutionWords);
    out_char(lst.out, '\n');
}
