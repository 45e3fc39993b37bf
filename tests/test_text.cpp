// Text conversions: modified UTF-8, type names, 64-bit decimals, %g.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "listing/text/output.h"
#include "listing/text/text.h"
#include "test_support.h"

namespace {

// One stored text with what two functions make of it: decode_modified_utf8 gives result and units,
// print_pool_text gives printed. The bytes reach both through c_str(), so for the decoder a text
// ends at its first 00 byte.
struct Utf8Case {
    const char* what;
    std::string bytes;
    // The number of UTF-16 units, or -1 when the text is malformed.
    int32_t result;
    // The units written before the end or the failure, without the closing 0 that the test adds
    // itself.
    std::vector<uint16_t> units;
    // One byte per unit, as Latin-1. Printing ends at the first unit that is 0 or above 0xFF, and
    // at a malformed sequence, keeping what came before it.
    std::string printed;
};

}  // namespace

TEST(ModifiedUtf8, DecodeAndPrint) {
    // The units follow from the payload bits: C3 A9 is 3 << 6 | 0x29 = 0xE9, and E2 82 AC is 2 <<
    // 12 | 2 << 6 | 0x2C = 0x20AC. The overlong C1 81 is 1 << 6 | 1 = 0x41, which this decoder
    // accepts although one byte would have done.
    const Utf8Case cases[] = {
        {"empty", "", 0, {}, ""},
        {"ascii",
         "java/lang/Object",
         16,
         {'j', 'a', 'v', 'a', '/', 'l', 'a', 'n', 'g', '/', 'O', 'b', 'j', 'e', 'c', 't'},
         "java/lang/Object"},
        {"two-byte form", "\x41\xC3\xA9", 2, {0x41, 0xE9}, "\x41\xE9"},
        {"stray continuation byte", "\x61\x62\x80\x63", -1, {0x61, 0x62}, "ab"},
        {"encoded U+0000 ends the printed text",
         "a\xC0\x80"
         "b",
         3,
         {'a', 0, 'b'},
         "a"},
        {"surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", 2, {0xD83D, 0xDE00}, ""},
        {"four-byte form", "\xF0\x9F\x98\x80", -1, {}, ""},
        {"euro sign ends the printed text",
         "abc\xE2\x82\xAC"
         "def",
         7,
         {'a', 'b', 'c', 0x20AC, 'd', 'e', 'f'},
         "abc"},
        {"three-byte form cut by the terminator", "x\xE2\x82", -1, {'x'}, "x"},
        {"two-byte form cut by the terminator", "x\xC3", -1, {'x'}, "x"},
        {"latin-1 upper half", "\xC2\xA0\xC3\xBF", 2, {0xA0, 0xFF}, "\xA0\xFF"},
        {"overlong form decoded as is", "\xC1\x81", 1, {0x41}, "A"},
    };
    for (const Utf8Case& c : cases) {
        // A byte yields at most one unit, so this leaves room for the closing 0 and one more. The
        // 0xAAAA fill makes a missing 0 visible, since untouched slots do not look like an end.
        std::vector<uint16_t> units(c.bytes.size() + 2, 0xAAAA);
        int32_t r = decode_modified_utf8(c.bytes.c_str(), units.data(), units.size());
        EXPECT_EQ(r, c.result) << c.what;
        std::vector<uint16_t> expected = c.units;
        expected.push_back(0);
        // Only shrinks the array, as the expected units plus the 0 never outnumber its slots. The
        // 0 is required after a failure too: "x\xC3" returns -1 but must leave 'x', 0.
        units.resize(expected.size());
        EXPECT_EQ(units, expected) << c.what;
        std::string printed = capture(
            [&](Listing& lst) { print_pool_text(lst, static_cast<uint32_t>(c.bytes.size()), c.bytes.c_str()); });
        EXPECT_EQ(printed, c.printed) << c.what;
    }
}

TEST(ModifiedUtf8, NoByteAfterAFailedContinuationIsRead) {
    // A three-byte form whose second byte is the terminator: the decoder must
    // stop there. The buffer ends right after the terminator, so ASan would
    // catch a read of the third byte.
    std::vector<char> text{'\xE2', '\0'};
    uint16_t units[3];
    EXPECT_EQ(decode_modified_utf8(text.data(), units, 3), -1);
    // Nothing was decoded before the failure, so the closing 0 lands in the first slot.
    EXPECT_EQ(units[0], 0);
    EXPECT_EQ(capture([&](Listing& lst) { print_pool_text(lst, 1, text.data()); }), "");
}

TEST(ModifiedUtf8, DecodingStopsAtTheEndOfTheArray) {
    uint16_t units[4] = {9, 9, 9, 9};
    // The size passed counts the closing 0: with 3 slots, "abcdef" leaves room for 'a' and 'b'
    // only, and the cut is reported as -1 rather than as a shorter success. The fourth slot lies
    // beyond that size and must keep its 9.
    EXPECT_EQ(decode_modified_utf8("abcdef", units, 3), -1);
    EXPECT_EQ(units[0], 'a');
    EXPECT_EQ(units[1], 'b');
    EXPECT_EQ(units[2], 0);
    EXPECT_EQ(units[3], 9);
}

TEST(ModifiedUtf8, LongTextsPrintWhole) {
    // 65535 is the longest text the two-byte length of a class file's Utf8 constant can give. The
    // two bytes of U+00E9 print as the single byte E9, hence 65534 bytes, with the character still
    // at index 40000 because only single bytes precede it.
    std::string text(65535, 'x');
    text[40000] = '\xC3';
    text[40001] = '\xA9';
    std::string printed = capture([&](Listing& lst) { print_pool_text(lst, 65535, text.c_str()); });
    ASSERT_EQ(printed.size(), 65534u);
    EXPECT_EQ(printed[40000], '\xE9');
}

TEST(ModifiedUtf8, AbsentTextPrintsNull) {
    // Null is told apart from empty although the length is 0 in both cases; an empty text prints
    // nothing.
    EXPECT_EQ(capture([](Listing& lst) { print_pool_text(lst, 0, nullptr); }), "(null)");
}

TEST(TypeName, Descriptors) {
    Listing lst;
    // Leading '[' become "[]" pairs after the name. One base type is read and what follows is
    // dropped, so "IJ" is int; a missing ';' ends the name at the end of the text. Text that is no
    // descriptor comes through with only '/' changed and a ';' ending it, and "%s%n" shows that it
    // is not used as a format string.
    const std::pair<const char*, const char*> cases[] = {
        {"I", "int"},
        {"B", "byte"},
        {"C", "char"},
        {"D", "double"},
        {"F", "float"},
        {"J", "long"},
        {"S", "short"},
        {"V", "void"},
        {"Z", "boolean"},
        {"[[J", "long[][]"},
        {"Ljava/lang/String;", "java.lang.String"},
        {"[Ljava/util/Map$Entry;", "java.util.Map$Entry[]"},
        {"Ljava/lang/String", "java.lang.String"},
        {"", ""},
        {"[", "[]"},
        {"[[[", "[][][]"},
        {"(I)V", "(I)V"},
        {"Ljava/lang/String;IJ", "java.lang.String"},
        {"IJ", "int"},
        {"Q/x;y", "Q.x"},
        {"L;", ""},
        {"%s%n", "%s%n"},
    };
    for (const auto& [descriptor, expected] : cases) EXPECT_STREQ(type_name(lst, descriptor), expected) << descriptor;
}

TEST(TypeName, LongNamesAreCutAtTheLimit) {
    Listing lst;
    std::string descriptor = "[[L" + std::string(70000, 'a') + ";";
    // Copied into a string because the next type_name call reuses the storage that the pointer
    // refers to.
    std::string name = type_name(lst, descriptor.c_str());
    EXPECT_EQ(name.size(), kTypeNameLimit);
    // The limit covers the whole name, brackets included: the class name alone uses it up, so no
    // "[]" of the two dimensions is left.
    EXPECT_EQ(name, std::string(kTypeNameLimit, 'a'));
    // Here the brackets overrun the limit instead: "int" plus 5000 pairs would be 10003
    // characters.
    std::string dims(5000, '[');
    dims += "I";
    name = type_name(lst, dims.c_str());
    EXPECT_EQ(name.size(), kTypeNameLimit);
    EXPECT_EQ(name.substr(0, 5), "int[]");
}

TEST(TypeName, EachCallReplacesTheLast) {
    Listing lst;
    const char* first = type_name(lst, "I");
    // The copy has to be taken before the next call, which overwrites the text that first points
    // to.
    std::string kept = first;
    const char* second = type_name(lst, "J");
    // Compares the two addresses, not the texts: both calls return the same storage.
    EXPECT_EQ(first, second);
    EXPECT_EQ(kept, "int");
    EXPECT_STREQ(second, "long");
}

TEST(TypeName, PrintedAsEachProgramShowsIt) {
    // krel writes the name as it stands; krelx escapes it and writes it whole.
    struct Case {
        const char* descriptor;
        const char* krel;
        const char* krelx;
    };
    const Case cases[] = {
        {"I", "int", "int"},
        {"[Z", "boolean[]", "boolean[]"},
        {"[[Ljava/lang/Str\ning;", "java.lang.Str\ning[][]", "java.lang.Str\\ning[][]"},
        {"La/B\\c;I", "a.B\\c", "a.B\\\\c"},
        {"L\xC3\xA9t\xE2\x80\xAE;", "\xC3\xA9t\xE2\x80\xAE", "\xC3\xA9t\\u202E"},
        {"Lcut\xC3", "cut\xC3", "cut\\xC3"},
        {"[[", "[][]", "[][]"},
        {nullptr, "(null)", "(null)"},
    };
    ListingOptions krelx;
    krelx.program = ListingProgram::Krelx;
    for (const Case& c : cases) {
        for (bool by_krelx : {false, true}) {
            EXPECT_EQ(
                capture([&](Listing& lst) { print_type_name(lst, c.descriptor); }, by_krelx ? krelx : ListingOptions{}),
                by_krelx ? c.krelx : c.krel)
                << (c.descriptor ? c.descriptor : "nullptr") << (by_krelx ? " krelx" : " krel");
        }
    }
    // krelx's name is not cut where krel's is.
    std::string long_descriptor = "[L" + std::string(5000, 'a') + ";";
    EXPECT_EQ(capture([&](Listing& lst) { print_type_name(lst, long_descriptor.c_str()); }, krelx),
              std::string(5000, 'a') + "[]");
}

TEST(LongToDecimal, Values) {
    Listing lst;
    // The smallest value has no positive counterpart in 64 bits, so a conversion that simply
    // negated it would overflow.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},
        {-1, "-1"},
        {7, "7"},
        {-5, "-5"},
        {1000000, "1000000"},
        {std::numeric_limits<int64_t>::max(), "9223372036854775807"},
        {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
    };
    for (const auto& [value, expected] : cases) EXPECT_STREQ(long_to_decimal(lst, value), expected) << value;
    // The function only returns the text; nothing may reach the output.
    EXPECT_EQ(capture([](Listing& lst) { long_to_decimal(lst, -42); }), "");
}

TEST(Numbers, FormattedLikeC) {
    // As with %g, six significant digits are kept and trailing zeros dropped: 123456789 rounds to
    // 1.23457e+08. The fixed form lasts down to an exponent of -4, so 0.0001 stays as it is while
    // 1e-5 switches to 1e-05. Negative zero keeps its sign.
    const std::pair<double, const char*> g_cases[] = {
        {1.5, "1.5"},
        {1.0, "1"},
        {0.5, "0.5"},
        {-2.5, "-2.5"},
        {1e20, "1e+20"},
        {1e-5, "1e-05"},
        {123456789.0, "1.23457e+08"},
        {0.0001, "0.0001"},
        {-0.0, "-0"},
        {3.14159265358979, "3.14159"},
    };
    for (const auto& c : g_cases)
        EXPECT_EQ(capture([&](Listing& lst) { out_g(lst.out, c.first); }), c.second) << c.first;
    EXPECT_EQ(capture([](Listing& lst) { out_g(lst.out, std::numeric_limits<double>::infinity()); }), "inf");
    EXPECT_EQ(capture([](Listing& lst) { out_g(lst.out, -std::numeric_limits<double>::infinity()); }), "-inf");
    EXPECT_EQ(capture([](Listing& lst) {
                  out_u(lst.out, 0);
                  out_char(lst.out, ' ');
                  out_u(lst.out, 4294967295u);
                  out_char(lst.out, ' ');
                  // The third argument is a minimum width: 7 is padded with three spaces, while
                  // 123456 is wider than 4 and is written whole.
                  out_u(lst.out, 7, 4);
                  out_char(lst.out, ' ');
                  out_u(lst.out, 123456, 4);
                  out_char(lst.out, ' ');
                  // Written as a subtraction because 2147483648 does not fit an int, so negating
                  // that literal would not give an int.
                  out_i(lst.out, -2147483647 - 1);
                  out_char(lst.out, ' ');
                  out_hex2(lst.out, 0x0A);
                  out_char(lst.out, ' ');
                  out_hex8(lst.out, 0xBEEF);
              }),
              "0 4294967295    7 123456 -2147483648 0A 0000BEEF");
}

TEST(Numbers, PoolConstantValues) {
    PoolEntry f{};
    // Sign 0, exponent field 127 for a power of 0, and a fraction of one half: 1.5.
    f.first = 0x3FC00000;  // 1.5f
    EXPECT_EQ(float_value(f), 1.5);
    PoolEntry d{};
    // For eight-byte constants second holds the high word and first the low one. The high word's
    // exponent field 0x400 means a power of 1 and its fraction is 0.25, so the value is 1.25 * 2 =
    // 2.5.
    d.second = 0x40040000;  // 2.5
    d.first = 0;
    EXPECT_EQ(double_value(d), 2.5);
    PoolEntry l{};
    l.second = 0xFFFFFFFF;
    l.first = 0xFFFFFFFB;
    EXPECT_EQ(long_value(l), -5);
    PoolEntry nan{};
    nan.first = 0x7FC00000;
    // A NaN compares unequal even to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(float_value(nan)));
}

TEST(Output, LargeWritesPassThroughWhole) {
    std::string big(1 << 20, 'q');
    // One odd byte among equal ones, so that a block written twice or out of place shows up in the
    // comparison.
    big[12345] = 'z';
    std::string got = capture([&](Listing& lst) {
        // Written first so that a byte is already waiting when the large block comes; a block that
        // went out ahead of the buffer would put the 'a' in the wrong place.
        out_char(lst.out, 'a');
        out_write(lst.out, big.data(), big.size());
        out_spaces(lst.out, 100);
        out_str(lst.out, nullptr);
    });
    EXPECT_EQ(got, "a" + big + std::string(100, ' ') + "(null)");
}

// A run of spaces near the end of the buffer: short runs go out in one fixed
// store when the room is there and through the buffer's flush when it is not;
// each way writes exactly the run, and what follows it lands after it.
TEST(Output, SpacesAtTheBufferEnd) {
    for (size_t room : {size_t{0}, size_t{1}, size_t{20}, size_t{31}, size_t{32}, size_t{33}, size_t{64}}) {
        for (size_t n : {size_t{0}, size_t{1}, size_t{19}, size_t{32}, size_t{33}, size_t{100}}) {
            // Fills the buffer until exactly room bytes are free, so the spaces start right there.
            std::string before(Output::kCapacity - room, 'x');
            std::string got = capture([&](Listing& lst) {
                out_write(lst.out, before.data(), before.size());
                out_spaces(lst.out, n);
                out_char(lst.out, 'y');
            });
            EXPECT_EQ(got, before + std::string(n, ' ') + "y") << "room " << room << ", " << n << " spaces";
        }
    }
}

// krelx's text writer. Each expectation is worked out by hand from the
// documented forms: printable ASCII as it stands, \\ \n \t \r, \uXXXX for the
// characters a terminal or a line-based tool acts on and for unpaired
// surrogates, \xHH for bytes that are not well-formed modified UTF-8,
// everything else as UTF-8.
TEST(EscapedText, EveryForm) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string printed;
    };
    const Case cases[] = {
        {"plain ascii", "java/lang/Object", "java/lang/Object"},
        {"backslash doubled", "a\\b", "a\\\\b"},
        {"newline, tab, carriage return", "a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {"escape and the other C0 controls", "\x1B[31m\x01\x1F", "\\u001B[31m\\u0001\\u001F"},
        {"DEL", "\x7F", "\\u007F"},
        {"encoded U+0000",
         "a\xC0\x80"
         "b",
         "a\\u0000b"},
        {"raw 00 byte", std::string("a\0b", 3), "a\\x00b"},
        {"latin-1 as UTF-8", "caf\xC3\xA9 \xC2\xA9 \xC3\xBF", "caf\xC3\xA9 \xC2\xA9 \xC3\xBF"},
        {"C1 control (a terminal's CSI)",
         "\xC2\x9B"
         "2J",
         "\\u009B2J"},
        {"NEL is a C1 control", "\xC2\x85", "\\u0085"},
        {"euro sign", "CYAN_\xE2\x82\xAC tail", "CYAN_\xE2\x82\xAC tail"},
        {"CJK", "\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"surrogate pair joined (U+1F600)", "\xED\xA0\xBD\xED\xB8\x80", "\xF0\x9F\x98\x80"},
        {"high surrogate alone",
         "\xED\xA0\xBD"
         "x",
         "\\uD83Dx"},
        {"low surrogate alone", "\xED\xB8\x80", "\\uDE00"},
        {"low then high: two lone surrogates", "\xED\xB8\x80\xED\xA0\xBD", "\\uDE00\\uD83D"},
        {"line and paragraph separators", "\xE2\x80\xA8\xE2\x80\xA9", "\\u2028\\u2029"},
        {"bidirectional override and isolate",
         "\xE2\x80\xAE"
         "a\xE2\x81\xA6",
         "\\u202Ea\\u2066"},
        // Every invisible format character (general category Cf) and every
        // noncharacter, as one unit or the two of its surrogate pair; the
        // spaces and the printable characters beside them as they stand.
        {"zero width space U+200B",
         "a\xE2\x80\x8B"
         "b",
         "a\\u200Bb"},
        {"byte order mark U+FEFF",
         "\xEF\xBB\xBF"
         "x",
         "\\uFEFFx"},
        {"word joiner U+2060", "\xE2\x81\xA0", "\\u2060"},
        {"soft hyphen U+00AD, a two-byte Cf", "\xC2\xAD", "\\u00AD"},
        {"Arabic number sign U+0600", "\xD8\x80", "\\u0600"},
        {"right-to-left mark U+200F, hyphen U+2010 after it", "\xE2\x80\x8F\xE2\x80\x90", "\\u200F\xE2\x80\x90"},
        {"noncharacters U+FFFE and U+FFFF", "\xEF\xBF\xBE\xEF\xBF\xBF", "\\uFFFE\\uFFFF"},
        {"noncharacters U+FDD0 and U+FDEF", "\xEF\xB7\x90\xEF\xB7\xAF", "\\uFDD0\\uFDEF"},
        {"U+FDCF and U+FDF0 beside them", "\xEF\xB7\x8F\xEF\xB7\xB0", "\xEF\xB7\x8F\xEF\xB7\xB0"},
        {"U+FFFD replacement character", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"language tag U+E0001 as its pair", "\xED\xAD\x80\xED\xB0\x81", "\\uDB40\\uDC01"},
        {"noncharacter U+1FFFE as its pair", "\xED\xA0\xBF\xED\xBF\xBE", "\\uD83F\\uDFFE"},
        {"noncharacter U+10FFFF as its pair", "\xED\xAF\xBF\xED\xBF\xBF", "\\uDBFF\\uDFFF"},
        {"U+1FFFD before a plane's end", "\xED\xA0\xBF\xED\xBF\xBD", "\xF0\x9F\xBF\xBD"},
        {"hair space U+200A and no-break space U+00A0", "\xE2\x80\x8A\xC2\xA0", "\xE2\x80\x8A\xC2\xA0"},
        {"U+00E9 and U+00AC beside the soft hyphen", "\xC3\xA9\xC2\xAC", "\xC3\xA9\xC2\xAC"},
        {"four-byte UTF-8 is not modified UTF-8", "\xF0\x9F\x98\x80", "\\xF0\\x9F\\x98\\x80"},
        {"stray continuation byte",
         "a\x80"
         "b",
         "a\\x80b"},
        {"lead byte without continuation", "\xC3(", "\\xC3("},
        {"three-byte form cut short", "\xE2\x82", "\\xE2\\x82"},
        {"overlong two-byte form", "\xC1\x81", "\\xC1\\x81"},
        {"overlong three-byte form", "\xE0\x81\x81", "\\xE0\\x81\\x81"},
        {"bytes F8 and FF", "\xF8\xFF", "\\xF8\\xFF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(capture([&](Listing& lst) { out_escaped(lst.out, c.bytes.data(), c.bytes.size()); }), c.printed)
            << c.what;
        // Whatever the text, the result is one line of valid UTF-8 with no
        // control byte.
        std::string printed = capture([&](Listing& lst) { out_escaped(lst.out, c.bytes.data(), c.bytes.size()); });
        // Bytes from 0x80 up pass, so this checks for control bytes and DEL; the exact comparison
        // above covers the UTF-8 itself.
        for (unsigned char b : printed) EXPECT_TRUE(b >= 0x20 && b != 0x7F) << c.what;
    }
    // Dotted: '/' as '.', an escaped form keeps its own characters.
    std::string name = "java/lang/\\Str\ning";
    EXPECT_EQ(capture([&](Listing& lst) { out_escaped(lst.out, name.data(), name.size(), true); }),
              "java.lang.\\\\Str\\ning");
}

// Texts and numbers that meet the end of the output buffer come out whole:
// every form starts at each of the last few positions of the buffer.
TEST(EscapedText, WholeAcrossTheBufferEdge) {
    struct Piece {
        std::string bytes;
        std::string printed;
    };
    const Piece pieces[] = {
        {std::string(40, 'p'), std::string(40, 'p')},
        {"\x01\x01\x01", "\\u0001\\u0001\\u0001"},
        {"\xED\xA0\xBD\xED\xB8\x80", "\xF0\x9F\x98\x80"},
        {"\xE2\x80\xA8", "\\u2028"},
        {"\xE6\x97\xA5", "\xE6\x97\xA5"},
        {"\xED\xAD\x80\xED\xB0\x81", "\\uDB40\\uDC01"},
        {"a\\b\n", "a\\\\b\\n"},
        {"\xF8", "\\xF8"},
    };
    for (const Piece& piece : pieces) {
        for (size_t before = 1; before <= 12; ++before) {
            std::string fill(Output::kCapacity - before, '-');
            // The plain tail and the padded number after it show that output goes on at the right
            // place once the edge is passed.
            std::string text = piece.bytes + "tail";
            std::string printed = capture([&](Listing& lst) {
                out_write(lst.out, fill.data(), fill.size());
                out_escaped(lst.out, text.data(), text.size());
                out_u(lst.out, 7, 5);
            });
            EXPECT_EQ(printed, fill + piece.printed + "tail    7") << piece.printed << " at " << before;
        }
    }
}

// A long run of plain bytes with one character of every kind placed at each
// offset of the first 40 bytes, so that it falls in every byte of the
// runs the writer moves at once (sixteen and eight bytes) and in a text's
// last bytes, plain or dotted.
TEST(EscapedText, EveryFormAtEveryOffsetOfALongRun) {
    struct Form {
        std::string bytes;
        std::string printed;
        // Differs from printed only for '/', the one character that dotted output changes.
        std::string dotted;
    };
    const Form forms[] = {
        {"\\", "\\\\", "\\\\"},
        {"/", "/", "."},
        {"\x01", "\\u0001", "\\u0001"},
        {"\x7F", "\\u007F", "\\u007F"},
        {"\xC3\xA9", "\xC3\xA9", "\xC3\xA9"},
        {"\xC2\x9B", "\\u009B", "\\u009B"},
        {"\xC0\x80", "\\u0000", "\\u0000"},
        {"\xE6\x97\xA5", "\xE6\x97\xA5", "\xE6\x97\xA5"},
        {"\xE2\x80\x8B", "\\u200B", "\\u200B"},
        {"\xED\xAD\x80\xED\xB0\x81", "\\uDB40\\uDC01", "\\uDB40\\uDC01"},
        {"\xF8", "\\xF8", "\\xF8"},
    };
    // Holds neither '/' nor a character that needs an escape, so the only special bytes in a text
    // are those of the form. Its 62 characters cover the largest offset, 40, and the longest tail,
    // 21.
    const std::string run = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (const Form& form : forms) {
        for (size_t at = 0; at <= 40; ++at) {
            // The form ends the text, is followed by fewer than eight bytes, or has more than
            // sixteen behind it, so both the block moves and the handling of the last bytes come
            // after it.
            for (size_t tail : {size_t{0}, size_t{3}, size_t{21}}) {
                std::string text = run.substr(0, at) + form.bytes + run.substr(0, tail);
                for (bool dotted : {false, true}) {
                    std::string want = run.substr(0, at) + (dotted ? form.dotted : form.printed) + run.substr(0, tail);
                    std::string printed =
                        capture([&](Listing& lst) { out_escaped(lst.out, text.data(), text.size(), dotted); });
                    EXPECT_EQ(printed, want)
                        << form.printed << " at " << at << " before " << tail << (dotted ? " dotted" : "");
                }
            }
        }
    }
}

// Reading the escapes back gives the stored bytes again, for every text a
// class file can hold: a round trip over random bytes.
TEST(EscapedText, ReadsBackToTheStoredBytes) {
    // Takes digits and capital letters only, which is how the writer spells its escapes.
    auto hex = [](char c) { return static_cast<unsigned>(c <= '9' ? c - '0' : c - 'A' + 10); };
    // Undoes out_escaped in its undotted form. It does no bounds checks and relies on whole
    // escapes and well-formed UTF-8, which is what the writer has to produce.
    auto read_back = [&](const std::string& s) {
        std::string out;
        for (size_t i = 0; i < s.size();) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (c != '\\') {
                if (c < 0x80) {
                    out += s[i++];
                    continue;
                }
                // A four-byte UTF-8 character goes back to its surrogate pair.
                size_t len = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                // Two- and three-byte characters have the same bytes in UTF-8 and in modified
                // UTF-8, so they are copied unchanged.
                if (len < 4) {
                    out += s.substr(i, len);
                } else {
                    uint32_t cp =
                        (c & 0x07u) << 18 | (s[i + 1] & 0x3Fu) << 12 | (s[i + 2] & 0x3Fu) << 6 | (s[i + 3] & 0x3Fu);
                    // For F0 9F 98 80, cp is 0x1F600; less 0x10000 that is 0xF600, whose upper ten
                    // bits 0x3D give D83D and lower ten 0x200 give DE00.
                    uint32_t hi = 0xD800 + ((cp - 0x10000) >> 10), lo = 0xDC00 + ((cp - 0x10000) & 0x3FF);
                    // Each half is stored as a three-byte form of its own, the high one first:
                    // D83D becomes ED A0 BD.
                    for (uint32_t u : {hi, lo}) {
                        out += static_cast<char>(0xE0 | u >> 12);
                        out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
                        out += static_cast<char>(0x80 | (u & 0x3F));
                    }
                }
                i += len;
                continue;
            }
            char kind = s[i + 1];
            if (kind == '\\')
                out += '\\', i += 2;
            else if (kind == 'n')
                out += '\n', i += 2;
            else if (kind == 't')
                out += '\t', i += 2;
            else if (kind == 'r')
                out += '\r', i += 2;
            else if (kind == 'x')
                out += static_cast<char>(hex(s[i + 2]) << 4 | hex(s[i + 3])), i += 4;
            else {
                // The four digits name one UTF-16 unit; a pair that was not joined comes as two
                // escapes and is rebuilt one unit at a time.
                uint32_t u = hex(s[i + 2]) << 12 | hex(s[i + 3]) << 8 | hex(s[i + 4]) << 4 | hex(s[i + 5]);
                // Zero is left to the two-byte branch, which yields C0 80, the modified UTF-8 form
                // of U+0000. A raw 00 byte comes back through the \x branch, so the two stay
                // distinct.
                if (u < 0x80 && u != 0) {
                    out += static_cast<char>(u);
                } else if (u < 0x800) {
                    out += static_cast<char>(0xC0 | u >> 6);
                    out += static_cast<char>(0x80 | (u & 0x3F));
                } else {
                    out += static_cast<char>(0xE0 | u >> 12);
                    out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
                    out += static_cast<char>(0x80 | (u & 0x3F));
                }
                i += 6;
            }
        }
        return out;
    };
    // A fixed seed gives the same texts on every run, so a failure can be repeated.
    uint32_t seed = 12345;
    // The product wraps modulo 2^32, which is well defined for unsigned values. The upper half is
    // returned because the low bits of such a generator repeat after short periods.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    // Bytes drawn mostly from the lead and continuation ranges, so that
    // well-formed sequences, pairs and broken ones all occur.
    const uint8_t alphabet[] = {0x00, 0x0A, 0x1B, 'a',  '\\', '/',  0x7F, 0x80, 0x85, 0x9B, 0xA0, 0xA8,
                                0xAE, 0xB8, 0xBD, 0xBF, 0xC0, 0xC2, 0xC3, 0xE2, 0xE6, 0xED, 0xF0, 0xFF};
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        // From 0 to 11 bytes, so the empty text is drawn as well.
        size_t length = next() % 12;
        for (size_t k = 0; k < length; ++k) text += static_cast<char>(alphabet[next() % sizeof alphabet]);
        std::string printed = capture([&](Listing& lst) { out_escaped(lst.out, text.data(), text.size()); });
        // Holds only if no two stored texts print alike. That is why malformed bytes need \xHH: an
        // overlong C1 81 printed as 'A' would read back as 41, and a raw F0 9F 98 80 printed as it
        // stands would read back as a surrogate pair.
        EXPECT_EQ(read_back(printed), text) << printed;
    }
}
