// The class listing: attribute frames and dumps, the summary, field and
// method lines, and constant-pool lines, each against the exact text.
#include <gtest/gtest.h>

#include "class_builder.h"
#include "listing/listing.h"
#include "test_support.h"

namespace {

// Prints one attribute on its own and returns the text. The default name is not one the listing
// knows, so it comes out as a hex dump.
std::string dump(const std::vector<uint8_t>& data, const char* indent = "", const char* name = "Blob",
                 int32_t index = 0, const ListingOptions& options = {}) {
    // The record keeps only pointers to the name and the data, so both have to stay alive until
    // capture returns.
    std::string n = name;
    AttributeRecord a{n.c_str(), static_cast<uint32_t>(data.size()), data.data()};
    // A zeroed model has no constants. That is enough for a hex dump, which looks nothing up.
    ClassModel m{};
    return capture([&](Listing& lst) { print_attribute(lst, &m, &a, index, indent); }, options);
}

// Values wrap after 255, so the byte at offset 288 is 0x20 again. The offset and the content of a
// dump line can then be checked against each other.
std::vector<uint8_t> iota(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i);
    return v;
}

}  // namespace

// A dump line starts six columns right of the given indent. Each byte is followed by one space,
// and two more spaces close the first half of the line even when the second half is empty. Hence
// three bytes end in three spaces, while ten bytes end in one.
TEST(AttributeDump, Layout) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        const char* indent;
        std::string expected;
    } cases[] = {
        {"empty", {}, "", "   1) Blob\n"},
        {"three bytes", {0x00, 0x0A, 0xFF}, "", "   1) Blob\n      00000000:  00 0A FF   \n"},
        {"eight bytes", iota(8), "", "   1) Blob\n      00000000:  00 01 02 03 04 05 06 07   \n"},
        {"sixteen bytes", iota(16), "",
         "   1) Blob\n      00000000:  00 01 02 03 04 05 06 07   08 09 0A 0B 0C 0D 0E 0F \n"},
        {"seventeen bytes", iota(17), "",
         "   1) Blob\n      00000000:  00 01 02 03 04 05 06 07   08 09 0A 0B 0C 0D 0E 0F \n"
         "      00000010:  10   \n"},
        {"ten bytes under a member", iota(10), "      ",
         "         1) Blob\n            00000000:  00 01 02 03 04 05 06 07   08 09 \n"},
        {"nested indent", {0xAB}, "            ", "               1) Blob\n                  00000000:  AB   \n"},
    };
    for (const Case& c : cases) EXPECT_EQ(dump(c.data, c.indent), c.expected) << c.what;
}

TEST(AttributeDump, OffsetsCountInHex) {
    // The 300 bytes fill 18 lines of 16 and leave 12 for the line at 0x120, which is 288. A line
    // at 0x130 would start at 304, past the end, so it must not appear.
    std::string s = dump(iota(300));
    EXPECT_NE(s.find("\n      00000120:  20 21 22 23 24 25 26 27   28 29 2A 2B \n"), std::string::npos) << s;
    EXPECT_EQ(s.find("00000130"), std::string::npos);
}

TEST(AttributeDump, Numbering) {
    std::vector<uint8_t> none;
    AttributeRecord records[12];
    for (AttributeRecord& r : records) r = {"A", 0, none.data()};
    records[9].name = "Tenth";
    ClassModel m{};
    // An index of zero or more selects the record from the array and is numbered from 1,
    // right-aligned in four columns: index 9 gives "  10)".
    EXPECT_EQ(capture([&](Listing& lst) { print_attribute(lst, &m, records, 9, ""); }), "  10) Tenth\n");
    // A negative index names the record itself and numbers it -index + 1.
    EXPECT_EQ(capture([&](Listing& lst) { print_attribute(lst, &m, &records[9], -2, "      "); }),
              "         3) Tenth\n");
    // The number 10000 needs five digits, so it takes more than the four columns and is not cut
    // off.
    EXPECT_EQ(capture([&](Listing& lst) { print_attribute(lst, &m, &records[9], -9999, ""); }), "10000) Tenth\n");
    AttributeRecord unnamed{nullptr, 1, records[0].data};
    uint8_t byte = 0x5A;
    // The length is 1, so the data must point at a real byte; the pointer taken from the empty
    // vector has none behind it.
    unnamed.data = &byte;
    EXPECT_EQ(capture([&](Listing& lst) { print_attribute(lst, &m, &unnamed, 0, ""); }),
              "   1) (null)\n      00000000:  5A   \n");
}

TEST(AttributeDump, RawModeDumpsKnownNames) {
    std::vector<uint8_t> data{0x00, 0x01};
    ListingOptions raw;
    // With expansion off, attributes the listing could decode are dumped like unknown ones. The
    // last check of this test uses default options instead, where only the exact spelling of a
    // name counts as known.
    raw.expand_attributes = false;
    for (const char* name : {"SourceFile", "Code", "ConstantValue", "LineNumberTable"})
        EXPECT_EQ(dump(data, "", name, 0, raw), std::string("   1) ") + name + "\n      00000000:  00 01   \n") << name;
    // A name that differs only in letter case is not a known one.
    EXPECT_EQ(dump(data, "", "sourcefile"), "   1) sourcefile\n      00000000:  00 01   \n");
}

namespace {

// Hello: a class with the parts the summary shows.
ClassBuilder summary_class(uint16_t flags) {
    ClassBuilder b;
    b.this_class = b.class_named("pkg/Hello");
    b.super_class = b.class_named("java/lang/Object");
    b.access_flags = flags;
    b.major_version = 50;
    b.minor_version = 3;
    return b;
}

// Returns the first eight lines, which make up the summary. A failed parse is recorded with EXPECT
// and answered with empty text, because gtest's ASSERT macros cannot be used in a function that
// returns a value.
std::string summary_of(const ClassBuilder& b) {
    ParsedClass c(b.build());
    EXPECT_TRUE(c);
    if (!c) return "";
    std::string s = list_class(c.model);
    size_t end = 0;
    for (int i = 0; i < 8; ++i) end = s.find('\n', end) + 1;
    return s.substr(0, end);
}

}  // namespace

TEST(ClassListing, Summary) {
    // The two class names take four pool entries and the two texts below two more. The count shown
    // is 7, one above the six entries, because the class file format counts that way.
    ClassBuilder b = summary_class(0x0021);
    uint16_t i = b.utf8("I");
    uint16_t x = b.utf8("x");
    b.fields.push_back({0x0008, x, i, {}});
    b.fields.push_back({0x0000, x, i, {}});
    b.fields.push_back({0x0000, x, i, {}});
    b.methods.push_back({0x0000, x, i, {}});
    b.attributes.push_back({x, {}});
    EXPECT_EQ(summary_of(b),
              "Class:               pkg/Hello\n"
              "Super Class:         java/lang/Object\n"
              "Version:             50.3\n"
              "Flags:               public super\n"
              "Attributes Count:    1\n"
              "Constant Pool Count: 7\n"
              "Fields Count:        3\n"
              "Methods Count:       1\n");
}

TEST(ClassListing, ClassFlags) {
    // The words follow the bits from low to high: 0x0001, 0x0010, 0x0020, 0x0200, 0x0400. So
    // 0x0631 names all five, and 0x4010 prints only "final" because its other bit has no word.
    const std::pair<uint16_t, const char*> cases[] = {
        {0x0000, ""},
        {0x0021, "public super"},
        {0x0001, "public"},
        {0x0611, "public final interface abstract"},
        {0x0631, "public final super interface abstract"},
        {0xF1CE, ""},  // bits outside the five named ones print nothing
        {0x0600, "interface abstract"},
        {0x4010, "final"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(capture([&](Listing& lst) { print_class_flags(lst, c.first); }), c.second) << c.first;
}

TEST(ClassListing, RootClassHasNoSuperClass) {
    ClassBuilder b;
    // The superclass index is left unset and must show as "(null)". With flags 0 the label keeps
    // its padding and nothing follows it.
    b.this_class = b.class_named("java/lang/Object");
    b.access_flags = 0;
    std::string s = summary_of(b);
    EXPECT_NE(s.find("Super Class:         (null)\n"), std::string::npos) << s;
    EXPECT_NE(s.find("Flags:               \n"), std::string::npos) << s;
}

TEST(ClassListing, EmptyClassSections) {
    ClassBuilder b;  // pool count 1, nothing else
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    // Every section prints its banner even when it has no entries. The version and flags here are
    // the builder's defaults, so changing those defaults changes this text.
    EXPECT_EQ(list_class(c.model),
              "Class:               (null)\n"
              "Super Class:         (null)\n"
              "Version:             52.0\n"
              "Flags:               public super\n"
              "Attributes Count:    0\n"
              "Constant Pool Count: 1\n"
              "Fields Count:        0\n"
              "Methods Count:       0\n"
              "\n\nATTRIBUTES:\n===========\n"
              "\n\nCONSTANT POOL:\n==============\n"
              "\n\nFIELDS:\n=======\n"
              "\n\nMETHODS:\n========\n"
              "\n");
}

namespace {

struct MemberCase {
    uint16_t flags;
    const char* name;
    const char* descriptor;
    // The complete expected line, with its number. Static members are listed first, so a table of
    // cases must put them first for the numbers to match.
    const char* line;
};

// Returns the lines between a banner's underline and the next blank line. The + 1 keeps the
// newline of the last entry, so the result can be compared with whole lines joined together. The
// search is case-sensitive, so "FIELDS:" does not match the summary's "Fields Count:".
std::string members_section(const std::string& listing, const char* banner) {
    size_t start = listing.find(banner);
    start = listing.find("=\n", start) + 2;
    size_t end = listing.find("\n\n", start);
    return listing.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
}

}  // namespace

// Descriptors become Java source types: slashes turn into dots, a dollar sign stays, and each
// leading bracket moves behind the type, so "[[D" is "double[][]".
TEST(ClassListing, FieldLines) {
    const MemberCase cases[] = {
        {0x0019, "MAX", "I", "   1) public static final int MAX;\n"},
        {0x0008, "cache", "[Ljava/util/Map$Entry;", "   2) static java.util.Map$Entry[] cache;\n"},
        {0x0002, "name", "Ljava/lang/String;", "   3) private java.lang.String name;\n"},
        {0x0004, "d", "[[D", "   4) protected double[][] d;\n"},
        {0x00C0, "v", "J", "   5) volatile transient long v;\n"},
        {0x4000 | 0x1000 | 0x0001, "E", "LE;", "   6) public E E;\n"},  // enum and synthetic bits print nothing
        {0x0D20, "m", "Z", "   7) boolean m;\n"},                       // method-only bits print nothing on a field
    };
    ClassBuilder b = summary_class(0x21);
    for (const MemberCase& c : cases) b.fields.push_back({c.flags, b.utf8(c.name), b.utf8(c.descriptor), {}});
    ParsedClass parsed(b.build());
    ASSERT_TRUE(parsed);
    std::string expected;
    for (const MemberCase& c : cases) expected += c.line;
    EXPECT_EQ(members_section(list_class(parsed.model), "FIELDS:"), expected);
}

TEST(ClassListing, StaticMembersComeFirstAndNumbersRunOn) {
    ClassBuilder b = summary_class(0x21);
    uint16_t i = b.utf8("I");
    uint16_t v = b.utf8("()V");
    // Declared as a, b, c with only b static, the fields are listed as b, a, c. The others keep
    // their order, and the numbering continues across the two groups without restarting.
    b.fields.push_back({0x0000, b.utf8("a"), i, {}});
    b.fields.push_back({0x0008, b.utf8("b"), i, {}});
    b.fields.push_back({0x0001, b.utf8("c"), i, {}});
    b.methods.push_back({0x0000, b.utf8("x"), v, {}});
    b.methods.push_back({0x0008, b.utf8("y"), v, {}});
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    std::string s = list_class(c.model);
    // A method prints its "Attributes:" heading even when it has none, while a field without
    // attributes prints just its line.
    EXPECT_NE(s.find("\n\nFIELDS:\n=======\n"
                     "   1) static int b;\n"
                     "   2) int a;\n"
                     "   3) public int c;\n"
                     "\n\nMETHODS:\n========\n"
                     "   1) static void y();\n"
                     "      Attributes:\n"
                     "   2) void x();\n"
                     "      Attributes:\n"
                     "\n"),
              std::string::npos)
        << s;
    EXPECT_EQ(s.substr(s.size() - 2), "\n\n");
}

// Malformed descriptors still give a line. A missing return type prints as empty text, which
// leaves two spaces before the name. The last case puts percent signs in a class name, which must
// come out unchanged and not be taken as a format.
TEST(ClassListing, MethodLines) {
    const MemberCase cases[] = {
        {0x0108, "n", "(J)J", "   1) static native long n(long);\n"},
        {0x0001, "run", "()V", "   2) public void run();\n"},
        {0x0000, "m", "(I[JLjava/lang/String;)Z", "   3) boolean m(int, long[], java.lang.String);\n"},
        {0x0C20, "s", "([[Ljava/lang/Object;B)[I",
         "   4) synchronized abstract strict int[] s(java.lang.Object[][], byte);\n"},
        {0x0012, "f", "(Ljava/util/List;", "   5) private final  f(java.util.List);\n"},  // no ')': empty return type
        {0x0000, "g", "V", "   6)  g();\n"},                                              // neither '(' nor ')'
        {0x0000, "h", "(Lx", "   7)  h(x);\n"},                       // unterminated class name runs to the end
        {0x0000, "k", "([", "   8)  k([]);\n"},                       // a lone '[' at the end
        {0x00C0 | 0x1000 | 0x0040, "b", "()V", "   9) void b();\n"},  // bridge/varargs/synthetic/field bits
        {0x0000, "p", "(L%s%n;)V", "  10) void p(%s%n);\n"},
    };
    ClassBuilder b = summary_class(0x21);
    for (const MemberCase& c : cases) b.methods.push_back({c.flags, b.utf8(c.name), b.utf8(c.descriptor), {}});
    ParsedClass parsed(b.build());
    ASSERT_TRUE(parsed);
    std::string expected;
    // None of these methods has attributes, so the bare heading follows each line.
    for (const MemberCase& c : cases) expected += std::string(c.line) + "      Attributes:\n";
    EXPECT_EQ(members_section(list_class(parsed.model), "METHODS:"), expected);
}

TEST(ClassListing, MemberAttributes) {
    ClassBuilder b = summary_class(0x21);
    uint16_t name = b.utf8("Custom");
    uint16_t x = b.utf8("x");
    uint16_t i = b.utf8("I");
    // Two attributes share a name and the second is empty, so the numbers alone tell them apart
    // and the second has no dump line.
    b.fields.push_back({0, x, i, {{name, {1, 2}}, {name, {}}}});
    b.methods.push_back({0, x, b.utf8("()V"), {{name, {0xFF}}}});
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    std::string s = list_class(c.model);
    EXPECT_NE(s.find("   1) int x;\n"
                     "      Attributes:\n"
                     "         1) Custom\n"
                     "            00000000:  01 02   \n"
                     "         2) Custom\n"),
              std::string::npos)
        << s;
    // Attribute numbers start again at 1 for each member, and the dump sits further right because
    // it is nested under the member.
    EXPECT_NE(s.find("   1) void x();\n"
                     "      Attributes:\n"
                     "         1) Custom\n"
                     "            00000000:  FF   \n"),
              std::string::npos)
        << s;
}

TEST(ClassListing, MissingOrNumericTextsInMemberLines) {
    // Index 0 for a name or descriptor is accepted by the parser: the absent
    // text shows as "(null)". An index naming a number shows the empty text.
    ClassBuilder b = summary_class(0x21);
    // A number entry is a valid pool index but not a text, so it differs from index 0: it prints
    // as nothing, where index 0 prints "(null)".
    uint16_t number = b.integer(0x41414141);
    uint16_t x = b.utf8("x");
    b.fields.push_back({0, 0, 0, {}});
    b.fields.push_back({0, number, number, {}});
    b.methods.push_back({0, x, 0, {}});
    b.methods.push_back({0, number, number, {}});
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    std::string s = list_class(c.model);
    // In the second field both type and name are empty, so only the space between them and the
    // semicolon remain.
    EXPECT_EQ(members_section(s, "FIELDS:"), "   1) (null) (null);\n   2)  ;\n");
    EXPECT_EQ(members_section(s, "METHODS:"), "   1) (null) x();\n      Attributes:\n   2)  ();\n      Attributes:\n");
}

// A listing's line style is chosen when a class starts, from the options as
// they are then: a context whose options change between two classes (as the
// fuzzers' does) lists each in the form asked for, nothing of one form
// leaking into the next.
TEST(ClassListing, StyleFollowsTheOptionsOfEachClass) {
    ClassBuilder b = summary_class(0x0021);
    uint16_t source_file = b.utf8("SourceFile");
    uint16_t file = b.utf8("Hello.java");
    // The content is a two-byte pool index with the high byte first. The high byte can be fixed at
    // 0 because this small pool keeps the index below 256.
    b.attributes.push_back({source_file, {0, static_cast<uint8_t>(file)}});
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    std::string numbered_first, diff, numbered_again;
    // All three listings go through the same Listing object, since a fresh one for each could not
    // show state carried over from the class before.
    capture([&](Listing& lst) {
        auto listed = [&] {
            // The captured text is cleared first, so each result holds one listing alone. The
            // flush before the return makes sure that text still waiting in the output is part of
            // the copy.
            lst.out.captured.clear();
            print_class(lst, c.model);
            out_flush(lst.out);
            return lst.out.captured;
        };
        numbered_first = listed();
        lst.options.diff_form = true;
        diff = listed();
        lst.options.diff_form = false;
        numbered_again = listed();
    });
    // The diff form leaves out the counts, the constant pool, the underlines and the attribute
    // numbers, and puts an attribute's value on the line of its name.
    EXPECT_EQ(diff,
              "Class:               pkg/Hello\n"
              "Super Class:         java/lang/Object\n"
              "Version:             50.3\n"
              "Flags:               public super\n"
              "ATTRIBUTES:\n"
              "    * SourceFile  Hello.java\n"
              "FIELDS:\n"
              "METHODS:\n");
    // The third listing must equal the first, which shows that the diff form in between left
    // nothing behind.
    EXPECT_EQ(numbered_first, numbered_again);
    EXPECT_NE(numbered_first.find("\n\n\nATTRIBUTES:\n===========\n   1) SourceFile\n      Hello.java\n\n\n"
                                  "CONSTANT POOL:\n==============\n"),
              std::string::npos)
        << numbered_first;
}
