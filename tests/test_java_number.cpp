// Float and double values spelt as Java spells them: checked against Java's
// own Double.toString and Float.toString over a large table of values written
// by tests/java/NumberSpelling.java, and, where no recent Java runtime is at
// hand, against a table of Java's texts recorded from it.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "listing/text/java_number.h"
#include "test_support.h"

namespace {

// What one of the functions writes for `v`, as a string.
template <typename V>
std::string spelt(size_t (*format)(V, char*), V v) {
    char s[kJavaNumberCapacity];
    return std::string(s, format(v, s));
}
std::string java_double(double v) { return spelt(format_java_double, v); }
std::string java_float(float v) { return spelt(format_java_float, v); }
std::string java_double_bits(uint64_t bits) { return spelt(format_java_double_bits, bits); }
std::string java_float_bits(uint32_t bits) { return spelt(format_java_float_bits, bits); }

// Texts that Java 25's Double.toString and Float.toString print for these
// bits: the layout's edges, the one-digit rule, the extremes.
TEST(JavaNumber, RecordedJavaTexts) {
    struct Case {
        uint64_t bits;
        const char* java;
    };
    const Case doubles[] = {
        {std::bit_cast<uint64_t>(1.0000001), "1.0000001"},
        {std::bit_cast<uint64_t>(1.0000002), "1.0000002"},
        {std::bit_cast<uint64_t>(123456789.125), "1.23456789125E8"},
        {std::bit_cast<uint64_t>(0.1 + 0.2), "0.30000000000000004"},
        {std::bit_cast<uint64_t>(1e-5), "1.0E-5"},
        {std::bit_cast<uint64_t>(100.0), "100.0"},
        {std::bit_cast<uint64_t>(1e7), "1.0E7"},
        {std::bit_cast<uint64_t>(9999999.0), "9999999.0"},
        {std::bit_cast<uint64_t>(0.001), "0.001"},
        {std::bit_cast<uint64_t>(1e-4), "1.0E-4"},
        {std::bit_cast<uint64_t>(1e23), "1.0E23"},
        {0x8000000000000000u, "-0.0"},
        {0, "0.0"},
        {1, "4.9E-324"},  // the smallest subnormal: two digits are nearer than 5.0E-324
        {4, "2.0E-323"},
        {0x7FEFFFFFFFFFFFFFu, "1.7976931348623157E308"},
        {0x0010000000000000u, "2.2250738585072014E-308"},
        {0x7FF0000000000000u, "Infinity"},
        {0xFFF0000000000000u, "-Infinity"},
        {0x7FF8000000000000u, "NaN"},
        {0x7FF0000000000001u, "NaN"},
    };
    for (const Case& c : doubles) EXPECT_EQ(java_double(std::bit_cast<double>(c.bits)), c.java) << std::hex << c.bits;
    const Case floats[] = {
        {std::bit_cast<uint32_t>(1.5e10f), "1.5E10"},
        {std::bit_cast<uint32_t>(0.1f), "0.1"},
        {std::bit_cast<uint32_t>(1e7f), "1.0E7"},
        {1, "1.4E-45"},
        {0x7F7FFFFFu, "3.4028235E38"},
        {0x80000000u, "-0.0"},
        {0xFF800000u, "-Infinity"},
        {0x7FC00001u, "NaN"},
    };
    for (const Case& c : floats)
        EXPECT_EQ(java_float(std::bit_cast<float>(static_cast<uint32_t>(c.bits))), c.java) << std::hex << c.bits;
}

// NaNs: the canonical one reads "NaN"; every other one shows its bits too,
// so two NaN constants that differ never read alike.
TEST(JavaNumber, NanBitsShownWhenNotCanonical) {
    struct Case {
        uint64_t bits;
        const char* text;
    };
    const Case doubles[] = {
        {0x7FF8000000000000u, "NaN"},
        {0xFFF8000000000000u, "NaN(0xFFF8000000000000)"},
        {0x7FF0000000000001u, "NaN(0x7FF0000000000001)"},
        {0x7FFFFFFFFFFFFFFFu, "NaN(0x7FFFFFFFFFFFFFFF)"},
        {0x7FF0000000000000u, "Infinity"},
    };
    for (const Case& c : doubles) EXPECT_EQ(java_double_bits(c.bits), c.text);
    const Case floats[] = {
        {0x7FC00000u, "NaN"},
        {0xFFC00000u, "NaN(0xFFC00000)"},
        {0x7F800001u, "NaN(0x7F800001)"},
        {0x3F800000u, "1.0"},
    };
    for (const Case& c : floats) EXPECT_EQ(java_float_bits(static_cast<uint32_t>(c.bits)), c.text);
}

// Every line of Java's table against the function, from the same bits.
TEST(JavaNumber, AgreesWithJavaOverItsTable) {
    const std::string java = KREL_TEST_JAVA;
    if (java.empty())
        GTEST_SKIP() << "no Java runtime of release 19 or later was found when the build was configured "
                        "(configure with -DKREL_TEST_JAVA=/path/to/java to name one)";
    ChildResult r = run_child(java, {source_path("tests/java/NumberSpelling.java")}, "", 300);
    ASSERT_TRUE(r.started) << r.launch_error;
    ASSERT_EQ(r.exit_code, 0u) << r.err;
    if (r.out.rfind("OLD ", 0) == 0) GTEST_SKIP() << java << " is Java " << r.out.substr(4) << ", before 19";
    long lines = 0, wrong = 0;
    bool ended = false;
    for (size_t at = 0, end; at < r.out.size(); at = end + 1) {
        end = r.out.find('\n', at);
        if (end == std::string::npos) end = r.out.size();
        std::string_view line(r.out.data() + at, end - at);
        if (line.substr(0, 4) == "END ") {
            EXPECT_EQ(std::strtol(std::string(line.substr(4)).c_str(), nullptr, 10), lines)
                << "lines read and lines Java wrote";
            ended = true;
            break;
        }
        // "D <hex> <text>" or "F <hex> <text>"
        size_t space = line.find(' ', 2);
        ASSERT_TRUE(line.size() > 2 && space != std::string_view::npos) << line;
        std::string kind(line.substr(0, 1)), hex(line.substr(2, space - 2)), text(line.substr(space + 1));
        ++lines;
        uint64_t bits = std::strtoull(hex.c_str(), nullptr, 16);
        bool is_double = kind == "D";
        std::string ours = is_double ? java_double(std::bit_cast<double>(bits))
                                     : java_float(std::bit_cast<float>(static_cast<uint32_t>(bits)));
        // With the bits: Java's text, or for a NaN other than the canonical
        // one "NaN(0x<the bits>)".
        bool canonical_nan = bits == (is_double ? 0x7FF8000000000000u : 0x7FC00000u);
        std::string with_bits_want = text == "NaN" && !canonical_nan ? "NaN(0x" + hex + ")" : text;
        std::string with_bits = is_double ? java_double_bits(bits) : java_float_bits(static_cast<uint32_t>(bits));
        if (ours != text || with_bits != with_bits_want) {
            if (++wrong <= 20)
                ADD_FAILURE() << kind << " " << hex << ": Java " << text << ", ours " << ours << " / " << with_bits;
        }
    }
    EXPECT_TRUE(ended) << "Java's table ended early";
    EXPECT_EQ(wrong, 0) << "of " << lines << " values";
}

}  // namespace
