// The stack map view (frame_layout.h): one reader of a frame, run over the
// whole table once to check it and then frame by frame for the records.
#include "listing/attributes/frame_layout.h"

#include <array>

#include "classfile/reader.h"

namespace {

// By tag, 0 to 8; any higher tag does not fit.
constexpr VerificationTag kVerificationTags[] = {
    {"top", TypeOperand::None},
    {"int", TypeOperand::None},
    {"float", TypeOperand::None},
    {"double", TypeOperand::None},
    {"long", TypeOperand::None},
    {"null", TypeOperand::None},
    {"uninitialized this", TypeOperand::None},
    {nullptr, TypeOperand::ClassIndex},
    {nullptr, TypeOperand::NewOffset},
};
constexpr uint32_t kVerificationTagCount = sizeof kVerificationTags / sizeof kVerificationTags[0];

// Frame types 128 to 246 are in no row: such a frame does not fit.
constexpr FrameKind kFrameKinds[] = {
    {0, 63, "same", FrameLayout::Same},
    {64, 127, "same_locals_1_stack_item", FrameLayout::SameStack1},
    {247, 247, "same_locals_1_stack_item_extended", FrameLayout::DeltaStack1},
    {248, 250, "chop", FrameLayout::Delta},
    {251, 251, "same_extended", FrameLayout::Delta},
    {252, 254, "append", FrameLayout::DeltaAppend},
    {255, 255, "full", FrameLayout::Full},
};

constexpr uint8_t kNoKind = 0xFF;
// By frame type: the row of kFrameKinds that holds it, or kNoKind.
constexpr auto kKindOfType = [] {
    std::array<uint8_t, 256> rows{};
    rows.fill(kNoKind);
    for (uint8_t k = 0; k < sizeof kFrameKinds / sizeof kFrameKinds[0]; ++k)
        for (uint32_t type = kFrameKinds[k].first; type <= kFrameKinds[k].last; ++type) rows[type] = k;
    return rows;
}();

const FrameKind* frame_kind(uint32_t type) {
    uint8_t row = type < kKindOfType.size() ? kKindOfType[type] : kNoKind;
    return row != kNoKind ? &kFrameKinds[row] : nullptr;
}

// Reads `count` verification types; false (the reader failed) when one has an
// unknown tag or runs past the end.
bool read_types(ByteReader& r, uint32_t count, VerificationTypes& list) {
    const size_t from = r.pos;
    list.start = r.data + from;
    list.count = count;
    for (uint32_t i = 0; i < count && !r.failed; ++i) {
        uint32_t tag = r.u1();
        if (tag >= kVerificationTagCount) {
            r.failed = true;
            break;
        }
        if (kVerificationTags[tag].operand != TypeOperand::None) r.u2();
    }
    list.size = r.failed ? 0 : static_cast<uint32_t>(r.pos - from);
    return !r.failed;
}

bool read_table_frame(ByteReader& r, StackFrame& f) {
    f.type = r.u1();
    f.kind = frame_kind(f.type);
    if (r.failed || f.kind == nullptr) return false;
    switch (f.kind->layout) {
        case FrameLayout::Same: f.delta = f.type; return true;
        case FrameLayout::SameStack1: f.delta = f.type - 64; return read_types(r, 1, f.stack);
        case FrameLayout::DeltaStack1: f.delta = r.u2(); return read_types(r, 1, f.stack);
        case FrameLayout::Delta:
            f.delta = r.u2();
            f.chopped = f.type < 251 ? 251 - f.type : 0;
            return !r.failed;
        case FrameLayout::DeltaAppend: f.delta = r.u2(); return read_types(r, f.type - 251, f.locals);
        case FrameLayout::Full:
            f.delta = r.u2();
            if (!read_types(r, r.u2(), f.locals)) return false;
            return read_types(r, r.u2(), f.stack);
    }
    return false;
}

bool read_old_frame(ByteReader& r, StackFrame& f) {
    f.delta = r.u2();
    if (!read_types(r, r.u2(), f.locals)) return false;
    return read_types(r, r.u2(), f.stack);
}

// The one reader of a frame: at the cursor's place, then past it.
bool read_frame(FrameCursor& frames, StackFrame& frame) {
    if (frames.read >= frames.count) return false;
    ByteReader r(frames.data, frames.length);
    r.pos = frames.pos;
    frame = StackFrame{};
    bool ok = frames.table == FrameTable::StackMapTable ? read_table_frame(r, frame) : read_old_frame(r, frame);
    if (!ok || r.failed) return false;
    frames.pos = static_cast<uint32_t>(r.pos);
    ++frames.read;
    if (frames.table == FrameTable::StackMap)
        frames.offset = frame.delta;
    else
        frames.offset = frames.read == 1 ? frame.delta : frames.offset + frame.delta + 1;
    frame.offset = frames.offset;
    return true;
}

}  // namespace

bool next_verification_type(VerificationTypeCursor& types, VerificationType& type) {
    if (types.left == 0 || types.p >= types.end) return false;
    uint32_t tag = *types.p;
    if (tag >= kVerificationTagCount) return false;  // not in a run read_types checked
    type.tag = &kVerificationTags[tag];
    type.operand = 0;
    if (type.tag->operand != TypeOperand::None) {
        if (types.end - types.p < 3) return false;
        type.operand = u2_at(types.p + 1);
        types.p += 2;
    }
    ++types.p;
    --types.left;
    return true;
}

bool open_frames(const AttributeRecord* a, FrameTable table, FrameCursor& frames) {
    if (a->length < 2) return false;
    frames = FrameCursor{a->data, a->length, 2, table, u2_at(a->data), 0, 0};
    FrameCursor check = frames;
    StackFrame frame;
    while (check.read < check.count)
        if (!read_frame(check, frame)) return false;
    return true;
}

bool next_frame(FrameCursor& frames, StackFrame& frame) { return read_frame(frames, frame); }
