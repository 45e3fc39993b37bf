// The line diff of the code comparison: the fewest edits where the lines fit
// dtl's exact diff, and a sound script in linear time where they do not.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compare/line_diff.h"

namespace {

std::vector<std::string_view> views(const std::vector<std::string>& lines) {
    return std::vector<std::string_view>(lines.begin(), lines.end());
}

// Every line of both sides stands in the script once and in order, and a
// line kept is the same on both sides. Returns the lines kept.
size_t check_script(const std::vector<LineStep>& steps, const std::vector<std::string_view>& before,
                    const std::vector<std::string_view>& after) {
    size_t next_before = 0, next_after = 0, kept = 0;
    for (const LineStep& s : steps) {
        if (s.edit != LineEdit::Added) {
            EXPECT_EQ(s.before_line, next_before++);
        }
        if (s.edit != LineEdit::Removed) {
            EXPECT_EQ(s.after_line, next_after++);
        }
        if (s.edit == LineEdit::Same) {
            EXPECT_EQ(before[s.before_line], after[s.after_line]);
            ++kept;
        }
    }
    EXPECT_EQ(next_before, before.size());
    EXPECT_EQ(next_after, after.size());
    return kept;
}

std::string line(const char* kind, size_t n) { return std::string(kind) + " " + std::to_string(n); }

}  // namespace

// Large methods, as a locale's data tables are: thousands of lines that only
// one build has, between lines both have. The lines only one side has are
// edits whatever else changed, so every common line is still kept.
TEST(LineDiff, ManyLinesOfOneSideKeepEveryCommonLine) {
    std::vector<std::string> a, b;
    for (size_t i = 0; i < 20000; ++i) {
        a.push_back(line("same", i));
        b.push_back(line("same", i));
        if (i % 3 == 0) a.push_back(line("old", i));
        if (i % 2 == 0) b.push_back(line("new", i));
    }
    auto before = views(a), after = views(b);
    EXPECT_EQ(check_script(diff_lines(before, after), before, after), 20000u);
}

// A hostile pair: the same 30,000 lines in the opposite order, with no line
// only one side has. No exact diff is affordable; the script stays sound, and
// in the same order the whole is kept.
TEST(LineDiff, ReversedLinesGiveASoundScriptInBoundedTime) {
    std::vector<std::string> a, b;
    for (size_t i = 0; i < 30000; ++i) a.push_back(line("x", i % 15000));
    b.assign(a.rbegin(), a.rend());
    auto before = views(a), after = views(b);
    check_script(diff_lines(before, after), before, after);
    EXPECT_EQ(check_script(diff_lines(before, before), before, before), before.size());
}

// Lines that stand once on each side anchor a large diff: the lines between
// two anchors are matched among themselves, and a moved block costs only its
// own lines.
TEST(LineDiff, UniqueLinesAnchorALargeDiff) {
    std::vector<std::string> a, b;
    for (size_t i = 0; i < 6000; ++i) a.push_back(i % 10 == 0 ? line("anchor", i) : line("filler", i % 7));
    b = a;
    // One block of 50 lines moved to the end.
    std::vector<std::string> block(b.begin() + 1000, b.begin() + 1050);
    b.erase(b.begin() + 1000, b.begin() + 1050);
    b.insert(b.end(), block.begin(), block.end());
    auto before = views(a), after = views(b);
    size_t kept = check_script(diff_lines(before, after), before, after);
    EXPECT_GE(kept, a.size() - 50);
}
