#include "compare/line_diff.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include <dtl/dtl.hpp>

namespace {

// The most lines, both sides together, that dtl is given at once: its time
// and memory grow with their count times the edit distance, so past this the
// lines are first cut into pieces it can take (match_lines).
constexpr size_t kExactLines = 2000;
// How often a piece too large for dtl is cut again around the lines it holds
// once on each side; a piece still too large after that has no lines in
// common (all of its lines removed, then added). With the cuts bounded, a
// diff costs time linear in its lines (a constant times kExactLines each).
constexpr int kMaxCuts = 4;

using Match = std::pair<uint32_t, uint32_t>;  // positions in a and in b of a line both keep

// The lines both pieces keep, by dtl's fewest edits.
void exact_matches(const uint32_t* a, size_t n, const uint32_t* b, size_t m, uint32_t a_at, uint32_t b_at,
                   std::vector<Match>& out) {
    if (n == 0 || m == 0) return;
    std::vector<uint32_t> x(a, a + n), y(b, b + m);
    dtl::Diff<uint32_t, std::vector<uint32_t>> d(x, y);
    d.compose();
    uint32_t i = a_at, j = b_at;
    for (const auto& [element, info] : d.getSes().getSequence()) {
        (void)element;
        if (info.type == dtl::SES_COMMON)
            out.push_back({i++, j++});
        else if (info.type == dtl::SES_DELETE)
            ++i;
        else
            ++j;
    }
}

// The lines two pieces keep: a piece small enough goes to dtl whole; a larger
// one is cut at the lines that stand once in each piece and in the same order
// on both sides (the longest such run, patience sorting), and each gap between
// them is matched the same way, at most kMaxCuts deep.
void match_lines(const std::vector<uint32_t>& a, size_t a_from, size_t a_to, const std::vector<uint32_t>& b,
                 size_t b_from, size_t b_to, int cuts, std::vector<Match>& out) {
    size_t n = a_to - a_from, m = b_to - b_from;
    if (n == 0 || m == 0) return;
    if (n + m <= kExactLines) {
        exact_matches(a.data() + a_from, n, b.data() + b_from, m, static_cast<uint32_t>(a_from),
                      static_cast<uint32_t>(b_from), out);
        return;
    }
    if (cuts == kMaxCuts) return;
    // Each line's count on both sides, and where it stands in b when once.
    std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> counts;  // line: count in a, count in b
    std::unordered_map<uint32_t, uint32_t> in_b;
    for (size_t i = a_from; i < a_to; ++i) ++counts[a[i]].first;
    for (size_t j = b_from; j < b_to; ++j) {
        auto& c = counts[b[j]];
        ++c.second;
        in_b[b[j]] = static_cast<uint32_t>(j);
    }
    std::vector<Match> once;  // in a's order
    for (size_t i = a_from; i < a_to; ++i) {
        const auto& c = counts[a[i]];
        if (c.first == 1 && c.second == 1) once.push_back({static_cast<uint32_t>(i), in_b[a[i]]});
    }
    // The longest run of them ascending in b too (patience sorting).
    std::vector<size_t> tops, before(once.size(), SIZE_MAX);
    for (size_t k = 0; k < once.size(); ++k) {
        auto at = std::lower_bound(tops.begin(), tops.end(), once[k].second,
                                   [&](size_t t, uint32_t j) { return once[t].second < j; });
        if (at != tops.begin()) before[k] = *(at - 1);
        if (at == tops.end())
            tops.push_back(k);
        else
            *at = k;
    }
    std::vector<Match> anchors;
    for (size_t k = tops.empty() ? SIZE_MAX : tops.back(); k != SIZE_MAX; k = before[k]) anchors.push_back(once[k]);
    std::reverse(anchors.begin(), anchors.end());
    size_t i = a_from, j = b_from;
    for (const Match& anchor : anchors) {
        match_lines(a, i, anchor.first, b, j, anchor.second, cuts + 1, out);
        out.push_back(anchor);
        i = anchor.first + 1;
        j = anchor.second + 1;
    }
    match_lines(a, i, a_to, b, j, b_to, cuts + 1, out);
}

}  // namespace

std::vector<LineStep> diff_lines(const std::vector<std::string_view>& before,
                                 const std::vector<std::string_view>& after) {
    std::vector<LineStep> steps;
    // The lines both ends share are taken as they stand; the middle is
    // matched with each distinct line as one number.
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
    std::vector<Match> matches;
    if (a.size() + b.size() <= kExactLines) {
        exact_matches(a.data(), a.size(), b.data(), b.size(), 0, 0, matches);
    } else {
        // A line only one side has is an edit whatever the rest is: those
        // are left out before matching, which keeps the fewest edits.
        std::vector<uint8_t> in_a(numbers.size(), 0), in_b(numbers.size(), 0);
        for (uint32_t x : a) in_a[x] = 1;
        for (uint32_t y : b) in_b[y] = 1;
        std::vector<uint32_t> ra, rb, a_pos, b_pos;
        for (size_t k = 0; k < a.size(); ++k)
            if (in_b[a[k]]) {
                ra.push_back(a[k]);
                a_pos.push_back(static_cast<uint32_t>(k));
            }
        for (size_t k = 0; k < b.size(); ++k)
            if (in_a[b[k]]) {
                rb.push_back(b[k]);
                b_pos.push_back(static_cast<uint32_t>(k));
            }
        match_lines(ra, 0, ra.size(), rb, 0, rb.size(), 0, matches);
        for (Match& match : matches) match = {a_pos[match.first], b_pos[match.second]};
    }
    uint32_t i = static_cast<uint32_t>(head), j = static_cast<uint32_t>(head);
    for (const Match& match : matches) {
        for (; i < head + match.first; ++i) steps.push_back({LineEdit::Removed, i, j});
        for (; j < head + match.second; ++j) steps.push_back({LineEdit::Added, i, j});
        steps.push_back({LineEdit::Same, i++, j++});
    }
    for (; i < head + a.size(); ++i) steps.push_back({LineEdit::Removed, i, j});
    for (; j < head + b.size(); ++j) steps.push_back({LineEdit::Added, i, j});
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
