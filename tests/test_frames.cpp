// StackMapTable and StackMap as krelx decodes them, on attributes assembled
// by hand: every frame kind and verification type with the lines worked out
// from the bytes, the pool references of object types, and the malformed
// layouts that are dumped raw whole.
#include <gtest/gtest.h>

// g++ 12 reports a false -Wrestrict inside std::string's operator+ when it
// inlines "#" + std::to_string(...) + "..." (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include <string>
#include <vector>

#include "class_builder.h"
#include "listing/listing.h"
#include "test_support.h"

namespace {

const std::string kSix(6, ' ');

// A class whose only attribute is named `attribute_name`; print() lists that
// attribute with these bytes as krelx (or, with `extended` false, krel) does.
struct OneFrameAttribute {
    ClassBuilder b;
    uint16_t name;
    explicit OneFrameAttribute(const char* attribute_name) { name = b.utf8(attribute_name); }

    std::string print(const std::vector<uint8_t>& data, bool extended = true) const {
        ClassBuilder copy = b;
        copy.attributes = {AttrSpec{name, data, std::nullopt}};
        ParsedClass c(copy.build(), extended ? PoolKinds::Extended : PoolKinds::Classic);
        EXPECT_TRUE(c);
        if (!c) return "<refused>";
        return capture([&](Listing& lst) { print_attribute(lst, c.model, c->attributes, 0, ""); },
                       options_for(c.model));
    }
    // The raw dump of the same bytes, as the hex dump prints any attribute.
    std::string dumped(const std::vector<uint8_t>& data) const {
        AttributeRecord a{nullptr, static_cast<uint32_t>(data.size()), data.data()};
        return capture([&](Listing& lst) { print_raw_attribute(lst, &a, ""); });
    }
};

std::string header(const std::string& name) { return "   1) " + name + "\n"; }

std::string ref(uint16_t index, const std::string& text) { return "#" + std::to_string(index) + "=" + text; }

}  // namespace

// One attribute holding every frame kind, the bounds of the frame types that
// carry their delta, and every verification tag; each line worked out by hand.
TEST(Frames, EveryKindAndType) {
    OneFrameAttribute a("StackMapTable");
    uint16_t string = a.b.class_named("java/lang/String");
    uint16_t ints = a.b.class_named("[I");
    uint16_t names = a.b.class_named("[[Ljava/lang/String;");
    uint16_t nested = a.b.class_named("a/b/C$D");
    Bytes d;
    d.u2(12);
    d.u1(0);                            // same, delta 0: at 0
    d.u1(63);                           // same, delta 63: at 64
    d.u1(64).u1(1);                     // same_locals_1_stack_item, delta 0: at 65
    d.u1(127).u1(5);                    // delta 63: at 129
    d.u1(247).u2(300).u1(8).u2(12);     // delta 300: at 430
    d.u1(248).u2(1);                    // chop 3: at 432
    d.u1(250).u2(0);                    // chop 1: at 433
    d.u1(251).u2(65535);                // same_extended: at 65969
    d.u1(252).u2(2).u1(7).u2(string);   // append 1: at 65972
    d.u1(254).u2(4).u1(0).u1(2).u1(4);  // append 3: at 65977
    d.u1(255).u2(5).u2(4).u1(6).u1(3).u1(7).u2(ints).u1(7).u2(names).u2(2).u1(7).u2(nested).u1(7).u2(0);
    d.u1(255).u2(0).u2(0).u2(0);  // full, nothing in it: at 65984
    d.u1(0xEE);                   // after the layout: ignored
    const std::string s = kSix;
    EXPECT_EQ(a.print(d.v),
              header("StackMapTable") + s + "  1) at 0 (delta 0): same\n" + s + "  2) at 64 (delta 63): same\n" + s +
                  "  3) at 65 (delta 0): same_locals_1_stack_item stack int\n" + s +
                  "  4) at 129 (delta 63): same_locals_1_stack_item stack null\n" + s +
                  "  5) at 430 (delta 300): same_locals_1_stack_item_extended stack uninitialized(12)\n" + s +
                  "  6) at 432 (delta 1): chop 3\n" + s + "  7) at 433 (delta 0): chop 1\n" + s +
                  "  8) at 65969 (delta 65535): same_extended\n" + s + "  9) at 65972 (delta 2): append " +
                  ref(string, "java.lang.String") + "\n" + s + " 10) at 65977 (delta 4): append top, float, long\n" +
                  s + " 11) at 65983 (delta 5): full locals [uninitialized this, double, " + ref(ints, "int[]") + ", " +
                  ref(names, "java.lang.String[][]") + "] stack [" + ref(nested, "a.b.C$D") + ", #0=(null)]\n" + s +
                  " 12) at 65984 (delta 0): full locals [] stack []\n");
    // No frames at all, and krel's listing, which dumps the same bytes.
    EXPECT_EQ(a.print({0, 0}), header("StackMapTable"));
    EXPECT_EQ(a.print(d.v, false), header("StackMapTable") + a.dumped(d.v));
}

// Offsets add up past 16 bits without wrapping: 65535 frames of delta 65535
// would reach 65535 * 65537; two of them show the step.
TEST(Frames, OffsetsPastSixteenBits) {
    OneFrameAttribute a("StackMapTable");
    Bytes d;
    d.u2(3).u1(251).u2(65535).u1(251).u2(65535).u1(251).u2(65535);
    EXPECT_EQ(a.print(d.v), header("StackMapTable") + kSix + "  1) at 65535 (delta 65535): same_extended\n" + kSix +
                                "  2) at 131071 (delta 65535): same_extended\n" + kSix +
                                "  3) at 196607 (delta 65535): same_extended\n");
}

// What an object type's pool index names: a Class in source form; any other
// entry, an index past the pool or 0 as print_reference shows any entry.
TEST(Frames, ObjectTypeReferences) {
    OneFrameAttribute a("StackMapTable");
    uint16_t longs = a.b.class_named("[[J");
    uint16_t inner = a.b.class_named("p/Q$R");
    uint16_t controls = a.b.class_named("a\x01/b\\");
    uint16_t text = a.b.utf8("not/a/Class");
    uint16_t number = a.b.integer(7);
    uint16_t class_of_number = a.b.class_(number);
    uint16_t past = a.b.next_slot;
    struct Case {
        uint16_t index;
        std::string shown;
    } cases[] = {
        {longs, "long[][]"},   {inner, "p.Q$R"},   {controls, "a\\u0001.b\\\\"},  // escaped, then dotted
        {text, "not/a/Class"},                                                    // a Utf8: its own text, as stored
        {number, ""},                                                             // a number has no text
        {class_of_number, ""},                                                    // a Class naming a number
        {past, "(null)"},      {0xFFFF, "(null)"}, {0, "(null)"},
    };
    for (const Case& c : cases) {
        Bytes d;
        d.u2(1).u1(64 + 5).u1(7).u2(c.index);
        EXPECT_EQ(a.print(d.v), header("StackMapTable") + kSix +
                                    "  1) at 5 (delta 5): same_locals_1_stack_item stack " + ref(c.index, c.shown) +
                                    "\n")
            << "index " << c.index;
    }
}

// Layouts that do not fit: the whole attribute is dumped, nothing decoded.
TEST(Frames, TableThatDoesNotFitIsDumped) {
    OneFrameAttribute a("StackMapTable");
    const std::vector<std::vector<uint8_t>> cases = {
        {},           // no count
        {0x00},       // half a count
        {0, 1},       // a frame counted, none there
        {0, 2, 0},    // two counted, one there
        {0, 1, 128},  // the reserved frame types
        {0, 1, 200},
        {0, 1, 246},
        {0, 1, 64},     // its stack item missing
        {0, 1, 64, 9},  // a tag past the last one
        {0, 1, 64, 0xFF},
        {0, 1, 64, 7, 0},                        // half a pool index
        {0, 1, 64, 8, 0},                        // half a new's offset
        {0, 1, 247, 0},                          // half a delta
        {0, 1, 248},                             // chop without its delta
        {0, 1, 252, 0, 0},                       // append without its local
        {0, 1, 254, 0, 0, 1, 1},                 // two of three locals
        {0, 1, 255, 0, 0, 0, 2, 1},              // full: one of two locals
        {0, 1, 255, 0, 0, 0, 0},                 // full: no stack count
        {0, 1, 255, 0, 0, 0, 0, 0xFF, 0xFF, 1},  // full: 65535 stack items
        {0, 2, 0, 255, 0, 0, 0, 1, 9, 0, 0},     // the second frame's tag
    };
    for (const std::vector<uint8_t>& d : cases)
        EXPECT_EQ(a.print(d), header("StackMapTable") + a.dumped(d)) << "case of " << d.size() << " bytes";
}

// The older table: absolute offsets, whole frames, the same types.
TEST(Frames, StackMap) {
    OneFrameAttribute a("StackMap");
    uint16_t self = a.b.class_named("Demo");
    uint16_t objects = a.b.class_named("[Ljava/lang/Object;");
    Bytes d;
    d.u2(4);
    d.u2(0).u2(2).u1(7).u2(self).u1(1).u2(0);            // at 0
    d.u2(17).u2(1).u1(6).u2(2).u1(8).u2(3).u1(8).u2(3);  // at 17
    d.u2(9).u2(0).u2(1).u1(4);                           // at 9: kept as stored
    d.u2(65535).u2(3).u1(0).u1(2).u1(7).u2(objects).u2(1).u1(5);
    EXPECT_EQ(a.print(d.v),
              header("StackMap") + kSix + "  1) at 0: locals [" + ref(self, "Demo") + ", int] stack []\n" + kSix +
                  "  2) at 17: locals [uninitialized this] stack [uninitialized(3), uninitialized(3)]\n" + kSix +
                  "  3) at 9: locals [] stack [long]\n" + kSix + "  4) at 65535: locals [top, float, " +
                  ref(objects, "java.lang.Object[]") + "] stack [null]\n");
    EXPECT_EQ(a.print({0, 0, 0xAB}), header("StackMap")) << "no frames, a byte after";
    EXPECT_EQ(a.print(d.v, false), header("StackMap") + a.dumped(d.v)) << "krel dumps it";

    const std::vector<std::vector<uint8_t>> dumped = {
        {0},                          // half a count
        {0, 1, 0, 0},                 // no count of locals
        {0, 1, 0, 0, 0, 0},           // no count of stack items
        {0, 1, 0, 0, 0, 1, 9, 0, 0},  // a tag past the last one
        {0, 1, 0, 0, 0, 1, 7, 0},     // half a pool index
        {0, 1, 0, 0, 0, 0, 0, 2, 1},  // one of two stack items
        {0, 2, 0, 0, 0, 0, 0, 0},     // two counted, one there
    };
    for (const std::vector<uint8_t>& bytes : dumped)
        EXPECT_EQ(a.print(bytes), header("StackMap") + a.dumped(bytes)) << "case of " << bytes.size() << " bytes";
}

// A StackMap where a CLDC preverifier puts it: in the Code attribute of a
// method of an old class, listed whole by krelx at the nested indent.
TEST(Frames, StackMapInsideCode) {
    ClassBuilder b;
    b.major_version = 45;
    b.minor_version = 3;
    uint16_t self = b.class_named("Old");
    b.this_class = self;
    b.super_class = b.class_named("java/lang/Object");
    uint16_t code = b.utf8("Code");
    uint16_t stack_map = b.utf8("StackMap");
    uint16_t run = b.utf8("run");
    uint16_t descriptor = b.utf8("(I)V");
    // 0 iload_1; 1 ifeq +4; 4 iinc 1 -1 ... (the frames matter, not the code)
    std::vector<uint8_t> bytecode = {0x1B, 0x99, 0x00, 0x05, 0x00, 0xB1};
    Bytes frames;
    frames.u2(1).u2(5).u2(2).u1(7).u2(self).u1(1).u2(0);
    b.methods.push_back(MemberSpec{
        0x0001, run, descriptor, {AttrSpec{code, code_body(1, 2, bytecode, {}, {AttrSpec{stack_map, frames.v}})}}});
    ParsedClass c(b.build(), PoolKinds::Extended);
    ASSERT_TRUE(c);
    std::string listing = list_class(c.model);
    const std::string want = "               1) StackMap\n" + std::string(18, ' ') + "  1) at 5: locals [" +
                             ref(self, "Old") + ", int] stack []\n";
    EXPECT_NE(listing.find(want), std::string::npos) << listing;
}
