// The difference of two lists of lines: the edit script that turns the one
// into the other with the fewest lines removed and added (dtl's O(ND)
// difference), and the hunks of a unified diff around its edits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class LineEdit : uint8_t { Same, Removed, Added };

// One step of an edit script: a line both lists have (before_line and
// after_line), one only the old list has (before_line), or one only the new
// list has (after_line).
struct LineStep {
    LineEdit edit;
    uint32_t before_line;
    uint32_t after_line;
};

// The edit script from `before` to `after`, lines compared whole, in order.
std::vector<LineStep> diff_lines(const std::vector<std::string_view>& before,
                                 const std::vector<std::string_view>& after);

// Appends the hunks of `steps` with `context` lines around each edit: per
// hunk a line "@@ -a,b +c,d <heading> @@" (a and c count from 1), then its
// lines, each after ' ', '-' or '+'. Returns the lines removed and added.
uint32_t append_hunks(const std::vector<LineStep>& steps, const std::vector<std::string_view>& before,
                      const std::vector<std::string_view>& after, std::string_view heading, uint32_t context,
                      std::vector<std::string>& out);
