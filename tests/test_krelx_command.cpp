// krelx's command line as a user meets it: the real binary over a jar, a
// folder and a runtime image of the same small classes, every option alone
// and together, picked classes, missing names, usage errors, --help and
// --version. The truth of a picked class's listing is krelx's listing of the
// same bytes as a single file; the truth of which classes a name picks is
// the names the fixture was built from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "cli_texts.h"
#include "jimage_writer.h"
#include "test_support.h"
#include "zip_writer.h"

namespace {

struct Fixture {
    std::string jar, folder, image, jdk, class_file;
};

// The classes of every source, by entry name (as a jar names them).
const std::vector<std::string>& class_names() {
    static const std::vector<std::string> names = {
        "com/x/Main", "com/x/Main$Inner", "com/x/Other", "com/y/Z",
    };
    return names;
}

const Fixture& fixture() {
    static const Fixture made = [] {
        Fixture f;
        namespace fs = std::filesystem;
        std::vector<ZipItem> items;
        ImageBuilder image;
        f.folder = temp_dir() + "/picking_folder";
        for (const std::string& name : class_names()) {
            std::vector<uint8_t> bytes = class_called(name);
            items.push_back({name + ".class", bytes});
            fs::path file = fs::path(f.folder) / (name + ".class");
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
            size_t slash = name.rfind('/');
            image.add("m", name.substr(0, slash), name.substr(slash + 1), "class", bytes);
        }
        items.push_back({"META-INF/versions/11/com/x/Main.class", class_called("com/x/Main")});
        items.push_back({"README.txt", {'h', 'i', '\n'}});
        f.jar = write_temp_file("picking.jar", build_zip(items).bytes);
        f.image = write_temp_file("picking_modules", image.build().bytes);
        f.jdk = temp_dir() + "/picking_jdk";
        fs::create_directories(fs::path(f.jdk) / "lib");
        fs::copy_file(f.image, fs::path(f.jdk) / "lib" / "modules", fs::copy_options::overwrite_existing);
        f.class_file = valid_class_path();
        return f;
    }();
    return made;
}

std::string expand(const std::string& arg) {
    const Fixture& f = fixture();
    if (arg == "@jar") return f.jar;
    if (arg == "@folder") return f.folder;
    if (arg == "@image") return f.image;
    if (arg == "@jdk") return f.jdk;
    if (arg == "@class") return f.class_file;
    if (arg == "@nojdk") return temp_dir();
    return arg;
}

// Runs krelx on `args` with the fixture's paths put in; `what` names the case.
RunResult run_case(const std::vector<std::string>& args, std::string& what) {
    std::vector<std::string> expanded;
    for (const std::string& a : args) {
        expanded.push_back(expand(a));
        what += a + " ";
    }
    return run_krelx_binary(expanded);
}

std::vector<std::string> naming_lines(const std::string& out) {
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = out.find("### ", at)) != std::string::npos) {
        if (at == 0 || out[at - 1] == '\n') lines.push_back(out.substr(at + 4, out.find('\n', at) - at - 4));
        at += 4;
    }
    return lines;
}

}  // namespace

TEST(KrelxCommand, TableOfCommandLines) {
    const std::vector<std::string> all_jar = {
        "META-INF/versions/11/com/x/Main.class", "com/x/Main$Inner.class", "com/x/Main.class", "com/x/Other.class",
        "com/y/Z.class"};
    const std::vector<std::string> all_image = {"m/com/x/Main$Inner.class", "m/com/x/Main.class",
                                                "m/com/x/Other.class", "m/com/y/Z.class"};
    struct Case {
        std::vector<std::string> args;
        int status;  // as a shell sees it
        std::vector<std::string> named;  // the naming lines, in order
    } cases[] = {
        // Whole sources, with every option alone and together.
        {{"@jar"}, 1, all_jar},
        {{"@folder"}, 1, {"com/x/Main$Inner.class", "com/x/Main.class", "com/x/Other.class", "com/y/Z.class"}},
        {{"@image"}, 1, all_image},
        {{"-b", "@image"}, 1, all_image},
        {{"-d", "@jar"}, 1, all_jar},
        {{"-a", "@jar"}, 1, all_jar},
        {{"-public", "@jar"}, 1, all_jar},
        {{"-protected", "@jar"}, 1, all_jar},
        {{"-package", "@jar"}, 1, all_jar},
        {{"-private", "@jar"}, 1, all_jar},
        {{"-a", "-d", "-public", "@jar"}, 1, all_jar},
        {{"-b", "-protected", "@image"}, 1, all_image},
        // Picking: dotted, slashed, with .class, nested, wildcards, in
        // listing order whatever the order given; versioned entries too.
        {{"@jar", "com.x.Main"}, 1, {"META-INF/versions/11/com/x/Main.class", "com/x/Main.class"}},
        {{"@jar", "com/x/Other.class"}, 1, {"com/x/Other.class"}},
        {{"@jar", "com.y.Z", "com.x.Other"}, 1, {"com/x/Other.class", "com/y/Z.class"}},
        {{"@jar", "com.x.Main$Inner"}, 1, {"com/x/Main$Inner.class"}},
        {{"@jar", "com.x.Main*"},
         1,
         {"META-INF/versions/11/com/x/Main.class", "com/x/Main$Inner.class", "com/x/Main.class"}},
        {{"@folder", "com.x.*"}, 1, {"com/x/Main$Inner.class", "com/x/Main.class", "com/x/Other.class"}},
        {{"-a", "@image", "com.y.Z"}, 1, {"m/com/y/Z.class"}},
        {{"@image", "m/com/x/Other"}, 1, {"m/com/x/Other.class"}},
        {{"@image", "*"}, 1, all_image},
        // Names that pick nothing come after, as given; the run goes on.
        {{"@jar", "com.x.Nope", "com.y.Z"}, 255, {"com/y/Z.class", "com.x.Nope"}},
        {{"@folder", "a..b"}, 255, {"a..b"}},
        {{"@image", "com.x.Main.class.x"}, 255, {"com.x.Main.class.x"}},
        // Class names of the JDK: from the image of --jdk.
        {{"--jdk", "@jdk", "com.x.Main"}, 1, {"m/com/x/Main.class"}},
        {{"--jdk", "@jdk", "com.y.*", "com.x.Main$Inner"}, 1, {"m/com/x/Main$Inner.class", "m/com/y/Z.class"}},
        {{"--jdk", "@jdk", "com.x.Main", "com.q.Gone"}, 255, {"m/com/x/Main.class", "com.q.Gone"}},
        // The declarations view and the visibility options pick alike.
        {{"-a", "-package", "@folder", "com.x.*"}, 1, {"com/x/Main$Inner.class", "com/x/Main.class", "com/x/Other.class"}},
        {{"--jdk", "@jdk", "-a", "-public", "com.y.*"}, 1, {"m/com/y/Z.class"}},
        {{"-a", "-protected", "@jar", "com.x.Main", "com.q.Gone"},
         255,
         {"META-INF/versions/11/com/x/Main.class", "com/x/Main.class", "com.q.Gone"}},
    };
    for (const Case& c : cases) {
        std::string what;
        RunResult r = run_case(c.args, what);
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_EQ(r.err, "") << what;
        EXPECT_EQ(naming_lines(r.out), c.named) << what;
        EXPECT_EQ(r.out.rfind("### ", 0), 0u) << what;
    }
}

TEST(KrelxCommand, PickedClassIsListedAsAlone) {
    std::string alone = krelx_alone(class_called("com/x/Other"));
    for (const char* source : {"@jar", "@folder"}) {
        RunResult r = run_krelx_binary({expand(source), "com.x.Other"});
        EXPECT_EQ(r.status, 1) << source;
        EXPECT_EQ(r.out, "### com/x/Other.class\n" + alone) << source;
    }
    RunResult r = run_krelx_binary({"--jdk", expand("@jdk"), "com.x.Other"});
    EXPECT_EQ(r.out, "### m/com/x/Other.class\n" + alone);
    r = run_krelx_binary({expand("@jar"), "com.x.Nope"});
    EXPECT_EQ(r.out, "### com.x.Nope\nERROR: File not found.\n\n");
}

TEST(KrelxCommand, AnswersWithoutListing) {
    const std::string not_found = kBanner + "ERROR: File not found.\n\n" + kUsageX;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"--help"}, 0, kUsageX},
        {{"-h"}, 0, kUsageX},
        {{"-b", "--help", "@jar"}, 0, kUsageX},
        // A class argument means nothing to a single class file.
        {{"@class", "com.x.Main"}, 0, kBanner + kUsageX},
        {{"-b", "-d", "@jar"}, 0, kBanner + kUsageX},
        {{"-b", "-a", "@jar"}, 0, kBanner + kUsageX},
        {{"-public", "-private", "@jar"}, 0, kBanner + kUsageX},
        {{"-d", "-d", "@jar"}, 0, kBanner + kUsageX},
        {{"-x", "@jar"}, 251, kBanner + "ERROR: Unknown option '-x'.\n\n" + kUsageX},
        {{"-public"}, 255, not_found},  // the only argument is the source
        // A class name no JDK has, or no JDK at all: as a missing file.
        {{"--jdk", "@jdk", "com.q.Gone"}, 255, not_found},
        {{"--jdk", "@nojdk", "java.lang.String"}, 255, not_found},
        {{"/nonexistent/x.jar", "com.x.Main"}, 255, not_found},
    };
    for (const Case& c : cases) {
        std::string what;
        RunResult r = run_case(c.args, what);
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_EQ(r.out, c.out) << what;
        EXPECT_EQ(r.err, "") << what;
    }
    RunResult v = run_krelx_binary({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_TRUE(std::regex_match(v.out, std::regex("krelx 1\\.[0-9]+\\.[0-9]+\n"))) << v.out;
}

// The declarations view and the visibility options on every kind of source,
// with picking: the status and the first line of each listing (after its
// naming line; a single class file has none).
TEST(KrelxCommand, ViewsAndVisibilityOptions) {
    const std::string visibility = source_path("tests/fixtures/decl/classes/DeclVisibility.class");
    const std::string header = "public class DeclVisibility {";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> first;  // each listing's first line, in order
    } cases[] = {
        {{"-a", "@jar", "com.x.Other"}, 1, {"public class com.x.Other {"}},
        {{"-a", "@jar", "com.x.Main"}, 1, {"public class com.x.Main {", "public class com.x.Main {"}},
        {{"-a", "-public", "@folder", "com.y.Z"}, 1, {"public class com.y.Z {"}},
        {{"-a", "-d", "@image", "com.x.Main$Inner"}, 1, {"public class com.x.Main$Inner {"}},
        {{"--jdk", "@jdk", "-a", "-private", "com.x.Other"}, 1, {"public class com.x.Other {"}},
        {{"-a", "@jar", "com.x.Nope"}, 255, {"ERROR: File not found."}},
        {{"-protected", "@jar", "com.x.Other"}, 1, {"Class:               com/x/Other"}},
        {{"-d", "-package", "@folder", "com.y.Z"}, 1, {"Class:               com/y/Z"}},
        {{"-a", visibility}, 1, {header}},
        {{"-a", "-public", visibility}, 1, {header}},
        {{"-a", "-protected", visibility}, 1, {header}},
        {{"-a", "-package", visibility}, 1, {header}},
        {{"-public", visibility}, 1, {"Class:               DeclVisibility"}},
    };
    for (const Case& c : cases) {
        std::string what;
        RunResult r = run_case(c.args, what);
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_EQ(r.err, "") << what;
        std::vector<std::string> first;
        if (r.out.rfind("### ", 0) != 0) first.push_back(r.out.substr(0, r.out.find('\n')));
        for (size_t at = 0; (at = r.out.find("### ", at)) != std::string::npos; at += 4) {
            if (at != 0 && r.out[at - 1] != '\n') continue;
            size_t line = r.out.find('\n', at) + 1;
            first.push_back(r.out.substr(line, r.out.find('\n', line) - line));
        }
        EXPECT_EQ(first, c.first) << what;
    }
}
