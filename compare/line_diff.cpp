#include "compare/line_diff.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include <dtl/dtl.hpp>

std::vector<LineStep> diff_lines(const std::vector<std::string_view>& before,
                                 const std::vector<std::string_view>& after) {
    std::vector<LineStep> steps;
    // The lines both ends share are taken as they stand; dtl sees the middle,
    // each distinct line as one number.
    size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
    size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    steps.reserve(before.size() + after.size() - head - tail);
    for (size_t i = 0; i < head; ++i)
        steps.push_back({LineEdit::Same, static_cast<uint32_t>(i), static_cast<uint32_t>(i)});
    std::unordered_map<std::string_view, uint32_t> numbers;
    std::vector<uint32_t> a, b;
    a.reserve(before.size() - head - tail);
    b.reserve(after.size() - head - tail);
    for (size_t i = head; i < before.size() - tail; ++i)
        a.push_back(numbers.emplace(before[i], static_cast<uint32_t>(numbers.size())).first->second);
    for (size_t i = head; i < after.size() - tail; ++i)
        b.push_back(numbers.emplace(after[i], static_cast<uint32_t>(numbers.size())).first->second);
    uint32_t i = static_cast<uint32_t>(head), j = static_cast<uint32_t>(head);
    if (a.empty() || b.empty()) {
        for (size_t k = 0; k < a.size(); ++k) steps.push_back({LineEdit::Removed, i++, j});
        for (size_t k = 0; k < b.size(); ++k) steps.push_back({LineEdit::Added, i, j++});
    } else {
        dtl::Diff<uint32_t, std::vector<uint32_t>> d(a, b);
        if (a.size() + b.size() > 200000) d.onHuge();
        d.compose();
        for (const auto& [element, info] : d.getSes().getSequence()) {
            (void)element;
            if (info.type == dtl::SES_COMMON)
                steps.push_back({LineEdit::Same, i++, j++});
            else if (info.type == dtl::SES_DELETE)
                steps.push_back({LineEdit::Removed, i++, j});
            else
                steps.push_back({LineEdit::Added, i, j++});
        }
    }
    for (size_t k = 0; k < tail; ++k) steps.push_back({LineEdit::Same, i++, j++});
    // In each run of edits the removed lines come first, as diff -u has them.
    for (size_t k = 0; k < steps.size();) {
        if (steps[k].edit == LineEdit::Same) {
            ++k;
            continue;
        }
        size_t end = k;
        while (end < steps.size() && steps[end].edit != LineEdit::Same) ++end;
        std::stable_partition(steps.begin() + k, steps.begin() + end,
                              [](const LineStep& s) { return s.edit == LineEdit::Removed; });
        // Each keeps its own line; the other side's is where the run starts
        // on that side (removed lines) or ends (added lines).
        uint32_t before_at = UINT32_MAX, after_at = UINT32_MAX, removed = 0;
        for (size_t m = k; m < end; ++m) {
            if (steps[m].edit == LineEdit::Removed) {
                before_at = std::min(before_at, steps[m].before_line);
                ++removed;
            } else {
                after_at = std::min(after_at, steps[m].after_line);
            }
        }
        for (size_t m = k; m < end; ++m) {
            if (steps[m].edit == LineEdit::Removed && after_at != UINT32_MAX) steps[m].after_line = after_at;
            if (steps[m].edit == LineEdit::Added && before_at != UINT32_MAX) steps[m].before_line = before_at + removed;
        }
        k = end;
    }
    return steps;
}

uint32_t append_hunks(const std::vector<LineStep>& steps, const std::vector<std::string_view>& before,
                      const std::vector<std::string_view>& after, std::string_view heading, uint32_t context,
                      std::vector<std::string>& out) {
    uint32_t changed = 0;
    size_t k = 0;
    while (k < steps.size()) {
        if (steps[k].edit == LineEdit::Same) {
            ++k;
            continue;
        }
        // A hunk: from `context` lines before this edit to `context` lines
        // after the last edit that follows within 2 * context same lines.
        size_t first = k >= context ? k - context : 0;
        size_t last = k;  // the last edit
        for (size_t m = k + 1; m < steps.size() && m <= last + 2 * context; ++m)
            if (steps[m].edit != LineEdit::Same) last = m;
        size_t end = last + 1 + context < steps.size() ? last + 1 + context : steps.size();
        uint32_t removed = 0, added = 0, same = 0;
        for (size_t m = first; m < end; ++m) {
            if (steps[m].edit == LineEdit::Removed) ++removed;
            if (steps[m].edit == LineEdit::Added) ++added;
            if (steps[m].edit == LineEdit::Same) ++same;
        }
        std::string head = "@@ -";
        head += std::to_string(steps[first].before_line + (removed + same > 0 ? 1 : 0));
        head += ',';
        head += std::to_string(removed + same);
        head += " +";
        head += std::to_string(steps[first].after_line + (added + same > 0 ? 1 : 0));
        head += ',';
        head += std::to_string(added + same);
        head += ' ';
        head += heading;
        head += " @@";
        out.push_back(std::move(head));
        for (size_t m = first; m < end; ++m) {
            const LineStep& s = steps[m];
            std::string line(1, s.edit == LineEdit::Same ? ' ' : s.edit == LineEdit::Removed ? '-' : '+');
            std::string_view text = s.edit == LineEdit::Added ? after[s.after_line] : before[s.before_line];
            line += text;
            out.push_back(std::move(line));
        }
        changed += removed + added;
        k = end;
    }
    return changed;
}
