// The reports of a comparison (krelx --compare, docs/compare.md): text for a
// terminal, JSON Lines for tools, Markdown for pull-request comments. Each
// is streamed through krelx's output path: a head, then each class's changes
// in name order as the comparison finds them, then the summary, so that what
// a report holds in memory never grows with the report.
//
// What comes from the class files (class names, members) is written as
// krelx writes a class file's texts: through listing/text's out_escaped in
// the text and Markdown reports, as JSON strings (out_json_text) in JSON
// Lines. A change's declarations and hunks are texts the comparison made
// from the listing's own, already escaped; a control byte left in one is
// written as \u00XX all the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compare/change.h"
#include "listing/text/output.h"

enum class ReportForm : uint8_t { Text, Json, Markdown };

// The JSON records' version ("schema": 1, docs/compare.md).
constexpr int kCompareSchema = 1;

// One build as the summary counts it: its classes compared (those picked)
// and the entries among them that could not be read.
struct SideSummary {
    std::string_view source;  // as given on the command line
    size_t classes = 0;
    std::vector<std::string_view> unreadable;
};

// What the comparison found, counted over the pairs of classes: a class only
// in the new build is added, only in the old one removed; a pair is changed
// when the API rules or the code comparison found a difference. A pair with
// an entry that could not be read is counted in that side's `unreadable`
// only. The names are the pairing names (binary names, a multi-release
// entry's whole name).
struct CompareSummary {
    SideSummary old_side, new_side;
    std::vector<std::string_view> added, removed, changed;
    size_t unchanged = 0;
    int status = 0;  // the status the run ends with (docs/compare.md)
};

// A report's scratch: where the Markdown report escapes a text before it
// escapes it once more for Markdown. One for each thread that reports.
struct ReportScratch {
    Output capture{OutputTarget::Capture};
};

// One form's printers, in the order they are called: `head` once, `changes`
// for each class with changes (the API rules' first, then the code
// comparison's), `tail` once with the summary.
struct ReportPrinter {
    void (*head)(Output& out, std::string_view old_source, std::string_view new_source);
    void (*changes)(Output& out, std::span<const Change> api, std::span<const Change> code, ReportScratch& scratch);
    void (*tail)(Output& out, const CompareSummary& summary, ReportScratch& scratch);
};
const ReportPrinter& report_printer(ReportForm form);

// The verdicts in words, as the text report writes them ("binary
// incompatible: a caller compiled against the old build fails with the new").
std::string verdict_words(const Change& change);

// Shared by the printers: `text` with each control byte (00-1F, 7F) left in
// it written as \u00XX.
void out_controls_escaped(Output& out, std::string_view text);
// The text report's printers and the others' (report_text.cpp,
// report_json.cpp, report_markdown.cpp).
extern const ReportPrinter kTextReport;
extern const ReportPrinter kJsonReport;
extern const ReportPrinter kMarkdownReport;
