// Reads the text that `javap -v -p -c -l -constants` wrote for one class
// (the committed tests/fixtures/javap/*.txt) into plain records, and turns
// javap's spelling of texts and numbers back into values the tests can
// compare with the tool's listing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct JavapPoolEntry {
    unsigned index = 0;
    std::string kind;     // javap's kind word: Utf8, Integer, Fieldref, NameAndType, ...
    std::string value;    // Utf8: the text, unescaped (UTF-8); numbers: as javap wrote them;
                          // MethodHandle: the kind's name from javap's comment (REF_ left out)
    unsigned first = 0;   // Class/String/MethodType/Module/Package: the Utf8 index; refs: class
                          // index; NameAndType: name index; MethodHandle: the reference kind;
                          // Dynamic/InvokeDynamic: the bootstrap method number
    unsigned second = 0;  // refs: NameAndType index; NameAndType: descriptor index;
                          // MethodHandle: the member's index; Dynamic/InvokeDynamic: NameAndType
};

struct JavapBootstrapMethod {
    unsigned handle = 0;
    std::vector<unsigned> arguments;
};

struct JavapSwitchCase {
    bool is_default = false;
    int64_t key = 0;
    int64_t target = 0;
};

struct JavapInstruction {
    unsigned offset = 0;
    std::string mnemonic;                // as javap prints it, e.g. "iinc_w", "invokeinterface"
    std::string operands;                // the text after the mnemonic, without the "//" comment
    std::vector<JavapSwitchCase> cases;  // tableswitch/lookupswitch, in javap's order
    std::string line;                    // the whole javap line, for messages
};

struct JavapHandler {
    unsigned from = 0, to = 0, target = 0;
    std::string type;  // class name, or "any"
};

struct JavapLocal {
    unsigned start = 0, length = 0, slot = 0;
    std::string name, signature;
};

struct JavapLine {
    unsigned line = 0, pc = 0;
};

struct JavapMember {
    std::string declaration;  // e.g. "public static final int COUNT = 42;"
    std::string name;         // the member's name in the class file: <init> and <clinit> included
    std::string descriptor;
    unsigned flags = 0;
    std::string constant_value;  // "int 42", "String hello" ... or empty
    bool has_code = false;
    unsigned max_stack = 0, max_locals = 0;
    std::vector<JavapInstruction> code;
    std::vector<JavapHandler> handlers;
    bool has_line_table = false, has_local_table = false;  // present, perhaps with no rows
    std::vector<JavapLine> lines;
    std::vector<JavapLocal> locals;
    std::vector<std::string> throws;                // Exceptions attribute: class names, dotted as javap shows them
    std::vector<std::string> attribute_names;       // the member's attributes, in file order
    std::vector<std::string> code_attribute_names;  // those nested in its Code attribute
};

struct JavapInnerClass {
    unsigned inner = 0, outer = 0, name = 0;  // pool indexes, 0 when absent
    std::vector<std::string> modifiers;       // javap's words: public, static, final, abstract, ...
};

struct JavapClass {
    std::string this_name;  // internal form, from the pool
    unsigned minor = 0, major = 0, flags = 0;
    unsigned this_index = 0, super_index = 0;
    unsigned interfaces = 0, field_count = 0, method_count = 0, attribute_count = 0;
    std::vector<JavapPoolEntry> pool;  // in javap's order; Long/Double leave their second slot out
    std::vector<JavapMember> fields;
    std::vector<JavapMember> methods;
    std::vector<std::string> attribute_names;  // the class attributes, in file order
    std::string source_file;
    std::vector<JavapInnerClass> inner_classes;
    std::vector<JavapBootstrapMethod> bootstrap_methods;  // in javap's order, numbered from 0
    std::string error;                                    // set when the text did not read as expected
    // Set by the test, not read from javap: the class is listed by krelx,
    // whose texts are written whole and escaped.
    bool listed_by_krelx = false;
};

JavapClass read_javap(const std::string& text);

// The pool entry of this index, or nullptr.
const JavapPoolEntry* javap_entry(const JavapClass& c, unsigned index);
// The Utf8 text behind an index: the Utf8 entry itself, or what a Class,
// String, NameAndType, MethodType, Module or Package entry names first. Empty
// when there is none.
std::string javap_text(const JavapClass& c, unsigned index);
// The index of the only Utf8 entry holding `text`, or 0.
unsigned javap_utf8_index(const JavapClass& c, const std::string& text);
// The index of the Class entry naming `name`, or 0.
unsigned javap_class_index(const JavapClass& c, const std::string& name);

// javap writes a text with \t, \n, \r, \b, \f, \", \', \\ and \uXXXX escapes;
// this undoes them. The result is UTF-8.
std::string javap_unescape(const std::string& s);
// A UTF-8 text as UTF-16 code units (characters above U+FFFF as surrogate pairs).
std::vector<uint16_t> utf16_units(const std::string& utf8);
// The bytes the class file stores for a text: modified UTF-8.
std::string modified_utf8(const std::string& utf8);
// The bytes the tool prints for a decoded pool text: each code unit up to
// 0xFF as one byte, ending at a U+0000 or at the first unit above 0xFF.
std::string latin1_printed(const std::string& utf8);

// How krelx prints a text (UTF-8 here): printable ASCII as it stands, the
// backslash doubled, \n \t \r, the other C0 controls, DEL, U+0000, the C1
// controls, U+2028, U+2029, the bidirectional controls U+202A..U+202E and
// U+2066..U+2069 and unpaired surrogates as \uXXXX, everything else as UTF-8.
std::string krelx_printed(const std::string& utf8);
// A name or other text as the listing of `c` prints it: the stored bytes in
// krel's listing, krelx_printed in krelx's.
std::string listed_text(const JavapClass& c, const std::string& utf8);
// A Utf8 or String pool text as the listing of `c` prints it: latin1_printed
// in krel's listing, krelx_printed in krelx's.
std::string listed_pool_text(const JavapClass& c, const std::string& utf8);

// javap's spelling of a number ("-5l", "1.5f", "NaNd", "-Infinityd") as the
// tool's: the decimal integer, or "%g" of the value.
std::string javap_long_text(const std::string& javap);
std::string javap_float_text(const std::string& javap);
std::string javap_double_text(const std::string& javap);

// The Java type name of a field descriptor: I -> int, [Ljava/lang/String; -> java.lang.String[].
std::string java_type(const std::string& descriptor);
// A method descriptor's parameter types joined by ", ", and its return type.
std::string java_parameters(const std::string& descriptor);
std::string java_return_type(const std::string& descriptor);
