#include <cstring>
#include <string_view>

#include "listing/listing.h"
#include "listing/text/output.h"
#include "listing/text/text.h"

namespace {

// Kind names as the pool listing shows them, by tag, each with the spaces
// that open its body.
struct PoolKind {
    std::string_view name;
    std::string_view body_lead;
};
constexpr PoolKind pool_tag_names[kPoolTagLimit] = {
    /* 0 */ {"", ""},
    /* 1 */ {"Utf8", "     "},
    /* 2 */ {"", ""},
    /* 3 */ {"Integer", "  "},
    /* 4 */ {"Float", "    "},
    /* 5 */ {"Long", "     "},
    /* 6 */ {"Double", "   "},
    /* 7 */ {"Class", "    "},
    /* 8 */ {"String", "   "},
    /* 9 */ {"FieldRef", " "},
    /* 10 */ {"MethodRef", ""},
    /* 11 */ {"InterfaceMethodRef", ""},
    /* 12 */ {"Name&Type", ""},
    /* 13 */ {"", ""},
    /* 14 */ {"", ""},
    // The kinds that the extended mode also accepts. Names longer than nine
    // characters get no leading space, as InterfaceMethodRef.
    /* 15 */ {"MethodHandle", ""},
    /* 16 */ {"MethodType", ""},
    /* 17 */ {"Dynamic", "  "},
    /* 18 */ {"InvokeDynamic", ""},
    /* 19 */ {"Module", "   "},
    /* 20 */ {"Package", "  "},
};

// "#%u=%s": an index and the text of the entry it names, looked up now.
void print_index_and_text(Listing& lst, const ClassModel* model, uint32_t index) {
    out_char(lst.out, '#');
    out_u(lst.out, index);
    out_char(lst.out, '=');
    out_model_text(lst, model, pool_entry_at(model, index).value);
}

// "NAME=#%u=%s, DESCRIPTOR=#%u=%s": the body of a NameAndType.
void print_name_and_type(Listing& lst, const ClassModel* model, const PoolEntry& nat) {
    out_lit(lst.out, "NAME=");
    print_index_and_text(lst, model, nat.first);
    out_lit(lst.out, ", DESCRIPTOR=");
    print_index_and_text(lst, model, nat.second);
}

// "CLASS=#%u=%s, NAME&TYPE=#%u={NAME=#%u=%s, DESCRIPTOR=#%u=%s}": the body of a
// Fieldref, Methodref or InterfaceMethodref.
void print_member_reference(Listing& lst, const ClassModel* model, const PoolEntry& e) {
    const PoolEntry& nat = pool_entry_at(model, e.second);
    out_lit(lst.out, "CLASS=");
    print_index_and_text(lst, model, e.first);
    out_lit(lst.out, ", NAME&TYPE=#");
    out_u(lst.out, e.second);
    out_lit(lst.out, "={");
    print_name_and_type(lst, model, nat);
    out_char(lst.out, '}');
}

bool is_member_reference(uint8_t tag) {
    return tag == PoolTag::Fieldref || tag == PoolTag::Methodref || tag == PoolTag::InterfaceMethodref;
}

// "#%u=" and the entry followed through: "{...}" around the body of a member
// reference (member_reference) or of a NameAndType (otherwise) when the entry
// is of that kind, else the entry's text as for a Class. Nothing is read
// through an entry of another kind.
void print_followed(Listing& lst, const ClassModel* model, uint32_t index, bool member_reference) {
    const PoolEntry& target = pool_entry_at(model, index);
    bool follow = member_reference ? is_member_reference(target.tag) : target.tag == PoolTag::NameAndType;
    if (!follow) return print_index_and_text(lst, model, index);
    out_char(lst.out, '#');
    out_u(lst.out, index);
    out_lit(lst.out, "={");
    if (member_reference)
        print_member_reference(lst, model, target);
    else
        print_name_and_type(lst, model, target);
    out_char(lst.out, '}');
}

}  // namespace

void print_constant_value(Listing& lst, const ClassModel* model, const PoolEntry& e) {
    switch (e.tag) {
        case PoolTag::Integer: out_i(lst.out, static_cast<int32_t>(e.first)); break;
        case PoolTag::Float:
        case PoolTag::Double: {
            char text[kFloatingTextCapacity];
            out_write(lst.out, text, format_floating(lst, e, text));
            break;
        }
        case PoolTag::Long: out_str(lst.out, long_to_decimal(lst, long_value(e))); break;
        case PoolTag::String: {
            // The index, then the text it names, decoded.
            const PoolEntry& text = pool_entry_at(model, e.first);
            uint32_t length = text.tag == PoolTag::Utf8 ? text.first : kTextToTerminator;
            const char* shown = shown_text(model, text.value);
            // The diff form shows no index, so it quotes the text: a String
            // "42" never reads as the Integer 42.
            if (lst.style->quoted_strings && krelx_listing(lst))
                return out_quoted(lst.out, shown, length == kTextToTerminator ? std::strlen(shown) : length);
            print_pool_index(lst, e.first, '=');
            print_pool_text(lst, length, shown);
            break;
        }
        default: break;
    }
}

uint32_t print_pool_entry(Listing& lst, uint32_t index, const ClassModel* model) {
    const PoolEntry& e = pool_entry_at(model, index);
    const PoolKind& kind = pool_tag_names[e.tag < kPoolTagLimit ? e.tag : 0];
    out_u(lst.out, index, 4);
    out_lit(lst.out, ") ");
    out_write(lst.out, kind.name.data(), kind.name.size());
    out_lit(lst.out, ": ");
    out_write(lst.out, kind.body_lead.data(), kind.body_lead.size());
    switch (e.tag) {
        case PoolTag::Utf8: print_pool_text(lst, e.first, shown_text(model, e.value)); break;
        case PoolTag::Integer:
        case PoolTag::Float:
        case PoolTag::Long:
        case PoolTag::Double: print_constant_value(lst, model, e); break;
        case PoolTag::Class: print_index_and_text(lst, model, e.first); break;
        case PoolTag::String: print_constant_value(lst, model, e); break;
        case PoolTag::Fieldref:
        case PoolTag::Methodref:
        case PoolTag::InterfaceMethodref: print_member_reference(lst, model, e); break;
        case PoolTag::NameAndType: print_name_and_type(lst, model, e); break;
        case PoolTag::MethodHandle:
            // KIND=6=invokeStatic, REFERENCE=#34={CLASS=..., NAME&TYPE=...}
            out_lit(lst.out, "KIND=");
            out_u(lst.out, e.first);
            out_char(lst.out, '=');
            out_str(lst.out, method_handle_kind_name(e.first));
            out_lit(lst.out, ", REFERENCE=");
            print_followed(lst, model, e.second, true);
            break;
        case PoolTag::MethodType:
        case PoolTag::Module:
        case PoolTag::Package: print_index_and_text(lst, model, e.first); break;
        case PoolTag::Dynamic:
        case PoolTag::InvokeDynamic:
            // BOOTSTRAP=0, NAME&TYPE=#8={NAME=#9=run, DESCRIPTOR=#10=()V}
            out_lit(lst.out, "BOOTSTRAP=");
            out_u(lst.out, e.first);
            out_lit(lst.out, ", NAME&TYPE=");
            print_followed(lst, model, e.second, false);
            break;
    }
    out_char(lst.out, '\n');
    return e.tag == PoolTag::Long || e.tag == PoolTag::Double ? 2 : 1;
}
