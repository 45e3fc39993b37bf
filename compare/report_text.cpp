// The text report of a comparison: one block per change, naming its class
// and member, its kind and its verdicts in words, then its declarations and
// the lines of its code hunks; the summary at the end.
//
//   com/x/A foo:(I)V: method-removed
//       binary incompatible: a caller compiled against the old build fails with the new
//       source incompatible: a caller no longer compiles against the new build
//       before: public void foo(int)
#include <algorithm>
#include <string>

#include "compare/report.h"
#include "listing/text/text.h"

namespace {

// Each hunk line, and each declaration, under its change.
constexpr std::string_view kIndent = "    ";

// The pointer may lead into the change's own string, so it holds only while that change lives and
// is not altered. The result is never an empty text, which verdict_words relies on when it looks
// at the first letter.
const char* client_or_any(const Change& c) { return c.client.empty() ? "client" : c.client.c_str(); }

void out_view(Output& out, std::string_view text) { out_write(out, text.data(), text.size()); }

// Class, member and kind form the heading line; a change to the class itself has an empty member
// and shows only the class before the colon. All lines below the heading are indented by kIndent,
// so a heading is the only line of a block that starts at the margin.
void print_change(Output& out, const Change& c) {
    out_escaped(out, c.cls.data(), c.cls.size());
    if (!c.member.empty()) {
        out_char(out, ' ');
        out_escaped(out, c.member.data(), c.member.size());
    }
    out_lit(out, ": ");
    out_escaped(out, c.kind.data(), c.kind.size());
    out_char(out, '\n');
    // Kept in a local because the loop below takes views into it.
    std::string words = verdict_words(c);
    for (size_t start = 0; start < words.size();) {
        // The last line has no newline after it, so find gives npos and min turns that into the
        // text's length. For "ab\ncd" the lines are [0,2) and [3,5); start then becomes 6, past
        // the size of 5, and the loop ends.
        size_t end = std::min(words.find('\n', start), words.size());
        out_view(out, kIndent);
        out_view(out, std::string_view(words).substr(start, end - start));
        out_char(out, '\n');
        start = end + 1;
    }
    // An empty text prints no line at all, so a change with a declaration on one side only shows
    // just that side.
    auto declaration = [&](std::string_view label, const std::string& text) {
        if (text.empty()) return;
        out_view(out, kIndent);
        out_view(out, label);
        out_controls_escaped(out, text);
        out_char(out, '\n');
    };
    declaration("before: ", c.before);
    // The second space lines the declaration up with the one after "before: ".
    declaration("after:  ", c.after);
    for (const std::string& line : c.hunks) {
        out_view(out, kIndent);
        out_controls_escaped(out, line);
        out_char(out, '\n');
    }
}

void text_head(Output& out, std::string_view old_source, std::string_view new_source) {
    out_lit(out, "--- ");
    out_escaped(out, old_source.data(), old_source.size());
    out_lit(out, "\n+++ ");
    out_escaped(out, new_source.data(), new_source.size());
    out_lit(out, "\n\n");
}

// Texts are escaped straight into the output, so the scratch stays unused here.
void text_changes(Output& out, std::span<const Change> api, std::span<const Change> code, ReportScratch&) {
    for (const Change& c : api) print_change(out, c);
    for (const Change& c : code) print_change(out, c);
}

void print_names(Output& out, std::string_view label, const std::vector<std::string_view>& names) {
    if (names.empty()) return;
    out_lit(out, "  ");
    out_view(out, label);
    out_lit(out, ":");
    for (std::string_view name : names) {
        out_char(out, ' ');
        out_escaped(out, name.data(), name.size());
    }
    out_char(out, '\n');
}

void print_side(Output& out, const SideSummary& side) {
    out_lit(out, "  ");
    out_escaped(out, side.source.data(), side.source.size());
    out_lit(out, ": ");
    out_view(out, std::to_string(side.classes));
    // Zero takes the plural too: "0 classes, 0 could not be read".
    out_str(out, side.classes == 1 ? " class, " : " classes, ");
    out_view(out, std::to_string(side.unreadable.size()));
    out_lit(out, " could not be read\n");
}

void text_tail(Output& out, const CompareSummary& s, ReportScratch&) {
    // A class that could not be read on either side rules out the short form, even when nothing
    // was added, removed or changed.
    if (s.added.empty() && s.removed.empty() && s.changed.empty() && s.old_side.unreadable.empty() &&
        s.new_side.unreadable.empty()) {
        out_lit(out, "no difference: ");
        out_view(out, std::to_string(s.unchanged));
        out_str(out, s.unchanged == 1 ? " class unchanged\n" : " classes unchanged\n");
        return;
    }
    out_lit(out, "\nSummary\n");
    print_side(out, s.old_side);
    print_side(out, s.new_side);
    out_lit(out, "  added ");
    out_view(out, std::to_string(s.added.size()));
    out_lit(out, ", removed ");
    out_view(out, std::to_string(s.removed.size()));
    out_lit(out, ", changed ");
    out_view(out, std::to_string(s.changed.size()));
    out_lit(out, ", unchanged ");
    out_view(out, std::to_string(s.unchanged));
    out_char(out, '\n');
    print_names(out, "added", s.added);
    print_names(out, "removed", s.removed);
    print_names(out, "changed", s.changed);
    print_names(out, "could not be read in the old build", s.old_side.unreadable);
    print_names(out, "could not be read in the new build", s.new_side.unreadable);
}

}  // namespace

// Gives one line when both verdicts are compatible, otherwise two joined by a newline, binary
// first, with none at the end; print_change splits them again to indent each.
std::string verdict_words(const Change& c) {
    bool binary = c.binary == Verdict::Incompatible, source = c.source == Verdict::Incompatible;
    if (!binary && !source) return "binary compatible, source compatible";
    std::string client = client_or_any(c);
    // The article follows the first letter: "client" gives "a client", "implementer" gives "an
    // implementer".
    client.insert(0, std::string_view("aeiou").find(client.front()) == std::string_view::npos ? "a " : "an ");
    std::string words = binary ? "binary incompatible: " + client +
                                     " compiled against the old build fails to link or behaves otherwise with the new"
                               : "binary compatible";
    words += '\n';
    words +=
        source ? "source incompatible: " + client + " no longer compiles against the new build" : "source compatible";
    return words;
}

void out_controls_escaped(Output& out, std::string_view text) {
    size_t from = 0;
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because where char is signed a byte from 0x80 up would be negative, pass for a
        // control and index kHex out of range.
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != 0x7F) continue;
        out_write(out, text.data() + from, i - from);
        char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out_write(out, escape, sizeof escape);
        from = i + 1;
    }
    // Writes what follows the last escape, or the whole text when nothing was escaped.
    out_write(out, text.data() + from, text.size() - from);
}

const ReportPrinter kTextReport = {text_head, text_changes, text_tail};

const ReportPrinter& report_printer(ReportForm form) {
    switch (form) {
        case ReportForm::Json: return kJsonReport;
        case ReportForm::Markdown: return kMarkdownReport;
        // Any form other than the two above gets the text report.
        default: return kTextReport;
    }
}
