// Stand-ins of the API rules and the code comparison: just enough for the
// comparison's driver and reports to be exercised before the real ones are
// in the tree. The API rules know four kinds (a class or a method added or
// removed, an exception added to a method's throws); the code comparison
// tells whether the classes' diff-form listings differ and gives their
// differing middle as one hunk. Never the product: CMakeLists.txt takes
// compare/api.cpp and compare/code.cpp when they are there.
#include <algorithm>
#include <string>
#include <string_view>

#include "compare/api.h"
#include "compare/code.h"
#include "listing/listing.h"

namespace {

// Compares two builds of a class in two independent ways, and both append to the caller's list of
// changes without clearing it. The API side walks the methods of the old class and then of the new
// one, pairs them by name and descriptor, and keeps those whose flags make them visible. The code
// side renders each class to text through the listing code and strips the lines the two texts
// share at either end. Neither keeps state between calls.
constexpr uint16_t kPublic = 0x0001;
constexpr uint16_t kProtected = 0x0004;
constexpr uint16_t kSynthetic = 0x1000;
constexpr uint16_t kBridge = 0x0040;

// Synthetic and bridge methods are rejected first, so a public bridge (0x0041) is not visible.
// Package-private and private methods fail whatever the options ask for.
bool visible(uint16_t flags, const ApiOptions& options) {
    if (flags & (kSynthetic | kBridge)) return false;
    if (flags & kPublic) return true;
    return (flags & kProtected) && options.visibility != Visibility::Public;
}

template <typename F>
void each_method(const ClassModel& model, F&& f) {
    for (uint16_t i = 0; i < model.static_method_count; ++i) f(*model.static_methods[i]);
    for (uint16_t i = 0; i < model.instance_method_count; ++i) f(*model.instance_methods[i]);
}

// Returns the first match, or null. The pointer leads into the model, so it lasts no longer than
// the model does.
const MethodRecord* find_method(const ClassModel& model, std::string_view name, std::string_view descriptor) {
    const MethodRecord* found = nullptr;
    each_method(model, [&](const MethodRecord& m) {
        if (found == nullptr && name == m.name && descriptor == m.descriptor) found = &m;
    });
    return found;
}

std::vector<std::string> thrown(const ClassModel& model, const MethodRecord& method) {
    std::vector<std::string> names;
    for (uint16_t a = 0; a < method.attribute_count; ++a) {
        const AttributeRecord& attribute = method.attributes[a];
        // The two-byte count can be read only from an attribute of at least 2 bytes.
        if (std::string_view(attribute.name) != "Exceptions" || attribute.length < 2) continue;
        uint32_t count = uint32_t{attribute.data[0]} << 8 | attribute.data[1];
        // Index k fills bytes 2+2k and 3+2k, and the second must lie inside the attribute. With a
        // count of 3 but a length of 6, k=2 would need byte 7, so two names are read.
        for (uint32_t k = 0; k < count && 2 + 2 * k + 1 < attribute.length; ++k) {
            uint32_t index = uint32_t{attribute.data[2 + 2 * k]} << 8 | attribute.data[3 + 2 * k];
            if (index < model.pool_count && model.pool[index].value != nullptr)
                names.push_back(model.pool[index].value);
        }
    }
    return names;
}

Change change(const char* cls, std::string member, const char* kind, Verdict binary, Verdict source,
              const char* client) {
    Change c;
    c.cls = cls;
    c.member = std::move(member);
    c.kind = kind;
    c.binary = binary;
    c.source = source;
    c.client = client;
    return c;
}

std::string diff_listing(const ClassModel& model, bool debug) {
    ListingOptions options;
    options.program = ListingProgram::Krelx;
    options.diff_form = true;
    options.debug = debug;
    Listing lst(options, OutputTarget::Capture);
    // Capturing has to begin before the class is listed, or there is no text to collect at the
    // end.
    out_capture_begin(lst.out);
    list_class(lst, &model);
    return out_capture_end(lst.out);
}

// The views point into the caller's text, which must outlive them. A final line end adds no empty
// line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

}  // namespace

bool class_in_api(const ClassModel& model, const ApiOptions&) {
    return (model.access_flags & kPublic) && !(model.access_flags & kSynthetic);
}

void compare_class_api(const ClassModel* old_class, const ClassModel* new_class, const ClassSide&, const ClassSide&,
                       const ApiOptions& options, std::vector<Change>& out) {
    constexpr Verdict C = Verdict::Compatible, I = Verdict::Incompatible;
    if (old_class == nullptr || new_class == nullptr) {
        // At most one side may be null; the one present supplies the name.
        const ClassModel& only = old_class != nullptr ? *old_class : *new_class;
        if (!class_in_api(only, options)) return;
        if (old_class == nullptr)
            out.push_back(change(only.this_class_name, "", "class-added", C, C, ""));
        else
            out.push_back(change(only.this_class_name, "", "class-removed", I, I, "caller"));
        return;
    }
    // A class that is in the API on one side only still has its methods compared.
    if (!class_in_api(*old_class, options) && !class_in_api(*new_class, options)) return;
    const char* name = new_class->this_class_name;
    each_method(*old_class, [&](const MethodRecord& m) {
        if (!visible(m.access_flags, options)) return;
        std::string member = std::string(m.name) + ":" + m.descriptor;
        const MethodRecord* now = find_method(*new_class, m.name, m.descriptor);
        // A method that is still there but no longer visible counts as removed; the second pass
        // mirrors this for additions.
        if (now == nullptr || !visible(now->access_flags, options)) {
            out.push_back(change(name, member, "method-removed", I, I, "caller"));
            return;
        }
        std::vector<std::string> before = thrown(*old_class, m), after = thrown(*new_class, *now);
        // Only additions are reported, one change per exception: from {A} to {A, B} gives "throws
        // B". Callers still link, but may not compile, since checked exceptions matter only to the
        // compiler.
        for (const std::string& e : after)
            if (std::find(before.begin(), before.end(), e) == before.end()) {
                Change c = change(name, member, "method-throws-added", C, I, "caller");
                c.after = "throws " + e;
                out.push_back(std::move(c));
            }
    });
    each_method(*new_class, [&](const MethodRecord& m) {
        if (!visible(m.access_flags, options)) return;
        const MethodRecord* was = find_method(*old_class, m.name, m.descriptor);
        if (was == nullptr || !visible(was->access_flags, options))
            out.push_back(change(name, std::string(m.name) + ":" + m.descriptor, "method-added", C, C, ""));
    });
}

bool compare_class_code(const ClassModel& old_class, const ClassModel& new_class, const CodeOptions& options,
                        std::vector<Change>& out) {
    std::string before = diff_listing(old_class, options.debug), after = diff_listing(new_class, options.debug);
    if (before == after) return false;
    std::vector<std::string_view> a = lines_of(before), b = lines_of(after);
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    // Counting head in the bound keeps the common end from overlapping the common start. For x,y
    // against x,y,y head is 2, so tail stays 0 and the hunk is "+y".
    size_t tail = 0;
    while (tail + head < a.size() && tail + head < b.size() && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
    Change c = change(new_class.this_class_name, "", "class-changed", Verdict::Compatible, Verdict::Compatible, "");
    auto hunk_line = [&](char mark, std::string_view line) {
        c.hunks.emplace_back(1, mark);
        c.hunks.back().append(line);
    };
    // Removed lines all come before added ones: p,q,r against p,s,t,r gives -q, +s, +t. Adding
    // tail to i avoids an unsigned subtraction.
    for (size_t i = head; i + tail < a.size(); ++i) hunk_line('-', a[i]);
    for (size_t i = head; i + tail < b.size(); ++i) hunk_line('+', b[i]);
    out.push_back(std::move(c));
    return true;
}
