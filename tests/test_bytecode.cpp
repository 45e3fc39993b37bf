// The bytecode listing, the instruction decoder under it and the label walk,
// on code arrays assembled by hand.
//
// Every code array is placed at the very end of a readable page with an
// unreadable page after it, so a listing that reads a byte at or past
// `length` crashes the test instead of passing by luck.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "class_builder.h"
#include "listing/attributes/decode.h"
#include "listing/code/instruction.h"
#include "listing/listing.h"
#include "test_platform.h"
#include "test_support.h"

namespace {

// `bytes` copied to the end of a page that is followed by an inaccessible one.
class GuardedCode {
public:
    // The copy is skipped for an empty vector, since its data() may be null and memcpy must not be
    // given a null pointer even for a count of zero.
    explicit GuardedCode(const std::vector<uint8_t>& bytes) : guarded_(obtain_guarded_bytes(bytes.size())) {
        if (!bytes.empty()) std::memcpy(guarded_.data, bytes.data(), bytes.size());
    }
    ~GuardedCode() { release_guarded_bytes(guarded_); }
    // Copying is deleted because guarded_ is released in the destructor: two objects holding the
    // same pages would release them twice.
    GuardedCode(const GuardedCode&) = delete;
    GuardedCode& operator=(const GuardedCode&) = delete;
    // The pointer is good just as long as the object lives, so callers keep the GuardedCode in a
    // named variable across the call that reads the bytes.
    const uint8_t* data() const { return guarded_.data; }

private:
    GuardedBytes guarded_;
};

// A small pool that the pool operands below name.
struct Pool {
    // These indices have no initialisers because make() fills them while parsed is being
    // constructed. An initialiser on a member declared after parsed would run later and wipe out
    // what make() stored, so keep the indices ahead of parsed.
    uint16_t integer, string_class, long_value, string, method, interface_method, field, array_class;
    ParsedClass parsed;
    Pool() : parsed(make()) {}

private:
    // Builds the class bytes and records each entry's index on the way, so the tests name entries
    // through these fields and never by a literal number. The integer and string entries must keep
    // indices below 256: PoolOperands casts them to one byte for ldc, and a larger index would
    // silently name another entry.
    std::vector<uint8_t> make() {
        ClassBuilder b;
        integer = b.integer(42);
        string_class = b.class_named("java/lang/String");
        long_value = b.long_(-5);
        // The slash shows that string constants are listed as they stand, while class names have
        // their slashes turned into dots: "hi/there" stays, java/lang/String becomes
        // java.lang.String.
        string = b.string(b.utf8("hi/there"));
        uint16_t object = b.class_named("java/lang/Object");
        method = b.methodref(object, b.name_and_type("equals", "(Ljava/lang/Object;)Z"));
        interface_method =
            b.interface_methodref(b.class_named("java/util/List"), b.name_and_type("get", "(I)Ljava/lang/Object;"));
        field = b.fieldref(b.class_named("java/lang/System"), b.name_and_type("out", "Ljava/io/PrintStream;"));
        array_class = b.class_named("[[I");
        // The class under construction reuses the Object entry as its own name; the tests need a
        // pool that parses, not a meaningful class.
        b.this_class = object;
        return b.build();
    }
};

// Built on the first call and shared by the tests from then on. It is handed out as const because
// a change made by one test would alter the expected indices and count of another.
const Pool& pool() {
    static Pool p;
    return p;
}

// The length is separate from the vector's size so that a test can claim zero or a negative length
// while a byte is really there. The code sits against the guard page and the listing is collected
// as one string for comparison.
std::string list(const std::vector<uint8_t>& code, int32_t length) {
    GuardedCode g(code);
    const ClassModel* model = pool().parsed.model;
    return capture([&](Listing& lst) { disassemble_code(lst, g.data(), model, length); });
}
std::string list(const std::vector<uint8_t>& code) { return list(code, static_cast<int32_t>(code.size())); }

// The line prefix of an offset: 15 spaces, the offset in 5 columns, 4 spaces.
std::string at(uint32_t offset) {
    // The width in %5u is a minimum, so an offset of six digits is printed whole and pushes the
    // rest of the line one column to the right, as SixDigitOffsetsWidenThePrefix expects.
    char s[64];
    std::snprintf(s, sizeof s, "               %5u    ", offset);
    return s;
}

std::string n(uint32_t v) { return std::to_string(v); }

struct ListingCase {
    const char* what;
    std::vector<uint8_t> code;
    std::string expected;
};

// EXPECT_EQ lets the remaining rows run after a mismatch, and the row's label tells which one
// failed.
void expect_listings(const std::vector<ListingCase>& cases) {
    for (const ListingCase& c : cases) EXPECT_EQ(list(c.code), c.expected) << c.what;
}

// Joins code fragments. A bare braced list cannot be an operand of +, which is why the tables
// spell out std::vector<uint8_t>{...} for the opcode bytes. The left side is taken by value and
// serves as the buffer for the result.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Nops in front place an instruction at a chosen offset; a nop behind it proves where decoding
// resumed, because its line shows that offset.
std::vector<uint8_t> nops(size_t count) { return std::vector<uint8_t>(count, 0x00); }
// Four bytes, highest first, as class files store them. The value goes through uint32_t so that
// the shifts work on plain bits: s4(-3) gives FF FF FF FD.
std::vector<uint8_t> s4(int32_t v) {
    auto u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
            static_cast<uint8_t>(u)};
}
// Two bytes, highest first; bits above the sixteenth are dropped. An index of 258 becomes 01 02.
std::vector<uint8_t> u2(uint32_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }

// Switch entries line up under the operands: 24 columns of offset prefix (15 + 5 + 4) and 14 for
// the mnemonic column make 38.
const std::string kCase(38, ' ');

}  // namespace

// A readable byte is present each time, so an empty result shows that the length decides and not
// the data. INT32_MIN is the extreme at which negating the length or subtracting from it would
// overflow.
TEST(Bytecode, NothingForAnEmptyOrNegativeLength) {
    EXPECT_EQ(list({0x00}, 0), "");
    EXPECT_EQ(list({0x00}, -1), "");
    EXPECT_EQ(list({0x00}, INT32_MIN), "");
}

// The same byte reads differently by form: 0xFF is -1 as the operand of bipush or the constant of
// iinc, but 255 as a local's index. A trailing nop checks the bytes consumed: after sipush at 0 it
// must stand at 3.
TEST(Bytecode, PlainAndImmediateForms) {
    expect_listings({
        {"plain",
         {0x00, 0x02, 0x5A, 0xB1},
         at(0) + "nop\n" + at(1) + "iconst_m1\n" + at(2) + "dup_x1\n" + at(3) + "return\n"},
        {"bipush 0xFF", {0x10, 0xFF}, at(0) + "bipush        -1\n"},
        {"bipush 0x7F", {0x10, 0x7F}, at(0) + "bipush        127\n"},
        {"sipush 0x8000", {0x11, 0x80, 0x00, 0x00}, at(0) + "sipush        -32768\n" + at(3) + "nop\n"},
        {"sipush 0x7FFF", {0x11, 0x7F, 0xFF}, at(0) + "sipush        32767\n"},
        {"iload 0xFF", {0x15, 0xFF}, at(0) + "iload         255\n"},
        {"locals",
         {0x16, 1, 0x17, 2, 0x18, 3, 0x19, 4, 0x36, 5, 0x37, 6, 0x38, 7, 0x39, 8, 0x3A, 9, 0xA9, 10},
         at(0) + "lload         1\n" + at(2) + "fload         2\n" + at(4) + "dload         3\n" + at(6) +
             "aload         4\n" + at(8) + "istore        5\n" + at(10) + "lstore        6\n" + at(12) +
             "fstore        7\n" + at(14) + "dstore        8\n" + at(16) + "astore        9\n" + at(18) +
             "ret           10\n"},
        {"iinc 5, -1", {0x84, 0x05, 0xFF, 0x00}, at(0) + "iinc          5, -1\n" + at(3) + "nop\n"},
        {"iinc 255, 127", {0x84, 0xFF, 0x7F}, at(0) + "iinc          255, 127\n"},
    });
}

// An index that names no entry (0, pool_count itself, 65535) prints its number and "=" with
// nothing after it. In the invokeinterface case the last operand byte is 0x7E where the format
// wants zero, to show that it is skipped unseen: the count 2 is listed and the nop follows at 5.
TEST(Bytecode, PoolOperands) {
    const Pool& p = pool();
    // Valid indices end at pool_count - 1, so the count itself is the first one past the end.
    std::string count = n(p.parsed->pool_count);
    expect_listings({
        {"ldc reads one byte",
         {0x12, static_cast<uint8_t>(p.integer), 0x00},
         at(0) + "ldc           #" + n(p.integer) + "={INTEGER: 42}\n" + at(2) + "nop\n"},
        {"ldc of a String",
         {0x12, static_cast<uint8_t>(p.string)},
         at(0) + "ldc           #" + n(p.string) + "={STRING: \"hi/there\"}\n"},
        {"ldc_w reads two bytes", std::vector<uint8_t>{0x13} + u2(p.string_class) + nops(1),
         at(0) + "ldc_w         #" + n(p.string_class) + "={CLASS: java.lang.String}\n" + at(3) + "nop\n"},
        {"ldc2_w", std::vector<uint8_t>{0x14} + u2(p.long_value),
         at(0) + "ldc2_w        #" + n(p.long_value) + "={LONG: -5}\n"},
        {"getstatic", std::vector<uint8_t>{0xB2} + u2(p.field),
         at(0) + "getstatic     #" + n(p.field) + "={FIELD: java.io.PrintStream java.lang.System.out}\n"},
        {"invokevirtual", std::vector<uint8_t>{0xB6} + u2(p.method),
         at(0) + "invokevirtual #" + n(p.method) + "={METHOD: boolean java.lang.Object.equals(java.lang.Object)}\n"},
        {"new, anewarray, checkcast, instanceof",
         std::vector<uint8_t>{0xBB} + u2(p.string_class) + std::vector<uint8_t>{0xBD} + u2(p.string_class) +
             std::vector<uint8_t>{0xC0} + u2(p.array_class) + std::vector<uint8_t>{0xC1} + u2(p.string_class),
         at(0) + "new           #" + n(p.string_class) + "={CLASS: java.lang.String}\n" + at(3) + "anewarray     #" +
             n(p.string_class) + "={CLASS: java.lang.String}\n" + at(6) + "checkcast     #" + n(p.array_class) +
             "={CLASS: [[I}\n" + at(9) + "instanceof    #" + n(p.string_class) + "={CLASS: java.lang.String}\n"},
        {"index 0", {0x12, 0x00}, at(0) + "ldc           #0=\n"},
        {"index at pool_count", std::vector<uint8_t>{0xB4} + u2(p.parsed->pool_count),
         at(0) + "getfield      #" + count + "=\n"},
        {"index 0xFFFF", {0xB7, 0xFF, 0xFF}, at(0) + "invokespecial #65535=\n"},
        {"invokeinterface shows the count and skips one byte",
         std::vector<uint8_t>{0xB9} + u2(p.interface_method) + std::vector<uint8_t>{0x02, 0x7E, 0x00},
         at(0) + "invokeinterface #" + n(p.interface_method) +
             "={METHOD: java.lang.Object java.util.List.get(int)}, 2\n" + at(5) + "nop\n"},
        {"multianewarray", std::vector<uint8_t>{0xC5} + u2(p.array_class) + std::vector<uint8_t>{0x02, 0x00},
         at(0) + "multianewarray #" + n(p.array_class) + "={CLASS: [[I}, 2\n" + at(4) + "nop\n"},
    });
}

// A target is the opcode's offset plus the signed delta, taken modulo 2^32 and printed unsigned. A
// goto at 0 with delta -1 shows 4294967295, and -32768 shows 4294934528. Switch targets in the
// listing are printed signed instead, see SwitchTables.
TEST(Bytecode, BranchTargets) {
    expect_listings({
        {"forward ifeq", {0x99, 0x00, 0x05}, at(0) + "ifeq          5\n"},
        {"backward goto", nops(3) + std::vector<uint8_t>{0xA7, 0xFF, 0xFD},
         at(0) + "nop\n" + at(1) + "nop\n" + at(2) + "nop\n" + at(3) + "goto          0\n"},
        {"target below 0 wraps to unsigned", {0xA7, 0xFF, 0xFF}, at(0) + "goto          4294967295\n"},
        {"most negative short offset", {0x9F, 0x80, 0x00}, at(0) + "if_icmpeq     4294934528\n"},
        {"other short branches",
         {0xA0, 0, 3, 0xA5, 0, 3, 0xA6, 0, 3, 0xA8, 0, 3, 0xC6, 0, 3, 0xC7, 0, 3},
         at(0) + "if_icmpne     3\n" + at(3) + "if_acmpeq     6\n" + at(6) + "if_acmpne     9\n" + at(9) +
             "jsr           12\n" + at(12) + "ifnull        15\n" + at(15) + "ifnonnull     18\n"},
        {"goto_w +8 at 10", nops(10) + std::vector<uint8_t>{0xC8} + s4(8),
         [] {
             // The lambda is called on the spot to put the ten nop lines in front of the expected
             // one. The branch stands at 10, so its delta of 8 leads to 18; in the next such case
             // -4 leads to 6.
             std::string s;
             for (uint32_t i = 0; i < 10; ++i) s += at(i) + "nop\n";
             return s + at(10) + "goto_w        18\n";
         }()},
        {"jsr_w -4 at 10", nops(10) + std::vector<uint8_t>{0xC9} + s4(-4) + nops(1),
         [] {
             std::string s;
             for (uint32_t i = 0; i < 10; ++i) s += at(i) + "nop\n";
             return s + at(10) + "jsr_w         6\n" + at(15) + "nop\n";
         }()},
        {"goto_w below 0", std::vector<uint8_t>{0xC8} + s4(-2), at(0) + "goto_w        4294967294\n"},
    });
}

TEST(Bytecode, NewarrayTypes) {
    const char* names[] = {"???",    "???",  "???",   "???", "boolean", "char", "float",
                           "double", "byte", "short", "int", "long",    "???"};
    // atype is widened to int in the failure message because a uint8_t would be streamed as a
    // character.
    for (uint8_t atype = 0; atype <= 12; ++atype)
        EXPECT_EQ(list({0xBC, atype}), at(0) + "newarray      " + names[atype] + "\n") << int(atype);
    EXPECT_EQ(list({0xBC, 0xFF}), at(0) + "newarray      ???\n");
}

// An unrecognised byte takes one line and one byte, so the listing goes on with the very next byte
// as an opcode.
TEST(Bytecode, UnrecognisedOpcodes) {
    expect_listings({
        {"0xBA, 0xCA and 0xFF",
         {0xBA, 0xCA, 0xFF, 0x00},
         at(0) + "unknown code: BA\n" + at(1) + "unknown code: CA\n" + at(2) + "unknown code: FF\n" + at(3) + "nop\n"},
    });
}

// Each opcode value and the distance to the next instruction, by the form
// ranges of the instruction set (switches and wide have tests of their own).
TEST(Bytecode, EveryOpcodeHasItsLength) {
    // Both ends of a range are included, so a single opcode is written as a pair of equal values.
    auto in = [](unsigned op, std::initializer_list<std::pair<unsigned, unsigned>> ranges) {
        for (auto [lo, hi] : ranges)
            if (op >= lo && op <= hi) return true;
        return false;
    };
    int plain = 0, unknown = 0;
    for (unsigned op = 0; op < 256; ++op) {
        // These three do not fit the scheme below: a switch's length depends on its alignment and
        // entries, and wide ends no line of its own, so the second line would not belong to the
        // next instruction.
        if (op == 0xAA || op == 0xAB || op == 0xC4) continue;
        unsigned next = 1;
        // The shared pool has no InvokeDynamic entry, so 0xBA is expected to be unrecognised here
        // and one byte long.
        bool unrecognised = op == 0xBA || op >= 0xCA;
        if (in(op, {{0x00, 0x0F}, {0x1A, 0x35}, {0x3B, 0x83}, {0x85, 0x98}, {0xAC, 0xB1}, {0xBE, 0xBF}, {0xC2, 0xC3}}))
            ++plain;
        else if (in(op, {{0x10, 0x10}, {0x12, 0x12}, {0x15, 0x19}, {0x36, 0x3A}, {0xA9, 0xA9}, {0xBC, 0xBC}}))
            next = 2;
        else if (in(op, {{0x11, 0x11},
                         {0x13, 0x14},
                         {0x84, 0x84},
                         {0x99, 0xA8},
                         {0xB2, 0xB8},
                         {0xBB, 0xBB},
                         {0xBD, 0xBD},
                         {0xC0, 0xC1},
                         {0xC6, 0xC7}}))
            next = 3;
        else if (op == 0xC5)
            next = 4;
        else if (op == 0xB9 || op == 0xC8 || op == 0xC9)
            next = 5;
        else
            EXPECT_TRUE(unrecognised) << op;
        if (unrecognised) ++unknown;
        // Five zero bytes follow the opcode. The longest form tested takes five bytes in all,
        // which leaves at least one zero to be listed as a nop, and that nop's offset is what gets
        // checked.
        std::vector<uint8_t> code{static_cast<uint8_t>(op), 0, 0, 0, 0, 0};
        std::string s = list(code);
        // The second line begins after the first newline. Were there none, npos + 1 would wrap to
        // 0 and the comparison with at(next) would fail, since next is at least 1.
        size_t second = s.find('\n') + 1;
        EXPECT_EQ(s.substr(second, at(next).size()), at(next)) << std::hex << op;
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X", op);
        // rfind with position 0 matches at the start of the text alone, so it works as a
        // starts-with test. Comparing the result with the flag checks both directions: unknown
        // bytes say so, known ones do not.
        EXPECT_EQ(s.rfind(at(0) + "unknown code: " + hex + "\n", 0) == 0, unrecognised) << std::hex << op;
    }
    // The totals guard the range tables themselves. 147 plain, 55 unrecognised and 51 with
    // operands make 253, which is 256 less the three skipped; a mistyped range upsets them.
    EXPECT_EQ(plain, 147);
    EXPECT_EQ(unknown, 55);
}

// The prefix prints "wide " without a newline, and the instruction after it continues the line
// with its own offset. The widening stays pending across instructions that cannot use it: in wide,
// nop, iload the iload at 2 reads 01 02 as local 258 and ends at 5. Once used it is gone, so the
// second istore reads one byte again.
TEST(Bytecode, WideForms) {
    std::string twenty;
    for (uint32_t i = 0; i < 20; ++i) twenty += at(i) + "nop\n";
    expect_listings({
        {"wide iinc at 20", nops(20) + std::vector<uint8_t>{0xC4, 0x84, 0x01, 0x00, 0x80, 0x00, 0x00},
         twenty + at(20) + "wide " + at(21) + "iinc          256, -32768\n" + at(26) + "nop\n"},
        {"wide iinc with a positive constant",
         {0xC4, 0x84, 0x00, 0x05, 0x7F, 0xFF},
         at(0) + "wide " + at(1) + "iinc          5, 32767\n"},
        {"wide local forms",
         {0xC4, 0x15, 0xFF, 0xFF, 0xC4, 0xA9, 0x01, 0x00, 0x15, 0x07},
         at(0) + "wide " + at(1) + "iload         65535\n" + at(4) + "wide " + at(5) + "ret           256\n" + at(8) +
             "iload         7\n"},
        {"wide, nop, iload: the flag waits for the iload",
         {0xC4, 0x00, 0x15, 0x01, 0x02, 0x00},
         at(0) + "wide " + at(1) + "nop\n" + at(2) + "iload         258\n" + at(5) + "nop\n"},
        {"wide, goto, then iinc reads the wide form",
         {0xC4, 0xA7, 0x00, 0x03, 0x84, 0x00, 0x01, 0x00, 0x02},
         at(0) + "wide " + at(1) + "goto          4\n" + at(4) + "iinc          1, 2\n"},
        {"two wide bytes",
         {0xC4, 0xC4, 0x19, 0x00, 0x09},
         at(0) + "wide " + at(1) + "wide " + at(2) + "aload         9\n"},
        {"wide does not outlive its instruction",
         {0xC4, 0x36, 0x00, 0x01, 0x36, 0x02},
         at(0) + "wide " + at(1) + "istore        1\n" + at(4) + "istore        2\n"},
    });
}

// Alignment is counted from the start of the code: the default value begins at the next multiple
// of four after the opcode. Targets add the switch's own offset, not that of the entry. A nonzero
// byte ends the alignment early, so in that case the table begins at 2, its first word is
// 0x05000000, and the nop follows at 14.
TEST(Bytecode, SwitchTables) {
    // With the opcode at 0, three zero bytes bring the default value to offset 4. Low 1 and high 3
    // call for three targets, and the last, -1, is printed signed.
    std::vector<uint8_t> at0 = std::vector<uint8_t>{0xAA, 0, 0, 0} + s4(20) + s4(1) + s4(3) + s4(21) + s4(22) + s4(-1);
    // The opcode at 3 is followed directly by an aligned offset. Default is 3 - 3 = 0 and the
    // entries are 3 + 5 = 8 and 3 + 6 = 9. Header and two entries fill 4 to 23, which puts the nop
    // at 24.
    std::vector<uint8_t> at3 = std::vector<uint8_t>{0, 0, 0, 0xAA} + s4(-3) + s4(-2) + s4(-1) + s4(5) + s4(6) + nops(1);
    // Two zero bytes align the table to 4. The match values are printed as stored and just the
    // targets get the switch's offset 1 added, so 99 becomes 100 and 10 becomes 11. Eight bytes of
    // header and two pairs of eight end at 28.
    std::vector<uint8_t> lookup =
        std::vector<uint8_t>{0x00, 0xAB, 0, 0} + s4(99) + s4(2) + s4(-7) + s4(10) + s4(INT32_MAX) + s4(11) + nops(1);
    expect_listings({
        {"tableswitch at 0: three alignment bytes", at0,
         at(0) + "tableswitch   default: 20\n" + kCase + "1: 21\n" + kCase + "2: 22\n" + kCase + "3: -1\n"},
        {"tableswitch at 3: no alignment", at3,
         at(0) + "nop\n" + at(1) + "nop\n" + at(2) + "nop\n" + at(3) + "tableswitch   default: 0\n" + kCase +
             "-2: 8\n" + kCase + "-1: 9\n" + at(24) + "nop\n"},
        {"lookupswitch at 1", lookup,
         at(0) + "nop\n" + at(1) + "lookupswitch  default: 100\n" + kCase + "match -7: 11\n" + kCase +
             "match 2147483647: 12\n" + at(28) + "nop\n"},
        {"a nonzero alignment byte starts the table",
         std::vector<uint8_t>{0xAA, 0} + s4(0x05000000) + s4(1) + s4(0) + nops(1),
         at(0) + "tableswitch   default: 83886080\n" + at(14) + "nop\n"},
        {"low above high: default only", std::vector<uint8_t>{0xAA, 0, 0, 0} + s4(8) + s4(1) + s4(0) + nops(1),
         at(0) + "tableswitch   default: 8\n" + at(16) + "nop\n"},
        {"npairs 0: default only", std::vector<uint8_t>{0xAB, 0, 0, 0} + s4(8) + s4(0) + nops(1),
         at(0) + "lookupswitch  default: 8\n" + at(12) + "nop\n"},
        {"npairs negative: default only", std::vector<uint8_t>{0xAB, 0, 0, 0} + s4(8) + s4(INT32_MIN) + nops(1),
         at(0) + "lookupswitch  default: 8\n" + at(12) + "nop\n"},
        {"default target wraps as a signed sum",
         nops(4) + std::vector<uint8_t>{0xAA, 0, 0, 0} + s4(INT32_MAX) + s4(0) + s4(-1),
         at(0) + "nop\n" + at(1) + "nop\n" + at(2) + "nop\n" + at(3) + "nop\n" + at(4) +
             "tableswitch   default: -2147483645\n"},
    });
}

// Where the code ends inside an instruction, that instruction's line shows
// its mnemonic alone and the listing stops; a switch shows what fits whole.
TEST(Bytecode, CodeEndingInsideAnInstruction) {
    // For a switch the header must fit before anything but the mnemonic is shown; after that,
    // entries are listed as long as they fit whole. The range INT32_MIN to INT32_MAX means 2^32
    // entries, a count that would be 0 in 32 bits, and yet the two that are present must be
    // listed. In the last case the match 4 has no target and is dropped.
    expect_listings({
        {"bipush without its byte", {0x00, 0x10}, at(0) + "nop\n" + at(1) + "bipush\n"},
        {"sipush with one byte", {0x11, 0x01}, at(0) + "sipush\n"},
        {"ldc_w with one byte", {0x13, 0x00}, at(0) + "ldc_w\n"},
        {"invokeinterface without its last byte", {0xB9, 0x00, 0x01, 0x01}, at(0) + "invokeinterface\n"},
        {"multianewarray without dimensions", {0xC5, 0x00, 0x01}, at(0) + "multianewarray\n"},
        {"goto_w with three bytes", {0xC8, 0x00, 0x00, 0x01}, at(0) + "goto_w\n"},
        {"iinc with one byte", {0x84, 0x01}, at(0) + "iinc\n"},
        {"wide as the last byte", {0x00, 0xC4}, at(0) + "nop\n" + at(1) + "wide \n"},
        {"wide iload with one byte", {0xC4, 0x15, 0x01}, at(0) + "wide " + at(1) + "iload\n"},
        {"wide iinc with three bytes", {0xC4, 0x84, 0x00, 0x01, 0x00}, at(0) + "wide " + at(1) + "iinc\n"},
        {"tableswitch alignment reaches the end", {0x00, 0xAA, 0x00, 0x00}, at(0) + "nop\n" + at(1) + "tableswitch\n"},
        {"tableswitch without high", std::vector<uint8_t>{0xAA, 0, 0, 0} + s4(1) + s4(0) + u2(0),
         at(0) + "tableswitch\n"},
        {"lookupswitch without npairs", std::vector<uint8_t>{0xAB, 0, 0, 0} + s4(1) + u2(0), at(0) + "lookupswitch\n"},
        {"tableswitch entries run past the end",
         std::vector<uint8_t>{0xAA, 0, 0, 0} + s4(4) + s4(0) + s4(9) + s4(5) + s4(6) + u2(0),
         at(0) + "tableswitch   default: 4\n" + kCase + "0: 5\n" + kCase + "1: 6\n"},
        {"tableswitch over the whole int range",
         std::vector<uint8_t>{0xAA, 0, 0, 0} + s4(4) + s4(INT32_MIN) + s4(INT32_MAX) + s4(1) + s4(2),
         at(0) + "tableswitch   default: 4\n" + kCase + "-2147483648: 1\n" + kCase + "-2147483647: 2\n"},
        {"lookupswitch pairs run past the end",
         std::vector<uint8_t>{0xAB, 0, 0, 0} + s4(4) + s4(INT32_MAX) + s4(3) + s4(30) + s4(4),
         at(0) + "lookupswitch  default: 4\n" + kCase + "match 3: 30\n"},
    });
}

TEST(Bytecode, SixDigitOffsetsWidenThePrefix) {
    // 100001 bytes make 100000 the last offset, the first with six digits; the line for 99999 just
    // above it still has the usual width.
    std::vector<uint8_t> code = nops(100001);
    code.back() = 0xB1;
    std::string s = list(code);
    std::string tail = "               99999    nop\n               100000    return\n";
    // Stops here if the listing is too short, because the unsigned subtraction in the next check
    // would wrap and make substr throw.
    ASSERT_GE(s.size(), tail.size());
    EXPECT_EQ(s.substr(s.size() - tail.size()), tail);
}

namespace {

// What next_instruction read, field by field as far as the form has them:
// the mnemonic ("?" for an unrecognised byte), "widened", "wide-after",
// "cut" (nothing past the opcode read) or "entries-cut", the offset after
// it, then its operands; a switch's entries as match:target.
std::string describe(const Instruction& in) {
    // A mnemonic length of zero marks an unrecognised opcode.
    std::string s = in.op->mnemonic_length > 0 ? in.op->mnemonic : "?";
    if (in.widened) s += " widened";
    if (in.wide_after) s += " wide-after";
    // Three exclusive outcomes: the operands do not fit, a switch's entries do not all fit, or the
    // instruction is whole. The offset after it is shown in the last case alone.
    if (!in.operands_fit)
        s += " cut";
    else if (in.cut)
        s += " entries-cut";
    else
        s += " next=" + std::to_string(in.next);
    // Stands before the early return below because a cut instruction can still have its pool
    // index: invokeinterface with three bytes gives "cut index=5".
    if (in.has_index) s += " index=" + std::to_string(in.index);
    if (!in.operands_fit) {
        // The padding is known before the header is read, so it is reported even when the header
        // is cut.
        if (in.form == OpForm::TableSwitch || in.form == OpForm::LookupSwitch)
            s += " padding=" + std::to_string(in.padding);
        return s;
    }
    switch (in.form) {
        // Local and iinc forms keep the local's number in index, the field that pool operands use
        // too; has_index is what tells a pool index apart.
        case OpForm::Local: return s + " local=" + std::to_string(in.index);
        case OpForm::Increment: return s + " local=" + std::to_string(in.index) + " by=" + std::to_string(in.value);
        case OpForm::ByteImmediate:
        case OpForm::ShortImmediate:
        case OpForm::PrimitiveArray:
        case OpForm::InterfaceCall:
        case OpForm::ArrayOfArrays: return s + " value=" + std::to_string(in.value);
        case OpForm::ShortBranch:
        case OpForm::LongBranch: return s + " target=" + std::to_string(in.target);
        case OpForm::TableSwitch:
        // Switches leave the switch statement here, and their header and entries are put together
        // below.
        case OpForm::LookupSwitch: break;
        default: return s;
    }
    // For a switch, target holds the default destination.
    s += " padding=" + std::to_string(in.padding) + " default=" + std::to_string(in.target);
    if (in.form == OpForm::TableSwitch)
        s += " low=" + std::to_string(in.low) + " high=" + std::to_string(in.high);
    else
        s += " npairs=" + std::to_string(in.npairs);
    // entries is what the header asks for and whole is how many of them lie inside the code, as in
    // "entries=10 whole=2" for a table that is cut.
    s += " entries=" + std::to_string(in.entries) + " whole=" + std::to_string(in.whole);
    // Bounded by whole, not entries: the further ones lie partly or wholly past the end of the
    // code. Targets appear as unsigned here, so -1 reads 4294967295.
    for (uint32_t i = 0; i < in.whole; ++i) {
        SwitchEntry e = switch_entry(in, i);
        s += " " + std::to_string(e.match) + ":" + std::to_string(e.target);
    }
    return s;
}

struct DecodeCase {
    const char* what;
    std::vector<uint8_t> code;
    int32_t offset;
    bool wide;  // a wide waits for the instruction
    std::string expected;
};

// Each case decoded at the end of a guarded page, so that a read past the
// code crashes instead of passing.
std::string decode(const std::vector<uint8_t>& code, int32_t offset, bool wide, bool invoke_dynamic = false) {
    // The guarded copy lives until the return expression is done, so it is still there when
    // describe asks for the switch entries.
    GuardedCode g(code);
    return describe(
        next_instruction(CodeArray{g.data(), static_cast<int32_t>(code.size()), invoke_dynamic}, offset, wide));
}

}  // namespace

// next_instruction over hand-assembled bytes; the expected fields are read
// off the bytes.
TEST(Instruction, DecodesOneInstruction) {
    // Offsets, including next, count from the start of the array. In the wide cases decoding
    // starts behind the 0xC4 and the flag stands in for having read it. For the tableswitch at 0,
    // opcode and padding take 4 bytes, the header 12 and two entries 8, hence next=24.
    const std::vector<DecodeCase> cases = {
        {"nop", {0x00}, 0, false, "nop next=1"},
        {"bipush 0x80", {0x10, 0x80}, 0, false, "bipush next=2 value=-128"},
        {"sipush 0x8001", {0x11, 0x80, 0x01}, 0, false, "sipush next=3 value=-32767"},
        {"ldc 0xFE", {0x12, 0xFE}, 0, false, "ldc next=2 index=254"},
        {"getfield 0x0102", {0xB4, 0x01, 0x02}, 0, false, "getfield next=3 index=258"},
        {"iload 0xFF", {0x15, 0xFF}, 0, false, "iload next=2 local=255"},
        {"iinc 3, -1", {0x84, 0x03, 0xFF}, 0, false, "iinc next=3 local=3 by=-1"},
        {"newarray int", {0xBC, 0x0A}, 0, false, "newarray next=2 value=10"},
        {"invokeinterface #9, 2", {0xB9, 0x00, 0x09, 0x02, 0x00}, 0, false, "invokeinterface next=5 index=9 value=2"},
        {"multianewarray #258, 3", {0xC5, 0x01, 0x02, 0x03}, 0, false, "multianewarray next=4 index=258 value=3"},
        {"unrecognised 0xFE", {0xFE, 0x00}, 0, false, "? next=1"},

        // Branches: the offset plus the delta, wrapping as 32 bits.
        {"ifeq +0x7FFF at 1", {0x00, 0x99, 0x7F, 0xFF}, 1, false, "ifeq next=4 target=32768"},
        {"goto -3 at 2", {0x00, 0x00, 0xA7, 0xFF, 0xFD}, 2, false, "goto next=5 target=4294967295"},
        {"goto_w 0x80000000 at 1", {0x00, 0xC8, 0x80, 0x00, 0x00, 0x00}, 1, false, "goto_w next=6 target=2147483649"},

        // wide: the prefix waits for the next local or iinc, and widens it.
        {"wide", {0xC4, 0x84, 0x01, 0x02, 0xFF, 0xFE}, 0, false, "wide wide-after next=1"},
        {"wide iinc", {0xC4, 0x84, 0x01, 0x02, 0xFF, 0xFE}, 1, true, "iinc widened next=6 local=258 by=-2"},
        {"wide iload", {0xC4, 0x15, 0x01, 0x00}, 1, true, "iload widened next=4 local=256"},
        {"wide ret", {0xC4, 0xA9, 0xFF, 0xFF}, 1, true, "ret widened next=4 local=65535"},
        {"wide before bipush: it still waits", {0xC4, 0x10, 0x80}, 1, true, "bipush wide-after next=3 value=-128"},
        {"wide before ldc: it still waits", {0xC4, 0x12, 0x05}, 1, true, "ldc wide-after next=3 index=5"},
        {"wide before a wide", {0xC4, 0xC4}, 1, true, "wide wide-after next=2"},
        {"the iload after wide, bipush", {0xC4, 0x10, 0x80, 0x15, 0x00, 0x07}, 3, true, "iload widened next=6 local=7"},

        // The alignment: zero bytes up to the 4-byte boundary.
        {"tableswitch at 0: 3 bytes of alignment",
         std::vector<uint8_t>{0xAA, 0, 0, 0} + s4(20) + s4(1) + s4(2) + s4(-1) + s4(30), 0, false,
         "tableswitch next=24 padding=3 default=20 low=1 high=2 entries=2 whole=2 1:4294967295 2:30"},
        {"tableswitch at 1: 2 bytes", std::vector<uint8_t>{0x00, 0xAA, 0, 0} + s4(20) + s4(-2) + s4(-2) + s4(5), 1,
         false, "tableswitch next=20 padding=2 default=21 low=-2 high=-2 entries=1 whole=1 -2:6"},
        {"lookupswitch at 2: 1 byte",
         std::vector<uint8_t>{0x00, 0x00, 0xAB, 0} + s4(-2) + s4(2) + s4(-5) + s4(10) + s4(7) + s4(11), 2, false,
         "lookupswitch next=28 padding=1 default=0 npairs=2 entries=2 whole=2 -5:12 7:13"},
        {"lookupswitch at 3: none", nops(3) + std::vector<uint8_t>{0xAB} + s4(1) + s4(1) + s4(9) + s4(2), 3, false,
         "lookupswitch next=20 padding=0 default=4 npairs=1 entries=1 whole=1 9:5"},
        {"a nonzero byte ends the alignment where it stands",
         std::vector<uint8_t>{0xAA, 0x00} + s4(0x05000010) + s4(0) + s4(0) + s4(7), 0, false,
         "tableswitch next=18 padding=1 default=83886096 low=0 high=0 entries=1 whole=1 0:7"},
        {"low above high", std::vector<uint8_t>{0xAA, 0, 0, 0} + s4(8) + s4(1) + s4(0), 0, false,
         "tableswitch next=16 padding=3 default=8 low=1 high=0 entries=0 whole=0"},
        {"npairs negative", std::vector<uint8_t>{0xAB, 0, 0, 0} + s4(8) + s4(INT32_MIN), 0, false,
         "lookupswitch next=12 padding=3 default=8 npairs=-2147483648 entries=0 whole=0"},

        // The code ends inside the instruction.
        {"bipush without its byte", {0x10}, 0, false, "bipush cut"},
        {"ldc without its byte", {0x12}, 0, false, "ldc cut"},
        {"getfield with one byte", {0xB4, 0x00}, 0, false, "getfield cut"},
        {"goto_w with three bytes", {0xC8, 0x00, 0x00, 0x01}, 0, false, "goto_w cut"},
        {"invokeinterface with three bytes: the index is there",
         {0xB9, 0x00, 0x05, 0x01},
         0,
         false,
         "invokeinterface cut index=5"},
        {"invokeinterface with one byte", {0xB9, 0x00}, 0, false, "invokeinterface cut"},
        {"multianewarray with two bytes: the index is there",
         {0xC5, 0x00, 0x03},
         0,
         false,
         "multianewarray cut index=3"},
        {"iinc with one byte", {0x84, 0x01}, 0, false, "iinc cut"},
        {"wide iload with one byte", {0xC4, 0x15, 0x01}, 1, true, "iload widened cut"},
        {"wide iinc with three bytes", {0xC4, 0x84, 0x00, 0x01, 0x00}, 1, true, "iinc widened cut"},
        {"tableswitch: the alignment reaches the end", {0x00, 0xAA, 0x00, 0x00}, 1, false, "tableswitch cut padding=2"},
        {"tableswitch without high", std::vector<uint8_t>{0xAA, 0, 0, 0} + s4(1) + s4(0) + u2(0), 0, false,
         "tableswitch cut padding=3"},
        {"lookupswitch without npairs", std::vector<uint8_t>{0xAB, 0, 0, 0} + s4(1) + u2(0), 0, false,
         "lookupswitch cut padding=3"},
        {"tableswitch: 2 of 10 entries whole",
         std::vector<uint8_t>{0xAA, 0, 0, 0} + s4(4) + s4(0) + s4(9) + s4(5) + s4(6) + u2(0), 0, false,
         "tableswitch entries-cut padding=3 default=4 low=0 high=9 entries=10 whole=2 0:5 1:6"},
        {"tableswitch over the whole int range",
         std::vector<uint8_t>{0xAA, 0, 0, 0} + s4(4) + s4(INT32_MIN) + s4(INT32_MAX) + s4(1), 0, false,
         "tableswitch entries-cut padding=3 default=4 low=-2147483648 high=2147483647 entries=4294967296 whole=1 "
         "-2147483648:1"},
        {"lookupswitch: 1 of 2 pairs whole",
         std::vector<uint8_t>{0xAB, 0, 0, 0} + s4(4) + s4(2) + s4(3) + s4(30) + s4(4), 0, false,
         "lookupswitch entries-cut padding=3 default=4 npairs=2 entries=2 whole=1 3:30"},
    };
    for (const DecodeCase& c : cases) EXPECT_EQ(decode(c.code, c.offset, c.wide), c.expected) << c.what;
}

// 0xBA is invokedynamic only in a class whose pool holds an InvokeDynamic
// entry; elsewhere it is one unrecognised byte.
TEST(Instruction, InvokedynamicOnlyWithAnInvokeDynamicEntry) {
    ClassBuilder with;
    with.this_class = with.class_named("A");
    with.invoke_dynamic(0, with.name_and_type("run", "()V"));
    ClassBuilder without;
    without.this_class = without.class_named("A");
    // A MethodType entry gives this pool one of the newer kinds without an InvokeDynamic, so the
    // second class shows that other such entries do not switch the opcode on.
    without.method_type(without.utf8("()V"));
    ParsedClass a(with.build(), PoolKinds::Extended), b(without.build(), PoolKinds::Extended);
    // Both must have parsed, since the flag is read through them below.
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    // The decoder is given the bytes and a flag but no pool, so index 7 need not be the entry made
    // above.
    const std::vector<uint8_t> code = {0xBA, 0x00, 0x07, 0x00, 0x00};
    EXPECT_EQ(decode(code, 0, false, a->has_invoke_dynamic), "invokedynamic next=5 index=7");
    EXPECT_EQ(decode(code, 0, false, b->has_invoke_dynamic), "? next=1");
    // One byte short of the five needed: the instruction is cut, but its index was already
    // complete.
    EXPECT_EQ(decode({0xBA, 0x00, 0x07, 0x00}, 0, false, true), "invokedynamic cut index=7");
}

// The label walk: an instruction after a "wide " shares its start; the
// targets come in listing order; a walk ends whole only when the last
// instruction ends at the code's length.
TEST(Instruction, WalkTakesStartsAndTargets) {
    struct WalkCase {
        const char* what;
        std::vector<uint8_t> code;
        std::vector<uint32_t> starts, targets;
        bool whole;
    };
    // In the first case the nop at 1 belongs to the start at 0, the widened iload runs from 2 to
    // 5, and the goto at 5 with delta -5 leads back to 0. In the last, the lone wide is a complete
    // byte, so the walk still ends whole.
    const std::vector<WalkCase> cases = {
        {"wide, nop, then the widened iload, goto back",
         {0xC4, 0x00, 0x15, 0x01, 0x02, 0xA7, 0xFF, 0xFB},
         {0, 2, 5},
         {0},
         true},
        {"switch: default then entries",
         nops(1) + std::vector<uint8_t>{0xAB, 0, 0} + s4(-1) + s4(1) + s4(3) + s4(9),
         {0, 1},
         {0, 10},
         true},
        {"entries cut: the whole ones are taken",
         std::vector<uint8_t>{0xAA, 0, 0, 0} + s4(4) + s4(0) + s4(9) + s4(5) + u2(0),
         {0},
         {4, 5},
         false},
        {"header cut", std::vector<uint8_t>{0x00, 0xAA, 0, 0} + s4(1), {0, 1}, {}, false},
        {"cut operands: the start without its target", {0x00, 0xA7, 0x00}, {0, 1}, {}, false},
        {"wide as the last byte", {0x00, 0xC4}, {0, 1}, {}, true},
    };
    for (const WalkCase& c : cases) {
        GuardedCode g(c.code);
        const ClassModel* model = pool().parsed.model;
        const int32_t length = static_cast<int32_t>(c.code.size());
        // The first walk has no arrays and just counts. The counts then size the arrays for a
        // second walk over the same code, so both walks must take the same path or the second
        // would write past them.
        CodeWalk counted;
        walk_code(g.data(), model, length, counted);
        std::vector<uint32_t> starts(counted.start_count), targets(counted.target_count);
        CodeWalk walk;
        walk.starts = starts.data();
        walk.targets = targets.data();
        walk_code(g.data(), model, length, walk);
        EXPECT_EQ(starts, c.starts) << c.what;
        EXPECT_EQ(targets, c.targets) << c.what;
        EXPECT_EQ(walk.ended_whole, c.whole) << c.what;
        // One array given, the other only counted.
        std::vector<uint32_t> starts_alone(counted.start_count);
        // Each array is optional on its own: with starts alone the targets must still be counted,
        // and the result of the walk must not change.
        CodeWalk half;
        half.starts = starts_alone.data();
        walk_code(g.data(), model, length, half);
        EXPECT_EQ(starts_alone, c.starts) << c.what;
        EXPECT_EQ(half.target_count, c.targets.size()) << c.what;
        EXPECT_EQ(half.ended_whole, c.whole) << c.what;
    }
    // With no bytes to walk the code pointer may be null, as it is not read. A negative length
    // does not end whole, while a length of 0 does, since the walk is already at the end. The same
    // object serves both calls, so the flag has to be set anew by the second.
    CodeWalk none;
    walk_code(nullptr, pool().parsed.model, -1, none);
    EXPECT_EQ(none.start_count, 0u);
    EXPECT_FALSE(none.ended_whole);
    walk_code(nullptr, pool().parsed.model, 0, none);
    EXPECT_TRUE(none.ended_whole);
}
