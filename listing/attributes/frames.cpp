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
//    line is printed (the view of listing/attributes/frame_layout.h): a frame
//    type 128-246, a verification tag above 8, or anything running past the
//    end makes the whole attribute dumped raw. Bytes after the last frame
//    are ignored.
//  * An object's index is looked up with pool_entry_at (outside the pool:
//    slot 0, shown "#N=(null)"); an index that names another kind of entry
//    than a Class shows "#N=" and that entry's own text, as print_reference
//    shows any entry. A Class whose name is absent shows "(null)".
//  * Offsets are added up in 64 bits (by the view), so no count of frames or
//    deltas can wrap them; they are shown as the attribute gives them, not
//    checked against the code length, the instructions or each other.
//  * A class name is written through out_escaped with '/' as '.'; an array
//    class goes through the type name of its descriptor, so a malformed one
//    shows what that makes of it ("[X" as X[], "[La/B" as a.B[]).
//  * Nothing nests inside a frame: no recursion, no bound to share.
#include <cstring>

#include "listing/attributes/decode.h"
#include "listing/attributes/frame_layout.h"
#include "listing/text/output.h"
#include "listing/text/text.h"

namespace {

// "#N=" and the class an object type names, in source form; any other kind
// of entry shows its own text.
void print_frame_class(Listing& lst, const ClassModel* model, uint32_t index) {
    const PoolEntry& e = pool_entry_at(model, index);
    if (e.tag != PoolTag::Class) return print_reference(lst, model, index);
    print_pool_index(lst, index, '=');
    const char* name = shown_text(model, e.value);
    if (name[0] == '[')
        print_type_name(lst, name);
    else
        out_escaped(lst.out, name, std::strlen(name), true);
}

// The types of a run, separated by ", ".
void print_types(Listing& lst, const ClassModel* model, const VerificationTypes& list) {
    VerificationTypeCursor types = frame_types(list);
    VerificationType t;
    for (bool first = true; next_verification_type(types, t); first = false) {
        if (!first) out_lit(lst.out, ", ");
        switch (t.tag->operand) {
            case TypeOperand::None: out_str(lst.out, t.tag->name); break;
            case TypeOperand::ClassIndex: print_frame_class(lst, model, t.operand); break;
            case TypeOperand::NewOffset:
                out_lit(lst.out, "uninitialized(");
                print_code_position(lst, t.operand);
                out_char(lst.out, ')');
                break;
        }
    }
}

void print_locals_and_stack(Listing& lst, const ClassModel* model, const StackFrame& f) {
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
    FrameCursor frames;
    if (!open_frames(a, FrameTable::StackMapTable, frames)) return print_raw_attribute(lst, a, indent);
    StackFrame f;
    for (uint32_t k = 1; next_frame(frames, f); ++k) {
        print_frame_start(lst, indent, k, f.offset);
        // The diff form names the frame's position only: the delta from the
        // frame before changes with any instruction inserted between them.
        if (lst.style->frame_deltas) {
            out_lit(lst.out, " (delta ");
            out_u(lst.out, f.delta);
            out_char(lst.out, ')');
        }
        out_lit(lst.out, ": ");
        out_str(lst.out, f.kind->name);
        switch (f.kind->layout) {
            case FrameLayout::Same: break;
            case FrameLayout::SameStack1:
            case FrameLayout::DeltaStack1:
                out_lit(lst.out, " stack ");
                print_types(lst, model, f.stack);
                break;
            case FrameLayout::Delta:
                if (f.chopped > 0) {
                    out_char(lst.out, ' ');
                    out_u(lst.out, f.chopped);
                }
                break;
            case FrameLayout::DeltaAppend:
                out_char(lst.out, ' ');
                print_types(lst, model, f.locals);
                break;
            case FrameLayout::Full: print_locals_and_stack(lst, model, f); break;
        }
        out_char(lst.out, '\n');
    }
}

void decode_stack_map(Listing& lst, const ClassModel* model, const AttributeRecord* a, const char* indent) {
    FrameCursor frames;
    if (!open_frames(a, FrameTable::StackMap, frames)) return print_raw_attribute(lst, a, indent);
    StackFrame f;
    for (uint32_t k = 1; next_frame(frames, f); ++k) {
        print_frame_start(lst, indent, k, f.offset);
        out_char(lst.out, ':');
        print_locals_and_stack(lst, model, f);
        out_char(lst.out, '\n');
    }
}

// This file's rows of the decoder table (listing/attributes/decoders.cpp).
constexpr DecoderRow kFrameDecoders[] = {
    {"StackMapTable", decode_stack_map_table, true},
    {"StackMap", decode_stack_map, true},
};

std::span<const DecoderRow> frame_decoders() { return kFrameDecoders; }
