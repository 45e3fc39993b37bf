/*
 * Parses the verbose text that javap prints for a class into a JavapClass, then offers helpers
 * that look up its pool entries and spell strings, numbers and descriptors the way a listing or
 * Java source does. read_javap goes through the text once, line by line, in four stages: header,
 * constant pool, members and class attributes. The order matters, because the class name is
 * resolved from the finished pool before the members that are compared with it. The helpers below
 * it are free functions that keep no state between calls.
 */
#include "javap_reader.h"
#include "text_lines.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// "#12" at the start of s, or 0.
unsigned hash_number(const std::string& s, size_t at = 0) {
    if (at >= s.size() || s[at] != '#') return 0;
    // strtoul stops at the first character that is no digit, so "#13.#14" read at 0 gives 13.
    // Returning 0 for "none" works for pool indexes because a class file numbers its constants
    // from 1.
    return static_cast<unsigned>(std::strtoul(s.c_str() + at + 1, nullptr, 10));
}

// The number after "label" in s ("major version: 52" with label "major version: ").
unsigned number_after(const std::string& s, const std::string& label) {
    size_t at = s.find(label);
    if (at == std::string::npos) return 0;
    // Base 0 lets one helper read decimal counts and hex flags alike: "flags: (0x0021)" with label
    // "(" gives 33.
    return static_cast<unsigned>(std::strtoul(s.c_str() + at + label.size(), nullptr, 0));
}

// Appends one entry to c.pool. A line without "#" or " = " sets c.error and adds nothing; reading
// goes on afterwards, so with several such lines the last one is reported.
void read_pool_line(JavapClass& c, const std::string& line) {
    // "   #12 = Fieldref           #13.#14       // Constants.nonConstant:I"
    size_t hash = line.find('#');
    size_t eq = line.find(" = ", hash);
    if (hash == std::string::npos || eq == std::string::npos) {
        c.error = "pool line: " + line;
        return;
    }
    JavapPoolEntry e;
    e.index = hash_number(line, hash);
    size_t kind_at = eq + 3;
    size_t kind_end = line.find(' ', kind_at);
    e.kind = line.substr(kind_at, kind_end == std::string::npos ? std::string::npos : kind_end - kind_at);
    // The kind stands in a column of 19 characters; the rest is its content.
    std::string rest = line.size() > kind_at + 19 ? line.substr(kind_at + 19) : "";
    if (e.kind == "Utf8") {
        // The content stays untrimmed and uncut, since spaces at its ends or a "//" inside it
        // belong to the constant.
        e.value = javap_unescape(rest);
    } else {
        std::string args = trim(rest.substr(0, rest.find("//")));
        if (e.kind == "Class" || e.kind == "String" || e.kind == "MethodType" || e.kind == "Module" ||
            e.kind == "Package") {
            // These kinds hold a single reference, so second is left alone.
            e.first = hash_number(args);
        } else if (e.kind == "MethodHandle") {
            // "6:#152       // REF_invokeStatic java/lang/..."
            e.first = static_cast<unsigned>(std::strtoul(args.c_str(), nullptr, 10));
            // For the row above, first becomes 6, the reference kind rather than a pool index,
            // second becomes 152, and value becomes "invokeStatic".
            size_t colon = args.find(':');
            e.second = colon == std::string::npos ? 0 : hash_number(args, colon + 1);
            size_t ref = rest.find("// REF_");
            if (ref != std::string::npos) e.value = rest.substr(ref + 7, rest.find(' ', ref + 7) - (ref + 7));
        } else if (e.kind == "Fieldref" || e.kind == "Methodref" || e.kind == "InterfaceMethodref" ||
                   e.kind == "NameAndType" || e.kind == "Dynamic" || e.kind == "InvokeDynamic") {
            // "#13.#14" has its separator at 3, giving first 13 and second 14. For "#0:#30" in an
            // InvokeDynamic row, first is 0, which there is a real position in the bootstrap
            // method table and does not mean "none".
            size_t sep = args.find_first_of(".:", 1);
            e.first = hash_number(args);
            e.second = sep == std::string::npos ? 0 : hash_number(args, sep + 1);
        } else {
            // Numbers keep their printed form, type suffix included; javap_long_text and its
            // siblings take the suffix off.
            e.value = args;
        }
    }
    c.pool.push_back(e);
}

std::string simple_class_name(const std::string& internal) {
    size_t slash = internal.rfind('/');
    return slash == std::string::npos ? internal : internal.substr(slash + 1);
}

// Derives the class-file name from the declaration, where a static initializer has no name and a
// constructor carries that of its class. It needs c.this_name and m.descriptor, so it must run
// after both are filled in.
std::string member_name(const JavapClass& c, const JavapMember& m) {
    std::string d = m.declaration;
    if (d == "static {};") return "<clinit>";
    if (!m.descriptor.empty() && m.descriptor[0] == '(') {
        std::string head = d.substr(0, d.find('('));
        // The name is the last word before the parenthesis: "public static int max(int, int);"
        // gives "max".
        std::string name = head.substr(head.rfind(' ') == std::string::npos ? 0 : head.rfind(' ') + 1);
        return name == simple_class_name(c.this_name) || name == c.this_name ? "<init>" : name;
    }
    // A field's printed value is cut off before the last word is taken, so "static final int MAX =
    // 10;" gives "MAX" and not "10;".
    size_t end = d.find(" = ");
    if (end == std::string::npos) end = d.rfind(';');
    std::string head = d.substr(0, end);
    return head.substr(head.rfind(' ') == std::string::npos ? 0 : head.rfind(' ') + 1);
}

// The table inside a Code attribute that the current line belongs to. Rows under None and Other
// are dropped by read_code_line.
enum class CodePart { None, Instructions, Handlers, Lines, Locals, Other };

// Handles one row of a Code attribute. A switch spans several lines while this sees one at a time,
// so in_switch lives in the caller and carries over between calls.
void read_code_line(JavapMember& m, CodePart part, const std::string& line, bool& in_switch) {
    std::string t = trim(line);
    if (part == CodePart::Instructions) {
        if (in_switch) {
            if (t == "}") {
                in_switch = false;
                return;
            }
            // A row "1: 28" means key 1 jumps to offset 28. The default row gets key 0, so
            // is_default must be looked at before key. The row is added to the last instruction,
            // which was stored when the line opening the switch was read.
            JavapSwitchCase sc;
            size_t colon = t.find(':');
            std::string key = t.substr(0, colon);
            sc.is_default = key == "default";
            sc.key = sc.is_default ? 0 : std::strtoll(key.c_str(), nullptr, 10);
            sc.target = std::strtoll(t.c_str() + colon + 1, nullptr, 10);
            m.code.back().cases.push_back(sc);
            return;
        }
        JavapInstruction ins;
        ins.line = line;
        // "5: invokevirtual #7  // Method f:()V" gives offset 5, mnemonic "invokevirtual" and
        // operands "#7".
        size_t colon = t.find(": ");
        ins.offset = static_cast<unsigned>(std::strtoul(t.c_str(), nullptr, 10));
        std::string rest = t.substr(colon + 2);
        size_t sp = rest.find(' ');
        ins.mnemonic = rest.substr(0, sp);
        std::string ops = sp == std::string::npos ? "" : rest.substr(sp);
        size_t comment = ops.find("//");
        if (ops.find('{') != std::string::npos) {
            in_switch = true;
            ops = ops.substr(0, ops.find('{'));
        } else if (comment != std::string::npos) {
            ops = ops.substr(0, comment);
        }
        ins.operands = trim(ops);
        m.code.push_back(ins);
    } else if (part == CodePart::Handlers) {
        // This is the column heading, not a handler.
        if (starts_with(t, "from")) return;
        std::istringstream in(t);
        JavapHandler h;
        std::string word;
        in >> h.from >> h.to >> h.target >> word;
        // "0 8 11 Class java/io/IOException" stores the class name as type. A catch-all row has
        // the single word "any" there, which is kept as it is.
        if (word == "Class") in >> word;
        h.type = word;
        m.handlers.push_back(h);
    } else if (part == CodePart::Lines) {
        JavapLine l;
        l.line = number_after(t, "line ");
        l.pc = number_after(t, ": ");
        m.lines.push_back(l);
    } else if (part == CodePart::Locals) {
        if (starts_with(t, "Start")) return;
        std::istringstream in(t);
        JavapLocal v;
        in >> v.start >> v.length >> v.slot >> v.name >> v.signature;
        m.locals.push_back(v);
    }
}

// After the members: "SourceFile: \"X.java\"", "InnerClasses:" and its
// rows ("  static final #62= #28 of #2;   // ..."), and other attributes.
void read_class_attribute_line(JavapClass& c, const std::string& line) {
    if (line.empty()) return;
    if (line[0] != ' ') {
        // An unindented line opens an attribute. The indented rows after it are read according to
        // attribute_names.back(), so the name must be pushed before they arrive.
        std::string name = line.substr(0, line.find(':'));
        c.attribute_names.push_back(name);
        if (name == "SourceFile") {
            size_t open = line.find('"');
            c.source_file = line.substr(open + 1, line.rfind('"') - open - 1);
        }
        return;
    }
    if (!c.attribute_names.empty() && c.attribute_names.back() == "BootstrapMethods") {
        // "  0: #25 REF_invokeStatic ...", "    Method arguments:", "      #10 java/lang/Integer"
        std::string t = trim(line);
        // A numbered row starts a new bootstrap method, and the "#" rows after it are its
        // arguments. The "Method arguments:" heading matches neither test and is skipped.
        if (indent_of(line) == 2 && std::isdigit(static_cast<unsigned char>(t[0]))) {
            c.bootstrap_methods.push_back({hash_number(t, t.find('#')), {}});
        } else if (t[0] == '#' && !c.bootstrap_methods.empty()) {
            c.bootstrap_methods.back().arguments.push_back(hash_number(t));
        }
        return;
    }
    if (c.attribute_names.empty() || c.attribute_names.back() != "InnerClasses") return;
    std::string row = trim(line.substr(0, line.find("//")));
    if (!row.empty() && row.back() == ';') row.pop_back();
    std::istringstream in(row);
    JavapInnerClass ic;
    std::string word;
    // The role of an index depends on its place: with "=" at its end it is the name, after "of"
    // the outer class, otherwise the inner class. The sample row gives name 62, inner 28, outer 2
    // and the modifiers "static" and "final". A row without "=" or "of" leaves name or outer as
    // they started.
    bool outer_next = false;
    while (in >> word) {
        if (word[0] == '#') {
            unsigned index = hash_number(word);
            if (word.back() == '=') {
                ic.name = index;
            } else if (outer_next) {
                ic.outer = index;
            } else {
                ic.inner = index;
            }
        } else if (word == "of") {
            outer_next = true;
        } else {
            ic.modifiers.push_back(word);
        }
    }
    c.inner_classes.push_back(ic);
}

}  // namespace

// Failure is reported through the error field of the result, which may still be partly filled, so
// check error before using the rest.
JavapClass read_javap(const std::string& text) {
    JavapClass c;
    std::istringstream in(text);
    std::string line;
    enum { header, pool, members, tail } where = header;
    // Points into c.methods or c.fields, and growth of that vector would leave it dangling.
    // finish_member therefore clears it before the next member is added.
    JavapMember* member = nullptr;
    bool in_code = false;
    bool in_throws = false;
    bool in_switch = false;
    CodePart part = CodePart::None;
    // Closes the current member. The name is worked out here because the descriptor it depends on
    // comes after the declaration. With no open member it just resets the state, so calling it
    // twice in a row does no harm.
    auto finish_member = [&] {
        if (member != nullptr) member->name = member_name(c, *member);
        member = nullptr;
        in_code = false;
        in_throws = false;
        part = CodePart::None;
    };
    while (std::getline(in, line)) {
        if (where == header) {
            if (starts_with(line, "  minor version:")) c.minor = number_after(line, ": ");
            if (starts_with(line, "  major version:")) c.major = number_after(line, ": ");
            if (starts_with(line, "  flags: (")) c.flags = number_after(line, "(");
            if (starts_with(line, "  this_class: #")) c.this_index = number_after(line, "#");
            if (starts_with(line, "  super_class: #")) c.super_index = number_after(line, "#");
            if (starts_with(line, "  interfaces: ")) {
                // All four counts stand on this one line, and each is found by its own label.
                c.interfaces = number_after(line, "interfaces: ");
                c.field_count = number_after(line, "fields: ");
                c.method_count = number_after(line, "methods: ");
                c.attribute_count = number_after(line, "attributes: ");
            }
            if (line == "Constant pool:") where = pool;
            continue;
        }
        if (where == pool) {
            if (line == "{") {
                where = members;
                // The pool is complete at this point, so this_index can be resolved; member_name
                // needs the result to recognise constructors.
                c.this_name = javap_text(c, c.this_index);
            } else {
                read_pool_line(c, line);
            }
            continue;
        }
        if (where == tail) {
            read_class_attribute_line(c, line);
            continue;
        }
        // The comparison uses the untrimmed line, so the indented "}" that closes a switch does
        // not end the member list.
        if (line == "}") {
            finish_member();
            where = tail;
            continue;
        }
        if (trim(line).empty()) {
            finish_member();
            continue;
        }
        size_t ind = indent_of(line);
        std::string t = trim(line);
        if (ind == 2) {
            finish_member();
            JavapMember m;
            m.declaration = t;
            // Fields and methods are told apart by their descriptor, which comes next.
            c.methods.push_back(m);
            member = &c.methods.back();
            continue;
        }
        if (member == nullptr) continue;
        // A line at this depth starts a new item of the member and so ends any code or throws list
        // before it.
        if (ind == 4) {
            in_code = false;
            in_throws = false;
            part = CodePart::None;
            std::string label = t.substr(0, t.find(':'));
            // These two are printed like attributes but are part of the member itself, so they
            // stay out of the attribute list.
            if (label != "descriptor" && label != "flags") member->attribute_names.push_back(label);
            if (starts_with(t, "descriptor: ")) {
                member->descriptor = t.substr(12);
                // A method descriptor starts with "(", so anything else marks a field. It is
                // copied to c.fields before its entry in c.methods is removed, and member must
                // then be pointed at the copy because the old element is gone.
                if (member->descriptor[0] != '(') {
                    c.fields.push_back(*member);
                    c.methods.pop_back();
                    member = &c.fields.back();
                }
            } else if (starts_with(t, "flags: (")) {
                member->flags = number_after(t, "(");
            } else if (starts_with(t, "ConstantValue: ")) {
                // Taken from the untrimmed line, so spaces at the end of a string constant
                // survive.
                member->constant_value = line.substr(line.find(": ") + 2);
            } else if (t == "Code:") {
                in_code = true;
                member->has_code = true;
            } else if (t == "Exceptions:") {
                in_throws = true;
            }
            continue;
        }
        if (in_throws) {
            // "throws java.io.IOException, java.lang.InterruptedException"
            std::istringstream names(t.substr(t.find(' ') + 1));
            std::string name;
            while (std::getline(names, name, ',')) member->throws.push_back(trim(name));
            // The whole list stands on one line, so the next line is no longer part of it.
            in_throws = false;
            continue;
        }
        if (!in_code) continue;
        // Section headings stand 6 columns in; so do the offsets of code past
        // 999 bytes, which begin with a digit.
        if (ind == 6 && !std::isdigit(static_cast<unsigned char>(t[0]))) {
            // A new heading ends any open switch, so its rows are not taken for cases.
            in_switch = false;
            if (starts_with(t, "stack=")) {
                member->max_stack = number_after(t, "stack=");
                member->max_locals = number_after(t, "locals=");
                part = CodePart::Instructions;
                continue;
            } else if (t == "Exception table:") {
                part = CodePart::Handlers;
                continue;
            } else if (t == "LineNumberTable:") {
                part = CodePart::Lines;
                member->has_line_table = true;
            } else if (t == "LocalVariableTable:") {
                part = CodePart::Locals;
                member->has_local_table = true;
            } else {
                part = CodePart::Other;
            }
            // The stack line and the exception table have already continued above: they are parts
            // of Code itself, not attributes nested in it.
            member->code_attribute_names.push_back(t.substr(0, t.find(':')));
            continue;
        }
        read_code_line(*member, part, line, in_switch);
    }
    // Names the last member when the text ends without a closing "}"; otherwise this changes
    // nothing.
    finish_member();
    // An error from a pool line is kept, since it says more than this one.
    if (c.pool.empty() && c.error.empty()) c.error = "no constant pool read";
    return c;
}

// Searches by stored index instead of position, because long and double constants take up two
// indexes and the two drift apart. The pointer goes into c.pool and lasts until that vector
// changes; an index with no entry gives nullptr.
const JavapPoolEntry* javap_entry(const JavapClass& c, unsigned index) {
    for (const JavapPoolEntry& e : c.pool)
        if (e.index == index) return &e;
    return nullptr;
}

// Follows first until it reaches a Utf8 entry, so a Class gives its name and a NameAndType gives
// the name without the descriptor. A missing index or another kind gives "", the same as an empty
// Utf8.
std::string javap_text(const JavapClass& c, unsigned index) {
    const JavapPoolEntry* e = javap_entry(c, index);
    if (e == nullptr) return "";
    if (e->kind == "Utf8") return e->value;
    if (e->kind == "Class" || e->kind == "String" || e->kind == "NameAndType" || e->kind == "MethodType" ||
        e->kind == "Module" || e->kind == "Package")
        return javap_text(c, e->first);
    return "";
}

// Returns 0 when no entry has the text and also when two do, since the index would then be
// ambiguous.
unsigned javap_utf8_index(const JavapClass& c, const std::string& text) {
    unsigned found = 0;
    for (const JavapPoolEntry& e : c.pool) {
        if (e.kind != "Utf8" || e.value != text) continue;
        if (found != 0) return 0;
        found = e.index;
    }
    return found;
}

// With several Class entries of the same name, the first in pool order wins.
unsigned javap_class_index(const JavapClass& c, const std::string& name) {
    for (const JavapPoolEntry& e : c.pool)
        if (e.kind == "Class" && javap_text(c, e.first) == name) return e.index;
    return 0;
}

std::string javap_unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is copied.
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        char e = s[++i];
        switch (e) {
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                unsigned u = static_cast<unsigned>(std::strtoul(s.substr(i + 1, 4).c_str(), nullptr, 16));
                // This leaves i on the last hex digit, and the loop's own step moves past it.
                i += 4;
                // Only control characters come escaped, all below U+0080.
                out += static_cast<char>(u);
                break;
            }
            default: out += e; break;  // \" \' \\ stand for themselves
        }
    }
    return out;
}

// Characters above U+FFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives
// D83D and DE00. A surrogate already encoded in three bytes stays a single unit.
std::vector<uint16_t> utf16_units(const std::string& utf8) {
    std::vector<uint16_t> units;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        uint32_t cp;
        size_t n;
        if (b < 0x80) {
            cp = b, n = 1;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F, n = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F, n = 3;
        } else {
            cp = b & 0x07, n = 4;
        }
        // The bound on i + k keeps a sequence cut short at the end of the string from reading past
        // it.
        for (size_t k = 1; k < n && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
        i += n;
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            units.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            units.push_back(static_cast<uint16_t>(cp));
        }
    }
    return units;
}

// Encodes each UTF-16 unit separately, as class files do, so U+1F600 takes six bytes, ED A0 BD ED
// B8 80, instead of four.
std::string modified_utf8(const std::string& utf8) {
    std::string out;
    for (uint16_t u : utf16_units(utf8)) {
        // Zero is excluded here so that it falls to the two-byte form C0 80, which leaves no zero
        // byte in the output.
        if (u != 0 && u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

// Yields one Latin-1 byte per unit, not UTF-8, and stops at the first unit that is zero or does
// not fit: "aé€b" gives the two bytes 61 E9.
std::string latin1_printed(const std::string& utf8) {
    std::string out;
    for (uint16_t u : utf16_units(utf8)) {
        if (u == 0 || u > 0xFF) break;
        out += static_cast<char>(u);
    }
    return out;
}

namespace {

std::string without_suffix(const std::string& s, char suffix) {
    return !s.empty() && s.back() == suffix ? s.substr(0, s.size() - 1) : s;
}

// "%g" keeps six significant digits, so 3.14159265 becomes "3.14159" and 1e10 becomes "1e+10".
std::string g_text(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

// Stays text throughout, so no digit of a long is lost to rounding.
std::string javap_long_text(const std::string& javap) { return without_suffix(javap, 'l'); }

std::string javap_float_text(const std::string& javap) {
    // Parsing with strtof rounds to float precision before widening. "Infinityf" loses its suffix,
    // is understood by strtof and comes out as "inf".
    return g_text(static_cast<double>(std::strtof(without_suffix(javap, 'f').c_str(), nullptr)));
}

std::string javap_double_text(const std::string& javap) {
    return g_text(std::strtod(without_suffix(javap, 'd').c_str(), nullptr));
}

// Turns one field descriptor into its source form: "[[I" gives "int[][]" and "[Ljava/lang/String;"
// gives "java.lang.String[]". An unknown letter leaves the base name empty.
std::string java_type(const std::string& descriptor) {
    size_t dims = 0;
    while (dims < descriptor.size() && descriptor[dims] == '[') ++dims;
    static const char* const primitives[][2] = {{"B", "byte"},  {"C", "char"}, {"D", "double"},
                                                {"F", "float"}, {"I", "int"},  {"J", "long"},
                                                {"S", "short"}, {"V", "void"}, {"Z", "boolean"}};
    std::string base;
    std::string rest = descriptor.substr(dims);
    for (const auto& p : primitives)
        if (!rest.empty() && rest[0] == p[0][0]) base = p[1];
    if (base.empty() && !rest.empty() && rest[0] == 'L') {
        // In "La/B;" the semicolon is at 4, and 4 - 1 is the length of "a/B".
        base = rest.substr(1, rest.find(';') - 1);
        for (char& ch : base)
            if (ch == '/') ch = '.';
    }
    for (size_t i = 0; i < dims; ++i) base += "[]";
    return base;
}

// Splits the part between the parentheses into types: "(I[JLjava/lang/String;)V" gives "int,
// long[], java.lang.String", and "()V" gives an empty string.
std::string java_parameters(const std::string& descriptor) {
    std::string out;
    size_t i = descriptor.find('(') + 1;
    while (i < descriptor.size() && descriptor[i] != ')') {
        size_t end = i;
        while (descriptor[end] == '[') ++end;
        // end becomes one past the type: after the ";" for a class, after the single letter for a
        // primitive, with the leading brackets included.
        end = descriptor[end] == 'L' ? descriptor.find(';', end) + 1 : end + 1;
        if (!out.empty()) out += ", ";
        out += java_type(descriptor.substr(i, end - i));
        i = end;
    }
    return out;
}

std::string java_return_type(const std::string& descriptor) {
    // Without a ")" find gives npos, and adding 1 wraps to 0, so a plain field descriptor is
    // converted whole.
    return java_type(descriptor.substr(descriptor.find(')') + 1));
}

std::string krelx_printed(const std::string& utf8) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t n = utf8.size();
    auto unit_escape = [&](unsigned u) {
        char s[16];
        // Four digits are enough, as each range passed to this lies below U+10000.
        std::snprintf(s, sizeof s, "\\u%04X", u & 0xFFFF);
        out += s;
    };
    for (size_t i = 0; i < n;) {
        unsigned c = p[i];
        size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        unsigned cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; k < len && i + k < n; ++k) cp = cp << 6 | (p[i + k] & 0x3F);
        // i moves on before the character is printed, so its first byte is remembered for the copy
        // below.
        size_t start = i;
        i += len;
        if (cp == '\\')
            out += "\\\\";
        else if (cp == '\n')
            out += "\\n";
        else if (cp == '\t')
            out += "\\t";
        else if (cp == '\r')
            out += "\\r";
        else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 ||
                 (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || (cp >= 0xD800 && cp <= 0xDFFF))
            unit_escape(cp);
        else
            out.append(utf8, start, len);
    }
    return out;
}

// Spells a string the way the lister that produced c writes it. read_javap does not set
// listed_by_krelx, so the flag must be right before this is called.
std::string listed_text(const JavapClass& c, const std::string& utf8) {
    return c.listed_by_krelx ? krelx_printed(utf8) : modified_utf8(utf8);
}

// Differs from listed_text when the flag is off: the text is then Latin-1 and ends at the first
// character outside it.
std::string listed_pool_text(const JavapClass& c, const std::string& utf8) {
    return c.listed_by_krelx ? krelx_printed(utf8) : latin1_printed(utf8);
}
