// The Markdown report of a comparison, for pull-request comments and CI job
// summaries (GitHub-flavoured Markdown): a heading naming both builds; for
// each changed class a heading, the table of its API changes and its code
// hunks in a fenced diff block; then the summary tables. The summary comes
// last so that the report streams as the comparison goes.
//
// Texts of the class files (names, members) are first escaped as krelx
// escapes them (out_escaped: no control or invisible byte a class file put
// there), then every character Markdown could read as markup is escaped with
// a backslash: a '|' never ends a cell, a '`' never opens a code span. A
// fenced block is fenced with more backticks than any run in it.
#include <algorithm>
#include <string>

#include "compare/report.h"
#include "listing/text/text.h"

namespace {

void out_view(Output& out, std::string_view text) { out_write(out, text.data(), text.size()); }

// The characters Markdown may read as markup inside a line or a table cell.
bool markup(char c) {
    static constexpr std::string_view kMarkup = "\\`*_[]<>|~&$#";
    return kMarkup.find(c) != std::string_view::npos;
}

void out_markdown(Output& out, std::string_view escaped) {
    size_t from = 0;
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (!markup(escaped[i])) continue;
        out_write(out, escaped.data() + from, i - from);
        out_char(out, '\\');
        from = i;
    }
    out_write(out, escaped.data() + from, escaped.size() - from);
}

// A class file's text, in Markdown.
void out_class_text(Output& out, std::string_view text, ReportScratch& scratch) {
    out_capture_begin(scratch.capture);
    out_escaped(scratch.capture, text.data(), text.size());
    std::string escaped = out_capture_end(scratch.capture);
    out_markdown(out, escaped);
}

// A text the comparison made (a declaration), in Markdown.
void out_made_text(Output& out, std::string_view text, ReportScratch& scratch) {
    out_capture_begin(scratch.capture);
    out_controls_escaped(scratch.capture, text);
    std::string escaped = out_capture_end(scratch.capture);
    out_markdown(out, escaped);
}

const char* verdict_cell(Verdict v) { return v == Verdict::Compatible ? "compatible" : "**incompatible**"; }

void md_head(Output& out, std::string_view old_source, std::string_view new_source) {
    ReportScratch scratch;
    out_lit(out, "## krelx --compare ");
    out_made_text(out, old_source, scratch);
    out_lit(out, " → ");
    out_made_text(out, new_source, scratch);
    out_lit(out, "\n\n");
}

// The longest run of backticks in the hunks' lines.
size_t longest_backtick_run(std::span<const Change> code) {
    size_t longest = 0;
    for (const Change& c : code)
        for (const std::string& line : c.hunks) {
            size_t run = 0;
            for (char ch : line) {
                run = ch == '`' ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
    return longest;
}

// One change's hunks. Each hunk opens with its own heading line, "@@ -a,b
// +c,d class member @@"; the first gets the change's kind after it, as a
// diff's heading may say where it is. A change whose lines open with no
// heading gets one, "@@ class member @@ kind". Inside the fence nothing is
// markup: the texts are escaped as the text report escapes them.
void out_hunks(Output& out, const Change& c) {
    if (c.hunks.empty()) return;
    size_t from = 0;
    if (c.hunks.front().starts_with("@@ ")) {
        out_controls_escaped(out, c.hunks.front());
        from = 1;
    } else {
        out_lit(out, "@@ ");
        out_escaped(out, c.cls.data(), c.cls.size());
        if (!c.member.empty()) {
            out_char(out, ' ');
            out_escaped(out, c.member.data(), c.member.size());
        }
        out_lit(out, " @@");
    }
    out_char(out, ' ');
    out_controls_escaped(out, c.kind);
    out_char(out, '\n');
    for (size_t i = from; i < c.hunks.size(); ++i) {
        out_controls_escaped(out, c.hunks[i]);
        out_char(out, '\n');
    }
}

void md_changes(Output& out, std::span<const Change> api, std::span<const Change> code, ReportScratch& scratch) {
    const Change& first = api.empty() ? code.front() : api.front();
    out_lit(out, "### ");
    out_class_text(out, first.cls, scratch);
    out_lit(out, "\n\n");
    if (!api.empty()) {
        out_lit(out,
                "| member | change | binary | source | client | before | after |\n"
                "| --- | --- | --- | --- | --- | --- | --- |\n");
        for (const Change& c : api) {
            out_lit(out, "| ");
            if (c.member.empty())
                out_lit(out, "(the class)");
            else
                out_class_text(out, c.member, scratch);
            out_lit(out, " | ");
            out_made_text(out, c.kind, scratch);
            out_lit(out, " | ");
            out_str(out, verdict_cell(c.binary));
            out_lit(out, " | ");
            out_str(out, verdict_cell(c.source));
            out_lit(out, " | ");
            out_made_text(out, c.client, scratch);
            out_lit(out, " | ");
            out_made_text(out, c.before, scratch);
            out_lit(out, " | ");
            out_made_text(out, c.after, scratch);
            out_lit(out, " |\n");
        }
        out_char(out, '\n');
    }
    // The API changes that carry a member's lines (a method added, with its
    // code) and the code changes, in one diff block.
    size_t longest = std::max(longest_backtick_run(api), longest_backtick_run(code));
    bool any = std::any_of(api.begin(), api.end(), [](const Change& c) { return !c.hunks.empty(); }) || !code.empty();
    if (!any) return;
    std::string fence(std::max<size_t>(3, longest + 1), '`');
    out_view(out, fence);
    out_lit(out, "diff\n");
    for (std::span<const Change> changes : {api, code})
        for (const Change& c : changes) out_hunks(out, c);
    out_view(out, fence);
    out_lit(out, "\n\n");
}

void print_names(Output& out, std::string_view label, const std::vector<std::string_view>& names,
                 ReportScratch& scratch) {
    if (names.empty()) return;
    out_lit(out, "**");
    out_view(out, label);
    out_lit(out, "**:");
    for (size_t i = 0; i < names.size(); ++i) {
        out_str(out, i == 0 ? " " : ", ");
        out_class_text(out, names[i], scratch);
    }
    out_lit(out, "\n\n");
}

void md_tail(Output& out, const CompareSummary& s, ReportScratch& scratch) {
    out_lit(out, "### Summary\n\n| | old: ");
    out_made_text(out, s.old_side.source, scratch);
    out_lit(out, " | new: ");
    out_made_text(out, s.new_side.source, scratch);
    out_lit(out, " |\n| --- | ---: | ---: |\n| classes | ");
    out_view(out, std::to_string(s.old_side.classes));
    out_lit(out, " | ");
    out_view(out, std::to_string(s.new_side.classes));
    out_lit(out, " |\n| could not be read | ");
    out_view(out, std::to_string(s.old_side.unreadable.size()));
    out_lit(out, " | ");
    out_view(out, std::to_string(s.new_side.unreadable.size()));
    out_lit(out, " |\n\n| added | removed | changed | unchanged |\n| ---: | ---: | ---: | ---: |\n| ");
    out_view(out, std::to_string(s.added.size()));
    out_lit(out, " | ");
    out_view(out, std::to_string(s.removed.size()));
    out_lit(out, " | ");
    out_view(out, std::to_string(s.changed.size()));
    out_lit(out, " | ");
    out_view(out, std::to_string(s.unchanged));
    out_lit(out, " |\n\n");
    print_names(out, "added", s.added, scratch);
    print_names(out, "removed", s.removed, scratch);
    print_names(out, "changed", s.changed, scratch);
    print_names(out, "could not be read in the old build", s.old_side.unreadable, scratch);
    print_names(out, "could not be read in the new build", s.new_side.unreadable, scratch);
    if (s.added.empty() && s.removed.empty() && s.changed.empty() && s.old_side.unreadable.empty() &&
        s.new_side.unreadable.empty())
        out_lit(out, "no difference\n");
}

}  // namespace

const ReportPrinter kMarkdownReport = {md_head, md_changes, md_tail};
