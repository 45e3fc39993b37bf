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
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "class_builder.h"
#include "javap_reader.h"
#include "test_support.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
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

// One small class, assembled by hand, with the edits the diff form is for.
enum class Edit { NONE, ADDED_INSTRUCTION, ADDED_STATEMENT, ADDED_CONSTANT, ADDED_METHOD, CHANGED_STRING, INSERTED_LINE };

// class Demo {
//     static native void log(String s);
//     [void other() {}]                          ADDED_METHOD
//     static int count(int n) {                  line 10 (11: INSERTED_LINE)
//         int i = 0;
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
std::vector<uint8_t> demo_class(Edit edit) {
    ClassBuilder b;
    if (edit == Edit::ADDED_CONSTANT) b.integer(12345);  // every later slot moves by one
    b.this_class = b.class_named("Demo");
    b.super_class = b.class_named("java/lang/Object");
    uint16_t code = b.utf8("Code");
    uint16_t lines = b.utf8("LineNumberTable");
    uint16_t hello = b.string(b.utf8(edit == Edit::CHANGED_STRING ? "hullo" : "hello"));
    uint16_t log = b.methodref(b.this_class, b.name_and_type("log", "(Ljava/lang/String;)V"));
    uint16_t count_name = b.utf8("count");
    uint16_t count_type = b.utf8("(I)I");

    Bytes body;
    body.u1(0x03).u1(0x3C).u1(0x1B).u1(0x1A);  // iconst_0 istore_1 iload_1 iload_0
    bool twice = edit == Edit::ADDED_INSTRUCTION || edit == Edit::ADDED_STATEMENT;
    body.u1(0xA2).u2(twice ? 19 : 14);         // if_icmpge to iload_1
    body.u1(0x12).u1(hello).u1(0xB8).u2(log);  // ldc, invokestatic
    if (twice) body.u1(0x12).u1(hello).u1(0xB8).u2(log);
    body.u1(0x84).u1(1).u1(1);                              // iinc 1, 1
    body.u1(0xA7).u2(static_cast<uint16_t>(twice ? -18 : -13));  // goto 2
    body.u1(0x1B).u1(0xAC);                                 // iload_1 ireturn
    uint32_t shift = twice ? 5 : 0;
    uint32_t first_line = edit == Edit::INSERTED_LINE ? 11 : 10;
    Bytes table;
    std::vector<std::array<uint32_t, 2>> rows = {{0, 0}, {2, 1}, {7, 2}, {12 + shift, 1}, {18 + shift, 4}};
    if (edit == Edit::ADDED_STATEMENT) rows = {{0, 0}, {2, 1}, {7, 2}, {12, 3}, {17, 1}, {23, 5}};
    table.u2(static_cast<uint32_t>(rows.size()));
    for (const auto& row : rows) table.u2(row[0]).u2(first_line + row[1]);
    Bytes attribute;
    attribute.u2(2).u2(2).u4(static_cast<uint32_t>(body.size())).raw(body).u2(0);
    attribute.u2(1).u2(lines).u4(static_cast<uint32_t>(table.size())).raw(table);

    b.methods.push_back({0x0108, b.utf8("log"), b.utf8("(Ljava/lang/String;)V"), {}});
    if (edit == Edit::ADDED_METHOD)
        b.methods.push_back({0x0000, b.utf8("other"), b.utf8("()V"), {AttrSpec(code, {0, 0, 0, 1, 0, 0, 0, 1, 0xB1, 0, 0, 0, 0})}});
    b.methods.push_back({0x0008, count_name, count_type, {AttrSpec(code, attribute.v)}});
    return b.build();
}

std::string demo_listing(Edit edit) {
    ParsedClass parsed(demo_class(edit), PoolKinds::EXTENDED);
    return parsed ? list_class_diff(parsed.model) : "(refused)";
}

// The whole diff form of the class before any edit, worked out by hand: no
// pool section, pool size or pool index; a label for each position the code
// or its line table names, on a line of its own before the instruction it
// names, and no position on the instruction lines: offset 0 and the branch
// targets 2 and 18 are L0, L1 and L2, the line rows at 7 and 12 (between L1
// and L2) L1.1 and L1.2; line numbers after the
// first one relative to it; no running numbers on members or table rows.
TEST(DiffForm, ListsTheDemoClassAsWorkedOutByHand) {
    const std::string want =
        "Class:               Demo\n"
        "Super Class:         java/lang/Object\n"
        "Version:             52.0\n"
        "Flags:               public super\n"
        "Attributes Count:    0\n"
        "Fields Count:        0\n"
        "Methods Count:       2\n"
        "\n\nINTERFACES:\n===========\n"
        "\n\nATTRIBUTES:\n===========\n"
        "\n\nFIELDS:\n=======\n"
        "\n\nMETHODS:\n========\n"
        "      static native void log(java.lang.String);\n"
        "      Attributes:\n"
        "      static int count(int);\n"
        "      Attributes:\n"
        "         1) Code\n"
        "            Maximum Operand Stack:    2\n"
        "            Local variables count:    2\n"
        "            Code (length=20):\n"
        "                  L0\n"
        "                        iconst_0\n"
        "                        istore_1\n"
        "                  L1\n"
        "                        iload_1\n"
        "                        iload_0\n"
        "                        if_icmpge     L2\n"
        "                L1.1\n"
        "                        ldc           {STRING: \"hello\"}\n"
        "                        invokestatic  {METHOD: void Demo.log(java.lang.String)}\n"
        "                L1.2\n"
        "                        iinc          1, 1\n"
        "                        goto          L1\n"
        "                  L2\n"
        "                        iload_1\n"
        "                        ireturn\n"
        "            Attributes:\n"
        "               1) LineNumberTable\n"
        "                       Pc=L0, Line=10\n"
        "                       Pc=L1, Line=+1\n"
        "                       Pc=L1.1, Line=+2\n"
        "                       Pc=L1.2, Line=+1\n"
        "                       Pc=L2, Line=+4\n"
        "\n";
    EXPECT_EQ(demo_listing(Edit::NONE), want);
}

// Each edit against the class before it: the lines a line diff reports, as
// the edit should change them and nothing else.
TEST(DiffForm, AnEditChangesOnlyTheLinesThatShowIt) {
    struct Case {
        Edit edit;
        const char* what;
        std::vector<std::string> removed, added;
    };
    const Case cases[] = {
        {Edit::ADDED_INSTRUCTION, "a call added in a loop: the code length and the call's two instructions",
         {"            Code (length=20):"},
         {"            Code (length=25):", "                        ldc           {STRING: \"hello\"}",
          "                        invokestatic  {METHOD: void Demo.log(java.lang.String)}"}},
        {Edit::ADDED_STATEMENT,
         "a statement added on a line of its own: the code length, its instructions, its label and line row, and "
         "the line rows after it in the method; the branch target after it keeps its name",
         {"            Code (length=20):", "                       Pc=L1.2, Line=+1", "                       Pc=L2, Line=+4"},
         {"            Code (length=25):", "                        ldc           {STRING: \"hello\"}",
          "                        invokestatic  {METHOD: void Demo.log(java.lang.String)}", "                L1.3",
          "                       Pc=L1.2, Line=+3", "                       Pc=L1.3, Line=+1",
          "                       Pc=L2, Line=+5"}},
        {Edit::ADDED_CONSTANT, "a constant added before every other: nothing", {}, {}},
        {Edit::ADDED_METHOD, "a method added between two: the method count and the method's own lines",
         {"Methods Count:       2"},
         {"Methods Count:       3", "      void other();", "      Attributes:", "         1) Code",
          "            Maximum Operand Stack:    0", "            Local variables count:    1",
          "            Code (length=1):", "                  L0", "                        return"}},
        {Edit::CHANGED_STRING, "a string changed: the one instruction that loads it",
         {"                        ldc           {STRING: \"hello\"}"},
         {"                        ldc           {STRING: \"hullo\"}"}},
        {Edit::INSERTED_LINE, "a source line inserted above the method: its first line number",
         {"                       Pc=L0, Line=10"}, {"                       Pc=L0, Line=11"}},
    };
    std::vector<std::string> before = lines_of(demo_listing(Edit::NONE));
    for (const Case& c : cases) {
        LineDiff d = diff_lines(before, lines_of(demo_listing(c.edit)));
        std::vector<std::string> removed = d.removed, added = d.added, want_removed = c.removed, want_added = c.added;
        for (auto* v : {&removed, &added, &want_removed, &want_added}) std::sort(v->begin(), v->end());
        EXPECT_EQ(removed, want_removed) << c.what;
        EXPECT_EQ(added, want_added) << c.what;
    }
}

// Positions that are not instruction starts, in a method whose code and
// LineNumberTable/LocalVariableTable rows are given, each case worked out by
// hand: the code lines (from the first instruction line to the end line, if
// any) and the table rows, without their indents.
struct PositionCase {
    const char* what;
    std::vector<uint8_t> code;
    std::vector<std::array<uint16_t, 2>> line_rows;   // start, line
    std::vector<std::array<uint16_t, 2>> local_rows;  // start, length
    std::vector<std::string> want;
};

std::vector<std::string> listed_positions(const PositionCase& c) {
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
    attribute.u2(lines).u4(static_cast<uint32_t>(line_table.size())).raw(line_table);
    attribute.u2(locals).u4(static_cast<uint32_t>(local_table.size())).raw(local_table);
    b.methods.push_back({0x0008, b.utf8("m"), b.utf8("()V"), {AttrSpec(code, attribute.v)}});
    ParsedClass parsed(b.build(), PoolKinds::EXTENDED);
    if (!parsed) return {"(refused)"};
    std::vector<std::string> got;
    bool in_code = false;
    for (const std::string& line : lines_of(list_class_diff(parsed.model))) {
        std::string t = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        if (t.rfind("Code (length=", 0) == 0) in_code = true;
        else if (t == "Attributes:" || t.rfind("1) ", 0) == 0 || t.rfind("2) ", 0) == 0) in_code = false;
        else if (in_code || t.rfind("Pc=", 0) == 0) got.push_back(line.substr(line.size() > 15 && in_code ? 15 : 0));
    }
    for (std::string& g : got)
        if (g.rfind("Pc=", 0) != 0 && g.find("Pc=") != std::string::npos) g = g.substr(g.find("Pc="));
    return got;
}

TEST(DiffForm, NamesPositionsInsideAndPastTheCode) {
    // sipush 300 (0-2), istore_1 (3), return (4); 5 bytes.
    const std::vector<uint8_t> straight = {0x11, 0x01, 0x2C, 0x3C, 0xB1};
    const PositionCase cases[] = {
        {"a row inside an instruction names that instruction; the end and a start are labels; past the end a number",
         straight,
         {{0, 7}, {2, 8}},
         {{1, 4}, {3, 10}},
         {"   L0", "         sipush        300", " L0.1", "         istore_1", "         return", " L0.2",
          "Pc=L0, Line=7", "Pc=L0+2, Line=+1", "Pc=L0+1-L0.2, Name=v, Descriptor=I, Index=1",
          "Pc=L0.1-13, Name=v, Descriptor=I, Index=1"}},
        {"nothing named: the start alone", straight, {}, {}, {"   L0", "         sipush        300", "         istore_1",
                                                               "         return"}},
        {"the code ends inside sipush: its end is a place in that instruction, with no end line",
         {0x3C, 0x11, 0x01},
         {{0, 1}},
         {{0, 3}},
         {"   L0", "         istore_1", " L0.1", "         sipush", "Pc=L0, Line=1",
          "Pc=L0-L0.1+2, Name=v, Descriptor=I, Index=1"}},
        {"a branch past the end of the code is a number; one into an instruction names it",
         {0xA7, 0x00, 0x10, 0xA7, 0xFF, 0xFE, 0xB1},  // goto 16; goto 1; return
         {},
         {},
         {"   L0", "         goto          16", "         goto          L0+1", "         return"}},
        {"a wide instruction is one: a branch to the instruction it widens names the wide",
         {0xC4, 0x15, 0x01, 0x00, 0xA7, 0xFF, 0xFD, 0xB1},  // wide iload 256; goto 1; return
         {},
         {},
         {"   L0", "         wide " + std::string(24, ' ') + "iload         256", "         goto          L0+1",
          "         return"}},
    };
    for (const PositionCase& c : cases) EXPECT_EQ(listed_positions(c), c.want) << c.what;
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
    attribute.u1(0xB1).u2(0).u2(2);                    // return; no exception table; two tables
    for (int t = 0; t < 2; ++t) {
        attribute.u2(lines).u4(2 + 4 * 40000).u2(40000);
        for (uint32_t k = 0; k < 40000; ++k) attribute.u2(row_offset(t, k)).u2(1);
    }
    b.methods.push_back({0x0008, b.utf8("m"), b.utf8("()V"), {AttrSpec(code, attribute.v)}});
    ParsedClass parsed(b.build(), PoolKinds::EXTENDED);
    ASSERT_TRUE(parsed);
    std::vector<std::string> labels, rows;
    for (const std::string& line : lines_of(list_class_diff(parsed.model))) {
        if (line.size() <= 21 && line.compare(0, 15, std::string(15, ' ')) == 0) labels.push_back(line.substr(line.find('L')));
        if (line.find("Pc=") != std::string::npos) rows.push_back(line.substr(line.find("Pc=")));
    }
    std::vector<std::string> want = {"L0"};
    for (int k = 1; k <= 10; ++k) want.push_back("L0." + std::to_string(k));
    EXPECT_EQ(labels, want);
    ASSERT_EQ(rows.size(), 80000u);
    for (size_t i = 0; i < rows.size(); ++i) {
        uint32_t offset = row_offset(static_cast<uint32_t>(i / 40000), static_cast<uint32_t>(i % 40000));
        std::string label = offset == 0 ? "L0" : "L0." + std::to_string(offset);
        if (rows[i] != "Pc=" + label + ", Line=1") {
            ADD_FAILURE() << "row " << i << ": " << rows[i] << ", not at " << label;
            break;
        }
    }
}

// The added method sits between the two static ones in the file, and so in
// the diff form, where the normal listing puts static methods first.
TEST(DiffForm, ListsMembersInFileOrder) {
    std::string out = demo_listing(Edit::ADDED_METHOD);
    size_t log = out.find("void log("), other = out.find("void other("), count = out.find("int count(");
    ASSERT_NE(other, std::string::npos);
    EXPECT_LT(log, other);
    EXPECT_LT(other, count);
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

// "L<major>", or "L<major>.<minor>" for a minor other than 0.
std::string label_name(unsigned major, unsigned minor) {
    char text[32];
    if (minor == 0)
        std::snprintf(text, sizeof text, "L%u", major);
    else
        std::snprintf(text, sizeof text, "L%u.%u", major, minor);
    return text;
}

// "L<n>" or "L<n>.<k>".
bool is_label(const std::string& t) {
    size_t dot = t.find('.');
    auto digits = [](const std::string& d) {
        return !d.empty() && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return t.size() > 1 && t[0] == 'L' &&
           (dot == std::string::npos ? digits(t.substr(1)) : digits(t.substr(1, dot - 1)) && digits(t.substr(dot + 1)));
}

bool is_branch(const std::string& mnemonic) {
    return mnemonic.rfind("if", 0) == 0 || mnemonic.rfind("goto", 0) == 0 || mnemonic.rfind("jsr", 0) == 0;
}

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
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
    ParsedClass parsed(read_file(source_path(dir + "classes/" + name + ".class")), PoolKinds::EXTENDED);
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
    for (size_t i = start + 2; i < lines.size(); ++i) {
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

        // Label lines: the label right-aligned in the 5 columns after 15,
        // naming the instruction after them, or the end of the code after
        // the last one. Instruction lines: 24 spaces, then the instruction.
        Positions p;
        std::vector<size_t> instructions;
        std::vector<std::string> waiting;  // labels before the next instruction
        std::vector<std::string> order;    // the labels in listing order
        long code_length = -1;
        for (size_t i = 0; i < body.size(); ++i) {
            const std::string& l = body[i];
            std::string t = trimmed(l);
            if (t.rfind("Code (length=", 0) == 0) code_length = std::stol(t.substr(13));
            if (l.compare(0, 15, std::string(15, ' ')) == 0 && l.size() >= 20 && l[19] != ' ' && is_label(t)) {
                waiting.push_back(t);
                order.push_back(t);
                continue;
            }
            if (l.size() > 24 && l.compare(0, 24, std::string(24, ' ')) == 0 && l[24] != ' ') {
                ASSERT_LT(instructions.size(), m.code.size()) << where;
                for (const std::string& label : waiting) p.labels[label] = m.code[instructions.size()].offset;
                waiting.clear();
                instructions.push_back(i);
            }
        }
        // The end of the code.
        EXPECT_LE(waiting.size(), 1u) << where;
        for (const std::string& label : waiting) p.labels[label] = static_cast<unsigned>(code_length);
        ASSERT_EQ(instructions.size(), m.code.size()) << where;
        // L0 first; then each label is the next control-flow label or the
        // next one after the current control-flow label.
        unsigned major = 0, minor = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            std::string next_major = label_name(major + 1, 0), next_minor = label_name(major, minor + 1);
            if (i == 0) {
                EXPECT_EQ(order[i], "L0") << where;
            } else if (order[i] == next_major) {
                ++major, minor = 0;
            } else {
                EXPECT_EQ(order[i], next_minor) << where;
                ++minor;
            }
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
        long first_line = -1;
        for (const JavapLine& jl : m.lines)
            if (first_line < 0 || static_cast<long>(jl.line) < first_line) first_line = static_cast<long>(jl.line);
        for (const std::string& l : body) {
            std::string t = trimmed(l);
            // A frame: "at L<n>: ...".
            if (t.rfind("at ", 0) == 0) p.resolve(t.substr(3, t.find(':') - 3));
            if (t.rfind("Pc=", 0) != 0) continue;
            size_t comma = t.find(", ");
            std::string range = t.substr(3, comma - 3);
            std::string rest = t.substr(comma + 2);
            if (rest.rfind("Line=", 0) == 0) {
                std::string line = rest.substr(5);
                long number = line[0] == '+' ? first_line + std::stol(line.substr(1)) : std::stol(line);
                lines_got.push_back(std::to_string(p.resolve(range)) + ":" + std::to_string(number));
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
        // No label without a position that names it.
        for (const auto& [label, offset] : p.labels)
            EXPECT_TRUE(label == "L0" || p.used.count(label) != 0) << where << " " << label;
    }
}

std::string fixture_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string s = info.param.substr(std::string("tests/fixtures/").size());
    for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DiffFormFixture, ::testing::ValuesIn(fixtures_with_javap()), fixture_name);

}  // namespace
