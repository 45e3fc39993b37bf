// CONSTANT POOL lines, against the exact texts of the format.
#include <gtest/gtest.h>

#include "class_builder.h"
#include "listing/listing.h"
#include "test_support.h"

namespace {

// Cuts the constant pool lines out of the full class listing. The search matches 14 equals signs
// and a newline, so adding 15 lands on the first pool line. The final + 1 keeps the newline that
// ends the last pool line, which is why expected texts end in one. Both markers must be present in
// the listing.
std::string pool_section(const ClassModel* model) {
    std::string s = list_class(model);
    size_t start = s.find("==============\n") + 15;
    return s.substr(start, s.find("\n\n\nFIELDS:") - start + 1);
}

}  // namespace

// Entries get their slots in call order, and several calls name slots by number before those are
// filled, so adding or moving a call shifts the literal indexes and the expected lines.
TEST(PoolListing, EveryKind) {
    ClassBuilder b;
    uint16_t object = b.utf8("java/lang/Object");      // 1
    uint16_t object_class = b.class_(object);          // 2
    uint16_t minus42 = b.integer(-42);                 // 3
    uint16_t one_and_half = b.float_(1.5f);            // 4
    uint16_t minus5 = b.long_(-5);                     // 5, 6
    uint16_t two_and_half = b.double_(2.5);            // 7, 8
    uint16_t str = b.string(object);                   // 9
    // Slot 11 will be a MethodRef, not a Class, so the class text after "#11=" is expected to be
    // empty. Slot 16 is the NameAndType added further down.
    uint16_t field = b.fieldref(11, 16);               // 10
    uint16_t method = b.methodref(11, 16);             // 11 (class index names itself: as it stands)
    uint16_t imethod = b.interface_methodref(11, 16);  // 12
    uint16_t nat = b.name_and_type(14, 15);            // 13
    b.utf8("main");                                    // 14
    b.utf8("([Ljava/lang/String;)V");                  // 15
    b.name_and_type(17, 18);                           // 16
    b.utf8("out");                                     // 17
    b.utf8("Ljava/io/PrintStream;");                   // 18
    b.utf8("");                                        // 19
    (void)object_class, (void)minus42, (void)one_and_half, (void)minus5, (void)two_and_half, (void)str;
    (void)field, (void)method, (void)imethod, (void)nat;
    b.this_class = object_class;
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    // Comparing the whole section also catches extra, missing or reordered lines. Indexes are
    // right-aligned to four columns and labels are padded to eleven characters, except
    // InterfaceMethodRef, which is longer and is followed by one space.
    EXPECT_EQ(
        pool_section(c.model),
        "   1) Utf8:      java/lang/Object\n"
        "   2) Class:     #1=java/lang/Object\n"
        "   3) Integer:   -42\n"
        "   4) Float:     1.5\n"
        "   5) Long:      -5\n"
        "   7) Double:    2.5\n"
        "   9) String:    #1=java/lang/Object\n"
        "  10) FieldRef:  CLASS=#11=, NAME&TYPE=#16={NAME=#17=out, DESCRIPTOR=#18=Ljava/io/PrintStream;}\n"
        "  11) MethodRef: CLASS=#11=, NAME&TYPE=#16={NAME=#17=out, DESCRIPTOR=#18=Ljava/io/PrintStream;}\n"
        "  12) InterfaceMethodRef: CLASS=#11=, NAME&TYPE=#16={NAME=#17=out, DESCRIPTOR=#18=Ljava/io/PrintStream;}\n"
        "  13) Name&Type: NAME=#14=main, DESCRIPTOR=#15=([Ljava/lang/String;)V\n"
        "  14) Utf8:      main\n"
        "  15) Utf8:      ([Ljava/lang/String;)V\n"
        "  16) Name&Type: NAME=#17=out, DESCRIPTOR=#18=Ljava/io/PrintStream;\n"
        "  17) Utf8:      out\n"
        "  18) Utf8:      Ljava/io/PrintStream;\n"
        "  19) Utf8:      \n");
}

// With well-formed references, the three member kinds differ only in their label. Each named
// helper call adds its Utf8 entries first and returns the slot of the entry built on them, hence 2
// and 5.
TEST(PoolListing, ReferencesFollowTheirClass) {
    ClassBuilder b;
    uint16_t system = b.class_named("java/lang/System");             // 1, 2
    uint16_t nat = b.name_and_type("out", "Ljava/io/PrintStream;");  // 3, 4, 5
    b.fieldref(system, nat);                                         // 6
    b.methodref(system, nat);                                        // 7
    b.interface_methodref(system, nat);                              // 8
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    // The tail shared by all three lines; NAME&TYPE shows its own index and then both indexes and
    // texts found through it.
    const std::string rest =
        "CLASS=#2=java/lang/System, NAME&TYPE=#5={NAME=#3=out, DESCRIPTOR=#4=Ljava/io/PrintStream;}\n";
    std::string s = pool_section(c.model);
    EXPECT_NE(s.find("   6) FieldRef:  " + rest), std::string::npos) << s;
    EXPECT_NE(s.find("   7) MethodRef: " + rest), std::string::npos) << s;
    EXPECT_NE(s.find("   8) InterfaceMethodRef: " + rest), std::string::npos) << s;
}

// Utf8 and String lines show decoded text with one byte per character: U+00E9 is stored as C3 A9
// and prints as E9. U+20AC does not fit in one byte, and the text ends before it, so "cd" is not
// printed either.
TEST(PoolListing, DecodedAndRawTexts) {
    ClassBuilder b;
    // The literal is split because a hex escape takes in all hex digits that follow; joined,
    // "\xAC" would swallow the "cd".
    uint16_t euro = b.utf8(
        "ab\xE2\x82\xAC"
        "cd");                                           // 1
    uint16_t latin = b.utf8("caf\xC3\xA9/x");            // 2
    b.string(euro);                                      // 3
    b.string(latin);                                     // 4
    b.class_(latin);                                     // 5: class names print their stored bytes
    // The explicit length 3 keeps the NUL and the "b" in the view, which would otherwise end after
    // "a". The printed text still stops at the NUL.
    uint16_t nul = b.utf8(std::string_view("a\0b", 3));  // 6
    b.string(nul);                                       // 7
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    EXPECT_EQ(pool_section(c.model),
              "   1) Utf8:      ab\n"
              "   2) Utf8:      caf\xE9/x\n"
              "   3) String:    #1=ab\n"
              "   4) String:    #2=caf\xE9/x\n"
              "   5) Class:     #2=caf\xC3\xA9/x\n"
              "   6) Utf8:      a\n"
              "   7) String:    #6=a\n");
}

TEST(PoolListing, LongInTheLastSlotsEndsTheSection) {
    ClassBuilder b;
    b.utf8("x");
    b.double_(-0.0);
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    EXPECT_EQ(pool_section(c.model), "   1) Utf8:      x\n   2) Double:    -0\n");
}

// Slot n holds the value n - 1. Index 9999 fills the four-column field exactly, and 10000 widens
// its line instead of being cut.
TEST(PoolListing, WideIndexesPushTheLineRight) {
    ClassBuilder b;
    for (int i = 0; i < 10000; ++i) b.integer(i);
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    std::string s = pool_section(c.model);
    // The leading newline in the pattern proves that no padding stands before 9999.
    EXPECT_NE(s.find("\n9999) Integer:   9998\n10000) Integer:   9999\n"), std::string::npos);
}

TEST(PoolListing, TextsAreLookedUpThroughIndexesAtPrintTime) {
    // A Class naming a higher Class slot keeps an absent value of its own, but
    // its pool line looks the text up through its index now.
    ClassBuilder b;
    b.class_(2);         // 1 -> Class 2
    b.class_(3);         // 2 -> Utf8 3
    b.utf8("pkg/Late");  // 3
    b.string(1);         // 4: a String naming a Class entry shows that entry's text
    b.string(5);         // 5: a String naming itself, unresolved: absent
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->pool[1].value, nullptr);
    // The lookup goes one step only. Class 1 prints the text of entry 2, which is present, while
    // String 4 prints the text of entry 1, which is absent, and so shows "(null)".
    EXPECT_EQ(pool_section(c.model),
              "   1) Class:     #2=pkg/Late\n"
              "   2) Class:     #3=pkg/Late\n"
              "   3) Utf8:      pkg/Late\n"
              "   4) String:    #1=(null)\n"
              "   5) String:    #5=(null)\n");
}

TEST(PoolListing, MalformedReferencesStayInsideThePool) {
    // Indexes the parser does not check, indexes naming numbers, and slot 0.
    ClassBuilder b;
    uint16_t number = b.integer(0x41424344);  // 1
    // The NameAndType cannot be read, so both indexes inside the braces print as 0 with "(null)"
    // texts.
    b.fieldref(65535, 65534);                 // 2: both past the pool
    // Reading the Integer as a NameAndType shows its value, 0x41424344 = 1094861636, as the name
    // index. That is far past the pool, so the lookup must give "(null)" and not read memory
    // there.
    b.methodref(number, 1);                   // 3: class names a number, NameAndType names an Integer
    b.class_(number);                         // 4: class name is a number
    b.name_and_type(0, number);               // 5
    b.string(number);                         // 6
    b.long_(1);                               // 7, 8
    b.class_(8);                              // 9: names the high half of the Long
    ParsedClass c(b.build());
    ASSERT_TRUE(c);
    // Two outcomes are kept apart: an index that is 0 or past the pool gives "(null)", and an
    // index that names a number gives an empty text.
    EXPECT_EQ(pool_section(c.model),
              "   1) Integer:   1094861636\n"
              "   2) FieldRef:  CLASS=#65535=(null), NAME&TYPE=#65534={NAME=#0=(null), DESCRIPTOR=#0=(null)}\n"
              "   3) MethodRef: CLASS=#1=, NAME&TYPE=#1={NAME=#1094861636=(null), DESCRIPTOR=#0=(null)}\n"
              "   4) Class:     #1=\n"
              "   5) Name&Type: NAME=#0=(null), DESCRIPTOR=#1=\n"
              "   6) String:    #1=\n"
              "   7) Long:      1\n"
              "   9) Class:     #8=\n");
}
