// The code comparison (compare/code.h): two versions of small classes,
// compiled by javac here (the JDK that the build found for the tests), each
// pair differing by one known edit of the source or of the class file, and
// the changes the comparison reports for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "compare/code.h"
#include "compare/line_diff.h"
#include "listing/listing.h"
#include "test_support.h"

namespace {

struct Source {
    const char* name;
    const char* before;
    const char* after;
};

// Each class in two versions. The comments say what the edit is.
const Source kSources[] = {
    // A lambda added before the others of its method: javac numbers the
    // later ones one higher.
    {"LambdaAdded",
     "import java.util.function.Supplier;\n"
     "class LambdaAdded {\n"
     "    static void run() {\n"
     "        Supplier<String> b = () -> \"b\";\n"
     "        Supplier<String> c = () -> \"c\".repeat(2);\n"
     "        System.out.println(b.get() + c.get());\n"
     "    }\n"
     "}\n",
     "import java.util.function.Supplier;\n"
     "class LambdaAdded {\n"
     "    static void run() {\n"
     "        Supplier<String> a = () -> \"a\".trim();\n"
     "        Supplier<String> b = () -> \"b\";\n"
     "        Supplier<String> c = () -> \"c\".repeat(2);\n"
     "        System.out.println(b.get() + c.get());\n"
     "    }\n"
     "}\n"},
    // The second lambda's string changed.
    {"LambdaChanged",
     "import java.util.function.Supplier;\n"
     "class LambdaChanged {\n"
     "    static String run() {\n"
     "        Supplier<String> b = () -> \"b\";\n"
     "        Supplier<String> c = () -> \"c\";\n"
     "        return b.get() + c.get();\n"
     "    }\n"
     "}\n",
     "import java.util.function.Supplier;\n"
     "class LambdaChanged {\n"
     "    static String run() {\n"
     "        Supplier<String> b = () -> \"b\";\n"
     "        Supplier<String> c = () -> \"C\";\n"
     "        return b.get() + c.get();\n"
     "    }\n"
     "}\n"},
    // An addition becomes a subtraction on the method's first line, whose
    // label is named by that line's code.
    {"LabelLine",
     "class LabelLine {\n"
     "    static int f(int x) {\n"
     "        int y = x + 1;\n"
     "        if (y > 3) y = 3;\n"
     "        return y * 2;\n"
     "    }\n"
     "}\n",
     "class LabelLine {\n"
     "    static int f(int x) {\n"
     "        int y = x - 1;\n"
     "        if (y > 3) y = 3;\n"
     "        return y * 2;\n"
     "    }\n"
     "}\n"},
    // The fields and the methods in the other order.
    {"Moved",
     "class Moved {\n"
     "    int a;\n"
     "    static String b;\n"
     "    int first(int x) { if (x > 0) return a; return x; }\n"
     "    static String second() { return b + \"!\"; }\n"
     "}\n",
     "class Moved {\n"
     "    static String b;\n"
     "    int a;\n"
     "    static String second() { return b + \"!\"; }\n"
     "    int first(int x) { if (x > 0) return a; return x; }\n"
     "}\n"},
    // An empty line inserted inside the method and a local renamed: only
    // the line numbers and the local variable table differ.
    {"DebugOnly",
     "class DebugOnly {\n"
     "    static int f(int x) {\n"
     "        int y = x * 2;\n"
     "        return y + 1;\n"
     "    }\n"
     "}\n",
     "class DebugOnly {\n"
     "    static int f(int x) {\n"
     "        int twice = x * 2;\n"
     "\n"
     "        return twice + 1;\n"
     "    }\n"
     "}\n"},
    // A loop's body moved into a lambda: javac numbers its locals anew.
    {"IntoLambda",
     "import java.util.List;\n"
     "class IntoLambda {\n"
     "    static void show(List<String> names) {\n"
     "        for (String name : names) {\n"
     "            System.out.println(name.trim());\n"
     "        }\n"
     "    }\n"
     "}\n",
     "import java.util.List;\n"
     "class IntoLambda {\n"
     "    static void show(List<String> names) {\n"
     "        names.forEach(name -> {\n"
     "            System.out.println(name.trim());\n"
     "        });\n"
     "    }\n"
     "}\n"},
    // The other parameter returned: only the slot of a load differs.
    {"OtherParameter",
     "class OtherParameter {\n"
     "    static int pick(int a, int b) { return b; }\n"
     "}\n",
     "class OtherParameter {\n"
     "    static int pick(int a, int b) { return a; }\n"
     "}\n"},
    // A private method renamed.
    {"Renamed",
     "class Renamed {\n"
     "    private static int gobble(int x) { return x + 1; }\n"
     "    static int use(int x) { return gobble(x); }\n"
     "}\n",
     "class Renamed {\n"
     "    private static int addOne(int x) { return x + 1; }\n"
     "    static int use(int x) { return addOne(x); }\n"
     "}\n"},
    // One instruction changed: an addition becomes a multiplication.
    {"RealChange",
     "class RealChange {\n"
     "    int keep() { return 7; }\n"
     "    static int f(int x) {\n"
     "        System.out.println(x);\n"
     "        return x + 3;\n"
     "    }\n"
     "}\n",
     "class RealChange {\n"
     "    int keep() { return 7; }\n"
     "    static int f(int x) {\n"
     "        System.out.println(x);\n"
     "        return x * 3;\n"
     "    }\n"
     "}\n"},
    // Two overloads traded bodies; their parameters take the same slots.
    {"BodiesSwapped",
     "class BodiesSwapped {\n"
     "    static int f(String s, int x) {\n"
     "        int y = x * 3;\n"
     "        if (y > 10) y -= 7;\n"
     "        return y + 1;\n"
     "    }\n"
     "    static int f(Object o, int x) {\n"
     "        return x - 2;\n"
     "    }\n"
     "}\n",
     "class BodiesSwapped {\n"
     "    static int f(String s, int x) {\n"
     "        return x - 2;\n"
     "    }\n"
     "    static int f(Object o, int x) {\n"
     "        int y = x * 3;\n"
     "        if (y > 10) y -= 7;\n"
     "        return y + 1;\n"
     "    }\n"
     "}\n"},
    // A constant that needs a longer instruction: the code's length grows
    // by two bytes (iconst_1 is one byte, sipush 1000 three).
    {"LongerCode",
     "class LongerCode {\n"
     "    static int f(int x) {\n"
     "        return x + 1;\n"
     "    }\n"
     "}\n",
     "class LongerCode {\n"
     "    static int f(int x) {\n"
     "        return x + 1000;\n"
     "    }\n"
     "}\n"},
};

std::string javac_path() {
    std::string java = KREL_TEST_JAVA;
    size_t at = java.rfind("java");
    if (java.empty() || at == std::string::npos) return "";
    return java.substr(0, at) + "javac" + java.substr(at + 4);
}

// Both versions of every class, compiled once: name -> bytes.
struct Compiled {
    std::string error;
    std::map<std::string, std::vector<uint8_t>> before, after;
    // The old versions compiled with -g:none: no debug information at all.
    std::map<std::string, std::vector<uint8_t>> plain;
};

const Compiled& compiled() {
    static const Compiled result = [] {
        Compiled c;
        std::string javac = javac_path();
        if (javac.empty()) {
            c.error = "no JDK was found when the build was configured";
            return c;
        }
        std::string root = temp_dir() + "/compare_code";
        for (const char* side : {"before", "after", "plain"}) {
            std::string dir = root + "/" + side;
            std::filesystem::create_directories(std::filesystem::u8path(dir + "/classes"));
            std::vector<std::string> args = {side[0] == 'p' ? "-g:none" : "-g", "-d", dir + "/classes"};
            for (const Source& s : kSources) {
                std::string path = dir + "/" + s.name + ".java";
                std::ofstream(path, std::ios::binary) << (side[0] == 'a' ? s.after : s.before);
                args.push_back(path);
            }
            ChildResult r = run_child(javac, args, "", 300);
            if (!r.started || r.exit_code != 0) {
                c.error = "javac failed: " + r.launch_error + r.err;
                return c;
            }
            auto& into = side[0] == 'b' ? c.before : side[0] == 'a' ? c.after : c.plain;
            for (const Source& s : kSources) into[s.name] = read_file(dir + "/classes/" + s.name + ".class");
        }
        return c;
    }();
    return result;
}

struct Outcome {
    bool differ = false;
    std::vector<Change> changes;
};

Outcome compare_bytes(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, bool debug = true) {
    ParsedClass a(before, PoolKinds::Extended), b(after, PoolKinds::Extended);
    Outcome o;
    EXPECT_TRUE(a && b);
    if (!a || !b) return o;
    CodeOptions options;
    options.debug = debug;
    o.differ = compare_class_code(*a.model, *b.model, options, o.changes);
    return o;
}

#define NEED_JAVAC()                                                 \
    if (!compiled().error.empty()) GTEST_SKIP() << compiled().error; \
    static_assert(true)

Outcome compare_source(const std::string& name, bool debug = true) {
    return compare_bytes(compiled().before.at(name), compiled().after.at(name), debug);
}

// The removed and added lines of a change's hunks, without their hunk lines.
std::vector<std::string> edits_of(const Change& c) {
    std::vector<std::string> out;
    for (const std::string& line : c.hunks)
        if (line.rfind("@@", 0) != 0 && (line[0] == '-' || line[0] == '+')) out.push_back(line);
    return out;
}

std::string kinds(const std::vector<Change>& changes) {
    std::string out;
    for (const Change& c : changes) out += c.kind + " " + c.member + "\n";
    return out;
}

// The outcome is one change, of `member`'s code: that change, or nullptr.
const Change* one_code_change(const Outcome& o, const std::string& member) {
    EXPECT_TRUE(o.differ);
    EXPECT_EQ(o.changes.size(), 1u) << kinds(o.changes);
    if (o.changes.size() != 1) return nullptr;
    EXPECT_EQ(o.changes[0].kind, "code-changed");
    EXPECT_EQ(o.changes[0].member, member);
    return &o.changes[0];
}

// Swaps two texts of equal length everywhere in the bytes.
void swap_texts(std::vector<uint8_t>& bytes, const std::string& x, const std::string& y) {
    ASSERT_EQ(x.size(), y.size());
    int found = 0;
    for (size_t i = 0; i + x.size() <= bytes.size(); ++i) {
        if (std::equal(x.begin(), x.end(), bytes.begin() + i)) {
            std::copy(y.begin(), y.end(), bytes.begin() + i), ++found;
            i += x.size() - 1;
        } else if (std::equal(y.begin(), y.end(), bytes.begin() + i)) {
            std::copy(x.begin(), x.end(), bytes.begin() + i), ++found;
            i += y.size() - 1;
        }
    }
    ASSERT_EQ(found, 2) << "each name is one constant";
}

}  // namespace

TEST(CompareCode, SameClassIsNoChange) {
    NEED_JAVAC();
    for (const Source& s : kSources) {
        Outcome o = compare_bytes(compiled().before.at(s.name), compiled().before.at(s.name));
        EXPECT_FALSE(o.differ) << s.name;
        EXPECT_EQ(kinds(o.changes), "") << s.name;
    }
}

// javac numbered the lambdas the other way round: the class file with the
// two names swapped in its pool is the same code.
TEST(CompareCode, RenumberedLambdasAreNoChange) {
    NEED_JAVAC();
    std::vector<uint8_t> renumbered = compiled().before.at("LambdaChanged");
    swap_texts(renumbered, "lambda$run$0", "lambda$run$1");
    Outcome o = compare_bytes(compiled().before.at("LambdaChanged"), renumbered);
    EXPECT_FALSE(o.differ);
    EXPECT_EQ(kinds(o.changes), "");
    // Swapped in the new build and one body changed: that lambda alone.
    std::vector<uint8_t> changed = compiled().after.at("LambdaChanged");
    swap_texts(changed, "lambda$run$0", "lambda$run$1");
    o = compare_bytes(compiled().before.at("LambdaChanged"), changed);
    ASSERT_EQ(o.changes.size(), 1u) << kinds(o.changes);
    EXPECT_EQ(o.changes[0].member, "lambda$run$0:()Ljava/lang/String;");
    EXPECT_NE(o.changes[0].hunks.at(0).find("(was lambda$run$1)"), std::string::npos) << o.changes[0].hunks[0];
}

// The method that holds the new lambda changes, and the new lambda is
// listed in it, after the call site that creates it; the lambdas that javac
// renumbered are not changed, nor are their mentions.
TEST(CompareCode, LambdaAddedBeforeOthersRenamesNothing) {
    NEED_JAVAC();
    Outcome o = compare_source("LambdaAdded");
    const Change* changed = one_code_change(o, "run:()V");
    ASSERT_NE(changed, nullptr);
    const Change& run = *changed;
    std::string added_lines;
    for (const std::string& line : edits_of(run))
        if (line[0] == '+') added_lines += line + "\n";
    EXPECT_NE(added_lines.find("synthetic java.lang.String lambda$run$"), std::string::npos) << added_lines;
    EXPECT_NE(added_lines.find("{STRING: \"a\"}"), std::string::npos) << added_lines;
    // In run, the call sites of the renumbered lambdas name them by their
    // new names on both sides: where such a line is removed, it is for its
    // margin (the first line step, the label of the first instruction), and
    // the same code is added. (The rest is real: a local added before the
    // others renumbers them.)
    auto code_of = [](const std::string& line) {
        size_t i = line.find_first_not_of(' ', 1);
        if (i != std::string::npos && (line[i] == '+' || line[i] == '-') && line.find(" L", i) != std::string::npos &&
            line.find_first_not_of("0123456789", i + 1) == line.find(' ', i))
            i = line.find_first_not_of(' ', line.find(' ', i));
        if (i != std::string::npos && line[i] == 'L' && line.find("    ", i) == i + 5) i += 5;
        return line.substr(line.find_first_not_of(' ', i));
    };
    std::vector<std::string> removed, added_code;
    for (const std::string& line : edits_of(run)) (line[0] == '-' ? removed : added_code).push_back(code_of(line));
    for (const std::string& line : removed) {
        if (line.find("lambda$") == std::string::npos) continue;
        EXPECT_NE(std::find(added_code.begin(), added_code.end(), line), added_code.end()) << line;
    }
    EXPECT_NE(std::count_if(removed.begin(), removed.end(),
                            [](const std::string& line) { return line.find("lambda$") != std::string::npos; }),
              0);
}

TEST(CompareCode, ChangedLambdaBodyIsOneChange) {
    NEED_JAVAC();
    Outcome o = compare_source("LambdaChanged");
    const Change* c = one_code_change(o, "lambda$run$1:()Ljava/lang/String;");
    ASSERT_NE(c, nullptr);
    std::vector<std::string> edits = edits_of(*c);
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_NE(edits[0].find("{STRING: \"c\"}"), std::string::npos) << edits[0];
    EXPECT_NE(edits[1].find("{STRING: \"C\"}"), std::string::npos) << edits[1];
}

// The label of the first line is renamed by the edit on it; aligned by the
// instructions it opens, the one instruction changed is all that differs.
TEST(CompareCode, LabelRenamedByAnEditOnItsLineIsAligned) {
    NEED_JAVAC();
    Outcome o = compare_source("LabelLine");
    const Change* c = one_code_change(o, "f:(I)I");
    ASSERT_NE(c, nullptr);
    std::vector<std::string> edits = edits_of(*c);
    ASSERT_EQ(edits.size(), 2u) << testing::PrintToString(c->hunks);
    EXPECT_EQ(edits[0].substr(0, 1), "-");
    EXPECT_NE(edits[0].find("    iadd"), std::string::npos) << edits[0];
    EXPECT_EQ(edits[1].substr(0, 1), "+");
    EXPECT_NE(edits[1].find("    isub"), std::string::npos) << edits[1];
}

TEST(CompareCode, MemberMovedInFileOrderIsNoChange) {
    NEED_JAVAC();
    Outcome o = compare_source("Moved");
    EXPECT_FALSE(o.differ);
    EXPECT_EQ(kinds(o.changes), "");
}

TEST(CompareCode, NoDebugDropsADebugOnlyDifference) {
    NEED_JAVAC();
    Outcome with_debug = compare_source("DebugOnly");
    EXPECT_TRUE(with_debug.differ);
    ASSERT_EQ(with_debug.changes.size(), 1u) << kinds(with_debug.changes);
    std::string edits;
    for (const std::string& line : edits_of(with_debug.changes[0])) edits += line + "\n";
    EXPECT_NE(edits.find("Name=twice"), std::string::npos) << edits;
    Outcome without = compare_source("DebugOnly", false);
    EXPECT_FALSE(without.differ);
    EXPECT_EQ(kinds(without.changes), "");
    // A real change stays one without the debug information.
    EXPECT_EQ(compare_source("RealChange", false).changes.size(), 1u);
}

// The diff form without the debug information is the diff form of the same
// source compiled with none (javac -g:none): the same lines, labels and all.
TEST(CompareCode, NoDebugListsAsTheClassCompiledWithoutDebugInformation) {
    NEED_JAVAC();
    for (const Source& s : kSources) {
        ParsedClass with(compiled().before.at(s.name), PoolKinds::Extended);
        ParsedClass without(compiled().plain.at(s.name), PoolKinds::Extended);
        ASSERT_TRUE(with && without);
        ListingOptions options;
        options.program = ListingProgram::Krelx;
        options.diff_form = true;
        std::string plain = capture([&](Listing& lst) { list_class(lst, without.model); }, options);
        options.debug = false;
        EXPECT_EQ(capture([&](Listing& lst) { list_class(lst, with.model); }, options), plain) << s.name;
        EXPECT_EQ(plain.find("LineNumberTable"), std::string::npos) << s.name;
        // The full listing reads no debug choice.
        options.diff_form = false;
        std::string full = capture([&](Listing& lst) { list_class(lst, with.model); }, options);
        options.debug = true;
        EXPECT_EQ(capture([&](Listing& lst) { list_class(lst, with.model); }, options), full) << s.name;
    }
}

TEST(CompareCode, InstructionChangeGivesAHunkNamingClassAndMember) {
    NEED_JAVAC();
    Outcome o = compare_source("RealChange");
    const Change* changed = one_code_change(o, "f:(I)I");
    ASSERT_NE(changed, nullptr);
    const Change& c = *changed;
    EXPECT_EQ(c.cls, "RealChange");
    EXPECT_EQ(c.binary, Verdict::Compatible);
    EXPECT_EQ(c.source, Verdict::Compatible);
    ASSERT_FALSE(c.hunks.empty());
    EXPECT_EQ(c.hunks[0].rfind("@@ ", 0), 0u);
    EXPECT_NE(c.hunks[0].find("RealChange f:(I)I"), std::string::npos) << c.hunks[0];
    EXPECT_EQ(c.hunks[0].substr(c.hunks[0].size() - 3), " @@");
    std::vector<std::string> edits = edits_of(c);
    ASSERT_EQ(edits.size(), 2u) << testing::PrintToString(c.hunks);
    EXPECT_NE(edits[0].find("    iadd"), std::string::npos) << edits[0];
    EXPECT_NE(edits[1].find("    imul"), std::string::npos) << edits[1];
}

// The lambda is listed in the method that creates it, and the moved body,
// its locals numbered anew, is compared with the loop's: the calls of the
// body are not changed; the loop's own instructions are removed.
TEST(CompareCode, CodeMovedIntoALambdaIsComparedWithWhereItWas) {
    NEED_JAVAC();
    Outcome o = compare_source("IntoLambda");
    // The class gains its BootstrapMethods and the InnerClasses row of
    // MethodHandles.Lookup; its one member changes.
    ASSERT_EQ(kinds(o.changes), "class-changed \ncode-changed show:(Ljava/util/List;)V\n");
    const Change* c = &o.changes[1];
    std::string edits;
    for (const std::string& line : edits_of(*c)) edits += line + "\n";
    EXPECT_EQ(edits.find("String.trim()"), std::string::npos) << edits;
    EXPECT_EQ(edits.find("PrintStream.println"), std::string::npos) << edits;
    EXPECT_NE(edits.find("-                        invokeinterface {METHOD: boolean java.util.Iterator.hasNext()}"),
              std::string::npos)
        << edits;
    EXPECT_NE(edits.find("synthetic void lambda$show$0(java.lang.String);"), std::string::npos) << edits;
}

// A parameter's slot stands for that parameter in both builds: loading the
// other one is a change.
TEST(CompareCode, LoadingAnotherParameterIsAChange) {
    NEED_JAVAC();
    for (bool debug : {true, false}) {
        Outcome o = compare_source("OtherParameter", debug);
        const Change* c = one_code_change(o, "pick:(II)I");
        ASSERT_NE(c, nullptr);
        std::vector<std::string> edits = edits_of(*c);
        ASSERT_EQ(edits.size(), 2u) << testing::PrintToString(c->hunks);
        EXPECT_NE(edits[0].find("iload_1"), std::string::npos) << edits[0];
        EXPECT_NE(edits[1].find("iload_0"), std::string::npos) << edits[1];
    }
}

// Every class the tests have, the hand-assembled hostile ones too, against
// itself: no change; and against the next one: the comparison ends, and
// every change it reports has hunks that name its class.
TEST(CompareCode, SampleClassesAgainstThemselvesAndEachOther) {
    std::vector<NamedClass> samples = sample_classes();
    for (size_t i = 0; i < samples.size(); ++i) {
        const std::vector<uint8_t>& bytes = samples[i].bytes;
        ParsedClass a(bytes, PoolKinds::Extended);
        if (!a) continue;
        std::vector<Change> changes;
        EXPECT_FALSE(compare_class_code(*a.model, *a.model, CodeOptions{}, changes)) << samples[i].name;
        EXPECT_EQ(kinds(changes), "") << samples[i].name;
        ParsedClass b(samples[(i + 1) % samples.size()].bytes, PoolKinds::Extended);
        if (!b) continue;
        for (bool debug : {true, false}) {
            changes.clear();
            compare_class_code(*a.model, *b.model, CodeOptions{debug, Visibility::Private}, changes);
            for (const Change& c : changes) {
                ASSERT_FALSE(c.hunks.empty()) << samples[i].name;
                EXPECT_EQ(c.hunks[0].rfind("@@ -", 0), 0u) << samples[i].name;
                EXPECT_NE(c.hunks[0].find(" " + c.cls + " "), std::string::npos) << c.hunks[0];
            }
        }
    }
}

// A renamed method is one removed and one added, each with its declaration
// and all its lines; the caller's call changes.
TEST(CompareCode, RenamedMethodIsRemovedAndAdded) {
    NEED_JAVAC();
    Outcome o = compare_source("Renamed");
    ASSERT_EQ(kinds(o.changes), "member-added addOne:(I)I\ncode-changed use:(I)I\nmember-removed gobble:(I)I\n");
    EXPECT_EQ(o.changes[0].before, "");
    EXPECT_EQ(o.changes[0].after, "private static int addOne(int)");
    EXPECT_EQ(o.changes[1].before, "");
    EXPECT_EQ(o.changes[1].after, "");
    EXPECT_EQ(o.changes[2].before, "private static int gobble(int)");
    EXPECT_EQ(o.changes[2].after, "");
    for (const Change* c : {&o.changes[0], &o.changes[2]}) {
        std::vector<std::string> edits = edits_of(*c);
        EXPECT_EQ(edits.size() + 1, c->hunks.size()) << "one hunk, every line an edit";
        char sign = c == &o.changes[0] ? '+' : '-';
        for (const std::string& line : edits) EXPECT_EQ(line[0], sign) << line;
    }
    std::string use;
    for (const std::string& line : edits_of(o.changes[1])) use += line + "\n";
    EXPECT_NE(use.find("-                        invokestatic  {METHOD: int Renamed.gobble(int)}"), std::string::npos)
        << use;
    EXPECT_NE(use.find("+                        invokestatic  {METHOD: int Renamed.addOne(int)}"), std::string::npos)
        << use;
}

// The hunks of a unified diff, as diff -u writes them: three lines of
// context, the hunk line counting from 1, nearby edits in one hunk.
TEST(CompareCode, HunksAreThoseOfAUnifiedDiff) {
    std::vector<std::string_view> before = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n"};
    std::vector<std::string_view> after = {"a", "b", "c", "d", "E", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o"};
    std::vector<std::string> out;
    EXPECT_EQ(append_hunks(diff_lines(before, after), before, after, "X m", 3, out), 3u);
    std::vector<std::string> want = {"@@ -2,7 +2,7 X m @@",   " b", " c", " d", "-e", "+E", " f", " g", " h",
                                     "@@ -12,3 +12,4 X m @@", " l", " m", " n", "+o"};
    EXPECT_EQ(out, want);
    // Edits six lines apart share a hunk.
    std::vector<std::string_view> near = {"a", "b", "c", "d", "E", "f", "g", "h", "i", "j", "K", "l", "m", "n"};
    out.clear();
    append_hunks(diff_lines(before, near), before, near, "X m", 3, out);
    EXPECT_EQ(out.front(), "@@ -2,13 +2,13 X m @@");
    EXPECT_EQ(out.size(), 1u + 13u + 2u);
    // Everything added: the old side's range is empty.
    out.clear();
    std::vector<std::string_view> none;
    append_hunks(diff_lines(none, after), none, after, "X m", 3, out);
    EXPECT_EQ(out.front(), "@@ -0,0 +1,15 X m @@");
}

// Overloads that traded bodies: each new body is the other's old one, so
// each is one change that names where its body was, without its lines.
TEST(CompareCode, OverloadsThatTradedBodiesAreCodeMoved) {
    NEED_JAVAC();
    Outcome o = compare_source("BodiesSwapped", false);
    ASSERT_EQ(kinds(o.changes), "code-moved f:(Ljava/lang/String;I)I\ncode-moved f:(Ljava/lang/Object;I)I\n");
    const char* const was[] = {"f:(Ljava/lang/Object;I)I", "f:(Ljava/lang/String;I)I"};
    const char* const declared[] = {"java.lang.String, int", "java.lang.Object, int"};
    for (size_t k = 0; k < 2; ++k) {
        const Change& c = o.changes[k];
        EXPECT_TRUE(edits_of(c).empty()) << testing::PrintToString(c.hunks);
        ASSERT_EQ(c.hunks.size(), 2u) << testing::PrintToString(c.hunks);
        EXPECT_EQ(c.hunks[0], "@@ -1,1 +1,1 BodiesSwapped " + c.member + " (body of " + was[k] + " before) @@");
        EXPECT_EQ(c.hunks[1], std::string("       static int f(") + declared[k] + ");");
    }
}

// The Code line's length follows every instruction that changes size: the
// comparison leaves it out, and the instruction lines show the change.
TEST(CompareCode, CodeLengthIsLeftToTheInstructions) {
    NEED_JAVAC();
    for (bool debug : {true, false}) {
        Outcome o = compare_source("LongerCode", debug);
        const Change* c = one_code_change(o, "f:(I)I");
        ASSERT_NE(c, nullptr);
        std::vector<std::string> edits = edits_of(*c);
        ASSERT_EQ(edits.size(), 2u) << testing::PrintToString(c->hunks);
        EXPECT_NE(edits[0].find("    iconst_1"), std::string::npos) << edits[0];
        EXPECT_NE(edits[1].find("    sipush        1000"), std::string::npos) << edits[1];
        bool code_line = false;
        for (const std::string& line : c->hunks) {
            EXPECT_EQ(line.find("length="), std::string::npos) << line;
            code_line = code_line || line == "           * Code  stack=2, locals=1";
        }
        EXPECT_TRUE(code_line) << testing::PrintToString(c->hunks);
    }
}
