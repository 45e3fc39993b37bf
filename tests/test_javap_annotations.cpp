// The annotation attributes as krelx lists them, against javap's view of the
// same class files (tests/fixtures/attrs, the Annot* fixtures) and against
// attributes assembled by hand.
//
// The cross-check reads every annotation attribute from both texts into one
// plain form per attribute (each annotation with its type's pool index and
// type name, each element's name index and name, each value's tag, pool
// indexes and value; each type annotation's target type, target numbers and
// type path; each parameter's place) and compares the two collections of a
// class. javap's side takes the indexes and tags from its raw lines
// ("#77(#78=I#79): FIELD, location=[ARRAY]") and the values from its pool;
// krelx's side is read back from the listing's source form.
#include <gtest/gtest.h>

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "class_builder.h"
#include "classfile/parser.h"
#include "javap_reader.h"
#include "listing/listing.h"
#include "test_support.h"
#include "text_lines.h"

namespace {

// The trailing slash matters, since "classes/" and "javap/" are appended directly. A fixture is a
// pair sharing one stem, classes/X.class and javap/X.txt.
const std::string kAttrs = "tests/fixtures/attrs/";

const char* const kAnnotationAttributes[] = {
    "RuntimeVisibleAnnotations",
    "RuntimeInvisibleAnnotations",
    "RuntimeVisibleParameterAnnotations",
    "RuntimeInvisibleParameterAnnotations",
    "RuntimeVisibleTypeAnnotations",
    "RuntimeInvisibleTypeAnnotations",
    "AnnotationDefault",
};

bool is_annotation_attribute(const std::string& name) {
    // The whole name must match. On a prefix match, other headings that merely start alike would
    // be read as annotations.
    for (const char* a : kAnnotationAttributes)
        if (name == a) return true;
    return false;
}

std::string hex_bits_of_float(float f) {
    // Floats are compared by their bits, so 0.0 and -0.0 stay apart and a NaN equals itself. Eight
    // upper-case digits are the form that ListedSide copies straight out of
    // Float.intBitsToFloat(0x...); 0.1f gives 3DCCCCCD.
    uint32_t b;
    std::memcpy(&b, &f, 4);
    char s[16];
    std::snprintf(s, sizeof s, "%08X", b);
    return s;
}

std::string hex_bits_of_double(double d) {
    // As for float, with sixteen digits, to line up with the digits inside
    // Double.longBitsToDouble(0x...). 3.0 gives 4008000000000000.
    uint64_t b;
    std::memcpy(&b, &d, 8);
    char s[24];
    std::snprintf(s, sizeof s, "%016llX", static_cast<unsigned long long>(b));
    return s;
}

// A code unit as UTF-8 (a lone surrogate as its three-byte form).
void append_utf8(std::string& out, uint32_t c) {
    // Shifts bind tighter than |, so 0xC0 | c >> 6 needs no brackets. For c = 0xE9 the second
    // branch gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9. A surrogate falls in the three-byte branch:
    // 0xD800 becomes ED A0 80.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// ---------------------------------------------------------------------------
// javap's side.

struct JavapSide {
    // A cursor over one line of javap's text. Both references belong to the caller and must
    // outlive the reader. The methods share pos and move it forward, so they have to be called in
    // the order the text is written.
    const JavapClass& c;
    const std::string& s;
    size_t pos = 0;

    // Past the end this gives '\0', which is neither a digit nor a mark the parser eats, so eat()
    // fails and number scans stop there.
    char peek() const { return pos < s.size() ? s[pos] : '\0'; }
    bool eat(char ch) {
        // On a mismatch nothing is consumed. Callers ignore the result where a mark may be absent,
        // such as the comma after the last element.
        if (peek() != ch) return false;
        ++pos;
        return true;
    }
    unsigned index() {
        // The '#' is optional, and without digits the result is 0. No error is recorded on this
        // side: a misread line turns up as a plain form that finds no equal in krelx's.
        eat('#');
        unsigned v = 0;
        while (std::isdigit(static_cast<unsigned char>(peek()))) v = v * 10 + static_cast<unsigned>(s[pos++] - '0');
        return v;
    }
    std::string pool_value(unsigned i) const {
        const JavapPoolEntry* e = javap_entry(c, i);
        // An index without an entry gives a marker text, so the comparison reports a difference
        // and the test does not dereference null.
        return e ? e->value : "<none>";
    }
    // The descriptor at that index goes through java_type because krelx lists types in source
    // form, and the two plain forms are compared as strings.
    std::string type_of(unsigned i) const { return java_type(javap_text(c, i)); }

    // "#91(#174=B#79,...)"
    std::string annotation() {
        // For "#91(#174=B#79)", with 174 naming v and 79 holding 5, the result is
        // "@91=T(174=v=B79=5;)", where T is the type's source form. Every element ends in ';', the
        // last one too; ListedSide::annotation must build exactly the same string.
        unsigned type = index();
        std::string out = "@" + std::to_string(type) + "=" + type_of(type) + "(";
        eat('(');
        // The bound on pos ends the loop when the closing bracket is missing. Each pass moves
        // forward, since value() takes at least the tag character.
        while (peek() != ')' && pos < s.size()) {
            unsigned name = index();
            eat('=');
            out += std::to_string(name) + "=" + javap_text(c, name) + "=" + value() + ";";
            eat(',');
        }
        eat(')');
        return out + ")";
    }

    std::string value() {
        char tag = s[pos++];
        if (tag == '@') return annotation();
        if (tag == '[') {
            std::string out = "[";
            while (peek() != ']' && pos < s.size()) {
                out += value() + ";";
                eat(',');
            }
            eat(']');
            return out + "]";
        }
        unsigned i = index();
        std::string head = std::string(1, tag) + std::to_string(i);
        switch (tag) {
            case 'e': {
                eat('.');
                unsigned name = index();
                return head + "." + std::to_string(name) + "=" + type_of(i) + "." + javap_text(c, name);
            }
            case 'c': return head + "=" + type_of(i);
            case 's': return head + "=" + javap_text(c, i);
            case 'J': return head + "=" + javap_long_text(pool_value(i));
            case 'F': {
                std::string v = pool_value(i);
                return head + "=" + hex_bits_of_float(std::strtof(v.substr(0, v.size() - 1).c_str(), nullptr));
            }
            case 'D': {
                std::string v = pool_value(i);
                return head + "=" + hex_bits_of_double(std::strtod(v.substr(0, v.size() - 1).c_str(), nullptr));
            }
            default:  // B C I S Z: the Integer's value
                return head + "=" + pool_value(i);
        }
    }
};

// javap's names of the target types, and the plain form of a target: the
// name, then every number of its target_info in order, then the path.
std::string javap_target(const std::string& text) {
    // "CAST, offset=92, type_index=1, location=[ARRAY]" becomes "CAST 92 1 [ARRAY]". A target
    // without a comma, such as "FIELD", is all name.
    std::string name = text.substr(0, text.find(','));
    std::string numbers;
    size_t location = text.find("location=");
    // Cutting at the path keeps its digits out of the numbers: the 1 of TYPE_ARGUMENT(1) belongs
    // to the path text. Without a location, find gives npos and substr keeps the whole text.
    std::string info = text.substr(0, location);
    // Labels are dropped and each run of digits is kept, so javap's wording inside the target may
    // differ from krelx's as long as the numbers and their order agree.
    for (size_t k = name.size(); k < info.size();) {
        if (std::isdigit(static_cast<unsigned char>(info[k]))) {
            size_t e = k;
            while (e < info.size() && std::isdigit(static_cast<unsigned char>(info[e]))) ++e;
            numbers += " " + info.substr(k, e - k);
            k = e;
        } else {
            ++k;
        }
    }
    // The 9 is the length of "location=". A missing path is written as "[]", as listed_target
    // does, so that both sides agree on an annotation without one.
    std::string path = location == std::string::npos ? "[]" : text.substr(location + 9);
    return name + numbers + " " + path;
}

// Every annotation attribute javap shows for the class, each in the plain form.
std::multiset<std::string> javap_annotations(const JavapClass& c, const std::string& text) {
    // A multiset, because the plain form does not say which member holds the attribute: two
    // methods with the same annotations give equal strings, and both have to be counted.
    std::multiset<std::string> found;
    std::vector<std::string> lines = split_lines(text);
    for (size_t k = 0; k < lines.size(); ++k) {
        std::string head = trim(lines[k]);
        // The heading must be the name followed by a colon and nothing else. That passes over the
        // constant pool's lines, which show the same names after an index and a kind.
        if (head.empty() || head.back() != ':' || !is_annotation_attribute(head.substr(0, head.size() - 1))) continue;
        std::string plain = head.substr(0, head.size() - 1) + "\n";
        size_t indent = indent_of(lines[k]);
        // Zero means not known yet; the first numbered entry of the attribute sets it.
        size_t entry_indent = 0;
        // The attribute reaches as far as the lines are indented deeper than its heading; a blank
        // line ends it too.
        for (++k; k < lines.size() && indent_of(lines[k]) > indent && !trim(lines[k]).empty(); ++k) {
            std::string line = trim(lines[k]);
            if (line.rfind("parameter ", 0) == 0) {
                // "parameter " has 10 characters and the line ends in a colon, so size - 11 leaves
                // the number: "parameter 0:" becomes "P0". A parameter without annotations still
                // leaves its P line, which is how the count of parameters gets compared.
                plain += "P" + line.substr(10, line.size() - 11) + "\n";
                continue;
            }
            if (line.rfind("default_value: ", 0) == 0) {
                // Starts after "default_value: ", which is 15 characters long. What follows is a
                // bare value, without an entry number or an annotation around it.
                JavapSide side{c, line, 15};
                plain += side.value() + "\n";
                continue;
            }
            // An entry reads "0: #77(...)". colon + 2 skips the colon and the blank and puts the
            // cursor on the '#'.
            size_t colon = line.find(": #");
            if (colon == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
            if (entry_indent == 0) entry_indent = indent_of(lines[k]);
            if (indent_of(lines[k]) != entry_indent) continue;  // a decoded line
            JavapSide side{c, line, colon + 2};
            std::string annotation = side.annotation();
            // Only type annotations have text after the closing bracket. javap writes the target
            // last, but it is put first here because krelx lists it first.
            if (side.pos < line.size() && line.compare(side.pos, 2, ": ") == 0)
                plain += javap_target(line.substr(side.pos + 2)) + " ";
            plain += annotation + "\n";
        }
        // The inner loop stopped on a line it did not take, and the outer ++k would skip it. That
        // line can be the heading of the next attribute.
        --k;
        found.insert(plain);
    }
    return found;
}

// ---------------------------------------------------------------------------
// krelx's side: the listing read back.

struct ListedSide {
    // A cursor over one line of krelx's listing, building the same strings as JavapSide. Here the
    // layout is checked: a missing '#', ':' or '@' goes into error, where a later one replaces an
    // earlier, and the loops over elements stop once it is set.
    const std::string& s;
    size_t pos = 0;
    std::string error;

    char peek() const { return pos < s.size() ? s[pos] : '\0'; }
    bool eat(char ch) {
        if (peek() != ch) return false;
        ++pos;
        return true;
    }
    // compare() clips at the end of the text, so a remainder shorter than the word is unequal and
    // nothing is read past the end.
    bool at(const char* text) const { return s.compare(pos, std::strlen(text), text) == 0; }
    // "#N:"
    unsigned index() {
        // Unlike on javap's side, both marks are required. The number read so far is returned even
        // after an error; the caller finds the error afterwards.
        if (!eat('#')) error = "no index at " + s.substr(pos);
        unsigned v = 0;
        while (std::isdigit(static_cast<unsigned char>(peek()))) v = v * 10 + static_cast<unsigned>(s[pos++] - '0');
        if (!eat(':')) error = "no ':' at " + s.substr(pos);
        return v;
    }
    // Up to one of `stops`.
    std::string until(const char* stops) {
        // The stop character is left for the caller to eat. If none is found, the rest of the line
        // is taken and pos stands at its end.
        size_t e = pos;
        while (e < s.size() && std::strchr(stops, s[e]) == nullptr) ++e;
        std::string t = s.substr(pos, e - pos);
        pos = e;
        return t;
    }

    std::string annotation() {
        // "#5:@p.A(#6:v=#7:5)" becomes "@5=p.A(6=v=I7=5;)".
        unsigned type = index();
        if (!eat('@')) error = "no '@' at " + s.substr(pos);
        // krelx leaves out the brackets of an annotation without elements, so the name may end at
        // the ',', '}' or ')' of whatever surrounds it. The "(" and ")" are added to the result in
        // both cases, as JavapSide does.
        std::string out = "@" + std::to_string(type) + "=" + until("(),}") + "(";
        if (eat('(')) {
            while (peek() != ')' && pos < s.size() && error.empty()) {
                unsigned name = index();
                std::string n = until("=");
                eat('=');
                out += std::to_string(name) + "=" + n + "=" + value() + ";";
                if (eat(',')) eat(' ');
            }
            eat(')');
        }
        return out + ")";
    }

    // A quoted text back to UTF-8.
    std::string quoted() {
        std::string out;
        eat('"');
        while (pos < s.size() && s[pos] != '"') {
            char ch = s[pos++];
            if (ch != '\\') {
                out += ch;
                continue;
            }
            char e = s[pos++];
            if (e == 'n')
                out += '\n';
            else if (e == 't')
                out += '\t';
            else if (e == 'r')
                out += '\r';
            else if (e == 'u') {
                uint32_t unit = static_cast<uint32_t>(std::stoul(s.substr(pos, 4), nullptr, 16));
                pos += 4;
                if (unit >= 0xD800 && unit < 0xDC00 && s.compare(pos, 2, "\\u") == 0) {
                    uint32_t low = static_cast<uint32_t>(std::stoul(s.substr(pos + 2, 4), nullptr, 16));
                    pos += 6;
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
                append_utf8(out, unit);
            } else if (e == 'x') {
                out += static_cast<char>(std::stoul(s.substr(pos, 2), nullptr, 16));
                pos += 2;
            } else {
                out += e;  // \\ and \"
            }
        }
        eat('"');
        return out;
    }

    std::string value() {
        if (eat('{')) {
            std::string out = "[";
            while (peek() != '}' && pos < s.size() && error.empty()) {
                out += value() + ";";
                if (eat(',')) eat(' ');
            }
            eat('}');
            return out + "]";
        }
        size_t start = pos;
        unsigned i = index();
        if (peek() == '@') {
            pos = start;
            return annotation();
        }
        std::string head = std::to_string(i);
        if (peek() == '#') {
            unsigned name = index();
            std::string t = until(",)}");
            size_t dot = t.rfind('.');
            return "e" + head + "." + std::to_string(name) + "=" + t.substr(0, dot) + "." + t.substr(dot + 1);
        }
        if (peek() == '"') return "s" + head + "=" + quoted();
        if (peek() == '\'') {
            ++pos;
            uint32_t unit;
            if (eat('\\')) {
                char e = s[pos++];
                static const std::map<char, uint32_t> named = {{'b', 8},  {'t', 9},   {'n', 10}, {'f', 12},
                                                               {'r', 13}, {'\'', 39}, {'\\', 92}};
                if (e == 'u') {
                    unit = static_cast<uint32_t>(std::stoul(s.substr(pos, 4), nullptr, 16));
                    pos += 4;
                } else {
                    unit = named.count(e) ? named.at(e) : 0xFFFFFFFF;
                }
            } else {
                unit = static_cast<unsigned char>(s[pos++]);
            }
            eat('\'');
            return "C" + head + "=" + std::to_string(unit);
        }
        // A cast or a call holds a ')' of its own.
        std::string t;
        const bool cast = peek() == '(';
        if (cast || at("Float.intBitsToFloat(") || at("Double.longBitsToDouble(")) {
            t = until(")");
            eat(')');
            t += ")";
            if (cast) t += until(",)}");
        } else {
            t = until(",)}");
        }
        auto ends = [&](const std::string& suffix) {
            return t.size() >= suffix.size() && t.compare(t.size() - suffix.size(), suffix.size(), suffix) == 0;
        };
        if (ends(".class")) return "c" + head + "=" + t.substr(0, t.size() - 6);
        if (t == "true" || t == "false") return "Z" + head + "=" + (t == "true" ? "1" : "0");
        if (t.rfind("(byte)", 0) == 0) return "B" + head + "=" + t.substr(6);
        if (t.rfind("(short)", 0) == 0) return "S" + head + "=" + t.substr(7);
        static const std::map<std::string, std::string> named = {{"Float.NaN", "FNaN"},
                                                                 {"Float.POSITIVE_INFINITY", "FInfinity"},
                                                                 {"Float.NEGATIVE_INFINITY", "F-Infinity"},
                                                                 {"Double.NaN", "DNaN"},
                                                                 {"Double.POSITIVE_INFINITY", "DInfinity"},
                                                                 {"Double.NEGATIVE_INFINITY", "D-Infinity"}};
        if (t.rfind("Float.intBitsToFloat(0x", 0) == 0) return "F" + head + "=" + t.substr(23, 8);
        if (t.rfind("Double.longBitsToDouble(0x", 0) == 0) return "D" + head + "=" + t.substr(26, 16);
        if (named.count(t)) {
            std::string n = named.at(t);
            if (n[0] == 'F') return "F" + head + "=" + hex_bits_of_float(std::strtof(n.c_str() + 1, nullptr));
            return "D" + head + "=" + hex_bits_of_double(std::strtod(n.c_str() + 1, nullptr));
        }
        if (ends("L")) return "J" + head + "=" + t.substr(0, t.size() - 1);
        if (ends("f")) return "F" + head + "=" + hex_bits_of_float(std::strtof(t.c_str(), nullptr));
        if (t.find_first_of(".e") != std::string::npos)
            return "D" + head + "=" + hex_bits_of_double(std::strtod(t.c_str(), nullptr));
        return "I" + head + "=" + t;
    }
};

// krelx's words for the targets, as the format names them.
struct TargetWords {
    const char* words;
    const char* name;
};
// The left column is what listed_target leaves of a target: its words without numbers, field
// labels or repeats. It is matched whole, so "cast at pc type argument" needs the last two words
// as well. "extends" and "implements" share one name and differ by their number. The coverage test
// requires every name on the right to appear in the fixtures.
constexpr TargetWords kTargetWords[] = {
    {"class type parameter", "CLASS_TYPE_PARAMETER"},
    {"method type parameter", "METHOD_TYPE_PARAMETER"},
    {"extends", "CLASS_EXTENDS"},
    {"implements", "CLASS_EXTENDS"},
    {"class type parameter bound", "CLASS_TYPE_PARAMETER_BOUND"},
    {"method type parameter bound", "METHOD_TYPE_PARAMETER_BOUND"},
    {"field", "FIELD"},
    {"return", "METHOD_RETURN"},
    {"receiver", "METHOD_RECEIVER"},
    {"formal parameter", "METHOD_FORMAL_PARAMETER"},
    {"throws", "THROWS"},
    {"local variable", "LOCAL_VARIABLE"},
    {"resource variable", "RESOURCE_VARIABLE"},
    {"catch", "EXCEPTION_PARAMETER"},
    {"instanceof at pc", "INSTANCEOF"},
    {"new at pc", "NEW"},
    {"constructor reference at pc", "CONSTRUCTOR_REFERENCE"},
    {"method reference at pc", "METHOD_REFERENCE"},
    {"cast at pc type argument", "CAST"},
    {"constructor call at pc type argument", "CONSTRUCTOR_INVOCATION_TYPE_ARGUMENT"},
    {"method call at pc type argument", "METHOD_INVOCATION_TYPE_ARGUMENT"},
    {"constructor reference at pc type argument", "CONSTRUCTOR_REFERENCE_TYPE_ARGUMENT"},
    {"method reference at pc type argument", "METHOD_REFERENCE_TYPE_ARGUMENT"},
};

// "cast at pc 92, type argument 1, path [ARRAY]" in the plain form.
std::string listed_target(const std::string& text) {
    // The example gives the words "cast at pc type argument" and the numbers " 92 1", hence "CAST
    // 92 1 [ARRAY]", the same string javap_target makes.
    size_t path_at = text.find(", path ");
    std::string info = text.substr(0, path_at);
    std::string words, numbers;
    for (size_t k = 0; k < info.size();) {
        unsigned char ch = static_cast<unsigned char>(info[k]);
        size_t e = k;
        if (std::isdigit(ch)) {
            while (e < info.size() && std::isdigit(static_cast<unsigned char>(info[e]))) ++e;
            numbers += " " + info.substr(k, e - k);
        } else if (std::isalpha(ch)) {
            while (e < info.size() && std::isalpha(static_cast<unsigned char>(info[e]))) ++e;
            std::string w = info.substr(k, e - k);
            // start, length and index label the numbers of a variable's ranges and would recur
            // with each range; leaving them out lets "local variable" match whatever the number of
            // ranges. Their numbers are still kept, in the order listed.
            if (w != "start" && w != "length" && w != "index" && words.find(w + " ") == std::string::npos)
                words += w + " ";
        } else {
            // Punctuation and blanks are stepped over one at a time; without this k would not
            // move.
            ++e;
        }
        k = e;
    }
    if (!words.empty()) words.pop_back();
    // The superclass is stored as index 65535, and the listing prints just "extends". The number
    // is put back so that the form equals javap's, which shows it.
    if (words == "extends") numbers = " 65535";
    // Words missing from the table stay visible in angle brackets. No javap target is spelled so,
    // and the failure message then shows which words were not known.
    std::string name = "<" + words + ">";
    for (const TargetWords& t : kTargetWords)
        if (words == t.words) name = t.name;
    // The 7 is the length of ", path ".
    std::string path = path_at == std::string::npos ? "[]" : text.substr(path_at + 7);
    return name + numbers + " " + path;
}

std::multiset<std::string> listed_annotations(const std::string& listing, std::string& error) {
    // Equal attributes on different members have to be counted here as well, as in
    // javap_annotations.
    std::multiset<std::string> found;
    std::vector<std::string> lines = split_lines(listing);
    for (size_t k = 0; k < lines.size(); ++k) {
        std::string head = trim(lines[k]);
        size_t paren = head.find(") ");
        // A heading reads "1) RuntimeVisibleAnnotations" at whatever depth it stands, so
        // attributes of the class, its fields, its methods and their code are found alike. The
        // lines of single annotations have the number too but do not end in one of the names.
        if (paren == std::string::npos || !is_annotation_attribute(head.substr(paren + 2))) continue;
        std::string name = head.substr(paren + 2);
        std::string plain = name + "\n";
        size_t indent = indent_of(lines[k]);
        for (++k; k < lines.size() && indent_of(lines[k]) > indent; ++k) {
            std::string line = trim(lines[k]);
            if (line.rfind("Parameter ", 0) == 0) {
                // "Parameter " is 10 characters long here as well, so "Parameter 0:" becomes the
                // same "P0" as on javap's side.
                plain += "P" + line.substr(10, line.size() - 11) + "\n";
                continue;
            }
            // A default value is listed bare, without "1) " in front, so it has to be read before
            // the code below that skips the entry number.
            if (name == "AnnotationDefault") {
                ListedSide side{line, 0, {}};
                plain += side.value() + "\n";
                if (!side.error.empty()) error += side.error + "\n";
                continue;
            }
            size_t number_end = line.find(") ");
            std::string body = line.substr(number_end + 2);
            // Type annotations have their target before ": #". The search is limited to them
            // because in the other attributes the first ": #" could stand inside a string value.
            size_t open = name.find("Type") != std::string::npos ? body.find(": #") : std::string::npos;
            ListedSide side{body, open == std::string::npos ? 0 : open + 2, {}};
            std::string annotation = side.annotation();
            // Text behind the annotation means the reader and the listing disagree about the
            // layout, even if what was read looks right.
            if (side.pos != body.size()) error += "left over: " + body.substr(side.pos) + "\n";
            if (!side.error.empty()) error += side.error + "\n";
            if (open != std::string::npos) plain += listed_target(body.substr(0, open)) + " ";
            plain += annotation + "\n";
        }
        // Gives back the line that ended the attribute, which may be the next heading.
        --k;
        found.insert(plain);
    }
    return found;
}

std::vector<std::string> annotation_fixtures() {
    // Directory order is unspecified, so the names are sorted to keep the order of the tests the
    // same from run to run. A new Annot* class joins all the tests that use this list as soon as
    // its file is there, and needs its javap text beside it.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(source_path(kAttrs + "classes"))) {
        std::string name = e.path().stem().string();
        if (e.path().extension() == ".class" && name.rfind("Annot", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string krelx_listing(const std::vector<uint8_t>& bytes) {
    ParsedClass parsed(bytes, PoolKinds::Extended);
    return parsed ? list_class(parsed.model) : std::string();
}

// The parameter is a fixture's stem, from which the test derives both file names.
class AnnotationCrossCheck : public ::testing::TestWithParam<std::string> {};

TEST_P(AnnotationCrossCheck, EveryAnnotationAgreesWithJavap) {
    std::string listing = krelx_listing(read_file(source_path(kAttrs + "classes/" + GetParam() + ".class")));
    ASSERT_FALSE(listing.empty());
    std::string javap_text = file_text(source_path(kAttrs + "javap/" + GetParam() + ".txt"));
    JavapClass javap = read_javap(javap_text);
    ASSERT_TRUE(javap.error.empty()) << javap.error;
    std::string error;
    std::multiset<std::string> listed = listed_annotations(listing, error);
    std::multiset<std::string> want = javap_annotations(javap, javap_text);
    EXPECT_EQ(error, "");
    // Two empty collections would agree with each other. Searching the class file's raw bytes for
    // the attribute names gives an independent answer to whether there was anything to find, which
    // catches a javap reader that misses every heading.
    bool holds_any = false;
    std::vector<uint8_t> bytes = read_file(source_path(kAttrs + "classes/" + GetParam() + ".class"));
    for (const char* a : kAnnotationAttributes) holds_any = holds_any || holds_text(bytes, a);
    EXPECT_EQ(want.empty(), !holds_any) << "javap's attributes were not all read";
    // The two loops together demand equal counts in both directions. Comparing form by form, and
    // not the two multisets at once, makes a failure print the attribute that differs.
    for (const std::string& w : want)
        EXPECT_TRUE(listed.count(w) >= want.count(w)) << "javap shows, krelx does not:\n" << w;
    for (const std::string& l : listed)
        EXPECT_TRUE(want.count(l) >= listed.count(l)) << "krelx shows, javap does not:\n" << l;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AnnotationCrossCheck, ::testing::ValuesIn(annotation_fixtures()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string n = info.param;
                             // A googletest name may hold only letters, digits and underscores, so
                             // "AnnotUse$Inner" runs as AnnotUse_Inner. Two fixtures differing
                             // only in '$' and '_' would clash.
                             std::replace(n.begin(), n.end(), '$', '_');
                             return n;
                         });

// The fixtures hold what the cross-check is meant to cover: every target
// type, every path step, every element value tag, both retentions of each
// attribute, and parameter annotations on constructors whose counts differ
// from their descriptors.
TEST(AnnotationFixtures, CoverEveryFormTheyWereWrittenFor) {
    std::set<std::string> seen;
    for (const std::string& name : annotation_fixtures()) {
        std::string text = file_text(source_path(kAttrs + "javap/" + name + ".txt"));
        for (const std::string& raw : split_lines(text)) {
            std::string line = trim(raw);
            if (line.size() > 1 && line.back() == ':') seen.insert(line.substr(0, line.size() - 1));
            size_t at = line.find(": #");
            if (at != std::string::npos && std::isdigit(static_cast<unsigned char>(line[0]))) {
                size_t target = line.find("): ");
                if (target != std::string::npos)
                    seen.insert(line.substr(target + 3, line.find(',', target) - target - 3));
            }
            for (const char* step : {"ARRAY", "INNER_TYPE", "WILDCARD", "TYPE_ARGUMENT("})
                if (line.find("location=") != std::string::npos && line.find(step) != std::string::npos)
                    seen.insert(step);
            for (size_t k = 0; k + 1 < line.size(); ++k)
                if ((line[k] == '=' || line[k] == '[' || line[k] == ',' || line.rfind("default_value: ", 0) == 0) &&
                    std::strchr("BCDFIJSZsec@[", line[k + 1]) && (k + 2 < line.size()) &&
                    (line[k + 2] == '#' || line[k + 1] == '[' || line[k + 1] == '@'))
                    seen.insert(std::string("tag ") + line[k + 1]);
        }
    }
    for (const char* a : kAnnotationAttributes) EXPECT_TRUE(seen.count(a)) << a;
    for (const TargetWords& t : kTargetWords) EXPECT_TRUE(seen.count(t.name)) << t.name;
    for (const char* step : {"ARRAY", "INNER_TYPE", "WILDCARD", "TYPE_ARGUMENT("})
        EXPECT_TRUE(seen.count(step)) << step;
    for (char tag : std::string("BCDFIJSZsec@[")) EXPECT_TRUE(seen.count(std::string("tag ") + tag)) << tag;
    // An inner class's and an enum's constructor: javac writes fewer parameter
    // entries than the descriptor has parameters.
    for (const char* name : {"AnnotUse$Inner", "AnnotEnum"}) {
        std::string text = file_text(source_path(kAttrs + "javap/" + name + ".txt"));
        EXPECT_NE(text.find("RuntimeVisibleParameterAnnotations:"), std::string::npos) << name;
    }
}

// ---------------------------------------------------------------------------
// Hand-assembled attributes: exact lines worked out from the bytes.

const std::string kSix(6, ' ');

std::string header(unsigned number, const std::string& name) {
    char s[16];
    // The number is right-aligned to four places, so 1 gives "   1) ".
    std::snprintf(s, sizeof s, "%4u) ", number);
    return s + name + "\n";
}

// The hex dump of `data` as the listing shows it under a header at indent "":
// "XX " per byte, a two-space gap after the eighth or after the last.
std::string dump(const std::vector<uint8_t>& data) {
    // Written independently of the listing's own dump, so the expected text does not come from the
    // code under test. The single byte 00 gives "      00000000:  00 " plus two blanks and a
    // newline. Empty data gives no line at all, leaving just the heading.
    std::string out;
    for (size_t k = 0; k < data.size(); k += 16) {
        char s[32];
        std::snprintf(s, sizeof s, "      %08zX:  ", k);
        out += s;
        size_t count = std::min<size_t>(16, data.size() - k);
        for (size_t i = 0; i < count; ++i) {
            // This gap needs a ninth byte. A row of eight or fewer gets its gap after the loop, so
            // every row has exactly one.
            if (i == 8) out += "  ";
            std::snprintf(s, sizeof s, "%02X ", data[k + i]);
            out += s;
        }
        if (count <= 8) out += "  ";
        out += "\n";
    }
    return out;
}

// A class with one class attribute named `name`; the pool is filled by the
// caller first.
struct Pool {
    ClassBuilder b;
    std::string print(const char* name, const std::vector<uint8_t>& data) {
        ClassBuilder copy = b;
        uint16_t n = copy.utf8(name);
        copy.attributes = {AttrSpec{n, data, std::nullopt}};
        ParsedClass c(copy.build(), PoolKinds::Extended);
        EXPECT_TRUE(c);
        if (!c) return "<refused>";
        return capture([&](Listing& lst) { print_attribute(lst, c.model, c->attributes, 0, ""); },
                       options_for(c.model));
    }
};

TEST(AnnotationDecoding, ElementValuesOfEveryTag) {
    Pool p;
    uint16_t type = p.b.utf8("Lp/A;");
    uint16_t v = p.b.utf8("v");
    uint16_t i5 = p.b.integer(-5);
    uint16_t i2 = p.b.integer(2);
    uint16_t big = p.b.integer(0x12345);
    uint16_t jmin = p.b.long_(INT64_MIN);
    uint16_t fnan = p.b.float_bits(0x7FC00001);
    uint16_t fcanon = p.b.float_bits(0x7FC00000);
    uint16_t ftenth = p.b.float_bits(0x3DCCCCCD);  // 0.1f
    uint16_t fneg = p.b.float_bits(0xFF800000);
    uint16_t dwhole = p.b.double_(3.0);
    uint16_t dbig = p.b.double_(1e300);
    uint16_t text = p.b.utf8("a\"b\\c\n\x01");
    uint16_t enum_type = p.b.utf8("Lp/Color;");
    uint16_t red = p.b.utf8("RED");
    uint16_t vdesc = p.b.utf8("V");
    uint16_t arr = p.b.utf8("[[I");
    uint16_t bare = p.b.utf8("Ljava/lang/String");
    uint16_t two = p.b.utf8("II");
    uint16_t empty_name = p.b.utf8("[L;");
    uint16_t fname = p.b.utf8("Foo");
    auto ev = [](char tag, uint16_t index) { return Bytes().u1(static_cast<uint8_t>(tag)).u2(index); };
    struct Case {
        Bytes value;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {ev('B', i5), "#" + std::to_string(i5) + ":(byte)-5"},
        {ev('S', i2), "#" + std::to_string(i2) + ":(short)2"},
        {ev('I', big), "#" + std::to_string(big) + ":74565"},
        {ev('C', i2), "#" + std::to_string(i2) + ":'\\u0002'"},
        {ev('C', big), "#" + std::to_string(big) + ":(char)74565"},
        {ev('Z', i2), "#" + std::to_string(i2) + ":(boolean)2"},
        {ev('J', jmin), "#" + std::to_string(jmin) + ":-9223372036854775808L"},
        {ev('F', fnan), "#" + std::to_string(fnan) + ":Float.intBitsToFloat(0x7FC00001)"},
        {ev('F', fcanon), "#" + std::to_string(fcanon) + ":Float.NaN"},
        {ev('F', ftenth), "#" + std::to_string(ftenth) + ":0.1f"},
        {ev('F', fneg), "#" + std::to_string(fneg) + ":Float.NEGATIVE_INFINITY"},
        {ev('D', dwhole), "#" + std::to_string(dwhole) + ":3.0"},
        {ev('D', dbig), "#" + std::to_string(dbig) + ":1.0E300"},
        {ev('s', text), "#" + std::to_string(text) + ":\"a\\\"b\\\\c\\n\\u0001\""},
        {Bytes().u1('e').u2(enum_type).u2(red),
         "#" + std::to_string(enum_type) + ":#" + std::to_string(red) + ":p.Color.RED"},
        {ev('c', vdesc), "#" + std::to_string(vdesc) + ":void.class"},
        {ev('c', arr), "#" + std::to_string(arr) + ":int[][].class"},
        {Bytes().u1('[').u2(0), "{}"},
        {Bytes().u1('[').u2(2).raw(ev('I', i2)).raw(Bytes().u1('[').u2(1).raw(ev('B', i5))),
         "{#" + std::to_string(i2) + ":2, {#" + std::to_string(i5) + ":(byte)-5}}"},
        {Bytes().u1('@').u2(type).u2(0), "#" + std::to_string(type) + ":@p.A"},
        // Wrong kinds: a string naming an Integer, an int naming a Utf8, an
        // index past the pool; a type naming an Integer.
        {ev('s', i2), "#" + std::to_string(i2) + ":?"},
        {ev('I', v), "#" + std::to_string(v) + ":?v"},
        {ev('J', 0xFFFF), "#65535:?(null)"},
        {ev('c', i2), "#" + std::to_string(i2) + ":?.class"},
        // Texts that are not one descriptor.
        {ev('c', v), "#" + std::to_string(v) + ":?v.class"},
        {ev('c', bare), "#" + std::to_string(bare) + ":?Ljava/lang/String.class"},
        {ev('c', two), "#" + std::to_string(two) + ":?II.class"},
        {ev('c', empty_name), "#" + std::to_string(empty_name) + ":?[L;.class"},
        {Bytes().u1('e').u2(fname).u2(red), "#" + std::to_string(fname) + ":#" + std::to_string(red) + ":?Foo.RED"},
        {Bytes().u1('@').u2(bare).u2(0), "#" + std::to_string(bare) + ":@?Ljava/lang/String"},
    };
    for (const Case& c : cases) {
        Bytes attr = Bytes().u2(1).u2(type).u2(1).u2(v).raw(c.value);
        std::string want = header(1, "RuntimeVisibleAnnotations") + kSix + "  1) #" + std::to_string(type) + ":@p.A(#" +
                           std::to_string(v) + ":v=" + c.shown + ")\n";
        EXPECT_EQ(p.print("RuntimeVisibleAnnotations", attr.v), want);
        EXPECT_EQ(p.print("AnnotationDefault", c.value.v), header(1, "AnnotationDefault") + kSix + c.shown + "\n");
    }
}

TEST(AnnotationDecoding, ParameterAndTypeAnnotationLines) {
    Pool p;
    uint16_t type = p.b.utf8("LT;");
    std::string t = "#" + std::to_string(type) + ":@T";
    Bytes marker = Bytes().u2(type).u2(0);
    // Three parameters: one annotation, none, two.
    Bytes params = Bytes().u1(3).u2(1).raw(marker).u2(0).u2(2).raw(marker).raw(marker);
    EXPECT_EQ(p.print("RuntimeInvisibleParameterAnnotations", params.v),
              header(1, "RuntimeInvisibleParameterAnnotations") + kSix + "Parameter 0:\n" + kSix + kSix + "  1) " + t +
                  "\n" + kSix + "Parameter 1:\n" + kSix + "Parameter 2:\n" + kSix + kSix + "  1) " + t + "\n" + kSix +
                  kSix + "  2) " + t + "\n");
    EXPECT_EQ(p.print("RuntimeVisibleParameterAnnotations", {0}), header(1, "RuntimeVisibleParameterAnnotations"));

    struct Case {
        Bytes target;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {Bytes().u1(0x00).u1(3), "class type parameter 3"},
        {Bytes().u1(0x01).u1(0), "method type parameter 0"},
        {Bytes().u1(0x10).u2(0xFFFF), "extends"},
        {Bytes().u1(0x10).u2(2), "implements 2"},
        {Bytes().u1(0x11).u1(1).u1(2), "class type parameter 1, bound 2"},
        {Bytes().u1(0x12).u1(0).u1(1), "method type parameter 0, bound 1"},
        {Bytes().u1(0x13), "field"},
        {Bytes().u1(0x14), "return"},
        {Bytes().u1(0x15), "receiver"},
        {Bytes().u1(0x16).u1(4), "formal parameter 4"},
        {Bytes().u1(0x17).u2(1), "throws 1"},
        {Bytes().u1(0x40).u2(2).u2(3).u2(10).u2(1).u2(20).u2(5).u2(2),
         "local variable {start=3, length=10, index=1}, {start=20, length=5, index=2}"},
        {Bytes().u1(0x40).u2(0), "local variable"},
        {Bytes().u1(0x41).u2(1).u2(0).u2(65535).u2(9), "resource variable {start=0, length=65535, index=9}"},
        {Bytes().u1(0x42).u2(7), "catch 7"},
        {Bytes().u1(0x43).u2(12), "instanceof at pc 12"},
        {Bytes().u1(0x44).u2(13), "new at pc 13"},
        {Bytes().u1(0x45).u2(14), "constructor reference at pc 14"},
        {Bytes().u1(0x46).u2(15), "method reference at pc 15"},
        {Bytes().u1(0x47).u2(16).u1(1), "cast at pc 16, type argument 1"},
        {Bytes().u1(0x48).u2(17).u1(0), "constructor call at pc 17, type argument 0"},
        {Bytes().u1(0x49).u2(18).u1(2), "method call at pc 18, type argument 2"},
        {Bytes().u1(0x4A).u2(19).u1(0), "constructor reference at pc 19, type argument 0"},
        {Bytes().u1(0x4B).u2(20).u1(3), "method reference at pc 20, type argument 3"},
    };
    for (const Case& c : cases) {
        Bytes attr = Bytes().u2(1).raw(c.target).u1(0).raw(marker);
        EXPECT_EQ(p.print("RuntimeVisibleTypeAnnotations", attr.v),
                  header(1, "RuntimeVisibleTypeAnnotations") + kSix + "  1) " + c.shown + ": " + t + "\n");
    }
    // Every step kind; an index on a step other than TYPE_ARGUMENT is shown.
    Bytes path = Bytes().u2(1).u1(0x13).u1(5).u1(0).u1(0).u1(1).u1(0).u1(2).u1(0).u1(3).u1(1).u1(0).u1(4).raw(marker);
    EXPECT_EQ(p.print("RuntimeInvisibleTypeAnnotations", path.v),
              header(1, "RuntimeInvisibleTypeAnnotations") + kSix +
                  "  1) field, path [ARRAY, INNER_TYPE, WILDCARD, TYPE_ARGUMENT(1), ARRAY(4)]: " + t + "\n");
}

// Layouts that do not fit, and values the format does not define, make the
// whole attribute a dump; bytes after the layout are ignored.
TEST(AnnotationDecoding, MalformedLayoutsAreDumped) {
    Pool p;
    uint16_t type = p.b.utf8("LT;");
    uint16_t name = p.b.utf8("n");
    uint16_t one = p.b.integer(1);
    Bytes good = Bytes().u2(1).u2(type).u2(1).u2(name).u1('[').u2(2).u1('I').u2(one).u1('@').u2(type).u2(0);
    const std::string good_text = header(1, "RuntimeVisibleAnnotations") + kSix + "  1) #" + std::to_string(type) +
                                  ":@T(#" + std::to_string(name) + ":n={#" + std::to_string(one) + ":1, #" +
                                  std::to_string(type) + ":@T})\n";
    EXPECT_EQ(p.print("RuntimeVisibleAnnotations", good.v), good_text);
    Bytes longer = good;
    longer.u2(0xFFFF).u1(0);
    EXPECT_EQ(p.print("RuntimeVisibleAnnotations", longer.v), good_text) << "bytes after the layout";
    // Every shorter length cuts the layout somewhere.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.v.begin(), good.v.begin() + static_cast<long>(n));
        EXPECT_EQ(p.print("RuntimeVisibleAnnotations", cut), header(1, "RuntimeVisibleAnnotations") + dump(cut))
            << n << " bytes";
    }
    const std::vector<std::pair<const char*, Bytes>> undefined = {
        {"RuntimeVisibleAnnotations", Bytes().u2(1).u2(type).u2(1).u2(name).u1('X').u2(one)},
        {"AnnotationDefault", Bytes().u1(0).u2(one)},
        {"RuntimeVisibleTypeAnnotations", Bytes().u2(1).u1(0x18).u1(0).u2(type).u2(0)},
        {"RuntimeVisibleTypeAnnotations", Bytes().u2(1).u1(0x4C).u2(0).u1(0).u1(0).u2(type).u2(0)},
        {"RuntimeVisibleTypeAnnotations", Bytes().u2(1).u1(0x13).u1(1).u1(4).u1(0).u2(type).u2(0)},
        {"RuntimeVisibleTypeAnnotations", Bytes().u2(1).u1(0x40).u2(2).u2(0).u2(0).u2(0).u1(0).u2(type).u2(0)},
        {"RuntimeVisibleParameterAnnotations", Bytes().u1(2).u2(0)},
        {"RuntimeVisibleAnnotations", Bytes().u2(2).u2(type).u2(0)},
    };
    for (const auto& [attribute, bytes] : undefined)
        EXPECT_EQ(p.print(attribute, bytes.v), header(1, attribute) + dump(bytes.v)) << attribute;
}

// Element values nest 64 levels deep (an annotation's own value is level
// 1); one level more makes the attribute a dump.
TEST(AnnotationDecoding, NestingIsBoundedAt64Levels) {
    Pool p;
    uint16_t type = p.b.utf8("LT;");
    uint16_t name = p.b.utf8("n");
    uint16_t one = p.b.integer(1);
    auto nested = [&](int levels, bool through_annotations) {
        // `levels` values, each but the innermost holding the next one.
        Bytes b = Bytes().u1('I').u2(one);
        for (int k = 1; k < levels; ++k) {
            Bytes outer;
            if (through_annotations)
                outer.u1('@').u2(type).u2(1).u2(name);
            else
                outer.u1('[').u2(1);
            b = outer.raw(b);
        }
        return b;
    };
    for (bool through_annotations : {false, true}) {
        std::string open = through_annotations ? "#" + std::to_string(type) + ":@T(#" + std::to_string(name) + ":n="
                                               : std::string("{");
        std::string close = through_annotations ? ")" : "}";
        std::string inner = "#" + std::to_string(one) + ":1";
        std::string deepest = inner;
        for (int k = 1; k < 64; ++k) deepest = open + deepest + close;
        Bytes fits = nested(64, through_annotations);
        EXPECT_EQ(p.print("AnnotationDefault", fits.v), header(1, "AnnotationDefault") + kSix + deepest + "\n");
        Bytes too_deep = nested(65, through_annotations);
        EXPECT_EQ(p.print("AnnotationDefault", too_deep.v), header(1, "AnnotationDefault") + dump(too_deep.v));
        // Inside an annotation, its own value is level 1 already.
        Bytes in_annotation = Bytes().u2(1).u2(type).u2(1).u2(name).raw(too_deep);
        EXPECT_EQ(p.print("RuntimeInvisibleAnnotations", in_annotation.v),
                  header(1, "RuntimeInvisibleAnnotations") + dump(in_annotation.v));
    }
}

// Names and types that name other kinds of entries, or lie outside the pool,
// show "?" and what the entry holds as it stands; texts from the file are
// escaped.
TEST(AnnotationDecoding, WrongKindsAndHostileTexts) {
    Pool p;
    uint16_t number = p.b.integer(7);
    uint16_t cls = p.b.class_named("p/C");
    uint16_t odd = p.b.utf8("L\x1b[31m;");
    uint16_t name = p.b.utf8("a\tb");
    Bytes attr =
        Bytes().u2(3).u2(number).u2(0).u2(cls).u2(1).u2(0xFFFF).u1('I').u2(number).u2(odd).u2(1).u2(name).u1('[').u2(0);
    EXPECT_EQ(p.print("RuntimeVisibleAnnotations", attr.v),
              header(1, "RuntimeVisibleAnnotations") + kSix + "  1) #" + std::to_string(number) + ":@?\n" + kSix +
                  "  2) #" + std::to_string(cls) + ":@?p/C(#65535:?(null)=#" + std::to_string(number) + ":7)\n" + kSix +
                  "  3) #" + std::to_string(odd) + ":@\\u001B[31m(#" + std::to_string(name) + ":a\\tb={})\n");
}

// The bytes of every annotation attribute of the fixtures, each flipped and
// each raised by one: every damaged copy is listed whole or
// refused, never read past its bytes (which the sanitizer build checks). The
// attributes are found from javap's pool: each place that holds the index of
// an annotation attribute's name, up to the end of the length after it.
TEST(AnnotationDecoding, DamagedAttributesAreListedOrRefused) {
    for (const std::string& name : annotation_fixtures()) {
        std::vector<uint8_t> bytes = read_file(source_path(kAttrs + "classes/" + name + ".class"));
        JavapClass javap = read_javap(file_text(source_path(kAttrs + "javap/" + name + ".txt")));
        std::set<size_t> places;
        for (const char* attribute : kAnnotationAttributes) {
            unsigned index = javap_utf8_index(javap, attribute);
            if (index == 0) continue;
            for (size_t p = 0; p + 6 <= bytes.size(); ++p) {
                if (bytes[p] != (index >> 8) || bytes[p + 1] != (index & 0xFF)) continue;
                uint64_t end = p + 6 +
                               (uint64_t{bytes[p + 2]} << 24 | uint64_t{bytes[p + 3]} << 16 |
                                uint64_t{bytes[p + 4]} << 8 | bytes[p + 5]);
                if (end > bytes.size()) continue;
                for (size_t k = p; k < end; ++k) places.insert(k);
            }
        }
        for (size_t k : places) {
            for (uint8_t value : {static_cast<uint8_t>(bytes[k] ^ 0xFF), static_cast<uint8_t>(bytes[k] + 1)}) {
                std::vector<uint8_t> damaged = bytes;
                damaged[k] = value;
                ParsedClass c(damaged, PoolKinds::Extended);
                if (c) {
                    EXPECT_FALSE(list_class(c.model).empty()) << name << " byte " << k;
                }
            }
        }
    }
}

}  // namespace
