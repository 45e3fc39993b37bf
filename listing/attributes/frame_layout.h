// The stack map tables of a Code attribute as a view: StackMapTable (class
// version 50 and later) and StackMap (the older table that CLDC preverifiers
// write). open_frames checks the whole layout against the attribute's length
// before anything is yielded; then next_frame yields the frames one by one as
// records, and next_verification_type the types of a frame's locals and
// stack. Every read after open_frames lies within bytes it has checked.
//
// The layouts:
//   StackMapTable  u2 count, then per frame a u1 frame type and what that
//                  type carries (kFrameKinds): same (0-63),
//                  same_locals_1_stack_item (64-127),
//                  same_locals_1_stack_item_extended (247), chop (248-250),
//                  same_extended (251), append (252-254), full (255).
//   StackMap       u2 count, then per frame a u2 offset, a u2 count of locals
//                  and their types, a u2 count of stack items and theirs.
// A verification type is a u1 tag (0-8), the Object tag followed by a u2
// pool index and the Uninitialized tag by the u2 offset of its `new`.
//
// Not accepted: a frame type 128-246, a verification tag above 8, anything
// running past the end. Bytes after the last frame are ignored. Offsets are
// added up in 64 bits, so no count of frames or deltas can wrap them; they
// are yielded as the attribute gives them, not checked against the code.
#pragma once

#include <cstdint>

#include "classfile/model.h"

// What follows a verification tag.
enum class TypeOperand : uint8_t { None, ClassIndex, NewOffset };

// A verification tag: the word it shows as (nullptr for the two that show
// their operand) and its operand.
struct VerificationTag {
    const char* name;
    TypeOperand operand;
};

// One verification type as read: its row and its operand (the pool index of
// an object's class, the offset of an uninitialized value's `new`; 0 for the
// others).
struct VerificationType {
    const VerificationTag* tag;
    uint32_t operand;
};

// How a frame type continues after its type byte.
enum class FrameLayout : uint8_t {
    Same,         // delta in the type, nothing more
    SameStack1,   // delta in the type, one stack item
    DeltaStack1,  // u2 delta, one stack item
    Delta,        // u2 delta, nothing more (chop and same_extended)
    DeltaAppend,  // u2 delta, type - 251 locals
    Full,         // u2 delta, u2 locals and their types, u2 stack items and theirs
};

// The frame types of one kind of StackMapTable frame.
struct FrameKind {
    uint8_t first, last;
    const char* name;
    FrameLayout layout;
};

// A run of verification types that open_frames has checked: `count` types
// in `size` bytes from `start`.
struct VerificationTypes {
    const uint8_t* start = nullptr;
    uint32_t size = 0;
    uint32_t count = 0;
};

// Steps through such a run (frame_types).
struct VerificationTypeCursor {
    const uint8_t* p;
    const uint8_t* end;
    uint32_t left;
};
inline VerificationTypeCursor frame_types(const VerificationTypes& types) {
    return {types.start, types.start + types.size, types.count};
}
// The next type of the run; false after the last.
bool next_verification_type(VerificationTypeCursor& types, VerificationType& type);

// One frame of either table.
struct StackFrame {
    const FrameKind* kind = nullptr;  // StackMapTable only
    uint32_t type = 0;                // StackMapTable: the frame type
    uint32_t delta = 0;               // StackMapTable: the offset delta; StackMap: the offset
    uint64_t offset = 0;              // where the frame applies: the first at its delta, every
                                      // later one at the previous offset + delta + 1 (StackMap: as stored)
    uint32_t chopped = 0;             // chop: the number of locals dropped (251 - type)
    VerificationTypes locals;
    VerificationTypes stack;
};

enum class FrameTable : uint8_t { StackMapTable, StackMap };

// Where a walk over a table stands.
struct FrameCursor {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    uint32_t pos = 0;
    FrameTable table = FrameTable::StackMapTable;
    uint32_t count = 0;  // the frames the table holds
    uint32_t read = 0;   // the frames yielded so far
    uint64_t offset = 0;
};

// True, with `frames` before the first frame, when the attribute's count and
// every frame it counts lie within it as `table` lays them out.
bool open_frames(const AttributeRecord* attribute, FrameTable table, FrameCursor& frames);
// The next frame of a table that open_frames accepted; false after the last.
bool next_frame(FrameCursor& frames, StackFrame& frame);
