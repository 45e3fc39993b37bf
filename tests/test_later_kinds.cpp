// The constant kinds that later format revisions added (MethodHandle,
// MethodType, Dynamic, InvokeDynamic, Module, Package), invokedynamic and
// BootstrapMethods: what the extended mode (krelx) accepts and how it lists
// them, and that the classic mode (krel) still refuses or dumps them exactly
// as before. Every expected text is written by hand from the bytes that the
// case assembles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "class_builder.h"
#include "classfile/parser.h"
#include "listing/listing.h"
#include "test_support.h"

namespace {

// One class with every later kind, well-formed and not: the slots are fixed
// so that the expected texts can name them.
struct LaterPool {
    ClassBuilder cb;
    LaterPool() {
        cb.this_class = cb.class_named("Demo");                            // 1 Utf8, 2 Class
        uint16_t run = cb.name_and_type("run", "(ILjava/lang/String;)V");  // 3, 4, 5
        cb.methodref(cb.this_class, run);                                  // 6
        uint16_t count = cb.name_and_type("count", "J");                   // 7, 8, 9
        cb.fieldref(cb.this_class, count);                                 // 10
        cb.method_handle(6, 6);                                            // 11
        cb.method_handle(4, 10);                                           // 12
        cb.method_handle(12, 3);                                           // 13: unknown kind, names a Utf8
        cb.method_type(4);                                                 // 14
        cb.dynamic(0, 9);                                                  // 15
        cb.invoke_dynamic(7, 5);                                           // 16: no such bootstrap method
        cb.dynamic(1, 3);                                                  // 17: names a Utf8, not a NameAndType
        cb.module(cb.utf8("demo.mod"));                                    // 18, 19
        cb.package(cb.utf8("demo/pkg"));                                   // 20, 21
        cb.integer(5);                                                     // 22
        cb.method_type(22);                                                // 23: names a number
        cb.module(0);                                                      // 24
        cb.method_handle(0, 0);                                            // 25
        cb.method_handle(9, 26);                                           // 26: names itself
    }
};

std::string pool_line(const ClassModel* model, uint32_t index) {
    return capture([&](Listing& lst) { print_pool_entry(lst, index, model); }, options_for(model));
}

TEST(LaterKinds, PoolLines) {
    LaterPool p;
    ParsedClass c(p.cb.build(), PoolKinds::Extended);
    ASSERT_TRUE(c);
    const std::vector<std::pair<uint32_t, std::string>> lines = {
        {11,
         "  11) MethodHandle: KIND=6=invokeStatic, REFERENCE=#6={CLASS=#2=Demo, NAME&TYPE=#5={NAME=#3=run, "
         "DESCRIPTOR=#4=(ILjava/lang/String;)V}}\n"},
        {12,
         "  12) MethodHandle: KIND=4=putStatic, REFERENCE=#10={CLASS=#2=Demo, NAME&TYPE=#9={NAME=#7=count, "
         "DESCRIPTOR=#8=J}}\n"},
        {13, "  13) MethodHandle: KIND=12=unknown, REFERENCE=#3=run\n"},
        {14, "  14) MethodType: #4=(ILjava/lang/String;)V\n"},
        {15, "  15) Dynamic:   BOOTSTRAP=0, NAME&TYPE=#9={NAME=#7=count, DESCRIPTOR=#8=J}\n"},
        {16, "  16) InvokeDynamic: BOOTSTRAP=7, NAME&TYPE=#5={NAME=#3=run, DESCRIPTOR=#4=(ILjava/lang/String;)V}\n"},
        {17, "  17) Dynamic:   BOOTSTRAP=1, NAME&TYPE=#3=run\n"},
        {19, "  19) Module:    #18=demo.mod\n"},
        {21, "  21) Package:   #20=demo/pkg\n"},
        {23, "  23) MethodType: #22=\n"},
        {24, "  24) Module:    #0=(null)\n"},
        {25, "  25) MethodHandle: KIND=0=unknown, REFERENCE=#0=(null)\n"},
        {26, "  26) MethodHandle: KIND=9=invokeInterface, REFERENCE=#26=\n"},
    };
    for (const auto& [index, line] : lines) EXPECT_EQ(pool_line(c.model, index), line);
}

TEST(LaterKinds, ReferenceTexts) {
    Listing lst;
    LaterPool p;
    ParsedClass c(p.cb.build(), PoolKinds::Extended);
    ASSERT_TRUE(c);
    const std::vector<std::pair<int32_t, std::string>> texts = {
        {11, "{METHODHANDLE: invokeStatic {METHOD: void Demo.run(int, java.lang.String)}}"},
        {12, "{METHODHANDLE: putStatic {FIELD: long Demo.count}}"},
        {13, "{METHODHANDLE: unknown}"},
        {14, "{METHODTYPE: void (int, java.lang.String)}"},
        {15, "{DYNAMIC: long count, BOOTSTRAP=0}"},
        {16, "{INVOKEDYNAMIC: void run(int, java.lang.String), BOOTSTRAP=7}"},
        {17, "{DYNAMIC: (null) (null), BOOTSTRAP=1}"},
        {19, "{MODULE: demo.mod}"},
        {21, "{PACKAGE: demo.pkg}"},
        {23, "{METHODTYPE:  ()}"},
        {24, "{MODULE: (null)}"},
        {25, "{METHODHANDLE: unknown}"},
        {26, "{METHODHANDLE: invokeInterface}"},
    };
    for (const auto& [index, text] : texts) EXPECT_EQ(format_pool_ref(lst, index, c.model), text) << index;
}

TEST(LaterKinds, ReferenceTextsAreCutAtTheLimit) {
    Listing lst;
    ClassBuilder cb;
    std::string name(3000, 'n');
    uint16_t owner = cb.class_named(std::string(3000, 'c'));
    uint16_t method = cb.methodref(owner, cb.name_and_type(name, "(I)V"));
    uint16_t handle = cb.method_handle(5, method);
    uint16_t indy = cb.invoke_dynamic(1, cb.name_and_type(name + name, "()V"));
    ParsedClass c(cb.build(), PoolKinds::Extended);
    ASSERT_TRUE(c);
    std::string h = format_pool_ref(lst, handle, c.model);
    EXPECT_EQ(h, ("{METHODHANDLE: invokeVirtual {METHOD: void " + std::string(3000, 'c') + "." + name).substr(0, 4095));
    std::string i = format_pool_ref(lst, indy, c.model);
    EXPECT_EQ(i, ("{INVOKEDYNAMIC: void " + std::string(4095, 'n')).substr(0, 4095));
}

// krelx writes its reference texts whole: a method type of 9,024 characters
// (500 String parameters and one int), where krel's text stops at 4095.
TEST(LaterKinds, ReferenceTextsAreWholeInKrelx) {
    ClassBuilder cb;
    std::string descriptor = "(";
    std::string parameters;
    for (int i = 0; i < 500; ++i) {
        descriptor += "Ljava/lang/String;";
        parameters += "java.lang.String, ";
    }
    descriptor += "I)V";
    parameters += "int";
    uint16_t type = cb.method_type(cb.utf8(descriptor));
    ParsedClass c(cb.build(), PoolKinds::Extended);
    ASSERT_TRUE(c);
    const std::string want = "{METHODTYPE: void (" + parameters + ")}";
    ASSERT_EQ(want.size(), 9024u);
    EXPECT_EQ(capture([&](Listing& lst) { print_pool_ref(lst, type, c.model); }, options_for(c.model)), want);
    Listing lst;
    EXPECT_EQ(format_pool_ref(lst, type, c.model), want.substr(0, 4095));  // krel's buffer
}

// Which tags each mode accepts, and which of the new entries' indexes must
// lie below pool_count.
TEST(LaterKinds, ParserAcceptsTheLaterKindsOnlyInTheExtendedMode) {
    struct Case {
        const char* what;
        Bytes entry;
        bool extended_accepts;
    };
    // The pool: 1 Utf8 "A", 2 Class #1, 3 NameAndType #1:#1, 4 the entry, so
    // pool_count is 5.
    const Case cases[] = {
        {"MethodHandle", Bytes{15, 6, 0, 3}, true},
        {"MethodHandle of kind 0", Bytes{15, 0, 0, 1}, true},
        {"MethodHandle of kind 255", Bytes{15, 255, 0, 4}, true},
        {"MethodHandle naming slot 5", Bytes{15, 6, 0, 5}, false},
        {"MethodType", Bytes{16, 0, 1}, true},
        {"MethodType naming slot 5", Bytes{16, 0, 5}, false},
        {"Dynamic", Bytes{17, 0xFF, 0xFF, 0, 3}, true},
        {"Dynamic naming slot 5", Bytes{17, 0, 0, 0, 5}, false},
        {"InvokeDynamic", Bytes{18, 0, 9, 0, 3}, true},
        {"InvokeDynamic naming slot 0xFFFF", Bytes{18, 0, 0, 0xFF, 0xFF}, false},
        {"Module", Bytes{19, 0, 1}, true},
        {"Module naming slot 5", Bytes{19, 0, 5}, false},
        {"Package", Bytes{20, 0, 0}, true},
        {"Package naming slot 5", Bytes{20, 0, 5}, false},
        {"tag 2", Bytes{2, 0, 1}, false},
        {"tag 13", Bytes{13, 0, 1}, false},
        {"tag 14", Bytes{14, 0, 1}, false},
        {"tag 21", Bytes{21, 0, 1}, false},
        {"tag 255", Bytes{255, 0, 1}, false},
    };
    for (const Case& k : cases) {
        ClassBuilder cb;
        cb.this_class = cb.class_named("A");
        cb.name_and_type(1, 1);
        cb.raw_entry(k.entry);
        std::vector<uint8_t> bytes = cb.build();
        EXPECT_FALSE(ParsedClass(bytes, PoolKinds::Classic)) << k.what;
        EXPECT_EQ(static_cast<bool>(ParsedClass(bytes, PoolKinds::Extended)), k.extended_accepts) << k.what;
    }
}

// Fifteen spaces, the offset right-aligned in five columns and four more spaces. Even a ten-digit
// offset needs only 30 bytes with its terminator, so the buffer holds any 32-bit value.
std::string line_prefix(unsigned offset) {
    char s[32];
    std::snprintf(s, sizeof s, "               %5u    ", offset);
    return s;
}

TEST(LaterKinds, InvokedynamicAndLoadsOfTheNewKinds) {
    LaterPool p;
    ParsedClass c(p.cb.build(), PoolKinds::Extended);
    ASSERT_TRUE(c);
    const std::vector<uint8_t> code = {0x12, 15,   0x14, 0,  15, 0x13, 0,    11,   0xBA, 0,  16, 0,
                                       0,    0xBA, 0,    11, 0,  0,    0x00, 0xBA, 0,    16, 9};
    std::string want =
        line_prefix(0) + "ldc           #15={DYNAMIC: long count, BOOTSTRAP=0}\n" + line_prefix(2) +
        "ldc2_w        #15={DYNAMIC: long count, BOOTSTRAP=0}\n" + line_prefix(5) +
        "ldc_w         #11={METHODHANDLE: invokeStatic {METHOD: void Demo.run(int, java.lang.String)}}\n" +
        line_prefix(8) + "invokedynamic #16={INVOKEDYNAMIC: void run(int, java.lang.String), BOOTSTRAP=7}\n" +
        line_prefix(13) +
        "invokedynamic #11={METHODHANDLE: invokeStatic {METHOD: void Demo.run(int, java.lang.String)}}\n" +
        line_prefix(18) + "nop\n" +
        // four operand bytes needed, three left: the mnemonic alone ends the listing
        line_prefix(19) + "invokedynamic\n";
    EXPECT_EQ(
        capture([&](Listing& lst) { disassemble_code(lst, code.data(), c.model, static_cast<int32_t>(code.size())); },
                options_for(c.model)),
        want);
}

// 0xBA is invokedynamic only where the pool holds an InvokeDynamic entry:
// in the classic mode never, in the extended mode not in a class without one.
TEST(LaterKinds, ByteBAIsUnrecognisedWithoutAnInvokeDynamicEntry) {
    ClassBuilder cb;
    cb.this_class = cb.class_named("A");
    cb.method_type(1);
    ClassBuilder classic;
    classic.this_class = classic.class_named("A");
    const std::vector<uint8_t> code = {0xBA, 0, 1, 0, 0};
    std::string want = line_prefix(0) + "unknown code: BA\n" + line_prefix(1) + "nop\n" + line_prefix(2) +
                       "aconst_null\n" + line_prefix(3) + "nop\n" + line_prefix(4) + "nop\n";
    for (auto [bytes, kinds] :
         {std::pair{cb.build(), PoolKinds::Extended}, std::pair{classic.build(), PoolKinds::Classic},
          std::pair{classic.build(), PoolKinds::Extended}}) {
        ParsedClass c(bytes, kinds);
        ASSERT_TRUE(c);
        EXPECT_EQ(capture([&](Listing& lst) { disassemble_code(lst, code.data(), c.model, 5); }, options_for(c.model)),
                  want);
    }
}

// A class krel lists that carries a BootstrapMethods attribute: the
// extended mode decodes it, the classic mode dumps it.
std::vector<uint8_t> class_with_bootstrap_methods(const std::vector<uint8_t>& data) {
    ClassBuilder cb;
    cb.this_class = cb.class_named("A");                        // 1, 2
    uint16_t name = cb.utf8("BootstrapMethods");                // 3
    cb.methodref(cb.this_class, cb.name_and_type("m", "()V"));  // 4, 5, 6, 7
    cb.attributes.push_back({name, data});
    return cb.build();
}

// Returns just the attribute section of the listing, or "refused" when the class does not parse,
// so that a parse failure shows up as a plain text mismatch.
std::string class_attributes(const std::vector<uint8_t>& bytes, PoolKinds kinds) {
    ParsedClass c(bytes, kinds);
    if (!c) return "refused";
    std::string all = list_class(c.model);
    // 24 is the length of the searched heading, two lines of eleven characters and a newline each,
    // so start points at the first attribute. The listing must contain that heading.
    size_t start = all.find("ATTRIBUTES:\n===========\n") + 24;
    return all.substr(start, all.find("\n\nCONSTANT POOL:") - start);
}

TEST(LaterKinds, BootstrapMethodsDecodedOnlyInTheExtendedMode) {
    // Two methods: #7 with the arguments #2, #0 and #65535; #0 with none.
    std::vector<uint8_t> data = Bytes().u2(2).u2(7).u2(3).u2(2).u2(0).u2(0xFFFF).u2(0).u2(0).v;
    std::vector<uint8_t> bytes = class_with_bootstrap_methods(data);
    EXPECT_EQ(class_attributes(bytes, PoolKinds::Extended),
              "   1) BootstrapMethods\n"
              "        0) #7={METHOD: void A.m()}\n"
              "            #2={CLASS: A}\n"
              "            #0=\n"
              "            #65535=\n"
              "        1) #0=\n");
    EXPECT_EQ(class_attributes(bytes, PoolKinds::Classic),
              "   1) BootstrapMethods\n"
              "      00000000:  00 02 00 07 00 03 00 02   00 00 FF FF 00 00 00 00 \n");
}

TEST(LaterKinds, BootstrapMethodsThatDoNotFitAreDumped) {
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> cases = {
        {{}, ""},
        {{0x00}, "      00000000:  00   \n"},
        {Bytes().u2(1).u2(7).v, "      00000000:  00 01 00 07   \n"},
        {Bytes().u2(1).u2(7).u2(2).u2(2).v, "      00000000:  00 01 00 07 00 02 00 02   \n"},
        {Bytes().u2(2).u2(7).u2(0).v, "      00000000:  00 02 00 07 00 00   \n"},
    };
    for (const auto& [data, dump] : cases)
        EXPECT_EQ(class_attributes(class_with_bootstrap_methods(data), PoolKinds::Extended),
                  "   1) BootstrapMethods\n" + dump);
    // Bytes after a layout that fits are ignored.
    EXPECT_EQ(
        class_attributes(class_with_bootstrap_methods(Bytes().u2(1).u2(7).u2(0).u2(0xABCD).v), PoolKinds::Extended),
        "   1) BootstrapMethods\n        0) #7={METHOD: void A.m()}\n");
}

TEST(LaterKinds, RawModeDumpsBootstrapMethodsInBothModes) {
    std::vector<uint8_t> bytes = class_with_bootstrap_methods(Bytes().u2(1).u2(7).u2(0).v);
    for (PoolKinds kinds : {PoolKinds::Classic, PoolKinds::Extended}) {
        ParsedClass c(bytes, kinds);
        std::string all = list_class(c.model, false);
        EXPECT_NE(all.find("   1) BootstrapMethods\n      00000000:  00 01 00 07 00 00   \n"), std::string::npos);
    }
}

}  // namespace
