// krelx's command line (cli/options.h), the class names a user gives
// (cli/class_names.h) and the search for the JDK's runtime image
// (cli/jdk.h), each by a table of cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "cli/class_names.h"
#include "cli/jdk.h"
#include "cli/options.h"
#include "cli_texts.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

// A row lists the leading fields and leaves the rest at their defaults, so one that needs a late
// field spells out those before it, as in {K::UnknownOption, {}, "", V::Private, nullptr, "-x"}.
// The last four fields share one type: swapping two of them would still compile and would quietly
// change what the rows below mean.
struct Expected {
    CommandKind kind;
    // In the order they stand on the command line, which the comparison below keeps.
    std::vector<std::string> operands = {};
    const char* flags = "";  // r: raw, d: diff, a: declarations, s: descriptors, j: JSON, i: sysinfo
    // Private is also what a line without a visibility option must give, so the rows for -private
    // and -p show that these are accepted but not that they change anything.
    Visibility visibility = Visibility::Private;
    // Null means the option was not given; an empty string would not match it.
    const char* jdk = nullptr;
    // Null as well for a usage refusal that no option causes, such as a line without an operand.
    const char* offending = nullptr;  // the option a refusal names
    const char* class_path = nullptr;
    const char* module = nullptr;
};

// The letters come out in the fixed order r, d, a, s, j, i, whatever the order of the options, so
// a row must write its flags that way: "-a -d" is expected as "da". The r is the inverted one, set
// when expand_attributes is off.
std::string flags_of(const KrelxOptions& o) {
    return std::string(o.expand_attributes ? "" : "r") + (o.diff_form ? "d" : "") +
           (o.view == ListingView::Declarations ? "a" : "") + (o.descriptors ? "s" : "") + (o.json ? "j" : "") +
           (o.sysinfo ? "i" : "");
}

// Null is a value of its own here: a null want accepts only null, and a wanted text fails on a
// null got, which EXPECT_STREQ holds different from every string, even an empty one.
void expect_same_text(const char* got, const char* want) {
    if (want == nullptr)
        EXPECT_EQ(got, nullptr);
    else
        EXPECT_STREQ(got, want);
}

}  // namespace

// krelx 2 reads its command line as javap does: options anywhere before
// "--", every other argument an operand in order, wrong lines refused with
// status 2 and the option they name.
TEST(KrelxCommandLine, TableOfCommandLines) {
    using K = CommandKind;
    using V = Visibility;
    // The arguments leave out the program's name, which the loop below puts in front.
    struct Case {
        std::vector<const char*> args;
        Expected want;
    } cases[] = {
        {{"A.class"}, {K::List, {"A.class"}}},
        {{"-b", "A.class"}, {K::List, {"A.class"}, "r"}},
        {{"-B", "A.class"}, {K::List, {"A.class"}, "r"}},
        {{"-d", "A.class"}, {K::List, {"A.class"}, "d"}},
        // Several operands, options anywhere before "--".
        {{"A.class", "B.class"}, {K::List, {"A.class", "B.class"}}},
        {{"A.class", "-a"}, {K::List, {"A.class"}, "a"}},
        {{"app.jar", "-a", "lib.jar", "-public", "com.y.Util"},
         {K::List, {"app.jar", "lib.jar", "com.y.Util"}, "a", V::Public}},
        {{"-a", "--", "-b", "-x"}, {K::List, {"-b", "-x"}, "a"}},
        {{"-"}, {K::List, {"-"}}},  // standard input
        {{"-", "A.class"}, {K::List, {"-", "A.class"}}},
        // No operand, unknown options, javap's options krelx has not.
        {{}, {K::Usage}},
        {{"-b"}, {K::Usage}},
        {{"--"}, {K::Usage}},
        {{"-x", "A.class"}, {K::UnknownOption, {}, "", V::Private, nullptr, "-x"}},
        {{"-bd", "A.class"}, {K::UnknownOption, {}, "", V::Private, nullptr, "-bd"}},
        {{"A.class", "-c"}, {K::UnknownOption, {}, "", V::Private, nullptr, "-c"}},
        {{"-v", "A.class"}, {K::UnknownOption, {}, "", V::Private, nullptr, "-v"}},
        {{"-l", "A.class"}, {K::UnknownOption, {}, "", V::Private, nullptr, "-l"}},
        {{"-Public", "A.class"}, {K::UnknownOption, {}, "", V::Private, nullptr, "-Public"}},
        {{"-b", "-d", "A.class"}, {K::Usage, {}, "", V::Private, nullptr, "-d"}},
        {{"-d", "-b", "A.class"}, {K::Usage, {}, "", V::Private, nullptr, "-d"}},
        {{"-a", "-b", "A.class"}, {K::Usage, {}, "", V::Private, nullptr, "-a"}},
        {{"-public", "-private", "A.class"}, {K::Usage, {}, "", V::Private, nullptr, "-private"}},
        {{"-public", "-public", "A.class"}, {K::Usage, {}, "", V::Private, nullptr, "-public"}},
        {{"-p", "-private", "A.class"}, {K::Usage, {}, "", V::Private, nullptr, "-private"}},
        {{"-b", "-B", "A.class"}, {K::Usage, {}, "", V::Private, nullptr, "-B"}},
        {{"-a", "-a", "A.class"}, {K::Usage, {}, "", V::Private, nullptr, "-a"}},
        // Help and version, wherever an option may stand, in both spellings.
        {{"--help"}, {K::Help}},
        {{"-h"}, {K::Help}},
        {{"-help"}, {K::Help}},
        {{"-?"}, {K::Help}},
        {{"--version"}, {K::Version}},
        {{"-version"}, {K::Version}},
        {{"-b", "--help"}, {K::Help}},
        {{"--version", "A.class"}, {K::Version}},
        {{"A.jar", "--help"}, {K::Help}},
        {{"-x", "--help"}, {K::UnknownOption, {}, "", V::Private, nullptr, "-x"}},
        {{"A.jar", "--", "--help"}, {K::List, {"A.jar", "--help"}}},
        // Visibility, the declarations view, combinations.
        {{"-public", "A.class"}, {K::List, {"A.class"}, "", V::Public}},
        {{"-protected", "A.class"}, {K::List, {"A.class"}, "", V::Protected}},
        {{"-package", "A.class"}, {K::List, {"A.class"}, "", V::Package}},
        {{"-private", "A.class"}, {K::List, {"A.class"}, "", V::Private}},
        {{"-p", "A.class"}, {K::List, {"A.class"}, "", V::Private}},
        {{"-a", "A.class"}, {K::List, {"A.class"}, "a"}},
        {{"-a", "-d", "A.class"}, {K::List, {"A.class"}, "da"}},
        // -s is the declarations view with descriptors, with or without -a.
        {{"-s", "A.class"}, {K::List, {"A.class"}, "as"}},
        {{"-a", "-s", "A.class"}, {K::List, {"A.class"}, "as"}},
        {{"-s", "-b", "A.class"}, {K::Usage, {}, "", V::Private, nullptr, "-s"}},
        {{"-s", "-s", "A.class"}, {K::Usage, {}, "", V::Private, nullptr, "-s"}},
        {{"-d", "-protected", "A.class"}, {K::List, {"A.class"}, "d", V::Protected}},
        {{"-b", "-package", "A.class"}, {K::List, {"A.class"}, "r", V::Package}},
        // Options with an argument take the next one, whatever it is.
        {{"--jdk", "/opt/jdk", "java.lang.String"}, {K::List, {"java.lang.String"}, "", V::Private, "/opt/jdk"}},
        {{"--system", "/opt/jdk", "java.lang.String"}, {K::List, {"java.lang.String"}, "", V::Private, "/opt/jdk"}},
        {{"--jdk", "-b", "java.lang.String"}, {K::List, {"java.lang.String"}, "", V::Private, "-b"}},
        {{"--jdk", "/opt/jdk"}, {K::Usage}},  // no operand
        {{"--jdk"}, {K::Usage, {}, "", V::Private, nullptr, "--jdk"}},
        {{"--jdk", "a", "--system", "b", "X"}, {K::Usage, {}, "", V::Private, nullptr, "--system"}},
        {{"-cp", "a.jar:b", "com.x.Main"}, {K::List, {"com.x.Main"}, "", V::Private, nullptr, nullptr, "a.jar:b"}},
        {{"-classpath", "d", "X"}, {K::List, {"X"}, "", V::Private, nullptr, nullptr, "d"}},
        {{"X", "--class-path", "d"}, {K::List, {"X"}, "", V::Private, nullptr, nullptr, "d"}},
        {{"-cp", "a", "-cp", "b", "X"}, {K::Usage, {}, "", V::Private, nullptr, "-cp"}},
        {{"X", "-cp"}, {K::Usage, {}, "", V::Private, nullptr, "-cp"}},
        {{"--module", "java.base", "java.lang.String"},
         {K::List, {"java.lang.String"}, "", V::Private, nullptr, nullptr, nullptr, "java.base"}},
        {{"-m", "java.sql", "java.sql.Date"},
         {K::List, {"java.sql.Date"}, "", V::Private, nullptr, nullptr, nullptr, "java.sql"}},
        // The JSON listing: full or declarations, raw attributes as bytes; never the diff form.
        {{"--json", "A.jar"}, {K::List, {"A.jar"}, "j"}},
        {{"--json", "-a", "-public", "A.jar", "com.x.Main"}, {K::List, {"A.jar", "com.x.Main"}, "aj", V::Public}},
        {{"-b", "--json", "A.class"}, {K::List, {"A.class"}, "rj"}},
        {{"--json", "-d", "A.class"}, {K::Usage, {}, "", V::Private, nullptr, "--json"}},
        {{"--json", "--json", "A.class"}, {K::Usage, {}, "", V::Private, nullptr, "--json"}},
        // -sysinfo, javap's spelling alone, goes with every view and form.
        {{"-sysinfo", "A.class"}, {K::List, {"A.class"}, "i"}},
        {{"A.class", "-sysinfo", "-a"}, {K::List, {"A.class"}, "ai"}},
        {{"-sysinfo", "-s", "-public", "A.jar"}, {K::List, {"A.jar"}, "asi", V::Public}},
        {{"-b", "--json", "-sysinfo", "A.jar"}, {K::List, {"A.jar"}, "rji"}},
        {{"-d", "-sysinfo", "-", "A.class"}, {K::List, {"-", "A.class"}, "di"}},
        {{"--", "-sysinfo"}, {K::List, {"-sysinfo"}}},
        {{"-sysinfo"}, {K::Usage}},
        {{"-sysinfo", "-sysinfo", "A.class"}, {K::Usage, {}, "", V::Private, nullptr, "-sysinfo"}},
        {{"--sysinfo", "A.class"}, {K::UnknownOption, {}, "", V::Private, nullptr, "--sysinfo"}},
        {{"-sysInfo", "A.class"}, {K::UnknownOption, {}, "", V::Private, nullptr, "-sysInfo"}},
        {{"-sys", "A.class"}, {K::UnknownOption, {}, "", V::Private, nullptr, "-sys"}},
        {{"-sysinfoo", "A.class"}, {K::UnknownOption, {}, "", V::Private, nullptr, "-sysinfoo"}},
        {{"--json"}, {K::Usage}},
        {{"-a", "--jdk", "/j", "-public", "java.lang.String", "java.lang.Object"},
         {K::List, {"java.lang.String", "java.lang.Object"}, "a", V::Public, "/j"}},
    };
    for (const Case& c : cases) {
        // The parser's first argument is the program's name. No null pointer ends this array, so
        // the count passed along is its only bound; the row with "--jdk" as the last argument
        // depends on the parser keeping to it.
        std::vector<const char*> argv = {"krelx"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // The whole command line goes into the trace, since a failed check by itself would not
        // tell which row it belongs to.
        std::string line;
        for (const char* a : c.args) line += std::string(" ") + a;
        SCOPED_TRACE("krelx" + line);
        KrelxCommand got = parse_krelx_command(static_cast<int>(argv.size()), argv.data());
        const Expected& w = c.want;
        // A wrong kind ends the whole test, not just this row, because the checks that follow are
        // chosen by the wanted kind.
        ASSERT_EQ(got.kind, w.kind);
        // Both refusals must give status 2; listing, help and version give 0.
        bool refused = w.kind == K::UnknownOption || w.kind == K::Usage;
        EXPECT_EQ(command_status(got.kind), refused ? 2 : 0);
        if (refused) {
            expect_same_text(got.offending, w.offending);
            // A reason is required of every refusal, also where the row names no offending option.
            EXPECT_NE(got.why, nullptr);
        }
        // The options are compared for listings alone; for help, version and refusals the rows
        // state nothing about them.
        if (w.kind != K::List) continue;
        // Turning the operands into strings makes this a comparison of texts; pointers would be
        // compared by address.
        EXPECT_EQ(std::vector<std::string>(got.options.operands.begin(), got.options.operands.end()), w.operands);
        EXPECT_EQ(flags_of(got.options), w.flags);
        EXPECT_EQ(got.options.visibility, w.visibility);
        expect_same_text(got.options.jdk, w.jdk);
        expect_same_text(got.options.class_path, w.class_path);
        expect_same_text(got.options.module, w.module);
    }
}

// The usage text made from the option rows is the text as written by hand
// (tests/cli_texts.h), to the byte.
TEST(KrelxCommandLine, UsageFromTheRowsIsTheWrittenText) {
    // The function prints through the Listing that capture hands to it. The result is compared as
    // one string, so a single changed space or line break fails.
    EXPECT_EQ(capture([](Listing& lst) { print_krelx_usage(lst.out); }), kUsageX);
}

namespace {

// The spellings on the option lines of a usage text (each with its
// argument's name): the text of a line that starts "  -" before its help
// (in column 12, unless the spellings reach it), split at ", ".
std::vector<std::string> usage_spellings(const std::string& usage) {
    std::vector<std::string> spellings;
    for (size_t at = 0; at < usage.size(); at = usage.find('\n', at) + 1) {
        std::string line = usage.substr(at, usage.find('\n', at) - at);
        // With a start position of 0, rfind can match only at the front of the line, which makes
        // this a test for a prefix.
        if (line.rfind("  -", 0) != 0) continue;
        // Columns count from 0: help begins at 12, so a blank at 11 means that the spellings ended
        // before it. If 11 is not blank they have run into the help column, and the line is taken
        // to hold spellings alone.
        bool help_follows = line.size() > 12 && line[11] == ' ';
        // The last non-blank at or before column 11 ends the spellings. In "  -b, -B    text" it
        // stands at 7, so a length of 7 - 1 = 6 from column 2 gives "-b, -B".
        line = help_follows ? line.substr(2, line.find_last_not_of(' ', 11) - 1) : line.substr(2);
        // Where no further ", " is found, comma becomes the line's size, which takes the rest as
        // the last spelling and moves from past the end. For "-b, -B" comma is 2 and then 6,
        // giving "-b" and "-B", and from = 8 stops the loop.
        for (size_t from = 0, comma; from <= line.size(); from = comma + 2) {
            comma = std::min(line.find(", ", from), line.size());
            spellings.push_back(line.substr(from, comma - from));
        }
    }
    return spellings;
}

}  // namespace

// Every row is an option the parser takes: alone before a source, with an
// argument when it names one; an alias does what its group's first row does.
// Each listed row stands in the usage text with its argument's name, and its
// group's help line; an alias does not.
TEST(KrelxCommandLine, EveryRowIsParsedAndInTheUsage) {
    std::string usage = capture([](Listing& lst) { print_krelx_usage(lst.out); });
    // Whole spellings are collected, argument names included, so that a row is later matched
    // exactly and not as a part of a longer option.
    std::vector<std::string> spellings = usage_spellings(usage);
    std::span<const OptionRow> rows = krelx_option_rows();
    // Without rows the loop below would check nothing and the test would pass.
    ASSERT_FALSE(rows.empty());
    // Builds the shortest line that uses the row: the option, an argument if its group takes one,
    // and one operand. The search for the group's first row cannot come back empty, since the row
    // itself is in the table and has its own group.
    auto parse = [&](const OptionRow& row) {
        std::vector<const char*> argv = {"krelx", row.text};
        // An alias takes what its group's first row takes.
        const OptionRow& first =
            *std::find_if(rows.begin(), rows.end(), [&](const OptionRow& r) { return r.group == row.group; });
        // The argument is looked up on the first row and not on the alias. Without "X" an option
        // that takes an argument would swallow "A.class" and leave no operand.
        if (first.argument != nullptr) argv.push_back("X");
        argv.push_back("A.class");
        return parse_krelx_command(static_cast<int>(argv.size()), argv.data());
    };
    for (const OptionRow& row : rows) {
        SCOPED_TRACE(row.text);
        // The row whose behaviour is expected: a listed row answers for itself, any other for the
        // first row of its group. This makes the order of rows within a group matter.
        const OptionRow& does =
            row.shown == Shown::Listed
                ? row
                : *std::find_if(rows.begin(), rows.end(), [&](const OptionRow& r) { return r.group == row.group; });
        KrelxCommand got = parse(row);
        // For a listed row both lines are the same, and the checks that count are those of the
        // kind and the operand; for an alias this second parse gives the options it has to match.
        KrelxCommand want = parse(does);
        // An alias must not come first in its group, or it would be compared with itself.
        ASSERT_NE(does.shown, Shown::Alias);
        // The answer is read from the row that sets the behaviour, so an alias's own answer is not
        // looked at here.
        ASSERT_EQ(got.kind, does.answer);
        if (got.kind == CommandKind::List) {
            // A size of 1 also shows that the option's argument was consumed and not kept as an
            // operand.
            ASSERT_EQ(got.options.operands.size(), 1u);
            EXPECT_STREQ(got.options.operands[0], "A.class");
            EXPECT_EQ(flags_of(got.options), flags_of(want.options));
            EXPECT_EQ(got.options.visibility, want.options.visibility);
        }
        // Written as the usage text writes it, the option, a blank and the argument's name, to
        // match what usage_spellings returns.
        std::string spelled = std::string(row.text) + (row.argument ? std::string(" ") + row.argument : "");
        bool in_usage = std::find(spellings.begin(), spellings.end(), spelled) != spellings.end();
        // This works both ways: a listed row missing from the usage text fails, and so does an
        // unlisted one that appears there. The full text is printed on failure.
        EXPECT_EQ(in_usage, row.shown == Shown::Listed) << usage;
        if (row.help != nullptr) {
            // The added line break requires the help to run to the end of its line, so a text that
            // merely begins with the row's help does not match.
            EXPECT_NE(usage.find(std::string(row.help) + "\n"), std::string::npos);
        }
    }
}

// Each row takes the two steps of a search: class_pattern reads the user's text, then
// class_pattern_picks holds it against one entry. The naming decides which leading folders may be
// skipped, so the same pair can differ: "com.x.Main" picks "META-INF/versions/9/com/x/Main.class"
// in an archive but not in a jmod.
TEST(ClassNames, PatternsPickEntriesOfEveryNaming) {
    using N = EntryNaming;
    // The user's text may be dotted or slashed, with or without ".class"; the entry is the full
    // path as its container names it.
    struct Case {
        const char* user;
        const char* entry;
        N naming;
        // False means that the text is a valid pattern which does not pick this entry; texts
        // refused as patterns are in the list after the loop.
        bool picked;
    } cases[] = {
        {"com.google.common.base.Strings", "com/google/common/base/Strings.class", N::Archive, true},
        {"com/google/common/base/Strings", "com/google/common/base/Strings.class", N::Archive, true},
        {"com.google.common.base.Strings.class", "com/google/common/base/Strings.class", N::Archive, true},
        {"com/google/common/base/Strings.class", "com/google/common/base/Strings.class", N::Archive, true},
        {"com.google.common.base.Strings", "com/google/common/base/StringsX.class", N::Archive, false},
        {"com.google.common.base.Strings", "com/google/common/base/Strings$1.class", N::Archive, false},
        {"com.google.common.base.Strings", "com/google/common/base/Strings.txt", N::Archive, false},
        {"com.google.common.base.Strings", "x/com/google/common/base/Strings.class", N::Archive, false},
        {"Strings", "com/google/common/base/Strings.class", N::Archive, false},
        {"java.util.Map$Entry", "java/util/Map$Entry.class", N::Archive, true},
        {"java.util.Map", "java/util/Map$Entry.class", N::Archive, false},
        {"Main", "Main.class", N::Archive, true},  // the unnamed package
        // Patterns: '*' and '?' within one part, "**" any number of parts.
        {"com.google.common.base.*", "com/google/common/base/Strings.class", N::Archive, true},
        {"com.google.common.base.*", "com/google/common/base/internal/Finalizer.class", N::Archive, false},
        {"com.google.common.base.**", "com/google/common/base/internal/Finalizer.class", N::Archive, true},
        {"com.google.common.base.**", "com/google/common/base/Strings.class", N::Archive, true},
        {"com.google.common.base.*", "com/google/common/basement/X.class", N::Archive, false},
        {"com.google.common.base.**", "com/google/common/basement/X.class", N::Archive, false},
        {"com/google/common/base/*", "com/google/common/base/Strings.class", N::Archive, true},
        {"java.util.Map*", "java/util/Map$Entry.class", N::Archive, true},
        {"java.util.Map*", "java/util/MapFormatter.class", N::Archive, true},
        {"java.util.Map*", "java/util/HashMap.class", N::Archive, false},
        {"*", "anything/At/All.class", N::Archive, false},
        {"*", "Main.class", N::Archive, true},
        {"**", "anything/At/All.class", N::Archive, true},
        {"*", "META-INF/MANIFEST.MF", N::Archive, false},
        {"*Parser", "JsonParser.class", N::Archive, true},
        {"*Parser", "x/JsonParser.class", N::Archive, false},
        {"com.*.Name", "com/x/Name.class", N::Archive, true},
        {"com.*.Name", "com/x/y/Name.class", N::Archive, false},
        {"com.**.Name", "com/x/y/Name.class", N::Archive, true},
        {"com.**.Name", "com/Name.class", N::Archive, true},
        {"com.**.Name", "com/x/Names.class", N::Archive, false},
        {"?ain", "Main.class", N::Archive, true},
        {"?ain", "Man.class", N::Archive, false},
        {"java.util.*", "java.base/java/util/List.class", N::Image, true},
        {"java.util.*", "java.base/java/util/concurrent/Future.class", N::Image, false},
        // The class roots of a .war and of a Spring Boot jar.
        {"com.x.Main", "WEB-INF/classes/com/x/Main.class", N::Archive, true},
        {"com.x.Main", "BOOT-INF/classes/com/x/Main.class", N::Archive, true},
        {"WEB-INF/classes/com/x/Main", "WEB-INF/classes/com/x/Main.class", N::Archive, true},
        {"com.x.Main", "WEB-INF/lib/com/x/Main.class", N::Archive, false},
        {"com.x.*", "BOOT-INF/classes/com/x/Y.class", N::Archive, true},
        // A multi-release jar's versions of the same class.
        {"com.x.Main", "META-INF/versions/9/com/x/Main.class", N::Archive, true},
        {"com.x.Main", "META-INF/versions/21/com/x/Main.class", N::Archive, true},
        {"com.x.*", "META-INF/versions/11/com/x/Y.class", N::Archive, true},
        {"com.x.Main", "META-INF/versions/x/com/x/Main.class", N::Archive, false},
        {"com.x.Main", "META-INF/versions//com/x/Main.class", N::Archive, false},
        {"com.x.Main", "META-INF/versions/9com/x/Main.class", N::Archive, false},
        {"com.x.Main", "META-INF/versions/9/com/x/Main.class", N::Jmod, false},
        // A jmod's classes/ folder.
        {"java.lang.String", "classes/java/lang/String.class", N::Jmod, true},
        {"java.lang.String", "java/lang/String.class", N::Jmod, false},
        {"module-info", "classes/module-info.class", N::Jmod, true},
        // A runtime image: any module.
        {"java.lang.String", "java.base/java/lang/String.class", N::Image, true},
        {"java/lang/String", "java.base/java/lang/String.class", N::Image, true},
        {"java.base/java/lang/String", "java.base/java/lang/String.class", N::Image, true},
        {"java.base/java.lang.String", "java.base/java/lang/String.class", N::Image, true},
        {"java.sql/java.lang.String", "java.base/java/lang/String.class", N::Image, false},
        {"java.base/java.lang.String", "java/lang/String.class", N::Archive, false},
        {"java.sql.*", "java.sql/java/sql/Date.class", N::Image, true},
        {"java.sql.*", "java.base/java/lang/String.class", N::Image, false},
        {"java.lang.String", "java.base/java/lang/StringBuilder.class", N::Image, false},
        {"module-info", "java.base/module-info.class", N::Image, true},
        {"java.base.java.lang.String", "java.base/java/lang/String.class", N::Image, false},
        {"com/x.Main", "com/x/Main.class", N::Archive, false},  // slashed: the dot stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " ~ " + c.entry);
        ClassPattern pattern;
        // Must succeed for every row, also for those that pick nothing, because only a pattern
        // that was read successfully can be matched.
        ASSERT_TRUE(class_pattern(c.user, pattern));
        EXPECT_EQ(class_pattern_picks(pattern, c.entry, c.naming), c.picked);
    }
    // Names that can pick nothing.
    for (const char* user : {"", "java..util", ".java", "java.util.", "/x", ".class", "a..*", "9lives.X"}) {
        // These are refused before any entry is looked at. "9lives.X" has a part that starts with
        // a digit; each of the others has an empty part, at the front, in the middle or at the
        // end, or is empty altogether.
        SCOPED_TRACE(user);
        ClassPattern pattern;
        EXPECT_FALSE(class_pattern(user, pattern));
    }
}

// Tells whether an argument can be read as a class name at all, by its text and without a look at
// the disk. The accented name is cut into adjacent literals because a hex escape runs on over all
// hex digits after it: "\xA4" directly before "ck" would take in the c.
TEST(ClassNames, BinaryNamesAgainstPaths) {
    struct Case {
        const char* text;
        // True only says that the text has the form of a name. "app.jar" has it too, which is why
        // this answer alone cannot tell a class from a file.
        bool name;
    } cases[] = {
        {"java.lang.String", true},
        {"java/lang/String", true},
        {"String", true},
        {"java.util.Map$Entry", true},
        {"java.util.*", true},
        {"java.util.Map*", true},
        {"*", true},
        {"_x.$y.z9", true},
        {"p\xC3\xA4"
         "ck.Kl\xC3\xA4"
         "sse",
         true},
        {"java.lang.String.class", true},  // ".class" is taken off a name
        {"A.class", true},
        {"./A.class", false},
        {"/tmp/A", false},
        {"app.jar", true},  // reads as a name: only a missing file is taken as one
        {"java..lang", false},
        {"java.lang.", false},
        {".java", false},
        {"9lives.X", false},
        {"java.9x", false},
        {"a-b.C", true} /* module-info */,
        {"java.*.X", true},
        {"", false},
        {"a b", false},
        {"C:\\x\\A", false},
        {"java.util.**", true},
        {"*Parser", true},
    };
    // A row that fails does not stop the others, so one run prints every text that is judged
    // wrongly.
    for (const Case& c : cases) EXPECT_EQ(is_binary_class_name(c.text), c.name) << c.text;
}

namespace {

namespace fs = std::filesystem;

// Leaves an empty file, so the search test rests on which files exist and not on what is in them.
// A failed ASSERT returns from this function only, and the calling test goes on.
void touch(const fs::path& path) {
    // Opening a file for writing does not create the folders above it.
    fs::create_directories(path.parent_path());
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

}  // namespace

// Which image is read, from --jdk, JAVA_HOME and PATH, on a tree of fake
// JDKs made here (links are followed in tests/posix/test_jdk_links.cpp).
TEST(JdkSearch, OptionThenJavaHomeThenPath) {
    fs::path root = fs::path(temp_dir()) / "jdk_search";
    // Removes what an earlier run left behind; a stray file could make a folder look like a JDK
    // that a row expects to be incomplete.
    fs::remove_all(root);
    // This JDK has an image but no java program, so --jdk and JAVA_HOME can lead to it while a
    // search of PATH for java cannot.
    touch(root / "home" / "lib" / "modules");
    // The one complete JDK of the tree, which both JAVA_HOME and PATH can reach.
    touch(root / "onpath" / "bin" / executable_name("java"));
    touch(root / "onpath" / "lib" / "modules");
    touch(root / "old" / "bin" / executable_name("java"));  // a JDK without an image (8 or older)
    // An image outside any JDK's layout, for the row in which --jdk names the file itself.
    touch(root / "loose.image");
    // Forward slashes on every platform, so that paths put together from this text compare equal
    // to the results, which are brought to the same form.
    std::string r = root.generic_string();
    // The character between PATH's folders differs by platform, so the rows take it from the
    // search itself.
    std::string sep(1, jdk_search(nullptr).separator);
    std::string home_image = r + "/home/lib/modules", path_image = r + "/onpath/lib/modules";
    struct Case {
        const char* what;
        // "X/" at the start of a path stands for the root of the fake tree and is filled in by
        // expand; null means that --jdk is not given.
        const char* option;
        const char* java_home;  // nullptr: not set
        // An empty text stands for a PATH that is not set, as the loop derives has_path from it.
        std::string path;
        // The images expected, in order; an empty list means that none is found. An image may be
        // expected without existing: for --jdk and JAVA_HOME the rows want "none/lib/modules" and
        // "old/lib/modules", neither of which is created. On PATH it is different: the old JDK's
        // java comes first and lacks an image, and the result is empty although a complete JDK
        // follows.
        std::vector<std::string> images;
    } cases[] = {
        {"--jdk alone decides", "X/home", "X/onpath", "X/onpath/bin", {home_image}},
        {"--jdk of no JDK is still the one", "X/none", "X/home", "", {r + "/none/lib/modules"}},
        {"--jdk naming an image file", "X/loose.image", nullptr, "", {r + "/loose.image"}},
        // JAVA_HOME strictly: PATH is not asked, even for what JAVA_HOME's JDK lacks.
        {"JAVA_HOME, not PATH", nullptr, "X/home", "X/onpath/bin", {home_image}},
        {"JAVA_HOME alone", nullptr, "X/home", "X/nothing", {home_image}},
        {"JAVA_HOME without an image", nullptr, "X/old", "X/onpath/bin", {r + "/old/lib/modules"}},
        {"JAVA_HOME empty", nullptr, "", "X/onpath/bin", {path_image}},
        {"both the same JDK", nullptr, "X/onpath", "X/onpath/bin", {path_image}},
        {"the first java on PATH counts", nullptr, nullptr, "X/nothing" + sep + "X/old/bin" + sep + "X/onpath/bin", {}},
        {"a later folder when the first has none",
         nullptr,
         nullptr,
         "X/nothing" + sep + sep + "X/onpath/bin",
         {path_image}},
        {"nothing set", nullptr, nullptr, "", {}},
    };
    // Replaces the X of each "X/" and keeps its slash, so "X/home" becomes the root and "/home".
    // The position then moves on by the root's length, past the text just put in, so that an "X/"
    // within the root's own path is not replaced again. A text without "X/" comes back unchanged.
    auto expand = [&](std::string text) {
        for (size_t at = 0; (at = text.find("X/", at)) != std::string::npos; at += r.size()) text.replace(at, 1, r);
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The search starts from what jdk_search fills in, which brings the platform's separator
        // along. The option, JAVA_HOME and PATH are then all overwritten, so the settings of the
        // machine running the test do not decide the result.
        JdkSearch search = jdk_search(nullptr);
        // Kept in a variable of its own because jdk_option is set to point into it; it has to live
        // until runtime_images has returned.
        std::string option = c.option ? expand(c.option) : std::string();
        search.jdk_option = c.option ? option.c_str() : nullptr;
        // Keeps "set but empty" apart from "not set": the row "JAVA_HOME empty" gives true with an
        // empty text, and the search is expected to go on to PATH.
        search.has_java_home = c.java_home != nullptr;
        search.java_home = c.java_home ? expand(c.java_home) : std::string();
        search.has_path = !c.path.empty();
        // In one row two separators stand side by side, which leaves an empty folder name in the
        // list; the search has to get past it to the JDK behind it.
        search.path = expand(c.path);
        std::vector<std::string> got = runtime_images(search);
        for (std::string& g : got) g = fs::path(g).generic_string();
        std::vector<std::string> want;
        // Both sides are resolved alike, so a temporary folder reached through a link makes no
        // difference. The weak form is needed because some expected images do not exist, and
        // canonical would fail on those.
        for (const std::string& w : c.images) want.push_back(fs::weakly_canonical(w).generic_string());
        for (std::string& g : got) g = fs::weakly_canonical(g).generic_string();
        // Compares number and order as well, so an additional image fails just as a missing one
        // does.
        EXPECT_EQ(got, want);
    }
}
