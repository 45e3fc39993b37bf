// The stack map view (listing/attributes/frame_layout.h) on tables assembled
// by hand: which layouts it accepts, and the frame records it yields, each
// written out from the bytes. A record is traced as
//   <kind>@<offset>/<delta> [-<chopped>] L[<types>] S[<types>]
// with the kind "old" for a StackMap frame and the types as
// top int float double long null this obj#N new@N.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "class_builder.h"
#include "listing/attributes/frame_layout.h"

namespace {

std::string types_trace(const VerificationTypes& list) {
    std::string s;
    VerificationTypeCursor types = frame_types(list);
    VerificationType t;
    while (next_verification_type(types, t)) {
        if (!s.empty()) s += ' ';
        if (t.tag->operand == TypeOperand::ClassIndex)
            s += "obj#" + std::to_string(t.operand);
        else if (t.tag->operand == TypeOperand::NewOffset)
            s += "new@" + std::to_string(t.operand);
        else
            s += std::string(t.tag->name) == "uninitialized this" ? "this" : t.tag->name;
    }
    return s;
}

// The frames the view yields, one trace each, or "rejected".
std::string frames_trace(const std::vector<uint8_t>& bytes, FrameTable table) {
    // A block of exactly the attribute's bytes, so that a read past them is
    // one the sanitizer build reports.
    std::vector<uint8_t> exact(bytes);
    exact.shrink_to_fit();
    AttributeRecord a{nullptr, static_cast<uint32_t>(exact.size()), exact.data()};
    FrameCursor frames;
    if (!open_frames(&a, table, frames)) return "rejected";
    std::string s;
    StackFrame f;
    while (next_frame(frames, f)) {
        s += f.kind != nullptr ? f.kind->name : "old";
        s += "@" + std::to_string(f.offset) + "/" + std::to_string(f.delta);
        if (f.chopped > 0) s += " -" + std::to_string(f.chopped);
        s += " L[" + types_trace(f.locals) + "] S[" + types_trace(f.stack) + "]\n";
    }
    return s;
}

struct Case {
    const char* what;
    FrameTable table;
    Bytes bytes;
    const char* frames;  // the traces, or "rejected"
};

constexpr FrameTable kTable = FrameTable::StackMapTable;
constexpr FrameTable kOld = FrameTable::StackMap;

// Accepted tables, each with every frame kind or verification type it names.
const Case kAccepted[] = {
    {"every frame kind at the bounds of its types", kTable,
     Bytes()
         .u2(11)
         .u1(0)   // same, delta 0
         .u1(63)  // same, delta 63
         .u1(64)
         .u1(1)  // same_locals_1_stack_item, delta 0, int
         .u1(127)
         .u1(0)  // same_locals_1_stack_item, delta 63, top
         .u1(247)
         .u2(0x0102)
         .u1(7)
         .u2(9)  // same_locals_1_stack_item_extended, Object #9
         .u1(248)
         .u2(4)  // chop 3
         .u1(250)
         .u2(5)  // chop 1
         .u1(251)
         .u2(6)  // same_extended
         .u1(252)
         .u2(7)
         .u1(2)  // append 1: float
         .u1(254)
         .u2(8)
         .u1(3)
         .u1(4)
         .u1(5)  // append 3: double long null
         .u1(255)
         .u2(9)
         .u2(2)
         .u1(6)
         .u1(7)
         .u2(0x1234)
         .u2(1)
         .u1(8)
         .u2(0x0010),  // full
     "same@0/0 L[] S[]\n"
     "same@64/63 L[] S[]\n"
     "same_locals_1_stack_item@65/0 L[] S[int]\n"
     "same_locals_1_stack_item@129/63 L[] S[top]\n"
     "same_locals_1_stack_item_extended@388/258 L[] S[obj#9]\n"
     "chop@393/4 -3 L[] S[]\n"
     "chop@399/5 -1 L[] S[]\n"
     "same_extended@406/6 L[] S[]\n"
     "append@414/7 L[float] S[]\n"
     "append@423/8 L[double long null] S[]\n"
     "full@433/9 L[this obj#4660] S[new@16]\n"},
    {"no frames", kTable, Bytes().u2(0), ""},
    {"a full frame with nothing in it", kTable, Bytes().u2(1).u1(255).u2(3).u2(0).u2(0), "full@3/3 L[] S[]\n"},
    // Every later offset is the one before + delta + 1, in 64 bits.
    {"offsets past 16 bits", kTable, Bytes().u2(3).u1(251).u2(0xFFFF).u1(251).u2(0xFFFF).u1(251).u2(0xFFFF),
     "same_extended@65535/65535 L[] S[]\nsame_extended@131071/65535 L[] S[]\nsame_extended@196607/65535 L[] S[]\n"},
    {"StackMap frames at their stored offsets", kOld,
     Bytes().u2(3).u2(8).u2(2).u1(1).u1(7).u2(12).u2(0).u2(3).u2(0).u2(1).u1(8).u2(0xFFFF).u2(20).u2(0).u2(0),
     "old@8/8 L[int obj#12] S[]\nold@3/3 L[] S[new@65535]\nold@20/20 L[] S[]\n"},
    {"StackMap with no frames", kOld, Bytes().u2(0), ""},
};

const Case kRejected[] = {
    {"nothing", kTable, Bytes(), "rejected"},
    {"half a count", kTable, Bytes().u1(0), "rejected"},
    {"StackMap: half a count", kOld, Bytes().u1(0), "rejected"},
    {"the count past the frames", kTable, Bytes().u2(3).u1(1).u1(2), "rejected"},
    {"StackMap: the count past the frames", kOld, Bytes().u2(2).u2(0).u2(0).u2(0), "rejected"},
    {"frame type 128", kTable, Bytes().u2(1).u1(128), "rejected"},
    {"frame type 246", kTable, Bytes().u2(1).u1(246).u2(0), "rejected"},
    {"verification tag 9", kTable, Bytes().u2(1).u1(64).u1(9), "rejected"},
    {"StackMap: verification tag 9 on the stack", kOld, Bytes().u2(1).u2(0).u2(0).u2(1).u1(9), "rejected"},
    {"a full frame's locals past the end", kTable, Bytes().u2(1).u1(255).u2(0).u2(3).u1(1).u1(1), "rejected"},
    {"an object type without its index", kTable, Bytes().u2(1).u1(64).u1(7).u1(0), "rejected"},
    {"an append frame one local short", kTable, Bytes().u2(1).u1(253).u2(0).u1(1), "rejected"},
};

}  // namespace

TEST(FrameLayout, AcceptedTables) {
    for (const Case& c : kAccepted) EXPECT_EQ(frames_trace(c.bytes.v, c.table), c.frames) << c.what;
}

TEST(FrameLayout, RejectedTables) {
    for (const Case& c : kRejected) EXPECT_EQ(frames_trace(c.bytes.v, c.table), c.frames) << c.what;
}

// Every accepted table cut anywhere inside its layout is rejected whole,
// the cut one byte short included; with a byte more it lists the same.
TEST(FrameLayout, CutTablesAreRejected) {
    for (const Case& c : kAccepted) {
        for (size_t n = 0; n < c.bytes.size(); ++n) {
            std::vector<uint8_t> cut(c.bytes.v.begin(), c.bytes.v.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_EQ(frames_trace(cut, c.table), "rejected") << c.what << ", cut to " << n << " bytes";
        }
        std::vector<uint8_t> longer = c.bytes.v;
        longer.push_back(0xEE);
        EXPECT_EQ(frames_trace(longer, c.table), c.frames) << c.what << ", a byte more";
    }
}
