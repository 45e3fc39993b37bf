// The decoders of Signature, LocalVariableTypeTable, Record and
// MethodParameters on attributes assembled by hand: each layout with its
// exact lines (worked out by hand), and the malformed variants: a layout that
// does not fit (dumped raw), indexes outside the pool or naming another kind
// of entry, and Records nested past the bound.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "class_builder.h"
#include "listing/attributes/decode.h"
#include "listing/listing.h"
#include "test_support.h"

namespace {

const std::string kSix(6, ' ');

std::string n(uint32_t v) { return std::to_string(v); }

std::vector<uint8_t> be(std::initializer_list<uint32_t> u2s) {
    Bytes b;
    for (uint32_t v : u2s) b.u2(v);
    return b.v;
}

// A class built by `b` with one attribute `name`; prints that attribute as
// the class's own (`on_class`) or as the only attribute of a field, at the
// indent "" (class) or six spaces (field), as the listing does.
struct OneAttribute {
    ClassBuilder b;
    uint16_t name;
    explicit OneAttribute(const char* attribute_name) { name = b.utf8(attribute_name); }
    std::string print(const std::vector<uint8_t>& data, bool on_class = true) {
        ClassBuilder copy = b;
        copy.this_class = copy.class_named("C");
        copy.super_class = copy.class_named("java/lang/Object");
        if (on_class) {
            copy.attributes = {AttrSpec{name, data}};
        } else {
            uint16_t field_name = copy.utf8("f"), descriptor = copy.utf8("Ljava/lang/Object;");
            copy.fields = {MemberSpec{0x0001, field_name, descriptor, {AttrSpec{name, data}}}};
        }
        ParsedClass c(copy.build(), PoolKinds::Extended);
        EXPECT_TRUE(c);
        if (!c) return "<refused>";
        return capture(
            [&](Listing& lst) {
                if (on_class)
                    print_attribute(lst, c.model, c->attributes, 0, "");
                else
                    print_attribute(lst, c.model, c->instance_fields[0].attributes, 0, kSix.c_str());
            },
            options_for(c.model));
    }
};

std::string header(const std::string& indent, const std::string& name) { return indent + "   1) " + name + "\n"; }

// The raw dump of up to 16 bytes under a header at `indent`: the offset, the
// bytes and two spaces after the eighth or the last of them.
std::string dump_line(const std::string& indent, const std::vector<uint8_t>& bytes) {
    std::string line = indent + kSix + "00000000:  ";
    for (size_t i = 0; i < bytes.size(); ++i) {
        char s[8];
        std::snprintf(s, sizeof s, "%02X ", bytes[i]);
        line += s;
        if (i == 7 || (i + 1 == bytes.size() && i < 7)) line += "  ";
    }
    return line + "\n";
}

}  // namespace

TEST(SignatureDecoders, Signature) {
    OneAttribute a("Signature");
    uint16_t enum_text = a.b.utf8("Ljava/lang/Enum<LE;>;");
    uint16_t method_text = a.b.utf8("<T:Ljava/lang/Object;>(TT;)V^TT;");
    uint16_t bad_text = a.b.utf8("Ljava/util/List<\t");
    uint16_t number = a.b.integer(5);
    uint16_t cls = a.b.class_named("p/Q");
    const std::string top = header("", "Signature");
    // The class's own: the class form first.
    EXPECT_EQ(a.print(be({enum_text})), top + kSix + "#" + n(enum_text) + "=Ljava/lang/Enum<LE;>;\n" + kSix +
                                            "Class: extends java.lang.Enum<E>\n");
    // A field's: a reference type.
    EXPECT_EQ(a.print(be({enum_text}), false), header(kSix, "Signature") + kSix + kSix + "#" + n(enum_text) +
                                                   "=Ljava/lang/Enum<LE;>;\n" + kSix + kSix +
                                                   "Type: java.lang.Enum<E>\n");
    EXPECT_EQ(a.print(be({method_text, 0xABCD})), top + kSix + "#" + n(method_text) +
                                                      "=<T:Ljava/lang/Object;>(TT;)V^TT;\n" + kSix +
                                                      "Method: <T extends java.lang.Object> void (T) throws T\n")
        << "bytes after the index are ignored";
    EXPECT_EQ(a.print(be({bad_text})),
              top + kSix + "#" + n(bad_text) + "=Ljava/util/List<\\t\n" + kSix + "Unparsed: Ljava/util/List<\\t\n");
    // No Utf8 entry: the index and the entry's own text, nothing read through.
    EXPECT_EQ(a.print(be({0})), top + kSix + "#0=(null)\n");
    EXPECT_EQ(a.print(be({0xFFF0})), top + kSix + "#65520=(null)\n") << "past the pool";
    EXPECT_EQ(a.print(be({number})), top + kSix + "#" + n(number) + "=\n");
    EXPECT_EQ(a.print(be({cls})), top + kSix + "#" + n(cls) + "=p/Q\n");
    // Too short: dumped.
    EXPECT_EQ(a.print({0x00}), top + kSix + "00000000:  00   \n");
}

TEST(SignatureDecoders, LocalVariableTypeTable) {
    OneAttribute a("LocalVariableTypeTable");
    uint16_t name = a.b.utf8("list");
    uint16_t list = a.b.utf8("Ljava/util/List<TT;>;");
    uint16_t primitive = a.b.utf8("I");
    uint16_t number = a.b.integer(1);
    const std::string top = header("", "LocalVariableTypeTable");
    const std::string row = kSix + "  ";
    EXPECT_EQ(a.print(be({4, 0,     10,     name,      list, 1,  //
                          5, 65535, name,   primitive, 2,        //
                          0, 0,     0,      number,    3,        //
                          7, 1,     0xFFF0, 0xFFF1,    65535})),
              top + row + "1) Pc=0-10, Name=#" + n(name) + "=list, Signature=#" + n(list) +
                  "=Ljava/util/List<TT;>;, Index=1, Type=java.util.List<T>\n" + row + "2) Pc=5-65540, Name=#" +
                  n(name) + "=list, Signature=#" + n(primitive) + "=I, Index=2, Unparsed=I\n" + row +
                  "3) Pc=0-0, Name=#0=(null), Signature=#" + n(number) + "=, Index=3\n" + row +
                  "4) Pc=7-8, Name=#65520=(null), Signature=#65521=(null), Index=65535\n");
    EXPECT_EQ(a.print(be({0})), top) << "no rows";
    EXPECT_EQ(a.print(be({1, 0, 10, name, list})), top + dump_line("", be({1, 0, 10, name, list})))
        << "a row past the end";
}

TEST(SignatureDecoders, Record) {
    OneAttribute a("Record");
    uint16_t first = a.b.utf8("first");
    uint16_t object = a.b.utf8("Ljava/lang/Object;");
    uint16_t count = a.b.utf8("count");
    uint16_t ints = a.b.utf8("[I");
    uint16_t signature = a.b.utf8("Signature");
    uint16_t type_a = a.b.utf8("TA;");
    uint16_t other = a.b.utf8("Other");
    uint16_t number = a.b.integer(2);
    Bytes body;
    body.u2(3);
    body.u2(first).u2(object).u2(2);
    body.u2(signature).u4(2).u2(type_a);
    body.u2(other).u4(3).u1(0xAA).u1(0xBB).u1(0xCC);
    body.u2(count).u2(ints).u2(0);
    body.u2(0).u2(number).u2(0);  // no name, a descriptor that is no Utf8 entry
    const std::string deeper = kSix + kSix;
    EXPECT_EQ(a.print(body.v), header("", "Record") + kSix + "  1) Name=#" + n(first) + "=first, Descriptor=#" +
                                   n(object) + "=Ljava/lang/Object;, Type=java.lang.Object\n" +
                                   header(kSix, "Signature") + deeper + "#" + n(type_a) + "=TA;\n" + deeper +
                                   "Type: A\n" + kSix + "   2) Other\n" + deeper + "00000000:  AA BB CC   \n" + kSix +
                                   "  2) Name=#" + n(count) + "=count, Descriptor=#" + n(ints) + "=[I, Type=int[]\n" +
                                   kSix + "  3) Name=#0=(null), Descriptor=#" + n(number) + "=\n");
    EXPECT_EQ(a.print(be({0})), header("", "Record")) << "no components";
    // The layout does not fit: dumped raw whole.
    const std::vector<std::vector<uint8_t>> not_fitting = {
        {},
        {0x00},
        be({1, first, object}),                                            // the attribute count is missing
        be({2, first, object, 0}),                                         // a second component is missing
        Bytes().u2(1).u2(first).u2(object).u2(1).u2(other).u4(3).u1(0).v,  // a nested length past the end
        Bytes().u2(1).u2(first).u2(object).u2(1).u2(other).u4(0xFFFFFFFF).v,
    };
    for (const std::vector<uint8_t>& bytes : not_fitting)
        EXPECT_EQ(a.print(bytes), header("", "Record") + (bytes.empty() ? "" : dump_line("", bytes)))
            << bytes.size() << " bytes";
}

// Records nested in record components: kAttributeNestingLimit are decoded,
// the next one is dumped raw whole, however deep the file goes.
TEST(SignatureDecoders, RecordNestingBound) {
    OneAttribute a("Record");
    uint16_t name = a.b.utf8("c");
    uint16_t descriptor = a.b.utf8("I");
    // The innermost Record has one component and no attributes; each one
    // around it has one component holding the next Record.
    Bytes inner;
    inner.u2(1).u2(name).u2(descriptor).u2(0);
    const int levels = kAttributeNestingLimit + 4;
    for (int i = 1; i < levels; ++i) {
        Bytes outer;
        outer.u2(1).u2(name).u2(descriptor).u2(1).u2(a.name).u4(static_cast<uint32_t>(inner.size())).raw(inner);
        inner = outer;
    }
    std::string listing = a.print(inner.v);
    // Level k (from 0) has its header at 6k columns; its component at 6k + 6.
    std::string expected;
    for (int k = 0; k < kAttributeNestingLimit; ++k) {
        std::string indent(static_cast<size_t>(6 * k), ' ');
        expected += header(indent, "Record") + indent + kSix + "  1) Name=#" + n(name) + "=c, Descriptor=#" +
                    n(descriptor) + "=I, Type=int\n";
    }
    std::string indent(static_cast<size_t>(6 * kAttributeNestingLimit), ' ');
    expected += header(indent, "Record") + indent + kSix + "00000000:  00 01 00 ";
    ASSERT_GE(listing.size(), expected.size());
    EXPECT_EQ(listing.substr(0, expected.size()), expected);
    EXPECT_EQ(listing.find("Type=int", expected.size()), std::string::npos) << "nothing decoded past the bound";
}

TEST(SignatureDecoders, MethodParameters) {
    OneAttribute a("MethodParameters");
    uint16_t x = a.b.utf8("x");
    uint16_t number = a.b.integer(3);
    Bytes body;
    body.u1(6);
    body.u2(x).u2(0x0010);
    body.u2(0).u2(0x8010);
    body.u2(x).u2(0x0000);
    body.u2(number).u2(0x0001);  // a bit without a word
    body.u2(0xFFF0).u2(0xFFFF);
    body.u2(x).u2(0x1000);
    const std::string top = header("", "MethodParameters");
    EXPECT_EQ(a.print(body.v), top + kSix + "  1) Name=#" + n(x) + "=x, Flags=0x0010 final\n" + kSix +
                                   "  2) Name=#0, Flags=0x8010 final mandated\n" + kSix + "  3) Name=#" + n(x) +
                                   "=x, Flags=0x0000\n" + kSix + "  4) Name=#" + n(number) + "=, Flags=0x0001\n" +
                                   kSix + "  5) Name=#65520=(null), Flags=0xFFFF final synthetic mandated\n" + kSix +
                                   "  6) Name=#" + n(x) + "=x, Flags=0x1000 synthetic\n");
    EXPECT_EQ(a.print({0x00}), top) << "no parameters";
    EXPECT_EQ(a.print({}), top) << "empty: dumped, nothing to dump";
    EXPECT_EQ(a.print({0x02, 0x00, 0x05, 0x00, 0x10}), top + kSix + "00000000:  02 00 05 00 10   \n")
        << "a parameter past the end";
}
