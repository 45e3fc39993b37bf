// One instruction of a code array, decoded: the one reading of the
// instruction stream, which the bytecode listing, the label walk and the
// label digest step through (listing/code/bytecode.cpp).
//
// Every opcode byte has one row in listing/code/opcodes.def; its form fixes
// the operands and the length. Nothing is read at or past the code's length:
// an instruction whose operands (for a switch: its alignment and header) run
// past the end is cut, with nothing past its opcode decoded, and a switch
// whose entries run past the end is cut after the entries that lie whole
// within the code.
#pragma once

#include <cstdint>

#include "classfile/model.h"
#include "classfile/reader.h"

enum class OpForm : uint8_t {
    Plain,           // no operands
    ByteImmediate,   // s1 value
    ShortImmediate,  // s2 value
    NarrowPool,      // u1 pool index
    Pool,            // u2 pool index
    Local,           // u1 local index; u2 after wide
    Increment,       // u1 index, s1 constant; u2 index, s2 constant after wide
    ShortBranch,     // s2 branch offset
    LongBranch,      // s4 branch offset
    InterfaceCall,   // u2 pool index, u1 count, one byte not shown
    DynamicCall,     // u2 pool index, two bytes not shown; only in a class
                     // whose pool holds an InvokeDynamic, else Unknown
    ArrayOfArrays,   // u2 pool index, u1 dimensions
    PrimitiveArray,  // u1 array type
    TableSwitch,     // alignment, s4 default, s4 low, s4 high, s4 offsets
    LookupSwitch,    // alignment, s4 default, s4 npairs, (s4 match, s4 offset) pairs
    Wide,            // prefix that widens the next local index or iinc
    Unknown,         // not a recognised opcode
};

// A row of opcodes.def, with the operand bytes its form fixes.
struct Opcode {
    const char* mnemonic;
    uint8_t mnemonic_length;
    OpForm form;
    uint8_t operand_bytes;  // after the opcode; twice as many for Local and Increment after a wide; 0 for a switch
};

// Operand bytes after the opcode, for the forms of fixed length.
constexpr uint8_t operand_bytes(OpForm form) {
    switch (form) {
        case OpForm::ByteImmediate:
        case OpForm::NarrowPool:
        case OpForm::Local:
        case OpForm::PrimitiveArray: return 1;
        case OpForm::ShortImmediate:
        case OpForm::Pool:
        case OpForm::Increment:
        case OpForm::ShortBranch: return 2;
        case OpForm::ArrayOfArrays: return 3;
        case OpForm::LongBranch:
        case OpForm::InterfaceCall:
        case OpForm::DynamicCall: return 4;
        default: return 0;
    }
}

// One row per opcode byte.
inline constexpr Opcode kOpcodes[256] = {
#define OPCODE(value, mnemonic, form) {mnemonic, sizeof(mnemonic) - 1, OpForm::form, operand_bytes(OpForm::form)},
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

// What a DynamicCall byte is in a class without InvokeDynamic entries.
inline constexpr Opcode kUnrecognisedOpcode = {"", 0, OpForm::Unknown, 0};

// The code array instructions are read from.
struct CodeArray {
    const uint8_t* bytes;
    int32_t length;       // as the Code attribute's length is listed: nothing at all when <= 0
    bool invoke_dynamic;  // the class's pool holds an InvokeDynamic entry: 0xBA is invokedynamic
};

inline CodeArray code_array(const uint8_t* bytes, int32_t length, const ClassModel* model) {
    return CodeArray{bytes, length, model->has_invoke_dynamic};
}

// An instruction as next_instruction decodes it. The fields up to `next` are
// always set; the operands only as far as the form has them (a switch: the
// fields after `target`), the others are left unset, so that a loop pays
// for no field it does not read.
struct Instruction {
    const Opcode* op;   // its row; invokedynamic in a class without InvokeDynamic: an unrecognised one
    OpForm form;        // op->form
    uint8_t opcode;     // the byte at `offset`
    bool widened;       // a waiting wide made its local index (and iinc's constant) two bytes wide
    bool wide_after;    // a wide waits for the next instruction: this one is a wide, or a wide came
                        // before and this one is no local or iinc (the wide waits on past it)
    bool operands_fit;  // its operands lie within the code; a switch: its alignment and header
    bool cut;           // the code ends inside it: its operands, or a switch's entries
    bool has_index;     // the pool forms: `index` lies within the code, in a cut instruction too
    int32_t offset;     // where its opcode stands
    int32_t next;       // the offset after it (a switch's table included); the code length when cut
    uint32_t index;     // the pool index; the local index of Local and Increment
    int32_t value;      // the immediate, iinc's constant, newarray's type, multianewarray's
                        // dimensions, invokeinterface's count
    uint32_t target;    // a branch's target, a switch's default (wrapped_target)
    // A switch: the zero bytes skipped towards the 4-byte boundary,
    // tableswitch's low and high or lookupswitch's npairs, how many entries
    // the header announces and how many of them lie whole within the code
    // (fewer: the instruction is cut), and where they start (switch_entry
    // reads one).
    uint8_t padding;
    int32_t low;
    int32_t high;
    int32_t npairs;
    int64_t entries;
    uint32_t whole;
    const uint8_t* table;
};

// The row of an opcode byte in `code`: invokedynamic is unrecognised in a
// class without InvokeDynamic entries.
inline const Opcode& opcode_row(const CodeArray& code, uint8_t byte) {
    const Opcode& row = kOpcodes[byte];
    return row.form == OpForm::DynamicCall && !code.invoke_dynamic ? kUnrecognisedOpcode : row;
}

inline int32_t instruction_s1(const uint8_t* p) { return static_cast<int8_t>(p[0]); }
inline int32_t instruction_s2(const uint8_t* p) { return static_cast<int16_t>(u2_at(p)); }
inline int32_t instruction_s4(const uint8_t* p) { return static_cast<int32_t>(u4_at(p)); }

// base + delta as a 32-bit sum that wraps instead of overflowing.
inline uint32_t wrapped_target(int32_t base, int32_t delta) {
    return static_cast<uint32_t>(base) + static_cast<uint32_t>(delta);
}

// next_instruction and its paths are inlined into each loop over the code,
// which then keeps only what it reads of the record.
#if defined(_MSC_VER) && !defined(__clang__)
#define KREL_DECODER_INLINE __forceinline
#else
#define KREL_DECODER_INLINE [[gnu::always_inline]] inline
#endif

// The code ends inside the operands: nothing past the opcode is decoded but
// a pool index whose two bytes are there (a cut invokeinterface,
// invokedynamic or multianewarray).
KREL_DECODER_INLINE void cut_instruction(const CodeArray& code, Instruction& in) {
    in.operands_fit = false;
    in.cut = true;
    in.next = code.length;
    const bool wide_index =
        in.form == OpForm::InterfaceCall || in.form == OpForm::DynamicCall || in.form == OpForm::ArrayOfArrays;
    if (wide_index && code.length - in.offset - 1 >= 2) {
        in.has_index = true;
        in.index = u2_at(code.bytes + in.offset + 1);
    }
}

// A tableswitch or lookupswitch: the zero bytes up to the 4-byte boundary
// (a byte that is not zero ends the alignment where it stands), the
// header, and the entries that lie whole within the code.
KREL_DECODER_INLINE void decode_switch(const CodeArray& code, Instruction& in) {
    const int64_t length = code.length;
    int64_t pos = static_cast<int64_t>(in.offset) + 1;
    while (pos < length && pos % 4 != 0 && code.bytes[pos] == 0) ++pos;
    in.padding = static_cast<uint8_t>(pos - in.offset - 1);
    const bool table = in.form == OpForm::TableSwitch;
    const int64_t header = table ? 12 : 8;
    if (pos + header > length) return cut_instruction(code, in);
    const uint8_t* h = code.bytes + pos;
    in.target = wrapped_target(in.offset, instruction_s4(h));
    if (table) {
        in.low = instruction_s4(h + 4);
        in.high = instruction_s4(h + 8);
        in.entries = in.high >= in.low ? static_cast<int64_t>(in.high) - in.low + 1 : 0;
    } else {
        in.npairs = instruction_s4(h + 4);
        in.entries = in.npairs > 0 ? in.npairs : 0;
    }
    pos += header;
    in.table = code.bytes + pos;
    const int64_t entry_bytes = table ? 4 : 8;
    const int64_t fit = (length - pos) / entry_bytes;
    in.whole = static_cast<uint32_t>(in.entries < fit ? in.entries : fit);
    if (in.whole < in.entries) {
        in.cut = true;
        in.next = code.length;
        return;
    }
    in.next = static_cast<int32_t>(pos + in.whole * entry_bytes);
}

// The instruction at `offset` (0 <= offset < code.length). `wide`: a wide
// waits for it (the wide_after of the instruction before).
KREL_DECODER_INLINE Instruction next_instruction(const CodeArray& code, int32_t offset, bool wide) {
    const uint8_t byte = code.bytes[offset];
    const Opcode* op = &opcode_row(code, byte);
    const OpForm form = op->form;
    Instruction in;
    in.op = op;
    in.form = form;
    in.opcode = byte;
    in.operands_fit = true;
    in.cut = false;
    in.has_index = false;
    in.offset = offset;
    int32_t operands = op->operand_bytes;
    bool widened = false;
    in.wide_after = form == OpForm::Wide;
    if (wide) [[unlikely]] {
        widened = form == OpForm::Local || form == OpForm::Increment;
        in.wide_after = !widened;
        if (widened) operands *= 2;
    }
    in.widened = widened;
    in.next = offset + 1 + operands;
    // No operands of a fixed length: nothing more to read, or a switch.
    if (operands == 0) {
        if (form == OpForm::TableSwitch || form == OpForm::LookupSwitch) [[unlikely]]
            decode_switch(code, in);
        return in;
    }
    if (operands > code.length - offset - 1) [[unlikely]] {
        cut_instruction(code, in);
        return in;
    }
    const uint8_t* p = code.bytes + offset + 1;
    // The branches first, apart: a loop that reads only the targets keeps
    // only these two tests.
    if (form == OpForm::ShortBranch) {
        in.target = wrapped_target(offset, instruction_s2(p));
        return in;
    }
    if (form == OpForm::LongBranch) {
        in.target = wrapped_target(offset, instruction_s4(p));
        return in;
    }
    switch (form) {
        case OpForm::ByteImmediate: in.value = instruction_s1(p); break;
        case OpForm::ShortImmediate: in.value = instruction_s2(p); break;
        case OpForm::NarrowPool:
            in.index = p[0];
            in.has_index = true;
            break;
        case OpForm::Pool:
        case OpForm::DynamicCall:
            in.index = u2_at(p);
            in.has_index = true;
            break;
        case OpForm::InterfaceCall:
        case OpForm::ArrayOfArrays:
            in.index = u2_at(p);
            in.has_index = true;
            in.value = p[2];
            break;
        case OpForm::Local: in.index = widened ? u2_at(p) : p[0]; break;
        case OpForm::Increment:
            in.index = widened ? u2_at(p) : p[0];
            in.value = widened ? instruction_s2(p + 2) : instruction_s1(p + 1);
            break;
        case OpForm::PrimitiveArray: in.value = p[0]; break;
        default: break;
    }
    return in;
}

// Entry i (< in.whole) of a switch: the value it matches (tableswitch: low + i)
// and its target.
struct SwitchEntry {
    int32_t match;
    uint32_t target;
};
inline SwitchEntry switch_entry(const Instruction& in, uint32_t i) {
    if (in.form == OpForm::TableSwitch)
        return SwitchEntry{static_cast<int32_t>(static_cast<int64_t>(in.low) + i),
                           wrapped_target(in.offset, instruction_s4(in.table + 4 * static_cast<size_t>(i)))};
    const uint8_t* e = in.table + 8 * static_cast<size_t>(i);
    return SwitchEntry{instruction_s4(e), wrapped_target(in.offset, instruction_s4(e + 4))};
}
