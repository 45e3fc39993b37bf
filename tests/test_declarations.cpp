// The declarations view (krelx -a) against javap's declarations of the same
// class files (javap -p -constants, committed as tests/fixtures/decl/javap/
// by tests/fixtures/decl/rebuild.sh), element by element: the class header's
// modifiers, kind, name, type parameters and supertypes; each member's
// modifiers, type parameters, type, name, parameters, thrown types and
// constant value. What javap shows otherwise is brought to the tool's form
// first, each difference one rule below (docs/declarations.md lists them):
//  - javap shows no synthetic, bridge or sealed word, no permits, and writes
//    an enum, a record and an @interface as a class or interface with their
//    implied supertype (java.lang.Enum<E>, java.lang.Record,
//    java.lang.annotation.Annotation); a record's components in its header
//    are the tool's alone;
//  - javap leaves out a type parameter's stored class bound
//    java.lang.Object before interface bounds ("T extends Object & C");
//  - javap names a constructor by the dotted class name, the tool by the
//    name after the package;
//  - javap writes a generic method's non-generic thrown type with slashes
//    ("java/io/IOException"), and a class's interfaces without a Signature
//    as "A,B";
//  - constants are compared by value: javap's "l", "f", "d" suffixes,
//    NaNd / Infinityd against Double.NaN / Double.POSITIVE_INFINITY, and the
//    JDK 17 javap's float and double spelling (which is not always the
//    shortest: 1.9999999999999998E23 for 2.0E23) read back to the bits;
//    chars and strings unescaped on both sides;
//  - the tool's annotation lines, parameter annotations and inner-class lines
//    have no javap counterpart: they are checked against texts written out
//    by hand below.
// Module declarations: javap's directives (their lists spread over lines)
// against the tool's, the tool's requires versions and `mandated` word left
// out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "class_builder.h"
#include "cli_texts.h"
#include "javap_reader.h"
#include "listing/listing.h"
#include "test_support.h"
#include "text_lines.h"

namespace {

const std::string kDecl = "tests/fixtures/decl/";

std::string declarations_of_file(const std::string& path, Visibility visibility = Visibility::Private) {
    ParsedClass parsed(read_file(path), PoolKinds::Extended);
    if (!parsed) return "(refused)";
    return list_class_declarations(parsed.model, visibility);
}

// Splits at the spaces outside <>, (), {} and quotes.
std::vector<std::string> tokens_of(const std::string& s) {
    std::vector<std::string> out;
    std::string current;
    int depth = 0;
    char quote = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (quote) {
            current += c;
            if (c == '\\' && i + 1 < s.size()) {
                current += s[++i];
            } else if (c == quote) {
                quote = 0;
            }
            continue;
        }
        if (c == '"' || c == '\'') quote = c;
        if (c == '<' || c == '(' || c == '{') ++depth;
        if (c == '>' || c == ')' || c == '}') --depth;
        if (c == ' ' && depth == 0) {
            if (!current.empty()) out.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.empty()) out.push_back(current);
    return out;
}

// Splits a list at the commas outside brackets and quotes, each item
// without the spaces around it.
std::vector<std::string> list_of(const std::string& s) {
    std::vector<std::string> items;
    std::string current;
    int depth = 0;
    char quote = 0;
    auto finish = [&] {
        size_t from = current.find_first_not_of(' ');
        size_t to = current.find_last_not_of(' ');
        items.push_back(from == std::string::npos ? "" : current.substr(from, to - from + 1));
        current.clear();
    };
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (quote) {
            current += c;
            if (c == '\\' && i + 1 < s.size())
                current += s[++i];
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') quote = c;
        if (c == '<' || c == '(' || c == '{') ++depth;
        if (c == '>' || c == ')' || c == '}') --depth;
        if (c == ',' && depth == 0) {
            finish();
            continue;
        }
        current += c;
    }
    finish();
    return items;
}

const std::set<std::string> kModifierWords = {
    "public",   "private",  "protected", "static",  "final",     "abstract", "synchronized", "native",    "transient",
    "volatile", "strictfp", "strict",    "default", "synthetic", "bridge",   "sealed",       "non-sealed"};
const std::set<std::string> kKindWords = {"class", "interface", "enum", "record", "@interface"};

// One declaration line, read into its elements.
struct Member {
    std::set<std::string> modifiers;
    std::string type_parameters, type, name, value;
    bool method = false;
    std::vector<std::string> parameters, throws;
    std::string line;
};

Member read_member(std::string line) {
    Member m;
    m.line = line;
    while (!line.empty() && line[0] == ' ') line.erase(0, 1);
    if (!line.empty() && line.back() == ';') line.pop_back();
    std::vector<std::string> t = tokens_of(line);
    size_t k = 0;
    while (k < t.size() && kModifierWords.count(t[k])) m.modifiers.insert(t[k++]);
    if (k < t.size() && t[k][0] == '<') m.type_parameters = t[k++];
    size_t call = k;
    while (call < t.size() && t[call].find('(') == std::string::npos && t[call] != "=" && t[call] != "{}") ++call;
    if (call < t.size() && t[call].find('(') != std::string::npos) {
        m.method = true;
        if (call > k) m.type = t[call - 1];
        std::string c = t[call];
        size_t open = c.find('(');
        m.name = c.substr(0, open);
        std::string inside = c.substr(open + 1, c.size() - open - 2);
        if (!inside.empty()) m.parameters = list_of(inside);
        size_t i = call + 1;
        if (i < t.size() && t[i] == "throws") {
            for (++i; i < t.size() && t[i] != "default"; ++i) {
                std::string x = t[i];
                if (!x.empty() && x.back() == ',') x.pop_back();
                m.throws.push_back(x);
            }
        }
        if (i < t.size() && t[i] == "default")
            for (++i; i < t.size(); ++i) m.value += (m.value.empty() ? "" : " ") + t[i];
        return m;
    }
    if (call < t.size() && t[call] == "{}") {
        m.name = "{}";
        return m;
    }
    if (k + 1 < t.size()) {
        m.type = t[k];
        m.name = t[k + 1];
    }
    if (k + 3 < t.size() && t[k + 2] == "=")
        for (size_t i = k + 3; i < t.size(); ++i) m.value += (m.value.empty() ? "" : " ") + t[i];
    return m;
}

struct Header {
    std::set<std::string> modifiers;
    std::string kind, name, type_parameters, components;
    std::vector<std::string> extends, implements, permits;
};

Header read_header(std::string line) {
    Header h;
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, " {") == 0) line.resize(line.size() - 2);
    std::vector<std::string> t = tokens_of(line);
    size_t k = 0;
    while (k < t.size() && kModifierWords.count(t[k])) h.modifiers.insert(t[k++]);
    if (k < t.size()) h.kind = t[k++];
    if (k < t.size()) {
        std::string n = t[k++];
        size_t open = n.find('(');
        if (open != std::string::npos) {
            h.components = n.substr(open);
            n.resize(open);
        }
        size_t angle = n.find('<');
        if (angle != std::string::npos) {
            h.type_parameters = n.substr(angle);
            n.resize(angle);
        }
        h.name = n;
    }
    std::vector<std::string>* list = nullptr;
    for (; k < t.size(); ++k) {
        if (t[k] == "extends")
            list = &h.extends;
        else if (t[k] == "implements")
            list = &h.implements;
        else if (t[k] == "permits")
            list = &h.permits;
        else if (list != nullptr) {
            // javap writes a class's plain interfaces "A,B", without a space.
            std::string x = t[k];
            int depth = 0;
            size_t from = 0;
            for (size_t i = 0; i <= x.size(); ++i) {
                if (i < x.size() && x[i] == '<') ++depth;
                if (i < x.size() && x[i] == '>') --depth;
                if (i == x.size() || (x[i] == ',' && depth == 0)) {
                    if (i > from) list->push_back(x.substr(from, i - from));
                    from = i + 1;
                }
            }
        }
    }
    return h;
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// The bits of a float or double text in either spelling.
std::string floating_value(std::string v, bool is_float) {
    for (const char* suffix : {"f", "d"})
        if (v.size() > 1 && v.back() == *suffix && v.find("0x") == std::string::npos) v.pop_back();
    const std::map<std::string, std::string> names = {{"Float.NaN", "NaN"},
                                                      {"Double.NaN", "NaN"},
                                                      {"Float.POSITIVE_INFINITY", "Infinity"},
                                                      {"Double.POSITIVE_INFINITY", "Infinity"},
                                                      {"Float.NEGATIVE_INFINITY", "-Infinity"},
                                                      {"Double.NEGATIVE_INFINITY", "-Infinity"}};
    auto named = names.find(v);
    if (named != names.end()) v = named->second;
    if (v == "NaN") return "NaN";
    if (v == "Infinity" || v == "-Infinity") return v;
    char* end = nullptr;
    if (is_float) {
        float f = std::strtof(v.c_str(), &end);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return (*end ? "unread " + v : std::to_string(bits));
    }
    double d = std::strtod(v.c_str(), &end);
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return (*end ? "unread " + v : std::to_string(bits));
}

// A char or string literal's body as UTF-16 code units, in hex: javap
// writes every character outside ASCII as \uXXXX, the tool as UTF-8 (and
// only controls, lone surrogates and the like as \uXXXX).
std::string literal_units(const std::string& s) {
    std::vector<uint16_t> units;
    std::string plain;
    auto flush = [&] {
        for (uint16_t u : utf16_units(plain)) units.push_back(u);
        plain.clear();
    };
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            plain += s[i];
            continue;
        }
        char e = s[++i];
        if (e == 'u' && i + 4 < s.size()) {
            flush();
            units.push_back(static_cast<uint16_t>(std::strtoul(s.substr(i + 1, 4).c_str(), nullptr, 16)));
            i += 4;
            continue;
        }
        plain += javap_unescape(std::string("\\") + e);
    }
    flush();
    std::string hex;
    char text[8];
    for (uint16_t u : units) {
        std::snprintf(text, sizeof text, "%04X ", u);
        hex += text;
    }
    return hex;
}

// A constant as a value both spellings agree on, by the field's type.
std::string constant_value(const std::string& type, std::string v) {
    if (type == "long" && !v.empty() && (v.back() == 'l' || v.back() == 'L')) v.pop_back();
    if (type == "float") return floating_value(v, true);
    if (type == "double") return floating_value(v, false);
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'')) return literal_units(v.substr(1, v.size() - 2));
    return v;
}

// The tool's elements as javap shows them (the rules at the top).
void as_javap_shows(Member& m) {
    m.modifiers.erase("synthetic");
    m.modifiers.erase("bridge");
    for (std::string& parameter : m.parameters) {
        std::string type;
        for (const std::string& t : tokens_of(parameter))
            if (t[0] != '@') type += (type.empty() ? "" : " ") + t;
        parameter = type;
    }
    m.type_parameters = replaced(m.type_parameters, "extends java.lang.Object & ", "extends ");
}

void javap_as_tool_shows(Member& m, const std::string& simple_name) {
    for (std::string& t : m.throws) t = replaced(t, "/", ".");
    // A constructor: javap's dotted class name, the tool's name after the package.
    if (m.method && m.type.empty()) {
        size_t dot = m.name.rfind('.');
        if (dot != std::string::npos && m.name.substr(dot + 1) == simple_name) m.name = simple_name;
    }
}

// The header as javap shows it.
void header_as_javap_shows(Header& h) {
    h.modifiers.erase("synthetic");
    h.modifiers.erase("sealed");
    h.permits.clear();
    h.components.clear();
    h.type_parameters = replaced(h.type_parameters, "extends java.lang.Object & ", "extends ");
    if (h.kind == "enum") {
        h.kind = "class";
        if (h.extends.empty()) h.extends.push_back("java.lang.Enum<" + h.name + ">");
    } else if (h.kind == "record") {
        h.kind = "class";
        if (h.extends.empty()) h.extends.push_back("java.lang.Record");
    } else if (h.kind == "@interface") {
        h.kind = "interface";
        if (h.extends.empty()) h.extends.push_back("java.lang.annotation.Annotation");
    }
}

std::string joined(const std::vector<std::string>& items) {
    std::string s;
    for (const std::string& i : items) s += (s.empty() ? "" : ", ") + i;
    return s;
}
std::string joined(const std::set<std::string>& items) {
    std::string s;
    for (const std::string& i : items) s += (s.empty() ? "" : " ") + i;
    return s;
}

// The tool's lines of a class without its annotation lines and inner-class
// lines, which javap does not show.
std::vector<std::string> javap_comparable_lines(const std::string& text) {
    std::vector<std::string> kept;
    for (const std::string& line : split_lines(text)) {
        std::vector<std::string> t = tokens_of(line);
        if (!t.empty() && t[0][0] == '@' && line.compare(line.size() - 2, 2, " {") != 0) continue;
        bool inner = line.starts_with("  ") &&
                     std::any_of(t.begin(), t.end(), [](const std::string& w) { return kKindWords.count(w) > 0; });
        if (!inner) kept.push_back(line);
    }
    return kept;
}

struct JavapCase {
    std::string set;   // decl, classes, attrs
    std::string name;  // the class file's name without .class, or module.<m>
};

std::string class_path(const JavapCase& c) {
    if (c.name.starts_with("module."))
        return source_path("tests/fixtures/attrs/classes/module/" + c.name.substr(7) + "/module-info.class");
    std::string dir = c.set == "decl"      ? kDecl + "classes/"
                      : c.set == "classes" ? "tests/fixtures/classes/"
                                           : "tests/fixtures/attrs/classes/";
    return source_path(dir + c.name + ".class");
}

std::vector<JavapCase> javap_cases() {
    std::vector<JavapCase> cases;
    for (const char* set : {"decl", "classes", "attrs"}) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(source_path(kDecl + "javap/" + set))) {
            std::string n = e.path().filename().string();
            names.push_back(n.substr(0, n.size() - 4));
        }
        std::sort(names.begin(), names.end());
        for (const std::string& n : names) cases.push_back({set, n});
    }
    return cases;
}

void PrintTo(const JavapCase& c, std::ostream* os) { *os << c.set << "/" << c.name; }

class JavapDeclarations : public ::testing::TestWithParam<JavapCase> {};

// Runs of spaces after the first character as one space.
std::string squeezed(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
        if (!(i > 1 && s[i] == ' ' && out.back() == ' ')) out += s[i];
    return out;
}

// javap's module lines with each list (spread over lines after " to" or
// " with", one item on a line) joined onto its directive's line, runs of
// spaces as one.
std::vector<std::string> javap_module_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (std::string line : lines) {
        if (line.starts_with("Compiled from")) continue;
        bool continues =
            !out.empty() && (out.back().ends_with(",") || out.back().ends_with(" to") || out.back().ends_with(" with"));
        if (continues) {
            size_t first = line.find_first_not_of(' ');
            out.back() += " " + line.substr(first == std::string::npos ? 0 : first);
        } else {
            out.push_back(line);
        }
    }
    for (std::string& l : out) l = squeezed(l);
    return out;
}

TEST_P(JavapDeclarations, ElementByElement) {
    const JavapCase& c = GetParam();
    std::string mine = declarations_of_file(class_path(c));
    std::vector<std::string> javap =
        split_lines(file_text(source_path(kDecl + "javap/" + c.set + "/" + c.name + ".txt")));
    ASSERT_FALSE(javap.empty());
    if (c.name.starts_with("module.")) {
        std::vector<std::string> tool;
        for (std::string line : split_lines(mine)) {
            line = replaced(line, "requires mandated ", "requires ");
            size_t at = line.find('@');
            if (line.starts_with("  requires ") && at != std::string::npos) line = line.substr(0, at) + ";";
            tool.push_back(squeezed(line));
        }
        EXPECT_EQ(tool, javap_module_lines(javap)) << mine;
        return;
    }
    if (javap[0].starts_with("Compiled from")) javap.erase(javap.begin());
    std::vector<std::string> tool = javap_comparable_lines(mine);
    ASSERT_EQ(tool.size(), javap.size()) << mine;

    Header th = read_header(tool[0]), jh = read_header(javap[0]);
    header_as_javap_shows(th);
    std::string where = c.set + "/" + c.name + ": ";
    EXPECT_EQ(joined(th.modifiers), joined(jh.modifiers)) << where << tool[0];
    EXPECT_EQ(th.kind, jh.kind) << where << tool[0];
    EXPECT_EQ(th.name, jh.name) << where << tool[0];
    EXPECT_EQ(th.type_parameters, jh.type_parameters) << where << tool[0];
    EXPECT_EQ(joined(th.extends), joined(jh.extends)) << where << tool[0];
    EXPECT_EQ(joined(th.implements), joined(jh.implements)) << where << tool[0];

    std::string simple = th.name.substr(th.name.rfind('.') + 1);
    for (size_t i = 1; i + 1 < tool.size(); ++i) {
        Member t = read_member(tool[i]), j = read_member(javap[i]);
        as_javap_shows(t);
        javap_as_tool_shows(j, simple);
        std::string at = where + tool[i] + "\n    javap: " + javap[i];
        EXPECT_EQ(joined(t.modifiers), joined(j.modifiers)) << at;
        EXPECT_EQ(t.type_parameters, j.type_parameters) << at;
        EXPECT_EQ(t.type, j.type) << at;
        EXPECT_EQ(t.name, j.name) << at;
        EXPECT_EQ(t.method, j.method) << at;
        EXPECT_EQ(joined(t.parameters), joined(j.parameters)) << at;
        EXPECT_EQ(joined(t.throws), joined(j.throws)) << at;
        // javap shows no default values; its value is a field's constant.
        if (!t.method) {
            EXPECT_EQ(constant_value(t.type, t.value), constant_value(j.type, j.value)) << at;
        }
    }
    EXPECT_EQ(tool.back(), "}");
    EXPECT_EQ(javap.back(), "}");
}

std::string javap_case_name(const ::testing::TestParamInfo<JavapCase>& info) {
    std::string n = info.param.set + "_" + info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JavapDeclarations, ::testing::ValuesIn(javap_cases()), javap_case_name);

// -s against javap -s (tests/fixtures/decl/javap-s/, javap -s -p -constants
// of the declaration fixtures): the tool's lines that javap has (as above),
// javap's without its blank lines between methods; then each descriptor line
// stands where javap's does, under the same member, with the same text.
TEST(JavapDescriptors, UnderEachMemberAsJavapShowsThem) {
    size_t classes = 0;
    for (const auto& e : std::filesystem::directory_iterator(source_path(kDecl + "javap-s"))) {
        std::string name = e.path().stem().string();
        SCOPED_TRACE(name);
        ParsedClass parsed(read_file(source_path(kDecl + "classes/" + name + ".class")), PoolKinds::Extended);
        ASSERT_TRUE(parsed);
        std::vector<std::string> tool = javap_comparable_lines(list_class_descriptors(parsed.model));
        std::vector<std::string> javap;
        for (const std::string& line : split_lines(file_text(e.path().string())))
            if (!line.empty() && !line.starts_with("Compiled from")) javap.push_back(line);
        ASSERT_EQ(tool.size(), javap.size()) << list_class_descriptors(parsed.model);
        size_t described = 0;
        for (size_t i = 0; i < tool.size(); ++i) {
            bool mine = tool[i].starts_with("    descriptor: "), theirs = javap[i].starts_with("    descriptor: ");
            ASSERT_EQ(mine, theirs) << tool[i] << "\n    javap: " << javap[i];
            if (!mine) continue;
            EXPECT_EQ(tool[i], javap[i]);
            // Under a member's line, one descriptor each.
            ASSERT_GT(i, 1u);
            EXPECT_FALSE(tool[i - 1].starts_with("    descriptor: ")) << tool[i];
            ++described;
        }
        // Every member line has its descriptor.
        EXPECT_EQ(described * 2 + 2, tool.size());
        ++classes;
    }
    EXPECT_GT(classes, 0u);
}

// What javap does not show, written out by hand from the sources
// (tests/fixtures/decl/java): annotations with their values, default values,
// the kinds, permits, a record's components and the inner classes named.
struct HandCase {
    const char* file;
    const char* text;
};

const HandCase kHandCases[] = {
    {"DeclKinds$Info",
     "@java.lang.annotation.Retention(value=java.lang.annotation.RetentionPolicy.RUNTIME)\n"
     "@java.lang.annotation.Target(value={java.lang.annotation.ElementType.TYPE, "
     "java.lang.annotation.ElementType.METHOD})\n"
     "public @interface DeclKinds$Info {\n"
     "  public abstract java.lang.String value() default \"none\";\n"
     "  public abstract int[] numbers() default {1, 2};\n"
     "  public abstract java.lang.Class<?> type() default java.lang.String.class;\n"
     "  public abstract java.lang.annotation.ElementType kind() default java.lang.annotation.ElementType.FIELD;\n"
     "  public abstract double ratio() default 0.5;\n"
     "  public abstract long big();\n"
     "}\n"},
    {"DeclKinds$Shape",
     "public sealed interface DeclKinds$Shape permits DeclKinds$Circle, DeclKinds$Square {\n"
     "}\n"},
    {"DeclKinds$Circle",
     "public final class DeclKinds$Circle implements DeclKinds$Shape {\n"
     "  public DeclKinds$Circle();\n"
     "}\n"},
    {"DeclKinds",
     "public class DeclKinds {\n"
     "  public DeclKinds();\n"
     "  @DeclKinds$Info(value=\"kinds\", big=3L)\n"
     "  @java.lang.Deprecated(since=\"2\", forRemoval=true)\n"
     "  public void annotated(@java.lang.Deprecated int);\n"
     "  public static interface DeclKinds$Api;\n"
     "  public static @interface DeclKinds$Info;\n"
     "  public static class DeclKinds$Square;\n"
     "  public static final class DeclKinds$Circle;\n"
     "  public static interface DeclKinds$Shape;\n"
     "  public static final class DeclKinds$Span;\n"
     "  public static enum DeclKinds$Level;\n"
     "}\n"},
    {"DeclVisibility$PrivateNested",
     "class DeclVisibility$PrivateNested {\n"
     "  private DeclVisibility$PrivateNested();\n"
     "}\n"},
};

TEST(Declarations, WhatJavapDoesNotShow) {
    for (const HandCase& c : kHandCases)
        EXPECT_EQ(declarations_of_file(source_path(kDecl + "classes/" + c.file + ".class")), c.text) << c.file;
}

// Parameter annotations stand before their parameter's type; javac leaves
// the outer instance of an inner class's constructor out of them (as
// AnnotUse.java declares Inner(@AnnotRepeat(4) int x, @AnnotInvisible int y)).
TEST(Declarations, ParameterAnnotations) {
    std::vector<std::string> lines =
        split_lines(declarations_of_file(source_path("tests/fixtures/attrs/classes/AnnotUse$Inner.class")));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "  AnnotUse$Inner(AnnotUse, @AnnotRepeat(value=4) int, @AnnotInvisible int);");
}

// Only the header lines of the kinds whose header javap writes otherwise.
TEST(Declarations, KindHeaders) {
    const std::pair<const char*, const char*> kHeaders[] = {
        {"DeclKinds$Span",
         "public final record DeclKinds$Span<T extends java.lang.Comparable<T>>(T from, T to, "
         "java.util.List<java.lang.String> tags) implements java.lang.Comparable<DeclKinds$Span<T>> {"},
        {"DeclKinds$Level", "public sealed enum DeclKinds$Level permits DeclKinds$Level$1 {"},
        {"DeclKinds$Level$1", "final enum DeclKinds$Level$1 extends DeclKinds$Level {"},
        {"DeclGenerics$Marker", "@interface DeclGenerics$Marker {"},
        {"DeclGenerics$Pair", "public class DeclGenerics$Pair<A, B> {"},
    };
    for (const auto& [file, header] : kHeaders)
        EXPECT_EQ(split_lines(declarations_of_file(source_path(kDecl + "classes/" + file + ".class")))[0], header)
            << file;
}

// The inner classes named at the end of a class: its member classes with
// their InnerClasses flags, and its own local and anonymous classes (not
// those of its member classes).
TEST(Declarations, InnerClassesNamed) {
    std::vector<std::string> lines =
        split_lines(declarations_of_file(source_path(kDecl + "classes/DeclGenerics.class")));
    std::vector<std::string> tail(lines.end() - 7, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "  class DeclGenerics$1Local;",
                        "  class DeclGenerics$1;",
                        "  static @interface DeclGenerics$Marker;",
                        "  private static interface DeclGenerics$Hidden;",
                        "  protected class DeclGenerics$Cursor;",
                        "  public static class DeclGenerics$Pair;",
                        "}",
                    }));
}

// The visibility options against the members of DeclVisibility and the
// nested classes it names: each level shows the members at least as visible.
struct VisibilityCase {
    Visibility level;
    std::vector<std::string> members;  // names in file order, constructors as "DeclVisibility(<parameter>)"
};

std::vector<std::string> member_names(const std::string& declarations) {
    std::vector<std::string> names;
    for (const std::string& line : split_lines(declarations)) {
        if (!line.starts_with("  ")) continue;
        Member m = read_member(line);
        std::vector<std::string> t = tokens_of(line);
        bool inner = std::any_of(t.begin(), t.end(), [](const std::string& w) { return kKindWords.count(w) > 0; });
        if (inner) {
            names.push_back(t.back().substr(0, t.back().size() - 1));
        } else {
            names.push_back(m.method && m.type.empty() ? m.name + "(" + joined(m.parameters) + ")" : m.name);
        }
    }
    return names;
}

const std::vector<std::string> kPublicMembers = {"publicField", "DeclVisibility()", "publicMethod",
                                                 "DeclVisibility$PublicNested"};
const std::vector<std::string> kProtectedMembers = {"publicField",
                                                    "protectedField",
                                                    "DeclVisibility()",
                                                    "DeclVisibility(int)",
                                                    "publicMethod",
                                                    "protectedMethod",
                                                    "DeclVisibility$ProtectedNested",
                                                    "DeclVisibility$PublicNested"};
const std::vector<std::string> kPackageMembers = {"publicField",
                                                  "protectedField",
                                                  "packageField",
                                                  "DeclVisibility()",
                                                  "DeclVisibility(int)",
                                                  "DeclVisibility(long)",
                                                  "publicMethod",
                                                  "protectedMethod",
                                                  "packageMethod",
                                                  "DeclVisibility$PackageNested",
                                                  "DeclVisibility$ProtectedNested",
                                                  "DeclVisibility$PublicNested"};
const std::vector<std::string> kAllMembers = {"publicField",
                                              "protectedField",
                                              "packageField",
                                              "privateField",
                                              "DeclVisibility()",
                                              "DeclVisibility(int)",
                                              "DeclVisibility(long)",
                                              "DeclVisibility(java.lang.String)",
                                              "publicMethod",
                                              "protectedMethod",
                                              "packageMethod",
                                              "privateMethod",
                                              "DeclVisibility$PrivateNested",
                                              "DeclVisibility$PackageNested",
                                              "DeclVisibility$ProtectedNested",
                                              "DeclVisibility$PublicNested"};

TEST(Declarations, VisibilityLevels) {
    const VisibilityCase kCases[] = {
        {Visibility::Public, kPublicMembers},
        {Visibility::Protected, kProtectedMembers},
        {Visibility::Package, kPackageMembers},
        {Visibility::Private, kAllMembers},
    };
    std::string path = source_path(kDecl + "classes/DeclVisibility.class");
    for (const VisibilityCase& c : kCases) {
        std::string text = declarations_of_file(path, c.level);
        EXPECT_EQ(split_lines(text)[0], "public class DeclVisibility {");
        EXPECT_EQ(member_names(text), c.members) << text;
    }
}

// A class below the level is still listed (as javap does), with the members
// at the level: DeclPackageClass is package-private.
TEST(Declarations, ClassBelowTheLevelIsListed) {
    EXPECT_EQ(declarations_of_file(source_path(kDecl + "classes/DeclPackageClass.class"), Visibility::Public),
              "class DeclPackageClass {\n"
              "  public int visible;\n"
              "}\n");
}

// The full listing leaves out the members below the level and keeps their
// numbers and the summary's counts, which stay those of the class file.
TEST(Declarations, FullListingVisibility) {
    std::string path = source_path(kDecl + "classes/DeclVisibility.class");
    ParsedClass parsed(read_file(path), PoolKinds::Extended);
    ASSERT_TRUE(parsed);
    ListingOptions options = options_for(parsed.model);
    options.visibility = Visibility::Protected;
    std::string out = capture([&](Listing& lst) { list_class(lst, parsed.model); }, options);
    EXPECT_NE(out.find("Fields Count:        4\n"), std::string::npos);
    EXPECT_NE(out.find("Methods Count:       8\n"), std::string::npos);
    std::vector<std::string> members;
    for (const std::string& line : split_lines(out))
        if (line.size() > 6 && line[4] == ')' && line[5] == ' ' && line.starts_with("   ") && line[6] != '#')
            if (line.find(';') != std::string::npos) members.push_back(line);
    EXPECT_EQ(members, (std::vector<std::string>{
                           "   1) public int publicField;",
                           "   2) protected int protectedField;",
                           "   1) public void <init>();",
                           "   2) protected void <init>(int);",
                           "   5) public void publicMethod();",
                           "   6) protected void protectedMethod();",
                       }));
}

// A tiny longest-common-subsequence diff of two line lists: "-" and "+"
// lines, in order, as diff(1) reports a change.
std::vector<std::string> changed_lines(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::vector<size_t>> l(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
    for (size_t i = a.size(); i-- > 0;)
        for (size_t j = b.size(); j-- > 0;)
            l[i][j] = a[i] == b[j] ? l[i + 1][j + 1] + 1 : std::max(l[i + 1][j], l[i][j + 1]);
    std::vector<std::string> out;
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            ++i, ++j;
        } else if (j == b.size() || (i < a.size() && l[i + 1][j] >= l[i][j + 1])) {
            out.push_back("-" + a[i++]);
        } else {
            out.push_back("+" + b[j++]);
        }
    }
    return out;
}

// The API diff recipe: krelx -a -public of two versions of a library, whose
// change is written out by hand from tests/fixtures/decl/api/v1 and v2. The
// body of area() changed and its declaration did not; a constant changed
// its value; names() took a type parameter, a parameter and a thrown type;
// log() a varargs parameter; Shape a default method. The package-private
// and private changes do not show.
TEST(Declarations, ApiDiffOfTwoJars) {
    RunResult old_api = run_krelx_binary({"-a", "-public", source_path(kDecl + "api/lib-1.jar")});
    RunResult new_api = run_krelx_binary({"-a", "-public", source_path(kDecl + "api/lib-2.jar")});
    ASSERT_EQ(old_api.status, kKrelxListed) << old_api.out;
    ASSERT_EQ(new_api.status, kKrelxListed) << new_api.out;
    EXPECT_EQ(changed_lines(split_lines(old_api.out), split_lines(new_api.out)),
              (std::vector<std::string>{
                  "+  public default java.lang.String describe();",
                  "-  public static final int VERSION = 1;",
                  "+  public static final int VERSION = 2;",
                  "-  public java.util.List<java.lang.String> names();",
                  "+  public <T extends java.lang.CharSequence> java.util.List<T> names(java.lang.Class<T>) "
                  "throws java.io.IOException;",
              }));
    // -protected shows log()'s change too, and still not the private ones.
    RunResult old_protected = run_krelx_binary({"-a", "-protected", source_path(kDecl + "api/lib-1.jar")});
    RunResult new_protected = run_krelx_binary({"-a", "-protected", source_path(kDecl + "api/lib-2.jar")});
    std::vector<std::string> changes = changed_lines(split_lines(old_protected.out), split_lines(new_protected.out));
    EXPECT_NE(std::find(changes.begin(), changes.end(), "-  protected void log(java.lang.String);"), changes.end());
    EXPECT_NE(
        std::find(changes.begin(), changes.end(), "+  protected void log(java.lang.String, java.lang.Object...);"),
        changes.end());
    EXPECT_EQ(changes.size(), 7u) << ::testing::PrintToString(changes);
}

// Two builds that differ only in their debug information give the same
// declarations, and the view shows no pool index: DeclGenerics built with
// -g and with -g:none (nodebug/), two different files.
TEST(Declarations, StableAcrossBuilds) {
    std::string with_debug = source_path(kDecl + "classes/DeclGenerics.class");
    std::string without = source_path(kDecl + "nodebug/DeclGenerics.class");
    ASSERT_NE(read_file(with_debug), read_file(without));
    std::string a = declarations_of_file(with_debug);
    EXPECT_EQ(a, declarations_of_file(without));
    for (size_t at = a.find('#'); at != std::string::npos; at = a.find('#', at + 1))
        EXPECT_FALSE(at + 1 < a.size() && std::isdigit(static_cast<unsigned char>(a[at + 1]))) << a;
}

// A module-info against javap -v's view of its Module attribute: open,
// version 1.2.3, requires java.base (mandated, 17.0.15) and mod.lib (1.2.3).
TEST(Declarations, ModuleWithFlagsAndVersions) {
    EXPECT_EQ(declarations_of_file(source_path("tests/fixtures/attrs/classes/module/mod.open/module-info.class")),
              "open module mod.open@1.2.3 {\n"
              "  requires mandated java.base@17.0.15;\n"
              "  requires mod.lib@1.2.3;\n"
              "}\n");
}

// Malformed parts, each a class assembled by hand: the part shows what the
// view does with it (docs/declarations.md), the rest is listed as usual.
TEST(Declarations, MalformedParts) {
    struct Case {
        const char* what;
        void (*make)(ClassBuilder& b);
        const char* text;
    };
    const Case kCases[] = {
        {"a field Signature that does not read: the descriptor",
         [](ClassBuilder& b) {
             b.fields.push_back(
                 {0x0001, b.utf8("f"), b.utf8("I"), {{b.utf8("Signature"), Bytes().u2(b.utf8("Lbad")).v}}});
         },
         "public class p.Q {\n  public int f;\n}\n"},
        {"a method Signature of the wrong form: the descriptor",
         [](ClassBuilder& b) {
             b.methods.push_back({0x0001,
                                  b.utf8("m"),
                                  b.utf8("(J)V"),
                                  {{b.utf8("Signature"), Bytes().u2(b.utf8("Ljava/util/List<TT;>;")).v}}});
         },
         "public class p.Q {\n  public void m(long);\n}\n"},
        {"an int constant that names a Long",
         [](ClassBuilder& b) {
             b.fields.push_back(
                 {0x0019, b.utf8("F"), b.utf8("I"), {{b.utf8("ConstantValue"), Bytes().u2(b.long_(5)).v}}});
         },
         "public class p.Q {\n  public static final int F = ?;\n}\n"},
        {"a ConstantValue of three bytes",
         [](ClassBuilder& b) {
             b.fields.push_back({0x0008, b.utf8("F"), b.utf8("J"), {{b.utf8("ConstantValue"), {0, 1, 2}}}});
         },
         "public class p.Q {\n  static long F = /* ConstantValue: malformed */;\n}\n"},
        {"Exceptions counting more than it holds",
         [](ClassBuilder& b) {
             b.methods.push_back({0x0000, b.utf8("m"), b.utf8("()V"), {{b.utf8("Exceptions"), Bytes().u2(5).u2(1).v}}});
         },
         "public class p.Q {\n  void m() throws /* Exceptions: malformed */;\n}\n"},
        {"class annotations cut short",
         [](ClassBuilder& b) {
             b.attributes.push_back({b.utf8("RuntimeVisibleAnnotations"), Bytes().u2(1).u2(1).v});
         },
         "/* RuntimeVisibleAnnotations: malformed */\npublic class p.Q {\n}\n"},
        {"PermittedSubclasses cut short",
         [](ClassBuilder& b) {
             b.attributes.push_back({b.utf8("PermittedSubclasses"), Bytes().u2(2).u2(1).v});
         },
         "public sealed class p.Q permits /* PermittedSubclasses: malformed */ {\n}\n"},
        {"a module without its Module attribute", [](ClassBuilder& b) { b.access_flags = 0x8000; },
         "module /* Module: absent */ {\n}\n"},
        {"names with a line end and a control byte, escaped",
         [](ClassBuilder& b) {
             b.fields.push_back({0x0001, b.utf8("a\nb\x01"), b.utf8("Lx/Y\tZ;"), {}});
         },
         "public class p.Q {\n  public x.Y\\tZ a\\nb\\u0001;\n}\n"},
        {"a method without a descriptor",
         [](ClassBuilder& b) {
             b.methods.push_back({0x0001, b.utf8("m"), 0, {}});
         },
         "public class p.Q {\n  public (null) m();\n}\n"},
    };
    for (const Case& c : kCases) {
        ClassBuilder b;
        b.this_class = b.class_named("p/Q");
        c.make(b);
        ParsedClass parsed(b.build(), PoolKinds::Extended);
        ASSERT_TRUE(parsed) << c.what;
        EXPECT_EQ(list_class_declarations(parsed.model), c.text) << c.what;
    }
}

// -s by hand: the descriptor as the file holds it, under every member that
// is shown (the static initializer too), none under a hidden one nor for the
// class or an inner class line; an odd descriptor escaped as the names are,
// an absent one "(null)".
TEST(Descriptors, WrittenByHand) {
    ClassBuilder b;
    b.this_class = b.class_named("p/Q");
    b.fields.push_back({0x0011,
                        b.utf8("list"),
                        b.utf8("Ljava/util/List;"),
                        {{b.utf8("Signature"), Bytes().u2(b.utf8("Ljava/util/List<Ljava/lang/String;>;")).v}}});
    b.fields.push_back({0x0002, b.utf8("hidden"), b.utf8("I"), {}});
    b.fields.push_back({0x0001, b.utf8("odd"), b.utf8("Lx/Y\tZ;"), {}});
    b.methods.push_back({0x0001, b.utf8("all"), b.utf8("([[ILjava/lang/String;)[J"), {}});
    b.methods.push_back({0x0001, b.utf8("<init>"), b.utf8("()V"), {}});
    b.methods.push_back({0x0008, b.utf8("<clinit>"), b.utf8("()V"), {}});
    b.methods.push_back({0x0001, b.utf8("none"), 0, {}});
    ParsedClass parsed(b.build(), PoolKinds::Extended);
    ASSERT_TRUE(parsed);
    ListingOptions options;
    options.program = ListingProgram::Krelx;
    options.view = ListingView::Declarations;
    options.descriptors = true;
    options.visibility = Visibility::Package;
    EXPECT_EQ(capture([&](Listing& lst) { list_class(lst, parsed.model); }, options),
              "public class p.Q {\n"
              "  public final java.util.List<java.lang.String> list;\n"
              "    descriptor: Ljava/util/List;\n"
              "  public x.Y\\tZ odd;\n"
              "    descriptor: Lx/Y\\tZ;\n"
              "  public long[] all(int[][], java.lang.String);\n"
              "    descriptor: ([[ILjava/lang/String;)[J\n"
              "  public Q();\n"
              "    descriptor: ()V\n"
              "  static {};\n"
              "    descriptor: ()V\n"
              "  public (null) none();\n"
              "    descriptor: (null)\n"
              "}\n");
}

}  // namespace
