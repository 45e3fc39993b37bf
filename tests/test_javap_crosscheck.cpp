// The listing of real javac output, checked against javap's independent view
// of the same class files (tests/fixtures/javap/*.txt, written by
// tests/fixtures/rebuild.sh) and, for the member lines, against tables
// written by hand from the Java sources in tests/fixtures/java.
//
// For every fixture class: the summary, the class attributes (SourceFile,
// InnerClasses), every constant-pool line, every field and method line, field
// constants, throws clauses, every instruction of every method, the exception
// tables, and the line-number and local-variable tables; and that the program
// itself writes that same listing. Expected lines are built from javap's data
// in the listing's own format and compared line by line; a mismatch shows
// both lines.
//
// The fixtures under tests/fixtures/modern (javac --release 17 output with
// lambdas, method references, string concatenation, a record, switches on an
// enum and on strings, a module-info class, and an assembled class with
// Dynamic constants) are checked the same way as krelx lists them: their
// pool entries of the later kinds, their invokedynamic instructions and
// their BootstrapMethods attributes included.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "classfile/parser.h"
#include "cli_texts.h"
#include "javap_reader.h"
#include "test_support.h"
#include "text_lines.h"

namespace {

// g++ and clang check the format against the arguments; other compilers
// take the declaration without the check.
#if defined(__GNUC__)
std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif
std::string fmt(const char* format, ...) {
    char buf[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

// Compares two runs of lines and reports every difference side by side.
void expect_same_lines(const std::vector<std::string>& want, const std::vector<std::string>& got,
                       const std::string& what) {
    std::string report;
    size_t n = std::max(want.size(), got.size());
    int shown = 0;
    for (size_t i = 0; i < n && shown < 12; ++i) {
        const std::string w = i < want.size() ? want[i] : "<none>";
        const std::string g = i < got.size() ? got[i] : "<none>";
        if (w == g) continue;
        report += "\n  javap says: [" + w + "]\n  krel lists: [" + g + "]";
        ++shown;
    }
    EXPECT_TRUE(report.empty()) << what << ": " << want.size() << " lines expected, " << got.size() << " listed"
                                << report;
}

// ---------------------------------------------------------------------------
// The listing, cut into its parts.

// A numbered line of the listing (a field, a method or a class attribute)
// with the lines under it.
struct ListedMember {
    std::string line;
    std::vector<std::string> body;
};

struct Listing {
    std::vector<std::string> summary;
    std::vector<ListedMember> attributes;
    std::vector<std::string> pool;
    std::vector<ListedMember> fields;
    std::vector<ListedMember> methods;
};

// "   1) ..." at the start of a line: a number right-aligned in four columns.
bool is_member_line(const std::string& line) {
    if (line.size() < 6 || line[4] != ')' || line[3] == ' ') return false;
    for (int i = 0; i < 4; ++i)
        if (line[i] != ' ' && (line[i] < '0' || line[i] > '9')) return false;
    return true;
}

Listing cut_listing(const std::string& text) {
    Listing l;
    std::vector<std::string> lines = split_lines(text);
    enum { summary, class_attributes, pool, fields, methods } where = summary;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        bool banner = i + 1 < lines.size() && !lines[i + 1].empty() && lines[i + 1][0] == '=';
        if (banner) {
            where = line == "CONSTANT POOL:" ? pool
                    : line == "FIELDS:"      ? fields
                    : line == "METHODS:"     ? methods
                                             : class_attributes;
            ++i;
            continue;
        }
        if (where == summary) {
            if (l.summary.size() < 8) l.summary.push_back(line);
            continue;
        }
        if (where == pool) {
            if (!line.empty()) l.pool.push_back(line);
            continue;
        }
        std::vector<ListedMember>& members = where == fields ? l.fields : where == methods ? l.methods : l.attributes;
        if (is_member_line(line)) {
            members.push_back({line, {}});
        } else if (!members.empty() && !line.empty()) {
            members.back().body.push_back(line);
        }
    }
    return l;
}

// The member's name as the listing shows it: the word before "(" or ";".
std::string listed_name(const std::string& line) {
    size_t end = line.find('(');
    if (end == std::string::npos) end = line.rfind(';');
    size_t start = line.rfind(' ', end) + 1;
    return line.substr(start, end - start);
}

// The instruction lines of a method's code listing: everything between the
// "Code (length=...)" line and the next line indented by 12 or fewer spaces.
bool code_lines(const ListedMember& m, std::vector<std::string>& out) {
    const std::string heading = "            Code (length=";
    size_t i = 0;
    while (i < m.body.size() && !starts_with(m.body[i], heading)) ++i;
    if (i == m.body.size()) return false;
    for (++i; i < m.body.size() && indent_of(m.body[i]) > 12; ++i) out.push_back(m.body[i]);
    return true;
}

// The lines of the exception table, without its heading.
std::vector<std::string> handler_lines(const ListedMember& m) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < m.body.size() && m.body[i] != "            Exception table:") ++i;
    for (++i;
         i < m.body.size() && starts_with(m.body[i], "            ") && m.body[i].find(") Pc=") != std::string::npos;
         ++i)
        out.push_back(m.body[i]);
    return out;
}

// The body lines of the attribute named `name` under the header indent
// `indent` (6 spaces under a member, 12 inside Code); false if absent.
bool attribute_lines(const ListedMember& m, const std::string& indent, const std::string& name,
                     std::vector<std::string>& out) {
    for (size_t i = 0; i < m.body.size(); ++i) {
        const std::string& line = m.body[i];
        if (!starts_with(line, indent) || line.size() != indent.size() + 6 + name.size()) continue;
        if (line.compare(indent.size() + 4, 2 + name.size(), ") " + name) != 0) continue;
        for (++i; i < m.body.size() && indent_of(m.body[i]) >= indent.size() + 6; ++i) out.push_back(m.body[i]);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// What the listing should show, built from javap's data.

// The pool index of an operand that javap writes as "#12" (or "#12,  0").
unsigned hash_operand(const std::string& operands) {
    return operands.empty() || operands[0] != '#'
               ? 0
               : static_cast<unsigned>(std::strtoul(operands.c_str() + 1, nullptr, 10));
}

std::string pool_ref_text(const JavapClass& c, unsigned index) {
    const JavapPoolEntry* e = javap_entry(c, index);
    if (e == nullptr) return "";
    if (e->kind == "Integer") return "{INTEGER: " + e->value + "}";
    if (e->kind == "Float") return "{FLOAT: " + javap_float_text(e->value) + "}";
    if (e->kind == "Long") return "{LONG: " + javap_long_text(e->value) + "}";
    if (e->kind == "Double") return "{DOUBLE: " + javap_double_text(e->value) + "}";
    if (e->kind == "String") return "{STRING: \"" + listed_text(c, javap_text(c, e->first)) + "\"}";
    if (e->kind == "Class") return dotted("{CLASS: " + listed_text(c, javap_text(c, e->first)) + "}");
    if (e->kind == "Module") return dotted("{MODULE: " + listed_text(c, javap_text(c, e->first)) + "}");
    if (e->kind == "Package") return dotted("{PACKAGE: " + listed_text(c, javap_text(c, e->first)) + "}");
    if (e->kind == "MethodHandle")
        return dotted("{METHODHANDLE: " + e->value + " " + pool_ref_text(c, e->second) + "}");
    if (e->kind == "MethodType") {
        std::string d = javap_text(c, e->first);
        return dotted("{METHODTYPE: " + java_return_type(d) + " (" + java_parameters(d) + ")}");
    }
    const JavapPoolEntry* nt = javap_entry(c, e->second);
    if (nt == nullptr) return "";
    std::string owner = javap_text(c, e->first);
    std::string name = javap_text(c, nt->first);
    std::string descriptor = javap_text(c, nt->second);
    std::string bootstrap = fmt(", BOOTSTRAP=%u}", e->first);
    if (e->kind == "Dynamic") return dotted("{DYNAMIC: " + java_type(descriptor) + " " + name + bootstrap);
    if (e->kind == "InvokeDynamic")
        return dotted("{INVOKEDYNAMIC: " + java_return_type(descriptor) + " " + name + "(" +
                      java_parameters(descriptor) + ")" + bootstrap);
    if (e->kind == "Fieldref") return dotted("{FIELD: " + java_type(descriptor) + " " + owner + "." + name + "}");
    return dotted("{METHOD: " + java_return_type(descriptor) + " " + owner + "." + name + "(" +
                  java_parameters(descriptor) + ")}");
}

std::string expected_pool_line(const JavapClass& c, const JavapPoolEntry& e) {
    std::string line = fmt("%4u) ", e.index);
    auto text_of = [&](unsigned index) { return listed_text(c, javap_text(c, index)); };
    if (e.kind == "Utf8") return line + "Utf8:      " + listed_pool_text(c, e.value);
    if (e.kind == "Integer") return line + "Integer:   " + e.value;
    if (e.kind == "Float") return line + "Float:     " + javap_float_text(e.value);
    if (e.kind == "Long") return line + "Long:      " + javap_long_text(e.value);
    if (e.kind == "Double") return line + "Double:    " + javap_double_text(e.value);
    if (e.kind == "Class") return line + fmt("Class:     #%u=", e.first) + text_of(e.first);
    if (e.kind == "String") return line + fmt("String:    #%u=", e.first) + listed_pool_text(c, javap_text(c, e.first));
    auto name_and_type = [&](unsigned index) {
        const JavapPoolEntry* nt = javap_entry(c, index);
        unsigned name = nt ? nt->first : 0, descriptor = nt ? nt->second : 0;
        return fmt("NAME=#%u=", name) + text_of(name) + fmt(", DESCRIPTOR=#%u=", descriptor) + text_of(descriptor);
    };
    auto member = [&](const JavapPoolEntry& ref) {
        return fmt("CLASS=#%u=", ref.first) + text_of(ref.first) + fmt(", NAME&TYPE=#%u={", ref.second) +
               name_and_type(ref.second) + "}";
    };
    if (e.kind == "NameAndType") return line + "Name&Type: " + name_and_type(e.index);
    if (e.kind == "MethodType") return line + fmt("MethodType: #%u=", e.first) + text_of(e.first);
    if (e.kind == "Module") return line + fmt("Module:    #%u=", e.first) + text_of(e.first);
    if (e.kind == "Package") return line + fmt("Package:   #%u=", e.first) + text_of(e.first);
    if (e.kind == "Dynamic" || e.kind == "InvokeDynamic")
        return line + (e.kind == "Dynamic" ? "Dynamic:   " : "InvokeDynamic: ") +
               fmt("BOOTSTRAP=%u, NAME&TYPE=#%u={", e.first, e.second) + name_and_type(e.second) + "}";
    if (e.kind == "MethodHandle") {
        const JavapPoolEntry* ref = javap_entry(c, e.second);
        return line + fmt("MethodHandle: KIND=%u=", e.first) + e.value + fmt(", REFERENCE=#%u={", e.second) +
               (ref ? member(*ref) : "") + "}";
    }
    static const std::map<std::string, std::string> ref_kinds = {
        {"Fieldref", "FieldRef:  "}, {"Methodref", "MethodRef: "}, {"InterfaceMethodref", "InterfaceMethodRef: "}};
    auto kind = ref_kinds.find(e.kind);
    if (kind == ref_kinds.end()) return line + "<javap kind " + e.kind + ">";
    return line + kind->second + member(e);
}

std::string line_prefix(unsigned offset) { return fmt("               %5u    ", offset); }

// The mnemonic in its field of 14 characters, or followed by one space when longer.
std::string mnemonic_field(const std::string& m) {
    return m.size() >= 14 ? m + " " : m + std::string(14 - m.size(), ' ');
}

// javap shows a wide instruction as one mnemonic with "_w" at the wide
// prefix's offset; the listing shows "wide " and then the instruction at the
// next offset on the same line.
const std::set<std::string>& wide_forms() {
    static const std::set<std::string> forms = {"iload_w",  "lload_w",  "fload_w",  "dload_w",  "aload_w", "istore_w",
                                                "lstore_w", "fstore_w", "dstore_w", "astore_w", "ret_w",   "iinc_w"};
    return forms;
}

std::vector<std::string> expected_code_lines(const JavapClass& c, const JavapMember& m) {
    std::vector<std::string> out;
    for (const JavapInstruction& ins : m.code) {
        std::string line = line_prefix(ins.offset);
        std::string mnemonic = ins.mnemonic;
        if (wide_forms().count(mnemonic) != 0) {
            mnemonic = mnemonic.substr(0, mnemonic.size() - 2);
            line += "wide " + line_prefix(ins.offset + 1);
        }
        if (mnemonic == "tableswitch" || mnemonic == "lookupswitch") {
            std::vector<std::string> cases;
            for (const JavapSwitchCase& sc : ins.cases) {
                if (sc.is_default) {
                    line += mnemonic_field(mnemonic) + fmt("default: %lld", static_cast<long long>(sc.target));
                } else {
                    cases.push_back(
                        std::string(38, ' ') + (mnemonic == "lookupswitch" ? "match " : "") +
                        fmt("%lld: %lld", static_cast<long long>(sc.key), static_cast<long long>(sc.target)));
                }
            }
            out.push_back(line);
            out.insert(out.end(), cases.begin(), cases.end());
            continue;
        }
        if (!ins.operands.empty() && ins.operands[0] == '#') {
            unsigned index = static_cast<unsigned>(std::strtoul(ins.operands.c_str() + 1, nullptr, 10));
            line += mnemonic_field(mnemonic) + fmt("#%u=", index) + pool_ref_text(c, index);
            size_t comma = ins.operands.find(',');
            // invokeinterface's count, multianewarray's dimensions; invokedynamic's
            // two trailing bytes are not shown.
            if (comma != std::string::npos && mnemonic != "invokedynamic")
                line += ", " + ins.operands.substr(ins.operands.find_first_not_of(' ', comma + 1));
        } else if (!ins.operands.empty()) {
            line += mnemonic_field(mnemonic) + ins.operands;
        } else {
            line += mnemonic;
        }
        out.push_back(line);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Member lines, written by hand from the Java sources: static members first,
// each group in the order of the class file (which is declaration order, with
// the members javac adds where it puts them).

struct MemberTable {
    std::vector<std::string> fields;
    std::vector<std::string> methods;
};

const std::map<std::string, MemberTable>& member_tables();

// ---------------------------------------------------------------------------
// One fixture class: its listing, and javap's view of it.

struct Fixture {
    std::vector<uint8_t> bytes;
    std::string listing;
    Listing cut;
    JavapClass javap;
};

const std::string kFixtureDir = "tests/fixtures/";
// Fixtures named "modern/<Name>" live in tests/fixtures/modern and are listed
// as krelx lists them.
const std::string kModern = "modern/";

bool is_modern(const std::string& fixture) { return starts_with(fixture, kModern); }

// The fixture's class file (part "classes", ".class") or javap text ("javap", ".txt").
std::string fixture_file(const std::string& fixture, const std::string& part, const std::string& extension) {
    std::string dir = kFixtureDir + (is_modern(fixture) ? kModern : "");
    std::string name = is_modern(fixture) ? fixture.substr(kModern.size()) : fixture;
    return source_path(dir + part + "/" + name + extension);
}

RunResult run_program_for(const std::string& fixture, const std::vector<std::string>& args) {
    return is_modern(fixture) ? run_krelx_binary(args) : run_krel_binary(args);
}

Fixture load_fixture(const std::string& name) {
    Fixture f;
    f.bytes = read_file(fixture_file(name, "classes", ".class"));
    ParsedClass parsed(f.bytes, is_modern(name) ? PoolKinds::Extended : PoolKinds::Classic);
    if (parsed) f.listing = list_class(parsed.model);
    f.cut = cut_listing(f.listing);
    f.javap = read_javap(file_text(fixture_file(name, "javap", ".txt")));
    f.javap.listed_by_krelx = is_modern(name);
    return f;
}

// The classes that the listing is checked on: every fixture class but the
// one that the tool refuses.
const char* const kRefusedFixture = "Lambdas";

std::vector<std::string> listed_fixtures() {
    std::vector<std::string> names;
    for (const std::string& dir : {std::string(), kModern}) {
        for (const auto& entry : std::filesystem::directory_iterator(source_path(kFixtureDir + dir + "classes"))) {
            std::string name = entry.path().stem().string();
            if (entry.path().extension() == ".class" && name != kRefusedFixture) names.push_back(dir + name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The methods as javap shows them (class-file order), put in the listing's
// order: static ones first.
template <typename T>
std::vector<const T*> static_first(const std::vector<T>& members) {
    std::vector<const T*> out;
    for (const T& m : members)
        if (m.flags & 0x0008) out.push_back(&m);
    for (const T& m : members)
        if (!(m.flags & 0x0008)) out.push_back(&m);
    return out;
}

class JavapCrossCheck : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        f_ = load_fixture(GetParam());
        ASSERT_FALSE(f_.bytes.empty()) << "missing class file for " << GetParam();
        ASSERT_FALSE(f_.listing.empty()) << GetParam() << " was refused by the parser";
        ASSERT_TRUE(f_.javap.error.empty()) << f_.javap.error;
        ASSERT_EQ(f_.cut.methods.size(), f_.javap.methods.size()) << "methods listed against javap's methods";
        ASSERT_EQ(f_.cut.fields.size(), f_.javap.fields.size()) << "fields listed against javap's fields";
        // Each member javap shows, paired with the listed line that has its
        // name and descriptor (spelled as types), wherever the listing put it.
        for (const JavapMember& m : f_.javap.methods) {
            std::string tail =
                " " + java_return_type(m.descriptor) + " " + m.name + "(" + java_parameters(m.descriptor) + ");";
            const ListedMember* listed = find_listed(f_.cut.methods, tail);
            ASSERT_NE(listed, nullptr) << "no single method line ends with [" << tail << "]";
            methods_.push_back({&m, listed});
        }
        for (const JavapMember& m : f_.javap.fields) {
            std::string tail = " " + java_type(m.descriptor) + " " + m.name + ";";
            const ListedMember* listed = find_listed(f_.cut.fields, tail);
            ASSERT_NE(listed, nullptr) << "no single field line ends with [" << tail << "]";
            fields_.push_back({&m, listed});
        }
    }

    static const ListedMember* find_listed(const std::vector<ListedMember>& listed, const std::string& tail) {
        const ListedMember* found = nullptr;
        for (const ListedMember& l : listed) {
            if (l.line.size() < tail.size() || l.line.compare(l.line.size() - tail.size(), tail.size(), tail) != 0)
                continue;
            if (found != nullptr) return nullptr;
            found = &l;
        }
        return found;
    }

    Fixture f_;
    std::vector<std::pair<const JavapMember*, const ListedMember*>> methods_;
    std::vector<std::pair<const JavapMember*, const ListedMember*>> fields_;
};

// The class-flag words krel shows; krelx names the rest of the class flags
// too, and for an inner class the member-class flags.
std::string class_flag_words(unsigned flags, bool krelx, bool inner = false) {
    struct Word {
        unsigned bit;
        const char* word;
        bool krel, krelx_class, krelx_inner;
    };
    static const Word words[] = {
        {0x0001, "public", true, true, true},      {0x0002, "private", false, false, true},
        {0x0004, "protected", false, false, true}, {0x0008, "static", false, false, true},
        {0x0010, "final", true, true, true},       {0x0020, "super", true, true, true},
        {0x0200, "interface", true, true, true},   {0x0400, "abstract", true, true, true},
        {0x1000, "synthetic", false, true, true},  {0x2000, "annotation", false, true, true},
        {0x4000, "enum", false, true, true},       {0x8000, "module", false, true, false},
    };
    std::string out;
    for (const Word& w : words) {
        bool shown = !krelx ? w.krel : inner ? w.krelx_inner : w.krelx_class;
        if (shown && (flags & w.bit)) out.append(out.empty() ? "" : " ").append(w.word);
    }
    return out;
}

TEST_P(JavapCrossCheck, SummaryAgreesWithJavap) {
    const JavapClass& j = f_.javap;
    const JavapPoolEntry& last = j.pool.back();
    unsigned pool_count = last.index + (last.kind == "Long" || last.kind == "Double" ? 2 : 1);
    std::vector<std::string> want = {
        "Class:               " + listed_text(j, j.this_name),
        // module-info has no super class: its absent text shows as "(null)".
        "Super Class:         " + (j.super_index == 0 ? "(null)" : listed_text(j, javap_text(j, j.super_index))),
        fmt("Version:             %u.%u", j.major, j.minor),
        "Flags:               " + class_flag_words(j.flags, j.listed_by_krelx),
        fmt("Attributes Count:    %u", j.attribute_count),
        fmt("Constant Pool Count: %u", pool_count),
        fmt("Fields Count:        %u", j.field_count),
        fmt("Methods Count:       %u", j.method_count),
    };
    expect_same_lines(want, f_.cut.summary, GetParam() + " summary");
}

TEST_P(JavapCrossCheck, ConstantPoolAgreesWithJavap) {
    // javap lists each entry once, a Long or Double under its first slot only,
    // exactly as the listing should.
    std::vector<std::string> want;
    for (const JavapPoolEntry& e : f_.javap.pool) want.push_back(expected_pool_line(f_.javap, e));
    expect_same_lines(want, f_.cut.pool, GetParam() + " constant pool");
}

TEST_P(JavapCrossCheck, MemberLinesMatchTheSource) {
    // The member lines of the later fixtures hold nothing that krel does not
    // already show; they are checked against javap's names below.
    auto table = member_tables().find(GetParam());
    if (!is_modern(GetParam())) {
        ASSERT_NE(table, member_tables().end()) << "no member table for " << GetParam();
        std::vector<std::string> fields, methods;
        for (const ListedMember& m : f_.cut.fields) fields.push_back(m.line);
        for (const ListedMember& m : f_.cut.methods) methods.push_back(m.line);
        expect_same_lines(table->second.fields, fields, GetParam() + " fields");
        expect_same_lines(table->second.methods, methods, GetParam() + " methods");
    }
    // The same members, by name, in the same order as javap gives them with
    // the static ones taken first.
    std::vector<const JavapMember*> javap_fields = static_first(f_.javap.fields);
    std::vector<const JavapMember*> javap_methods = static_first(f_.javap.methods);
    for (size_t i = 0; i < javap_fields.size(); ++i)
        EXPECT_EQ(listed_name(f_.cut.fields[i].line), javap_fields[i]->name) << f_.cut.fields[i].line;
    for (size_t i = 0; i < javap_methods.size(); ++i)
        EXPECT_EQ(listed_name(f_.cut.methods[i].line), javap_methods[i]->name) << f_.cut.methods[i].line;
}

// A field's ConstantValue, as javap words it ("int 42", "String hello"), in
// the listing's form under the field.
std::string expected_constant(const JavapClass& c, const std::string& javap) {
    size_t space = javap.find(' ');
    std::string kind = javap.substr(0, space);
    std::string value = space == std::string::npos ? "" : javap.substr(space + 1);
    std::string line = "            ";
    if (kind == "int") return line + value;
    if (kind == "long") return line + javap_long_text(value);
    if (kind == "float") return line + javap_float_text(value);
    if (kind == "double") return line + javap_double_text(value);
    std::string text = javap_unescape(value);
    return line + fmt("#%u=", javap_utf8_index(c, text)) + listed_pool_text(c, text);
}

TEST_P(JavapCrossCheck, ClassAttributesAgreeWithJavap) {
    const JavapClass& j = f_.javap;
    std::vector<std::string> want, got;
    unsigned k = 0;
    for (const std::string& name : j.attribute_names) want.push_back(fmt("%4u) ", ++k) + name);
    for (const ListedMember& a : f_.cut.attributes) got.push_back(a.line);
    expect_same_lines(want, got, GetParam() + " class attributes");

    // The class attributes as one block, read like a member's attributes
    // with the empty indent.
    ListedMember block;
    for (const ListedMember& a : f_.cut.attributes) {
        block.body.push_back(a.line);
        block.body.insert(block.body.end(), a.body.begin(), a.body.end());
    }
    got.clear();
    ASSERT_TRUE(attribute_lines(block, "", "SourceFile", got));
    expect_same_lines({"      " + j.source_file}, got, GetParam() + " SourceFile");

    static const std::map<std::string, unsigned> inner_flag_bits = {
        {"public", 0x0001},    {"private", 0x0002},  {"protected", 0x0004}, {"static", 0x0008},     {"final", 0x0010},
        {"interface", 0x0200}, {"abstract", 0x0400}, {"synthetic", 0x1000}, {"annotation", 0x2000}, {"enum", 0x4000}};
    auto optional_ref = [&](unsigned index) {
        return index == 0 ? fmt("#%u", index) : fmt("#%u=", index) + listed_text(j, javap_text(j, index));
    };
    want.clear();
    for (const JavapInnerClass& ic : j.inner_classes) {
        unsigned flags = 0;
        for (const std::string& word : ic.modifiers) {
            auto bit = inner_flag_bits.find(word);
            ASSERT_NE(bit, inner_flag_bits.end()) << "javap inner-class word " << word;
            flags |= bit->second;
        }
        // javap leaves "interface" and "abstract" out of an InnerClasses row;
        // a nested interface of a fixture shows them in its own javap text.
        std::string inner_file =
            fixture_file((is_modern(GetParam()) ? kModern : "") + javap_text(j, ic.inner), "javap", ".txt");
        if (std::filesystem::exists(inner_file)) {
            unsigned own_flags = read_javap(file_text(inner_file)).flags;
            if (own_flags & 0x0200) flags |= own_flags & 0x0600;
            // Nor does it show synthetic, annotation and enum, which the
            // nested class's own flags carry.
            if (j.listed_by_krelx) flags |= own_flags & 0x7000;
        }
        want.push_back("      {INNERCLASS=" + optional_ref(ic.inner) + ", OUTERCLASS=" + optional_ref(ic.outer) +
                       ", INNERNAME=" + optional_ref(ic.name) +
                       ", INNERFLAGS=" + class_flag_words(flags, j.listed_by_krelx, true) + "}");
    }
    for (const ListedMember& a : f_.cut.attributes) {
        if (a.line.substr(6) != "InnerClasses") continue;
        expect_same_lines(want, a.body, GetParam() + " InnerClasses");
        want.clear();
    }
    EXPECT_TRUE(want.empty()) << "javap shows InnerClasses that the listing lacks";
}

// BootstrapMethods: each method numbered from 0 as javap numbers it (the
// number that Dynamic and InvokeDynamic entries name), its method handle and
// its arguments, all as reference texts built from javap's pool.
TEST_P(JavapCrossCheck, BootstrapMethodsAgreeWithJavap) {
    const JavapClass& j = f_.javap;
    ListedMember block;
    for (const ListedMember& a : f_.cut.attributes) {
        block.body.push_back(a.line);
        block.body.insert(block.body.end(), a.body.begin(), a.body.end());
    }
    std::vector<std::string> want, got;
    for (size_t k = 0; k < j.bootstrap_methods.size(); ++k) {
        const JavapBootstrapMethod& m = j.bootstrap_methods[k];
        want.push_back(fmt("      %3u) #%u=", static_cast<unsigned>(k), m.handle) + pool_ref_text(j, m.handle));
        for (unsigned argument : m.arguments)
            want.push_back(fmt("            #%u=", argument) + pool_ref_text(j, argument));
    }
    bool present = attribute_lines(block, "", "BootstrapMethods", got);
    EXPECT_EQ(present, !j.bootstrap_methods.empty());
    expect_same_lines(want, got, GetParam() + " BootstrapMethods");
}

// The numbered attribute headers directly under `indent` in a member's body:
// the indent, a number in four columns, ") " and a name without spaces (the
// rows of an exception table have the same start but spaces after it).
std::vector<std::string> attribute_headers(const ListedMember& m, const std::string& indent) {
    std::vector<std::string> out;
    for (const std::string& line : m.body) {
        size_t name = indent.size() + 6;
        if (line.size() > name && starts_with(line, indent) && line[name - 3] != ' ' &&
            line.compare(name - 2, 2, ") ") == 0 && line.find(' ', name) == std::string::npos)
            out.push_back(line);
    }
    return out;
}

TEST_P(JavapCrossCheck, MemberAttributesAgreeWithJavap) {
    for (const auto& members : {fields_, methods_}) {
        for (const auto& [javap, listed] : members) {
            std::vector<std::string> want;
            unsigned k = 0;
            for (const std::string& name : javap->attribute_names) want.push_back(fmt("      %4u) ", ++k) + name);
            expect_same_lines(want, attribute_headers(*listed, "      "),
                              GetParam() + " attributes of " + listed->line);
            want.clear();
            k = 0;
            for (const std::string& name : javap->code_attribute_names)
                want.push_back(fmt("            %4u) ", ++k) + name);
            expect_same_lines(want, attribute_headers(*listed, "            "),
                              GetParam() + " attributes in the code of " + listed->line);
        }
    }
}

TEST_P(JavapCrossCheck, ThrowsClausesAgreeWithJavap) {
    for (size_t i = 0; i < methods_.size(); ++i) {
        const ListedMember& listed = *methods_[i].second;
        std::vector<std::string> want, got;
        unsigned k = 0;
        for (const std::string& dotted_name : methods_[i].first->throws) {
            std::string name = dotted_name;
            std::replace(name.begin(), name.end(), '.', '/');
            want.push_back(fmt("            %u) #%u=", ++k, javap_class_index(f_.javap, name)) +
                           listed_text(f_.javap, name));
        }
        bool present = attribute_lines(listed, "      ", "Exceptions", got);
        EXPECT_EQ(present, !want.empty()) << listed.line;
        expect_same_lines(want, got, GetParam() + " Exceptions of " + listed.line);
    }
}

TEST_P(JavapCrossCheck, FieldConstantsAgreeWithJavap) {
    for (size_t i = 0; i < fields_.size(); ++i) {
        const ListedMember& listed = *fields_[i].second;
        std::vector<std::string> got;
        bool present = attribute_lines(listed, "      ", "ConstantValue", got);
        if (fields_[i].first->constant_value.empty()) {
            EXPECT_FALSE(present) << listed.line;
            continue;
        }
        ASSERT_TRUE(present) << "no ConstantValue under " << listed.line;
        expect_same_lines({expected_constant(f_.javap, fields_[i].first->constant_value)}, got,
                          GetParam() + " ConstantValue of " + listed.line);
    }
}

TEST_P(JavapCrossCheck, BytecodeAgreesWithJavap) {
    for (size_t i = 0; i < methods_.size(); ++i) {
        const JavapMember& m = *methods_[i].first;
        const ListedMember& listed = *methods_[i].second;
        std::vector<std::string> got;
        bool present = code_lines(listed, got);
        if (!m.has_code) {
            EXPECT_FALSE(present) << listed.line;
            continue;
        }
        ASSERT_TRUE(present) << "no code listing under " << listed.line;
        expect_same_lines(expected_code_lines(f_.javap, m), got, GetParam() + " code of " + listed.line);
        const std::vector<std::string>& body = listed.body;
        for (const std::string& limit : {fmt("            Maximum Operand Stack:    %u", m.max_stack),
                                         fmt("            Local variables count:    %u", m.max_locals)})
            EXPECT_NE(std::find(body.begin(), body.end(), limit), body.end())
                << listed.line << ": no [" << limit << "]";
    }
}

TEST_P(JavapCrossCheck, ExceptionTablesAgreeWithJavap) {
    for (size_t i = 0; i < methods_.size(); ++i) {
        const JavapMember& m = *methods_[i].first;
        std::vector<std::string> want;
        unsigned k = 0;
        for (const JavapHandler& h : m.handlers) {
            unsigned type = h.type == "any" ? 0 : javap_class_index(f_.javap, h.type);
            std::string line =
                fmt("            %4u) Pc=%u-%u, HandlerPc=%u, Type=#%u", ++k, h.from, h.to, h.target, type);
            if (type != 0) line.append("=").append(listed_text(f_.javap, h.type));
            want.push_back(line);
        }
        expect_same_lines(want, handler_lines(*methods_[i].second),
                          GetParam() + " exception table of " + methods_[i].second->line);
    }
}

TEST_P(JavapCrossCheck, LineAndLocalVariableTablesAgreeWithJavap) {
    const std::string nested = "            ";
    for (size_t i = 0; i < methods_.size(); ++i) {
        const JavapMember& m = *methods_[i].first;
        const ListedMember& listed = *methods_[i].second;
        if (!m.has_code) continue;
        std::vector<std::string> want, got;
        unsigned k = 0;
        for (const JavapLine& l : m.lines)
            want.push_back(fmt("                  %3u) Pc=%u, Line=%u", ++k, l.pc, l.line));
        ASSERT_EQ(attribute_lines(listed, nested, "LineNumberTable", got), m.has_line_table) << listed.line;
        expect_same_lines(want, got, GetParam() + " LineNumberTable of " + listed.line);

        want.clear();
        got.clear();
        k = 0;
        for (const JavapLocal& v : m.locals) {
            unsigned name = javap_utf8_index(f_.javap, v.name);
            unsigned descriptor = javap_utf8_index(f_.javap, v.signature);
            want.push_back(fmt("                  %3u) Pc=%u-%u, Name=#%u=", ++k, v.start, v.start + v.length, name) +
                           listed_text(f_.javap, v.name) + fmt(", Descriptor=#%u=", descriptor) +
                           listed_text(f_.javap, v.signature) + fmt(", Index=%u", v.slot));
        }
        ASSERT_EQ(attribute_lines(listed, nested, "LocalVariableTable", got), m.has_local_table) << listed.line;
        expect_same_lines(want, got, GetParam() + " LocalVariableTable of " + listed.line);
    }
}

// The checks above read the listing in process; the program itself must
// write the same bytes (Latin-1 texts included) to its standard output.
TEST_P(JavapCrossCheck, ProgramWritesTheCheckedListing) {
    RunResult r = run_program_for(GetParam(), {fixture_file(GetParam(), "classes", ".class")});
    EXPECT_FALSE(r.timed_out);
    // krelx (the later kinds) ends a listing with 0, krel with 1.
    EXPECT_EQ(r.status, is_modern(GetParam()) ? kKrelxListed : 1);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == f_.listing) << "the program's output differs from the listing checked against javap";
}

std::string fixture_test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string s = info.param;
    for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JavapCrossCheck, ::testing::ValuesIn(listed_fixtures()), fixture_test_name);

// The fixtures really hold what the checks above are meant to cover; a
// rebuild with another compiler that lost a form would otherwise go unnoticed.
TEST(JavapFixtures, CoverEveryFormTheyWereWrittenFor) {
    std::set<std::string> mnemonics;
    std::set<std::string> pool_kinds;
    std::set<std::string> newarray_types;
    unsigned wide_slots_over_255 = 0;
    for (const std::string& name : listed_fixtures()) {
        JavapClass c = read_javap(file_text(fixture_file(name, "javap", ".txt")));
        for (const JavapPoolEntry& e : c.pool) pool_kinds.insert(e.kind);
        for (const JavapMember& m : c.methods) {
            for (const JavapInstruction& ins : m.code) {
                mnemonics.insert(ins.mnemonic);
                if (ins.mnemonic == "newarray") newarray_types.insert(ins.operands);
                if (wide_forms().count(ins.mnemonic) && std::strtoul(ins.operands.c_str(), nullptr, 10) > 255)
                    ++wide_slots_over_255;
            }
        }
    }
    for (const char* m : {"tableswitch",  "lookupswitch",  "iinc_w",      "istore_w",       "iload_w",
                          "lstore_w",     "dstore_w",      "fstore_w",    "astore_w",       "invokeinterface",
                          "invokestatic", "invokespecial", "anewarray",   "multianewarray", "instanceof",
                          "checkcast",    "monitorenter",  "monitorexit", "athrow",         "ldc",
                          "ldc_w",        "ldc2_w",        "bipush",      "sipush",         "goto",
                          "goto_w",       "if_icmpge",     "ifnonnull"})
        EXPECT_TRUE(mnemonics.count(m)) << m;
    for (const char* k : {"Utf8", "Integer", "Float", "Long", "Double", "Class", "String", "Fieldref", "Methodref",
                          "InterfaceMethodref", "NameAndType"})
        EXPECT_TRUE(pool_kinds.count(k)) << k;
    EXPECT_EQ(newarray_types,
              (std::set<std::string>{"boolean", "char", "float", "double", "byte", "short", "int", "long"}));
    EXPECT_GT(wide_slots_over_255, 0u);
}

// The later fixtures hold every constant kind krelx adds, a method handle of
// every reference kind, and invokedynamic and ldc of a Dynamic constant.
TEST(JavapFixtures, LaterFixturesCoverEveryKindKrelxAdds) {
    std::set<std::string> pool_kinds, handle_kinds, loaded_kinds;
    std::set<std::string> mnemonics;
    size_t bootstrap_methods = 0;
    for (const std::string& name : listed_fixtures()) {
        if (!is_modern(name)) continue;
        JavapClass c = read_javap(file_text(fixture_file(name, "javap", ".txt")));
        EXPECT_TRUE(c.error.empty()) << name << ": " << c.error;
        for (const JavapPoolEntry& e : c.pool) {
            pool_kinds.insert(e.kind);
            if (e.kind == "MethodHandle") handle_kinds.insert(e.value);
        }
        for (const JavapMember& m : c.methods) {
            for (const JavapInstruction& ins : m.code) {
                mnemonics.insert(ins.mnemonic);
                const JavapPoolEntry* e = javap_entry(c, hash_operand(ins.operands));
                if (e != nullptr && ins.mnemonic.compare(0, 3, "ldc") == 0)
                    loaded_kinds.insert(ins.mnemonic + " " + e->kind);
            }
        }
        bootstrap_methods += c.bootstrap_methods.size();
    }
    for (const char* k : {"MethodHandle", "MethodType", "Dynamic", "InvokeDynamic", "Module", "Package"})
        EXPECT_TRUE(pool_kinds.count(k)) << k;
    EXPECT_EQ(handle_kinds,
              (std::set<std::string>{"getField", "getStatic", "putField", "putStatic", "invokeVirtual", "invokeStatic",
                                     "invokeSpecial", "newInvokeSpecial", "invokeInterface"}));
    for (const char* l : {"ldc Dynamic", "ldc2_w Dynamic", "ldc_w MethodHandle", "ldc_w MethodType"})
        EXPECT_TRUE(loaded_kinds.count(l)) << l;
    EXPECT_TRUE(mnemonics.count("invokedynamic"));
    EXPECT_GT(bootstrap_methods, 10u);
}

// javap's view of Condy.class checks the bytes that condy_class() assembles
// only while the two are the same; tests/fixtures/modern/rebuild.sh writes
// the class from them.
TEST(JavapFixtures, CondyClassIsTheAssembledOne) {
    EXPECT_TRUE(read_file(fixture_file(kModern + "Condy", "classes", ".class")) == hostile::condy_class())
        << "tests/hostile_classes.h changed condy_class(); run tests/fixtures/modern/rebuild.sh";
}

// A class whose pool holds InvokeDynamic, MethodHandle and MethodType
// entries is refused whole.
TEST(JavapFixtures, LambdaClassIsRefusedAsCorrupted) {
    JavapClass c = read_javap(file_text(source_path(kFixtureDir + "javap/Lambdas.txt")));
    std::set<std::string> kinds;
    for (const JavapPoolEntry& e : c.pool) kinds.insert(e.kind);
    EXPECT_TRUE(kinds.count("InvokeDynamic") && kinds.count("MethodHandle") && kinds.count("MethodType"));

    std::string path = source_path(kFixtureDir + "classes/Lambdas.class");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{path}, std::vector<std::string>{"-b", path}}) {
        RunResult r = run_krel_binary(args);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 252);
        EXPECT_EQ(r.out,
                  "Orvane 1.02\n\n"
                  "ERROR: Class file corrupted.\n\n"
                  "Using:      krel [-b] source\n\n"
                  "  -b        not expand attributes\n"
                  "  source    .class file\n\n");
        EXPECT_EQ(r.err, "");
    }
}

// ---------------------------------------------------------------------------

const std::map<std::string, MemberTable>& member_tables() {
    static const std::map<std::string, MemberTable> tables = {
        {"Arrays",
         {{},
          {"   1) static java.lang.Object[] primitives(int);",
           "   2) static int sum(byte[], short[], char[], int[], long[], float[], double[], boolean[]);",
           "   3) static java.lang.String[] names(int);", "   4) static int[][] grid(int, int);",
           "   5) static java.lang.String[][][] cube();", "   6) static long[][] ragged();",
           "   7) static int classify(java.lang.Object);", "   8) public void <init>();"}}},
        {"Constants",
         {{"   1) public static final int COUNT;",
           "   2) public static final int BIG;",
           "   3) public static final int MIN_INT;",
           "   4) public static final long BIG_LONG;",
           "   5) public static final long NEG_LONG;",
           "   6) public static final long MIN_LONG;",
           "   7) public static final float RATIO;",
           "   8) public static final float TINY;",
           "   9) public static final float SMALLEST;",
           "  10) public static final double PI_ISH;",
           "  11) public static final double HUGE;",
           "  12) public static final double NOT_A_NUMBER;",
           "  13) public static final double NEG_INF;",
           "  14) public static final java.lang.String GREETING;",
           "  15) public static final java.lang.String LATIN1;",
           "  16) public static final java.lang.String EURO;",
           "  17) public static final java.lang.String CJK;",
           "  18) public static final java.lang.String EMOJI;",
           "  19) public static final java.lang.String WITH_NUL;",
           "  20) public static final java.lang.String EMPTY;",
           "  21) public static final java.lang.String PATH;",
           "  22) static final char LETTER;",
           "  23) static final boolean FLAG;",
           "  24) static final short SMALL;",
           "  25) static final byte TINY_BYTE;",
           "  26) static int nonConstant;"},
          {"   1) static int ints();", "   2) static long longs(long);", "   3) static float floats(float);",
           "   4) static double doubles(double);", "   5) static java.lang.String strings(int);",
           "   6) static void <clinit>();", "   7) public void <init>();"}}},
        {"Exceptions",
         {{"   1) private final java.lang.Object lock;", "   2) private int counter;"},
          {"   1) static int parse(java.lang.String);", "   2) static int withFinally(int[], int);",
           "   3) static void rethrow(java.lang.String);", "   4) public void <init>();", "   5) void increment();",
           "   6) synchronized int current();"}}},
        {"Loops",
         {{},
          {"   1) static int sumTo(int);", "   2) static int countDown(int);", "   3) static long doWhile(long);",
           "   4) static int nested(int[][]);", "   5) public void <init>();", "   6) double average(double[]);",
           "   7) boolean anyNull(java.lang.Object[]);"}}},
        {"LongJumps", {{}, {"   1) static int count(int[]);", "   2) public void <init>();"}}},
        {"Modifiers",
         {{"   1) private static long second;", "   2) static final java.lang.String FOURTH;",
           "   3) public static double sixth;", "   4) protected static int[][] eighth;", "   5) public int first;",
           "   6) protected volatile boolean third;", "   7) transient java.lang.Object fifth;",
           "   8) private final char seventh;"},
          {"   1) public static native long nativeClock();", "   2) private static strict double exact(double, float);",
           "   3) static synchronized void reset();", "   4) public void <init>();",
           "   5) public abstract void draw(int, int);",
           "   6) protected synchronized void lockAndRun(java.lang.Runnable);",
           "   7) native void poke(byte[], java.lang.String, long);", "   8) public final java.lang.String name();",
           "   9) abstract java.lang.Object[][] table(java.util.Map[], boolean);"}}},
        // The anonymous class: the outer instance is a synthetic final field.
        {"Nested$1", {{"   1) final Nested this$0;"}, {"   1) void <init>(Nested);", "   2) public void run();"}}},
        // The local class captures `seed` and the outer instance.
        {"Nested$1Adder",
         {{"   1) final int val$seed;", "   2) final Nested this$0;"},
          {"   1) void <init>(Nested, int);", "   2) int add(int);"}}},
        {"Nested$Base", {{}, {"   1) protected void <init>();", "   2) abstract int size();"}}},
        {"Nested$Counter", {{"   1) private int value;"}, {"   1) void <init>();", "   2) void bump();"}}},
        {"Nested$Inner", {{"   1) final Nested this$0;"}, {"   1) public void <init>(Nested);", "   2) int peek();"}}},
        // access$000 and access$002 are the synthetic accessors that let
        // Inner read and the anonymous class write the private `secret`.
        {"Nested",
         {{"   1) private static java.lang.String label;", "   2) private int secret;"},
          {"   1) static java.lang.String describe(Nested$Counter);", "   2) static int access$000(Nested);",
           "   3) static int access$002(Nested, int);", "   4) static void <clinit>();", "   5) public void <init>();",
           "   6) java.lang.Runnable task();", "   7) int local(int);"}}},
        {"Planet$1", {{}, {"   1) void <init>(java.lang.String, int, double, double);", "   2) boolean isDwarf();"}}},
        // The switch over Planet's constants goes through this holder class.
        {"Planet$2", {{"   1) static final int[] $SwitchMap$Planet;"}, {"   1) static void <clinit>();"}}},
        // Enum constants carry the enum bit and $VALUES and $values() the
        // synthetic bit; neither prints a word. The constructors take the
        // constant's name and ordinal first.
        {"Planet",
         {{"   1) public static final Planet MERCURY;", "   2) public static final Planet EARTH;",
           "   3) public static final Planet PLUTO;", "   4) static final double G;",
           "   5) private static final Planet[] $VALUES;", "   6) private final double mass;",
           "   7) private final double radius;"},
          {"   1) public static Planet[] values();", "   2) public static Planet valueOf(java.lang.String);",
           "   3) static java.lang.String nickname(Planet);", "   4) private static Planet[] $values();",
           "   5) static void <clinit>();", "   6) private void <init>(java.lang.String, int, double, double);",
           "   7) double surfaceGravity();", "   8) boolean isDwarf();",
           "   9) void <init>(java.lang.String, int, double, double, Planet$1);"}}},
        {"Shapes",
         {{"   1) public static final int SIDES_OF_SQUARE;", "   2) public static final java.lang.String UNIT;"},
          {"   1) public static double totalArea(Shapes[]);",
           "   2) public static boolean sameCorners(Shapes, Shapes);", "   3) public abstract double area();",
           "   4) public abstract int corners();", "   5) public boolean isRound();"}}},
        // The last method is the bridge for Comparable.compareTo(Object): its
        // bridge (0x0040) and synthetic bits print nothing.
        {"Square",
         {{"   1) private final double side;"},
          {"   1) static int countRound(java.util.List);", "   2) static java.util.List two();",
           "   3) static double total();", "   4) public void <init>(double);", "   5) public double area();",
           "   6) public int corners();", "   7) public int compareTo(Square);",
           "   8) public int compareTo(java.lang.Object);"}}},
        {"Switches",
         {{},
          {"   1) static java.lang.String dense(int);", "   2) static int denseNegative(int);",
           "   3) static int sparse(int);", "   4) static int fallThrough(char);", "   5) static int noCases(int);",
           "   6) public void <init>();", "   7) int byName(java.lang.String);"}}},
        {"Wide",
         {{},
          {"   1) static int manyLocals(int);", "   2) static int bigSteps(int);",
           "   3) static int[] manyConstants();", "   4) public void <init>();"}}},
    };
    return tables;
}

}  // namespace
