// The JSON Lines report of a comparison (docs/compare.md, the schema
// docs/compare.schema.json): one record a line, each change
//   {"schema":1,"class":...,"member":...|null,"kind":...,"binary":...,"source":...,
//    "client":...|null,"before":...|null,"after":...|null,"hunks":[...]}
// in name order of the classes, then one summary record
//   {"schema":1,"summary":{...}}.
// Nothing before the first record: the head writes nothing.
#include <string>

#include "compare/report.h"
#include "listing/json/json.h"

namespace {

void out_view(Output& out, std::string_view text) { out_write(out, text.data(), text.size()); }

// A text the comparison made (a declaration, a hunk line, a path as given)
// as a JSON string: UTF-8 copied, '"', '\\' and the C0 controls escaped, a
// byte that is no part of well-formed UTF-8 as \uDCXX (U+DC00 plus the
// byte, as docs/json.md writes a class file's undecodable bytes).
void out_json_utf8(Output& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    out_char(out, '"');
    size_t from = 0;
    auto escape = [&](size_t i, const char* with, size_t length) {
        out_write(out, text.data() + from, i - from);
        out_write(out, with, length);
    };
    for (size_t i = 0; i < n;) {
        unsigned c = p[i];
        if (c == '"' || c == '\\') {
            char e[2] = {'\\', static_cast<char>(c)};
            escape(i, e, 2);
            from = ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            char e[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            escape(i, e, 6);
            from = ++i;
            continue;
        }
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The length of a well-formed sequence starting here, or 0.
        size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        bool ok = length != 0 && i + length <= n;
        for (size_t k = 1; ok && k < length; ++k) ok = (p[i + k] & 0xC0) == 0x80;
        if (ok && length == 3) {
            unsigned second = p[i + 1];
            ok = !(c == 0xE0 && second < 0xA0) && !(c == 0xED && second >= 0xA0);
        }
        if (ok && length == 4) {
            unsigned second = p[i + 1];
            ok = !(c == 0xF0 && second < 0x90) && !(c == 0xF4 && second >= 0x90);
        }
        if (ok) {
            i += length;
            continue;
        }
        char e[6] = {'\\', 'u', 'D', 'C', kHex[c >> 4], kHex[c & 15]};
        escape(i, e, 6);
        from = ++i;
    }
    out_write(out, text.data() + from, n - from);
    out_char(out, '"');
}

// A class file's text (a class name, a member), or null when empty.
void out_class_text_or_null(Output& out, const std::string& text) {
    if (text.empty()) return out_lit(out, "null");
    out_json_text(out, text.data(), text.size());
}

void out_utf8_or_null(Output& out, const std::string& text) {
    if (text.empty()) return out_lit(out, "null");
    out_json_utf8(out, text);
}

const char* verdict_name(Verdict v) { return v == Verdict::Compatible ? "\"compatible\"" : "\"incompatible\""; }

void print_record(Output& out, const Change& c) {
    out_lit(out, "{\"schema\":1,\"class\":");
    out_json_text(out, c.cls.data(), c.cls.size());
    out_lit(out, ",\"member\":");
    out_class_text_or_null(out, c.member);
    out_lit(out, ",\"kind\":");
    out_json_utf8(out, c.kind);
    out_lit(out, ",\"binary\":");
    out_str(out, verdict_name(c.binary));
    out_lit(out, ",\"source\":");
    out_str(out, verdict_name(c.source));
    out_lit(out, ",\"client\":");
    out_utf8_or_null(out, c.client);
    out_lit(out, ",\"before\":");
    out_utf8_or_null(out, c.before);
    out_lit(out, ",\"after\":");
    out_utf8_or_null(out, c.after);
    out_lit(out, ",\"hunks\":[");
    for (size_t i = 0; i < c.hunks.size(); ++i) {
        if (i > 0) out_char(out, ',');
        out_json_utf8(out, c.hunks[i]);
    }
    out_lit(out, "]}\n");
}

void json_head(Output&, std::string_view, std::string_view) {}

void json_changes(Output& out, std::span<const Change> api, std::span<const Change> code, ReportScratch&) {
    for (const Change& c : api) print_record(out, c);
    for (const Change& c : code) print_record(out, c);
}

void print_names(Output& out, const std::vector<std::string_view>& names) {
    out_char(out, '[');
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out_char(out, ',');
        out_json_text(out, names[i].data(), names[i].size());
    }
    out_char(out, ']');
}

void print_side(Output& out, const SideSummary& side) {
    out_lit(out, "{\"source\":");
    out_json_utf8(out, side.source);
    out_lit(out, ",\"classes\":");
    out_view(out, std::to_string(side.classes));
    out_lit(out, ",\"unreadable\":");
    out_view(out, std::to_string(side.unreadable.size()));
    out_lit(out, ",\"unreadable_classes\":");
    print_names(out, side.unreadable);
    out_char(out, '}');
}

void json_tail(Output& out, const CompareSummary& s, ReportScratch&) {
    out_lit(out, "{\"schema\":1,\"summary\":{\"old\":");
    print_side(out, s.old_side);
    out_lit(out, ",\"new\":");
    print_side(out, s.new_side);
    out_lit(out, ",\"added\":");
    out_view(out, std::to_string(s.added.size()));
    out_lit(out, ",\"removed\":");
    out_view(out, std::to_string(s.removed.size()));
    out_lit(out, ",\"changed\":");
    out_view(out, std::to_string(s.changed.size()));
    out_lit(out, ",\"unchanged\":");
    out_view(out, std::to_string(s.unchanged));
    out_lit(out, ",\"added_classes\":");
    print_names(out, s.added);
    out_lit(out, ",\"removed_classes\":");
    print_names(out, s.removed);
    out_lit(out, ",\"changed_classes\":");
    print_names(out, s.changed);
    out_lit(out, ",\"status\":");
    out_view(out, std::to_string(s.status));
    out_lit(out, "}}\n");
}

}  // namespace

const ReportPrinter kJsonReport = {json_head, json_changes, json_tail};
