// The bytecode listing: one line per instruction, each opened by a prefix
// with the instruction's offset; the walk of the code that gathers its
// labels, and the digest that names them. All three step through the code
// with next_instruction (listing/code/instruction.h), so the labels are
// gathered from the instructions as they are listed.
#include <cstdint>
#include <cstring>

#include "classfile/reader.h"
#include "listing/attributes/decode.h"
#include "listing/code/instruction.h"
#include "listing/listing.h"
#include "listing/text/output.h"
#include "listing/text/text.h"

namespace {

// newarray's type names by atype; any other atype prints "???".
constexpr const char* kArrayTypes[12] = {
    nullptr, nullptr, nullptr, nullptr, "boolean", "char", "float", "double", "byte", "short", "int", "long",
};

constexpr size_t kMnemonicField = 14;
// Case lines of a switch: the 24-character line prefix and the mnemonic field.
constexpr char kCaseIndent[] = "                                      ";
static_assert(sizeof kCaseIndent - 1 == 38);

// The mnemonic field of each opcode, made from its row: the mnemonic padded
// with spaces to kMnemonicField columns, or followed by one space when it
// fills them; written in one piece.
constexpr size_t longest_mnemonic() {
    size_t n = 0;
    for (const Opcode& op : kOpcodes) n = op.mnemonic_length > n ? op.mnemonic_length : n;
    return n;
}
struct MnemonicField {
    char text[longest_mnemonic() + 1 > kMnemonicField ? longest_mnemonic() + 1 : kMnemonicField];
    uint8_t length;
};
struct MnemonicFields {
    MnemonicField of[256];
};
constexpr MnemonicFields mnemonic_fields() {
    MnemonicFields t{};
    for (size_t b = 0; b < 256; ++b) {
        const Opcode& op = kOpcodes[b];
        MnemonicField& f = t.of[b];
        size_t n = 0;
        for (; n < op.mnemonic_length; ++n) f.text[n] = op.mnemonic[n];
        do f.text[n++] = ' ';
        while (n < kMnemonicField);
        f.length = static_cast<uint8_t>(n);
    }
    return t;
}
constexpr MnemonicFields kMnemonicFields = mnemonic_fields();

void print_line_prefix(Listing& lst, int32_t offset) {
    print_instruction_margin(lst, static_cast<uint32_t>(offset));
    out_lit(lst.out, "    ");
}

void print_mnemonic_field(Listing& lst, const Instruction& in) {
    const MnemonicField& f = kMnemonicFields.of[in.opcode];
    out_write(lst.out, f.text, f.length);
}

// A switch: its default line, then a line for each entry that lies whole
// within the code.
void list_switch(Listing& lst, const Instruction& in) {
    print_mnemonic_field(lst, in);
    out_lit(lst.out, "default: ");
    print_switch_target(lst, static_cast<int32_t>(in.target));
    out_char(lst.out, '\n');
    const bool table = in.form == OpForm::TableSwitch;
    for (uint32_t i = 0; i < in.whole; ++i) {
        const SwitchEntry e = switch_entry(in, i);
        out_write(lst.out, kCaseIndent, sizeof kCaseIndent - 1);
        if (!table) out_lit(lst.out, "match ");
        out_i(lst.out, e.match);
        out_lit(lst.out, ": ");
        print_switch_target(lst, static_cast<int32_t>(e.target));
        out_char(lst.out, '\n');
    }
}

// The line of an instruction whose operands lie within the code, after its
// prefix. A "wide " is left open: the instruction after it follows on the
// same line.
void list_instruction(Listing& lst, const Instruction& in, const ClassModel* model) {
    const Opcode& op = *in.op;
    switch (in.form) {
        case OpForm::Plain: out_write(lst.out, op.mnemonic, op.mnemonic_length); break;
        case OpForm::ByteImmediate:
        case OpForm::ShortImmediate:
            print_mnemonic_field(lst, in);
            out_i(lst.out, in.value);
            break;
        case OpForm::NarrowPool:
        case OpForm::Pool:
        case OpForm::DynamicCall:  // its last two operand bytes are not shown
            print_mnemonic_field(lst, in);
            print_pool_operand(lst, in.index, model);
            break;
        case OpForm::Local:
            print_mnemonic_field(lst, in);
            out_u(lst.out, in.index);
            break;
        case OpForm::Increment:
            print_mnemonic_field(lst, in);
            out_u(lst.out, in.index);
            out_lit(lst.out, ", ");
            out_i(lst.out, in.value);
            break;
        case OpForm::ShortBranch:
        case OpForm::LongBranch:
            print_mnemonic_field(lst, in);
            print_code_position(lst, in.target);
            break;
        case OpForm::InterfaceCall:  // its fourth operand byte is not shown
        case OpForm::ArrayOfArrays:
            print_mnemonic_field(lst, in);
            print_pool_operand(lst, in.index, model);
            out_lit(lst.out, ", ");
            out_u(lst.out, static_cast<uint32_t>(in.value));
            break;
        case OpForm::PrimitiveArray: {
            const char* type = in.value < 12 ? kArrayTypes[in.value] : nullptr;
            print_mnemonic_field(lst, in);
            if (type != nullptr)
                out_str(lst.out, type);
            else
                out_lit(lst.out, "???");
            break;
        }
        case OpForm::TableSwitch:
        case OpForm::LookupSwitch: return list_switch(lst, in);
        case OpForm::Wide:
            out_write(lst.out, op.mnemonic, op.mnemonic_length);
            out_char(lst.out, ' ');
            return;
        case OpForm::Unknown:
            out_lit(lst.out, "unknown code: ");
            out_hex2(lst.out, in.opcode);
            break;
    }
    out_char(lst.out, '\n');
}

// Which of a CodeWalk's arrays a walk stores into: both, neither (it only
// counts), or each that is there.
enum class Kept : uint8_t { Both, Neither, Each };

// walk_code's loop: each instruction start (the instruction after a "wide "
// has none of its own) and each branch and switch target in listing order (a
// switch's default, then its entries); it stops where the listing stops.
// True when the last instruction ends at the code's length. The counts are
// kept apart from the CodeWalk until the walk ends, so that no store into an
// array makes the loop read them again.
template <Kept K>
bool walk_instructions(const CodeArray& c, uint32_t* starts, uint32_t* targets, uint32_t& start_count,
                       uint32_t& target_count) {
    auto take = [](uint32_t* to, uint32_t& count, uint32_t value) {
        if constexpr (K == Kept::Both) {
            to[count] = value;
        } else if constexpr (K == Kept::Each) {
            if (to != nullptr) to[count] = value;
        }
        ++count;
    };
    bool wide = false;
    bool after_wide = false;  // the instruction shares the line and the start of the "wide " before it
    for (int32_t offset = 0; offset < c.length;) {
        if (!after_wide) take(starts, start_count, static_cast<uint32_t>(offset));
        const Instruction in = next_instruction(c, offset, wide);
        if (!in.operands_fit) return false;
        switch (in.form) {
            case OpForm::ShortBranch:
            case OpForm::LongBranch: take(targets, target_count, in.target); break;
            case OpForm::TableSwitch:
            case OpForm::LookupSwitch:
                take(targets, target_count, in.target);
                for (uint32_t i = 0; i < in.whole; ++i) take(targets, target_count, switch_entry(in, i).target);
                break;
            default: break;
        }
        if (in.cut) return false;
        offset = in.next;
        wide = in.wide_after;
        after_wide = in.form == OpForm::Wide;
    }
    return c.length >= 0;
}

// iconst_m1 and ldc2_w: the opcodes from the one to the other push a constant.
constexpr uint8_t kFirstConstantPush = 0x02;
constexpr uint8_t kLastConstantPush = 0x14;

// FNV-1a, 32 bits.
void digest_bytes(uint32_t& h, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
}

void digest_text(uint32_t& h, const ClassModel* model, const char* value) {
    const char* t = shown_text(model, value);
    digest_bytes(h, reinterpret_cast<const uint8_t*>(t), std::strlen(t) + 1);
}

// What a pool entry names, not where it stands: its kind, its texts, and
// those of the entries it refers to (two levels down, enough for a method
// reference's class, name and descriptor). The values of constants are left
// out, so that a changed string or number changes the line that loads it
// and no label; so is a bootstrap method number, a running number.
void digest_entry(uint32_t& h, const ClassModel* model, uint32_t index, int depth) {
    const PoolEntry& e = pool_entry_at(model, index);
    digest_bytes(h, &e.tag, 1);
    switch (e.tag) {
        case PoolTag::String:
        case PoolTag::Integer:
        case PoolTag::Float:
        case PoolTag::Long:
        case PoolTag::Double: return;  // a constant's value: changing it changes its own line only
        case PoolTag::Utf8:
        case PoolTag::Class:
        case PoolTag::MethodType:
        case PoolTag::Module:
        case PoolTag::Package: return digest_text(h, model, e.value);
        case PoolTag::NameAndType: digest_text(h, model, e.value); return digest_text(h, model, e.descriptor);
        default: break;
    }
    if (depth == 0) return;
    if (e.tag == PoolTag::MethodHandle) {
        const uint8_t kind = static_cast<uint8_t>(e.first);
        digest_bytes(h, &kind, 1);
    } else if (e.tag != PoolTag::Dynamic && e.tag != PoolTag::InvokeDynamic) {
        digest_entry(h, model, e.first, depth - 1);
    }
    digest_entry(h, model, e.second, depth - 1);
}

}  // namespace

uint32_t digest_instructions(const uint8_t* code, const ClassModel* model, const uint32_t* starts,
                             const uint32_t* end_start, uint32_t code_end) {
    uint32_t h = 2166136261u;
    const bool invoke_dynamic = model->has_invoke_dynamic;
    for (const uint32_t* s = starts; s != end_start; ++s) {
        uint32_t at = *s;
        uint32_t next = s + 1 != end_start ? s[1] : code_end;
        if (next <= at) break;
        // Every push of a constant (iconst_m1 to ldc2_w) is one kind of
        // instruction to the digest, whatever its value and width: a
        // constant changed, or moved to ldc_w by a pool grown past 255
        // slots, renames no label.
        if (code[at] >= kFirstConstantPush && code[at] <= kLastConstantPush) {
            const uint8_t push = kFirstConstantPush;
            digest_bytes(h, &push, 1);
            continue;
        }
        // Read as if the code ended at the next start: a wide and the
        // instruction it widens are one, and the last one may be cut.
        const CodeArray c{code, static_cast<int32_t>(next), invoke_dynamic};
        digest_bytes(h, code + at, 1);
        switch (opcode_row(c, code[at]).form) {
            case OpForm::NarrowPool:
            case OpForm::Pool:
            case OpForm::DynamicCall:
            case OpForm::InterfaceCall:
            case OpForm::ArrayOfArrays: {
                const Instruction in = next_instruction(c, static_cast<int32_t>(at), false);
                if (in.has_index) digest_entry(h, model, in.index, 2);
                if (in.form == OpForm::ArrayOfArrays && in.operands_fit) {
                    const uint8_t dimensions = static_cast<uint8_t>(in.value);
                    digest_bytes(h, &dimensions, 1);
                }
                break;
            }
            case OpForm::ShortBranch:
            case OpForm::LongBranch:
            case OpForm::TableSwitch:
            case OpForm::LookupSwitch: break;  // offsets, which any insertion between changes
            default:
                // locals, constants, a wide and the instruction it widens,
                // the bytes of a cut one
                digest_bytes(h, code + at + 1, next - at - 1);
                break;
        }
    }
    return h;
}

void walk_code(const uint8_t* code, const ClassModel* model, int32_t length, CodeWalk& walk) {
    uint32_t start_count = 0;
    uint32_t target_count = 0;
    const CodeArray c = code_array(code, length, model);
    if (walk.starts != nullptr && walk.targets != nullptr)
        walk.ended_whole = walk_instructions<Kept::Both>(c, walk.starts, walk.targets, start_count, target_count);
    else if (walk.starts == nullptr && walk.targets == nullptr)
        walk.ended_whole = walk_instructions<Kept::Neither>(c, nullptr, nullptr, start_count, target_count);
    else
        walk.ended_whole = walk_instructions<Kept::Each>(c, walk.starts, walk.targets, start_count, target_count);
    walk.start_count = start_count;
    walk.target_count = target_count;
}

// The code ends inside an instruction whose operands (or switch header: the
// alignment, default, low and high, or default and npairs) run past the end:
// its line shows the mnemonic alone and the listing stops there. A switch
// whose header fits but whose entries run past the end shows its default
// line and the entries that fit, and then stops. A "wide " that is the last
// byte of the code is closed with a line end. Every line thus ends with
// "\n", so the caller's next line starts on a fresh line.
void disassemble_code(Listing& lst, const uint8_t* code, const ClassModel* model, int32_t length) {
    const CodeArray c = code_array(code, length, model);
    bool wide = false;
    bool line_open = false;  // "wide " was the last thing printed
    for (int32_t offset = 0; offset < length;) {
        print_line_prefix(lst, offset);
        const Instruction in = next_instruction(c, offset, wide);
        if (!in.operands_fit) {
            out_write(lst.out, in.op->mnemonic, in.op->mnemonic_length);
            out_char(lst.out, '\n');
            return;
        }
        list_instruction(lst, in, model);
        if (in.cut) return;
        offset = in.next;
        wide = in.wide_after;
        line_open = in.form == OpForm::Wide;
    }
    if (line_open) out_char(lst.out, '\n');
}

void print_pool_operand(Listing& lst, uint32_t index, const ClassModel* model) {
    print_pool_index(lst, index, '=');
    print_pool_ref(lst, static_cast<int32_t>(index), model);
}
