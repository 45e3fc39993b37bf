// The seven attribute decoders, on attributes assembled by hand: each layout
// with its exact lines, and the malformed variants that are dumped raw.
#include <gtest/gtest.h>

// g++ 12 reports a false -Wrestrict inside std::string's operator+ when it
// inlines "#" + std::to_string(...) + "..." (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include <cstdio>
#include <string>
#include <vector>

#include "class_builder.h"
#include "listing/listing.h"
#include "test_support.h"

namespace {

// The listing steps in by six columns: a decoded body stands six to the right of its header's
// indent, and the attributes inside a method's Code stand at twelve. Most expectations below are
// sums of these two strings.
const std::string kSix(6, ' ');
const std::string kTwelve(12, ' ');

// Prints the first class attribute of the class that `b` builds, as if it
// stood at `indent`.
std::string print_first(const ClassBuilder& b, const std::string& indent, const ListingOptions& options) {
    // The whole class goes through the real parser, so the indexes in the attribute are resolved
    // against a real constant pool and not a mock.
    ParsedClass c(b.build());
    // EXPECT and not ASSERT, because ASSERT_TRUE can only return from a void function. The next
    // line does the early return, so a class the parser rejects never reaches c.model.
    EXPECT_TRUE(c);
    if (!c) return "<refused>";
    // The 0 is the position in the attribute list. The listing counts from one, which is why
    // nearly all headers here carry the number 1.
    return capture([&](Listing& lst) { print_attribute(lst, c.model, c->attributes, 0, indent.c_str()); }, options);
}
std::string print_first(const ClassBuilder& b, const std::string& indent, bool expand = true) {
    ListingOptions options;
    options.expand_attributes = expand;
    return print_first(b, indent, options);
}

// A class whose only attribute is `name` with these bytes.
struct OneAttribute {
    // Tests add their own pool entries here before printing. The attribute name is entered first,
    // in the constructor, so the entries a test adds come after it and have predictable indexes.
    ClassBuilder b;
    uint16_t name;
    explicit OneAttribute(const char* attribute_name) { name = b.utf8(attribute_name); }
    std::string print(const std::vector<uint8_t>& data, const std::string& indent = "", bool expand = true) {
        // Works on a copy, so b keeps only the pool and one test can print many variants. Entries
        // added to b between two calls are seen by the later call.
        ClassBuilder copy = b;
        copy.attributes = {AttrSpec{name, data, std::nullopt}};
        return print_first(copy, indent, expand);
    }
    // For options other than expand_attributes, such as the diff form. The parameter order differs
    // from print: options come before the indent.
    std::string print_with(const std::vector<uint8_t>& data, const ListingOptions& options,
                           const std::string& indent = "") {
        ClassBuilder copy = b;
        copy.attributes = {AttrSpec{name, data, std::nullopt}};
        return print_first(copy, indent, options);
    }
};

// The header line: the indent, the number in four columns, ") " and the name.
std::string header(const std::string& indent, unsigned number, const std::string& name) {
    // Four columns, so number 1 gives three spaces and "1) ". A 32-byte buffer holds even a
    // ten-digit number.
    char s[32];
    std::snprintf(s, sizeof s, "%4u) ", number);
    return indent + s + name + "\n";
}

// The line prefix of the bytecode listing.
std::string at(unsigned offset) {
    char s[64];
    // Fifteen spaces, five columns of offset and four spaces put the mnemonic at column 24. There
    // is no indent parameter, because the instruction lines stand at the same column at whatever
    // depth the Code attribute is.
    std::snprintf(s, sizeof s, "               %5u    ", offset);
    return s;
}

// Packs each value as two bytes, high byte first, the order class files use: be({2, 3}) is 00 02
// 00 03. Fields of one or four bytes need Bytes directly.
std::vector<uint8_t> be(std::initializer_list<uint32_t> u2s) {
    Bytes b;
    for (uint32_t v : u2s) b.u2(v);
    return b.v;
}

}  // namespace

TEST(Decoders, SourceFile) {
    OneAttribute a("SourceFile");
    uint16_t file = a.b.utf8("Hello.java");
    uint16_t number = a.b.integer(3);
    // The body is a single two-byte index to a Utf8 entry.
    std::vector<uint8_t> data = be({file});
    EXPECT_EQ(a.print(data), header("", 1, "SourceFile") + "      Hello.java\n");
    // Six spaces whatever the indent.
    EXPECT_EQ(a.print(data, kTwelve), header(kTwelve, 1, "SourceFile") + "      Hello.java\n");
    EXPECT_EQ(a.print(be({file, 0xABCD})), header("", 1, "SourceFile") + "      Hello.java\n") << "bytes after";
    // Three kinds of bad index differ in what they show. Index 0 and an index at or past
    // pool_count print "(null)", while a valid index to an entry of another kind prints an empty
    // text.
    EXPECT_EQ(a.print(be({0})), header("", 1, "SourceFile") + "      (null)\n");
    EXPECT_EQ(a.print(be({a.b.next_slot})), header("", 1, "SourceFile") + "      (null)\n") << "at pool_count";
    EXPECT_EQ(a.print(be({number})), header("", 1, "SourceFile") + "      \n") << "names a number";
    // One byte cannot hold the index, so the attribute falls back to the hex dump. A dump row
    // prints each byte with a space after it and adds two more spaces after the eighth column, or
    // at the end of a shorter row, hence the three spaces after 05.
    EXPECT_EQ(a.print({0x05}), header("", 1, "SourceFile") + "      00000000:  05   \n") << "one byte";
    // Too short as well, but a dump of no bytes prints no row, so only the header is left.
    EXPECT_EQ(a.print({}), header("", 1, "SourceFile")) << "empty";
}

TEST(Decoders, InnerClasses) {
    OneAttribute a("InnerClasses");
    uint16_t anon = a.b.class_named("Outer$1");
    uint16_t member = a.b.class_named("Outer$Member");
    uint16_t outer = a.b.class_named("Outer");
    uint16_t simple = a.b.utf8("Member");
    // A Long takes two pool slots, so next_slot below moves on by two. Its index serves as one
    // that is valid but names no class.
    uint16_t number = a.b.long_(7);
    const std::string open = kSix + "{INNERCLASS=";
    // A record is four two-byte values: inner class, outer class, inner name, flags. Index 0
    // prints as a bare "#0" with no "=". Flag 0x0008 (static) has no word in the output: 0x0008
    // gives an empty list and 0x0009 gives only "public".
    EXPECT_EQ(a.print(be({3, anon, 0, 0, 0x0000, member, outer, simple, 0x0008, member, outer, simple, 0x0009})),
              header("", 1, "InnerClasses") + open + "#" + std::to_string(anon) +
                  "=Outer$1, OUTERCLASS=#0, INNERNAME=#0, INNERFLAGS=}\n" + open + "#" + std::to_string(member) +
                  "=Outer$Member, OUTERCLASS=#" + std::to_string(outer) + "=Outer, INNERNAME=#" +
                  std::to_string(simple) + "=Member, INNERFLAGS=}\n" + open + "#" + std::to_string(member) +
                  "=Outer$Member, OUTERCLASS=#" + std::to_string(outer) + "=Outer, INNERNAME=#" +
                  std::to_string(simple) + "=Member, INNERFLAGS=public}\n");
    // 0x0611 is 0x0001 + 0x0010 + 0x0200 + 0x0400, which gives the four words in the order of
    // their bits. The record stands at the indent plus six columns.
    EXPECT_EQ(a.print(be({1, member, 0, 0, 0x0611}), kSix),
              header(kSix, 1, "InnerClasses") + kSix + kSix + "{INNERCLASS=#" + std::to_string(member) +
                  "=Outer$Member, OUTERCLASS=#0, INNERNAME=#0, INNERFLAGS=public final interface abstract}\n");
    EXPECT_EQ(a.print(be({0})), header("", 1, "InnerClasses")) << "no records";
    // Read after all entries are added, so it is the first index outside the pool. An entry added
    // later would take this slot and make the index valid.
    uint32_t past = a.b.next_slot;
    EXPECT_EQ(a.print(be({1, past, number, 0xFFFF, 0})),
              header("", 1, "InnerClasses") + open + "#" + std::to_string(past) + "=(null), OUTERCLASS=#" +
                  std::to_string(number) + "=, INNERNAME=#65535=(null), INNERFLAGS=}\n")
        << "indexes past the pool and naming a number";
    // The dump below spells out the bytes 00 03, so the index has to be 3: the attribute name is
    // slot 1, the text "Outer$1" slot 2 and the Class entry slot 3.
    ASSERT_EQ(anon, 3);
    // Two records need 2 + 2 * 8 = 18 bytes and only 10 are there. The complete first record is
    // not decoded either: the count is held against the size before any record is printed.
    EXPECT_EQ(a.print(be({2, anon, 0, 0, 0})),
              header("", 1, "InnerClasses") + "      00000000:  00 02 00 03 00 00 00 00   00 00 \n")
        << "count past the end";
}

TEST(Decoders, Exceptions) {
    OneAttribute a("Exceptions");
    uint16_t io = a.b.class_named("java/io/IOException");
    uint16_t bad = a.b.class_named("BadThing");
    std::string ios = std::to_string(io), bads = std::to_string(bad);
    EXPECT_EQ(a.print(be({2, io, bad}), kSix), header(kSix, 1, "Exceptions") + kSix + kSix + "1) #" + ios +
                                                   "=java/io/IOException\n" + kSix + kSix + "2) #" + bads +
                                                   "=BadThing\n");
    // Index 0 shows as "#0" alone, the same as in InnerClasses, and the row keeps its number.
    EXPECT_EQ(a.print(be({1, 0})), header("", 1, "Exceptions") + kSix + "1) #0\n") << "index 0";
    EXPECT_EQ(a.print(be({0})), header("", 1, "Exceptions")) << "none";
    // Guards the literal 00 03 in the next expectation, as the pool order decides this index.
    ASSERT_EQ(io, 3);
    // A count of 2 needs six bytes and the data has four, so the valid first index is dumped along
    // with the rest.
    EXPECT_EQ(a.print(be({2, io})), header("", 1, "Exceptions") + "      00000000:  00 02 00 03   \n")
        << "count past the end";
}

TEST(Decoders, ConstantValue) {
    OneAttribute a("ConstantValue");
    uint16_t i = a.b.integer(-7);
    uint16_t f = a.b.float_(0.5f);
    uint16_t l = a.b.long_(-5);
    uint16_t d = a.b.double_(2.5);
    // C3 A9 is the two-byte UTF-8 form of U+00E9. The listing is expected to show it as the single
    // byte E9.
    uint16_t text = a.b.utf8("h\xc3\xa9llo/x");
    uint16_t s = a.b.string(text);
    uint16_t s_of_number = a.b.string(i);
    uint16_t s_of_zero = a.b.string(0);
    // The inner call adds the Class entry first and the String takes the slot right after it. The
    // expected text relies on this when it names the class as s_of_class - 1.
    uint16_t s_of_class = a.b.string(a.b.class_named("a/B"));
    uint16_t cls = a.b.class_named("java/lang/String");
    uint16_t past = a.b.next_slot;
    struct Case {
        const char* what;
        uint16_t index;
        std::string shown;
    };
    // A String shows the index it refers to and the text found there, and keeps the "=" when that
    // text is empty. Unlike the class indexes in InnerClasses and Exceptions, slot 0 here reads
    // "#0=(null)". Entries that cannot be a constant value, and indexes outside the pool, still
    // produce a line, made up of the indent alone.
    const Case cases[] = {
        {"Integer", i, "-7"},
        {"Float", f, "0.5"},
        {"Long", l, "-5"},
        {"second slot of a Long", static_cast<uint16_t>(l + 1), "-1"},
        {"Double", d, "2.5"},
        {"String: decoded, no quotes", s, "#" + std::to_string(text) + "=h\xe9llo/x"},
        {"String naming an Integer", s_of_number, "#" + std::to_string(i) + "="},
        {"String naming slot 0", s_of_zero, "#0=(null)"},
        {"String naming a Class", s_of_class, "#" + std::to_string(s_of_class - 1) + "=a/B"},
        {"Class", cls, ""},
        {"Utf8", text, ""},
        {"index 0", 0, ""},
        {"index at pool_count", past, ""},
    };
    // One pool serves all cases; only the two-byte index in the attribute changes.
    for (const Case& c : cases)
        EXPECT_EQ(a.print(be({c.index}), kSix), header(kSix, 1, "ConstantValue") + kSix + kSix + c.shown + "\n")
            << c.what;
    EXPECT_EQ(a.print({}), header("", 1, "ConstantValue")) << "empty: dumped, nothing to dump";
}

TEST(Decoders, LineNumberTable) {
    OneAttribute a("LineNumberTable");
    // Rows are pairs of start position and line number after a two-byte count. The row number
    // takes three columns, so row 1 starts with two spaces after the six of the body. 65535 checks
    // that lines are read as unsigned.
    EXPECT_EQ(a.print(be({3, 0, 7, 4, 8, 1000, 65535})), header("", 1, "LineNumberTable") +
                                                             "        1) Pc=0, Line=7\n        2) Pc=4, Line=8\n" +
                                                             "        3) Pc=1000, Line=65535\n");
    // Eighteen spaces are the indent of twelve plus the six of the body; the row number's own
    // padding follows.
    EXPECT_EQ(a.print(be({1, 2, 3}), kTwelve),
              header(kTwelve, 1, "LineNumberTable") + std::string(18, ' ') + "  1) Pc=2, Line=3\n");
    // 65535 rows would need 2 + 65535 * 4 bytes. With six bytes present the whole attribute is
    // dumped, though one full row could be read.
    EXPECT_EQ(a.print(be({0xFFFF, 1, 2})), header("", 1, "LineNumberTable") + "      00000000:  FF FF 00 01 00 02   \n")
        << "count past the end";
}

// In the diff form the rows of the table's smallest line show it, every
// other row its distance from that line, wherever the rows stand (as the
// manual page says); outside a Code attribute positions stay numbers, and
// the row numbers are blanked.
// In the diff form each line is a step from the row before; the first row of
// a table is its own start (+0). The header is marked, not numbered, and the
// first row stands on its line.
TEST(Decoders, LineNumberTableInTheDiffFormIsInSteps) {
    OneAttribute a("LineNumberTable");
    ListingOptions diff;
    diff.diff_form = true;
    std::string listed = a.print_with(be({3, 0, 15, 4, 14, 9, 20}), diff);
    // Later rows start at column 11: six for the body and five left blank where "  2) " would
    // stand. Pc values stay absolute.
    EXPECT_EQ(listed, std::string("    * LineNumberTable  Pc=0, Line=+0\n") + "           Pc=4, Line=-1\n" +
                          "           Pc=9, Line=+6\n");
}

// The diff form's header line carries the first line of the body, and only
// that: an attribute with no body keeps its header line to itself (a raw
// dump of no bytes among them), and the rest of a longer body stays on the
// lines below at its own indent.
TEST(Decoders, DiffFormHeaderLineCarriesTheFirstBodyLine) {
    ListingOptions diff;
    diff.diff_form = true;
    // Seventeen bytes are one more than a dump row holds, the smallest body that needs a second
    // line. That line starts at offset 00000010, which is 16.
    std::vector<uint8_t> seventeen;
    for (uint8_t i = 0; i < 17; ++i) seventeen.push_back(i);
    const struct {
        std::vector<uint8_t> data;
        std::string want;
    } cases[] = {
        {{}, "    * Unknown\n"},
        {{1, 2, 3}, "    * Unknown  00000000:  01 02 03   \n"},
        {seventeen,
         "    * Unknown  00000000:  00 01 02 03 04 05 06 07   08 09 0A 0B 0C 0D 0E 0F \n      00000010:  10   \n"},
    };
    // A name with no decoder, so its body is always a raw dump and the cases differ only in how
    // many lines they print.
    OneAttribute a("Unknown");
    for (const auto& c : cases) EXPECT_EQ(a.print_with(c.data, diff), c.want);
    // Two attributes of no body, one after the other: each on its own line.
    ClassBuilder b;
    uint16_t name = b.utf8("Unknown");
    // Both attributes share one name entry. The first has no body, so its header line has to be
    // ended before the second header starts.
    b.attributes = {AttrSpec{name, {}, std::nullopt}, AttrSpec{name, {7}, std::nullopt}};
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    // Both calls write to the same Listing, since a header line left open by the first could only
    // show up in the second call's output.
    std::string both = capture(
        [&](Listing& lst) {
            for (int32_t i = 0; i < 2; ++i) print_attribute(lst, c.model, c->attributes, i, "");
        },
        diff);
    EXPECT_EQ(both, "    * Unknown\n    * Unknown  00000000:  07   \n");
}

TEST(Decoders, LocalVariableTable) {
    OneAttribute a("LocalVariableTable");
    uint16_t name = a.b.utf8("count");
    uint16_t descriptor = a.b.utf8("I");
    uint16_t number = a.b.integer(9);
    std::string ns = std::to_string(name), ds = std::to_string(descriptor), nums = std::to_string(number);
    // A record is start, length, name, descriptor and index, and the listing shows the end
    // position instead of the length: 4 and 10 become Pc=4-14. Name index 0 reads "#0=(null)"
    // here, where InnerClasses prints only "#0".
    EXPECT_EQ(a.print(be({2, 4, 10, name, descriptor, 1, 0, 65535, 0, a.b.next_slot, 65535}), kSix),
              header(kSix, 1, "LocalVariableTable") + kSix + kSix + "  1) Pc=4-14, Name=#" + ns +
                  "=count, Descriptor=#" + ds + "=I, Index=1\n" + kSix + kSix +
                  "  2) Pc=0-65535, Name=#0=(null), Descriptor=#" + std::to_string(a.b.next_slot) +
                  "=(null), Index=65535\n");
    EXPECT_EQ(a.print(be({1, 0, 1, number, number, 0})), header("", 1, "LocalVariableTable") +
                                                             "        1) Pc=0-1, Name=#" + nums + "=, Descriptor=#" +
                                                             nums + "=, Index=0\n")
        << "indexes naming a number";
    // One record needs 2 + 10 = 12 bytes. This one has 11, as the last field lacks its low byte.
    std::vector<uint8_t> short_record = be({1, 0, 1, name, descriptor});
    short_record.push_back(0);
    EXPECT_EQ(
        a.print(short_record), header("", 1, "LocalVariableTable") + "      00000000:  00 01 00 00 00 01 00 " +
                                   [&] {
                                       char s[32];
                                       // The two indexes are printed through %02X, not written
                                       // out, so the expectation follows the pool. It takes their
                                       // high bytes to be 00, which holds for a pool this small.
                                       // The gap after the eighth byte falls right after the name
                                       // index.
                                       std::snprintf(s, sizeof s, "%02X   00 %02X 00 \n", name, descriptor);
                                       return std::string(s);
                                   }())
        << "nine bytes of record";
}

namespace {

// A class with one method whose Code attribute is `code`, plus the names of
// the attributes that go inside it.
struct CodeClass {
    // Nested attributes refer to their names by index, so every name a test needs has to be in
    // this pool before its Code bytes are assembled.
    ClassBuilder b;
    uint16_t code_name, lines_name, locals_name, other_name, exception_class, integer;
    CodeClass() {
        code_name = b.utf8("Code");
        lines_name = b.utf8("LineNumberTable");
        locals_name = b.utf8("LocalVariableTable");
        // No decoder handles this name in these tests, so its content shows as a raw dump between
        // decoded neighbours.
        other_name = b.utf8("StackMapTable");
        exception_class = b.class_named("java/lang/Exception");
        // An entry that is not text, for a nested attribute whose name index points at the wrong
        // kind.
        integer = b.integer(1);
    }
    // The method's attribute list as print_method prints it (6 spaces).
    std::string print(const std::vector<uint8_t>& data, bool expand = true) {
        ClassBuilder copy = b;
        copy.attributes = {AttrSpec{code_name, data, std::nullopt}};
        return print_first(copy, kSix, expand);
    }
};

const std::string kMethodBody = kSix + kSix;  // method indent + six spaces

// The three lines that open a decoded Code body, for a Code attribute that stands directly in a
// method. A nested one is indented further, so its test writes these lines out itself.
std::string limits(unsigned stack, unsigned locals, unsigned length) {
    return kMethodBody + "Maximum Operand Stack:    " + std::to_string(stack) + "\n" + kMethodBody +
           "Local variables count:    " + std::to_string(locals) + "\n" + kMethodBody +
           "Code (length=" + std::to_string(length) + "):\n";
}

}  // namespace

TEST(Decoders, CodeWithExceptionsAndNestedAttributes) {
    CodeClass c;
    std::vector<uint8_t> code = {0x2A, 0xB1, 0x4C, 0xB1};  // aload_0, return, astore_1, return
    // The arguments are stack, locals, code bytes, exception rows (start, end, handler, type) and
    // nested attributes. Catch type 0, which catches everything, has no class to name and prints
    // as "#0".
    std::vector<uint8_t> data =
        code_body(2, 3, code, {{0, 2, 2, 0}, {0, 1, 2, c.exception_class}},
                  {AttrSpec{c.lines_name, be({2, 0, 5, 2, 6}), std::nullopt},
                   AttrSpec{c.other_name, {0x00, 0x01, 0xFF}, std::nullopt},
                   AttrSpec{c.locals_name, be({1, 0, 4, c.lines_name, c.other_name, 0}), std::nullopt}});
    // The output follows the order of the bytes: limits, instructions, exception table, nested
    // attributes. Nested attributes are numbered from 1 again, with headers at twelve columns and
    // bodies at eighteen. The variable's name and descriptor borrow two attribute names, as any
    // Utf8 entry will do.
    std::string expected =
        header(kSix, 1, "Code") + limits(2, 3, 4) + at(0) + "aload_0\n" + at(1) + "return\n" + at(2) + "astore_1\n" +
        at(3) + "return\n" + kMethodBody + "Exception table:\n" + kMethodBody + "   1) Pc=0-2, HandlerPc=2, Type=#0\n" +
        kMethodBody + "   2) Pc=0-1, HandlerPc=2, Type=#" + std::to_string(c.exception_class) +
        "=java/lang/Exception\n" + kMethodBody + "Attributes:\n" + header(kTwelve, 1, "LineNumberTable") +
        std::string(18, ' ') + "  1) Pc=0, Line=5\n" + std::string(18, ' ') + "  2) Pc=2, Line=6\n" +
        header(kTwelve, 2, "StackMapTable") + std::string(18, ' ') + "00000000:  00 01 FF   \n" +
        header(kTwelve, 3, "LocalVariableTable") + std::string(18, ' ') + "  1) Pc=0-4, Name=#" +
        std::to_string(c.lines_name) + "=LineNumberTable, Descriptor=#" + std::to_string(c.other_name) +
        "=StackMapTable, Index=0\n";
    EXPECT_EQ(c.print(data), expected);
}

TEST(Decoders, CodeWithoutExceptionsOrAttributes) {
    CodeClass c;
    // The "Exception table:" and "Attributes:" headings are left out when their counts are 0.
    EXPECT_EQ(c.print(code_body(0, 0, {0xB1})), header(kSix, 1, "Code") + limits(0, 0, 1) + at(0) + "return\n");
    // Code of length 0 is accepted and prints no instruction line. 65535 is the largest value the
    // two limits can hold.
    EXPECT_EQ(c.print(code_body(65535, 65535, {})), header(kSix, 1, "Code") + limits(65535, 65535, 0));
}

// The exception table and the nested attributes lie after L bytes of code,
// however far the listing got.
TEST(Decoders, CodeTablesAreFoundByTheCodeLength) {
    CodeClass c;
    std::vector<uint8_t> data =
        code_body(1, 1, {0x11, 0x01}, {{1, 2, 3, 0}}, {AttrSpec{c.other_name, {0xAA}, std::nullopt}});
    // sipush takes two operand bytes but the code ends after one. Its mnemonic is still printed
    // and the tables follow. The exception row is shown as stored, even though handler 3 lies
    // outside two bytes of code.
    EXPECT_EQ(c.print(data), header(kSix, 1, "Code") + limits(1, 1, 2) + at(0) + "sipush\n" + kMethodBody +
                                 "Exception table:\n" + kMethodBody + "   1) Pc=1-2, HandlerPc=3, Type=#0\n" +
                                 kMethodBody + "Attributes:\n" + header(kTwelve, 1, "StackMapTable") +
                                 std::string(18, ' ') + "00000000:  AA   \n");
    // A tableswitch whose header would lie beyond L: the listing stops, the
    // table after it is still found.
    data = code_body(1, 1, {0xAA, 0x00, 0x00}, {{0, 1, 2, 0}});
    // The operands of a tableswitch at offset 0 start at the next multiple of four, offset 4, and
    // the code is only three bytes long.
    EXPECT_EQ(c.print(data), header(kSix, 1, "Code") + limits(1, 1, 3) + at(0) + "tableswitch\n" + kMethodBody +
                                 "Exception table:\n" + kMethodBody + "   1) Pc=0-1, HandlerPc=2, Type=#0\n");
}

TEST(Decoders, NestedAttributeNames) {
    CodeClass c;
    // Decoders are chosen by exact, case-sensitive name, so this spelling gets a raw dump.
    uint16_t lower = c.b.utf8("linenumbertable");
    uint16_t past = c.b.next_slot;
    std::vector<uint8_t> data =
        code_body(0, 0, {}, {},
                  {AttrSpec{lower, {0x00, 0x00}, std::nullopt}, AttrSpec{past, {0x01}, std::nullopt},
                   AttrSpec{c.integer, {0x02}, std::nullopt}});
    // A name that cannot be resolved does not stop the listing. The index past the pool gives
    // "(null)", the Integer entry gives an empty name, and both bodies are dumped.
    EXPECT_EQ(c.print(data), header(kSix, 1, "Code") + limits(0, 0, 0) + kMethodBody + "Attributes:\n" +
                                 header(kTwelve, 1, "linenumbertable") + std::string(18, ' ') +
                                 "00000000:  00 00   \n" + header(kTwelve, 2, "(null)") + std::string(18, ' ') +
                                 "00000000:  01   \n" + header(kTwelve, 3, "") + std::string(18, ' ') +
                                 "00000000:  02   \n");
}

TEST(Decoders, CodeInsideCode) {
    CodeClass c;
    std::vector<uint8_t> inner = code_body(4, 5, {0x00}, {}, {AttrSpec{c.lines_name, be({1, 0, 9}), std::nullopt}});
    std::vector<uint8_t> outer = code_body(1, 2, {0xB1}, {}, {AttrSpec{c.code_name, inner, std::nullopt}});
    // The inner header stands at twelve columns and its body at eighteen. Attributes inside the
    // inner Code use the same twelve and eighteen, so the indent stops growing at this depth, and
    // the instruction column does not move at all.
    EXPECT_EQ(c.print(outer), header(kSix, 1, "Code") + limits(1, 2, 1) + at(0) + "return\n" + kMethodBody +
                                  "Attributes:\n" + header(kTwelve, 1, "Code") + std::string(18, ' ') +
                                  "Maximum Operand Stack:    4\n" + std::string(18, ' ') +
                                  "Local variables count:    5\n" + std::string(18, ' ') + "Code (length=1):\n" +
                                  at(0) + "nop\n" + std::string(18, ' ') + "Attributes:\n" +
                                  header(kTwelve, 1, "LineNumberTable") + std::string(18, ' ') + "  1) Pc=0, Line=9\n");
}

// Code inside Code is decoded 16 levels deep; the next level is dumped raw,
// and no depth of nesting in the file makes the recursion deeper.
TEST(Decoders, CodeNestingIsBounded) {
    CodeClass c;
    // Builds from the inside out: the innermost Code holds one return, and each pass wraps the
    // result in another Code. nest(1) therefore makes no pass, and nest(17) makes sixteen.
    auto nest = [&](int levels) {
        std::vector<uint8_t> data = code_body(0, 0, {0xB1});
        for (int i = 1; i < levels; ++i)
            data = code_body(0, 0, {0xB1}, {}, {AttrSpec{c.code_name, data, std::nullopt}});
        return data;
    };
    auto count = [](const std::string& s, const std::string& what) {
        size_t n = 0;
        for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
        return n;
    };
    std::string sixteen = c.print(nest(16));
    // Each decoded Code prints this line exactly once, so counting it gives the depth that was
    // reached.
    EXPECT_EQ(count(sixteen, "Maximum Operand Stack:"), 16u);
    EXPECT_EQ(count(sixteen, "00000000:"), 0u);
    std::string seventeen = c.print(nest(17));
    EXPECT_EQ(count(seventeen, "Maximum Operand Stack:"), 16u);
    // The header of the seventeenth level is still printed; only its body changes from decoded to
    // dumped. That explains 17 headers against 16 sets of limits.
    EXPECT_EQ(count(seventeen, ") Code\n"), 17u);
    // The seventeenth Code: 00 00 00 00 00 00 00 01 B1 00 00 00 00, dumped.
    EXPECT_NE(seventeen.find(std::string(18, ' ') + "00000000:  00 00 00 00 00 00 00 01   B1 00 00 00 00 \n"),
              std::string::npos);
    std::string deep = c.print(nest(1000));
    EXPECT_EQ(count(deep, "Maximum Operand Stack:"), 16u);
}

TEST(Decoders, MalformedCodeIsDumpedRaw) {
    CodeClass c;
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    };
    Bytes nested_past;  // a nested attribute whose length runs past the end
    // Declares two bytes of content and supplies one.
    nested_past.u2(0).u2(0).u4(0).u2(0).u2(1).u2(c.other_name).u4(2).u1(0);
    Bytes nested_huge;
    // The largest possible length. Added to a position in 32 bits it would wrap round to a small
    // number and seem to fit, so this case catches a bounds check written as such a sum.
    nested_huge.u2(0).u2(0).u4(0).u2(0).u2(1).u2(c.other_name).u4(0xFFFFFFFF);
    Bytes header_cut;  // a second nested attribute with half a header
    // The first nested attribute is complete and empty. The second has its two-byte name index but
    // none of the four length bytes.
    header_cut.u2(0).u2(0).u4(0).u2(0).u2(2).u2(c.other_name).u4(0).u2(c.other_name);
    // Each case breaks the layout at a later point than the fixed eight bytes at the start. For
    // example, a code length of 6 meets five remaining bytes, and two exception rows need 16 bytes
    // where ten remain.
    const Case cases[] = {
        {"seven bytes", {0, 1, 0, 2, 0, 0, 0}},
        {"code length past the end", Bytes().u2(1).u2(2).u4(6).u1(0xB1).u2(0).u2(0).v},
        {"code length 0xFFFFFFFF", Bytes().u2(1).u2(2).u4(0xFFFFFFFF).u2(0).u2(0).v},
        {"no exception count", Bytes().u2(1).u2(2).u4(1).u1(0xB1).v},
        {"exception count past the end", Bytes().u2(1).u2(2).u4(0).u2(2).u2(0).u2(0).u2(0).u2(0).u2(0).v},
        {"no attribute count", Bytes().u2(1).u2(2).u4(0).u2(0).u1(0).v},
        {"attribute count past the end", Bytes().u2(1).u2(2).u4(0).u2(0).u2(1).v},
        {"nested length past the end", nested_past.v},
        {"nested length 0xFFFFFFFF", nested_huge.v},
        {"nested header cut", header_cut.v},
    };
    for (const Case& k : cases) {
        std::string s = c.print(k.data);
        // rfind with position 0 can match only at the start, so this tests that the output begins
        // with the header followed directly by the dump.
        EXPECT_EQ(s.rfind(header(kSix, 1, "Code") + kMethodBody + "00000000:  ", 0), 0u) << k.what << "\n" << s;
        // No decoded line may come before the dump. The whole layout, nested headers included,
        // therefore has to be checked before the first line of limits is printed.
        EXPECT_EQ(s.find("Maximum"), std::string::npos) << k.what;
    }
    EXPECT_EQ(c.print({0, 1, 0, 2, 0, 0, 0}),
              header(kSix, 1, "Code") + kMethodBody + "00000000:  00 01 00 02 00 00 00   \n");
    // Bytes after the last nested attribute are ignored.
    std::vector<uint8_t> extra = code_body(0, 0, {0xB1});
    extra.push_back(0xEE);
    EXPECT_EQ(c.print(extra), header(kSix, 1, "Code") + limits(0, 0, 1) + at(0) + "return\n");
}

// With -b nothing is decoded: the whole Code attribute, nested attributes
// included, is one hex dump.
TEST(Decoders, RawSwitchDumpsEverything) {
    CodeClass c;
    std::vector<uint8_t> data =
        code_body(1, 0, {0xB1}, {{0, 1, 0, 0}}, {AttrSpec{c.lines_name, be({1, 0, 3}), std::nullopt}});
    // 12 bytes of fixed fields, 1 of code, 8 for the exception row, 6 for the nested header and 6
    // of line table. The count fixes the dump at two full rows of sixteen and one byte on a third.
    ASSERT_EQ(data.size(), 33u);
    char lines[3][96];
    std::snprintf(lines[0], sizeof lines[0], "00000000:  00 01 00 00 00 00 00 01   B1 00 01 00 00 00 01 00 \n");
    // Only the low byte of the nested name index is filled in; its high byte is the literal 00
    // before it.
    std::snprintf(lines[1], sizeof lines[1], "00000010:  00 00 00 00 01 00 %02X 00   00 00 06 00 01 00 00 00 \n",
                  c.lines_name);
    std::snprintf(lines[2], sizeof lines[2], "00000020:  03   \n");
    EXPECT_EQ(c.print(data, false),
              header(kSix, 1, "Code") + kMethodBody + lines[0] + kMethodBody + lines[1] + kMethodBody + lines[2]);

    // The same Code attribute in a method of a whole listing.
    ClassBuilder whole = c.b;
    // The builder was copied from c.b and new entries go after the existing ones, so the indexes
    // already stored in data stay valid.
    uint16_t name = whole.utf8("run");
    uint16_t descriptor = whole.utf8("()V");
    whole.methods = {MemberSpec{0x0009, name, descriptor, {AttrSpec{c.code_name, data, std::nullopt}}}};
    ParsedClass parsed(whole.build());
    ASSERT_TRUE(parsed);
    std::string raw = list_class(parsed.model, false);
    // Looks for the same text as above inside a full listing, which shows that the switch reaches
    // attributes of methods and that they are printed at six columns.
    EXPECT_NE(
        raw.find(header(kSix, 1, "Code") + kMethodBody + lines[0] + kMethodBody + lines[1] + kMethodBody + lines[2]),
        std::string::npos);
    EXPECT_EQ(raw.find("Maximum Operand Stack"), std::string::npos);
    // The same parsed class decodes normally with the switch the other way, so the dump comes from
    // the option and not from the data.
    EXPECT_NE(list_class(parsed.model, true).find(header(kSix, 1, "Code") + limits(1, 0, 1)), std::string::npos);

    OneAttribute sf("SourceFile");
    uint16_t file = sf.b.utf8("A.java");
    char line[64];
    std::snprintf(line, sizeof line, "00000000:  00 %02X   \n", file);
    // The switch also covers a class attribute that would decode without trouble. The header still
    // shows the resolved name; only the body is raw.
    EXPECT_EQ(sf.print(be({file}), "", false), header("", 1, "SourceFile") + kSix + line);
}
