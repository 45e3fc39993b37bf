// The bytecode listing: one line per instruction, each opened by a prefix
// with the instruction's offset.
//
// Every opcode byte has one row in listing/code/opcodes.def; its form fixes the
// operands and the length. Nothing is read at or past `length`: each form
// checks that its operands are present before it reads them, and a switch
// lists only the entries that lie whole within the code.
#include <cstdint>
#include <cstring>

#include "classfile/reader.h"
#include "listing/attributes/decode.h"
#include "listing/listing.h"
#include "listing/text/output.h"
#include "listing/text/text.h"

namespace {

enum class OpForm : uint8_t {
    PLAIN,            // no operands
    BYTE_IMMEDIATE,   // s1 value
    SHORT_IMMEDIATE,  // s2 value
    NARROW_POOL,      // u1 pool index
    POOL,             // u2 pool index
    LOCAL,            // u1 local index; u2 after wide
    INCREMENT,        // u1 index, s1 constant; u2 index, s2 constant after wide
    SHORT_BRANCH,     // s2 branch offset
    LONG_BRANCH,      // s4 branch offset
    INTERFACE_CALL,   // u2 pool index, u1 count, one byte not shown
    DYNAMIC_CALL,     // u2 pool index, two bytes not shown; only in a class
                      // whose pool holds an InvokeDynamic, else UNKNOWN
    ARRAY_OF_ARRAYS,  // u2 pool index, u1 dimensions
    PRIMITIVE_ARRAY,  // u1 array type
    TABLE_SWITCH,     // alignment, s4 default, s4 low, s4 high, s4 offsets
    LOOKUP_SWITCH,    // alignment, s4 default, s4 npairs, (s4 match, s4 offset) pairs
    WIDE,             // prefix that widens the next local index or iinc
    UNKNOWN,          // not a recognised opcode
};

struct Opcode {
    const char* mnemonic;
    uint8_t mnemonic_length;
    OpForm form;
};

constexpr Opcode kOpcodes[256] = {
#define OPCODE(value, mnemonic, form) {mnemonic, sizeof(mnemonic) - 1, OpForm::form},
#include "listing/code/opcodes.def"
};

// The table has one row per byte value, in order.
constexpr bool opcode_rows_in_order() {
    constexpr unsigned values[] = {
#define OPCODE(value, mnemonic, form) value,
#include "listing/code/opcodes.def"
    };
    if (sizeof values / sizeof values[0] != 256) return false;
    for (unsigned i = 0; i < 256; ++i)
        if (values[i] != i) return false;
    return true;
}
static_assert(opcode_rows_in_order(), "opcodes.def must list 0x00 to 0xFF in order");

// What a DYNAMIC_CALL byte is in a class without InvokeDynamic entries.
constexpr Opcode kUnrecognised = {"", 0, OpForm::UNKNOWN};

// The row of an opcode byte; invokedynamic is unrecognised in a class
// without InvokeDynamic entries.
const Opcode& opcode_in(const ClassModel* model, uint8_t byte) {
    const Opcode& row = kOpcodes[byte];
    return row.form == OpForm::DYNAMIC_CALL && !model->has_invoke_dynamic ? kUnrecognised : row;
}

// Operand bytes after the opcode, for the forms of fixed length; the wide
// forms of LOCAL and INCREMENT are handled where they are read.
constexpr uint8_t operand_bytes(OpForm form) {
    switch (form) {
        case OpForm::BYTE_IMMEDIATE:
        case OpForm::NARROW_POOL:
        case OpForm::LOCAL:
        case OpForm::PRIMITIVE_ARRAY:
            return 1;
        case OpForm::SHORT_IMMEDIATE:
        case OpForm::POOL:
        case OpForm::INCREMENT:
        case OpForm::SHORT_BRANCH:
            return 2;
        case OpForm::ARRAY_OF_ARRAYS:
            return 3;
        case OpForm::LONG_BRANCH:
        case OpForm::INTERFACE_CALL:
        case OpForm::DYNAMIC_CALL:
            return 4;
        default:
            return 0;
    }
}

// newarray's type names by atype; any other atype prints "???".
constexpr const char* kArrayTypes[12] = {
    nullptr, nullptr, nullptr, nullptr, "boolean", "char", "float", "double", "byte", "short", "int", "long",
};

constexpr size_t kMnemonicField = 14;
// Case lines of a switch: the 24-character line prefix and the mnemonic field.
constexpr char kCaseIndent[] = "                                      ";
static_assert(sizeof kCaseIndent - 1 == 38);

int32_t s1_at(const uint8_t* p) { return static_cast<int8_t>(p[0]); }
int32_t s2_at(const uint8_t* p) { return static_cast<int16_t>(u2_at(p)); }
int32_t s4_at(const uint8_t* p) { return static_cast<int32_t>(u4_at(p)); }

// base + delta as a 32-bit sum that wraps instead of overflowing.
uint32_t target(int32_t base, int32_t delta) { return static_cast<uint32_t>(base) + static_cast<uint32_t>(delta); }

void print_line_prefix(Listing& lst, int32_t offset) {
    print_instruction_margin(lst, static_cast<uint32_t>(offset));
    out_lit(lst.out, "    ");
}

void print_mnemonic_field(Listing& lst, const Opcode& op) {
    out_write(lst.out, op.mnemonic, op.mnemonic_length);
    if (op.mnemonic_length < kMnemonicField)
        out_spaces(lst.out, kMnemonicField - op.mnemonic_length);
    else
        out_char(lst.out, ' ');
}

// The code ends inside this instruction: its operands, or its switch header
// (the alignment, default, low and high, or default and npairs), run past the
// end. The line shows the mnemonic alone and the listing stops there. A switch
// whose header fits but whose entries run past the end shows its default line
// and the entries that fit, and then stops. A "wide " that is the last byte
// of the code is closed with a line end. Every line thus ends with "\n", so
// the caller's next line starts on a fresh line.
void print_cut_instruction(Listing& lst, const Opcode& op) {
    out_write(lst.out, op.mnemonic, op.mnemonic_length);
    out_char(lst.out, '\n');
}

// A tableswitch or lookupswitch at `offset`. Returns the offset after its
// table, or -1 when the code ends inside it (the listing then stops).
int32_t list_switch(Listing& lst, const Opcode& op, const uint8_t* code, int32_t offset, int32_t length) {
    int64_t pos = static_cast<int64_t>(offset) + 1;
    while (pos < length && pos % 4 != 0 && code[pos] == 0) ++pos;
    bool table = op.form == OpForm::TABLE_SWITCH;
    int64_t header = table ? 12 : 8;
    if (pos + header > length) {
        print_cut_instruction(lst, op);
        return -1;
    }
    const uint8_t* p = code + pos;
    print_mnemonic_field(lst, op);
    out_lit(lst.out, "default: ");
    print_switch_target(lst, static_cast<int32_t>(target(offset, s4_at(p))));
    out_char(lst.out, '\n');
    pos += header;

    int64_t entry_bytes = table ? 4 : 8;
    int64_t entries = 0;
    int32_t low = 0;
    if (table) {
        low = s4_at(p + 4);
        int32_t high = s4_at(p + 8);
        entries = high >= low ? static_cast<int64_t>(high) - low + 1 : 0;
    } else {
        int32_t npairs = s4_at(p + 4);
        entries = npairs > 0 ? npairs : 0;
    }
    int64_t fit = (length - pos) / entry_bytes;
    int64_t shown = entries < fit ? entries : fit;
    for (int64_t i = 0; i < shown; ++i, pos += entry_bytes) {
        const uint8_t* e = code + pos;
        out_write(lst.out, kCaseIndent, sizeof kCaseIndent - 1);
        if (table) {
            out_i(lst.out, static_cast<int32_t>(low + i));
            out_lit(lst.out, ": ");
            print_switch_target(lst, static_cast<int32_t>(target(offset, s4_at(e))));
        } else {
            out_lit(lst.out, "match ");
            out_i(lst.out, s4_at(e));
            out_lit(lst.out, ": ");
            print_switch_target(lst, static_cast<int32_t>(target(offset, s4_at(e + 4))));
        }
        out_char(lst.out, '\n');
    }
    if (shown < entries) return -1;
    return static_cast<int32_t>(pos);
}

// Hands each instruction start and each branch and switch target to `walk`
// in listing order (a switch's default, then its entries); an array left
// nullptr is only counted. Instructions are stepped over as disassemble_code
// steps over them, and the walk stops where the listing stops.
void take(uint32_t* to, uint32_t& count, uint32_t value) {
    if (to != nullptr) to[count] = value;
    ++count;
}

void walk_instructions(const uint8_t* code, const ClassModel* model, int32_t length, CodeWalk& walk) {
    int32_t offset = 0;
    bool wide = false;
    bool after_wide = false;  // the instruction shares the line of the "wide " before it
    walk.ended_whole = false;
    while (offset < length) {
        if (!after_wide) take(walk.starts, walk.start_count, static_cast<uint32_t>(offset));
        const Opcode& op = opcode_in(model, code[offset]);
        after_wide = op.form == OpForm::WIDE;
        const uint8_t* p = code + offset + 1;
        int32_t operands = operand_bytes(op.form);
        bool widened = wide && (op.form == OpForm::LOCAL || op.form == OpForm::INCREMENT);
        if (widened) operands *= 2;
        if (op.form == OpForm::LOCAL || op.form == OpForm::INCREMENT) wide = false;
        if (operands > length - offset - 1) return;
        if (op.form == OpForm::SHORT_BRANCH) take(walk.targets, walk.target_count, target(offset, s2_at(p)));
        if (op.form == OpForm::LONG_BRANCH) take(walk.targets, walk.target_count, target(offset, s4_at(p)));
        if (op.form == OpForm::WIDE) wide = true;
        if (op.form == OpForm::TABLE_SWITCH || op.form == OpForm::LOOKUP_SWITCH) {
            int64_t pos = static_cast<int64_t>(offset) + 1;
            while (pos < length && pos % 4 != 0 && code[pos] == 0) ++pos;
            bool table = op.form == OpForm::TABLE_SWITCH;
            int64_t header = table ? 12 : 8;
            if (pos + header > length) return;
            const uint8_t* h = code + pos;
            take(walk.targets, walk.target_count, target(offset, s4_at(h)));
            pos += header;
            int64_t entries = 0;
            if (table) {
                int32_t low = s4_at(h + 4), high = s4_at(h + 8);
                entries = high >= low ? static_cast<int64_t>(high) - low + 1 : 0;
            } else {
                entries = s4_at(h + 4) > 0 ? s4_at(h + 4) : 0;
            }
            int64_t entry_bytes = table ? 4 : 8;
            int64_t fit = (length - pos) / entry_bytes;
            int64_t shown = entries < fit ? entries : fit;
            for (int64_t i = 0; i < shown; ++i, pos += entry_bytes)
                take(walk.targets, walk.target_count, target(offset, s4_at(code + pos + (table ? 0 : 4))));
            if (shown < entries) return;
            offset = static_cast<int32_t>(pos);
            continue;
        }
        offset += 1 + operands;
    }
    walk.ended_whole = length >= 0;
}

}  // namespace

namespace {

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
        case TAG_STRING:
        case TAG_INTEGER:
        case TAG_FLOAT:
        case TAG_LONG:
        case TAG_DOUBLE:
            return;  // a constant's value: changing it changes its own line only
        case TAG_UTF8:
        case TAG_CLASS:
        case TAG_METHOD_TYPE:
        case TAG_MODULE:
        case TAG_PACKAGE:
            return digest_text(h, model, e.value);
        case TAG_NAME_AND_TYPE:
            digest_text(h, model, e.value);
            return digest_text(h, model, e.descriptor);
        default:
            break;
    }
    if (depth == 0) return;
    if (e.tag == TAG_METHOD_HANDLE) {
        const uint8_t kind = static_cast<uint8_t>(e.first);
        digest_bytes(h, &kind, 1);
    } else if (e.tag != TAG_DYNAMIC && e.tag != TAG_INVOKE_DYNAMIC) {
        digest_entry(h, model, e.first, depth - 1);
    }
    digest_entry(h, model, e.second, depth - 1);
}

}  // namespace

uint32_t digest_instructions(const uint8_t* code, const ClassModel* model, const uint32_t* starts,
                             const uint32_t* end_start, uint32_t code_end) {
    uint32_t h = 2166136261u;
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
        const OpForm form = opcode_in(model, code[at]).form;
        digest_bytes(h, code + at, 1);
        const uint8_t* p = code + at + 1;
        const uint32_t operands = next - at - 1;
        switch (form) {
            case OpForm::NARROW_POOL:
                if (operands >= 1) digest_entry(h, model, p[0], 2);
                break;
            case OpForm::POOL:
            case OpForm::DYNAMIC_CALL:
            case OpForm::INTERFACE_CALL:
            case OpForm::ARRAY_OF_ARRAYS:
                if (operands >= 2) digest_entry(h, model, u2_at(p), 2);
                if (form == OpForm::ARRAY_OF_ARRAYS && operands >= 3) digest_bytes(h, p + 2, 1);
                break;
            case OpForm::SHORT_BRANCH:
            case OpForm::LONG_BRANCH:
            case OpForm::TABLE_SWITCH:
            case OpForm::LOOKUP_SWITCH:
                break;  // offsets, which any insertion between changes
            default:
                digest_bytes(h, p, operands);  // locals, constants, a wide instruction
                break;
        }
    }
    return h;
}

void walk_code(const uint8_t* code, const ClassModel* model, int32_t length, CodeWalk& walk) {
    walk.start_count = 0;
    walk.target_count = 0;
    walk_instructions(code, model, length, walk);
}

void disassemble_code(Listing& lst, const uint8_t* code, const ClassModel* model, int32_t length) {
    int32_t offset = 0;
    bool wide = false;
    bool line_open = false;  // "wide " was the last thing printed
    while (offset < length) {
        print_line_prefix(lst, offset);
        line_open = false;
        const Opcode& op = opcode_in(model, code[offset]);
        const uint8_t* p = code + offset + 1;
        int32_t present = length - offset - 1;  // operand bytes within the code
        int32_t operands = operand_bytes(op.form);
        bool widened = wide && (op.form == OpForm::LOCAL || op.form == OpForm::INCREMENT);
        if (widened) operands *= 2;
        if (operands > present) {
            print_cut_instruction(lst, op);
            return;
        }
        switch (op.form) {
            case OpForm::PLAIN:
                out_write(lst.out, op.mnemonic, op.mnemonic_length);
                out_char(lst.out, '\n');
                break;
            case OpForm::BYTE_IMMEDIATE:
                print_mnemonic_field(lst, op);
                out_i(lst.out, s1_at(p));
                out_char(lst.out, '\n');
                break;
            case OpForm::SHORT_IMMEDIATE:
                print_mnemonic_field(lst, op);
                out_i(lst.out, s2_at(p));
                out_char(lst.out, '\n');
                break;
            case OpForm::NARROW_POOL:
                print_mnemonic_field(lst, op);
                print_pool_operand(lst, p[0], model);
                out_char(lst.out, '\n');
                break;
            case OpForm::POOL:
            case OpForm::DYNAMIC_CALL:  // its last two operand bytes are not shown
                print_mnemonic_field(lst, op);
                print_pool_operand(lst, u2_at(p), model);
                out_char(lst.out, '\n');
                break;
            case OpForm::LOCAL:
                print_mnemonic_field(lst, op);
                out_u(lst.out, widened ? u2_at(p) : p[0]);
                out_char(lst.out, '\n');
                wide = false;
                break;
            case OpForm::INCREMENT:
                print_mnemonic_field(lst, op);
                out_u(lst.out, widened ? u2_at(p) : p[0]);
                out_lit(lst.out, ", ");
                out_i(lst.out, widened ? s2_at(p + 2) : s1_at(p + 1));
                out_char(lst.out, '\n');
                wide = false;
                break;
            case OpForm::SHORT_BRANCH:
                print_mnemonic_field(lst, op);
                print_code_position(lst, target(offset, s2_at(p)));
                out_char(lst.out, '\n');
                break;
            case OpForm::LONG_BRANCH:
                print_mnemonic_field(lst, op);
                print_code_position(lst, target(offset, s4_at(p)));
                out_char(lst.out, '\n');
                break;
            case OpForm::INTERFACE_CALL:  // its fourth operand byte is not shown
            case OpForm::ARRAY_OF_ARRAYS:
                print_mnemonic_field(lst, op);
                print_pool_operand(lst, u2_at(p), model);
                out_lit(lst.out, ", ");
                out_u(lst.out, p[2]);
                out_char(lst.out, '\n');
                break;
            case OpForm::PRIMITIVE_ARRAY: {
                const char* type = p[0] < 12 ? kArrayTypes[p[0]] : nullptr;
                print_mnemonic_field(lst, op);
                if (type != nullptr)
                    out_str(lst.out, type);
                else
                    out_lit(lst.out, "???");
                out_char(lst.out, '\n');
                break;
            }
            case OpForm::TABLE_SWITCH:
            case OpForm::LOOKUP_SWITCH: {
                int32_t next = list_switch(lst, op, code, offset, length);
                if (next < 0) return;
                offset = next;
                continue;
            }
            case OpForm::WIDE:
                out_write(lst.out, op.mnemonic, op.mnemonic_length);
                out_char(lst.out, ' ');
                wide = true;
                line_open = true;
                break;
            case OpForm::UNKNOWN:
                out_lit(lst.out, "unknown code: ");
                out_hex2(lst.out, code[offset]);
                out_char(lst.out, '\n');
                break;
        }
        offset += 1 + operands;
    }
    if (line_open) out_char(lst.out, '\n');
}

void print_pool_operand(Listing& lst, uint32_t index, const ClassModel* model) {
    print_pool_index(lst, index, '=');
    print_pool_ref(lst, static_cast<int32_t>(index), model);
}
