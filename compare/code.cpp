#include "compare/code.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "compare/line_diff.h"
#include "listing/listing.h"

namespace {

constexpr uint16_t kSynthetic = 0x1000;
// Lines of context around each edit of a hunk.
constexpr uint32_t kContext = 3;
// Synthetic methods digested inside one another at most this deep; deeper
// mentions count as one unknown name.
constexpr int kDigestDepth = 64;
// Old bodies a changed method is diffed against at most, of each kind of
// candidate (the same digest, the same name): many members of one body (a
// thrown exception, a delegation) cost no more than a few.
constexpr size_t kCandidates = 32;

bool ident_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// One member of a listing: its lines [first, end) of the side's lines.
struct Member {
    std::string name;
    std::string descriptor;
    bool method = false;
    uint16_t flags = 0;
    uint32_t first = 0;
    uint32_t end = 0;
    // A synthetic method whose name ends in a number that the compiler
    // counts (lambda$f$2, access$000): paired by its code, not its name.
    bool numbered = false;
    std::string stem;       // the name without its number ("lambda$f$")
    std::string canonical;  // "~" and the digest of its code
    int digest_state = 0;   // 0 not yet, 1 being digested, 2 done
};

// One build of the class: its diff-form lines and their members.
struct Side {
    std::string dotted;  // the class's name as the listing writes it ("a.b.C$D")
    std::vector<std::string> lines;
    std::vector<uint32_t> class_lines;  // the lines of no member
    std::vector<Member> members;
    std::unordered_map<std::string_view, uint32_t> numbered;  // by name
};

// The numbered synthetic methods: a name that ends in '$' and digits, on a
// method marked synthetic or named as javac names lambdas.
bool numbered_name(const Member& m) {
    if (!m.method) return false;
    size_t n = m.name.size();
    size_t digits = 0;
    while (digits < n && m.name[n - 1 - digits] >= '0' && m.name[n - 1 - digits] <= '9') ++digits;
    if (digits == 0 || digits == n || m.name[n - 1 - digits] != '$') return false;
    return (m.flags & kSynthetic) != 0 || m.name.compare(0, 7, "lambda$") == 0;
}

// The Code attribute's line without its ", length=N": the length changes
// with every instruction that changes, which the instruction lines show.
void drop_code_length(std::string& line) {
    static constexpr std::string_view kCode = "* Code  stack=", kLength = ", length=";
    size_t i = line.find_first_not_of(' ');
    if (i == std::string::npos || line.compare(i, kCode.size(), kCode) != 0) return;
    size_t at = line.rfind(kLength);
    if (at == std::string::npos || at + kLength.size() == line.size()) return;
    for (size_t k = at + kLength.size(); k < line.size(); ++k)
        if (line[k] < '0' || line[k] > '9') return;
    line.erase(at);
}

// Lists the class and splits its lines per member. The diff form lists the
// fields under "FIELDS:" and the methods under "METHODS:", each starting at
// a line indented six columns, in file order: the class's members in file
// order name them. Should the count not agree, every line is the class's.
Side read_side(const ClassModel& model, const CodeOptions& options) {
    Side side;
    side.dotted = model.this_class_name != nullptr ? model.this_class_name : "";
    for (char& c : side.dotted)
        if (c == '/') c = '.';
    ListingOptions chosen;
    chosen.program = ListingProgram::Krelx;
    chosen.diff_form = true;
    chosen.debug = options.debug;
    chosen.visibility = options.visibility;
    Listing lst(chosen, OutputTarget::Capture);
    print_class(lst, &model);
    out_flush(lst.out);
    const std::string& text = lst.out.captured;
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        side.lines.emplace_back(text, at, nl - at);
        drop_code_length(side.lines.back());
        at = nl + 1;
    }

    std::vector<Member> expected;
    auto add = [&](uint16_t flags, const char* name, const char* descriptor, bool method) {
        if (!member_visible(lst, flags)) return;
        Member m;
        m.name = name != nullptr ? name : "";
        m.descriptor = descriptor != nullptr ? descriptor : "";
        m.method = method;
        m.flags = flags;
        expected.push_back(std::move(m));
    };
    for_each_in_file_order(model.static_fields, model.static_field_count, model.instance_fields,
                           model.instance_field_count, [&](const FieldRecord* list, uint32_t k) {
                               add(list[k].access_flags, list[k].name, list[k].descriptor, false);
                           });
    for_each_in_file_order(model.static_methods, model.static_method_count, model.instance_methods,
                           model.instance_method_count, [&](MethodRecord* const* list, uint32_t k) {
                               add(list[k]->access_flags, list[k]->name, list[k]->descriptor, true);
                           });

    // The member lines: six spaces and a word, in the two sections.
    std::vector<uint32_t> starts;
    std::vector<uint32_t> headers;
    bool in_members = false;
    for (uint32_t i = 0; i < side.lines.size(); ++i) {
        const std::string& line = side.lines[i];
        if (line == "FIELDS:" || line == "METHODS:") {
            in_members = true;
            headers.push_back(i);
        } else if (in_members && line.size() > 6 && line.compare(0, 6, "      ") == 0 && line[6] != ' ') {
            starts.push_back(i);
        }
    }
    if (starts.size() != expected.size()) {
        for (uint32_t i = 0; i < side.lines.size(); ++i) side.class_lines.push_back(i);
        return side;
    }
    side.members = std::move(expected);
    // A member runs from its line to the next member's line or section line.
    size_t s = 0, h = 0;
    for (uint32_t i = 0; i < side.lines.size();) {
        bool header = h < headers.size() && headers[h] == i;
        if (header) {
            ++h;
            ++i;
            continue;
        }
        if (s < starts.size() && starts[s] == i) {
            uint32_t end = i + 1;
            while (end < side.lines.size() && (s + 1 >= starts.size() || end < starts[s + 1]) &&
                   (h >= headers.size() || end < headers[h]))
                ++end;
            side.members[s].first = i;
            side.members[s].end = end;
            ++s;
            i = end;
            continue;
        }
        side.class_lines.push_back(i++);
    }
    // Numbered synthetic methods whose names are unique in the class.
    std::unordered_map<std::string_view, uint32_t> uses;
    for (const Member& m : side.members)
        if (m.method) ++uses[m.name];
    for (uint32_t k = 0; k < side.members.size(); ++k) {
        Member& m = side.members[k];
        if (!numbered_name(m) || uses[m.name] != 1) continue;
        m.numbered = true;
        size_t digits = 0;
        while (m.name[m.name.size() - 1 - digits] != '$') ++digits;
        m.stem = m.name.substr(0, m.name.size() - digits);
        side.numbered.emplace(m.name, k);
    }
    return side;
}

// Calls found(position, length, member) for each mention in `line` of a
// numbered synthetic method of this class: its name as a whole word, not
// qualified by another class's name.
template <typename Found>
void for_each_mention(const Side& side, std::string_view line, Found found) {
    if (side.numbered.empty()) return;
    size_t i = 0;
    while (i < line.size()) {
        if (!ident_char(line[i])) {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < line.size() && ident_char(line[i])) ++i;
        auto hit = side.numbered.find(line.substr(start, i - start));
        if (hit == side.numbered.end()) continue;
        if (start > 0 && line[start - 1] == '.') {
            // Qualified: only by this class's own name.
            size_t n = side.dotted.size();
            if (start - 1 < n || line.substr(start - 1 - n, n) != side.dotted) continue;
            size_t before = start - 1 - n;
            if (before > 0 && (ident_char(line[before - 1]) || line[before - 1] == '.')) continue;
        }
        found(start, i - start, hit->second);
    }
}

uint64_t fnv(uint64_t h, std::string_view text) {
    for (char c : text) {
        h ^= static_cast<uint8_t>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// The canonical name of numbered method k: a digest of its lines, each
// mention of itself left out and each of another numbered method written as
// that one's canonical name, so that two builds that name their lambdas
// differently (javac 17's lambda$static$1 is javac 25's lambda$PATH$0) give
// the same lambda the same name.
std::string_view canonical_name(Side& side, uint32_t k, int depth) {
    Member& m = side.members[k];
    if (m.digest_state == 2) return m.canonical;
    if (m.digest_state == 1 || depth > kDigestDepth) return "~?";
    m.digest_state = 1;
    uint64_t h = 14695981039346656037ull;
    for (uint32_t i = m.first; i < m.end; ++i) {
        std::string_view line = side.lines[i];
        size_t done = 0;
        for_each_mention(side, line, [&](size_t at, size_t length, uint32_t other) {
            h = fnv(h, line.substr(done, at - done));
            h = fnv(h, other == k ? std::string_view("~") : canonical_name(side, other, depth + 1));
            done = at + length;
        });
        h = fnv(h, line.substr(done));
        h = fnv(h, "\n");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    m.canonical = "~";
    for (int shift = 60; shift >= 0; shift -= 4) m.canonical += kHex[(h >> shift) & 15];
    m.digest_state = 2;
    return m.canonical;
}

// Rewrites the mentions of the side's numbered methods by `names` (by
// member index; an empty name keeps the mention).
void rename_mentions(Side& side, const std::vector<std::string>& names) {
    for (std::string& line : side.lines) {
        std::string rewritten;
        size_t done = 0;
        for_each_mention(side, line, [&](size_t at, size_t length, uint32_t k) {
            if (names[k].empty()) return;
            rewritten.append(line, done, at - done);
            rewritten += names[k];
            done = at + length;
        });
        if (done == 0) continue;
        rewritten.append(line, done, std::string::npos);
        line = std::move(rewritten);
    }
}

// A label of the diff form at `at` of `line`: 'L' and four lower-case
// letters, a ".k" when it is the k-th of its digest, as a whole word (not
// the start of a class name "Ljava/..." or a descriptor "Lfoo;"). Returns
// its length, or 0.
size_t label_at(std::string_view line, size_t at) {
    if (line[at] != 'L' || at + 5 > line.size()) return 0;
    if (at > 0 && (ident_char(line[at - 1]) || line[at - 1] == '/' || line[at - 1] == '.')) return 0;
    size_t n = 1;
    for (; n < 5; ++n)
        if (line[at + n] < 'a' || line[at + n] > 'z') return 0;
    if (at + n + 1 < line.size() && line[at + n] == '.' && line[at + n + 1] >= '0' && line[at + n + 1] <= '9') {
        ++n;
        while (at + n < line.size() && line[at + n] >= '0' && line[at + n] <= '9') ++n;
    }
    if (at + n < line.size()) {
        char c = line[at + n];
        if (ident_char(c) || c == '/' || c == ';') return 0;
    }
    return n;
}

template <typename Found>
void for_each_label(std::string_view line, Found found) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != 'L') continue;
        if (size_t n = label_at(line, i)) {
            found(i, n);
            i += n - 1;
        }
    }
}

// Where the text of a line starts after its indent and, on an instruction
// line, its margin (line step and label).
size_t margin_end(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    size_t j = i;
    if (j < line.size() && (line[j] == '+' || line[j] == '-')) {
        ++j;
        size_t digits = j;
        while (j < line.size() && line[j] >= '0' && line[j] <= '9') ++j;
        if (j > digits && j + 1 < line.size() && line[j] == ' ' && line[j + 1] == 'L') i = j + 1;
    }
    if (i < line.size() && line[i] == 'L')
        if (size_t n = label_at(line, i)) {
            i += n;
            while (i < line.size() && line[i] == ' ') ++i;
        }
    return i;
}

// An instruction that names a local variable, in a line's text (from
// margin_end): its slot, and the text with the slot written "#" and the
// short forms (aload_3) spelt as the long one.
bool local_operand(std::string_view text, std::string& normal, uint32_t& slot) {
    static constexpr std::string_view kKinds[] = {"iload",  "lload",  "fload",  "dload",  "aload", "istore",
                                                  "lstore", "fstore", "dstore", "astore", "iinc",  "ret"};
    size_t end = text.find(' ');
    std::string_view op = text.substr(0, end == std::string_view::npos ? text.size() : end);
    for (std::string_view kind : kKinds) {
        if (op.size() == kind.size() + 2 && op.substr(0, kind.size()) == kind && op[kind.size()] == '_' &&
            op[kind.size() + 1] >= '0' && op[kind.size() + 1] <= '3' && end == std::string_view::npos) {
            slot = static_cast<uint32_t>(op[kind.size() + 1] - '0');
            normal.assign(kind);
            normal += " #";
            return true;
        }
        if (op != kind || end == std::string_view::npos) continue;
        size_t at = text.find_first_not_of(' ', end);
        if (at == std::string_view::npos || text[at] < '0' || text[at] > '9') return false;
        uint64_t value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && value <= 0xFFFF)
            value = value * 10 + static_cast<uint32_t>(text[at++] - '0');
        slot = static_cast<uint32_t>(value);
        normal.assign(kind);
        normal += " #";
        normal.append(text.substr(at));
        return true;
    }
    return false;
}

// The line as the alignment compares it: the margin left out, each other
// label written "L*", a local variable's slot written "#".
std::string alignment_key(std::string_view line) {
    std::string key;
    size_t i = margin_end(line);
    size_t done = i;
    for_each_label(line, [&](size_t at, size_t n) {
        if (at < i) return;
        key.append(line, done, at - done);
        key += "L*";
        done = at + n;
    });
    key.append(line, done, std::string::npos);
    std::string normal;
    uint32_t slot;
    if (local_operand(key, normal, slot)) return normal;
    return key;
}

std::vector<std::string_view> views(const std::vector<std::string>& lines) {
    return std::vector<std::string_view>(lines.begin(), lines.end());
}

// The slots that a method's parameters (and `this`) take: fixed by its
// descriptor, the same in both builds.
uint32_t parameter_slots(const Member& m) {
    uint32_t slots = (m.flags & 0x0008) != 0 ? 0 : 1;
    const std::string& d = m.descriptor;
    size_t i = 1;
    while (i < d.size() && d[i] != ')') {
        bool array = false;
        while (i < d.size() && d[i] == '[') array = true, ++i;
        if (i >= d.size()) break;
        char c = d[i];
        if (c == 'L') {
            size_t semi = d.find(';', i);
            i = semi == std::string::npos ? d.size() : semi;
        }
        ++i;
        slots += !array && (c == 'J' || c == 'D') ? 2 : 1;
    }
    return slots;
}

// The lines of one member (with the members it hosts), each with the member
// it comes from.
struct MemberLines {
    std::vector<std::string> lines;
    std::vector<uint32_t> from;
};

// Aligns the old lines with the new ones. They are diffed with the margins
// left out, labels written alike and local variables' slots written alike;
// each old label that stands where a new one stands on a line both have is
// mapped to it, and the old lines take the new names. Then an instruction
// of both that differs only in the slot of its local variable is taken as
// the same when the old slot stands for the new one throughout (per member
// the lines come from; a parameter's slot stands for itself in the member
// both builds have): code moved into a lambda or out of one, whose locals
// javac numbers anew, is compared by what it does.
void align(MemberLines& before, const MemberLines& after, uint32_t pinned) {
    std::vector<std::string> before_keys, after_keys;
    for (const std::string& line : before.lines) before_keys.push_back(alignment_key(line));
    for (const std::string& line : after.lines) after_keys.push_back(alignment_key(line));
    std::vector<LineStep> steps = diff_lines(views(before_keys), views(after_keys));
    std::unordered_map<std::string, std::string> names;
    for (const LineStep& s : steps) {
        if (s.edit != LineEdit::Same) continue;
        std::vector<std::string_view> from, to;
        std::string_view a = before.lines[s.before_line], b = after.lines[s.after_line];
        for_each_label(a, [&](size_t at, size_t n) { from.push_back(a.substr(at, n)); });
        for_each_label(b, [&](size_t at, size_t n) { to.push_back(b.substr(at, n)); });
        if (from.size() != to.size()) continue;
        for (size_t k = 0; k < from.size(); ++k) names.emplace(std::string(from[k]), std::string(to[k]));
    }
    for (std::string& line : before.lines) {
        std::string rewritten;
        size_t done = 0;
        for_each_label(line, [&](size_t at, size_t n) {
            auto hit = names.find(line.substr(at, n));
            if (hit == names.end() || hit->second == line.substr(at, n)) return;
            rewritten.append(line, done, at - done);
            rewritten += hit->second;
            done = at + n;
        });
        if (done == 0) continue;
        rewritten.append(line, done, std::string::npos);
        // The margin is right-aligned: the text stays in its column.
        size_t column = margin_end(line), now = margin_end(rewritten);
        if (now < column) rewritten.insert(0, column - now, ' ');
        if (now > column && rewritten.compare(0, now - column, std::string(now - column, ' ')) == 0)
            rewritten.erase(0, now - column);
        line = std::move(rewritten);
    }
    // The slots: (old member, new member, old slot) -> new slot.
    std::unordered_map<uint64_t, uint32_t> slots;
    const uint32_t host_before = before.from.empty() ? 0 : before.from.front();
    const uint32_t host_after = after.from.empty() ? 0 : after.from.front();
    std::string normal_a, normal_b;
    for (const LineStep& s : steps) {
        if (s.edit != LineEdit::Same) continue;
        std::string& a = before.lines[s.before_line];
        const std::string& b = after.lines[s.after_line];
        if (a == b) continue;
        size_t ma = margin_end(a), mb = margin_end(b);
        uint32_t slot_a, slot_b;
        if (a.compare(0, ma, b, 0, mb) != 0 || !local_operand(std::string_view(a).substr(ma), normal_a, slot_a) ||
            !local_operand(std::string_view(b).substr(mb), normal_b, slot_b) || normal_a != normal_b)
            continue;
        uint32_t ra = before.from[s.before_line], rb = after.from[s.after_line];
        bool host = ra == host_before && rb == host_after;
        if (host && (slot_a < pinned || slot_b < pinned) && slot_a != slot_b) continue;
        uint64_t key = (static_cast<uint64_t>(ra) << 48) | (static_cast<uint64_t>(rb) << 32) | slot_a;
        auto [hit, added] = slots.emplace(key, slot_b);
        if (!added && hit->second != slot_b) continue;
        a = b;
    }
}

// The numbered synthetic methods that only one build has and that one other
// member mentions (a lambda added with the code that creates it, a lambda
// removed with it): each is listed inside that member, after the first line
// that mentions it, so that code moved into a lambda or out of one is
// compared with where it was. `host` is that member, or none.
void find_hosts(Side& side, const std::vector<uint32_t>& partners, std::vector<uint32_t>& host) {
    const uint32_t none = UINT32_MAX;
    host.assign(side.members.size(), none);
    std::vector<uint32_t> mentions(side.members.size(), 0);
    for (uint32_t k = 0; k < side.members.size(); ++k) {
        const Member& m = side.members[k];
        for (uint32_t i = m.first; i < m.end; ++i)
            for_each_mention(side, side.lines[i], [&](size_t, size_t, uint32_t other) {
                if (other == k || partners[other] != none) return;
                if (host[other] != k) ++mentions[other];
                host[other] = k;
            });
    }
    for (uint32_t k = 0; k < side.members.size(); ++k)
        if (mentions[k] != 1) host[k] = none;
    // A chain of hosts that runs in a circle hosts nothing.
    for (uint32_t k = 0; k < side.members.size(); ++k) {
        uint32_t at = host[k];
        for (size_t steps = 0; at != none && steps <= side.members.size(); ++steps) {
            if (at == k) {
                host[k] = none;
                break;
            }
            at = host[at];
        }
    }
}

// The lines of member k with those of the members it hosts.
void append_lines(const Side& side, uint32_t k, const std::vector<uint32_t>& host, std::vector<uint8_t>& placed,
                  MemberLines& out) {
    const Member& m = side.members[k];
    for (uint32_t i = m.first; i < m.end; ++i) {
        out.lines.push_back(side.lines[i]);
        out.from.push_back(k);
        std::vector<uint32_t> guests;
        for_each_mention(side, side.lines[i], [&](size_t, size_t, uint32_t other) {
            if (host[other] == k && !placed[other]) {
                placed[other] = 1;
                guests.push_back(other);
            }
        });
        for (uint32_t guest : guests) append_lines(side, guest, host, placed, out);
    }
}

MemberLines lines_of(const Side& side, uint32_t k, const std::vector<uint32_t>& host) {
    MemberLines out;
    std::vector<uint8_t> placed(side.members.size(), 0);
    append_lines(side, k, host, placed, out);
    return out;
}

// A member line without its indent and its final ';'.
std::string declaration_of(const std::string& line) {
    size_t i = line.find_first_not_of(' ');
    if (i == std::string::npos) return std::string();
    size_t end = line.size();
    if (end > i && line[end - 1] == ';') --end;
    return line.substr(i, end - i);
}

std::string member_key(const Member& m) { return m.name + ":" + m.descriptor; }

// A change of the class's lines or of one member's, with its hunks; none
// when the lines agree.
bool append_change(const std::vector<std::string>& before, const std::vector<std::string>& after,
                   const std::string& cls, const std::string& member, const std::string& heading, const char* kind,
                   std::vector<Change>& out) {
    if (before == after) return false;
    Change change;
    change.cls = cls;
    change.member = member;
    change.kind = kind;
    // A member only one build has is named by its declaration, as the diff
    // form's member line writes it; a changed member's lines are its hunks.
    if (!member.empty() && (before.empty() || after.empty())) {
        if (!before.empty()) change.before = declaration_of(before.front());
        if (!after.empty()) change.after = declaration_of(after.front());
    }
    std::vector<std::string_view> a = views(before), b = views(after);
    append_hunks(diff_lines(a, b), a, b, heading, kContext, change.hunks);
    out.push_back(std::move(change));
    return true;
}

// The lines that a diff of the two removes and adds.
uint32_t changed_lines(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    uint32_t n = 0;
    for (const LineStep& s : diff_lines(views(before), views(after))) n += s.edit != LineEdit::Same;
    return n;
}

// A digest of a member's body, its lines after the member line: each line
// with its runs of spaces written as one (the margin's width follows its
// label) and its labels numbered in the order they come, so that the same
// code in another member, whose labels are named anew, has the same digest.
uint64_t body_digest(const std::vector<std::string>& lines) {
    std::unordered_map<std::string_view, uint32_t> labels;
    uint64_t h = 14695981039346656037ull;
    std::string key;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        key.clear();
        size_t done = 0;
        for_each_label(line, [&](size_t at, size_t n) {
            key.append(line, done, at - done);
            auto [hit, added] = labels.emplace(line.substr(at, n), static_cast<uint32_t>(labels.size()));
            key += 'L';
            key += std::to_string(hit->second);
            done = at + n;
        });
        key.append(line, done, std::string_view::npos);
        char last = '\n';
        for (char c : key) {
            if (c == ' ' && last == ' ') continue;
            h = fnv(h, std::string_view(&c, 1));
            last = c;
        }
        h = fnv(h, "\n");
    }
    return h;
}

bool same_body(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return a.size() == b.size() && std::equal(a.begin() + 1, a.end(), b.begin() + 1);
}

}  // namespace

bool compare_class_code(const ClassModel& old_class, const ClassModel& new_class, const CodeOptions& options,
                        std::vector<Change>& out) {
    Side before = read_side(old_class, options);
    Side after = read_side(new_class, options);
    const std::string cls = new_class.this_class_name != nullptr ? new_class.this_class_name : "";
    const size_t first_change = out.size();

    // Pairing: by name and descriptor; numbered synthetic methods by their
    // canonical names, then those left by stem and descriptor in file order.
    const uint32_t none = UINT32_MAX;
    std::vector<uint32_t> partner(after.members.size(), none);      // new member -> old member
    std::vector<uint32_t> taken(before.members.size(), none);       // old member -> new member
    std::unordered_map<std::string, std::vector<uint32_t>> by_key;  // unpaired old members, in file order
    auto pair_by = [&](auto key_of, bool numbered) {
        by_key.clear();
        for (uint32_t k = before.members.size(); k-- > 0;)
            if (taken[k] == none && before.members[k].numbered == numbered) by_key[key_of(before, k)].push_back(k);
        for (uint32_t k = 0; k < after.members.size(); ++k) {
            if (partner[k] != none || after.members[k].numbered != numbered) continue;
            auto hit = by_key.find(key_of(after, k));
            if (hit == by_key.end() || hit->second.empty()) continue;
            partner[k] = hit->second.back();
            taken[hit->second.back()] = k;
            hit->second.pop_back();
        }
    };
    pair_by([](Side& side, uint32_t k) { return member_key(side.members[k]); }, false);
    pair_by([](Side& side,
               uint32_t k) { return std::string(canonical_name(side, k, 0)) + ":" + side.members[k].descriptor; },
            true);
    pair_by([](Side& side, uint32_t k) { return side.members[k].stem + ":" + side.members[k].descriptor; }, true);

    // The old build's mentions of its numbered methods take the names of
    // their partners in the new build.
    std::vector<std::string> names(before.members.size());
    bool renamed = false;
    for (uint32_t k = 0; k < before.members.size(); ++k) {
        if (!before.members[k].numbered || taken[k] == none) continue;
        const std::string& name = after.members[taken[k]].name;
        if (name == before.members[k].name) continue;
        names[k] = name;
        renamed = true;
    }
    if (renamed) rename_mentions(before, names);

    std::vector<std::string> class_before, class_after;
    for (uint32_t i : before.class_lines) class_before.push_back(before.lines[i]);
    for (uint32_t i : after.class_lines) class_after.push_back(after.lines[i]);
    append_change(class_before, class_after, cls, "", cls, "class-changed", out);

    std::vector<uint32_t> old_host, new_host;
    find_hosts(before, taken, old_host);
    find_hosts(after, partner, new_host);

    const std::vector<std::string> nothing;
    // The old methods' body digests, made when a changed method first needs them.
    bool digested = false;
    std::unordered_map<uint64_t, std::vector<uint32_t>> by_digest;
    std::unordered_map<std::string_view, std::vector<uint32_t>> by_name;
    for (uint32_t k = 0; k < after.members.size(); ++k) {
        if (new_host[k] != none) continue;
        const Member& m = after.members[k];
        std::string key = member_key(m);
        std::string heading = cls + " " + key;
        if (partner[k] == none) {
            append_change(nothing, lines_of(after, k, new_host).lines, cls, key, heading + " (added)", "member-added",
                          out);
            continue;
        }
        const Member& o = before.members[partner[k]];
        if (o.name != m.name) heading += " (was " + o.name + ")";
        MemberLines old_lines = lines_of(before, partner[k], old_host);
        MemberLines new_lines = lines_of(after, k, new_host);
        if (old_lines.lines == new_lines.lines) continue;
        const uint32_t pinned = parameter_slots(m);
        align(old_lines, new_lines, pinned);
        if (m.method && new_lines.lines.size() > 1 && old_lines.lines != new_lines.lines) {
            // A body that came from another old member (overloads that
            // traded bodies, code moved to another method): the new body is
            // diffed against that member's old body, its own member line
            // against its own, when that is far nearer than its own old body.
            // Candidates: the old members whose body has the new body's
            // digest, and the other overloads of its name.
            if (!digested) {
                digested = true;
                for (uint32_t j = 0; j < before.members.size(); ++j) {
                    if (!before.members[j].method || old_host[j] != none) continue;
                    by_digest[body_digest(lines_of(before, j, old_host).lines)].push_back(j);
                    by_name[before.members[j].name].push_back(j);
                }
            }
            std::vector<uint32_t> candidates;
            auto add = [&](const std::vector<uint32_t>& found) {
                candidates.insert(candidates.end(), found.begin(),
                                  found.begin() + static_cast<ptrdiff_t>(std::min(found.size(), kCandidates)));
            };
            if (auto hit = by_digest.find(body_digest(new_lines.lines)); hit != by_digest.end()) add(hit->second);
            if (auto hit = by_name.find(m.name); hit != by_name.end()) add(hit->second);
            const uint32_t own = changed_lines(old_lines.lines, new_lines.lines);
            uint32_t best = own, best_member = none;
            MemberLines best_lines;
            for (size_t c = 0; c < candidates.size(); ++c) {
                uint32_t j = candidates[c];
                if (j == partner[k] ||
                    std::find(candidates.begin(), candidates.begin() + c, j) != candidates.begin() + c)
                    continue;
                MemberLines other = lines_of(before, j, old_host);
                if (other.lines.size() < 2) continue;
                other.lines.front() = before.lines[o.first];
                align(other, new_lines, pinned);
                uint32_t n = changed_lines(other.lines, new_lines.lines);
                if (2 * n >= own || n >= best) continue;
                best = n;
                best_member = j;
                best_lines = std::move(other);
            }
            if (best_member != none) {
                const std::string other = member_key(before.members[best_member]);
                old_lines = std::move(best_lines);
                if (same_body(old_lines.lines, new_lines.lines)) {
                    heading += " (body of " + other + " before)";
                    if (!append_change(old_lines.lines, new_lines.lines, cls, key, heading, "code-moved", out)) {
                        // The member line is the same too: one line says it.
                        Change change;
                        change.cls = cls;
                        change.member = key;
                        change.kind = "code-moved";
                        change.hunks.push_back("@@ -1,1 +1,1 " + heading + " @@");
                        change.hunks.push_back(" " + new_lines.lines.front());
                        out.push_back(std::move(change));
                    }
                    continue;
                }
                heading += " (against " + other + "'s old code)";
            }
        }
        append_change(old_lines.lines, new_lines.lines, cls, key, heading, "code-changed", out);
    }
    for (uint32_t k = 0; k < before.members.size(); ++k) {
        if (taken[k] != none || old_host[k] != none) continue;
        const Member& o = before.members[k];
        std::string key = member_key(o);
        append_change(lines_of(before, k, old_host).lines, nothing, cls, key, cls + " " + key + " (removed)",
                      "member-removed", out);
    }
    return out.size() > first_change;
}
