// krelx's Signature, LocalVariableTypeTable, Record and MethodParameters
// listings of the Sig* fixtures (tests/fixtures/attrs, javac --release 17 -g
// -parameters), checked against javap -v's independent view of the same
// class files (tests/fixtures/attrs/javap/*.txt).
//
// Signature: every attribute's pool index and stored text, and its source
// form against javap's declarations, which javap writes from the same
// signatures: the class header line (an interface's "extends" list being its
// interfaces, shown by krelx after "extends java.lang.Object implements"), a
// field's or record component's type, a method's type parameters, result,
// parameters and (when the signature has them) thrown types.
// LocalVariableTypeTable: every row's range, slot, name and signature, the
// indexes naming Utf8 entries with those texts; the source form of a few
// locals against types worked out by hand. Record: each component's name,
// descriptor, type, and the names of its attributes. MethodParameters: each
// parameter's name and flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cli_texts.h"
#include "javap_reader.h"
#include "test_support.h"
#include "text_lines.h"

namespace {

// Ends in a slash because the subdirectories are appended by plain concatenation.
const std::string kDir = "tests/fixtures/attrs/";

std::vector<std::string> fixture_names() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(source_path(kDir + "classes"))) {
        std::string name = entry.path().filename().string();
        // rfind with position 0 can match only at the start, so it acts as a prefix test. The size
        // check comes before the subtraction, which would otherwise wrap around for names shorter
        // than ".class".
        if (name.rfind("Sig", 0) == 0 && name.size() > 6 && name.substr(name.size() - 6) == ".class")
            names.push_back(name.substr(0, name.size() - 6));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // string is not replaced again. The searched string must not be empty, or the loop would not
    // end.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// A declaration without javap's leading modifier words.
std::string without_modifiers(std::string decl) {
    static const char* const kWords[] = {"public",       "private", "protected", "static",   "final",    "abstract",
                                         "synchronized", "native",  "transient", "volatile", "strictfp", "default"};
    // Passes over the word list repeat until one removes nothing, so modifiers are stripped in
    // whatever order they appear.
    for (bool again = true; again;) {
        again = false;
        // The space after the word is part of the match, so a type or name that merely begins with
        // a modifier, such as "finalValue", is left alone.
        for (const char* w : kWords)
            if (starts_with(decl, std::string(w) + " ")) {
                decl = decl.substr(std::strlen(w) + 1);
                again = true;
            }
    }
    return decl;
}

// The end of the "<...>" that opens `s`.
size_t closing_angle(const std::string& s) {
    // Counts nesting so that inner brackets do not end the search: in "<A<B>> c" the '>' at 4
    // lowers the depth to 1 and the one at 5 to 0, so 5 is returned. npos means the brackets never
    // balance.
    int depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '<') ++depth;
        if (s[i] == '>' && --depth == 0) return i;
    }
    return std::string::npos;
}

// The type of a field or record component declaration: "T name;".
std::string declared_type(const std::string& decl) {
    std::string d = without_modifiers(decl);
    if (!d.empty() && d.back() == ';') d.pop_back();
    // The name follows the last space. Earlier spaces may belong to the type, as in
    // "java.util.Map<K, V> map;", which gives "java.util.Map<K, V>".
    return d.substr(0, d.rfind(' '));
}

// A method declaration in krelx's method form: "<T...> result (params)",
// and " throws ..." when the signature has thrown types (otherwise javap
// shows the Exceptions attribute's). A constructor's result is void.
std::string method_form(const std::string& decl, bool signature_throws) {
    std::string d = without_modifiers(decl);
    std::string type_parameters;
    if (starts_with(d, "<")) {
        size_t close = closing_angle(d);
        type_parameters = d.substr(0, close + 1) + " ";
        // Skips the '>' and the space after it, so d starts at the result type or at a
        // constructor's name.
        d = d.substr(close + 2);
    }
    size_t open = d.find('('), close = d.find(')', open);
    std::string head = d.substr(0, open);
    // The head is "result name", cut at its last space because the result may contain spaces
    // itself. A constructor has a name and no result, so its head has no space and "void" stands
    // in, as in its descriptor.
    std::string result = head.find(' ') == std::string::npos ? "void" : head.substr(0, head.rfind(' '));
    // "<T> java.util.List<T> of(T...);" becomes "<T> java.util.List<T> (T[])". A varargs parameter
    // is stored in the signature as an array, hence the change from "..." to "[]".
    std::string form =
        type_parameters + result + " (" + replaced(d.substr(open + 1, close - open - 1), "...", "[]") + ")";
    std::string tail = d.substr(close + 1);
    if (!tail.empty() && tail.back() == ';') tail.pop_back();
    if (signature_throws) form += dotted(tail);
    return form;
}

// The class header line in krelx's class form.
std::string class_form(const std::string& header) {
    std::string d = without_modifiers(header);
    // Has to be determined before the next line removes the keyword.
    bool is_interface = starts_with(d, "interface ");
    d = d.substr(d.find(' ') + 1);  // the keyword
    // The name ends at its type parameters or at the space before "extends" or "implements",
    // whichever comes first.
    size_t name_end = d.find_first_of("< ");
    std::string rest = name_end == std::string::npos ? "" : d.substr(name_end);
    std::string type_parameters;
    if (starts_with(rest, "<")) {
        size_t close = closing_angle(rest);
        type_parameters = rest.substr(0, close + 1) + " ";
        rest = rest.substr(close + 1);
    }
    // In a class file the superclass of an interface is java.lang.Object and its parents are
    // stored as interfaces. "interface A<T> extends B<T>" thus becomes "<T> extends
    // java.lang.Object implements B<T>"; 9 is the length of " extends ".
    if (is_interface)
        rest = starts_with(rest, " extends ") ? " extends java.lang.Object implements " + rest.substr(9)
                                              : " extends java.lang.Object";
    // Drops the space that separated the name or type parameters from what follows. The rest must
    // hold at least that space, because substr(1) throws on an empty string.
    return type_parameters + rest.substr(1);
}

// One Signature attribute: its index and text, the form word and the source.
struct SignatureUse {
    unsigned index;
    std::string text, form, source;
    // The text is left out of the ordering because the index already determines it within one
    // pool. Differences in text are caught by describe, which the test compares.
    bool operator<(const SignatureUse& o) const {
        return std::tie(index, form, source) < std::tie(o.index, o.form, o.source);
    }
    bool operator==(const SignatureUse& o) const {
        return index == o.index && text == o.text && form == o.form && source == o.source;
    }
};

// Joins the four fields into one string, so that a failed comparison prints readable text and
// covers index, text, form and source at once.
std::string describe(const SignatureUse& s) {
    return "#" + std::to_string(s.index) + "=" + s.text + " | " + s.form + ": " + s.source;
}

// One LocalVariableTypeTable row. The range is kept as start and end; javap gives a length
// instead, which javap_view converts.
struct LocalType {
    unsigned start, end, slot;
    std::string name, signature;
    bool operator<(const LocalType& o) const {
        return std::tie(start, end, slot, name, signature) < std::tie(o.start, o.end, o.slot, o.name, o.signature);
    }
    // Equality can be derived from the ordering because operator< looks at all five fields.
    bool operator==(const LocalType& o) const { return !(*this < o) && !(o < *this); }
};

// A record component. The attribute names keep their listing order, and the vector comparison is
// sensitive to it.
struct Component {
    std::string name, descriptor, type;
    std::vector<std::string> attributes;
    bool operator==(const Component& o) const {
        return name == o.name && descriptor == o.descriptor && type == o.type && attributes == o.attributes;
    }
};

// One MethodParameters attribute: "name flags..." per parameter.
using Parameters = std::vector<std::string>;

// The common form into which javap_view and krelx_view turn their texts, so that the test can
// compare the two field by field.
struct View {
    std::vector<SignatureUse> signatures;
    std::vector<LocalType> locals;
    std::vector<Component> components;
    std::vector<Parameters> parameters;
};

const std::regex kSignatureLine(R"(^\s*Signature: #(\d+)\s+// (.*)$)");
// The columns are start, length, slot, name and signature. The heading has no digits in front and
// does not match, and neither does the line after the last row, which ends the table.
const std::regex kJavapLocal(R"(^\s+(\d+)\s+(\d+)\s+(\d+)\s+(\S+)\s+(\S+)$)");

// Reads the text line by line while tracking two things: the part of the output it is in, and the
// latest declaration, to which a following Signature line belongs.
View javap_view(const std::vector<std::string>& lines) {
    View v;
    // HEADER lasts until "{", MEMBERS until "}", and CLASS covers the class attributes after that.
    // RECORD runs from "Record:" to the next line that is not indented.
    enum { HEADER, MEMBERS, RECORD, CLASS } where = HEADER;
    std::string owner;  // the declaration the Signature lines belong to
    bool owner_is_method = false;
    Parameters* params = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        size_t indent = indent_of(line);
        std::smatch m;
        if (line == "{")
            where = MEMBERS;
        else if (line == "}")
            where = CLASS;
        else if (line == "Record:")
            where = RECORD;
        else if (where == RECORD && indent == 0 && !line.empty())
            where = CLASS;
        // Parameter rows sit at indent 6. Another indent or a further "Name" heading ends the
        // list, and that line then goes through the checks below as usual.
        if (params != nullptr && !(indent == 6 && line.find("Name  ") == std::string::npos)) params = nullptr;
        if (params != nullptr) {
            std::istringstream words(line);
            // Rejoining the words with single spaces removes the column padding, giving "x final"
            // in the form krelx_view builds.
            std::string word, row;
            while (words >> word) row += (row.empty() ? "" : " ") + word;
            params->push_back(row);
            continue;
        }
        // Declarations stand at indent 2 and end in a semicolon. The indent is tested first, so
        // back() is not called on an empty line.
        if ((where == MEMBERS || where == RECORD) && indent == 2 && line.back() == ';') {
            owner = line.substr(2);
            owner_is_method = owner.find('(') != std::string::npos;
            if (where == RECORD) {
                Component c;
                std::string d = owner.substr(0, owner.size() - 1);
                // The name of "T name;" follows the last space. The descriptor and attributes come
                // on later lines and are filled in there.
                c.name = d.substr(d.rfind(' ') + 1);
                v.components.push_back(c);
            }
        }
        if (where == RECORD && indent == 4 && !v.components.empty()) {
            // Lines at indent 4 describe the latest component. The label before the colon is
            // either "descriptor" or, if it is a single word, the name of an attribute.
            std::string word = line.substr(4, line.find(':') - 4);
            if (word == "descriptor")
                v.components.back().descriptor = line.substr(line.find(':') + 2);
            else if (line.find(':') != std::string::npos && word.find(' ') == std::string::npos)
                v.components.back().attributes.push_back(word);
        }
        if (line == "    MethodParameters:") {
            v.parameters.emplace_back();
            // The pointer stays valid because it is reset before another element is added: the
            // next "MethodParameters:" line has indent 4, which ends the current list first.
            params = &v.parameters.back();
            ++i;  // the "Name Flags" heading
            continue;
        }
        if (line == "      LocalVariableTypeTable:") {
            // Two lines are skipped, the table's name and its column heading.
            for (i += 2; i < lines.size() && std::regex_match(lines[i], m, kJavapLocal); ++i) {
                unsigned start = std::stoul(m[1]);
                // javap gives a length, krelx an end: start 3 with length 7 is stored as the range
                // 3 to 10.
                v.locals.push_back({start, start + static_cast<unsigned>(std::stoul(m[2])),
                                    static_cast<unsigned>(std::stoul(m[3])), m[4], javap_unescape(m[5])});
            }
            // The loop stopped on the first line after the table; stepping back lets the outer
            // loop look at it.
            --i;
            continue;
        }
        if (std::regex_match(line, m, kSignatureLine)) {
            SignatureUse s{static_cast<unsigned>(std::stoul(m[1])), javap_unescape(m[2]), "", ""};
            // An unindented Signature line belongs to the class itself, whose declaration is taken
            // from the second line of the text.
            if (indent == 0) {
                s.form = "Class";
                s.source = class_form(lines[1]);
            } else if (owner_is_method && where == MEMBERS) {
                s.form = "Method";
                // In a method signature '^' introduces a thrown type. Without one, the throws
                // clause is left out of the expected form.
                s.source = method_form(owner, s.text.find('^') != std::string::npos);
            } else {
                s.form = "Type";
                s.source = declared_type(owner);
            }
            v.signatures.push_back(s);
        }
    }
    // Done last because the descriptor is read after the component is created. The type comes from
    // the descriptor, so it is the erased type and not the generic one.
    for (Component& c : v.components) c.type = java_type(c.descriptor);
    return v;
}

// krelx's lines; every pool index is checked to name a Utf8 entry with the
// text shown beside it, in javap's pool.
View krelx_view(const std::vector<std::string>& lines, const JavapClass& pool) {
    static const std::regex header(R"(^\s*\d+\) (\w+)$)");
    // The indent limit tells attributes of the class from those of members and components, which
    // sit deeper.
    static const std::regex class_header(R"(^ {0,3}\d+\) (\w+)$)");
    static const std::regex reference(R"(^\s+#(\d+)=(.*)$)");
    static const std::regex form(R"(^\s+(Class|Method|Type|Unparsed): (.*)$)");
    static const std::regex local(
        R"(^\s+\d+\) Pc=(\d+)-(\d+), Name=#(\d+)=(.*), Signature=#(\d+)=(.*), Index=(\d+), Type=(.*)$)");
    static const std::regex component(R"(^ {6} {0,2}\d+\) Name=#(\d+)=(.*), Descriptor=#(\d+)=(.*), Type=(.*)$)");
    static const std::regex component_attribute(R"(^ {9}\d+\) (\w+)$)");
    // The text after the index is optional, as a parameter without a name has index 0. The last
    // group takes the flag words with their leading space.
    static const std::regex parameter(R"(^\s+\d+\) Name=#(\d+)(=(.*))?, Flags=0x([0-9A-F]{4})(.*)$)");
    // Uses EXPECT, so a mismatch is reported and reading goes on with the next row.
    auto check_utf8 = [&](const std::string& index, const std::string& text) {
        const JavapPoolEntry* e = javap_entry(pool, static_cast<unsigned>(std::stoul(index)));
        EXPECT_TRUE(e != nullptr && e->kind == "Utf8" && e->value == text) << "#" << index << "=" << text;
    };
    View v;
    bool in_record = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m, r, f;
        if (!std::regex_match(lines[i], m, header)) {
            // Component rows have text after the name and so fail the header pattern; they are
            // recognised here, and just inside a Record attribute.
            if (in_record && std::regex_match(lines[i], m, component)) {
                check_utf8(m[1], m[2]);
                check_utf8(m[3], m[4]);
                v.components.push_back({m[2], m[4], m[5], {}});
            }
            continue;
        }
        const std::string name = m[1];
        // Only a header at class level changes this, so a component's own attributes do not end
        // the Record, while the next class attribute does.
        if (std::regex_match(lines[i], class_header)) in_record = name == "Record";
        if (in_record && std::regex_match(lines[i], component_attribute) && !v.components.empty())
            v.components.back().attributes.push_back(name);
        // A Signature header is followed by its reference line and its source line. Both must
        // match before the entry is stored; otherwise the counts differ in the test.
        if (name == "Signature" && i + 2 < lines.size() && std::regex_match(lines[i + 1], r, reference) &&
            std::regex_match(lines[i + 2], f, form)) {
            check_utf8(r[1], r[2]);
            v.signatures.push_back({static_cast<unsigned>(std::stoul(r[1])), r[2], f[1], f[2]});
        }
        // The condition on the name makes this loop do nothing for other attributes. For a
        // matching one, it consumes rows by moving i itself.
        for (; name == "LocalVariableTypeTable" && i + 1 < lines.size() && std::regex_match(lines[i + 1], r, local);
             ++i) {
            check_utf8(r[3], r[4]);
            check_utf8(r[5], r[6]);
            v.locals.push_back({static_cast<unsigned>(std::stoul(r[1])), static_cast<unsigned>(std::stoul(r[2])),
                                static_cast<unsigned>(std::stoul(r[7])), r[4], r[6]});
        }
        if (name == "MethodParameters") {
            Parameters p;
            for (; i + 1 < lines.size() && std::regex_match(lines[i + 1], r, parameter); ++i) {
                if (r[1] != "0") check_utf8(r[1], r[3]);
                // javap's words for the flags, and the bits they stand for.
                unsigned bits = static_cast<unsigned>(std::stoul(r[4], nullptr, 16));
                std::string words = r[5];
                // Rebuilds the flag bits from the words: " final mandated" gives 0x0010 | 0x8000 =
                // 0x8010. A bit that has no word shown, or a word without its bit, fails the
                // comparison.
                unsigned named = (words.find(" final") != std::string::npos ? 0x0010u : 0u) |
                                 (words.find(" synthetic") != std::string::npos ? 0x1000u : 0u) |
                                 (words.find(" mandated") != std::string::npos ? 0x8000u : 0u);
                EXPECT_EQ(bits, named) << lines[i + 1];
                // The words still start with a space, so "x" and " final" join to "x final". A
                // nameless parameter gets the text javap prints for it.
                p.push_back((r[1] == "0" ? std::string("<no name>") : std::string(r[3])) + words);
            }
            v.parameters.push_back(p);
        }
    }
    return v;
}

// Works on a copy. Comparing sorted lists ignores the order in which the two tools list members,
// but duplicates still count.
template <typename T>
std::vector<T> sorted(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST(JavapSignatures, FixturesMatchJavap) {
    std::vector<std::string> names = fixture_names();
    ASSERT_FALSE(names.empty());
    bool saw_record = false, saw_parameters = false, saw_locals = false;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string path = source_path(kDir + "classes/" + name + ".class");
        std::vector<uint8_t> javap_bytes = read_file(source_path(kDir + "javap/" + name + ".txt"));
        std::string javap_text(javap_bytes.begin(), javap_bytes.end());
        RunResult run = run_krelx_binary({path});
        ASSERT_EQ(run.status, kKrelxListed);
        JavapClass pool = read_javap(javap_text);
        View expected = javap_view(split_lines(javap_text));
        View actual = krelx_view(split_lines(run.out), pool);

        // Sizes are compared first, and the loop then stops at the shorter list, so a missing
        // entry is reported without reading past the end.
        std::vector<SignatureUse> e = sorted(expected.signatures), a = sorted(actual.signatures);
        EXPECT_EQ(a.size(), e.size());
        for (size_t i = 0; i < std::min(a.size(), e.size()); ++i) EXPECT_EQ(describe(a[i]), describe(e[i]));
        EXPECT_TRUE(sorted(actual.locals) == sorted(expected.locals));
        // Components are compared unsorted, since their order is part of the record's declaration.
        EXPECT_EQ(actual.components.size(), expected.components.size());
        for (size_t i = 0; i < std::min(actual.components.size(), expected.components.size()); ++i) {
            EXPECT_EQ(actual.components[i].name, expected.components[i].name);
            EXPECT_EQ(actual.components[i].descriptor, expected.components[i].descriptor);
            EXPECT_EQ(actual.components[i].type, expected.components[i].type);
            EXPECT_EQ(actual.components[i].attributes, expected.components[i].attributes);
        }
        EXPECT_EQ(sorted(actual.parameters), sorted(expected.parameters));
        // These flags come from javap's view, so the final check fails if no fixture holds one of
        // the attributes and the comparisons above had nothing to compare.
        saw_record = saw_record || !expected.components.empty();
        saw_parameters = saw_parameters || !expected.parameters.empty();
        saw_locals = saw_locals || !expected.locals.empty();
    }
    EXPECT_TRUE(saw_record && saw_parameters && saw_locals) << "the fixtures hold every attribute";
}

// The source form of local variables' signatures, which javap does not give:
// worked out by hand from the fixture's source.
TEST(JavapSignatures, LocalVariableTypes) {
    RunResult run = run_krelx_binary({source_path(kDir + "classes/SigGenerics.class")});
    ASSERT_EQ(run.status, kKrelxListed);
    // Used with regex_search, so the row's indentation need not be matched.
    static const std::regex row(R"(\d+\) Pc=\d+-\d+, Name=#\d+=(\S+), Signature=#\d+=(\S+), Index=\d+, Type=(.*)$)");
    // The signature is part of the key because one name, such as "list", occurs with different
    // types in different methods.
    std::map<std::string, std::vector<std::string>> shown;  // "name signature" -> the types shown
    for (const std::string& line : split_lines(run.out)) {
        std::smatch m;
        if (std::regex_search(line, m, row)) shown[m[1].str() + " " + m[2].str()].push_back(m[3]);
    }
    // In the stored signatures '+' stands for "? extends", '-' for "? super", '[' for an array and
    // "TX;" for the type variable X.
    const struct {
        const char* local;  // name and stored signature
        const char* type;
    } cases[] = {
        {"list Ljava/util/List<TX;>;", "java.util.List<X>"},
        {"list Ljava/util/List<TT;>;", "java.util.List<T>"},
        {"byName Ljava/util/Map<Ljava/lang/String;[TX;>;", "java.util.Map<java.lang.String, X[]>"},
        {"nested Ljava/util/List<+Ljava/util/List<-TX;>;>;", "java.util.List<? extends java.util.List<? super X>>"},
        {"seed TX;", "X"},
        {"items Ljava/util/Collection<+TT;>;", "java.util.Collection<? extends T>"},
        {"a [TT;", "T[]"},
        {"m Ljava/util/Map<Ljava/lang/String;+Ljava/lang/Number;>;",
         "java.util.Map<java.lang.String, ? extends java.lang.Number>"},
        {"this LSigGenerics<TK;TV;>;", "SigGenerics<K, V>"},
    };
    for (const auto& c : cases) {
        // Indexing creates an empty list for a local that was not shown, which the next check
        // reports by name.
        const std::vector<std::string>& types = shown[c.local];
        EXPECT_FALSE(types.empty()) << c.local;
        // The same name and signature can occur in more than one row, and each of them must show
        // the expected type.
        for (const std::string& t : types) EXPECT_EQ(t, c.type) << c.local;
    }
}
