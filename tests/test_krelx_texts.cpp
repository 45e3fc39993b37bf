// krelx writes every text of a class whole, as UTF-8, with the characters a
// terminal or a line-based tool could act on escaped; krel keeps its own
// one-byte-per-character texts. The class is assembled by hand and every
// expected line is worked out from the escape forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "class_builder.h"
#include "listing_checks.h"
#include "test_support.h"

namespace {

// Modified UTF-8 of the texts below.
const std::string kLatin1 = "caf\xC3\xA9";                  // café
const std::string kEuro = "CYAN_\xE2\x82\xAC tail";         // CYAN_€ tail
const std::string kCjk = "\xE6\x97\xA5\xE6\x9C\xAC";        // 日本
const std::string kEmojiPair = "\xED\xA0\xBD\xED\xB8\x80";  // U+1F600 as a surrogate pair
const std::string kLoneSurrogate = "\xED\xA0\xBD";          // U+D83D alone
const std::string kNul = "\xC0\x80";                        // U+0000
const std::string kControls = "a\nb\tc\x1B[2Jd\\e";         // newline, tab, escape, backslash

std::vector<uint8_t> odd_texts_class() {
    ClassBuilder cb;
    cb.this_class = cb.class_named("pkg/" + kEmojiPair + "Name");                                           // 1, 2
    cb.super_class = cb.class_named("java/lang/Object");                                                    // 3, 4
    uint16_t text = cb.utf8(kLatin1 + " " + kEuro + " " + kCjk + " " + kLoneSurrogate + kNul + kControls);  // 5
    uint16_t string = cb.string(text);                                                                      // 6
    uint16_t code = cb.utf8("Code");                                                                        // 7
    uint16_t field_name = cb.utf8("line\nbreak");                                                           // 8
    uint16_t descriptor = cb.utf8("L" + kCjk + "/Type;");                                                   // 9
    uint16_t method_name = cb.utf8("m");                                                                    // 10
    uint16_t method_descriptor = cb.utf8("()V");                                                            // 11
    uint16_t source_file = cb.utf8("SourceFile");                                                           // 12
    uint16_t source = cb.utf8(
        "\xE2\x80\xAE"
        "evil.java");                                   // 13
    uint16_t iface = cb.class_named("Tab\tInterface");  // 14, 15
    cb.interfaces = {iface, 200};
    cb.fields.push_back({0x0002, field_name, descriptor, {}});
    cb.methods.push_back({0x0008,
                          method_name,
                          method_descriptor,
                          {{code, code_body(1, 0, {0x12, static_cast<uint8_t>(string), 0x57, 0xB1})}}});
    cb.attributes.push_back({source_file, Bytes().u2(source).v});
    return cb.build();
}

// Every line one line of valid UTF-8 without a control byte.
std::string text_fault(const std::string& out) {
    size_t i = 0;
    while (i < out.size()) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c == '\n' || (c >= 0x20 && c < 0x7F)) {
            ++i;
            continue;
        }
        size_t len = c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
        if (len == 0 || i + len > out.size()) return "bad byte at " + std::to_string(i);
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(out[i + k]) & 0xC0) != 0x80) return "bad sequence at " + std::to_string(i);
        i += len;
    }
    return "";
}

TEST(KrelxTexts, EveryCharacterShownAsDocumented) {
    std::string path = write_temp_file("odd_texts.class", odd_texts_class());
    RunResult x = run_krelx_binary({path});
    ASSERT_EQ(x.status, kKrelxListed) << x.out;
    EXPECT_EQ(text_fault(x.out), "");
    const std::string emoji = "\xF0\x9F\x98\x80";
    const std::string shown_text =
        "caf\xC3\xA9 CYAN_\xE2\x82\xAC tail \xE6\x97\xA5\xE6\x9C\xAC "
        "\\uD83D\\u0000a\\nb\\tc\\u001B[2Jd\\\\e";
    for (const std::string& line : std::vector<std::string>{
             "Class:               pkg/" + emoji + "Name",
             "   5) Utf8:      " + shown_text,
             "   6) String:    #5=" + shown_text,
             "   8) Utf8:      line\\nbreak",
             "  13) Utf8:      \\u202Eevil.java",
             "   1) #15=Tab\\tInterface",
             "   2) #200=(null)",
             "      \\u202Eevil.java",
             "   1) private " + std::string("\xE6\x97\xA5\xE6\x9C\xAC") + ".Type line\\nbreak;",
             "                   0    ldc           #6={STRING: \"" + shown_text + "\"}",
         })
        EXPECT_NE(("\n" + x.out).find("\n" + line + "\n"), std::string::npos) << line << "\n" << x.out;
}

TEST(KrelxTexts, KrelKeepsItsOwnTexts) {
    std::string path = write_temp_file("odd_texts_krel.class", odd_texts_class());
    RunResult k = run_krel_binary({path});
    ASSERT_EQ(k.status, 1);
    // One byte per character up to U+00FF, the text ending at the first
    // character above it; the newline of the field name written as it is.
    EXPECT_NE(k.out.find("\n   5) Utf8:      caf\xE9 CYAN_\n"), std::string::npos);
    EXPECT_NE(k.out.find("\n   8) Utf8:      line\nbreak\n"), std::string::npos);
    EXPECT_EQ(k.out.find("INTERFACES:"), std::string::npos);
}

}  // namespace

namespace {

// krelx names every flag bit that has a word and shows the others as one hex
// word after the words, so that two classes whose flags differ only in bits
// without a word do not list alike; krel shows neither.
TEST(KrelxTexts, FlagBitsWithoutAWordShownInHex) {
    ClassBuilder cb;
    cb.access_flags = 0x0061;  // public super, and 0x0040 without a word on a class
    cb.this_class = cb.class_named("Flags");
    cb.super_class = cb.class_named("java/lang/Object");
    uint16_t i = cb.utf8("I"), v = cb.utf8("()V");
    cb.fields.push_back({0x0019, cb.utf8("plain"), i, {}});
    cb.fields.push_back({0x0120, cb.utf8("odd"), i, {}});   // 0x0020 and 0x0100: no field word
    cb.fields.push_back({0x0800, cb.utf8("only"), i, {}});  // the only bit has no word
    cb.methods.push_back({0x0209, cb.utf8("m"), v, {}});    // public static, and 0x0200
    uint16_t inner = cb.class_named("Flags$In");
    cb.attributes.push_back(
        {cb.utf8("InnerClasses"), Bytes().u2(1).u2(inner).u2(cb.this_class).u2(cb.utf8("In")).u2(0x0108).v});
    std::vector<uint8_t> bytes = cb.build();
    ParsedClass x(bytes, PoolKinds::Extended), k(bytes);
    ASSERT_TRUE(x && k);
    std::string shown = list_class(x.model), classic = list_class(k.model);
    struct Case {
        const char* krelx;
        const char* krel;
    };
    const Case cases[] = {
        {"Flags:               public super 0x0040", "Flags:               public super"},
        {"   1) public static final int plain;", "   1) public static final int plain;"},
        {"   2) 0x0120 int odd;", "   2) int odd;"},
        {"   3) 0x0800 int only;", "   3) int only;"},
        {"   1) public static 0x0200 void m();", "   1) public static void m();"},
        {"INNERFLAGS=static 0x0100}", "INNERFLAGS=}"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(("\n" + shown + "\n").find(std::string(c.krelx) + "\n"), std::string::npos) << c.krelx << "\n"
                                                                                              << shown;
        EXPECT_NE(("\n" + classic + "\n").find(std::string(c.krel) + "\n"), std::string::npos) << c.krel << "\n"
                                                                                               << classic;
    }
    // The diff form shows them too.
    EXPECT_NE(list_class_diff(x.model).find("Flags:               public super 0x0040\n"), std::string::npos);
}

}  // namespace

namespace {

// A method's 0x0800 means strict only in class-file versions 46 to 60, and
// 0x0040 bridge and 0x0080 varargs only from 49 on: in the other versions
// krelx shows the bits as bits without a word, in the full listing and in
// the declarations view alike (no strictfp, no "..."). krel keeps its
// classic word strict in every version and has none for the other two.
TEST(KrelxTexts, MethodFlagWordsFollowTheVersion) {
    struct Case {
        uint16_t major, minor;
        const char* strict_line;      // the method with flags 0x0801, full listing
        const char* strict_declared;  // the same in the declarations view
        const char* bridge_line;      // the method with flags 0x00C1, full listing
        const char* bridge_declared;
    };
    const Case cases[] = {
        {45, 3, "   1) public 0x0800 void m();", "  public 0x0800 void m();",  //
         "   2) public 0x00C0 void v(int[]);", "  public 0x00C0 void v(int[]);"},
        {46, 0, "   1) public strict void m();", "  public strictfp void m();",  //
         "   2) public 0x00C0 void v(int[]);", "  public 0x00C0 void v(int[]);"},
        {48, 0, "   1) public strict void m();", "  public strictfp void m();",  //
         "   2) public 0x00C0 void v(int[]);", "  public 0x00C0 void v(int[]);"},
        {49, 0, "   1) public strict void m();", "  public strictfp void m();",  //
         "   2) public bridge varargs void v(int[]);", "  public bridge void v(int...);"},
        {60, 0, "   1) public strict void m();", "  public strictfp void m();",  //
         "   2) public bridge varargs void v(int[]);", "  public bridge void v(int...);"},
        {61, 0, "   1) public 0x0800 void m();", "  public 0x0800 void m();",  //
         "   2) public bridge varargs void v(int[]);", "  public bridge void v(int...);"},
        {65, 0, "   1) public 0x0800 void m();", "  public 0x0800 void m();",  //
         "   2) public bridge varargs void v(int[]);", "  public bridge void v(int...);"},
    };
    for (const Case& c : cases) {
        ClassBuilder cb;
        cb.major_version = c.major;
        cb.minor_version = c.minor;
        cb.this_class = cb.class_named("V");
        cb.super_class = cb.class_named("java/lang/Object");
        cb.methods.push_back({0x0801, cb.utf8("m"), cb.utf8("()V"), {}});
        cb.methods.push_back({0x00C1, cb.utf8("v"), cb.utf8("([I)V"), {}});
        std::vector<uint8_t> bytes = cb.build();
        ParsedClass x(bytes, PoolKinds::Extended), k(bytes);
        ASSERT_TRUE(x && k) << c.major;
        const std::string version = std::to_string(c.major) + "." + std::to_string(c.minor);
        const std::string full = "\n" + list_class(x.model), declared = "\n" + list_class_declarations(x.model),
                          classic = "\n" + list_class(k.model);
        for (const char* line : {c.strict_line, c.bridge_line})
            EXPECT_NE(full.find(std::string("\n") + line + "\n"), std::string::npos) << version << "\n" << full;
        for (const char* line : {c.strict_declared, c.bridge_declared})
            EXPECT_NE(declared.find(std::string("\n") + line + "\n"), std::string::npos) << version << "\n" << declared;
        for (const char* line : {"   1) public strict void m();", "   2) public void v(int[]);"})
            EXPECT_NE(classic.find(std::string("\n") + line + "\n"), std::string::npos) << version << "\n" << classic;
    }
}

}  // namespace
