// The comparison's reports (compare/report.h) on changes made by hand: what
// each form promises of the texts it is given, checked against the forms'
// own rules (JSON's strings, Markdown's tables and fences, krelx's escapes).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compare/report.h"

namespace {

Change made(std::string cls, std::string member, std::string kind, Verdict binary, Verdict source, std::string client,
            std::vector<std::string> hunks = {}) {
    Change c;
    c.cls = std::move(cls);
    c.member = std::move(member);
    c.kind = std::move(kind);
    c.binary = binary;
    c.source = source;
    c.client = std::move(client);
    c.hunks = std::move(hunks);
    return c;
}

std::string report(ReportForm form, const std::vector<Change>& api, const std::vector<Change>& code) {
    Output out(OutputTarget::Capture);
    ReportScratch scratch;
    out_capture_begin(out);
    report_printer(form).changes(out, api, code, scratch);
    return out_capture_end(out);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The cells of a Markdown table row: split at each '|' that no backslash escapes.
size_t cell_bars(const std::string& row) {
    size_t bars = 0;
    for (size_t i = 0; i < row.size(); ++i) {
        if (row[i] == '\\') {
            ++i;
            continue;
        }
        bars += row[i] == '|';
    }
    return bars;
}

constexpr Verdict C = Verdict::Compatible, I = Verdict::Incompatible;

// A class name with a bar, a backtick, a control byte and a right-to-left
// override (U+202E) as a class file may hold them.
const std::string kMarked = std::string("p/A|b`c\x01") + "\xE2\x80\xAE" + "d";

TEST(CompareReport, MarkdownCellsHoldWhateverTheClassDataHolds) {
    std::string md =
        report(ReportForm::Markdown, {made(kMarked, kMarked + ":()V", "method-removed", I, I, "caller")}, {});
    for (char c : md) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << md;
    EXPECT_EQ(md.find("\xE2\x80\xAE"), std::string::npos) << md;
    EXPECT_NE(md.find("p/A\\|b\\`c\\\\u0001\\\\u202Ed"), std::string::npos) << md;
    size_t rows = 0;
    for (const std::string& line : lines_of(md))
        if (line.rfind("| ", 0) == 0) {
            ++rows;
            EXPECT_EQ(cell_bars(line), 8u) << line;
        }
    EXPECT_EQ(rows, 3u) << md;  // the head, the rule, the change
}

TEST(CompareReport, MarkdownFenceOutlastsTheBackticksOfTheHunks) {
    // A line of the diff form may hold runs of backticks, also where a
    // closing fence could stand (up to three spaces, then backticks).
    std::vector<std::string> hunks = {" ```", "-  ldc \"````\"", "+  ldc \"x\""};
    std::string md = report(ReportForm::Markdown, {}, {made("p/A", "f:()V", "code-changed", C, C, "", hunks)});
    std::vector<std::string> lines = lines_of(md);
    size_t open = 0;
    while (open < lines.size() && lines[open].rfind("```", 0) != 0) ++open;
    ASSERT_LT(open, lines.size()) << md;
    std::string fence = lines[open].substr(0, lines[open].find_first_not_of('`'));
    EXPECT_GT(fence.size(), 4u) << md;
    EXPECT_EQ(lines[open], fence + "diff");
    // The block closes at the line that is the fence alone, after every hunk line.
    size_t close = open + 1;
    auto closes = [&](const std::string& line) {
        size_t lead = line.find_first_not_of(' ');
        return lead != std::string::npos && lead <= 3 && line.compare(lead, fence.size(), fence) == 0;
    };
    while (close < lines.size() && !closes(lines[close])) ++close;
    ASSERT_LT(close, lines.size());
    std::vector<std::string> inside(lines.begin() + static_cast<long>(open) + 2,
                                    lines.begin() + static_cast<long>(close));
    EXPECT_EQ(inside, hunks) << md;
}

// The code's hunks open with their own "@@ -a,b +c,d class member @@"
// lines: the block holds each of them once, the change's kind after the
// first, and no heading of the report's in front; an API change that
// carries a member's lines (a method added) has them in the block too.
TEST(CompareReport, MarkdownHunksHaveOneHeadingEach) {
    std::vector<std::string> changed = {"@@ -3,2 +3,2 p/A f:()V @@", "-  iconst_1", "+  iconst_2",
                                        "@@ -9,1 +9,1 p/A f:()V @@", "-  iconst_3", "+  iconst_4"};
    std::vector<std::string> added = {"@@ -0,0 +1,2 p/A g:()V (added) @@", "+      public void g();", "+  return"};
    std::string md = report(ReportForm::Markdown, {made("p/A", "g:()V", "method-added", C, C, "", added)},
                            {made("p/A", "f:()V", "code-changed", C, C, "", changed)});
    std::vector<std::string> lines = lines_of(md);
    auto open = std::find(lines.begin(), lines.end(), "```diff");
    ASSERT_NE(open, lines.end()) << md;
    std::vector<std::string> inside(open + 1, std::find(open + 1, lines.end(), "```"));
    std::vector<std::string> expected = {"@@ -0,0 +1,2 p/A g:()V (added) @@ method-added",
                                         "+      public void g();",
                                         "+  return",
                                         "@@ -3,2 +3,2 p/A f:()V @@ code-changed",
                                         "-  iconst_1",
                                         "+  iconst_2",
                                         "@@ -9,1 +9,1 p/A f:()V @@",
                                         "-  iconst_3",
                                         "+  iconst_4"};
    EXPECT_EQ(inside, expected) << md;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "```diff"), 1) << md;
}

TEST(CompareReport, JsonRecordsAreJsonStrings) {
    Change c = made("p/A", "", "class-changed", C, C, "",
                    {"+  \"q\\\"", std::string("+  \xFF") + "\xF0\x9F\x98\x80", std::string("-\x01")});
    std::string json = report(ReportForm::Json, {}, {c});
    EXPECT_EQ(json,
              "{\"schema\":1,\"class\":\"p/A\",\"member\":null,\"kind\":\"class-changed\",\"binary\":\"compatible\","
              "\"source\":\"compatible\",\"client\":null,\"before\":null,\"after\":null,\"hunks\":"
              "[\"+  \\\"q\\\\\\\"\",\"+  \\uDCFF\xF0\x9F\x98\x80\",\"-\\u0001\"]}\n");
    c.member = "f:(I)V";
    c.client = "subclass";
    c.binary = I;
    c.before = "public void f(int)";
    c.hunks.clear();
    json = report(ReportForm::Json, {c}, {});
    EXPECT_NE(json.find("\"member\":\"f:(I)V\",\"kind\":\"class-changed\",\"binary\":\"incompatible\",\"source\":"
                        "\"compatible\",\"client\":\"subclass\",\"before\":\"public void f(int)\",\"after\":null,"
                        "\"hunks\":[]}\n"),
              std::string::npos)
        << json;
}

TEST(CompareReport, TheTextSaysTheVerdictsAndTheClientInWords) {
    struct Case {
        Verdict binary, source;
        const char* client;
        std::vector<std::string> said;
    } cases[] = {
        {C, C, "", {"binary compatible, source compatible"}},
        {I, I, "caller", {"binary incompatible: a caller compiled against", "source incompatible: a caller no longer"}},
        {C, I, "subclass", {"binary compatible\n", "source incompatible: a subclass no longer compiles"}},
        {I, C, "implementor", {"binary incompatible: an implementor", "source compatible\n"}},
        {I, C, "", {"binary incompatible: a client"}},
    };
    for (const Case& k : cases) {
        std::string text =
            report(ReportForm::Text, {made(kMarked, "f:()V", "kind-x", k.binary, k.source, k.client)}, {});
        SCOPED_TRACE(text);
        EXPECT_EQ(text.rfind("p/A|b`c\\u0001\\u202Ed f:()V: kind-x\n", 0), 0u);
        for (const std::string& words : k.said) EXPECT_NE(text.find(words), std::string::npos) << words;
    }
}

}  // namespace
