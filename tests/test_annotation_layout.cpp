// The annotation view (listing/attributes/annotation_layout.h) on attributes
// assembled by hand: which layouts it accepts, and the records it yields,
// each written out from the bytes. An item is traced as
//   @T(n  an annotation of type #T with n elements   N=  an element named #N
//   Bk Ck Dk Fk Ik Jk Sk Zk sk   a constant at #k    eT.N  an enum constant
//   cK    a class                [n  an array of n values
//   )     the end of an annotation, ]  of an array
//   Pp:n  parameter p with n annotations
//   T<type>{fields} [path]  a type annotation's target and path
// and, where a case asks for it, each item's position and depth after it
// ("I5:0/1").
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "class_builder.h"
#include "listing/attributes/annotation_layout.h"

namespace {

std::string n(uint32_t v) { return std::to_string(v); }

std::string target_trace(const TypeTarget& t) {
    std::string s = "{";
    switch (t.type->layout) {
        case TargetLayout::TypeParameter:
        case TargetLayout::FormalParameter:
        case TargetLayout::Supertype:
        case TargetLayout::Throws:
        case TargetLayout::Catch: s += "index=" + n(t.index); break;
        case TargetLayout::Bound: s += "index=" + n(t.index) + " bound=" + n(t.bound); break;
        case TargetLayout::LocalVariable:
            for (uint32_t k = 0; k < t.ranges.count; ++k) {
                LocalVariableRange r = local_variable_range(t.ranges, k);
                s += (k > 0 ? " " : "") + n(r.start) + "+" + n(r.length) + "#" + n(r.index);
            }
            break;
        case TargetLayout::Offset: s += "pc=" + n(t.offset); break;
        case TargetLayout::TypeArgument: s += "pc=" + n(t.offset) + " arg=" + n(t.type_argument); break;
        case TargetLayout::Empty: break;
    }
    return s + "}";
}

std::string item_trace(const AnnotationItem& item) {
    switch (item.kind) {
        case AnnotationItemKind::Annotation: return "@" + n(item.pool) + "(" + n(item.count);
        case AnnotationItemKind::Pair: return n(item.pool) + "=";
        case AnnotationItemKind::Constant: return item.tag->tag + n(item.pool);
        case AnnotationItemKind::Enum: return "e" + n(item.pool) + "." + n(item.enum_constant);
        case AnnotationItemKind::Class: return "c" + n(item.pool);
        case AnnotationItemKind::Array: return "[" + n(item.count);
        case AnnotationItemKind::End: return item.closes == AnnotationItemKind::Array ? "]" : ")";
        case AnnotationItemKind::Parameter: return "P" + n(item.position) + ":" + n(item.count);
        case AnnotationItemKind::TypeAnnotation: {
            char type[8];
            std::snprintf(type, sizeof type, "%02X", item.target.type->type);
            std::string s = std::string("T") + type + target_trace(item.target);
            for (uint32_t k = 0; k < item.path.length; ++k) {
                PathStep step = type_path_step(item.path, k);
                s += (k == 0 ? " [" : ",") + n(step.kind) + ":" + n(step.argument);
            }
            return item.path.length > 0 ? s + "]" : s;
        }
    }
    return "?";
}

// The items the view yields, separated by spaces, or "rejected".
std::string items_trace(const std::vector<uint8_t>& bytes, AnnotationLayout layout, bool places = false) {
    // A block of exactly the attribute's bytes, so that a read past them is
    // one the sanitizer build reports.
    std::vector<uint8_t> exact(bytes);
    exact.shrink_to_fit();
    AttributeRecord a{nullptr, static_cast<uint32_t>(exact.size()), exact.data()};
    AnnotationCursor items;
    if (!open_annotations(&a, layout, items)) return "rejected";
    std::string s;
    AnnotationItem item;
    while (next_annotation_item(items, item)) {
        if (!s.empty()) s += ' ';
        s += item_trace(item);
        if (places) s += ":" + n(item.position) + "/" + n(item.depth);
    }
    return s;
}

constexpr AnnotationLayout kPlain = AnnotationLayout::Annotations;
constexpr AnnotationLayout kParameters = AnnotationLayout::ParameterAnnotations;
constexpr AnnotationLayout kTyped = AnnotationLayout::TypeAnnotations;
constexpr AnnotationLayout kDefault = AnnotationLayout::DefaultValue;

struct Case {
    std::string what;
    AnnotationLayout layout;
    Bytes bytes;
    std::string items;  // the trace, or "rejected"
};

std::string repeated(const std::string& s, int count) {
    std::string r;
    for (int k = 0; k < count; ++k) r += s;
    return r;
}

// `levels` arrays of one value each around the int constant #1.
Bytes nested_arrays(int levels) {
    Bytes b;
    for (int k = 0; k < levels; ++k) b.u1('[').u2(1);
    return b.u1('I').u2(1);
}

// `levels` annotation values of type #2 with one element #3 each around the
// boolean constant #4.
Bytes nested_annotations(int levels) {
    Bytes b;
    for (int k = 0; k < levels; ++k) b.u1('@').u2(2).u2(1).u2(3);
    return b.u1('Z').u2(4);
}

// An annotation of type #50 without elements, ending a type annotation.
Bytes plain() { return Bytes().u2(50).u2(0); }

std::vector<Case> accepted() {
    return {
        {"an annotation without elements and one with a value of every tag", kPlain,
         Bytes()
             .u2(2)
             .u2(10)
             .u2(0)
             .u2(11)
             .u2(13)
             .u2(20)
             .u1('B')
             .u2(30)
             .u2(21)
             .u1('C')
             .u2(31)
             .u2(22)
             .u1('D')
             .u2(32)
             .u2(23)
             .u1('F')
             .u2(33)
             .u2(24)
             .u1('I')
             .u2(34)
             .u2(25)
             .u1('J')
             .u2(35)
             .u2(26)
             .u1('S')
             .u2(36)
             .u2(27)
             .u1('Z')
             .u2(37)
             .u2(28)
             .u1('s')
             .u2(38)
             .u2(29)
             .u1('e')
             .u2(39)
             .u2(40)
             .u2(41)
             .u1('c')
             .u2(42)
             .u2(43)
             .u1('@')
             .u2(44)
             .u2(0)
             .u2(45)
             .u1('[')
             .u2(0),
         "@10(0 ) @11(13 20= B30 21= C31 22= D32 23= F33 24= I34 25= J35 26= S36 27= Z37 28= s38 29= e39.40 "
         "41= c42 43= @44(0 ) 45= [0 ] )"},
        {"no annotations", kPlain, Bytes().u2(0), ""},
        {"AnnotationDefault: an array of the other tags", kDefault,
         Bytes().u1('[').u2(3).u1('e').u2(1).u2(2).u1('c').u2(3).u1('@').u2(4).u2(1).u2(5).u1('s').u2(6),
         "[3 e1.2 c3 @4(1 5= s6 ) ]"},
        {"AnnotationDefault: a constant alone", kDefault, Bytes().u1('J').u2(7), "J7"},
        {"parameters with and without annotations", kParameters,
         Bytes().u1(3).u2(1).u2(5).u2(0).u2(0).u2(2).u2(6).u2(1).u2(7).u1('I').u2(8).u2(9).u2(0),
         "P0:1 @5(0 ) P1:0 P2:2 @6(1 7= I8 ) @9(0 )"},
        {"no parameters", kParameters, Bytes().u1(0), ""},
        {"every target layout", kTyped,
         Bytes()
             .u2(10)
             .u1(0x00)
             .u1(2)
             .u1(0)
             .raw(plain())
             .u1(0x10)
             .u2(0xFFFF)
             .u1(0)
             .raw(plain())
             .u1(0x11)
             .u1(1)
             .u1(3)
             .u1(0)
             .raw(plain())
             .u1(0x14)
             .u1(0)
             .raw(plain())
             .u1(0x16)
             .u1(4)
             .u1(0)
             .raw(plain())
             .u1(0x17)
             .u2(5)
             .u1(0)
             .raw(plain())
             .u1(0x40)
             .u2(2)
             .u2(1)
             .u2(9)
             .u2(3)
             .u2(12)
             .u2(4)
             .u2(5)
             .u1(0)
             .raw(plain())
             .u1(0x42)
             .u2(6)
             .u1(0)
             .raw(plain())
             .u1(0x44)
             .u2(0x1234)
             .u1(0)
             .raw(plain())
             .u1(0x4B)
             .u2(77)
             .u1(2)
             .u1(0)
             .u2(50)
             .u2(1)
             .u2(51)
             .u1('I')
             .u2(52),
         "T00{index=2} @50(0 ) T10{index=65535} @50(0 ) T11{index=1 bound=3} @50(0 ) T14{} @50(0 ) "
         "T16{index=4} @50(0 ) T17{index=5} @50(0 ) T40{1+9#3 12+4#5} @50(0 ) T42{index=6} @50(0 ) "
         "T44{pc=4660} @50(0 ) T4B{pc=77 arg=2} @50(1 51= I52 )"},
        {"a type path of every step kind", kTyped,
         Bytes().u2(1).u1(0x13).u1(4).u1(0).u1(0).u1(1).u1(0).u1(2).u1(0).u1(3).u1(1).raw(plain()),
         "T13{} [0:0,1:0,2:0,3:1] @50(0 )"},
        {"a local variable target without ranges", kTyped, Bytes().u2(1).u1(0x41).u2(0).u1(0).raw(plain()),
         "T41{} @50(0 )"},
        // The default value is level 1: 63 arrays put the constant at 64.
        {"a value at level 64 through arrays", kDefault, nested_arrays(63),
         repeated("[1 ", 63) + "I1" + repeated(" ]", 63)},
        // An annotation's values are level 1: 63 annotation values around
        // the constant put it at 64.
        {"a value at level 64 through annotations", kPlain, Bytes().u2(1).u2(1).u2(1).u2(3).raw(nested_annotations(63)),
         "@1(1 3= " + repeated("@2(1 3= ", 63) + "Z4" + repeated(" )", 63) + " )"},
    };
}

const Case kRejected[] = {
    {"nothing", kPlain, Bytes(), "rejected"},
    {"AnnotationDefault: nothing", kDefault, Bytes(), "rejected"},
    {"parameters: nothing", kParameters, Bytes(), "rejected"},
    {"type annotations: half a count", kTyped, Bytes().u1(0), "rejected"},
    {"the count past the annotations", kPlain, Bytes().u2(2).u2(5).u2(0), "rejected"},
    {"the element count past the elements", kPlain, Bytes().u2(1).u2(5).u2(2).u2(6).u1('I').u2(7), "rejected"},
    {"the array count past the values", kDefault, Bytes().u1('[').u2(2).u1('I').u2(7), "rejected"},
    {"the parameter count past the parameters", kParameters, Bytes().u1(2).u2(0), "rejected"},
    {"an element value tag X", kPlain, Bytes().u2(1).u2(5).u2(1).u2(6).u1('X').u2(7), "rejected"},
    {"an element value tag 0", kDefault, Bytes().u1(0).u2(7), "rejected"},
    {"an element value tag V", kDefault, Bytes().u1('V').u2(7), "rejected"},
    {"target type 0x02", kTyped, Bytes().u2(1).u1(0x02).u1(0).u1(0).raw(plain()), "rejected"},
    {"target type 0x18", kTyped, Bytes().u2(1).u1(0x18).u1(0).raw(plain()), "rejected"},
    {"target type 0x4C", kTyped, Bytes().u2(1).u1(0x4C).u2(0).u1(0).u1(0).raw(plain()), "rejected"},
    {"a path step kind 4", kTyped, Bytes().u2(1).u1(0x13).u1(1).u1(4).u1(0).raw(plain()), "rejected"},
    {"the range count past the ranges", kTyped, Bytes().u2(1).u1(0x40).u2(2).u2(1).u2(2).u2(3).u1(0).raw(plain()),
     "rejected"},
    {"a value at level 65 through arrays", kDefault, nested_arrays(64), "rejected"},
    {"a value at level 65 through annotations", kPlain, Bytes().u2(1).u2(1).u2(1).u2(3).raw(nested_annotations(64)),
     "rejected"},
};

}  // namespace

TEST(AnnotationLayout, AcceptedAttributes) {
    for (const Case& c : accepted()) EXPECT_EQ(items_trace(c.bytes.v, c.layout), c.items) << c.what;
}

TEST(AnnotationLayout, RejectedAttributes) {
    for (const Case& c : kRejected) EXPECT_EQ(items_trace(c.bytes.v, c.layout), c.items) << c.what;
}

// Every accepted attribute cut anywhere inside its layout is rejected whole,
// the cut one byte short included; with a byte more it yields the same.
TEST(AnnotationLayout, CutAttributesAreRejected) {
    for (const Case& c : accepted()) {
        for (size_t k = 0; k < c.bytes.size(); ++k) {
            std::vector<uint8_t> cut(c.bytes.v.begin(), c.bytes.v.begin() + static_cast<std::ptrdiff_t>(k));
            EXPECT_EQ(items_trace(cut, c.layout), "rejected") << c.what << ", cut to " << k << " bytes";
        }
        std::vector<uint8_t> longer = c.bytes.v;
        longer.push_back(0xEE);
        EXPECT_EQ(items_trace(longer, c.layout), c.items) << c.what << ", a byte more";
    }
}

// Where each item stands: its place among the items of its level and how
// deep it is.
TEST(AnnotationLayout, PositionsAndDepths) {
    Bytes b =
        Bytes().u2(2).u2(5).u2(2).u2(6).u1('[').u2(2).u1('I').u2(7).u1('I').u2(8).u2(10).u1('Z').u2(11).u2(9).u2(0);
    EXPECT_EQ(items_trace(b.v, kPlain, true),
              "@5(2:0/0 6=:0/1 [2:0/1 I7:0/2 I8:1/2 ]:0/1 10=:1/1 Z11:0/1 ):0/0 @9(0:1/0 ):0/0");
    Bytes p = Bytes().u1(2).u2(0).u2(1).u2(5).u2(0);
    EXPECT_EQ(items_trace(p.v, kParameters, true), "P0:0:0/0 P1:1:1/0 @5(0:0/0 ):0/0");
}

// A walk over parameters left part way goes on from there, and one value
// is stepped over whole.
TEST(AnnotationLayout, SkippingAValue) {
    Bytes b = Bytes().u1(2).u2(1).u2(5).u2(1).u2(6).u1('[').u2(1).u1('@').u2(7).u2(0).u2(1).u2(8).u2(0);
    AttributeRecord a{nullptr, static_cast<uint32_t>(b.size()), b.v.data()};
    AnnotationCursor items;
    ASSERT_TRUE(open_annotations(&a, kParameters, items));
    EXPECT_EQ(items.parameters, 2u);
    AnnotationItem item;
    ASSERT_TRUE(next_annotation_item(items, item));
    EXPECT_EQ(item_trace(item), "P0:1");
    ASSERT_TRUE(next_annotation_item(items, item));
    EXPECT_EQ(item_trace(item), "@5(1");
    skip_annotation_value(items, item);
    EXPECT_EQ(items.parameter, 1u);
    ASSERT_TRUE(next_annotation_item(items, item));
    EXPECT_EQ(item_trace(item), "P1:1");
    ASSERT_TRUE(next_annotation_item(items, item));
    EXPECT_EQ(item_trace(item), "@8(0");
    ASSERT_TRUE(next_annotation_item(items, item));
    EXPECT_EQ(item_trace(item), ")");
    EXPECT_FALSE(next_annotation_item(items, item));
}
