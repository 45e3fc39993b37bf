// The JSON object of a class (docs/json.md), written as it is read: each part
// through the view the text listing reads it by, each value straight into
// the listing's Output.
#include <cmath>
#include <cstring>
#include <span>

#include "listing/attributes/annotation_layout.h"
#include "listing/attributes/decode.h"
#include "listing/attributes/frame_layout.h"
#include "listing/attributes/layouts.h"
#include "listing/attributes/signature.h"
#include "listing/class/flags.h"
#include "listing/class/sysinfo.h"
#include "listing/code/instruction.h"
#include "listing/json/json.h"
#include "listing/listing.h"
#include "listing/text/descriptor.h"
#include "listing/text/output.h"
#include "listing/text/text.h"

namespace {

// What every part is written with.
struct Json {
    Listing& lst;
    // The same object as lst.out, kept under a shorter name. The two must stay one output, or the
    // pieces of the line would part ways.
    Output& out;
    // Borrowed from the caller for the length of one print_json_class call; nothing here owns or
    // changes it.
    const ClassModel* model;
    // The class's own attributes are being written (a class Signature reads
    // in the class form first).
    bool class_level = false;
};

// The schema's kind names, by tag: the format's own names.
constexpr const char* kKindNames[kPoolTagLimit] = {
    nullptr,         "Utf8",   nullptr,   "Integer",      "Float",      "Long",
    "Double",        "Class",  "String",  "Fieldref",     "Methodref",  "InterfaceMethodref",
    "NameAndType",   nullptr,  nullptr,   "MethodHandle", "MethodType", "Dynamic",
    "InvokeDynamic", "Module", "Package",
};

// For texts that end in a NUL and are not null. Texts whose length is known from elsewhere (a Utf8
// entry, a signature piece, the source name) go to out_json_text directly, because they need not
// end where their text ends.
void out_text(Output& out, const char* text) { out_json_text(out, text, std::strlen(text)); }

// A model text: null when absent, else as the listing shows it (a number's
// slot: the empty text).
void model_text(Json& j, const char* value) {
    // A missing text becomes the bare word null, without quotes, so that a reader can tell it from
    // a text that is present but empty.
    if (value == nullptr) return out_lit(j.out, "null");
    out_text(j.out, shown_text(j.model, value));
}

// Bytes as upper-case hex digits, two to a byte, between quotes.
void out_hex_bytes(Output& out, const uint8_t* data, size_t length) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out_char(out, '"');
    char chunk[512];
    // The digits are gathered in the buffer and written a chunk at a time: 512 characters hold 256
    // bytes, so 600 bytes go out as 256, 256 and 88. With length 0 the loop does not run and the
    // result is an empty string.
    for (size_t at = 0; at < length;) {
        size_t n = length - at < sizeof chunk / 2 ? length - at : sizeof chunk / 2;
        for (size_t k = 0; k < n; ++k) {
            // The high half of the byte comes first: 0xCA gives 12 and 10, written as CA.
            chunk[2 * k] = kHex[data[at + k] >> 4];
            chunk[2 * k + 1] = kHex[data[at + k] & 15];
        }
        out_write(out, chunk, 2 * n);
        at += n;
    }
    out_char(out, '"');
}

// {"flags":N,"words":[...]}
void access(Json& j, uint16_t flags, FlagKind kind) {
    // One slot for each bit of the 16-bit flags, the room flag_words has to fill. The class's
    // major version is passed along because the choice of words may depend on it.
    const char* words[16];
    unsigned count = flag_words(flags, kind, j.model->major_version, words);
    out_lit(j.out, "{\"flags\":");
    out_u(j.out, flags);
    out_lit(j.out, ",\"words\":[");
    for (unsigned k = 0; k < count; ++k) {
        if (k) out_char(j.out, ',');
        out_char(j.out, '"');
        // Written between quotes without escaping, so a flag word must hold no quote, backslash or
        // control character.
        out_str(j.out, words[k]);
        out_char(j.out, '"');
    }
    out_lit(j.out, "]}");
}

// A Float's or Double's value: "value" (a JSON number, or null for NaN and
// the infinities), "text" (Java's spelling) and "bits" (its raw bits).
void floating(Json& j, const PoolEntry& e) {
    char text[kFloatingTextCapacity];
    size_t n = format_floating(j.lst, e, text);
    // The number is needed only for the finite test below; its digits are taken from the text, so
    // "value" and "text" cannot disagree through a second rounding.
    double v = e.tag == PoolTag::Float ? float_value(e) : double_value(e);
    out_lit(j.out, ",\"value\":");
    if (std::isfinite(v))
        out_write(j.out, text, n);
    else
        out_lit(j.out, "null");
    out_lit(j.out, ",\"text\":");
    out_json_text(j.out, text, n);
    out_lit(j.out, ",\"bits\":\"0x");
    // A Double keeps its high 32 bits in second and its low 32 bits in first, so second is written
    // first. For 1.0 that is 3FF00000 followed by 00000000; a Float has first alone, 3F800000 for
    // 1.0.
    if (e.tag == PoolTag::Double) out_hex8(j.out, e.second);
    out_hex8(j.out, e.first);
    out_char(j.out, '"');
}

// The resolved text of pool entry `index`: the text of a Utf8; the name a
// Class, Module or Package names, a String's text, a MethodType's
// descriptor; a number's value as text; any other kind's reference text as
// the bytecode listing shows it. null outside the pool and for slot 0.
void ref_text(Json& j, uint32_t index) {
    // This test must come before the array access: the index is taken from the class as it stands
    // and may lie beyond the pool. With a pool_count of 20 the last index that is looked up is 19.
    if (index == 0 || index >= j.model->pool_count) return out_lit(j.out, "null");
    const PoolEntry& e = j.model->pool[index];
    switch (e.tag) {
        // The length is the entry's own, in first, so the text is not cut by a search for its end.
        case PoolTag::Utf8: out_json_text(j.out, e.value, e.first); return;
        case PoolTag::Class:
        case PoolTag::String:
        case PoolTag::MethodType:
        case PoolTag::Module:
        case PoolTag::Package: return model_text(j, e.value);
        // Numbers are quoted here, unlike in the pool's own "value" fields, so that "text" is a
        // string or null whatever kind of entry the reference names.
        case PoolTag::Integer:
            out_char(j.out, '"');
            out_i(j.out, static_cast<int32_t>(e.first));
            out_char(j.out, '"');
            return;
        case PoolTag::Long:
            out_char(j.out, '"');
            out_str(j.out, long_to_decimal(j.lst, long_value(e)));
            out_char(j.out, '"');
            return;
        case PoolTag::Float:
        case PoolTag::Double: {
            char text[kFloatingTextCapacity];
            size_t n = format_floating(j.lst, e, text);
            out_json_text(j.out, text, n);
            return;
        }
        case PoolTag::None: return out_lit(j.out, "null");
        // The member references, NameAndType, MethodHandle, Dynamic and InvokeDynamic entries come
        // here. The text may lie in the listing's scratch, which the next call fills again, so it
        // is written out at once.
        default: return out_text(j.out, format_pool_ref(j.lst, static_cast<int32_t>(index), j.model));
    }
}

// A pool reference: {"index":N,"text":...}, "text" the entry's resolved
// text (left out for index 0).
void ref(Json& j, uint32_t index) {
    // The missing "text" and a null one mean different things. Index 0 gives {"index":0}, a
    // reference that names nothing; index 25 in a pool of 20 gives {"index":25,"text":null}, a
    // reference that names something that is not there.
    out_lit(j.out, "{\"index\":");
    out_u(j.out, index);
    if (index != 0) {
        out_lit(j.out, ",\"text\":");
        ref_text(j, index);
    }
    out_char(j.out, '}');
}

// Writes the rows of a view as a JSON array. The callback writes one whole element and no comma;
// the separators are placed here, before each element but the first, so an empty table comes out
// as [].
template <class Row, class Write>
void array_of(Json& j, const Rows<Row>& rows, Write write) {
    out_char(j.out, '[');
    bool first = true;
    for (Row row : rows) {
        if (!first) out_char(j.out, ',');
        first = false;
        write(row);
    }
    out_char(j.out, ']');
}

void refs(Json& j, const Rows<IndexRow>& rows) {
    array_of(j, rows, [&](IndexRow row) { ref(j, row.index); });
}

// The pool.

void name_and_type_texts(Json& j, uint32_t nat_index) {
    // The index comes from another entry and may name something that is no NameAndType. The tag is
    // checked once, and in that case both texts are null: the value of a Class entry, say, would
    // otherwise pass for a member name.
    const PoolEntry& nat = pool_entry_at(j.model, nat_index);
    bool is_nat = nat.tag == PoolTag::NameAndType;
    out_lit(j.out, ",\"name\":");
    model_text(j, is_nat ? nat.value : nullptr);
    out_lit(j.out, ",\"descriptor\":");
    model_text(j, is_nat ? nat.descriptor : nullptr);
}

// Writes one entry as an object that starts with its index and kind, then the fields of that kind:
// first the stored numbers (first and second, whose meaning changes with the tag), then the texts
// they lead to. The caller must pass a tag that has a name in kKindNames, as the name is written
// without a test; pool checks this.
void pool_entry(Json& j, uint32_t index, const PoolEntry& e) {
    out_lit(j.out, "{\"index\":");
    out_u(j.out, index);
    out_lit(j.out, ",\"kind\":\"");
    out_str(j.out, kKindNames[e.tag]);
    out_char(j.out, '"');
    switch (e.tag) {
        case PoolTag::Utf8: {
            out_lit(j.out, ",\"length\":");
            out_u(j.out, e.first);
            out_lit(j.out, ",\"text\":");
            if (!out_json_text(j.out, e.value, e.first)) {
                out_lit(j.out, ",\"bytes\":");
                out_hex_bytes(j.out, reinterpret_cast<const uint8_t*>(e.value), e.first);
            }
            break;
        }
        case PoolTag::Integer:
            out_lit(j.out, ",\"value\":");
            out_i(j.out, static_cast<int32_t>(e.first));
            break;
        case PoolTag::Long: {
            // The pointer leads into the listing's scratch and stays good until the next
            // long_to_decimal call, so both writes below come before any other. The value is given
            // twice because a JSON reader that keeps numbers as doubles cannot hold each 64-bit
            // value: 9007199254740993 would become 9007199254740992, while the string keeps all
            // its digits.
            const char* digits = long_to_decimal(j.lst, long_value(e));
            out_lit(j.out, ",\"value\":");
            out_str(j.out, digits);
            out_lit(j.out, ",\"text\":\"");
            out_str(j.out, digits);
            out_char(j.out, '"');
            break;
        }
        case PoolTag::Float:
        case PoolTag::Double: floating(j, e); break;
        case PoolTag::Class:
        case PoolTag::Module:
        case PoolTag::Package:
            out_lit(j.out, ",\"name_index\":");
            out_u(j.out, e.first);
            out_lit(j.out, ",\"name\":");
            model_text(j, e.value);
            break;
        case PoolTag::String:
            out_lit(j.out, ",\"string_index\":");
            out_u(j.out, e.first);
            out_lit(j.out, ",\"text\":");
            model_text(j, e.value);
            break;
        case PoolTag::MethodType:
            out_lit(j.out, ",\"descriptor_index\":");
            out_u(j.out, e.first);
            out_lit(j.out, ",\"descriptor\":");
            model_text(j, e.value);
            break;
        case PoolTag::Fieldref:
        case PoolTag::Methodref:
        case PoolTag::InterfaceMethodref:
            out_lit(j.out, ",\"class_index\":");
            out_u(j.out, e.first);
            out_lit(j.out, ",\"name_and_type_index\":");
            out_u(j.out, e.second);
            out_lit(j.out, ",\"class\":");
            model_text(j, pool_entry_at(j.model, e.first).value);
            name_and_type_texts(j, e.second);
            break;
        case PoolTag::NameAndType:
            out_lit(j.out, ",\"name_index\":");
            out_u(j.out, e.first);
            out_lit(j.out, ",\"descriptor_index\":");
            out_u(j.out, e.second);
            // The entry is itself the NameAndType, so it passes its own index; the member
            // references and the dynamic kinds pass the index they store in second.
            name_and_type_texts(j, index);
            break;
        case PoolTag::MethodHandle:
            out_lit(j.out, ",\"reference_kind\":");
            out_u(j.out, e.first);
            out_lit(j.out, ",\"reference_kind_name\":\"");
            out_str(j.out, method_handle_kind_name(e.first));
            out_lit(j.out, "\",\"reference_index\":");
            out_u(j.out, e.second);
            out_lit(j.out, ",\"text\":");
            // Passes the handle's own index, not that of its target: ref_text has no case for a
            // MethodHandle and so takes the reference text of the whole handle.
            ref_text(j, index);
            break;
        case PoolTag::Dynamic:
        case PoolTag::InvokeDynamic:
            out_lit(j.out, ",\"bootstrap_method\":");
            out_u(j.out, e.first);
            out_lit(j.out, ",\"name_and_type_index\":");
            out_u(j.out, e.second);
            name_and_type_texts(j, e.second);
            break;
        default: break;
    }
    out_char(j.out, '}');
}

// Writes the entries in index order. Skipped slots leave gaps, so a reader must find an entry by
// its "index" and not by its place in the array. Counting starts at 1 because slot 0 names no
// entry.
void pool(Json& j) {
    out_lit(j.out, ",\"pool\":[");
    bool first = true;
    for (uint32_t index = 1; index < j.model->pool_count; ++index) {
        const PoolEntry& e = j.model->pool[index];
        // Leaves out the slots that hold no entry and the tags without a name. The range test must
        // stand before the lookup in kKindNames, which has kPoolTagLimit elements, and pool_entry
        // relies on the name not being null.
        if (e.tag == PoolTag::None || e.tag >= kPoolTagLimit || kKindNames[e.tag] == nullptr) continue;
        if (!first) out_char(j.out, ',');
        first = false;
        pool_entry(j, index, e);
        // A Long or Double takes two indexes. One at index 5 moves the count to 6 here and to 7 in
        // the loop, so the slot it covers is never written as an entry.
        if (e.tag == PoolTag::Long || e.tag == PoolTag::Double) ++index;  // the second slot
    }
    out_char(j.out, ']');
}

// Attributes.

void attribute(Json& j, const AttributeRecord* a, int depth);

// Writes the decoded fields of an attribute that fits its layout and
// returns true; returns false, having written nothing, when it does not.
using AttributeWriter = bool (*)(Json& j, const AttributeRecord* a, int depth);

// Used for the attributes of the class, its fields and its methods, each of which starts at depth
// 0. Attributes held inside another attribute go through nested_attributes instead.
void attributes(Json& j, const AttributeRecord* list, uint32_t count, int depth) {
    out_lit(j.out, ",\"attributes\":[");
    bool first = true;
    for (uint32_t k = 0; k < count; ++k) {
        // The declarations view drops the Code attribute with all that it holds. The name may be
        // null and is tested before the comparison, and the skip comes before the comma so that a
        // dropped attribute leaves no empty place in the array.
        if (j.lst.options.view == ListingView::Declarations && list[k].name != nullptr &&
            std::strcmp(list[k].name, "Code") == 0)
            continue;
        if (!first) out_char(j.out, ',');
        first = false;
        attribute(j, list + k, depth);
    }
    out_char(j.out, ']');
}

void nested_attributes(Json& j, const Rows<NestedAttribute>& rows, int depth) {
    out_lit(j.out, ",\"attributes\":");
    array_of(j, rows, [&](const NestedAttribute& nested) {
        // The view's row is turned into a record that lives on the stack for this one call. Its
        // depth is one more than that of the attribute around it, which is what lets write_code
        // and write_record stop the recursion.
        AttributeRecord record = nested_record(j.model, nested);
        attribute(j, &record, depth + 1);
    });
}

// Writes one decoded instruction: the offset, opcode and mnemonic come first, then the operands
// under keys chosen by the operand form. It reads only what next_instruction has put in the
// Instruction, except for the switch entries, which switch_entry fetches one by one.
void instruction(Json& j, const Instruction& in) {
    Output& out = j.out;
    out_lit(out, "{\"offset\":");
    out_i(out, in.offset);
    out_lit(out, ",\"opcode\":");
    out_u(out, in.opcode);
    out_lit(out, ",\"mnemonic\":");
    // An opcode without a name has an empty mnemonic and is written as null; its number still
    // stands in "opcode".
    if (in.op->mnemonic_length == 0) {
        out_lit(out, "null");
    } else {
        out_char(out, '"');
        out_write(out, in.op->mnemonic, in.op->mnemonic_length);
        out_char(out, '"');
    }
    if (in.widened) out_lit(out, ",\"wide\":true");
    if (in.cut) out_lit(out, ",\"cut\":true");
    // Without all its operands the instruction has no value, target or cases to show, so the
    // switch below must not be reached. A pool index that was read is still given, and the object
    // is closed here.
    if (!in.operands_fit) {
        if (in.has_index) {
            out_lit(out, ",\"ref\":");
            ref(j, in.index);
        }
        return out_char(out, '}');
    }
    switch (in.form) {
        case OpForm::ByteImmediate:
        case OpForm::ShortImmediate:
            out_lit(out, ",\"value\":");
            out_i(out, in.value);
            break;
        case OpForm::NarrowPool:
        case OpForm::Pool:
        case OpForm::DynamicCall:
            out_lit(out, ",\"ref\":");
            ref(j, in.index);
            break;
        case OpForm::InterfaceCall:
            out_lit(out, ",\"ref\":");
            ref(j, in.index);
            out_lit(out, ",\"count\":");
            out_i(out, in.value);
            break;
        case OpForm::ArrayOfArrays:
            out_lit(out, ",\"ref\":");
            ref(j, in.index);
            out_lit(out, ",\"dimensions\":");
            out_i(out, in.value);
            break;
        case OpForm::Local:
            out_lit(out, ",\"local\":");
            out_u(out, in.index);
            break;
        case OpForm::Increment:
            out_lit(out, ",\"local\":");
            out_u(out, in.index);
            out_lit(out, ",\"value\":");
            out_i(out, in.value);
            break;
        case OpForm::ShortBranch:
        case OpForm::LongBranch:
            out_lit(out, ",\"target\":");
            out_u(out, in.target);
            break;
        case OpForm::PrimitiveArray:
            out_lit(out, ",\"array_type\":");
            out_i(out, in.value);
            break;
        case OpForm::TableSwitch:
        // Both switches share "default" and "cases"; only the table form has bounds, so "low" and
        // "high" are written for it alone. The loop is bound by in.whole and not by the bounds,
        // which are numbers from the file and may promise more entries than there are.
        case OpForm::LookupSwitch: {
            out_lit(out, ",\"default\":");
            out_u(out, in.target);
            if (in.form == OpForm::TableSwitch) {
                out_lit(out, ",\"low\":");
                out_i(out, in.low);
                out_lit(out, ",\"high\":");
                out_i(out, in.high);
            }
            out_lit(out, ",\"cases\":[");
            for (uint32_t k = 0; k < in.whole; ++k) {
                SwitchEntry entry = switch_entry(in, k);
                if (k) out_char(out, ',');
                out_lit(out, "{\"match\":");
                out_i(out, entry.match);
                out_lit(out, ",\"target\":");
                out_u(out, entry.target);
                out_char(out, '}');
            }
            out_char(out, ']');
            break;
        }
        // A form not named above adds no field, and the object ends after the common part.
        default: break;
    }
    out_char(out, '}');
}

bool write_code(Json& j, const AttributeRecord* a, int depth) {
    CodeView c;
    // Both tests come before the first output, as a refused attribute is written as bytes by the
    // caller. Depth counts from 0 at the member, so with a limit of 16 the depths 0 to 15 are
    // decoded and a Code attribute at depth 16 becomes hex.
    if (depth >= kAttributeNestingLimit || !read_code(a, c)) return false;
    Output& out = j.out;
    out_lit(out, ",\"max_stack\":");
    out_u(out, c.max_stack);
    out_lit(out, ",\"max_locals\":");
    out_u(out, c.max_locals);
    out_lit(out, ",\"code_length\":");
    out_u(out, c.code_length);
    out_lit(out, ",\"instructions\":[");
    const CodeArray code = code_array(c.code, static_cast<int32_t>(c.code_length), j.model);
    // Whether a wide prefix was just read is known only from the instruction before, through
    // wide_after. The code must therefore be decoded in order from offset 0; starting in the
    // middle could read a widened instruction with its narrow operands.
    bool wide = false;
    for (int32_t offset = 0; offset < code.length;) {
        Instruction in = next_instruction(code, offset, wide);
        // The first instruction is the one at offset 0, so the offset itself tells whether a comma
        // is due. The loop needs each in.next to lie beyond the offset, or it would not end.
        if (offset) out_char(out, ',');
        instruction(j, in);
        wide = in.wide_after;
        offset = in.next;
    }
    out_lit(out, "],\"exception_table\":");
    array_of(j, c.exceptions, [&](ExceptionRow row) {
        out_lit(out, "{\"start_pc\":");
        out_u(out, row.start_pc);
        out_lit(out, ",\"end_pc\":");
        out_u(out, row.end_pc);
        out_lit(out, ",\"handler_pc\":");
        out_u(out, row.handler_pc);
        out_lit(out, ",\"catch_type\":");
        // An entry that catches everything has catch type 0 and so shows {"index":0} with no text.
        ref(j, row.catch_type);
        out_char(out, '}');
    });
    nested_attributes(j, c.attributes, depth);
    return true;
}

// The attributes that are one u2 pool index.
bool write_single(Json& j, const AttributeRecord* a, int) {
    uint32_t value;
    if (!read_single(a, value)) return false;
    out_lit(j.out, ",\"value\":");
    ref(j, value);
    return true;
}

// Signature: the reference, the form the text reads as and its parts, each
// with its role and its text as stored.
constexpr const char* kSignatureForms[] = {"unparsed", "class", "method", "type"};
// Indexed by the number of the piece's role, as kSignatureForms is by the form. The strings must
// stay in the order in which the enums declare their values; a value added there needs its name at
// the same place here.
constexpr const char* kSignatureRoles[] = {"type_parameters", "superclass", "interface", "parameter",
                                           "result",          "thrown",     "type"};

// Writes as much as can be read and still returns true: the reference alone when there is no text,
// the reference and the form when the text cannot be split, and the parts as well when it can.
// Only an attribute that does not fit its layout is refused.
bool write_signature(Json& j, const AttributeRecord* a, int) {
    SignatureAttribute signature;
    if (!read_signature_attribute(j.model, a, signature)) return false;
    out_lit(j.out, ",\"value\":");
    ref(j, signature.index);
    if (signature.text == nullptr) return true;
    // A text such as Ljava/lang/Object; is both a type and a class signature that names just a
    // superclass. class_level settles which reading is tried first.
    SignatureForm form = find_signature_form(signature.text, j.class_level);
    out_lit(j.out, ",\"form\":\"");
    out_str(j.out, kSignatureForms[static_cast<unsigned>(form)]);
    out_char(j.out, '"');
    SignatureParts parts;
    // From here "form" has been written, so a failure can no longer be answered with false; the
    // object then simply has no "parts".
    if (form == SignatureForm::Unparsed || !open_signature(signature.text, form, parts)) return true;
    out_lit(j.out, ",\"parts\":[");
    SignaturePiece piece;
    bool first = true;
    while (next_signature_part(parts, piece)) {
        if (!first) out_char(j.out, ',');
        first = false;
        out_lit(j.out, "{\"role\":\"");
        out_str(j.out, kSignatureRoles[static_cast<unsigned>(piece.role)]);
        out_lit(j.out, "\",\"text\":");
        // A piece is a stretch of the signature text with no end mark of its own, so its length is
        // the distance between its two pointers: 3 for TT;.
        out_json_text(j.out, piece.from, static_cast<size_t>(piece.to - piece.from));
        out_char(j.out, '}');
    }
    out_char(j.out, ']');
    return true;
}

// Has the same layout as write_single's attributes, but the number is a set of flags. Passing it
// to ref would show the text of some unrelated pool entry.
bool write_module_resolution(Json& j, const AttributeRecord* a, int) {
    uint32_t value;
    if (!read_single(a, value)) return false;
    out_lit(j.out, ",\"flags\":");
    out_u(j.out, value);
    return true;
}

// The attributes that are one table of u2 pool indexes.
bool write_index_list(Json& j, const AttributeRecord* a, int) {
    // The rows are a view of the attribute's table: read_table must accept the layout before they
    // are walked.
    Rows<IndexRow> rows;
    if (!read_table(a, rows)) return false;
    out_lit(j.out, ",\"entries\":");
    refs(j, rows);
    return true;
}

bool write_inner_classes(Json& j, const AttributeRecord* a, int) {
    Rows<InnerClassRow> rows;
    if (!read_table(a, rows)) return false;
    out_lit(j.out, ",\"classes\":");
    // Zero indexes are ordinary here: a local or anonymous class has no outer class, and an
    // anonymous one has no inner name either. Such a column comes out as {"index":0}.
    array_of(j, rows, [&](InnerClassRow row) {
        out_lit(j.out, "{\"inner_class\":");
        ref(j, row.inner_class);
        out_lit(j.out, ",\"outer_class\":");
        ref(j, row.outer_class);
        out_lit(j.out, ",\"inner_name\":");
        ref(j, row.inner_name);
        out_lit(j.out, ",\"access\":");
        access(j, row.flags, FlagKind::InnerClass);
        out_char(j.out, '}');
    });
    return true;
}

bool write_line_numbers(Json& j, const AttributeRecord* a, int) {
    Rows<LineNumberRow> rows;
    if (!read_table(a, rows)) return false;
    out_lit(j.out, ",\"lines\":");
    array_of(j, rows, [&](LineNumberRow row) {
        out_lit(j.out, "{\"start_pc\":");
        out_u(j.out, row.start_pc);
        out_lit(j.out, ",\"line\":");
        out_u(j.out, row.line);
        out_char(j.out, '}');
    });
    return true;
}

// LocalVariableTable's and LocalVariableTypeTable's rows: "type" is the
// descriptor of the one, the signature of the other.
bool write_local_variables(Json& j, const AttributeRecord* a, int) {
    Rows<LocalVariableRow> rows;
    if (!read_table(a, rows)) return false;
    out_lit(j.out, ",\"variables\":");
    // The variable is live from start_pc for length bytes, so start_pc 2 with length 5 covers the
    // offsets 2 to 6. Neither number is checked against the code; they are given as stored.
    array_of(j, rows, [&](LocalVariableRow row) {
        out_lit(j.out, "{\"start_pc\":");
        out_u(j.out, row.start_pc);
        out_lit(j.out, ",\"length\":");
        out_u(j.out, row.length);
        out_lit(j.out, ",\"name\":");
        ref(j, row.name);
        out_lit(j.out, ",\"type\":");
        ref(j, row.type);
        out_lit(j.out, ",\"slot\":");
        out_u(j.out, row.slot);
        out_char(j.out, '}');
    });
    return true;
}

bool write_method_parameters(Json& j, const AttributeRecord* a, int) {
    Rows<MethodParameterRow> rows;
    if (!read_table(a, rows)) return false;
    out_lit(j.out, ",\"parameters\":");
    // A parameter may be stored without a name. Its index is then 0 and its "name" has no text,
    // but its row is kept, since a row's place tells which parameter it belongs to.
    array_of(j, rows, [&](MethodParameterRow row) {
        out_lit(j.out, "{\"name\":");
        ref(j, row.name);
        out_lit(j.out, ",\"access\":");
        access(j, row.flags, FlagKind::Parameter);
        out_char(j.out, '}');
    });
    return true;
}

bool write_character_ranges(Json& j, const AttributeRecord* a, int) {
    Rows<CharacterRangeRow> rows;
    if (!read_table(a, rows)) return false;
    out_lit(j.out, ",\"ranges\":");
    // The five numbers are written as they are stored; start, end and flags are not taken apart.
    array_of(j, rows, [&](CharacterRangeRow row) {
        out_lit(j.out, "{\"start_pc\":");
        out_u(j.out, row.start_pc);
        out_lit(j.out, ",\"end_pc\":");
        out_u(j.out, row.end_pc);
        out_lit(j.out, ",\"start\":");
        out_u(j.out, row.start);
        out_lit(j.out, ",\"end\":");
        out_u(j.out, row.end);
        out_lit(j.out, ",\"flags\":");
        out_u(j.out, row.flags);
        out_char(j.out, '}');
    });
    return true;
}

bool write_enclosing_method(Json& j, const AttributeRecord* a, int) {
    EnclosingMethodView view;
    if (!read_enclosing_method(a, view)) return false;
    out_lit(j.out, ",\"class\":");
    ref(j, view.class_index);
    out_lit(j.out, ",\"method\":");
    // Index 0 stands for a class that no method directly encloses, for instance one declared in a
    // field initializer; "method" is then {"index":0}.
    ref(j, view.method);
    return true;
}

bool write_bootstrap_methods(Json& j, const AttributeRecord* a, int) {
    Rows<BootstrapMethodRow> rows;
    if (!read_bootstrap_methods(a, rows)) return false;
    out_lit(j.out, ",\"methods\":");
    // The order of this array matters to the pool: the "bootstrap_method" of a Dynamic or
    // InvokeDynamic entry counts from 0 in it, so 2 means the third element. No row may be left
    // out or moved.
    array_of(j, rows, [&](const BootstrapMethodRow& row) {
        out_lit(j.out, "{\"method_handle\":");
        ref(j, row.method_handle);
        out_lit(j.out, ",\"arguments\":");
        refs(j, row.arguments);
        out_char(j.out, '}');
    });
    return true;
}

bool write_record(Json& j, const AttributeRecord* a, int depth) {
    Rows<RecordComponentRow> rows;
    // A record component can hold attributes of its own, so this writer has the same depth limit
    // as write_code and shares its count: a Record inside nested attributes does not start again
    // from 0.
    if (depth >= kAttributeNestingLimit || !read_record(a, rows)) return false;
    out_lit(j.out, ",\"components\":");
    array_of(j, rows, [&](const RecordComponentRow& row) {
        out_lit(j.out, "{\"name\":");
        ref(j, row.name);
        out_lit(j.out, ",\"descriptor\":");
        ref(j, row.descriptor);
        nested_attributes(j, row.attributes, depth);
        out_char(j.out, '}');
    });
    return true;
}

// Writes the exports or the opens of a module, which have the same row layout. The key is passed
// with its leading comma, quotes and colon. An empty "to" means that the package is open to all
// modules, not to none.
void exports(Json& j, const char* key, const Rows<ExportsRow>& rows) {
    out_str(j.out, key);
    array_of(j, rows, [&](const ExportsRow& row) {
        out_lit(j.out, "{\"package\":");
        ref(j, row.package);
        out_lit(j.out, ",\"access\":");
        access(j, row.flags, FlagKind::Exports);
        out_lit(j.out, ",\"to\":");
        refs(j, row.targets);
        out_char(j.out, '}');
    });
}

bool write_module(Json& j, const AttributeRecord* a, int) {
    ModuleView m;
    // The whole attribute is read into the view first, so that a misfit in its last table is known
    // before the first field is written.
    if (!read_module(a, m)) return false;
    out_lit(j.out, ",\"module\":");
    ref(j, m.name);
    out_lit(j.out, ",\"access\":");
    access(j, m.flags, FlagKind::Module);
    out_lit(j.out, ",\"version\":");
    ref(j, m.version);
    out_lit(j.out, ",\"requires\":");
    array_of(j, m.required, [&](RequiresRow row) {
        out_lit(j.out, "{\"module\":");
        ref(j, row.module);
        out_lit(j.out, ",\"access\":");
        access(j, row.flags, FlagKind::Requires);
        out_lit(j.out, ",\"version\":");
        ref(j, row.version);
        out_char(j.out, '}');
    });
    exports(j, ",\"exports\":", m.exports);
    exports(j, ",\"opens\":", m.opens);
    out_lit(j.out, ",\"uses\":");
    refs(j, m.uses);
    out_lit(j.out, ",\"provides\":");
    array_of(j, m.provides, [&](const ProvidesRow& row) {
        out_lit(j.out, "{\"service\":");
        ref(j, row.service);
        out_lit(j.out, ",\"with\":");
        refs(j, row.implementations);
        out_char(j.out, '}');
    });
    return true;
}

bool write_module_hashes(Json& j, const AttributeRecord* a, int) {
    ModuleHashesView view;
    if (!read_module_hashes(a, view)) return false;
    out_lit(j.out, ",\"algorithm\":");
    ref(j, view.algorithm);
    out_lit(j.out, ",\"hashes\":");
    array_of(j, view.hashes, [&](const ModuleHashRow& row) {
        out_lit(j.out, "{\"module\":");
        ref(j, row.module);
        out_lit(j.out, ",\"hash\":");
        // A hash is raw bytes of the length its row gives, so it is written as hex and not as
        // text.
        out_hex_bytes(j.out, row.hash, row.length);
        out_char(j.out, '}');
    });
    return true;
}

// StackMapTable and StackMap: each frame with its kind (StackMapTable),
// type, delta, the offset it applies at, and its locals and stack as the
// frame stores them: {"type":"int"}, {"type":"object","class":ref},
// {"type":"uninitialized","offset":N}.
void verification_types(Json& j, const VerificationTypes& types) {
    out_char(j.out, '[');
    VerificationTypeCursor cursor = frame_types(types);
    VerificationType type;
    bool first = true;
    while (next_verification_type(cursor, type)) {
        if (!first) out_char(j.out, ',');
        first = false;
        // The string after "type" is left open here, and each case below must close it. A class
        // type thus becomes {"type":"object","class":...}, and a type without an operand puts its
        // own name there.
        out_lit(j.out, "{\"type\":\"");
        switch (type.tag->operand) {
            case TypeOperand::ClassIndex:
                out_lit(j.out, "object\",\"class\":");
                ref(j, type.operand);
                break;
            case TypeOperand::NewOffset:
                out_lit(j.out, "uninitialized\",\"offset\":");
                out_u(j.out, type.operand);
                break;
            case TypeOperand::None:
                out_str(j.out, type.tag->name);
                out_char(j.out, '"');
                break;
        }
        out_char(j.out, '}');
    }
    out_char(j.out, ']');
}

// Writes the frames of either table. open_frames decides whether the attribute fits; once the
// array is open, the frames are pulled one at a time from the cursor, which carries what the next
// frame needs from those before it.
bool write_frames(Json& j, const AttributeRecord* a, FrameTable table) {
    FrameCursor cursor;
    if (!open_frames(a, table, cursor)) return false;
    out_lit(j.out, ",\"frames\":[");
    StackFrame frame;
    bool first = true;
    while (next_frame(cursor, frame)) {
        if (!first) out_char(j.out, ',');
        first = false;
        out_char(j.out, '{');
        // Only the frames of a StackMapTable have a kind. For the others the pointer is null and
        // the object starts with "offset", which is why the comma is written inside this block and
        // "offset" has none of its own.
        if (frame.kind != nullptr) {
            out_lit(j.out, "\"kind\":\"");
            out_str(j.out, frame.kind->name);
            out_lit(j.out, "\",\"frame_type\":");
            out_u(j.out, frame.type);
            out_lit(j.out, ",\"delta\":");
            out_u(j.out, frame.delta);
            out_char(j.out, ',');
        }
        out_lit(j.out, "\"offset\":");
        out_str(j.out, long_to_decimal(j.lst, static_cast<int64_t>(frame.offset)));
        // In the class file format the chop frames are the types 248 to 250, and such a frame
        // drops 251 minus its type from the end of the locals: type 249 drops two. They store no
        // locals, so the count is what tells the reader of the change.
        if (frame.kind != nullptr && frame.kind->first == 248) {
            out_lit(j.out, ",\"chopped\":");
            out_u(j.out, frame.chopped);
        }
        out_lit(j.out, ",\"locals\":");
        verification_types(j, frame.locals);
        out_lit(j.out, ",\"stack\":");
        verification_types(j, frame.stack);
        out_char(j.out, '}');
    }
    out_char(j.out, ']');
    return true;
}
bool write_stack_map_table(Json& j, const AttributeRecord* a, int) {
    return write_frames(j, a, FrameTable::StackMapTable);
}
bool write_stack_map(Json& j, const AttributeRecord* a, int) { return write_frames(j, a, FrameTable::StackMap); }

// The annotation attributes, from the annotation view's stream of items:
// each annotation {"type","elements":[{"name","value"}]}, each element value
// {"tag", then by its kind "value" | "type","name" | "class" | "type",
// "elements" | "values"}. Open annotations and arrays are kept on a stack
// bounded by the view's nesting limit.
struct AnnotationWriter {
    Json& j;
    AnnotationLayout layout;
    // The kinds of the open containers, innermost last: true for an annotation, false for an
    // array. Only the first open slots mean anything. The pushes in item do not test for room, so
    // the stream must not nest deeper than this array.
    bool open_is_annotation[kValueNestingLimit + 4] = {};
    uint32_t open = 0;
    // Set by the first parameter and never cleared, so it says that some parameter's list is still
    // open. It stays false when there are no parameters, and then no closing bracket is due.
    bool parameter_open = false;

    // The position is the item's place within its own level, counted from 0, so the first item of
    // a list gets no comma.
    void comma_if(uint32_t position) {
        if (position > 0) out_char(j.out, ',');
    }
    // A value or a top-level annotation has been written whole.
    void finished() {
        // Called once the value's own brace is closed, with open counting the containers around
        // it. In an annotation the value belonged to a name and value pair, whose object ends
        // here; in an array nothing more is due, as the next item brings its own comma.
        if (open > 0) {
            if (open_is_annotation[open - 1]) out_char(j.out, '}');  // the element around it
        } else if (layout == AnnotationLayout::TypeAnnotations) {
            out_char(j.out, '}');  // the type annotation around it
        }
    }
    // Writes the target and the path of a type annotation and stops after the "annotation" key,
    // with the outer object still open. The annotation must be the next item; finished writes the
    // missing brace once it has ended.
    void target(const AnnotationItem& item) {
        const TypeTarget& t = item.target;
        out_lit(j.out, "{\"target_type\":");
        out_u(j.out, t.type->type);
        switch (t.type->layout) {
            case TargetLayout::Bound:
                out_lit(j.out, ",\"index\":");
                out_u(j.out, t.index);
                out_lit(j.out, ",\"bound\":");
                out_u(j.out, t.bound);
                break;
            case TargetLayout::TypeArgument:
                out_lit(j.out, ",\"offset\":");
                out_u(j.out, t.offset);
                out_lit(j.out, ",\"type_argument\":");
                out_u(j.out, t.type_argument);
                break;
            case TargetLayout::Offset:
                out_lit(j.out, ",\"offset\":");
                out_u(j.out, t.offset);
                break;
            case TargetLayout::LocalVariable:
                out_lit(j.out, ",\"ranges\":[");
                for (uint32_t k = 0; k < t.ranges.count; ++k) {
                    LocalVariableRange r = local_variable_range(t.ranges, k);
                    comma_if(k);
                    out_lit(j.out, "{\"start_pc\":");
                    out_u(j.out, r.start);
                    out_lit(j.out, ",\"length\":");
                    out_u(j.out, r.length);
                    out_lit(j.out, ",\"slot\":");
                    out_u(j.out, r.index);
                    out_char(j.out, '}');
                }
                out_char(j.out, ']');
                break;
            case TargetLayout::Empty: break;
            // The remaining layouts carry a single index. Layouts with more fields need a case of
            // their own above, or the rest of their data would be missing from the output.
            default:
                out_lit(j.out, ",\"index\":");
                out_u(j.out, t.index);
                break;
        }
        out_lit(j.out, ",\"path\":[");
        // A path of length 0 gives an empty array: the annotation then sits on the type itself and
        // not on a part of it.
        for (uint32_t k = 0; k < item.path.length; ++k) {
            PathStep step = type_path_step(item.path, k);
            comma_if(k);
            out_lit(j.out, "{\"kind\":");
            out_u(j.out, step.kind);
            out_lit(j.out, ",\"argument\":");
            out_u(j.out, step.argument);
            out_char(j.out, '}');
        }
        out_lit(j.out, "],\"annotation\":");
    }
    void value_tag(const AnnotationItem& item) {
        out_lit(j.out, "{\"tag\":\"");
        out_char(j.out, item.tag->tag);
        out_char(j.out, '"');
    }
    // Turns one item of the stream into its piece of JSON. For an annotation with one int element
    // the items are Annotation, Pair, Constant and End; they write {"type":...,"elements":[ then
    // {"name":...,"value": then {"tag":"I","value":...} with the pair's closing brace, and last
    // ]}. The items must arrive in the cursor's order, since each piece continues the one before.
    void item(const AnnotationItem& item) {
        // An element value in an array, or the one default value, is preceded
        // by a comma after the first of its level; an element's value follows
        // its "value": key.
        const bool in_array = open > 0 && !open_is_annotation[open - 1];
        switch (item.kind) {
            case AnnotationItemKind::Parameter:
                // Ends the list of the parameter before and starts the next one. A parameter
                // without annotations gives [], so the lists stay in step with the parameters.
                if (parameter_open) out_lit(j.out, "],");
                out_char(j.out, '[');
                parameter_open = true;
                return;
            case AnnotationItemKind::TypeAnnotation: comma_if(item.position); return target(item);
            case AnnotationItemKind::Pair:
                comma_if(item.position);
                out_lit(j.out, "{\"name\":");
                ref(j, item.pool);
                out_lit(j.out, ",\"value\":");
                return;
            case AnnotationItemKind::Annotation:
                // Only annotations that stand directly in a list need a comma here. A type
                // annotation has had its comma before its target, and a default value is alone. A
                // nested annotation is handled by the next test when it is in an array, and needs
                // none after a "value" key.
                if (open == 0 && layout != AnnotationLayout::TypeAnnotations &&
                    layout != AnnotationLayout::DefaultValue)
                    comma_if(item.position);
                if (in_array) comma_if(item.position);
                // An annotation used as a value carries the tag @ like any other element value, so
                // that a reader can tell the kinds apart. One that stands at the top of a list or
                // under a type target has no tag.
                if (open > 0 || layout == AnnotationLayout::DefaultValue)
                    out_lit(j.out, "{\"tag\":\"@\",\"type\":");
                else
                    out_lit(j.out, "{\"type\":");
                ref(j, item.pool);
                out_lit(j.out, ",\"elements\":[");
                open_is_annotation[open++] = true;
                return;
            case AnnotationItemKind::Array:
                if (in_array) comma_if(item.position);
                value_tag(item);
                out_lit(j.out, ",\"values\":[");
                open_is_annotation[open++] = false;
                return;
            case AnnotationItemKind::End:
                out_lit(j.out, "]}");
                // The container is taken off before finished looks at the stack, because finished
                // must see what surrounds the value. Ending an array that is the value of an
                // element writes ]} for the array and then one more brace for the pair.
                --open;
                return finished();
            case AnnotationItemKind::Constant:
            case AnnotationItemKind::Enum:
            case AnnotationItemKind::Class:
                // No comma is due in an annotation, where the value follows its "value" key
                // directly.
                if (in_array) comma_if(item.position);
                value_tag(item);
                if (item.kind == AnnotationItemKind::Enum) {
                    out_lit(j.out, ",\"type\":");
                    ref(j, item.pool);
                    out_lit(j.out, ",\"name\":");
                    ref(j, item.enum_constant);
                } else {
                    out_lit(j.out, item.kind == AnnotationItemKind::Class ? ",\"class\":" : ",\"value\":");
                    ref(j, item.pool);
                }
                out_char(j.out, '}');
                return finished();
        }
    }
};

// Runs the four annotation layouts through one writer. Once open_annotations has accepted the
// attribute the key is written, and from then on there is no way back to the raw bytes.
bool write_annotation_attribute(Json& j, const AttributeRecord* a, AnnotationLayout layout, const char* key) {
    AnnotationCursor cursor;
    if (!open_annotations(a, layout, cursor)) return false;
    AnnotationWriter writer{j, layout};
    out_str(j.out, key);
    // A default is one single value, so it stands without brackets; the other three layouts are
    // lists.
    if (layout != AnnotationLayout::DefaultValue) out_char(j.out, '[');
    AnnotationItem item;
    while (next_annotation_item(cursor, item)) writer.item(item);
    // Each parameter's list is closed by the parameter after it, so the last one is closed here,
    // before the outer array.
    if (writer.parameter_open) out_char(j.out, ']');
    if (layout != AnnotationLayout::DefaultValue) out_char(j.out, ']');
    return true;
}
bool write_annotations(Json& j, const AttributeRecord* a, int) {
    return write_annotation_attribute(j, a, AnnotationLayout::Annotations, ",\"annotations\":");
}
bool write_parameter_annotations(Json& j, const AttributeRecord* a, int) {
    return write_annotation_attribute(j, a, AnnotationLayout::ParameterAnnotations, ",\"parameter_annotations\":");
}
bool write_type_annotations(Json& j, const AttributeRecord* a, int) {
    return write_annotation_attribute(j, a, AnnotationLayout::TypeAnnotations, ",\"type_annotations\":");
}
bool write_annotation_default(Json& j, const AttributeRecord* a, int) {
    return write_annotation_attribute(j, a, AnnotationLayout::DefaultValue, ",\"default\":");
}

// Synthetic and Deprecated: nothing but their name, when they are empty.
bool write_marker(Json&, const AttributeRecord* a, int) { return a->length == 0; }

// Any bytes fit this attribute, so it never refuses. The data has no end mark and is passed with
// its length; as with a Utf8 entry, the hex is added only when the text does not decode whole.
bool write_debug_extension(Json& j, const AttributeRecord* a, int) {
    out_lit(j.out, ",\"text\":");
    if (!out_json_text(j.out, reinterpret_cast<const char*>(a->data), a->length)) {
        out_lit(j.out, ",\"bytes\":");
        out_hex_bytes(j.out, a->data, a->length);
    }
    return true;
}

// The attributes decoded into fields; every other one is its bytes. The
// names are those of the decoder table (listing/attributes/decoders.cpp).
struct WriterRow {
    const char* name;
    AttributeWriter write;
};
// The one list of what is decoded: attribute looks up its writers here, and json_decodes answers
// from the same rows, so a new row changes both. Several names share a writer where their layouts
// agree.
constexpr WriterRow kWriters[] = {
    {"Code", write_code},
    {"ConstantValue", write_single},
    {"SourceFile", write_single},
    {"Signature", write_signature},
    {"NestHost", write_single},
    {"ModuleMainClass", write_single},
    {"ModuleTarget", write_single},
    {"SourceID", write_single},
    {"CompilationID", write_single},
    {"ModuleResolution", write_module_resolution},
    {"Exceptions", write_index_list},
    {"NestMembers", write_index_list},
    {"PermittedSubclasses", write_index_list},
    {"ModulePackages", write_index_list},
    {"InnerClasses", write_inner_classes},
    {"LineNumberTable", write_line_numbers},
    {"LocalVariableTable", write_local_variables},
    {"LocalVariableTypeTable", write_local_variables},
    {"MethodParameters", write_method_parameters},
    {"CharacterRangeTable", write_character_ranges},
    {"EnclosingMethod", write_enclosing_method},
    {"BootstrapMethods", write_bootstrap_methods},
    {"Record", write_record},
    {"Module", write_module},
    {"ModuleHashes", write_module_hashes},
    {"StackMapTable", write_stack_map_table},
    {"StackMap", write_stack_map},
    {"RuntimeVisibleAnnotations", write_annotations},
    {"RuntimeInvisibleAnnotations", write_annotations},
    {"RuntimeVisibleParameterAnnotations", write_parameter_annotations},
    {"RuntimeInvisibleParameterAnnotations", write_parameter_annotations},
    {"RuntimeVisibleTypeAnnotations", write_type_annotations},
    {"RuntimeInvisibleTypeAnnotations", write_type_annotations},
    {"AnnotationDefault", write_annotation_default},
    {"Synthetic", write_marker},
    {"Deprecated", write_marker},
    {"SourceDebugExtension", write_debug_extension},
};

AttributeWriter find_writer(const char* name) {
    // An attribute whose name could not be resolved has a null name; it gets no writer and is
    // shown as bytes.
    if (name == nullptr) return nullptr;
    for (const WriterRow& row : kWriters)
        if (std::strcmp(name, row.name) == 0) return row.write;
    return nullptr;
}

// {"name":...,"length":N, the decoded fields or "bytes"}.
void attribute(Json& j, const AttributeRecord* a, int depth) {
    out_lit(j.out, "{\"name\":");
    model_text(j, a->name);
    out_lit(j.out, ",\"length\":");
    out_u(j.out, a->length);
    // With expand_attributes off no writer is even looked up, so all attributes are shown as hex,
    // Code among them.
    AttributeWriter write = j.lst.options.expand_attributes ? find_writer(a->name) : nullptr;
    // The fallback works only because a writer that returns false has written nothing. If one
    // failed after its first field, the object would hold half of the decoded form followed by the
    // bytes.
    if (write == nullptr || !write(j, a, depth)) {
        out_lit(j.out, ",\"bytes\":");
        out_hex_bytes(j.out, a->data, a->length);
    }
    out_char(j.out, '}');
}

// Members.

void type_text(Json& j, const char* descriptor) { out_text(j.out, type_name(j.lst, descriptor, kWholeTypeNameLimit)); }

// Opens the object of a field or method and writes what both have in common. It is left open: the
// caller adds the type and the attributes and closes it.
void member_head(Json& j, uint16_t flags, FlagKind kind, const char* name, const char* descriptor) {
    out_lit(j.out, "{\"access\":");
    access(j, flags, kind);
    out_lit(j.out, ",\"name\":");
    model_text(j, name);
    out_lit(j.out, ",\"descriptor\":");
    model_text(j, descriptor);
}

void field(Json& j, const FieldRecord& f) {
    member_head(j, f.access_flags, FlagKind::Field, f.name, f.descriptor);
    out_lit(j.out, ",\"type\":");
    // The null test must come first, as type_name needs a text to read.
    if (f.descriptor == nullptr)
        out_lit(j.out, "null");
    else
        type_text(j, shown_text(j.model, f.descriptor));
    attributes(j, f.attributes, f.attribute_count, 0);
    out_char(j.out, '}');
}

void method(Json& j, const MethodRecord& m) {
    member_head(j, m.access_flags, FlagKind::Method, m.name, m.descriptor);
    out_lit(j.out, ",\"type\":");
    if (m.descriptor == nullptr) {
        out_lit(j.out, "null");
    } else {
        const char* d = shown_text(j.model, m.descriptor);
        out_lit(j.out, "{\"return\":");
        // The return type comes last in a descriptor but first in the object. Each type name is
        // built in the same scratch text, so type_text writes it out before the next is made. The
        // descriptor (I[J)V gives the return type void and the parameters int and long[].
        type_text(j, descriptor_result(d));
        out_lit(j.out, ",\"parameters\":[");
        ParameterWalk walk = descriptor_parameters(d);
        DescriptorParameter parameter;
        bool first = true;
        while (next_parameter(walk, parameter)) {
            if (!first) out_char(j.out, ',');
            first = false;
            type_text(j, parameter.type);
        }
        out_lit(j.out, "]}");
    }
    attributes(j, m.attributes, m.attribute_count, 0);
    out_char(j.out, '}');
}

void source_field(Output& out, std::string_view source) {
    // Without a name the key is left out altogether. The field starts with a comma, so it can only
    // follow another one; both callers write "schema" before it.
    if (source.empty()) return;
    out_lit(out, ",\"source\":");
    out_json_text(out, source.data(), source.size());
}

}  // namespace

// Writes the object from front to back with nothing held back: the head, the pool, the class's
// attributes, the fields and the methods. Each part opens with its own comma and key, so a part
// can be left out without touching its neighbours.
int print_json_class(Listing& lst, const ClassModel* model, std::string_view source) {
    Json j{lst, lst.out, model};
    Output& out = lst.out;
    const bool declarations = lst.options.view == ListingView::Declarations;
    out_lit(out, "{\"schema\":");
    out_i(out, kJsonSchema);
    source_field(out, source);
    if (lst.scratch.sysinfo != nullptr) print_sysinfo_json(out, *lst.scratch.sysinfo);
    if (declarations)
        out_lit(out, ",\"form\":\"declarations\"");
    else
        out_lit(out, ",\"form\":\"full\"");
    out_lit(out, ",\"version\":{\"major\":");
    out_u(out, model->major_version);
    out_lit(out, ",\"minor\":");
    out_u(out, model->minor_version);
    out_lit(out, "},\"access\":");
    access(j, model->access_flags, FlagKind::Class);
    out_lit(out, ",\"this_class\":");
    model_text(j, model->this_class_name);
    out_lit(out, ",\"super_class\":");
    model_text(j, model->super_class_name);
    out_lit(out, ",\"interfaces\":[");
    for (uint32_t k = 0; k < model->interface_count; ++k) {
        if (k) out_char(out, ',');
        // The interfaces are kept as the file's own row of two-byte indexes, so entry k starts 2 *
        // k bytes in: the third is at byte 4.
        ref(j, u2_at(model->interfaces + 2 * static_cast<size_t>(k)));
    }
    out_char(out, ']');
    // The declarations form has no pool, yet its references still show their pool indexes; the
    // text beside an index is what a reader can use there.
    if (!declarations) pool(j);
    j.class_level = true;
    attributes(j, model->attributes, model->attribute_count, 0);
    // Cleared before the members are written. Left set, the signature Ljava/lang/Object; of a
    // field would be read as that of a class with a superclass, and not as a type.
    j.class_level = false;
    out_lit(out, ",\"fields\":[");
    bool first = true;
    // The model keeps static and instance fields in two lists; this walks both so that they come
    // out in the order of the file.
    for_each_in_file_order(model->static_fields, model->static_field_count, model->instance_fields,
                           model->instance_field_count, [&](const FieldRecord* list, uint32_t k) {
                               // Leaves the callback for this one field only. It stands before the
                               // comma, so hidden fields leave no gap and the first visible one
                               // gets no separator.
                               if (!member_visible(lst, list[k].access_flags)) return;
                               if (!first) out_char(out, ',');
                               first = false;
                               field(j, list[k]);
                           });
    out_lit(out, "],\"methods\":[");
    // The flag is shared by both callbacks and must be set again, or the first method would follow
    // a comma.
    first = true;
    // The method lists hold pointers to the records, where the field lists hold the records
    // themselves; hence the extra step through the pointer below.
    for_each_in_file_order(model->static_methods, model->static_method_count, model->instance_methods,
                           model->instance_method_count, [&](MethodRecord* const* list, uint32_t k) {
                               if (!member_visible(lst, list[k]->access_flags)) return;
                               if (!first) out_char(out, ',');
                               first = false;
                               method(j, *list[k]);
                           });
    // The newline ends the record: one class is one line, so no part above may write a line break
    // of its own.
    out_lit(out, "]}\n");
    return 1;
}

// Answers for the name alone. An attribute with such a name can still come out as bytes, when it
// does not fit its layout or when expand_attributes is off.
bool json_decodes(const char* name) { return find_writer(name) != nullptr; }

void print_json_refusal(Output& out, std::string_view source, const char* error) {
    out_lit(out, "{\"schema\":");
    out_i(out, kJsonSchema);
    source_field(out, source);
    out_lit(out, ",\"error\":\"");
    // Written without escaping, so the caller must pass a plain text with no quote, backslash or
    // control character.
    out_str(out, error);
    out_lit(out, "\"}\n");
}
