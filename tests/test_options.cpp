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

struct Expected {
    CommandKind kind;
    const char* source = nullptr;
    std::vector<std::string> classes = {};
    const char* flags = "";  // r: raw, d: diff, a: declarations, j: JSON
    Visibility visibility = Visibility::Private;
    const char* jdk = nullptr;
    const char* offending = nullptr;
};

std::string flags_of(const KrelxOptions& o) {
    return std::string(o.expand_attributes ? "" : "r") + (o.diff_form ? "d" : "") +
           (o.view == ListingView::Declarations ? "a" : "") + (o.json ? "j" : "");
}

}  // namespace

TEST(KrelxCommandLine, TableOfCommandLines) {
    using K = CommandKind;
    using V = Visibility;
    struct Case {
        std::vector<const char*> args;
        Expected want;
    } cases[] = {
        // Today's forms, as they were.
        {{"A.class"}, {K::List, "A.class"}},
        {{"-b", "A.class"}, {K::List, "A.class", {}, "r"}},
        {{"-B", "A.class"}, {K::List, "A.class", {}, "r"}},
        {{"-d", "A.class"}, {K::List, "A.class", {}, "d"}},
        {{"-b"}, {K::List, "-b"}},                    // the only argument is the source
        {{"-x"}, {K::List, "-x"}},
        {{"-b", "-d"}, {K::List, "-d", {}, "r"}},     // the last argument is the source
        {{"-x", "A.class"}, {K::UnknownOption, nullptr, {}, "", V::Private, nullptr, "-x"}},
        {{"-", "A.class"}, {K::UnknownOption, nullptr, {}, "", V::Private, nullptr, "-"}},
        {{"--", "A.class"}, {K::UnknownOption, nullptr, {}, "", V::Private, nullptr, "--"}},
        {{"-bd", "A.class"}, {K::UnknownOption, nullptr, {}, "", V::Private, nullptr, "-bd"}},
        {{}, {K::Usage}},
        {{"-b", "-d", "A.class"}, {K::Usage}},        // a wrong count of arguments before
        {{"-d", "-b", "A.class"}, {K::Usage}},
        // Help and version, wherever an option may stand.
        {{"--help"}, {K::Help}},
        {{"-h"}, {K::Help}},
        {{"--version"}, {K::Version}},
        {{"-b", "--help"}, {K::Help}},
        {{"--version", "A.class"}, {K::Version}},
        {{"-x", "--help"}, {K::UnknownOption, nullptr, {}, "", V::Private, nullptr, "-x"}},
        {{"A.jar", "--help"}, {K::List, "A.jar", {"--help"}}},  // after the source: a class name
        {{"-help", "A.class"}, {K::UnknownOption, nullptr, {}, "", V::Private, nullptr, "-help"}},
        // Class names after the source.
        {{"app.jar", "com.x.Main"}, {K::List, "app.jar", {"com.x.Main"}}},
        {{"-a", "-public", "app.jar", "com.x.*", "-b"}, {K::List, "app.jar", {"com.x.*", "-b"}, "a", V::Public}},
        {{"java.lang.String", "java.util.*"}, {K::List, "java.lang.String", {"java.util.*"}}},
        // Visibility, the declarations view, combinations.
        {{"-public", "A.class"}, {K::List, "A.class", {}, "", V::Public}},
        {{"-protected", "A.class"}, {K::List, "A.class", {}, "", V::Protected}},
        {{"-package", "A.class"}, {K::List, "A.class", {}, "", V::Package}},
        {{"-private", "A.class"}, {K::List, "A.class", {}, "", V::Private}},
        {{"-a", "A.class"}, {K::List, "A.class", {}, "a"}},
        {{"-a", "-d", "A.class"}, {K::List, "A.class", {}, "da"}},
        // The JSON listing: full or declarations, raw attributes as bytes; never the diff form.
        {{"--json", "A.jar"}, {K::List, "A.jar", {}, "j"}},
        {{"--json", "-a", "-public", "A.jar", "com.x.*"}, {K::List, "A.jar", {"com.x.*"}, "aj", V::Public}},
        {{"-b", "--json", "A.class"}, {K::List, "A.class", {}, "rj"}},
        {{"--json", "-d", "A.class"}, {K::Usage}},
        {{"--json", "--json", "A.class"}, {K::Usage}},
        {{"--json"}, {K::List, "--json"}},
        {{"-d", "-protected", "A.class"}, {K::List, "A.class", {}, "d", V::Protected}},
        {{"-b", "-package", "A.class"}, {K::List, "A.class", {}, "r", V::Package}},
        {{"-a", "-b", "A.class"}, {K::Usage}},
        {{"-public", "-private", "A.class"}, {K::Usage}},
        {{"-public", "-public", "A.class"}, {K::Usage}},
        {{"-b", "-B", "A.class"}, {K::Usage}},
        {{"-a", "-a", "A.class"}, {K::Usage}},
        {{"-Public", "A.class"}, {K::UnknownOption, nullptr, {}, "", V::Private, nullptr, "-Public"}},
        // --jdk DIR, DIR taken whatever it is.
        {{"--jdk", "/opt/jdk", "java.lang.String"}, {K::List, "java.lang.String", {}, "", V::Private, "/opt/jdk"}},
        {{"--jdk", "-b", "java.lang.String"}, {K::List, "java.lang.String", {}, "", V::Private, "-b"}},
        {{"--jdk", "/opt/jdk"}, {K::Usage}},  // no source
        {{"--jdk"}, {K::List, "--jdk"}},
        {{"--jdk", "a", "--jdk", "b", "X"}, {K::Usage}},
        {{"-a", "--jdk", "/j", "-public", "java.lang.String", "java.lang.Object"},
         {K::List, "java.lang.String", {"java.lang.Object"}, "a", V::Public, "/j"}},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"krelx"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string line;
        for (const char* a : c.args) line += std::string(" ") + a;
        SCOPED_TRACE("krelx" + line);
        KrelxCommand got = parse_krelx_command(static_cast<int>(argv.size()), argv.data());
        const Expected& w = c.want;
        ASSERT_EQ(got.kind, w.kind);
        EXPECT_EQ(command_status(got.kind), w.kind == K::UnknownOption ? -5 : 0);
        if (w.kind == K::UnknownOption) {
            EXPECT_STREQ(got.offending, w.offending);
        }
        if (w.kind != K::List) continue;
        EXPECT_STREQ(got.options.source, w.source);
        EXPECT_EQ(std::vector<std::string>(got.options.classes.begin(), got.options.classes.end()), w.classes);
        EXPECT_EQ(flags_of(got.options), w.flags);
        EXPECT_EQ(got.options.visibility, w.visibility);
        if (w.jdk == nullptr) EXPECT_EQ(got.options.jdk, nullptr);
        else EXPECT_STREQ(got.options.jdk, w.jdk);
    }
}

// The usage text made from the option rows is the text as written by hand
// (tests/cli_texts.h), to the byte.
TEST(KrelxCommandLine, UsageFromTheRowsIsTheWrittenText) {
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
        if (line.rfind("  -", 0) != 0) continue;
        bool help_follows = line.size() > 12 && line[11] == ' ';
        line = help_follows ? line.substr(2, line.find_last_not_of(' ', 11) - 1) : line.substr(2);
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
    std::vector<std::string> spellings = usage_spellings(usage);
    std::span<const OptionRow> rows = krelx_option_rows();
    ASSERT_FALSE(rows.empty());
    auto parse = [](const OptionRow& row) {
        std::vector<const char*> argv = {"krelx", row.text};
        if (row.argument != nullptr) argv.push_back("X");
        argv.push_back("A.class");
        return parse_krelx_command(static_cast<int>(argv.size()), argv.data());
    };
    for (const OptionRow& row : rows) {
        SCOPED_TRACE(row.text);
        const OptionRow& does = row.shown == Shown::Listed
                                    ? row
                                    : *std::find_if(rows.begin(), rows.end(),
                                                    [&](const OptionRow& r) { return r.group == row.group; });
        KrelxCommand got = parse(row);
        KrelxCommand want = parse(does);
        ASSERT_NE(does.shown, Shown::Alias);
        ASSERT_EQ(got.kind, does.answer);
        if (got.kind == CommandKind::List) {
            EXPECT_STREQ(got.options.source, "A.class");
            EXPECT_EQ(flags_of(got.options), flags_of(want.options));
            EXPECT_EQ(got.options.visibility, want.options.visibility);
        }
        std::string spelled = std::string(row.text) + (row.argument ? std::string(" ") + row.argument : "");
        bool in_usage = std::find(spellings.begin(), spellings.end(), spelled) != spellings.end();
        EXPECT_EQ(in_usage, row.shown == Shown::Listed) << usage;
        if (row.help != nullptr) {
            EXPECT_NE(usage.find(std::string(row.help) + "\n"), std::string::npos);
        }
    }
}

TEST(ClassNames, PatternsPickEntriesOfEveryNaming) {
    using N = EntryNaming;
    struct Case {
        const char* user;
        const char* entry;
        N naming;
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
        // A trailing '*': a prefix of binary names, subpackages included.
        {"com.google.common.base.*", "com/google/common/base/Strings.class", N::Archive, true},
        {"com.google.common.base.*", "com/google/common/base/internal/Finalizer.class", N::Archive, true},
        {"com.google.common.base.*", "com/google/common/basement/X.class", N::Archive, false},
        {"com/google/common/base/*", "com/google/common/base/Strings.class", N::Archive, true},
        {"java.util.Map*", "java/util/Map$Entry.class", N::Archive, true},
        {"java.util.Map*", "java/util/MapFormatter.class", N::Archive, true},
        {"java.util.Map*", "java/util/HashMap.class", N::Archive, false},
        {"*", "anything/At/All.class", N::Archive, true},
        {"*", "META-INF/MANIFEST.MF", N::Archive, false},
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
        ASSERT_TRUE(class_pattern(c.user, pattern));
        EXPECT_EQ(class_pattern_picks(pattern, c.entry, c.naming), c.picked);
    }
    // Names that can pick nothing.
    for (const char* user : {"", "a*b", "**", "java..util", ".java", "java.util.", "/x", ".class"}) {
        SCOPED_TRACE(user);
        ClassPattern pattern;
        EXPECT_FALSE(class_pattern(user, pattern));
    }
}

TEST(ClassNames, BinaryNamesAgainstPaths) {
    struct Case {
        const char* text;
        bool name;
    } cases[] = {
        {"java.lang.String", true},     {"java/lang/String", true},      {"String", true},
        {"java.util.Map$Entry", true},  {"java.util.*", true},           {"java.util.Map*", true},
        {"*", true},                    {"_x.$y.z9", true},              {"p\xC3\xA4" "ck.Kl\xC3\xA4" "sse", true},
        {"java.lang.String.class", false},  // a file's name
        {"A.class", false},             {"./A.class", false},            {"/tmp/A", false},
        {"app.jar", true},              // reads as a name: only a missing file is taken as one
        {"java..lang", false},          {"java.lang.", false},           {".java", false},
        {"9lives.X", false},            {"java.9x", false},              {"a-b.C", false},
        {"java.*.X", false},            {"", false},                     {"a b", false},
        {"C:\\x\\A", false},            {"java.util.**", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_binary_class_name(c.text), c.name) << c.text;
}

namespace {

namespace fs = std::filesystem;

void touch(const fs::path& path) {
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
    fs::remove_all(root);
    touch(root / "home" / "lib" / "modules");
    touch(root / "onpath" / "bin" / executable_name("java"));
    touch(root / "onpath" / "lib" / "modules");
    touch(root / "old" / "bin" / executable_name("java"));  // a JDK without an image (8 or older)
    touch(root / "loose.image");
    std::string r = root.generic_string();
    std::string sep(1, jdk_search(nullptr).separator);
    std::string home_image = r + "/home/lib/modules", path_image = r + "/onpath/lib/modules";
    struct Case {
        const char* what;
        const char* option;
        const char* java_home;  // nullptr: not set
        std::string path;
        std::vector<std::string> images;
    } cases[] = {
        {"--jdk alone decides", "X/home", "X/onpath", "X/onpath/bin", {home_image}},
        {"--jdk of no JDK is still the one", "X/none", "X/home", "", {r + "/none/lib/modules"}},
        {"--jdk naming an image file", "X/loose.image", nullptr, "", {r + "/loose.image"}},
        {"JAVA_HOME, then PATH", nullptr, "X/home", "X/onpath/bin", {home_image, path_image}},
        {"JAVA_HOME alone", nullptr, "X/home", "X/nothing", {home_image}},
        {"JAVA_HOME without an image", nullptr, "X/old", "X/onpath/bin", {path_image}},
        {"JAVA_HOME empty", nullptr, "", "X/onpath/bin", {path_image}},
        {"both the same JDK", nullptr, "X/onpath", "X/onpath/bin", {path_image}},
        {"the first java on PATH counts", nullptr, nullptr, "X/nothing" + sep + "X/old/bin" + sep + "X/onpath/bin", {}},
        {"a later folder when the first has none", nullptr, nullptr, "X/nothing" + sep + sep + "X/onpath/bin", {path_image}},
        {"nothing set", nullptr, nullptr, "", {}},
    };
    auto expand = [&](std::string text) {
        for (size_t at = 0; (at = text.find("X/", at)) != std::string::npos; at += r.size()) text.replace(at, 1, r);
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JdkSearch search = jdk_search(nullptr);
        std::string option = c.option ? expand(c.option) : std::string();
        search.jdk_option = c.option ? option.c_str() : nullptr;
        search.has_java_home = c.java_home != nullptr;
        search.java_home = c.java_home ? expand(c.java_home) : std::string();
        search.has_path = !c.path.empty();
        search.path = expand(c.path);
        std::vector<std::string> got = runtime_images(search);
        for (std::string& g : got) g = fs::path(g).generic_string();
        std::vector<std::string> want;
        for (const std::string& w : c.images) want.push_back(fs::weakly_canonical(w).generic_string());
        for (std::string& g : got) g = fs::weakly_canonical(g).generic_string();
        EXPECT_EQ(got, want);
    }
}
