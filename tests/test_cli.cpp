// The driver as a user meets it: the real binary, its standard output, its
// standard error and its exit status.
#include <gtest/gtest.h>

#include "class_builder.h"
#include "cli/driver.h"
#include "cli_texts.h"
#include "test_support.h"

struct CliCase {
    const char* what;
    std::vector<std::string> args;  // "@valid" stands for a valid class file
    int status;                     // as a shell sees it
    std::string out;                // exact failure output; empty: a listing is expected
    std::string err = "";           // how standard error starts; empty: nothing on it
    bool quiet = false;             // nothing on standard output
    bool out_starts = false;        // `out` is how standard output starts
};

// Runs one case through krel or krelx.
void check_cli_case(const CliCase& c, bool krelx) {
    std::vector<std::string> args = c.args;
    for (std::string& a : args)
        if (a == "@valid") a = valid_class_path();
    RunResult r = krelx ? run_krelx_binary(args) : run_krel_binary(args);
    std::string what = std::string(krelx ? "krelx: " : "krel: ") + c.what;
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, c.status) << what;
    if (c.err.empty())
        EXPECT_EQ(r.err, "") << what;
    else
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << what << ": " << r.err;
    if (c.quiet)
        EXPECT_EQ(r.out, "") << what;
    else if (c.out_starts)
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << what;
    else if (c.out.empty())
        EXPECT_EQ(r.out.rfind("Class:               T\n", 0), 0u) << what;
    else
        EXPECT_EQ(r.out, c.out) << what;
}

// krel's command line: its banner, error lines and usage text on standard
// output.
std::vector<CliCase> argument_cases(const std::string& usage) {
    // The status does not follow the shell custom: 1 means that a listing was printed and 0 goes
    // with the bare usage text. 255 is a file that cannot be found and 251 an unknown option. The
    // option is checked before the file: -x with a path that does not exist gives 251, not 255. A
    // single argument is taken as a file name even if it looks like an option.
    return {
        CliCase{"no argument", {}, 0, kBanner + usage},
        CliCase{"three arguments", {"-b", "@valid", "x"}, 0, kBanner + usage},
        CliCase{"a lone -b is a file name", {"-b"}, 255, kBanner + "ERROR: File not found.\n\n" + usage},
        CliCase{"missing file", {"/nonexistent/X.class"}, 255, kBanner + "ERROR: File not found.\n\n" + usage},
        CliCase{"unknown option, file never opened",
                {"-x", "/nonexistent/X.class"},
                251,
                kBanner + "ERROR: Unknown option '-x'.\n\n" + usage},
        CliCase{"-bb is not the option", {"-bb", "@valid"}, 251, kBanner + "ERROR: Unknown option '-bb'.\n\n" + usage},
        CliCase{"lower-case option", {"-b", "@valid"}, 1, ""},
        CliCase{"capital option", {"-B", "@valid"}, 1, ""},
        CliCase{"plain listing", {"@valid"}, 1, ""}};
}

class CliTable : public ::testing::TestWithParam<CliCase> {};

TEST_P(CliTable, StatusAndOutput) { check_cli_case(GetParam(), false); }

INSTANTIATE_TEST_SUITE_P(Arguments, CliTable, ::testing::ValuesIn(argument_cases(kUsage)));

// A fixture of its own, because an instantiation runs each TEST_P of its fixture. With one shared
// fixture, krel would also be run against krelx's usage text and the other way round.
class KrelxCliTable : public ::testing::TestWithParam<CliCase> {};

TEST_P(KrelxCliTable, StatusAndOutput) { check_cli_case(GetParam(), true); }

// The same command lines given to krelx, which reads them as javap does:
// several operands, a message on standard error, statuses 0, 1 and 2.
std::vector<CliCase> krelx_argument_cases() {
    const std::string no_operand = "krelx: no source or class given\n" + kKrelxTryHelp;
    return {
        CliCase{"no argument", {}, 2, "", no_operand, true},
        CliCase{
            "a class file and a name", {"-b", "@valid", "x"}, 1, "### ", "krelx: x: class not found in .", false, true},
        CliCase{"a lone -b is an option", {"-b"}, 2, "", no_operand, true},
        CliCase{"missing file",
                {"/nonexistent/X.class"},
                1,
                "",
                "krelx: /nonexistent/X.class: no such file, and not a class name\n",
                true},
        CliCase{"unknown option, file never opened",
                {"-x", "/nonexistent/X.class"},
                2,
                "",
                "krelx: -x: unknown option\n" + kKrelxTryHelp,
                true},
        CliCase{
            "-bb is not the option", {"-bb", "@valid"}, 2, "", "krelx: -bb: unknown option\n" + kKrelxTryHelp, true},
        CliCase{"lower-case option", {"-b", "@valid"}, 0, ""},
        CliCase{"capital option", {"-B", "@valid"}, 0, ""},
        CliCase{"plain listing", {"@valid"}, 0, ""},
        CliCase{"an option after the file", {"@valid", "-b"}, 0, ""}};
}

INSTANTIATE_TEST_SUITE_P(Arguments, KrelxCliTable, ::testing::ValuesIn(krelx_argument_cases()));

TEST(Cli, OptionAfterFileNamesThePathAsTheOption) {
    std::string path = valid_class_path();
    // With two arguments the first is taken as the option, whatever it looks like, so the path
    // ends up in the error line.
    RunResult r = run_krel_binary({path, "-b"});
    EXPECT_EQ(r.status, 251);
    EXPECT_EQ(r.out, kBanner + "ERROR: Unknown option '" + path + "'.\n\n" + kUsage);
}

TEST(Cli, RawOptionDumpsAttributesInsteadOfDecoding) {
    std::string path = valid_class_path();
    RunResult raw = run_krel_binary({"-B", path});
    // The attribute's data is a two-byte pool index, shown as the bytes 00 04 instead of the file
    // name it refers to.
    EXPECT_NE(raw.out.find("   1) SourceFile\n      00000000:  00 04   \n"), std::string::npos) << raw.out;
}

TEST(Cli, OptionComparisonIsExact) {
    for (const char* yes : {"-b", "-B"}) EXPECT_TRUE(is_raw_option(yes)) << yes;
    // Near misses: too short, too long, wrong prefix, wrong letter. 0xE2 is 'b' (0x62) with the
    // top bit set, so a comparison that drops that bit would accept it.
    for (const char* no : {"", "-", "b", "-b ", "--b", "-c", "/b", "-\xE2"}) EXPECT_FALSE(is_raw_option(no)) << no;
}

TEST(Cli, FilesThatAreNotClassFiles) {
    for (bool krelx : {false, true}) {
        const std::string& usage = krelx ? kUsageX : kUsage;
        const std::string corrupted = kBanner + "ERROR: Class file corrupted.\n\n" + usage;
        std::vector<uint8_t> valid = tiny_class_with_attribute();
        std::vector<uint8_t> truncated(valid.begin(), valid.end() - 3);
        struct Case {
            const char* what;
            std::string path;
            int status;
            const std::string& out;
        } cases[] = {
            {"empty file", write_temp_file("empty.class", {}), 252, corrupted},
            {"text file", write_temp_file("text.class", {'h', 'e', 'l', 'l', 'o', '\n'}), 252, corrupted},
            {"only the magic", write_temp_file("magic.class", {0xCA, 0xFE, 0xBA, 0xBE}), 252, corrupted},
            {"truncated class", write_temp_file("truncated.class", truncated), 252, corrupted},
        };
        for (const Case& c : cases) {
            RunResult r = krelx ? run_krelx_binary({c.path}) : run_krel_binary({c.path});
            // krelx: status 1, its message on standard error, nothing listed.
            EXPECT_EQ(r.status, krelx ? kKrelxMissing : c.status) << c.what << (krelx ? " (krelx)" : "");
            EXPECT_EQ(r.out, krelx ? "" : c.out) << c.what << (krelx ? " (krelx)" : "");
            EXPECT_EQ(r.err, krelx ? krelx_not_a_class(c.path) : "") << c.what;
        }
    }
}

TEST(Cli, ValidClassPrintsOnlyTheListing) {
    RunResult r = run_krel_binary({valid_class_path()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.find("Orvane"), std::string::npos);
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "\n\n");
}

TEST(Cli, LongTextsReachStandardOutputWhole) {
    // Texts longer than the output buffer's share go out without being
    // copied into it; the bytes and their order must not change.
    ClassBuilder b;
    // 65535 bytes is the most a Utf8 entry can hold, since its length field has two bytes.
    std::string long_text(65535, 'x');
    // Different first and last letters make a lost, repeated or swapped piece visible, which a run
    // of equal letters would hide.
    long_text[0] = 'A';
    long_text[65534] = 'Z';
    uint16_t text = b.utf8(long_text);
    // Forty String entries in slots 2 to 41 refer to the one text in slot 1, so the output carries
    // it dozens of times while the file stays small.
    for (int i = 0; i < 40; ++i) b.string(text);
    b.this_class = b.class_(text);
    RunResult r = run_krel_binary({write_temp_file("long_texts.class", b.build())});
    ASSERT_EQ(r.status, 1);
    std::string expected = "   1) Utf8:      " + long_text + "\n";
    // Slot numbers are right-aligned in four columns, so one-digit numbers get three blanks and
    // two-digit numbers two.
    for (int i = 2; i <= 41; ++i)
        expected += (i < 10 ? "   " : "  ") + std::to_string(i) + ") String:    #1=" + long_text + "\n";
    expected += "  42) Class:     #1=" + long_text + "\n";
    // The search text includes the rule above the pool and the FIELDS heading below it, so an
    // extra or missing entry anywhere between them fails.
    EXPECT_NE(r.out.find("==============\n" + expected + "\n\nFIELDS:"), std::string::npos);
    EXPECT_EQ(r.out.rfind("Class:               " + long_text + "\n", 0), 0u);
}

// -d is krelx's diff form; krel knows no such option and keeps its error
// line and status. -D and -dd are no option in either program.
TEST(Cli, DiffOptionIsKrelxsOnly) {
    std::string path = valid_class_path();
    for (const char* option : {"-d", "-D", "-dd"}) {
        RunResult r = run_krel_binary({option, path});
        EXPECT_EQ(r.status, 251) << option;
        EXPECT_EQ(r.out, kBanner + "ERROR: Unknown option '" + option + "'.\n\n" + kUsage) << option;
    }
    for (const char* option : {"-D", "-dd"}) {
        RunResult r = run_krelx_binary({option, path});
        EXPECT_EQ(r.status, kKrelxUsage) << option;
        EXPECT_EQ(r.out, "") << option;
        EXPECT_EQ(r.err, "krelx: " + std::string(option) + ": unknown option\n" + kKrelxTryHelp) << option;
    }
    RunResult diff = run_krelx_binary({"-d", path});
    EXPECT_EQ(diff.status, kKrelxListed);
    EXPECT_EQ(diff.err, "");
    // The tiny class: no pool section, its one attribute decoded as ever, on
    // its header's line.
    EXPECT_EQ(diff.out.find("CONSTANT POOL:"), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("    * SourceFile  T.java\nFIELDS:\nMETHODS:\n"), std::string::npos) << diff.out;
    RunResult plain = run_krelx_binary({path});
    EXPECT_NE(plain.out.find("CONSTANT POOL:"), std::string::npos) << plain.out;
}
