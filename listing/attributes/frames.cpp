// The stack map attributes of a Code attribute, decoded by krelx: StackMapTable
// (class version 50 and later) and StackMap (the older table that CLDC
// preverifiers write). krel dumps both.
//
// One frame a line, numbered from 1, with the code offset it applies to:
//      1) at 8 (delta 8): append int, #12=java.lang.String
//      2) at 20 (delta 11): same_locals_1_stack_item stack #7=java.lang.Throwable
//      3) at 31 (delta 10): full locals [#3=Frames, #14=int[], top] stack []
//      4) at 35 (delta 3): chop 2
// StackMapTable stores an offset delta: the first frame applies at its delta,
// every later one at the previous offset + delta + 1; both are shown. The
// kinds, by frame type: same (0-63), same_locals_1_stack_item (64-127),
// same_locals_1_stack_item_extended (247), chop N (248-250, N = 251 - type),
// same_extended (251), append (252-254, type - 251 locals), full (255). The
// frame type itself is not repeated: the kind and the delta (or the count of
// locals) give it back. StackMap stores absolute offsets and whole frames:
//      1) at 8: locals [int, #12=java.lang.String] stack []
//
// Verification types: top, int, float, long, double, null, "uninitialized
// this", uninitialized(N) with N the offset of the `new` that made the value,
// and an object as "#N=" and the class that the pool's Class entry names, in
// source form (java/lang/String as java.lang.String, [I as int[],
// [Ljava/lang/String; as java.lang.String[]). print_frame_class is the one
// place that prints those pool indexes.
//
// Malformed attributes:
//  * The whole layout is checked against the attribute's length before a
//    line is printed: StackMapTable a u2 count and that many frames, StackMap
//    a u2 count and per frame a u2 offset, a u2 count of locals and their
//    types, a u2 count of stack items and their types. A frame type 128-246,
//    a verification tag above 8, or anything running past the end makes the
//    whole attribute dumped raw. Bytes after the last frame are ignored.
//  * An object's index is looked up with pool_entry_at (outside the pool:
//    slot 0, shown "#N=(null)"); an index that names another kind of entry
//    than a Class shows "#N=" and that entry's own text, as print_reference
//    shows any entry. A Class whose name is absent shows "(null)".
//  * Offsets are added up in 64 bits, so no count of frames or deltas can
//    wrap them; they are shown as the attribute gives them, not checked
//    against the code length, the instructions or each other.
//  * A class name is written through out_escaped with '/' as '.'; an array
//    class goes through the type name of its descriptor, so a malformed one
//    shows what that makes of it ("[X" as X[], "[La/B" as a.B[]).
//  * Nothing nests inside a frame: no recursion, no bound to share.
#include <cstring>

#include "classfile/reader.h"
#include "listing/attributes/decode.h"
#include "listing/text/output.h"
#include "listing/text/text.h"

namespace {

// What follows a verification tag.
enum class TypeOperand : uint8_t { NONE, CLASS_INDEX, NEW_OFFSET };

struct VerificationType {
    const char* name;  // nullptr for the two that print their operand
    TypeOperand operand;
};

// By tag, 0 to 8; any higher tag does not fit.
constexpr VerificationType kVerificationTypes[] = {
    {"top", TypeOperand::NONE},
    {"int", TypeOperand::NONE},
    {"float", TypeOperand::NONE},
    {"double", TypeOperand::NONE},
    {"long", TypeOperand::NONE},
    {"null", TypeOperand::NONE},
    {"uninitialized this", TypeOperand::NONE},
    {nullptr, TypeOperand::CLASS_INDEX},
    {nullptr, TypeOperand::NEW_OFFSET},
};
constexpr uint32_t kVerificationTagCount = sizeof kVerificationTypes / sizeof kVerificationTypes[0];

// How a frame type continues after its type byte.
enum class FrameLayout : uint8_t {
    SAME,              // delta in the type, nothing more
    SAME_STACK_1,      // delta in the type, one stack item
    DELTA_STACK_1,     // u2 delta, one stack item
    DELTA,             // u2 delta, nothing more (chop and same_extended)
    DELTA_APPEND,      // u2 delta, type - 251 locals
    FULL,              // u2 delta, u2 locals and their types, u2 stack items and theirs
};

struct FrameKind {
    uint8_t first, last;  // frame types of this kind
    const char* name;
    FrameLayout layout;
};

// Frame types 128 to 246 are in no row: such a frame does not fit.
constexpr FrameKind kFrameKinds[] = {
    {0, 63, "same", FrameLayout::SAME},
    {64, 127, "same_locals_1_stack_item", FrameLayout::SAME_STACK_1},
    {247, 247, "same_locals_1_stack_item_extended", FrameLayout::DELTA_STACK_1},
    {248, 250, "chop", FrameLayout::DELTA},
    {251, 251, "same_extended", FrameLayout::DELTA},
    {252, 254, "append", FrameLayout::DELTA_APPEND},
    {255, 255, "full", FrameLayout::FULL},
};

const FrameKind* frame_kind(uint32_t type) {
    for (const FrameKind& k : kFrameKinds)
        if (type >= k.first && type <= k.last) return &k;
    return nullptr;
}

// A run of verification types that has been read and checked: `count`
// types in `size` bytes.
struct TypeList {
    const uint8_t* start = nullptr;
    size_t size = 0;
    uint32_t count = 0;
};

// Reads `count` verification types; false (the reader failed) when one has an
// unknown tag or runs past the end.
bool read_types(ByteReader& r, uint32_t count, TypeList& list) {
    const size_t from = r.pos;
    list.start = r.data + from;
    list.count = count;
    for (uint32_t i = 0; i < count && !r.failed; ++i) {
        uint32_t tag = r.u1();
        if (tag >= kVerificationTagCount) {
            r.failed = true;
            break;
        }
        if (kVerificationTypes[tag].operand != TypeOperand::NONE) r.u2();
    }
    list.size = r.failed ? 0 : r.pos - from;
    return !r.failed;
}

// One frame of either table, as read.
struct Frame {
    const FrameKind* kind = nullptr;  // StackMapTable only
    uint32_t type = 0;
    uint32_t delta = 0;  // StackMapTable: the offset delta; StackMap: the offset
    TypeList locals;
    TypeList stack;
};

bool read_table_frame(ByteReader& r, Frame& f) {
    f.type = r.u1();
    f.kind = frame_kind(f.type);
    if (r.failed || f.kind == nullptr) return false;
    f.locals = TypeList{};
    f.stack = TypeList{};
    switch (f.kind->layout) {
        case FrameLayout::SAME:
            f.delta = f.type;
            return true;
        case FrameLayout::SAME_STACK_1:
            f.delta = f.type - 64;
            return read_types(r, 1, f.stack);
        case FrameLayout::DELTA_STACK_1:
            f.delta = r.u2();
            return read_types(r, 1, f.stack);
        case FrameLayout::DELTA:
            f.delta = r.u2();
            return !r.failed;
        case FrameLayout::DELTA_APPEND:
            f.delta = r.u2();
            return read_types(r, f.type - 251, f.locals);
        case FrameLayout::FULL:
            f.delta = r.u2();
            if (!read_types(r, r.u2(), f.locals)) return false;
            return read_types(r, r.u2(), f.stack);
    }
    return false;
}

bool read_old_frame(ByteReader& r, Frame& f) {
    f.delta = r.u2();
    if (!read_types(r, r.u2(), f.locals)) return false;
    return read_types(r, r.u2(), f.stack);
}

using FrameReader = bool (*)(ByteReader&, Frame&);

// True when the u2 count and every frame after it lie within the attribute.
bool frames_fit(const AttributeRecord* a, FrameReader read) {
    ByteReader r(a->data, a->length);
    uint32_t count = r.u2();
    Frame f;
    for (uint32_t i = 0; i < count && !r.failed; ++i)
        if (!read(r, f)) return false;
    return !r.failed;
}

// "#N=" and the class an object type names, in source form; any other kind
// of entry shows its own text.
void print_frame_class(Listing& lst, const ClassModel* model, uint32_t index) {
    const PoolEntry& e = pool_entry_at(model, index);
    if (e.tag != TAG_CLASS) return print_reference(lst, model, index);
    print_pool_index(lst, index, '=');
    const char* name = shown_text(model, e.value);
    if (name[0] == '[')
        print_type_name(lst, name);
    else
        out_escaped(lst.out, name, std::strlen(name), true);
}

// The types of a checked list, separated by ", ".
void print_types(Listing& lst, const ClassModel* model, const TypeList& list) {
    ByteReader r(list.start, list.size);
    for (uint32_t i = 0; i < list.count && !r.failed; ++i) {
        if (i > 0) out_lit(lst.out, ", ");
        uint32_t tag = r.u1();
        if (tag >= kVerificationTagCount) return;  // not after read_types
        const VerificationType& t = kVerificationTypes[tag];
        switch (t.operand) {
            case TypeOperand::NONE:
                out_str(lst.out, t.name);
                break;
            case TypeOperand::CLASS_INDEX:
                print_frame_class(lst, model, r.u2());
                break;
            case TypeOperand::NEW_OFFSET:
                out_lit(lst.out, "uninitialized(");
                print_code_position(lst, r.u2());
                out_char(lst.out, ')');
                break;
        }
    }
}

void print_locals_and_stack(Listing& lst, const ClassModel* model, const Frame& f) {
    out_lit(lst.out, " locals [");
    print_types(lst, model, f.locals);
    out_lit(lst.out, "] stack [");
    print_types(lst, model, f.stack);
    out_char(lst.out, ']');
}

void print_frame_start(Listing& lst, const char* indent, uint32_t number, uint64_t offset) {
    print_line_start(lst, indent);
    print_entry_number(lst, number, 3);
    out_lit(lst.out, "at ");
    print_code_position(lst, offset);  // up to 65535 * 65537
}

}  // namespace

void decode_stack_map_table(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    if (!frames_fit(a, read_table_frame)) return print_raw_attribute(lst, a, indent);
    ByteReader r(a->data, a->length);
    uint32_t count = r.u2();
    uint64_t offset = 0;
    Frame f;
    for (uint32_t k = 1; k <= count; ++k) {
        read_table_frame(r, f);
        offset = k == 1 ? f.delta : offset + f.delta + 1;
        print_frame_start(lst, indent, k, offset);
        // The diff form names the frame's position only: the delta from the
        // frame before changes with any instruction inserted between them.
        if (!lst.options.diff_form) {
            out_lit(lst.out, " (delta ");
            out_u(lst.out, f.delta);
            out_char(lst.out, ')');
        }
        out_lit(lst.out, ": ");
        out_str(lst.out, f.kind->name);
        switch (f.kind->layout) {
            case FrameLayout::SAME:
                break;
            case FrameLayout::SAME_STACK_1:
            case FrameLayout::DELTA_STACK_1:
                out_lit(lst.out, " stack ");
                print_types(lst, model, f.stack);
                break;
            case FrameLayout::DELTA:
                if (f.type < 251) {
                    out_char(lst.out, ' ');
                    out_u(lst.out, 251 - f.type);
                }
                break;
            case FrameLayout::DELTA_APPEND:
                out_char(lst.out, ' ');
                print_types(lst, model, f.locals);
                break;
            case FrameLayout::FULL:
                print_locals_and_stack(lst, model, f);
                break;
        }
        out_char(lst.out, '\n');
    }
}

void decode_stack_map(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    if (!frames_fit(a, read_old_frame)) return print_raw_attribute(lst, a, indent);
    ByteReader r(a->data, a->length);
    uint32_t count = r.u2();
    Frame f;
    for (uint32_t k = 1; k <= count; ++k) {
        read_old_frame(r, f);
        print_frame_start(lst, indent, k, f.delta);
        out_char(lst.out, ':');
        print_locals_and_stack(lst, model, f);
        out_char(lst.out, '\n');
    }
}
