// krel and krelx side by side. krelx lists every class that krel lists, and
// for one whose texts are plain printable ASCII it prints krel's lines,
// changed only by its interface section, the flag words krel has no word for
// and the attributes only it decodes; krel itself refuses the later constant
// kinds, leaves 0xBA unrecognised and dumps BootstrapMethods, as it always
// has. (The mutation test holds the same comparison to every damaged file
// krel lists.)
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "class_builder.h"
#include "listing_checks.h"
#include "test_support.h"

namespace {

TEST(KrelxIdentity, ClassesKrelListsAreListedTheSame) {
    std::set<std::string> compared;
    for (const NamedClass& c : sample_classes()) {
        ParsedClass classic(c.bytes, PoolKinds::Classic);
        if (!classic || !within_krelx_contract(classic.model)) continue;
        ParsedClass extended(c.bytes, PoolKinds::Extended);
        ASSERT_TRUE(extended) << c.name;
        for (bool expand : {true, false})
            EXPECT_EQ(
                krelx_contract_fault(list_class(classic.model, expand), list_class(extended.model, expand), expand), "")
                << c.name << (expand ? "" : " -b");
        compared.insert(c.name);
    }
    // Compiled classes of both fixture sets, the example and hand-built ones.
    for (const char* name : {"Switches", "Wide", "Indy$Color", "Hello", "hand_wrong_indexes"})
        EXPECT_TRUE(compared.count(name)) << name;
}

// The programs themselves, on every compiled class krel lists whose texts
// are plain ASCII.
TEST(KrelxIdentity, ProgramsWriteTheSameBytes) {
    size_t compared = 0;
    for (const char* dir : {"tests/fixtures/classes", "tests/fixtures/modern/classes", "examples"}) {
        for (const auto& entry : std::filesystem::directory_iterator(source_path(dir))) {
            if (entry.path().extension() != ".class") continue;
            std::string path = entry.path().string();
            ParsedClass classic(read_file(path), PoolKinds::Classic);
            if (!classic || !within_krelx_contract(classic.model)) continue;
            for (bool raw : {false, true}) {
                std::vector<std::string> args =
                    raw ? std::vector<std::string>{"-b", path} : std::vector<std::string>{path};
                RunResult krel = run_krel_binary(args);
                if (krel.status != 1) continue;
                RunResult krelx = run_krelx_binary(args);
                EXPECT_EQ(krelx.status, kKrelxListed) << path;
                EXPECT_EQ(krelx_contract_fault(krel.out, krelx.out, !raw), "") << path << (raw ? " -b" : "");
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 0u);
}

// Every class that javap shows with a constant of the later kinds: krel
// refuses it in both modes with exactly its corrupted-file text, and krelx
// lists it.
TEST(KrelxIdentity, KrelRefusesEveryClassWithTheLaterKinds) {
    const std::string dir = "tests/fixtures/modern/";
    size_t refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(source_path(dir + "javap"))) {
        std::vector<uint8_t> text = read_file(entry.path().string());
        bool later = false;
        for (const char* kind :
             {"= MethodHandle ", "= MethodType ", "= Dynamic ", "= InvokeDynamic ", "= Module ", "= Package "})
            later = later || holds_text(text, kind);
        if (!later) continue;
        std::string path = source_path(dir + "classes/" + entry.path().stem().string() + ".class");
        for (bool raw : {false, true}) {
            std::vector<std::string> args = raw ? std::vector<std::string>{"-b", path} : std::vector<std::string>{path};
            RunResult krel = run_krel_binary(args);
            EXPECT_EQ(krel.status, 252) << path;
            EXPECT_EQ(krel.out, kCorruptedOutput) << path;
            RunResult krelx = run_krelx_binary(args);
            EXPECT_EQ(krelx.status, kKrelxListed) << path;
            EXPECT_EQ(listing_fault(krelx.out), "") << path;
        }
        ++refused;
    }
    EXPECT_GE(refused, 4u);  // Indy, Indy$Point, module-info, Condy
}

// A class of the classic kinds with a BootstrapMethods attribute and the
// byte 0xBA in its code: krel dumps the attribute and lists 0xBA as
// unrecognised; krelx decodes the attribute, and 0xBA stays unrecognised
// since no InvokeDynamic entry is there for it to name.
TEST(KrelxIdentity, KrelDumpsBootstrapMethodsAndLeavesBAUnrecognised) {
    ClassBuilder cb;
    cb.this_class = cb.class_named("A");                                          // 1, 2
    uint16_t bootstrap = cb.utf8("BootstrapMethods");                             // 3
    uint16_t code = cb.utf8("Code");                                              // 4
    uint16_t method = cb.methodref(cb.this_class, cb.name_and_type("m", "()V"));  // 5, 6, 7, 8
    cb.methods.push_back({0x0008, 5, 6, {{code, code_body(0, 0, {0xBA, 0x00, 0x08, 0x00, 0x00})}}});
    cb.attributes.push_back({bootstrap, Bytes().u2(1).u2(method).u2(0).v});
    std::string path = write_temp_file("bootstrap_classic.class", cb.build());
    const std::string unknown =
        "                   0    unknown code: BA\n"
        "                   1    nop\n"
        "                   2    iconst_5\n";
    RunResult krel = run_krel_binary({path});
    EXPECT_EQ(krel.status, 1);
    EXPECT_NE(krel.out.find("   1) BootstrapMethods\n      00000000:  00 01 00 08 00 00   \n"), std::string::npos);
    EXPECT_NE(krel.out.find(unknown), std::string::npos);
    RunResult krelx = run_krelx_binary({path});
    EXPECT_EQ(krelx.status, kKrelxListed);
    EXPECT_NE(krelx.out.find("   1) BootstrapMethods\n        0) #8={METHOD: void A.m()}\n"), std::string::npos);
    EXPECT_NE(krelx.out.find(unknown), std::string::npos);
}

}  // namespace
