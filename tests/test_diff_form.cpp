// The diff form of krelx's listing (krelx -d): hand-assembled classes before
// and after one edit, with the lines each edit is meant to change stated by
// hand; and the diff form of every fixture read back against javap's view of
// the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "class_builder.h"
#include "javap_reader.h"
#include "test_support.h"

namespace {

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// An instruction line of the diff form: its margin (20 columns: a line step
// and a label, either one left out, right-aligned), four spaces, the
// instruction. False for any other line.
struct Margin {
    std::string step, label;
};
bool instruction_margin(const std::string& line, Margin& m) {
    static const std::regex shape(R"(^ *(([+-][0-9]+) )?(L[a-z]{4}(\.[0-9]+)?)?$)");
    std::smatch parts;
    std::string head = line.substr(0, std::min<size_t>(line.size(), 20));
    if (line.size() <= 24 || line.compare(20, 4, "    ") != 0 || line[24] == ' ' ||
        !std::regex_match(head, parts, shape))
        return false;
    m.step = parts[2];
    m.label = parts[3];
    return true;
}

// The lines a line diff removes and adds: those outside one longest common
// subsequence of the two listings.
struct LineDiff {
    std::vector<std::string> removed, added;
};

LineDiff diff_lines(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::vector<uint32_t>> common(a.size() + 1, std::vector<uint32_t>(b.size() + 1, 0));
    for (size_t i = a.size(); i-- > 0;)
        for (size_t j = b.size(); j-- > 0;)
            common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    LineDiff d;
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            ++i, ++j;
        } else if (j == b.size() || (i < a.size() && common[i + 1][j] >= common[i][j + 1])) {
            d.removed.push_back(a[i++]);
        } else {
            d.added.push_back(b[j++]);
        }
    }
    return d;
}

// Labels in expected lines: "@X" (an upper-case letter) stands for the name
// of a label, "L" and four lower-case letters or "Lend"; what follows the
// name (".2", "+1") is matched as written. One binding serves a class before
// and after an edit: the same letter is the same name, different letters
// different names.
struct LabelBinding {
    std::map<char, std::string> names;

    bool bound_elsewhere(char letter, const std::string& name) const {
        for (const auto& [l, n] : names)
            if (l != letter && n == name) return true;
        return false;
    }
    // Matches `line` against `pattern`, binding unbound letters.
    bool match(const std::string& pattern, const std::string& line) {
        size_t i = 0, j = 0;
        while (i < pattern.size()) {
            if (pattern[i] == '@' && i + 1 < pattern.size() &&
                std::isupper(static_cast<unsigned char>(pattern[i + 1]))) {
                char letter = pattern[i + 1];
                std::string name = line.compare(j, 4, "Lend") == 0 ? "Lend" : line.substr(j, 5);
                bool shaped = name == "Lend" ||
                              (name.size() == 5 && name[0] == 'L' &&
                               std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= 'a' && c <= 'z'; }));
                if (!shaped) return false;
                auto at = names.find(letter);
                if (at == names.end()) {
                    if (bound_elsewhere(letter, name)) return false;
                    names[letter] = name;
                } else if (at->second != name) {
                    return false;
                }
                i += 2;
                j += name.size();
                continue;
            }
            if (j >= line.size() || pattern[i] != line[j]) return false;
            ++i, ++j;
        }
        return j == line.size();
    }
    // The pattern with every bound letter replaced by its name.
    std::string text(const std::string& pattern) const {
        std::string out;
        for (size_t i = 0; i < pattern.size(); ++i) {
            auto at = i + 1 < pattern.size() && pattern[i] == '@' ? names.find(pattern[i + 1]) : names.end();
            if (at != names.end()) {
                out += at->second;
                ++i;
            } else {
                out += pattern[i];
            }
        }
        return out;
    }
};

// Matches a whole listing line by line; the first line that differs, or "".
std::string listing_unlike(const std::vector<std::string>& pattern, const std::vector<std::string>& lines,
                           LabelBinding& b) {
    for (size_t i = 0; i < std::max(pattern.size(), lines.size()); ++i) {
        if (i >= pattern.size() || i >= lines.size()) return "line " + std::to_string(i) + ": lengths differ";
        if (!b.match(pattern[i], lines[i])) return "line " + std::to_string(i) + ": " + lines[i] + " / " + pattern[i];
    }
    return "";
}

// One small class, assembled by hand, with the edits the diff form is for.
enum class Edit {
    None,
    AddedInstruction,
    AddedStatement,
    AddedConstant,
    AddedMethod,
    ChangedString,
    InsertedLine,
    PromotedTarget,
    AddedField,
    ChangedNumber,
};

// class Demo {
//     [static int added;]                        ADDED_FIELD (the lines below move down by one)
//     static native void log(String s);
//     [void other() {}]                          ADDED_METHOD
//     static int count(int n) {                  line 10 (11: INSERTED_LINE)
//         int i = 0;                             1: CHANGED_NUMBER
//         while (i < n) {                        line 11
//             log("hello"); [log("hello");]      line 12; "hullo": CHANGED_STRING
//             i++;                               line 11 (the loop's step)
//         }
//         return i;                              line 14
//     }
// }
//
//    0: iconst_0          1: istore_1          2: iload_1           3: iload_0
//    4: if_icmpge 18      7: ldc "hello"       9: invokestatic log
//   12: iinc 1, 1        15: goto 2           18: iload_1          19: ireturn
// ADDED_INSTRUCTION puts ldc and invokestatic again at 12 (5 bytes): the
// branch offsets grow by 5 and the code to 25 bytes. ADDED_STATEMENT puts
// the same bytes there as a statement of their own on a new line 13, so the
// line table gains a row at 12 and the lines after it move down by one.
// PROMOTED_TARGET puts "iload_0; iflt 11" at 2 (while (n < 0 || i < n)
// reduced to its branches): the call at 7, now 11, which only a line row
// named, becomes a branch target; everything after 2 moves by 4.
std::vector<uint8_t> demo_class(Edit edit) {
    ClassBuilder b;
    if (edit == Edit::AddedConstant) b.integer(12345);  // every later slot moves by one
    b.this_class = b.class_named("Demo");
    b.super_class = b.class_named("java/lang/Object");
    uint16_t code = b.utf8("Code");
    uint16_t lines = b.utf8("LineNumberTable");
    uint16_t hello = b.string(b.utf8(edit == Edit::ChangedString ? "hullo" : "hello"));
    uint16_t log = b.methodref(b.this_class, b.name_and_type("log", "(Ljava/lang/String;)V"));
    uint16_t count_name = b.utf8("count");
    uint16_t count_type = b.utf8("(I)I");

    Bytes body;
    bool twice = edit == Edit::AddedInstruction || edit == Edit::AddedStatement;
    bool promoted = edit == Edit::PromotedTarget;
    uint32_t shift = twice ? 5 : promoted ? 4 : 0;                // of the code after the insertion
    body.u1(edit == Edit::ChangedNumber ? 0x04 : 0x03).u1(0x3C);  // iconst_0 (iconst_1) istore_1
    if (promoted) body.u1(0x1A).u1(0x9B).u2(8);                   // iload_0 iflt +8 (to the ldc)
    body.u1(0x1B).u1(0x1A);                                       // iload_1 iload_0
    body.u1(0xA2).u2(twice ? 19 : 14);                            // if_icmpge to iload_1
    body.u1(0x12).u1(hello).u1(0xB8).u2(log);                     // ldc, invokestatic
    if (twice) body.u1(0x12).u1(hello).u1(0xB8).u2(log);
    body.u1(0x84).u1(1).u1(1);                                               // iinc 1, 1
    body.u1(0xA7).u2(static_cast<uint16_t>(-13 - static_cast<int>(shift)));  // goto iload_1 at 2
    body.u1(0x1B).u1(0xAC);                                                  // iload_1 ireturn
    uint32_t first_line = edit == Edit::InsertedLine || edit == Edit::AddedField ? 11 : 10;
    Bytes table;
    std::vector<std::array<uint32_t, 2>> rows = {
        {0, 0}, {2, 1}, {7 + (promoted ? shift : 0), 2}, {12 + shift, 1}, {18 + shift, 4}};
    if (edit == Edit::AddedStatement) rows = {{0, 0}, {2, 1}, {7, 2}, {12, 3}, {17, 1}, {23, 5}};
    table.u2(static_cast<uint32_t>(rows.size()));
    for (const auto& row : rows) table.u2(row[0]).u2(first_line + row[1]);
    Bytes attribute;
    attribute.u2(2).u2(2).u4(static_cast<uint32_t>(body.size())).raw(body).u2(0);
    attribute.u2(1).u2(lines).u4(static_cast<uint32_t>(table.size())).raw(table);

    if (edit == Edit::AddedField) b.fields.push_back({0x0008, b.utf8("added"), b.utf8("I"), {}});
    b.methods.push_back({0x0108, b.utf8("log"), b.utf8("(Ljava/lang/String;)V"), {}});
    if (edit == Edit::AddedMethod)
        b.methods.push_back(
            {0x0000, b.utf8("other"), b.utf8("()V"), {AttrSpec(code, {0, 0, 0, 1, 0, 0, 0, 1, 0xB1, 0, 0, 0, 0})}});
    b.methods.push_back({0x0008, count_name, count_type, {AttrSpec(code, attribute.v)}});
    return b.build();
}

std::string demo_listing(Edit edit) {
    ParsedClass parsed(demo_class(edit), PoolKinds::Extended);
    return parsed ? list_class_diff(parsed.model) : "(refused)";
}

// The whole diff form of the class before any edit, worked out by hand: no
// counts, pool section or pool index; attribute headers marked "* ", not
// numbered, and no "Attributes:" lines; the Code attribute's limits on its
// header's line; a label for each position the code or its line table
// names (A at 0, B at the loop's test, C at the call, D at the step, E at
// the return), in the margin of the instruction it names, where the offset
// stands in the normal listing, and no position on the other instruction
// lines; the five labels all different, as the code after each differs; the
// line table, the only nested attribute, in the margin too: each row's line
// as a step from the row before, the first +0, before its label; no running
// numbers on members or table rows; the section headings without the empty
// lines and underlines that only space them out.
const std::vector<std::string> kDemoListing = {
    "Class:               Demo",
    "Super Class:         java/lang/Object",
    "Version:             52.0",
    "Flags:               public super",
    "INTERFACES:",
    "ATTRIBUTES:",
    "FIELDS:",
    "METHODS:",
    "      static native void log(java.lang.String);",
    "      static int count(int);",
    "          * Code  stack=2, locals=2, length=20",
    "            +0 @A    iconst_0",
    "                        istore_1",
    "            +1 @B    iload_1",
    "                        iload_0",
    "                        if_icmpge     @E",
    "            +1 @C    ldc           {STRING: \"hello\"}",
    "                        invokestatic  {METHOD: void Demo.log(java.lang.String)}",
    "            -1 @D    iinc          1, 1",
    "                        goto          @B",
    "            +3 @E    iload_1",
    "                        ireturn",
};

TEST(DiffForm, ListsTheDemoClassAsWorkedOutByHand) {
    LabelBinding b;
    EXPECT_EQ(listing_unlike(kDemoListing, lines_of(demo_listing(Edit::None)), b), "");
}

// Each edit against the class before it: the lines a line diff reports, as
// the edit should change them and nothing else. The labels of the class
// before keep their letters; N is a label the edit brings.
TEST(DiffForm, AnEditChangesOnlyTheLinesThatShowIt) {
    struct Case {
        Edit edit;
        const char* what;
        std::vector<std::string> removed, added;
    };
    const std::string length20 = "          * Code  stack=2, locals=2, length=20";
    const std::string call = "                        ldc           {STRING: \"hello\"}";
    const std::string log = "                        invokestatic  {METHOD: void Demo.log(java.lang.String)}";
    const Case cases[] = {
        {Edit::AddedInstruction,
         "a call added in a loop, on the line of the call before it: the code length, the call's two "
         "instructions, and the label of that line's code (with its line step); no other label",
         {length20, "            +1 @C    ldc           {STRING: \"hello\"}"},
         {"          * Code  stack=2, locals=2, length=25", "            +1 @N    ldc           {STRING: \"hello\"}",
          call, log}},
        {Edit::AddedStatement,
         "a statement added on a line of its own: the code length, its instructions with its label (the code "
         "after it is the call's, so it is C's second) and line step, and the steps of the two rows after it; "
         "every label before and after it kept",
         {length20, "            -1 @D    iinc          1, 1", "            +3 @E    iload_1"},
         {"          * Code  stack=2, locals=2, length=25", "          +1 @C.2    ldc           {STRING: \"hello\"}",
          log, "            -2 @D    iinc          1, 1", "            +4 @E    iload_1"}},
        {Edit::AddedConstant, "a constant added before every other: nothing", {}, {}},
        {Edit::AddedMethod,
         "a method added between two: the method's own lines, no count",
         {},
         {"      void other();", "          * Code  stack=0, locals=1, length=1", "               @N    return"}},
        {Edit::ChangedString,
         "a string changed: the one instruction that loads it, no label",
         {"            +1 @C    ldc           {STRING: \"hello\"}"},
         {"            +1 @C    ldc           {STRING: \"hullo\"}"}},
        {Edit::ChangedNumber,
         "a number changed: the one instruction that pushes it, no label",
         {"            +0 @A    iconst_0"},
         {"            +0 @A    iconst_1"}},
        {Edit::InsertedLine, "a source line inserted above the method: nothing, the lines being steps", {}, {}},
        {Edit::AddedField,
         "a field added at the top, moving the method down a line: the field's line alone",
         {},
         {"      static int added;"}},
        {Edit::PromotedTarget,
         "a branch added to the call, which only a line row named: the code length, the two instructions and the "
         "label of the loop test's line, whose code they join (with its line step, and the goto to it); the "
         "call keeps its label as a branch target, and no label after it changes",
         {length20, "            +1 @B    iload_1", "                        goto          @B"},
         {"          * Code  stack=2, locals=2, length=24", "            +1 @N    iload_0",
          "                        iflt          @C", "                        iload_1",
          "                        goto          @N"}},
    };
    const std::vector<std::string> before = lines_of(demo_listing(Edit::None));
    for (const Case& c : cases) {
        LabelBinding b;
        ASSERT_EQ(listing_unlike(kDemoListing, before, b), "");
        std::vector<std::string> after = lines_of(demo_listing(c.edit));
        // N: the one label of the listing after that the one before lacks,
        // in the margin of an instruction line.
        for (const std::string& line : after) {
            Margin m;
            if (instruction_margin(line, m) && m.label.size() == 5 &&
                std::find(before.begin(), before.end(), line) == before.end() && b.match("@N", m.label))
                break;
        }
        LineDiff d = diff_lines(before, after);
        std::vector<std::string> removed = d.removed, added = d.added, want_removed, want_added;
        for (const std::string& p : c.removed) want_removed.push_back(b.text(p));
        for (const std::string& p : c.added) want_added.push_back(b.text(p));
        for (auto* v : {&removed, &added, &want_removed, &want_added}) std::sort(v->begin(), v->end());
        EXPECT_EQ(removed, want_removed) << c.what;
        EXPECT_EQ(added, want_added) << c.what;
    }
}

// A class with a string concatenation, and the same class with a lambda
// added before it (javac numbers the bootstrap methods in the order of their
// call sites, so the concatenation's becomes the second):
//   [static Runnable task() { return () -> {}; }]
//   static String show(int n) { return "n=" + n; }
//   [private static synthetic void lambda$task$0() {}]
std::vector<uint8_t> lambda_class(bool lambda_added) {
    ClassBuilder b;
    b.this_class = b.class_named("Demo");
    b.super_class = b.class_named("java/lang/Object");
    uint16_t code = b.utf8("Code");
    uint16_t bootstraps = b.utf8("BootstrapMethods");
    const std::string lookup =
        "(Ljava/lang/invoke/MethodHandles$Lookup;Ljava/lang/String;Ljava/lang/invoke/MethodType;";
    uint16_t concat = b.method_handle(
        6, b.methodref(b.class_named("java/lang/invoke/StringConcatFactory"),
                       b.name_and_type("makeConcatWithConstants",
                                       lookup + "Ljava/lang/String;[Ljava/lang/Object;)Ljava/lang/invoke/CallSite;")));
    uint16_t recipe = b.string(b.utf8("n=\1"));
    std::vector<std::vector<uint16_t>> methods;  // handle, arguments
    if (lambda_added) {
        uint16_t metafactory = b.method_handle(
            6,
            b.methodref(b.class_named("java/lang/invoke/LambdaMetafactory"),
                        b.name_and_type("metafactory", lookup + "Ljava/lang/invoke/MethodType;Ljava/lang/invoke/"
                                                                "MethodHandle;Ljava/lang/invoke/MethodType;)Ljava/lang/"
                                                                "invoke/CallSite;")));
        uint16_t void_type = b.method_type(b.utf8("()V"));
        uint16_t body = b.method_handle(6, b.methodref(b.this_class, b.name_and_type("lambda$task$0", "()V")));
        methods.push_back({metafactory, void_type, body, void_type});
    }
    methods.push_back({concat, recipe});
    uint16_t show_site =
        b.invoke_dynamic(lambda_added ? 1 : 0, b.name_and_type("makeConcatWithConstants", "(I)Ljava/lang/String;"));
    Bytes table;
    table.u2(static_cast<uint32_t>(methods.size()));
    for (const auto& m : methods) {
        table.u2(m[0]).u2(static_cast<uint32_t>(m.size() - 1));
        for (size_t i = 1; i < m.size(); ++i) table.u2(m[i]);
    }
    b.attributes.push_back(AttrSpec(bootstraps, table.v));
    if (lambda_added) {
        uint16_t task_site = b.invoke_dynamic(0, b.name_and_type("run", "()Ljava/lang/Runnable;"));
        std::vector<uint8_t> task = {0xBA, static_cast<uint8_t>(task_site >> 8), static_cast<uint8_t>(task_site), 0, 0,
                                     0xB0};
        b.methods.push_back(
            {0x0008, b.utf8("task"), b.utf8("()Ljava/lang/Runnable;"), {AttrSpec(code, code_body(1, 0, task))}});
    }
    std::vector<uint8_t> show = {0x1A, 0xBA, static_cast<uint8_t>(show_site >> 8), static_cast<uint8_t>(show_site), 0,
                                 0,    0xB0};
    b.methods.push_back(
        {0x0008, b.utf8("show"), b.utf8("(I)Ljava/lang/String;"), {AttrSpec(code, code_body(1, 1, show))}});
    if (lambda_added)
        b.methods.push_back(
            {0x100A, b.utf8("lambda$task$0"), b.utf8("()V"), {AttrSpec(code, code_body(0, 0, {0xB1}))}});
    return b.build();
}

// The call sites show their bootstrap methods, not the number that the
// lambda added renumbers: the concatenation's line, recipe and all, stays;
// the BootstrapMethods attribute lists nothing of its own (its rows are at
// the call sites); the lambda's two methods are the only lines added.
TEST(DiffForm, ALambdaAddedBeforeACallSiteChangesOnlyItsOwnLines) {
    const std::string handle = "{METHODHANDLE: invokeStatic {METHOD: java.lang.invoke.CallSite java.lang.invoke.";
    const std::string lookup = "java.lang.invoke.MethodHandles$Lookup, java.lang.String, java.lang.invoke.MethodType, ";
    const std::string concat_line =
        "                        invokedynamic {INVOKEDYNAMIC: java.lang.String "
        "makeConcatWithConstants(int), BOOTSTRAP=" +
        handle + "StringConcatFactory.makeConcatWithConstants(" + lookup +
        "java.lang.String, java.lang.Object[])}}({STRING: \"n=\\u0001\"})}";
    std::vector<std::string> listed[2];
    for (bool added : {false, true}) {
        ParsedClass parsed(lambda_class(added), PoolKinds::Extended);
        ASSERT_TRUE(parsed);
        listed[added] = lines_of(list_class_diff(parsed.model));
        EXPECT_EQ(std::count(listed[added].begin(), listed[added].end(), concat_line), 1) << added;
        auto header = std::find(listed[added].begin(), listed[added].end(), "    * BootstrapMethods");
        ASSERT_NE(header, listed[added].end());
        EXPECT_EQ(header[1], "FIELDS:") << "nothing listed under BootstrapMethods";
    }
    LineDiff d = diff_lines(listed[0], listed[1]);
    EXPECT_EQ(d.removed, std::vector<std::string>{});
    std::vector<std::string> want = {
        "      static java.lang.Runnable task();",
        "          * Code  stack=1, locals=0, length=6",
        "               @N    invokedynamic {INVOKEDYNAMIC: java.lang.Runnable run(), BOOTSTRAP=" + handle +
            "LambdaMetafactory.metafactory(" + lookup +
            "java.lang.invoke.MethodType, java.lang.invoke.MethodHandle, java.lang.invoke.MethodType)}}({METHODTYPE: "
            "void ()}, {METHODHANDLE: invokeStatic {METHOD: void Demo.lambda$task$0()}}, {METHODTYPE: void ()})}",
        "                        areturn",
        "      private static synthetic void lambda$task$0();",
        "          * Code  stack=0, locals=0, length=1",
        "               @M    return",
    };
    LabelBinding b;
    EXPECT_EQ(listing_unlike(want, d.added, b), "");
}

// A Dynamic constant whose bootstrap method takes 300 arguments, the first a
// Dynamic constant of another bootstrap method: the call site shows its
// bootstrap method with the first 256 arguments and how many more there are,
// and the inner constant's bootstrap method by its number (one call site
// shows one bootstrap method).
TEST(DiffForm, ACallSiteShowsOneBootstrapMethodAndAtMost256Arguments) {
    ClassBuilder b;
    b.this_class = b.class_named("Demo");
    b.super_class = b.class_named("java/lang/Object");
    uint16_t code = b.utf8("Code");
    uint16_t boot = b.method_handle(6, b.methodref(b.this_class, b.name_and_type("boot", "()Ljava/lang/Object;")));
    uint16_t inner = b.dynamic(1, b.name_and_type("y", "I"));
    uint16_t outer = b.dynamic(0, b.name_and_type("x", "I"));
    std::vector<uint16_t> numbers;
    for (int i = 1; i <= 299; ++i) numbers.push_back(b.integer(i));
    Bytes table;
    table.u2(2).u2(boot).u2(300).u2(inner);
    for (uint16_t n : numbers) table.u2(n);
    table.u2(boot).u2(1).u2(numbers[0]);
    b.attributes.push_back(AttrSpec(b.utf8("BootstrapMethods"), table.v));
    std::vector<uint8_t> ldc = {0x13, static_cast<uint8_t>(outer >> 8), static_cast<uint8_t>(outer), 0xAC};
    b.methods.push_back({0x0008, b.utf8("get"), b.utf8("()I"), {AttrSpec(code, code_body(1, 0, ldc))}});
    ParsedClass parsed(b.build(), PoolKinds::Extended);
    ASSERT_TRUE(parsed);
    std::string want =
        "                        ldc_w         {DYNAMIC: int x, BOOTSTRAP={METHODHANDLE: invokeStatic "
        "{METHOD: java.lang.Object Demo.boot()}}({DYNAMIC: int y, BOOTSTRAP=1}";
    for (int i = 1; i <= 255; ++i) want += ", {INTEGER: " + std::to_string(i) + "}";
    want += ", ... 44 more)}";
    size_t found = 0;
    for (const std::string& line : lines_of(list_class_diff(parsed.model)))
        found += line.size() > 24 && line.compare(24, std::string::npos, want, 24) == 0;
    EXPECT_EQ(found, 1u);
}

// Positions that are not instruction starts, and line tables that the
// margin can or cannot show, in a method whose code and LineNumberTable and
// LocalVariableTable rows are given (the line table first, or after the
// variables), each case worked out by hand: the code lines without the first
// 12 of their 20 margin columns, then the table rows from "Pc=" on.
struct PositionCase {
    const char* what;
    std::vector<uint8_t> code;
    std::vector<std::array<uint16_t, 2>> line_rows;   // start, line
    std::vector<std::array<uint16_t, 2>> local_rows;  // start, length
    std::vector<std::string> want;
};

std::vector<std::string> listed_positions(const PositionCase& c, bool lines_first = true) {
    ClassBuilder b;
    b.this_class = b.class_named("P");
    b.super_class = b.class_named("java/lang/Object");
    uint16_t code = b.utf8("Code"), lines = b.utf8("LineNumberTable"), locals = b.utf8("LocalVariableTable");
    uint16_t name = b.utf8("v"), type = b.utf8("I");
    Bytes line_table, local_table;
    line_table.u2(static_cast<uint32_t>(c.line_rows.size()));
    for (const auto& r : c.line_rows) line_table.u2(r[0]).u2(r[1]);
    local_table.u2(static_cast<uint32_t>(c.local_rows.size()));
    for (const auto& r : c.local_rows) local_table.u2(r[0]).u2(r[1]).u2(name).u2(type).u2(1);
    Bytes attribute;
    attribute.u2(1).u2(2).u4(static_cast<uint32_t>(c.code.size())).raw(c.code).u2(0).u2(2);
    for (int k = 0; k < 2; ++k) {
        if ((k == 0) == lines_first)
            attribute.u2(lines).u4(static_cast<uint32_t>(line_table.size())).raw(line_table);
        else
            attribute.u2(locals).u4(static_cast<uint32_t>(local_table.size())).raw(local_table);
    }
    b.methods.push_back({0x0008, b.utf8("m"), b.utf8("()V"), {AttrSpec(code, attribute.v)}});
    ParsedClass parsed(b.build(), PoolKinds::Extended);
    if (!parsed) return {"(refused)"};
    std::vector<std::string> got;
    bool in_code = false;
    for (const std::string& line : lines_of(list_class_diff(parsed.model))) {
        std::string t = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        if (t.rfind("* Code  ", 0) == 0) {
            in_code = true;
            continue;
        }
        if (t.rfind("* ", 0) == 0 || t.rfind("Exception table:", 0) == 0) in_code = false;
        if (in_code)
            got.push_back(line.substr(12));
        else if (line.find("Pc=") != std::string::npos)
            got.push_back(line.substr(line.find("Pc=")));
    }
    return got;
}

TEST(DiffForm, NamesPositionsInsideAndPastTheCode) {
    // sipush 300 (0-2), istore_1 (3), return (4); 5 bytes.
    const std::vector<uint8_t> straight = {0x11, 0x01, 0x2C, 0x3C, 0xB1};
    const std::string code = "            ";  // an instruction line's margin without a label
    const PositionCase cases[] = {
        {"line rows at instructions, in order: their steps in the margin, before the labels, and no table",
         straight,
         {{0, 7}, {3, 9}, {4, 8}},
         {},
         {"+0 @A    sipush        300", "+2 @B    istore_1", "-1 @C    return"}},
        {"a row inside an instruction names that instruction, so the table is listed; the end and a start are "
         "labels; past the end a number",
         straight,
         {{0, 7}, {2, 8}},
         {{1, 4}, {3, 10}},
         {"   @A    sipush        300", "   @B    istore_1", code + "return", "Pc=@A, Line=+0", "Pc=@A+2, Line=+1",
          "Pc=@A+1-Lend, Name=v, Descriptor=I, Index=1", "Pc=@B-13, Name=v, Descriptor=I, Index=1"}},
        {"rows out of order: the table is listed, each row a step from the one before it",
         straight,
         {{3, 9}, {0, 7}},
         {},
         {"   @A    sipush        300", "   @B    istore_1", code + "return", "Pc=@B, Line=+0", "Pc=@A, Line=-2"}},
        {"nothing named: the start alone",
         straight,
         {},
         {},
         {"   @A    sipush        300", code + "istore_1", code + "return"}},
        {"the code ends inside sipush: its end is a place in that instruction, and the table is listed",
         {0x3C, 0x11, 0x01},
         {{0, 1}},
         {{0, 3}},
         {"   @A    istore_1", "   @B    sipush", "Pc=@A, Line=+0", "Pc=@A-@B+2, Name=v, Descriptor=I, Index=1"}},
        {"a branch past the end of the code is a number; one into an instruction names it",
         {0xA7, 0x00, 0x10, 0xA7, 0xFF, 0xFE, 0xB1},  // goto 16; goto 1; return
         {},
         {},
         {"   @A    goto          16", code + "goto          @A+1", code + "return"}},
        {"a wide instruction is one: a branch to the instruction it widens names the wide",
         {0xC4, 0x15, 0x01, 0x00, 0xA7, 0xFF, 0xFD, 0xB1},  // wide iload 256; goto 1; return
         {},
         {},
         {"   @A    wide " + std::string(24, ' ') + "iload         256", code + "goto          @A+1", code + "return"}},
    };
    for (const PositionCase& c : cases) {
        LabelBinding b;
        EXPECT_EQ(listing_unlike(c.want, listed_positions(c), b), "") << c.what;
    }
    // The same rows as the first case with the line table after the
    // variables: listed as a table, so that its place shows.
    LabelBinding b;
    EXPECT_EQ(listing_unlike({"   @A    sipush        300", "   @B    istore_1", "   @C    return", "Pc=@A, Line=+0",
                              "Pc=@B, Line=+2", "Pc=@C, Line=-1"},
                             listed_positions(cases[0], false), b),
              "");
}

// More named positions than the first gathering has room for (two line
// tables of 40,000 rows; the positions 6 to 10 appear only in the last rows
// of the second): every one still gets its label, none falls back to
// "<label>+<d>".
uint32_t row_offset(uint32_t table, uint32_t k) { return table == 0 ? k % 5 : k < 39995 ? 5 : 5 + (k - 39994); }

TEST(DiffForm, NamesEveryPositionOfAMethodWithVeryManyRows) {
    ClassBuilder b;
    b.this_class = b.class_named("P");
    b.super_class = b.class_named("java/lang/Object");
    uint16_t code = b.utf8("Code"), lines = b.utf8("LineNumberTable");
    Bytes attribute;
    attribute.u2(0).u2(0).u4(10);
    for (int i = 0; i < 9; ++i) attribute.u1(0x00);  // nop
    attribute.u1(0xB1).u2(0).u2(2);                  // return; no exception table; two tables
    for (int t = 0; t < 2; ++t) {
        attribute.u2(lines).u4(2 + 4 * 40000).u2(40000);
        for (uint32_t k = 0; k < 40000; ++k) attribute.u2(row_offset(t, k)).u2(1);
    }
    b.methods.push_back({0x0008, b.utf8("m"), b.utf8("()V"), {AttrSpec(code, attribute.v)}});
    ParsedClass parsed(b.build(), PoolKinds::Extended);
    ASSERT_TRUE(parsed);
    std::vector<std::string> labels, rows;
    for (const std::string& line : lines_of(list_class_diff(parsed.model))) {
        // An instruction line's label, in its margin.
        Margin m;
        if (instruction_margin(line, m) && !m.label.empty()) labels.push_back(m.label);
        if (line.find("Pc=") != std::string::npos) rows.push_back(line.substr(line.find("Pc=")));
    }
    // The nine nops each open a one-nop line: one name, told apart by their
    // order; the return another. Two line tables: listed as tables, not in
    // the margin.
    std::vector<std::string> want = {"@A"};
    for (int k = 2; k <= 9; ++k) want.push_back("@A." + std::to_string(k));
    want.push_back("@B");
    LabelBinding names;
    EXPECT_EQ(listing_unlike(want, labels, names), "");
    ASSERT_EQ(rows.size(), 80000u);
    for (size_t i = 0; i < rows.size(); ++i) {
        uint32_t offset = row_offset(static_cast<uint32_t>(i / 40000), static_cast<uint32_t>(i % 40000));
        std::string label = offset < want.size() ? names.text(want[offset]) : offset == 10 ? "Lend" : "?";
        if (rows[i] != "Pc=" + label + ", Line=+0") {
            ADD_FAILURE() << "row " << i << ": " << rows[i] << ", not at " << label;
            break;
        }
    }
}

// Two methods of one line each, the second starting `gap` lines after the
// first (a field or a blank line inserted between them moves it): each
// method's line steps start from its own first row, so the diff form lists
// both builds alike, while the normal listing shows the lines that moved.
std::vector<uint8_t> two_methods(uint16_t gap) {
    ClassBuilder b;
    b.this_class = b.class_named("Two");
    b.super_class = b.class_named("java/lang/Object");
    uint16_t code = b.utf8("Code"), lines = b.utf8("LineNumberTable");
    for (uint16_t first : {uint16_t{5}, static_cast<uint16_t>(5 + gap)}) {
        Bytes attribute;
        attribute.u2(0).u2(0).u4(2).u1(0x00).u1(0xB1).u2(0).u2(1);  // nop, return
        attribute.u2(lines).u4(10).u2(2).u2(0).u2(first).u2(1).u2(first + 1);
        b.methods.push_back({0x0008, b.utf8(first == 5 ? "a" : "b"), b.utf8("()V"), {AttrSpec(code, attribute.v)}});
    }
    return b.build();
}

TEST(DiffForm, AMethodsLinesStartFromItsOwnFirstRow) {
    ParsedClass near(two_methods(4), PoolKinds::Extended), far(two_methods(5), PoolKinds::Extended);
    ASSERT_TRUE(near && far);
    std::string listed = list_class_diff(near.model);
    EXPECT_EQ(listed, list_class_diff(far.model));
    EXPECT_NE(list_class(near.model), list_class(far.model));
    // Both methods alike: "+0" at the nop, "+1" at the return.
    std::vector<std::string> lines = lines_of(listed);
    auto methods = std::find(lines.begin(), lines.end(), "METHODS:");
    ASSERT_NE(methods, lines.end());
    const std::vector<std::string> want = {
        "METHODS:",
        "      static void a();",
        "          * Code  stack=0, locals=0, length=2",
        "            +0 @A    nop",
        "            +1 @B    return",
        "      static void b();",
        "          * Code  stack=0, locals=0, length=2",
        "            +0 @A    nop",
        "            +1 @B    return",
    };
    LabelBinding b;
    EXPECT_EQ(listing_unlike(want, std::vector<std::string>(methods, lines.end()), b), "");
}

// The added method sits between the two static ones in the file, and so in
// the diff form, where the normal listing puts static methods first.
TEST(DiffForm, ListsMembersInFileOrder) {
    std::string out = demo_listing(Edit::AddedMethod);
    size_t log = out.find("void log("), other = out.find("void other("), count = out.find("int count(");
    ASSERT_NE(other, std::string::npos);
    EXPECT_LT(log, other);
    EXPECT_LT(other, count);
}

// With no pool index to tell them apart, the diff form quotes a String
// constant value (escaped as every quoted text), so that the String "42"
// and the Integer 42 never list alike.
TEST(DiffForm, AStringConstantValueIsQuoted) {
    ClassBuilder cb;
    cb.this_class = cb.class_named("C");
    cb.super_class = cb.class_named("java/lang/Object");
    uint16_t constant_value = cb.utf8("ConstantValue");
    uint16_t text = cb.string(cb.utf8("42"));
    uint16_t quoted = cb.string(cb.utf8("say \"hi\""));
    uint16_t number = cb.integer(42);
    uint16_t descriptor = cb.utf8("Ljava/lang/Object;");
    for (uint16_t value : {text, number, quoted})
        cb.fields.push_back({0x0018, cb.utf8("f"), descriptor, {{constant_value, Bytes().u2(value).v}}});
    ParsedClass c(cb.build(), PoolKinds::Extended);
    ASSERT_TRUE(c);
    std::string out = list_class_diff(c.model);
    const std::string value_line = "          * ConstantValue  ";
    for (const char* shown : {"\"42\"\n", "42\n", "\"say \\\"hi\\\"\"\n"})
        EXPECT_NE(out.find(value_line + shown), std::string::npos) << shown << "\n" << out;
    // The normal listing keeps the index and the text as it was.
    std::string normal = list_class(c.model);
    EXPECT_NE(normal.find("ConstantValue\n            #"), std::string::npos) << normal;
}

}  // namespace

namespace {

std::string text_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every fixture class that javap has a view of: "dir/Name" pairs.
std::vector<std::string> fixtures_with_javap() {
    std::vector<std::string> names;
    for (const std::string dir : {"tests/fixtures/", "tests/fixtures/modern/"}) {
        for (const auto& entry : std::filesystem::directory_iterator(source_path(dir + "classes"))) {
            std::string stem = entry.path().stem().string();
            if (entry.path().extension() == ".class" &&
                std::filesystem::exists(source_path(dir + "javap/" + stem + ".txt")))
                names.push_back(dir + stem);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Reads the positions of one method's diff form back into offsets: "L<n>"
// and "L<n>+<d>" through the labels the instruction lines carry; a plain
// number is an offset outside the code.
struct Positions {
    std::map<std::string, unsigned> labels;  // label name -> offset
    std::set<std::string> used;              // labels some position names
    std::string fault;

    long resolve(const std::string& text) {
        if (text.empty()) return fail("empty position");
        if (text[0] != 'L') return std::isdigit(static_cast<unsigned char>(text[0])) ? std::stol(text) : fail(text);
        size_t plus = text.find('+');
        std::string label = text.substr(0, plus);
        auto at = labels.find(label);
        if (at == labels.end()) return fail("label never placed: " + text);
        used.insert(label);
        return static_cast<long>(at->second) + (plus == std::string::npos ? 0 : std::stol(text.substr(plus + 1)));
    }
    long fail(const std::string& why) {
        if (fault.empty()) fault = why;
        return -1;
    }
};

// "L" and four lower-case letters, or "Lend"; then, for a label whose name
// labels before it have too, "." and a number from 2.
bool is_label(const std::string& t) {
    size_t dot = t.find('.');
    std::string name = t.substr(0, dot);
    auto digits = [](const std::string& d) {
        return !d.empty() && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    bool letters = name.size() == 5 && name[0] == 'L' &&
                   std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (!letters && name != "Lend") return false;
    return dot == std::string::npos || (digits(t.substr(dot + 1)) && std::stol(t.substr(dot + 1)) >= 2);
}

bool is_branch(const std::string& mnemonic) {
    return mnemonic.rfind("if", 0) == 0 || mnemonic.rfind("goto", 0) == 0 || mnemonic.rfind("jsr", 0) == 0;
}

class DiffFormFixture : public ::testing::TestWithParam<std::string> {};

// Every code position of the diff form, read back through its labels, is
// the offset javap shows for the same bytes: each instruction, each branch
// and switch target, the exception ranges, the line-number rows (with their
// line numbers rebuilt from the first one) and the local variable ranges.
// The members come in javap's (file) order, and no pool index is shown.
TEST_P(DiffFormFixture, AgreesWithJavap) {
    std::string dir = GetParam().substr(0, GetParam().rfind('/') + 1);
    std::string name = GetParam().substr(dir.size());
    JavapClass javap = read_javap(text_of(source_path(dir + "javap/" + name + ".txt")));
    ASSERT_EQ(javap.error, "");
    ParsedClass parsed(read_file(source_path(dir + "classes/" + name + ".class")), PoolKinds::Extended);
    ASSERT_TRUE(parsed);
    std::vector<std::string> lines = lines_of(list_class_diff(parsed.model));

    for (const std::string& line : lines) {
        EXPECT_NE(line, "CONSTANT POOL:");
        for (size_t at = line.find('#'); at != std::string::npos; at = line.find('#', at + 1))
            EXPECT_FALSE(at + 1 < line.size() && line[at + 1] >= '1' && line[at + 1] <= '9') << line;
    }

    // The methods' lines, cut at each member line of the METHODS section.
    size_t start = std::find(lines.begin(), lines.end(), "METHODS:") - lines.begin();
    std::vector<std::vector<std::string>> methods;
    for (size_t i = start + 1; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.size() > 6 && l.compare(0, 6, "      ") == 0 && l[6] != ' ' && l != "      Attributes:")
            methods.emplace_back();
        if (!methods.empty()) methods.back().push_back(l);
    }
    ASSERT_EQ(methods.size(), javap.methods.size());

    for (size_t k = 0; k < methods.size(); ++k) {
        const JavapMember& m = javap.methods[k];
        const std::vector<std::string>& body = methods[k];
        std::string where = GetParam() + " " + body[0];
        EXPECT_NE(body[0].find(" " + m.name + "("), std::string::npos) << where;
        if (!m.has_code) continue;

        // Instruction lines: the margin (20 columns: a line step, when the
        // line table is shown there, and the label, right-aligned), 4
        // spaces, the instruction. A label names the instruction on its
        // line; "Lend" the end of the code, whose length the Code line
        // gives.
        Positions p;
        std::vector<size_t> instructions;
        std::vector<std::string> order;         // the labels in listing order
        std::vector<std::string> margin_lines;  // "offset:step", in order
        long code_length = -1;
        for (size_t i = 0; i < body.size(); ++i) {
            const std::string& l = body[i];
            std::string t = trimmed(l);
            if (t.rfind("* Code  stack=", 0) == 0) code_length = std::stol(t.substr(t.find("length=") + 7));
            Margin margin;
            if (!instruction_margin(l, margin)) continue;
            ASSERT_LT(instructions.size(), m.code.size()) << where;
            unsigned offset = m.code[instructions.size()].offset;
            if (!margin.label.empty()) {
                EXPECT_TRUE(is_label(margin.label)) << where << " " << l;
                p.labels[margin.label] = offset;
                order.push_back(margin.label);
            }
            if (!margin.step.empty()) {
                EXPECT_FALSE(margin.label.empty()) << where << ": a line step without a label: " << l;
                margin_lines.push_back(std::to_string(offset) + ":" + margin.step);
                p.used.insert(margin.label);  // the line row names it
            }
            instructions.push_back(i);
        }
        ASSERT_GE(code_length, 0) << where;
        p.labels["Lend"] = static_cast<unsigned>(code_length);
        ASSERT_EQ(instructions.size(), m.code.size()) << where;
        // Each name placed once, never "Lend"; the k-th label of a name has
        // the k-1 before it in code order.
        std::map<std::string, unsigned> seen;
        for (const std::string& label : order) {
            EXPECT_EQ(seen.count(label), 0u) << where << " " << label << " placed twice";
            ++seen[label];
            std::string name = label.substr(0, label.find('.'));
            size_t dot = label.find('.');
            unsigned k = dot == std::string::npos ? 1 : static_cast<unsigned>(std::stoul(label.substr(dot + 1)));
            std::string previous = k == 2 ? name : name + "." + std::to_string(k - 1);
            EXPECT_TRUE(k == 1 || seen.count(previous) == 1) << where << " " << label;
            EXPECT_NE(name, "Lend") << where;
        }

        for (size_t n = 0; n < instructions.size(); ++n) {
            const JavapInstruction& ins = m.code[n];
            const std::string& l = body[instructions[n]];
            size_t space = l.find(' ', 24);
            std::string operand = space == std::string::npos ? "" : trimmed(l.substr(space));
            if (is_branch(ins.mnemonic)) {
                EXPECT_EQ(p.resolve(operand), std::stol(ins.operands)) << l << " / " << ins.line;
            }
            if (ins.cases.empty()) continue;
            // The default on the instruction line, then one line per case.
            std::vector<std::pair<bool, long>> want, got;
            for (const JavapSwitchCase& c : ins.cases) want.emplace_back(c.is_default, static_cast<long>(c.target));
            got.emplace_back(true, p.resolve(operand.substr(operand.find(": ") + 2)));
            for (size_t i = instructions[n] + 1; i < body.size() && body[i].compare(0, 38, std::string(38, ' ')) == 0;
                 ++i)
                got.emplace_back(false, p.resolve(body[i].substr(body[i].rfind(' ') + 1)));
            std::sort(want.begin(), want.end());
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, want) << l;
        }

        std::vector<std::string> handlers, lines_got, locals;
        std::vector<std::string> want_handlers, want_lines, want_locals;
        // The lines are steps from the row before, each method's first +0
        // (whose line is taken from javap, the rest rebuilt from it): in the
        // margin, or in a table's rows.
        long before = -1;
        auto add_line = [&](long offset, const std::string& text) {
            EXPECT_TRUE(text[0] == '+' || text[0] == '-') << where << " " << text;
            long step = std::stol(text);
            if (before < 0) {
                EXPECT_EQ(step, 0) << where << ": the method's first line";
                before = m.lines.empty() ? 0 : static_cast<long>(m.lines[0].line);
            }
            before += step;
            lines_got.push_back(std::to_string(offset) + ":" + std::to_string(before));
        };
        for (const std::string& ml : margin_lines)
            add_line(std::stol(ml.substr(0, ml.find(':'))), ml.substr(ml.find(':') + 1));
        bool table_rows = false;
        for (const std::string& l : body) {
            std::string t = trimmed(l);
            // A header with its first row: "* Name  Pc=...".
            if (t.rfind("* ", 0) == 0 && t.find("  ") != std::string::npos) t = t.substr(t.find("  ") + 2);
            // A frame: "at L<n>: ...".
            if (t.rfind("at ", 0) == 0) p.resolve(t.substr(3, t.find(':') - 3));
            if (t.rfind("Pc=", 0) != 0) continue;
            size_t comma = t.find(", ");
            std::string range = t.substr(3, comma - 3);
            std::string rest = t.substr(comma + 2);
            if (rest.rfind("Line=", 0) == 0) {
                table_rows = true;
                add_line(p.resolve(range), rest.substr(5));
                continue;
            }
            size_t dash = range.find('-');
            std::string from = std::to_string(p.resolve(range.substr(0, dash)));
            std::string to = std::to_string(p.resolve(range.substr(dash + 1)));
            if (rest.rfind("HandlerPc=", 0) == 0)
                handlers.push_back(from + "-" + to + ">" +
                                   std::to_string(p.resolve(rest.substr(10, rest.find(',') - 10))));
            else if (rest.find(", Descriptor=") != std::string::npos)
                locals.push_back(from + "-" + to + " " + rest.substr(5, rest.find(", Descriptor=") - 5));
        }
        EXPECT_FALSE(table_rows && !margin_lines.empty()) << where << ": line numbers in the margin and a table";
        for (const JavapHandler& h : m.handlers)
            want_handlers.push_back(std::to_string(h.from) + "-" + std::to_string(h.to) + ">" +
                                    std::to_string(h.target));
        for (const JavapLine& jl : m.lines) want_lines.push_back(std::to_string(jl.pc) + ":" + std::to_string(jl.line));
        for (const JavapLocal& v : m.locals)
            want_locals.push_back(std::to_string(v.start) + "-" + std::to_string(v.start + v.length) + " " + v.name);
        EXPECT_EQ(handlers, want_handlers) << where;
        EXPECT_EQ(lines_got, want_lines) << where;
        EXPECT_EQ(locals, want_locals) << where;
        EXPECT_EQ(p.fault, "") << where;
        // No label without a position that names it; offset 0 is named
        // always.
        for (const auto& [label, offset] : p.labels)
            EXPECT_TRUE(offset == 0 || label == "Lend" || p.used.count(label) != 0) << where << " " << label;
    }
}

std::string fixture_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string s = info.param.substr(std::string("tests/fixtures/").size());
    for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DiffFormFixture, ::testing::ValuesIn(fixtures_with_javap()), fixture_name);

// Every class of the fixtures that hold every kind of table (tables of
// references, annotations, parameters, records, modules, bootstrap methods,
// line and variable tables, frames, character ranges): in the diff form no
// running number is left (a numbered row, a numbered attribute header, a
// bootstrap method number, a pool index, a frame's delta, a count), while
// the normal listing of the same classes numbers them. Their line tables are
// all in the margins of the code, as steps.
TEST(DiffForm, NoRunningNumberIsLeftInAnyTable) {
    const std::regex numbered(R"(^ *[0-9]+\) )");
    const std::regex running(
        R"(BOOTSTRAP=[0-9]|#[1-9]|\(delta [0-9]|^(Attributes|Constant Pool|Fields|Methods) Count:)");
    const std::regex header(R"(^ +\* ([A-Za-z]+)(  .*)?$)");
    // An instruction line whose margin shows a line step before its label.
    const std::regex step(R"(^ +[+-][0-9]+ L[a-z]{4}(\.[0-9]+)? {4}[a-z])");
    size_t steps = 0;
    std::set<std::string> tables;
    size_t classes = 0, numbered_normal = 0, interfaces = 0;
    for (const std::string dir : {"tests/fixtures/attrs", "tests/fixtures/modern"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(source_path(dir))) {
            if (entry.path().extension() != ".class") continue;
            ParsedClass parsed(read_file(entry.path().string()), PoolKinds::Extended);
            ASSERT_TRUE(parsed) << entry.path();
            ++classes;
            for (const std::string& line : lines_of(list_class(parsed.model, true)))
                numbered_normal += std::regex_search(line, numbered);
            bool in_interfaces = false;
            for (const std::string& line : lines_of(list_class_diff(parsed.model))) {
                EXPECT_FALSE(std::regex_search(line, numbered) || std::regex_search(line, running))
                    << entry.path().filename() << ": " << line;
                std::smatch m;
                if (std::regex_match(line, m, header)) tables.insert(m[1]);
                steps += std::regex_search(line, step);
                if (line == "INTERFACES:") in_interfaces = true;
                if (line == "ATTRIBUTES:") in_interfaces = false;
                interfaces += in_interfaces && line.rfind("      ", 0) == 0;
            }
        }
    }
    EXPECT_GT(classes, 40u);
    EXPECT_GT(numbered_normal, 1000u);
    EXPECT_GT(interfaces, 0u);
    EXPECT_GT(steps, 100u);
    for (const char* table :
         {"NestMembers", "PermittedSubclasses", "InnerClasses", "Exceptions", "MethodParameters", "BootstrapMethods",
          "Record", "RuntimeVisibleAnnotations", "RuntimeInvisibleAnnotations", "RuntimeVisibleParameterAnnotations",
          "RuntimeVisibleTypeAnnotations", "AnnotationDefault", "LocalVariableTable", "LocalVariableTypeTable",
          "StackMapTable", "CharacterRangeTable", "Module", "ModulePackages", "ModuleHashes"})
        EXPECT_EQ(tables.count(table), 1u) << table << " is in none of the classes walked";
}

}  // namespace
