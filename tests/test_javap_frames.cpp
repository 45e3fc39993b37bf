// The stack map frames that krelx lists, checked against javap's decoded
// `StackMapTable: number_of_entries` blocks of the same class files: for
// every method of every fixture with a javap text (tests/fixtures/javap,
// tests/fixtures/modern/javap, tests/fixtures/attrs/javap), the frame kind
// (from javap's frame_type number), the offset delta, the code offset worked
// out from the deltas, the chopped count, and each local and stack item.
//
// javap names object types by class ("class java/lang/String",
// `class "[I"`); the pool index krelx shows with them is the index of the
// Class entry that javap's own pool listing gives that name. Each frame's
// code offset must also be the offset of an instruction in javap's code. The
// listing is made in process; for the Frames fixtures the krelx program must
// write the very same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "classfile/parser.h"
#include "javap_reader.h"
#include "test_support.h"
#include "text_lines.h"

namespace {

struct Frame {
    std::string kind;
    unsigned delta = 0;
    unsigned long long offset = 0;
    unsigned chopped = 0;
    std::vector<std::string> locals, stack;
};

std::string describe(const Frame& f) {
    std::ostringstream s;
    s << f.kind << " at " << f.offset << " delta " << f.delta << " chop " << f.chopped << " locals [";
    for (const std::string& t : f.locals) s << t << ";";
    s << "] stack [";
    for (const std::string& t : f.stack) s << t << ";";
    s << "]";
    return s.str();
}

bool same_frame(const Frame& a, const Frame& b) {
    return a.kind == b.kind && a.delta == b.delta && a.offset == b.offset && a.chopped == b.chopped &&
           a.locals == b.locals && a.stack == b.stack;
}

// Frames by method: "name descriptor".
using MethodFrames = std::map<std::string, std::vector<Frame>>;

// A blank line counts as indented by nothing: it ends every block.
// "a, b, c" (without brackets) as items; "" as none.
std::vector<std::string> split_list(const std::string& text) {
    std::vector<std::string> items;
    std::string t = trim(text);
    if (t.empty()) return items;
    size_t from = 0;
    for (;;) {
        size_t comma = t.find(", ", from);
        items.push_back(trim(t.substr(from, comma == std::string::npos ? std::string::npos : comma - from)));
        if (comma == std::string::npos) return items;
        from = comma + 2;
    }
}

// ---------------------------------------------------------------------------
// javap's side.

// The kinds by frame type, written from the class-file format.
std::string kind_of_type(unsigned type) {
    if (type < 64) return "same";
    if (type < 128) return "same_locals_1_stack_item";
    if (type == 247) return "same_locals_1_stack_item_extended";
    if (type >= 248 && type <= 250) return "chop";
    if (type == 251) return "same_extended";
    if (type >= 252 && type <= 254) return "append";
    if (type == 255) return "full";
    return "reserved";
}

// One javap verification type as krelx writes it.
std::string javap_type(const JavapClass& c, const std::string& item) {
    if (item == "this") return "uninitialized this";
    if (starts_with(item, "uninitialized ")) return "uninitialized(" + item.substr(14) + ")";
    if (starts_with(item, "class ")) {
        std::string name = item.substr(6);
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
        std::string shown = name[0] == '[' ? java_type(name) : name;
        std::replace(shown.begin(), shown.end(), '/', '.');
        return "#" + std::to_string(javap_class_index(c, name)) + "=" + shown;
    }
    return item;  // int, float, long, double, top, null
}

std::vector<std::string> javap_types(const JavapClass& c, const std::string& line) {
    // "locals = [ int, class java/lang/String ]"
    size_t open = line.find('['), close = line.rfind(']');
    std::vector<std::string> types;
    if (open == std::string::npos || close == std::string::npos || close < open) return types;
    for (const std::string& item : split_list(line.substr(open + 1, close - open - 1)))
        types.push_back(javap_type(c, item));
    return types;
}

struct JavapMethod {
    std::string declaration, descriptor;
    std::vector<Frame> frames;
    bool has_table = false;
    std::set<unsigned> instruction_offsets;
};

// The members of javap's text, in its order, with their frames.
std::vector<JavapMethod> javap_methods(const JavapClass& c, const std::vector<std::string>& lines) {
    std::vector<JavapMethod> methods;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (starts_with(line, "    descriptor: ") && i > 0) {
            methods.push_back({trim(lines[i - 1]), line.substr(16), {}, false, {}});
            continue;
        }
        if (methods.empty()) continue;
        JavapMethod& m = methods.back();
        // "        12: iload_1" inside Code.
        std::string t = trim(line);
        size_t colon = t.find(": ");
        if (indent_of(line) >= 4 && colon != std::string::npos && colon > 0 &&
            t.find_first_not_of("0123456789") == colon && colon + 2 < t.size() && t[colon + 2] >= 'a' &&
            t[colon + 2] <= 'z')
            m.instruction_offsets.insert(static_cast<unsigned>(std::stoul(t.substr(0, colon))));
        if (!starts_with(t, "StackMapTable: number_of_entries = ")) continue;
        m.has_table = true;
        const size_t table_indent = indent_of(line);
        unsigned long long offset = 0;
        for (size_t j = i + 1; j < lines.size() && indent_of(lines[j]) > table_indent; ++j) {
            std::string f = trim(lines[j]);
            if (starts_with(f, "frame_type = ")) {
                unsigned type = static_cast<unsigned>(std::stoul(f.substr(13)));
                Frame frame;
                frame.kind = kind_of_type(type);
                if (type < 64) frame.delta = type;
                if (type >= 64 && type < 128) frame.delta = type - 64;
                if (frame.kind == "chop") frame.chopped = 251 - type;
                m.frames.push_back(frame);
            } else if (!m.frames.empty() && starts_with(f, "offset_delta = ")) {
                m.frames.back().delta = static_cast<unsigned>(std::stoul(f.substr(15)));
            } else if (!m.frames.empty() && starts_with(f, "locals = ")) {
                m.frames.back().locals = javap_types(c, f);
            } else if (!m.frames.empty() && starts_with(f, "stack = ")) {
                m.frames.back().stack = javap_types(c, f);
            }
        }
        for (size_t k = 0; k < m.frames.size(); ++k) {
            offset = k == 0 ? m.frames[k].delta : offset + m.frames[k].delta + 1;
            m.frames[k].offset = offset;
        }
    }
    return methods;
}

// ---------------------------------------------------------------------------
// krelx's side.

// "  3) at 20 (delta 11): same_locals_1_stack_item stack int"
bool parse_table_line(const std::string& text, Frame& f) {
    std::string t = trim(text);
    size_t at = t.find(") at ");
    if (at == std::string::npos || t.find_first_not_of("0123456789") != at) return false;
    std::istringstream in(t.substr(at + 5));
    std::string word;
    in >> f.offset >> word >> f.delta;
    if (word != "(delta") return false;
    size_t body = t.find("): ", at + 1);
    if (body == std::string::npos) return false;
    std::string rest = t.substr(body + 3);
    size_t space = rest.find(' ');
    f.kind = rest.substr(0, space);
    std::string args = space == std::string::npos ? "" : rest.substr(space + 1);
    if (f.kind == "chop") {
        f.chopped = static_cast<unsigned>(std::stoul(args));
    } else if (f.kind == "append") {
        f.locals = split_list(args);
    } else if (starts_with(f.kind, "same_locals_1_stack_item")) {
        if (!starts_with(args, "stack ")) return false;
        f.stack = {args.substr(6)};
    } else if (f.kind == "full") {
        size_t mid = args.find("] stack [");
        if (!starts_with(args, "locals [") || mid == std::string::npos || args.back() != ']') return false;
        f.locals = split_list(args.substr(8, mid - 8));
        f.stack = split_list(args.substr(mid + 9, args.size() - mid - 10));
    } else if (!args.empty()) {
        return false;
    }
    return true;
}

struct ListedMethod {
    std::vector<Frame> frames;
    bool has_table = false;
    std::vector<std::string> bad_lines;
};

// The methods of krelx's listing in its order, with the frames of their
// StackMapTable attributes.
std::vector<ListedMethod> listed_methods(const std::string& listing) {
    std::vector<ListedMethod> methods;
    std::vector<std::string> lines = split_lines(listing);
    bool in_methods = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line == "METHODS:") in_methods = true;
        if (!in_methods) continue;
        // A method: "%4u) " at the start of the line.
        if (line.size() > 5 && line[4] == ')' && line[5] == ' ' && indent_of(line) < 4) {
            methods.emplace_back();
            continue;
        }
        const std::string header = ") StackMapTable";
        std::string t = trim(line);
        if (methods.empty() || t.size() < header.size() ||
            t.compare(t.size() - header.size(), header.size(), header) != 0)
            continue;
        ListedMethod& m = methods.back();
        m.has_table = true;
        for (size_t j = i + 1; j < lines.size() && indent_of(lines[j]) > indent_of(line); ++j) {
            Frame f;
            if (parse_table_line(lines[j], f))
                m.frames.push_back(f);
            else
                m.bad_lines.push_back(lines[j]);
        }
    }
    return methods;
}

// ---------------------------------------------------------------------------

struct Fixture {
    std::string name;
    std::string class_path, javap_path;
};

std::vector<Fixture> fixtures() {
    std::vector<Fixture> all;
    for (const char* dir : {"tests/fixtures", "tests/fixtures/modern", "tests/fixtures/attrs"}) {
        std::filesystem::path classes = source_path(std::string(dir) + "/classes");
        if (!std::filesystem::is_directory(classes)) continue;
        for (const auto& e : std::filesystem::recursive_directory_iterator(classes)) {
            if (e.path().extension() != ".class") continue;
            std::string relative = std::filesystem::relative(e.path(), classes).generic_string();
            std::string name = relative.substr(0, relative.size() - 6);
            std::replace(name.begin(), name.end(), '/', '.');
            std::string javap = source_path(std::string(dir) + "/javap/" + name + ".txt");
            if (std::filesystem::exists(javap)) all.push_back({name, e.path().string(), javap});
        }
    }
    std::sort(all.begin(), all.end(), [](const Fixture& a, const Fixture& b) { return a.class_path < b.class_path; });
    return all;
}

// The model's methods in the listing's order: the static ones, then the others.
std::vector<std::string> model_method_keys(const ClassModel* model) {
    std::vector<std::string> keys;
    auto key = [](const MethodRecord* m) {
        return std::string(m->name ? m->name : "") + " " + (m->descriptor ? m->descriptor : "");
    };
    for (uint32_t i = 0; i < model->static_method_count; ++i) keys.push_back(key(model->static_methods[i]));
    for (uint32_t i = 0; i < model->instance_method_count; ++i) keys.push_back(key(model->instance_methods[i]));
    return keys;
}

// javap's method declaration and descriptor as the class file's name and
// descriptor: the word before '(' when the class has such a method, else a
// constructor or the class initializer.
std::string javap_method_key(const JavapMethod& m, const std::set<std::string>& keys) {
    std::string head = m.declaration.substr(0, m.declaration.find('('));
    std::string name = head.substr(head.rfind(' ') == std::string::npos ? 0 : head.rfind(' ') + 1);
    for (const std::string& candidate : {name, std::string("<init>"), std::string("<clinit>")})
        if (keys.count(candidate + " " + m.descriptor)) return candidate + " " + m.descriptor;
    return "";
}

}  // namespace

TEST(JavapFrames, EveryFrameOfEveryFixture) {
    std::vector<Fixture> all = fixtures();
    ASSERT_FALSE(all.empty());
    std::set<std::string> kinds_in_frames_fixtures, types_in_frames_fixtures;
    for (const Fixture& fixture : all) {
        SCOPED_TRACE(fixture.name);
        std::string javap_text = file_text(fixture.javap_path);
        JavapClass jc = read_javap(javap_text);
        std::vector<JavapMethod> expected = javap_methods(jc, split_lines(javap_text));

        ParsedClass c(read_file(fixture.class_path), PoolKinds::Extended);
        ASSERT_TRUE(c);
        std::vector<std::string> keys = model_method_keys(c.model);
        std::set<std::string> key_set(keys.begin(), keys.end());
        std::string listing = list_class(c.model);
        // The program itself writes that listing.
        if (starts_with(fixture.name, "Frames")) {
            EXPECT_EQ(run_krelx_binary({fixture.class_path}).out, listing);
        }
        std::vector<ListedMethod> listed = listed_methods(listing);
        ASSERT_EQ(listed.size(), keys.size());
        std::map<std::string, const ListedMethod*> by_key;
        for (size_t i = 0; i < keys.size(); ++i) by_key[keys[i]] = &listed[i];

        for (const JavapMethod& m : expected) {
            if (m.descriptor.empty() || m.descriptor[0] != '(') continue;  // a field
            std::string key = javap_method_key(m, key_set);
            SCOPED_TRACE(m.declaration + " " + m.descriptor);
            ASSERT_FALSE(key.empty());
            const ListedMethod& got = *by_key[key];
            EXPECT_TRUE(got.bad_lines.empty()) << got.bad_lines.front();
            EXPECT_EQ(got.has_table, m.has_table);
            ASSERT_EQ(got.frames.size(), m.frames.size());
            for (size_t k = 0; k < m.frames.size(); ++k) {
                EXPECT_TRUE(same_frame(got.frames[k], m.frames[k]))
                    << "frame " << k + 1 << "\n  krelx: " << describe(got.frames[k])
                    << "\n  javap: " << describe(m.frames[k]);
                EXPECT_TRUE(m.instruction_offsets.count(static_cast<unsigned>(m.frames[k].offset)))
                    << "frame " << k + 1 << " at " << m.frames[k].offset << " is not at an instruction";
                if (starts_with(fixture.name, "Frames")) {
                    kinds_in_frames_fixtures.insert(m.frames[k].kind);
                    for (const auto* list : {&m.frames[k].locals, &m.frames[k].stack})
                        for (const std::string& t : *list)
                            types_in_frames_fixtures.insert(t[0] == '#' ? "object" : t.substr(0, t.find('(')));
                }
            }
        }
    }
    // The Frames fixtures hold every kind and every verification type, so
    // none of them goes unchecked.
    EXPECT_EQ(kinds_in_frames_fixtures,
              (std::set<std::string>{"same", "same_locals_1_stack_item", "same_locals_1_stack_item_extended", "chop",
                                     "same_extended", "append", "full"}));
    EXPECT_EQ(types_in_frames_fixtures, (std::set<std::string>{"top", "int", "float", "long", "double", "null",
                                                               "uninitialized this", "uninitialized", "object"}));
}
