// What every run of krel must look like, whatever the class file: shared by
// the mutation test and the regression replays.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli_texts.h"
#include "listing/listing.h"
#include "test_support.h"

// The eight summary labels, in the order the listing prints them.
inline const char* const kSummaryLabels[] = {
    "Class:",        "Super Class:",  "Version:", "Flags:", "Attributes Count:", "Constant Pool Count:",
    "Fields Count:", "Methods Count:"};
// The four section banners, each opened by two line ends.
inline const char* const kSectionBanners[] = {"\n\nATTRIBUTES:\n===========\n", "\n\nCONSTANT POOL:\n==============\n",
                                              "\n\nFIELDS:\n=======\n", "\n\nMETHODS:\n========\n"};
// Everything krel prints for a file it refuses (status -4, 252 in a shell).
inline constexpr char kCorruptedOutput[] =
    "Orvane 1.02\n\nERROR: Class file corrupted.\n\nUsing:      krel [-b] source\n\n"
    "  -b        not expand attributes\n  source    .class file\n\n";

// The shape of a whole listing: the eight summary lines first, the four
// section banners in order after them, and a line end at the very end.
// Returns the first fault found, or "" for a well-shaped listing.
inline std::string listing_fault(const std::string& out, bool diff) {
    size_t at = 0;
    for (const char* label : kSummaryLabels) {
        // The diff form leaves out the counts (and the pool).
        if (diff && std::strstr(label, "Count:") != nullptr) continue;
        if (out.compare(at, std::strlen(label), label) != 0) return std::string("summary line without ") + label;
        size_t end = out.find('\n', at);
        if (end == std::string::npos) return "summary cut short";
        at = end + 1;
    }
    for (const char* banner : kSectionBanners) {
        // The diff form's headings stand alone: "\nFIELDS:\n".
        std::string heading = banner;
        if (diff) heading = heading.substr(1, heading.find(':') - 1 + 2);
        if (diff && std::strstr(banner, "CONSTANT POOL") != nullptr) {
            if (out.find(heading) != std::string::npos) return "a pool section in the diff form";
            continue;
        }
        size_t found = out.find(heading, at);
        if (found == std::string::npos) return "missing or misplaced banner" + heading;
        at = found + heading.size() - 1;  // the next heading's line end before it
    }
    if (out.back() != '\n') return "listing does not end with a line end";
    return "";
}
inline std::string listing_fault(const std::string& out) { return listing_fault(out, false); }

// The shape of the declarations view (krelx -a) of a class: annotation lines
// ("@...", or "/* ... */" for a malformed attribute), then a header line
// ending in " {", members two spaces in, and
// "}" as the last line; no control byte but the line ends, and no byte
// sequence that is not UTF-8, whatever the class holds. Returns the first
// fault found, or "".
inline std::string declarations_fault(const std::string& out) {
    for (size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7F)
            return "control byte " + std::to_string(c) + " at " + std::to_string(i);
        if (c < 0x80) continue;
        size_t more = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xC2 && c <= 0xDF ? 1 : 9;
        if (more == 9 || i + more >= out.size()) return "not UTF-8 at " + std::to_string(i);
        for (size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(out[i + k]) & 0xC0) != 0x80) return "not UTF-8 at " + std::to_string(i);
        i += more;
    }
    if (out.size() < 2 || out.compare(out.size() - 2, 2, "}\n") != 0) return "does not end with \"}\"";
    size_t at = 0;
    bool header = false;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) return "no line end after the last line";
        std::string line = out.substr(at, end - at);
        at = end + 1;
        if (!header) {
            // An annotation line ends in ')' or a name, the header in " {".
            header = line.size() >= 2 && line.compare(line.size() - 2, 2, " {") == 0;
            if (!header && line.rfind("@", 0) != 0 && line.rfind("/* ", 0) != 0) return "header line: " + line;
        } else if (at == out.size()) {
            if (line != "}") return "last line: " + line;
        } else if (line.rfind("  ", 0) != 0 || line.size() == 2) {
            return "member line: " + line;
        }
    }
    return header ? "" : "no header line";
}

// The diff form of a class next to its normal listing (both decoded): the
// same summary but for the pool's size, and the same attributes dumped, byte
// for byte. Returns the first fault found, or "".
inline std::string diff_form_fault(const std::string& normal, const std::string& diff) {
    std::string fault = listing_fault(diff, true);
    if (!fault.empty()) return fault;
    size_t summary_end = 0;
    for (int i = 0; i < 8; ++i) summary_end = normal.find('\n', summary_end) + 1;
    std::string summary = normal.substr(0, summary_end);
    for (size_t count = summary.find(" Count:"); count != std::string::npos; count = summary.find(" Count:")) {
        size_t line = summary.rfind('\n', count) + 1;
        summary.erase(line, summary.find('\n', count) + 1 - line);
    }
    if (diff.compare(0, summary.size(), summary) != 0) return "another summary";
    // Views of the lines, not copies: this runs for every damaged class.
    auto dump_lines = [](std::string_view listing) {
        std::vector<std::string_view> dumps;
        size_t at = 0;
        while (at < listing.size()) {
            size_t end = listing.find('\n', at);
            if (end == std::string_view::npos) end = listing.size();
            std::string_view line = listing.substr(at, end - at);
            at = end + 1;
            size_t first = line.find_first_not_of(' ');
            if (first == std::string_view::npos) continue;
            // "00000010:  " and the bytes, from the offset on: the diff form
            // joins a dump's first line to its header line ("* Name  0000...").
            auto dump_at = [&](size_t from) {
                bool dump = line.size() >= from + 11 && line.compare(from + 8, 3, ":  ") == 0;
                for (size_t i = from; dump && i < from + 8; ++i)
                    dump = std::isxdigit(static_cast<unsigned char>(line[i])) != 0;
                return dump;
            };
            if (line.compare(first, 2, "* ") == 0) {
                for (size_t gap = line.find("  ", first); gap != std::string_view::npos;
                     gap = line.find("  ", gap + 1)) {
                    if (dump_at(gap + 2)) {
                        dumps.push_back(line.substr(gap + 2));
                        break;
                    }
                }
                continue;
            }
            if (dump_at(first)) dumps.push_back(line.substr(first));
        }
        return dumps;
    };
    // A header line carries its body's first line after two spaces, never
    // that line's own indent (a body line that did not join it), and no text
    // runs on after a header that nothing joined. (A first line with no text,
    // a ConstantValue of a kind that shows none, leaves the two spaces.)
    for (size_t at = 0; at < diff.size();) {
        size_t end = diff.find('\n', at);
        std::string_view line = std::string_view(diff).substr(at, end - at);
        at = end + 1;
        size_t first = line.find_first_not_of(' ');
        if (first == std::string_view::npos || line.compare(first, 2, "* ") != 0) continue;
        size_t gap = line.find("  ", first + 2);
        size_t text = gap == std::string_view::npos ? gap : line.find_first_not_of(' ', gap);
        if (text != std::string_view::npos && text != gap + 2)
            return "a header line with a body line's indent: " + std::string(line);
    }
    // Members come in file order in the diff form, so their dumps may too.
    std::vector<std::string_view> want = dump_lines(normal), got = dump_lines(diff);
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    if (got != want) return "other attributes dumped";
    return "";
}

// Runs krel (or krelx) on `path`, decoded or with -b, and checks the outcome:
// for a file the parser accepts (`parsed`), status 1 (krelx: 0) and a
// well-shaped listing; for one it refuses, status -4 (252 in a shell) and
// exactly the corrupted-file text (krelx: status 1, nothing on standard
// output and its one message on standard error). No timeout; krel writes
// nothing on standard error.
// With `diff` (krelx only), the diff form (-d) instead, whose listing has no
// pool section.
inline std::string listing_fault(const std::string& out, bool diff);
inline void expect_binary_outcome(const std::string& path, bool raw, bool parsed, const std::string& what,
                                  int timeout_seconds = 30, bool krelx = false, bool diff = false) {
    std::vector<std::string> args = raw    ? std::vector<std::string>{"-b", path}
                                    : diff ? std::vector<std::string>{"-d", path}
                                           : std::vector<std::string>{path};
    RunResult r = krelx ? run_krelx_binary(args, timeout_seconds) : run_krel_binary(args, timeout_seconds);
    std::string where = (krelx ? "krelx " : "") + what + (raw ? " -b" : diff ? " -d" : "");
    EXPECT_FALSE(r.timed_out) << where;
    EXPECT_EQ(r.err, krelx && !parsed ? krelx_not_a_class(path) : "") << where;
    if (parsed) {
        EXPECT_EQ(r.status, krelx ? kKrelxListed : 1) << where;
        EXPECT_EQ(listing_fault(r.out, diff), "") << where;
    } else {
        EXPECT_EQ(r.status, krelx ? kKrelxMissing : 252) << where;
        EXPECT_EQ(r.out, krelx ? "" : kCorruptedOutput) << where;
    }
}

// krelx's listing of a class next to krel's. For a class whose texts are all
// printable ASCII without a backslash, and short enough that krel cuts no
// text, krelx prints krel's lines in order and differs only by
//  - its interface section between the summary and the attributes,
//  - flag words that krel has no word for (synthetic, bridge, varargs, enum,
//    annotation, module, mandated, and the member-class words of an inner
//    class: private, protected, static), and the hex word of the bits that
//    have no word ("0x0040"), added to krel's lines,
//  - float and double constants, which krel prints with "%g" and krelx in
//    Java's spelling, the shortest text that reads back to the same bits,
//  - and, decoded (not with -b), the bodies of the attributes that only krelx
//    decodes, which krel dumps.
inline bool within_krelx_contract(const ClassModel* classic) {
    for (uint32_t i = 1; i < classic->pool_count; ++i) {
        const PoolEntry& e = classic->pool[i];
        if (e.tag != PoolTag::Utf8) continue;
        if (e.first > 900) return false;
        for (uint32_t k = 0; k < e.first; ++k) {
            unsigned char c = static_cast<unsigned char>(e.value[k]);
            if (c < 0x20 || c > 0x7E || c == '\\' || c == '"') return false;
        }
    }
    return true;
}

// The lines and their parts are views into the two listings, not copies:
// the mutation test compares thousands of listings.
namespace krelx_contract {

inline std::vector<std::string_view> lines_of(std::string_view s) {
    std::vector<std::string_view> out;
    size_t at = 0;
    while (at < s.size()) {
        size_t end = s.find('\n', at);
        if (end == std::string_view::npos) end = s.size();
        out.push_back(s.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

inline size_t leading_spaces(std::string_view line) {
    size_t n = 0;
    while (n < line.size() && line[n] == ' ') ++n;
    return n;
}

// The attributes that krelx decodes and krel dumps, as the decoder table
// says.
inline bool decoded_by_krelx_only(std::string_view name) {
    std::string text(name);
    return find_decoder(text.c_str(), true) != nullptr && find_decoder(text.c_str(), false) == nullptr;
}

// Drops the body lines under every header "N) Name" of an attribute that
// krelx alone decodes: the lines after it that are deeper than the header.
inline std::vector<std::string_view> without_krelx_bodies(const std::vector<std::string_view>& lines) {
    std::vector<std::string_view> out;
    for (size_t i = 0; i < lines.size(); ++i) {
        out.push_back(lines[i]);
        std::string_view l = lines[i];
        size_t lead = leading_spaces(l);
        size_t close = l.find(") ", lead);
        if (close == std::string_view::npos || close == lead) continue;
        bool numbered = true;
        for (size_t k = lead; k < close; ++k) numbered = numbered && std::isdigit(static_cast<unsigned char>(l[k]));
        if (!numbered || !decoded_by_krelx_only(l.substr(close + 2))) continue;
        while (i + 1 < lines.size() && !lines[i + 1].empty() && leading_spaces(lines[i + 1]) > lead) ++i;
    }
    return out;
}

// Words and single other characters.
inline std::vector<std::string_view> tokens(std::string_view line) {
    std::vector<std::string_view> out;
    for (size_t i = 0; i < line.size();) {
        size_t j = i;
        while (j < line.size() && std::isalpha(static_cast<unsigned char>(line[j]))) ++j;
        if (j == i) ++j;
        out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

inline bool added_flag_word(std::string_view t) {
    static constexpr std::string_view words[] = {"synthetic", "bridge",   "varargs", "enum",      "annotation",
                                                 "module",    "mandated", "private", "protected", "static"};
    for (std::string_view w : words)
        if (t == w) return true;
    return false;
}

// `x` without the words krelx writes for flag bits that have no word
// ("0x0040", four upper-case hex digits after a space, before the end or a
// character that is no letter or digit) where krel's line `k` has no such
// text; with the space before it when `with_space` (the word after others),
// else alone (the only word, after the line's padding).
inline std::string without_unnamed_bits(std::string_view k, std::string_view x, bool with_space) {
    std::string kept;
    for (size_t i = 0; i < x.size(); ++i) {
        bool word = x.compare(i, 3, " 0x") == 0 && i + 7 <= x.size() &&
                    (i + 7 == x.size() || !std::isalnum(static_cast<unsigned char>(x[i + 7])));
        for (size_t d = i + 3; word && d < i + 7; ++d)
            word = std::isdigit(static_cast<unsigned char>(x[d])) || (x[d] >= 'A' && x[d] <= 'F');
        if (word && k.find(x.substr(i + 1, 6)) == std::string::npos) {
            if (!with_space) kept += ' ';
            i += 6;
            continue;
        }
        kept += x[i];
    }
    return kept;
}

// True when `x` is `k` with flag words (each with one space beside it)
// inserted.
inline bool same_but_added_words(std::string_view k, std::string_view x) {
    std::vector<std::string_view> kt = tokens(k), xt = tokens(x);
    size_t i = 0, j = 0;
    while (j < xt.size()) {
        if (i < kt.size() && xt[j] == kt[i]) {
            ++i, ++j;
        } else if (added_flag_word(xt[j])) {
            j += j + 1 < xt.size() && xt[j + 1] == " " ? 2 : 1;
        } else if (xt[j] == " " && j + 1 < xt.size() && added_flag_word(xt[j + 1])) {
            j += 2;
        } else {
            return false;
        }
    }
    return i == kt.size();
}

// True when `x` holds a hex word of bits without a word ("0x0840") that
// `k` does not, with the bit 0x0800 set.
inline bool strict_bit_in_hex(std::string_view k, std::string_view x) {
    for (size_t i = x.find(" 0x"); i != std::string_view::npos; i = x.find(" 0x", i + 1)) {
        if (i + 7 > x.size() || k.find(x.substr(i + 1, 6)) != std::string_view::npos) continue;
        char digit = x[i + 4];  // the one that holds 0x0800
        bool odd = (digit >= '0' && digit <= '9' && (digit - '0') >= 8) || (digit >= 'A' && digit <= 'F');
        if (odd) return true;
    }
    return false;
}

// True when `x` is `k` with flag words inserted, the hex word of the bits
// without a word among them.
inline bool same_but_added_words_or_bits(std::string_view k, std::string_view x) {
    if (same_but_added_words(k, x)) return true;
    return same_but_added_words(k, without_unnamed_bits(k, x, true)) ||
           same_but_added_words(k, without_unnamed_bits(k, x, false));
}

// The same, where krel's `strict` may also be missing from `x` when its bit is
// in krelx's hex word instead: krelx names a method's 0x0800 only in the
// class-file versions where it means strict (46 to 60).
inline bool same_but_added_flags(std::string_view k, std::string_view x) {
    if (same_but_added_words_or_bits(k, x)) return true;
    size_t strict = k.find(" strict ");
    if (strict == std::string_view::npos || !strict_bit_in_hex(k, x)) return false;
    std::string without(k.substr(0, strict));
    without += k.substr(strict + 7);
    return same_but_added_words_or_bits(without, x);
}

// The characters of a number as either program spells it ("-1.5e+08",
// "1.5E8", "inf", "Infinity", "nan", "NaN(0x7FF0000000000001)").
inline bool number_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == '(' || c == ')';
}

// True when `x` is `k` with numbers spelt otherwise: wherever they part, krel's
// number is "%g" of the value that krelx's reads back as, read as a double or
// as a float (krelx shows a NaN with other than the canonical bits with the
// bits after it, krel "nan" or "-nan").
inline bool same_but_number_spelling(std::string_view k, std::string_view x) {
    size_t i = 0, j = 0;
    while (i < k.size() || j < x.size()) {
        if (i < k.size() && j < x.size() && k[i] == x[j]) {
            ++i, ++j;
            continue;
        }
        // Back to the start of the number both are in, then each one whole.
        while (i > 0 && j > 0 && number_char(k[i - 1]) && k[i - 1] == x[j - 1]) --i, --j;
        size_t ke = i, xe = j;
        while (ke < k.size() && number_char(k[ke]) && k[ke] != ')') ++ke;
        while (xe < x.size() && number_char(x[xe]) && (x[xe] != ')' || x.compare(j, 6, "NaN(0x") == 0)) ++xe;
        std::string_view kn = k.substr(i, ke - i);
        std::string xn(x.substr(j, xe - j));
        if (kn.empty() || xn.empty()) return false;
        bool fits = false;
        if (xn.compare(0, 6, "NaN(0x") == 0) {
            fits = kn == "nan" || kn == "-nan";
        } else {
            char* end = nullptr;
            double d = std::strtod(xn.c_str(), &end);
            if (*end != 0) return false;
            float f = std::strtof(xn.c_str(), nullptr);
            char as_double[64], as_float[64];
            std::snprintf(as_double, sizeof as_double, "%g", d);
            std::snprintf(as_float, sizeof as_float, "%g", static_cast<double>(f));
            fits = kn == as_double || kn == as_float;
        }
        if (!fits) return false;
        i = ke, j = xe;
    }
    return true;
}

}  // namespace krelx_contract

// "" when krelx's listing `x` keeps to the contract above against krel's `k`;
// else the first line where it does not.
inline std::string krelx_contract_fault(const std::string& k, const std::string& x, bool expand) {
    using namespace krelx_contract;
    std::vector<std::string_view> kl = lines_of(k), xl = lines_of(x);
    // The interface section: two empty lines, the banner, its rule, one
    // numbered line per interface.
    size_t banner = 0;
    while (banner < xl.size() && xl[banner] != "INTERFACES:") ++banner;
    if (banner == xl.size() || banner < 2 || banner + 1 >= xl.size() || xl[banner + 1] != "===========")
        return "no interface section";
    size_t end = banner + 2;
    while (end < xl.size() && !xl[end].empty()) ++end;
    xl.erase(xl.begin() + static_cast<std::ptrdiff_t>(banner - 2), xl.begin() + static_cast<std::ptrdiff_t>(end));
    if (expand) {
        kl = without_krelx_bodies(kl);
        xl = without_krelx_bodies(xl);
    }
    for (size_t i = 0; i < kl.size() || i < xl.size(); ++i) {
        if (i >= kl.size()) return "krelx adds: " + std::string(xl[i]);
        if (i >= xl.size()) return "krelx lacks: " + std::string(kl[i]);
        if (kl[i] != xl[i] && !same_but_added_flags(kl[i], xl[i]) && !same_but_number_spelling(kl[i], xl[i]))
            return "krel: [" + std::string(kl[i]) + "] krelx: [" + std::string(xl[i]) + "]";
    }
    return "";
}
