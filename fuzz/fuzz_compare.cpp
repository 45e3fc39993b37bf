// libFuzzer target for krelx --compare: the input is two class files, an old
// build's and a new build's of one class. Framing: the first two bytes are
// the old class's length n, little-endian; the next n bytes (fewer when the
// input ends first) are the old class, the rest is the new class.
// fuzz/make_compare_corpus.sh writes seeds in this form.
//
// Each side is parsed as krelx parses (PoolKinds::Extended). The API rules
// (compare_class_api) run over the pair as it is, with a class that does not
// parse standing for a class only in the other build (added or removed),
// and when both parse also each class alone on either side. They run twice:
// with builds that hold the two classes themselves, so that a lookup by name
// finds the other class of the pair (a class whose superclass or interface
// is named as the other one is walked into, through a real parse of those
// bytes), and with builds that hold nothing. The code comparison
// (compare_class_code) runs when both parse. Every change is then printed
// through the text, JSON Lines and Markdown reports, head, changes and
// summary, into captured output, which must hold no control byte but the
// line feed, and whose JSON lines must each be one well-formed JSON object
// in valid UTF-8: otherwise the target aborts, so that the fuzzer reports
// the input. A crash, a hang, a leak or a sanitizer report is a finding too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "classfile/parser.h"
#include "compare/api.h"
#include "compare/code.h"
#include "compare/report.h"
#include "listing/text/output.h"
#include "model_isolation.h"

namespace {

struct Bytes {
    const uint8_t* data;
    size_t size;
};

// One build: the classes it holds, its own first.
struct Build {
    const ClassModel* classes[2];
    Bytes bytes[2];
};

bool find_in_build(void* context, std::string_view name, std::vector<uint8_t>& bytes) {
    const auto& build = *static_cast<const Build*>(context);
    for (int i = 0; i < 2; ++i) {
        const ClassModel* model = build.classes[i];
        if (model == nullptr || model->this_class_name == nullptr || name != model->this_class_name) continue;
        bytes.assign(build.bytes[i].data, build.bytes[i].data + build.bytes[i].size);
        return true;
    }
    return false;
}

bool find_nothing(void*, std::string_view, std::vector<uint8_t>&) { return false; }

[[noreturn]] void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "fuzz_compare: %s in this output:\n%s\n", what, text.c_str());
    std::abort();
}

// The length of the UTF-8 sequence at `at` (0 when it is not one: a stray
// continuation byte, an overlong form, a surrogate, past U+10FFFF, cut short).
size_t utf8_length(std::string_view s, size_t at) {
    auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    uint8_t c = b(at);
    if (c < 0x80) return 1;
    size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (n == 0 || c > 0xF4 || at + n > s.size()) return 0;
    for (size_t i = 1; i < n; ++i)
        if ((b(at + i) & 0xC0) != 0x80) return 0;
    if (n == 3 && ((c == 0xE0 && b(at + 1) < 0xA0) || (c == 0xED && b(at + 1) >= 0xA0))) return 0;
    if (n == 4 && ((c == 0xF0 && b(at + 1) < 0x90) || (c == 0xF4 && b(at + 1) >= 0x90))) return 0;
    return n;
}

// A JSON checker of one line, by the grammar of RFC 8259: true when `s` from
// `at` starts with one value, which then ends at `at`.
struct JsonLine {
    std::string_view s;
    size_t at = 0;
    int depth = 0;

    void space() {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\r')) ++at;
    }
    bool take(char c) {
        space();
        if (at < s.size() && s[at] == c) return ++at, true;
        return false;
    }
    bool string() {
        if (!take('"')) return false;
        while (at < s.size()) {
            char c = s[at];
            if (c == '"') return ++at, true;
            if (static_cast<uint8_t>(c) < 0x20) return false;
            if (c == '\\') {
                if (++at >= s.size()) return false;
                c = s[at];
                if (c == 'u') {
                    for (int i = 1; i <= 4; ++i)
                        if (at + i >= s.size() || std::strchr("0123456789abcdefABCDEF", s[at + i]) == nullptr ||
                            s[at + i] == '\0')
                            return false;
                    at += 5;
                } else if (std::strchr("\"\\/bfnrt", c) != nullptr && c != '\0') {
                    ++at;
                } else {
                    return false;
                }
                continue;
            }
            size_t n = utf8_length(s, at);
            if (n == 0) return false;
            at += n;
        }
        return false;
    }
    bool digits() {
        size_t from = at;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
        return at > from;
    }
    bool number() {
        space();
        if (at < s.size() && s[at] == '-') ++at;
        if (at < s.size() && s[at] == '0') {
            ++at;
        } else if (!digits()) {
            return false;
        }
        if (at < s.size() && s[at] == '.' && (++at, !digits())) return false;
        if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
            ++at;
            if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
            if (!digits()) return false;
        }
        return true;
    }
    bool word(std::string_view w) {
        space();
        if (s.substr(at, w.size()) != w) return false;
        at += w.size();
        return true;
    }
    bool value() {
        space();
        if (at >= s.size() || ++depth > 64) return false;
        bool ok;
        char c = s[at];
        if (c == '{') {
            ++at;
            ok = take('}');
            while (!ok) {
                space();
                if (!string() || !take(':') || !value()) return false;
                ok = take('}');
                if (!ok && !take(',')) return false;
            }
        } else if (c == '[') {
            ++at;
            ok = take(']');
            while (!ok) {
                if (!value()) return false;
                ok = take(']');
                if (!ok && !take(',')) return false;
            }
        } else if (c == '"') {
            ok = string();
        } else if (c == 't' || c == 'f' || c == 'n') {
            ok = word("true") || word("false") || word("null");
        } else {
            ok = number();
        }
        --depth;
        return ok;
    }
};

void check_output(ReportForm form, const std::string& text) {
    for (char c : text)
        if (static_cast<uint8_t>(c) < 0x20 && c != '\n') fail("a raw control byte", text);
    if (form != ReportForm::Json) return;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) fail("a JSON line without its line feed", text);
        JsonLine line{std::string_view(text).substr(from, end - from)};
        if (line.s.empty() || line.s[0] != '{' || !line.value() || (line.space(), line.at != line.s.size()))
            fail("a JSON line that is not one JSON object", text);
        from = end + 1;
    }
}

// The changes of one pair (either side may be missing) with the given builds.
void compare(const ClassModel* old_class, const ClassModel* new_class, const ClassSide& old_side,
             const ClassSide& new_side, std::vector<Change>& api, std::vector<Change>& code) {
    api.clear();
    code.clear();
    ApiOptions options;
    for (Visibility level : {Visibility::Protected, Visibility::Private}) {
        options.visibility = level;
        compare_class_api(old_class, new_class, old_side, new_side, options, api);
    }
    if (old_class != nullptr && new_class != nullptr)
        for (bool debug : {true, false}) {
            CodeOptions code_options;
            code_options.debug = debug;
            compare_class_code(*old_class, *new_class, code_options, code);
        }
}

void report(const std::vector<Change>& api, const std::vector<Change>& code, const ClassModel* old_class,
            const ClassModel* new_class, ReportScratch& scratch) {
    std::string name = "?";
    if (new_class != nullptr && new_class->this_class_name != nullptr)
        name = new_class->this_class_name;
    else if (old_class != nullptr && old_class->this_class_name != nullptr)
        name = old_class->this_class_name;
    CompareSummary summary;
    summary.old_side = {"old.jar", old_class != nullptr ? 1u : 0u, {}};
    summary.new_side = {"new.jar", new_class != nullptr ? 1u : 0u, {}};
    if (old_class == nullptr)
        summary.added.push_back(name);
    else if (new_class == nullptr)
        summary.removed.push_back(name);
    else if (!api.empty() || !code.empty())
        summary.changed.push_back(name);
    else
        summary.unchanged = 1;
    if (old_class == nullptr || new_class == nullptr) summary.old_side.unreadable.push_back("bad.class");
    summary.status = api.empty() && code.empty() ? 0 : 1;
    for (ReportForm form : {ReportForm::Text, ReportForm::Json, ReportForm::Markdown}) {
        const ReportPrinter& printer = report_printer(form);
        Output out(OutputTarget::Capture);
        printer.head(out, summary.old_side.source, summary.new_side.source);
        if (!api.empty() || !code.empty()) printer.changes(out, api, code, scratch);
        printer.tail(out, summary, scratch);
        out_flush(out);
        check_output(form, out.captured);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > INT32_MAX) return 0;
    size_t first = std::min<size_t>(data[0] | static_cast<size_t>(data[1]) << 8, size - 2);
    Bytes old_bytes{data + 2, first};
    Bytes new_bytes{data + 2 + first, size - 2 - first};
    // Each class in heap blocks of its own: a read past its end is caught.
    std::vector<uint8_t> old_copy(old_bytes.data, old_bytes.data + old_bytes.size);
    std::vector<uint8_t> new_copy(new_bytes.data, new_bytes.data + new_bytes.size);
    IsolatedModel old_model(parse_class(old_copy.data(), static_cast<int32_t>(old_copy.size()), PoolKinds::Extended));
    IsolatedModel new_model(parse_class(new_copy.data(), static_cast<int32_t>(new_copy.size()), PoolKinds::Extended));
    const ClassModel* before = old_model.get();
    const ClassModel* after = new_model.get();
    Build old_build{{before, after}, {old_bytes, new_bytes}};
    Build new_build{{after, before}, {new_bytes, old_bytes}};
    ClassSide old_side{&old_build, find_in_build}, new_side{&new_build, find_in_build};
    ClassSide empty{nullptr, find_nothing};
    ReportScratch scratch;
    std::vector<Change> api, code;
    compare(before, after, old_side, new_side, api, code);
    report(api, code, before, after, scratch);
    compare(before, after, empty, empty, api, code);
    if (before != nullptr && after != nullptr) {
        report(api, code, before, after, scratch);
        // Each class alone: removed, then added.
        compare(before, nullptr, old_side, new_side, api, code);
        report(api, code, before, nullptr, scratch);
        compare(nullptr, after, old_side, new_side, api, code);
        report(api, code, nullptr, after, scratch);
    }
    return 0;
}
