// krelx's module and member attributes on real javac, jar and JDK output,
// checked against javap's independent view of the same class files
// (tests/fixtures/attrs/javap, written by tests/fixtures/attrs/rebuild.sh).
//
// For every Mod* fixture and every module-info fixture, each attribute is
// read from both texts into the same plain lines (pool indexes with the texts
// they name, flag values, flag words, targets, hashes, line:column pairs) and
// the two lists are compared: Module, ModulePackages, ModuleMainClass,
// ModuleHashes, ModuleResolution, ModuleTarget, NestHost, NestMembers,
// PermittedSubclasses, EnclosingMethod, Deprecated and CharacterRangeTable.
// javap does not show SourceID and CompilationID; their references are
// checked against javap's pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "javap_reader.h"
#include "test_support.h"
#include "text_lines.h"

namespace {

namespace fs = std::filesystem;

// Zero-pads to four lowercase hex digits, so 0x20 becomes "0020". krelx_flags lowercases krelx's
// digits to reach the same form, which lets flag words be compared as plain text.
std::string hex4(unsigned v) {
    char s[8];
    std::snprintf(s, sizeof s, "%04x", v);
    return s;
}

// std::tolower is undefined for negative values, and a plain char may be signed, so a byte above
// 0x7f has to go through unsigned char first.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// ---- javap's side --------------------------------------------------------

struct JavapLineParts {
    size_t indent;
    std::string code;     // before "//", trimmed
    std::string comment;  // after "//", trimmed
};

// Without a "//", slash is npos: substr(0, npos) then takes the whole line as code, and the
// comment stays empty. The code part must not hold "//" itself, since the first one found splits
// the line.
JavapLineParts parts(const std::string& line) {
    size_t slash = line.find("//");
    return {indent_of(line), trim(line.substr(0, slash)),
            slash == std::string::npos ? "" : trim(line.substr(slash + 2))};
}

// The lines of the class attribute `name` ("Name:" at the start of a line):
// its first line's rest and the indented lines after it.
std::vector<std::string> javap_section(const std::vector<std::string>& lines, const std::string& name) {
    std::vector<std::string> out;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The colon is part of the match, so asking for "Module" does not stop at
        // "ModulePackages:". Indented lines cannot match, which keeps member attributes out.
        if (!starts_with(lines[i], name + ":")) continue;
        std::string rest = trim(lines[i].substr(name.size() + 1));
        // Text after the colon is stored as if it were an indented line of its own, so callers
        // handle "NestHost: class X" and a list below the header in the same way.
        if (!rest.empty()) out.push_back("  " + rest);
        // The section ends at an empty line or at one that does not begin with a space.
        // Indentation is kept because javap_module reads nesting from it.
        for (++i; i < lines.size() && !lines[i].empty() && lines[i][0] == ' '; ++i) out.push_back(lines[i]);
        break;
    }
    return out;
}

// Drops the leading '#' and lets stoul stop at the first character that is not a digit: "#6,8000"
// gives 6. Callers can therefore pass a whole code part without cutting it first. If no digits
// follow, stoul throws and the running test fails.
unsigned hash_index(const std::string& code) { return static_cast<unsigned>(std::stoul(code.substr(1))); }

// "#N=text" from javap's pool, or "#0".
std::string javap_ref(const JavapClass& c, unsigned index) {
    // Pool index 0 names no entry in a class file, so it is written bare and not looked up.
    // krelx_ref brings krelx's "#0 (none)" to the same text.
    return index == 0 ? "#0" : "#" + std::to_string(index) + "=" + javap_text(c, index);
}

// javap's flag words in a comment (ACC_MANDATED ...) as krelx's words.
std::string javap_words(const std::string& comment) {
    static const std::map<std::string, std::string> kWords = {
        {"ACC_OPEN", "open"},           {"ACC_TRANSITIVE", "transitive"}, {"ACC_STATIC_PHASE", "static"},
        {"ACC_SYNTHETIC", "synthetic"}, {"ACC_MANDATED", "mandated"},
    };
    std::istringstream in(comment);
    std::string word, out;
    while (in >> word) {
        // Words missing from the map are skipped, because the comment also holds the name of the
        // module or package. For example, "java.base ACC_MANDATED" leaves just "mandated".
        auto it = kWords.find(word);
        if (it != kWords.end()) out += (out.empty() ? "" : " ") + it->second;
    }
    return out;
}

// "#N,F" (F in hex) as "#N=text flags=ffff [words]".
std::string javap_flagged(const JavapClass& c, const JavapLineParts& p) {
    size_t comma = p.code.find(',');
    // The flags after the comma are hexadecimal without a prefix, hence the explicit base 16:
    // "#6,8000" yields 0x8000.
    unsigned flags = static_cast<unsigned>(std::stoul(p.code.substr(comma + 1), nullptr, 16));
    return javap_ref(c, hash_index(p.code)) + " flags=" + hex4(flags) + " [" + javap_words(p.comment) + "]";
}

// Walks the section with one cursor, i, in the order the attribute stores its parts: name and
// flags, version, requires, exports, opens, uses, provides. The steps cannot be reordered, since
// each starts where the previous one left the cursor. The at() calls throw if the section is
// shorter than its counts say.
std::vector<std::string> javap_module(const JavapClass& c, const std::vector<std::string>& lines) {
    std::vector<JavapLineParts> p;
    for (const std::string& l : javap_section(lines, "Module")) p.push_back(parts(l));
    std::vector<std::string> out;
    if (p.empty()) return out;
    size_t i = 0;
    // Reads a count line and moves past it. In the loops below it stands in the initializer, so it
    // runs once per table and leaves the cursor on the first row.
    auto count = [&] { return static_cast<unsigned>(std::stoul(p.at(i++).code)); };
    // The lines deeper than the directive line just read.
    auto deeper = [&](size_t depth) {
        std::string refs;
        // Targets are indented deeper than their directive and begin with '#'. The next directive,
        // at the same depth, or the next count line ends the run.
        while (i < p.size() && p[i].indent > depth && p[i].code[0] == '#') {
            refs += ' ';
            refs += javap_ref(c, hash_index(p[i++].code));
        }
        return refs;
    };
    out.push_back("module " + javap_flagged(c, p.at(i)));
    ++i;
    out.push_back("version " + javap_ref(c, hash_index(p.at(i++).code)));
    // A requires entry takes two lines, the module with its flags and then the version index, so
    // the cursor moves twice per round.
    for (unsigned n = count(); n > 0; --n) {
        std::string line = "requires " + javap_flagged(c, p.at(i++));
        out.push_back(line + " version " + javap_ref(c, hash_index(p.at(i++).code)));
    }
    // Both tables have the same layout and follow each other in this order. The kind string
    // becomes the prefix that krelx_module builds from its section heading.
    for (const char* kind : {"exports ", "opens "}) {
        for (unsigned n = count(); n > 0; --n) {
            // The depth has to be taken before the next statement moves the cursor off the
            // directive line.
            size_t depth = p.at(i).indent;
            std::string line = kind + javap_flagged(c, p.at(i++));
            // " to" is added even when there are no targets. krelx_module does the same, so an
            // unqualified export gives equal text on both sides.
            out.push_back(line + " to" + deeper(depth));
        }
    }
    for (unsigned n = count(); n > 0; --n) out.push_back("uses " + javap_ref(c, hash_index(p.at(i++).code)));
    // Rows of provides carry no flags, so the service is a plain reference, followed by its
    // implementations as deeper lines.
    for (unsigned n = count(); n > 0; --n) {
        size_t depth = p.at(i).indent;
        std::string line = "provides " + javap_ref(c, hash_index(p.at(i++).code));
        out.push_back(line + " with" + deeper(depth));
    }
    return out;
}

// The "#N" of every line of a section, as "#N=text" lines.
std::vector<std::string> javap_indexes(const JavapClass& c, const std::vector<std::string>& lines,
                                       const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& l : javap_section(lines, name)) {
        std::string code = parts(l).code;
        // The '#' is searched for because a label may stand before it on the line. Lines without
        // an index, such as a count, are passed over.
        size_t hash = code.find('#');
        if (hash != std::string::npos) out.push_back(javap_ref(c, hash_index(code.substr(hash))));
    }
    return out;
}

std::vector<std::string> javap_hashes(const JavapClass& c, const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : javap_section(lines, "ModuleHashes")) {
        std::string code = parts(l).code;
        if (starts_with(code, "algorithm: ")) {
            // 11 is the length of "algorithm: ", so hash_index receives text starting at the '#'.
            out.push_back("algorithm " + javap_ref(c, hash_index(code.substr(11))));
        } else if (code[0] == '#') {
            // Starts an entry with the module's reference; the "hash: [" line that follows is
            // appended to it. Count and length lines match no branch and drop out.
            out.push_back(javap_ref(c, hash_index(code)));
        } else if (starts_with(code, "hash: [")) {
            // Cuts the 7 characters of "hash: [" and the closing bracket, 8 in all: "hash: [ab12]"
            // has 12 characters and leaves the 4 of "ab12". A module line must have come first,
            // since back() needs an element.
            out.back() += " hash=" + code.substr(7, code.size() - 8);
        }
    }
    return out;
}

// Class names as javap shows them (NestHost "class X", NestMembers and
// PermittedSubclasses one per line), with the Class entry javap's pool has
// for each: "#N=name".
std::vector<std::string> javap_class_names(const JavapClass& c, const std::vector<std::string>& lines,
                                           const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& l : javap_section(lines, name)) {
        std::string n = trim(l);
        if (starts_with(n, "class ")) n = n.substr(6);
        // javap prints just the name here, so the index is found by searching its pool. The result
        // has the "#N=name" form of krelx's rows, which makes the comparison cover krelx's index
        // as well as its name.
        out.push_back(javap_ref(c, javap_class_index(c, n)));
    }
    return out;
}

// "EnclosingMethod: #C.#M": the class and the method as source-style text.
std::vector<std::string> javap_enclosing(const JavapClass& c, const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : javap_section(lines, "EnclosingMethod")) {
        std::string code = parts(l).code;
        // Splits "#7.#0" at the dot: the class part is "#7" and dot + 1 starts the method part
        // "#0".
        size_t dot = code.find(".#");
        out.push_back("class " + javap_ref(c, hash_index(code.substr(0, dot))));
        unsigned method = hash_index(code.substr(dot + 1));
        // A zero method index means that the class is not directly enclosed by a method or
        // constructor, as with a class in an initializer. There is no NameAndType entry to read
        // then.
        if (method == 0) {
            out.push_back("method #0");
        } else {
            // The method index names a NameAndType entry, whose second index leads to the
            // descriptor. Return type and parameters come from that descriptor, so the text reads
            // like a source declaration, with the result in front and the parameters in
            // parentheses.
            const JavapPoolEntry* nat = javap_entry(c, method);
            std::string d = nat ? javap_text(c, nat->second) : "";
            out.push_back("method #" + std::to_string(method) + "=" + java_return_type(d) + " " +
                          javap_text(c, method) + "(" + java_parameters(d) + ")");
        }
    }
    return out;
}

// Each method's CharacterRangeTable rows, from javap's comments
// ("0, 5, 3:9, 3:20, statement, block") and its flag column; the tables in
// sorted order, since krelx lists static methods first.
std::vector<std::string> javap_ranges(const std::vector<std::string>& lines) {
    std::vector<std::string> tables;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (trim(lines[i]) != "CharacterRangeTable:") continue;
        // Rows are the lines indented deeper than this heading, so the depth is kept before the
        // loop moves on.
        size_t depth = indent_of(lines[i]);
        std::string table;
        for (++i; i < lines.size() && indent_of(lines[i]) > depth && !lines[i].empty(); ++i) {
            JavapLineParts p = parts(lines[i]);
            // With the commas turned into spaces, stream extraction can split the columns whatever
            // their padding is.
            std::replace(p.code.begin(), p.code.end(), ',', ' ');
            std::istringstream code(p.code);
            std::string field;
            // Each read overwrites field, so after five reads it holds the fifth column, the
            // flags, which is parsed as hex. The pc and position columns are skipped here because
            // the comment gives them in decimal.
            for (int k = 0; k < 5; ++k) code >> field;
            unsigned flags = static_cast<unsigned>(std::stoul(field, nullptr, 16));
            // The comment: pc, pc, line:col, line:col, words.
            std::vector<std::string> f;
            std::istringstream comment(p.comment);
            std::string item;
            while (std::getline(comment, item, ',')) f.push_back(trim(item));
            // Parsing and printing the two numbers again removes padding and leading zeros, so
            // "3:09" becomes "3:9" as krelx writes it.
            auto position = [](const std::string& s) {
                size_t colon = s.find(':');
                return std::to_string(std::stoul(s.substr(0, colon))) + ":" +
                       std::to_string(std::stoul(s.substr(colon + 1)));
            };
            std::string words;
            // The first four items are the two pcs and the two positions; what remains are the
            // flag words. There may be none, which gives "[]".
            for (size_t k = 4; k < f.size(); ++k) {
                std::string w = f[k];
                // krelx spells these words with underscores where javap uses hyphens.
                std::replace(w.begin(), w.end(), '-', '_');
                words += (words.empty() ? "" : " ") + w;
            }
            table += "pc " + f.at(0) + "-" + f.at(1) + " " + position(f.at(2)) + " " + position(f.at(3)) +
                     " flags=" + hex4(flags) + " [" + words + "]\n";
        }
        // The inner loop stopped on the line after the table, and the outer loop will add one.
        // Stepping back keeps that line from being skipped in case it is itself a heading.
        --i;
        tables.push_back(table);
    }
    std::sort(tables.begin(), tables.end());
    return tables;
}

// ---- krelx's side --------------------------------------------------------

// The body lines of every attribute named `name` in the listing: the lines
// after its header ("%4u) Name") that are indented deeper than the header.
std::vector<std::vector<std::string>> krelx_bodies(const std::vector<std::string>& lines, const std::string& name) {
    std::vector<std::vector<std::string>> out;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string t = trim(lines[i]);
        size_t paren = t.find(") ");
        // A header is digits, ") " and exactly the name. Comparing the whole rest keeps "Module"
        // from matching "ModuleHashes", and rows with further text after the name do not count.
        if (paren == std::string::npos || t.substr(paren + 2) != name ||
            !std::all_of(t.begin(), t.begin() + static_cast<long>(paren), [](char ch) { return std::isdigit(ch); }))
            continue;
        size_t depth = indent_of(lines[i]);
        std::vector<std::string> body;
        // The body is read with its own index k, so the outer loop still visits these lines and
        // finds attributes nested inside another one's body.
        for (size_t k = i + 1; k < lines.size() && !lines[k].empty() && indent_of(lines[k]) > depth; ++k)
            body.push_back(lines[k]);
        out.push_back(body);
    }
    return out;
}

// Takes the first attribute of that name, which suits class attributes that occur once. An absent
// attribute and one with an empty body both give an empty list.
std::vector<std::string> krelx_body(const std::vector<std::string>& lines, const std::string& name) {
    auto bodies = krelx_bodies(lines, name);
    return bodies.empty() ? std::vector<std::string>{} : bodies.front();
}

// A line without its row number ("  3) x" -> "x").
std::string unnumbered(const std::string& line) {
    std::string t = trim(line);
    size_t paren = t.find(") ");
    // The digit test keeps a line that merely contains ") " somewhere in its text from being cut.
    // Finding ") " also means t is not empty, so t[0] exists.
    if (paren != std::string::npos && std::isdigit(static_cast<unsigned char>(t[0]))) return t.substr(paren + 2);
    return t;
}

// "#0 (none)" -> "#0"; "#N=text" stays.
std::string krelx_ref(const std::string& s) { return starts_with(s, "#0 (none)") ? "#0" : s; }

// "words 0xHHHH" -> "flags=hhhh [words]".
std::string krelx_flags(const std::string& s) {
    // Searches from the end because the number comes last. "open 0x0020" becomes "flags=0020
    // [open]", and a bare "0x0000" becomes "flags=0000 []". Exactly four digits are taken.
    size_t hex = s.rfind("0x");
    std::string words = trim(s.substr(0, hex));
    return "flags=" + lower(s.substr(hex + 2, 4)) + " [" + words + "]";
}

// Splits "a, Key=b, Key=c" at ", " (the fixtures' texts hold no ", ").
std::vector<std::string> fields(const std::string& row) {
    std::vector<std::string> out;
    size_t from = 0, at;
    while ((at = row.find(", ", from)) != std::string::npos) {
        out.push_back(row.substr(from, at - from));
        from = at + 2;
    }
    // The last piece has no separator after it. A row without ", " comes back whole, so callers
    // can count on f[0].
    out.push_back(row.substr(from));
    return out;
}

// The key must occur in s: the result of a failed find is added to the key's length without a
// check. Callers test for the prefix first or rely on the fixed row layout.
std::string after(const std::string& s, const std::string& key) { return s.substr(s.find(key) + key.size()); }

// Builds the same lines as javap_module from krelx's listing. The current section name is carried
// from a heading to the rows below it and becomes their first word.
std::vector<std::string> krelx_module(const std::vector<std::string>& lines) {
    std::vector<std::string> body = krelx_body(lines, "Module");
    std::vector<std::string> out;
    if (body.empty()) return out;
    std::string section;
    for (size_t i = 0; i < body.size(); ++i) {
        std::string t = trim(body[i]);
        if (starts_with(t, "Module: ")) {
            // Name and flags stand on two neighbouring lines, but javap has them on one. Both are
            // joined here, and the extra step of i keeps the flags line from being taken for a
            // row.
            out.push_back("module " + after(t, "Module: ") + " " + krelx_flags(after(trim(body.at(i + 1)), "Flags: ")));
            ++i;
        } else if (starts_with(t, "Version: ")) {
            out.push_back("version " + krelx_ref(after(t, "Version: ")));
        } else if (t.find(" (count=") != std::string::npos) {
            // "Requires (count=2)" sets the section to "requires". The count itself is not
            // compared, as missing or extra rows already make the lists differ.
            section = lower(t.substr(0, t.find(' ')));
        } else {
            // A requires row "1) #5=java.base, Flags=mandated 0x8000, Version=#7=17" ends up as
            // "requires #5=java.base flags=8000 [mandated] version #7=17". A uses row takes
            // neither branch below and keeps just its reference.
            std::vector<std::string> f = fields(unnumbered(t));
            std::string line = section + " " + f[0];
            if (section == "requires") {
                line +=
                    " " + krelx_flags(after(f.at(1), "Flags=")) + " version " + krelx_ref(after(f.at(2), "Version="));
            } else if (section == "exports" || section == "opens" || section == "provides") {
                if (section != "provides") line += " " + krelx_flags(after(f.at(1), "Flags="));
                line += section == "provides" ? " with" : " to";
                // Lines deeper than the row are its targets or implementations. The loop consumes
                // them, so the outer loop does not see them as rows of their own.
                size_t depth = indent_of(body[i]);
                while (i + 1 < body.size() && indent_of(body[i + 1]) > depth) line += " " + trim(body[++i]);
            }
            out.push_back(line);
        }
    }
    return out;
}

std::vector<std::string> krelx_rows(const std::vector<std::string>& lines, const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& l : krelx_body(lines, name)) out.push_back(unnumbered(l));
    return out;
}

std::vector<std::string> krelx_hashes(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : krelx_body(lines, "ModuleHashes")) {
        std::string t = unnumbered(l);
        if (starts_with(t, "Algorithm: ")) {
            out.push_back("algorithm " + after(t, "Algorithm: "));
        } else if (t[0] == '#') {
            // The module and its hash share one row here, while javap spreads them over several
            // lines. The hash is lowercased to match javap's digits.
            std::vector<std::string> f = fields(t);
            out.push_back(f[0] + " hash=" + lower(after(f.at(1), "Hash=")));
        }
    }
    return out;
}

std::vector<std::string> krelx_enclosing(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : krelx_body(lines, "EnclosingMethod")) {
        std::string t = trim(l);
        if (starts_with(t, "Class: ")) out.push_back("class " + after(t, "Class: "));
        if (starts_with(t, "Method: ")) out.push_back("method " + krelx_ref(after(t, "Method: ")));
    }
    return out;
}

std::vector<std::string> krelx_ranges(const std::vector<std::string>& lines) {
    std::vector<std::string> tables;
    // Reads the tables of all methods, not just the first. A row "Pc=0-5, Start=3:9, End=3:20,
    // Flags=statement 0x0001" becomes "pc 0-5 3:9 3:20 flags=0001 [statement]", the line format of
    // javap_ranges.
    for (const std::vector<std::string>& body : krelx_bodies(lines, "CharacterRangeTable")) {
        std::string table;
        for (const std::string& l : body) {
            std::vector<std::string> f = fields(unnumbered(l));
            table += "pc " + after(f.at(0), "Pc=") + " " + after(f.at(1), "Start=") + " " + after(f.at(2), "End=") +
                     " " + krelx_flags(after(f.at(3), "Flags=")) + "\n";
        }
        tables.push_back(table);
    }
    // Sorted like the tables in javap_ranges. Rows inside a table keep their order, so a change in
    // row order still shows up as a difference.
    std::sort(tables.begin(), tables.end());
    return tables;
}

// ---- the fixtures --------------------------------------------------------

struct Fixture {
    std::string name;  // the javap text's name
    std::string path;
};

// Every class of this group: Mod*.class and the module-info classes.
std::vector<Fixture> fixtures() {
    std::vector<Fixture> out;
    std::string root = source_path("tests/fixtures/attrs/classes");
    // recursive_directory_iterator would throw on a missing directory. An empty list makes
    // AttributesAgreeWithJavap fail on its own assertion.
    if (!fs::exists(root)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".class") continue;
        // generic_string uses '/' on every platform, which the replacement of '/' by '.' below
        // depends on.
        std::string relative = fs::relative(entry.path(), root).generic_string();
        bool mine = starts_with(relative, "Mod") || entry.path().filename() == "module-info.class";
        if (!mine) continue;
        // Removes the 6 characters of ".class". A file "a/module-info.class" gets the name
        // "a.module-info", which also names its javap text and keeps module-info classes from
        // different directories apart.
        std::string name = relative.substr(0, relative.size() - 6);
        std::replace(name.begin(), name.end(), '/', '.');
        out.push_back({name, entry.path().string()});
    }
    // Directory iteration has no defined order; sorting makes runs and their failure output
    // repeatable.
    std::sort(out.begin(), out.end(), [](const Fixture& a, const Fixture& b) { return a.name < b.name; });
    return out;
}

// Both views of one fixture. The javap text is kept twice: parsed, for looking up pool entries,
// and as raw lines, for the attribute sections.
struct Listed {
    JavapClass javap;
    std::vector<std::string> javap_lines;
    std::vector<std::string> krelx_lines;
};

Listed list_fixture(const Fixture& f) {
    Listed l;
    std::string text = file_text(source_path("tests/fixtures/attrs/javap/" + f.name + ".txt"));
    l.javap = read_javap(text);
    l.javap_lines = split_lines(text);
    ParsedClass parsed(read_file(f.path), PoolKinds::Extended);
    // ASSERT_TRUE cannot be used in a function that returns a value. After a failed parse
    // krelx_lines stays empty and the caller's comparisons still run.
    EXPECT_TRUE(parsed) << f.name;
    if (parsed) l.krelx_lines = split_lines(list_class(parsed.model));
    return l;
}

}  // namespace

TEST(JavapModule, FixturesCoverEveryAttribute) {
    // Each attribute of the group turns up in some fixture, so the checks
    // below compare something.
    std::map<std::string, int> seen;
    // Looks at krelx's listing alone, counting the fixtures in which an attribute appears at least
    // once.
    for (const Fixture& f : fixtures()) {
        Listed l = list_fixture(f);
        for (const char* name : {"Module", "ModulePackages", "ModuleMainClass", "ModuleHashes", "ModuleResolution",
                                 "ModuleTarget", "NestHost", "NestMembers", "PermittedSubclasses", "EnclosingMethod",
                                 "Deprecated", "CharacterRangeTable", "SourceID", "CompilationID"})
            if (!krelx_bodies(l.krelx_lines, name).empty()) ++seen[name];
    }
    for (const char* name : {"Module", "ModulePackages", "ModuleMainClass", "ModuleHashes", "ModuleResolution",
                             "ModuleTarget", "NestHost", "NestMembers", "PermittedSubclasses", "EnclosingMethod",
                             "Deprecated", "CharacterRangeTable", "SourceID", "CompilationID"})
        EXPECT_GT(seen[name], 0) << name;
}

TEST(JavapModule, AttributesAgreeWithJavap) {
    std::vector<Fixture> all = fixtures();
    ASSERT_FALSE(all.empty());
    for (const Fixture& f : all) {
        SCOPED_TRACE(f.name);
        Listed l = list_fixture(f);
        // Pool lookups depend on a complete read of javap's text, so an error there ends the test
        // before anything is compared.
        ASSERT_TRUE(l.javap.error.empty()) << l.javap.error;
        const JavapClass& c = l.javap;
        // An attribute that a fixture lacks gives two empty lists, which are equal.
        // FixturesCoverEveryAttribute makes sure that this is not the case for all fixtures.
        EXPECT_EQ(krelx_module(l.krelx_lines), javap_module(c, l.javap_lines));
        EXPECT_EQ(krelx_rows(l.krelx_lines, "ModulePackages"), javap_indexes(c, l.javap_lines, "ModulePackages"));
        EXPECT_EQ(krelx_rows(l.krelx_lines, "ModuleMainClass"), javap_indexes(c, l.javap_lines, "ModuleMainClass"));
        EXPECT_EQ(krelx_rows(l.krelx_lines, "ModuleTarget"), javap_indexes(c, l.javap_lines, "ModuleTarget"));
        EXPECT_EQ(krelx_hashes(l.krelx_lines), javap_hashes(c, l.javap_lines));
        EXPECT_EQ(krelx_rows(l.krelx_lines, "NestHost"), javap_class_names(c, l.javap_lines, "NestHost"));
        EXPECT_EQ(krelx_rows(l.krelx_lines, "NestMembers"), javap_class_names(c, l.javap_lines, "NestMembers"));
        EXPECT_EQ(krelx_rows(l.krelx_lines, "PermittedSubclasses"),
                  javap_class_names(c, l.javap_lines, "PermittedSubclasses"));
        EXPECT_EQ(krelx_enclosing(l.krelx_lines), javap_enclosing(c, l.javap_lines));
        EXPECT_EQ(krelx_ranges(l.krelx_lines), javap_ranges(l.javap_lines));

        // ModuleResolution: javap's value and its words ("DO_NOT_RESOLVE_BY_DEFAULT ...").
        std::vector<std::string> resolution;
        for (const std::string& line : javap_section(l.javap_lines, "ModuleResolution")) {
            JavapLineParts p = parts(line);
            // Puts javap's decimal value and its words into krelx's order and runs them through
            // krelx_flags. Code "1" with the comment "DO_NOT_RESOLVE_BY_DEFAULT" gives "flags=0001
            // [do_not_resolve_by_default]".
            resolution.push_back(
                krelx_flags(lower(p.comment) + " 0x" + hex4(static_cast<unsigned>(std::stoul(p.code)))));
        }
        std::vector<std::string> listed;
        for (const std::string& row : krelx_rows(l.krelx_lines, "ModuleResolution")) listed.push_back(krelx_flags(row));
        EXPECT_EQ(listed, resolution);

        // Deprecated: as often as javap shows "Deprecated: true", each without a body.
        size_t javap_deprecated =
            static_cast<size_t>(std::count_if(l.javap_lines.begin(), l.javap_lines.end(),
                                              [](const std::string& s) { return trim(s) == "Deprecated: true"; }));
        auto bodies = krelx_bodies(l.krelx_lines, "Deprecated");
        EXPECT_EQ(bodies.size(), javap_deprecated);
        // Deprecated is a marker attribute whose length is zero, so krelx should list nothing
        // under its header.
        for (const auto& body : bodies) EXPECT_TRUE(body.empty());

        // SourceID and CompilationID name a Utf8 entry of javap's pool.
        for (const char* name : {"SourceID", "CompilationID"}) {
            for (const std::string& row : krelx_rows(l.krelx_lines, name)) {
                // The row has the form "#N=text". Its index is looked up in javap's pool, and the
                // comparison of the whole row below then checks the text too.
                unsigned index = hash_index(row.substr(0, row.find('=')));
                const JavapPoolEntry* e = javap_entry(c, index);
                ASSERT_NE(e, nullptr) << row;
                EXPECT_EQ(e->kind, "Utf8");
                EXPECT_EQ(row, javap_ref(c, index));
            }
        }
    }
}
