// krelx's command line as a user meets it: the real binary over a jar, a
// folder and a runtime image of the same small classes, every option alone
// and together, several sources, class names looked up in them, in a class
// path and in a JDK, missing names, usage errors, --help and --version; each
// case by its status, its naming lines (or standard output's first line) and
// the start of its standard error. The truth of a picked class's listing is
// krelx's listing of the same bytes as a single file; the truth of which
// classes a name picks is the names the fixture was built from.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "cli_texts.h"
#include "jimage_writer.h"
#include "platform/platform.h"
#include "test_support.h"
#include "zip_writer.h"

namespace {

struct Fixture {
    std::string jar, folder, image, jdk, class_file;
};

// The classes of every source, by entry name (as a jar names them).
const std::vector<std::string>& class_names() {
    static const std::vector<std::string> names = {
        "com/x/Main",
        "com/x/Main$Inner",
        "com/x/Other",
        "com/y/Z",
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
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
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
    if (arg == "@nojdk_empty") {
        std::string empty = temp_dir() + "/empty_folder";
        std::filesystem::create_directories(empty);
        return empty;
    }
    // A class path of the folder, then the jar.
    if (arg == "@folder:@jar") return f.folder + search_path_separator() + f.jar;
    if (arg == "@jar:@folder") return f.jar + search_path_separator() + f.folder;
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
    const std::vector<std::string> all_jar = {"META-INF/versions/11/com/x/Main.class", "com/x/Main$Inner.class",
                                              "com/x/Main.class", "com/x/Other.class", "com/y/Z.class"};
    const std::vector<std::string> all_folder = {"com/x/Main$Inner.class", "com/x/Main.class", "com/x/Other.class",
                                                 "com/y/Z.class"};
    const std::vector<std::string> all_image = {"m/com/x/Main$Inner.class", "m/com/x/Main.class", "m/com/x/Other.class",
                                                "m/com/y/Z.class"};
    std::vector<std::string> jar_then_folder = all_jar;
    jar_then_folder.insert(jar_then_folder.end(), all_folder.begin(), all_folder.end());
    const std::string not_found = "krelx: com.x.Nope: class not found in ";
    struct Case {
        std::vector<std::string> args;
        int status;                      // as a shell sees it
        std::vector<std::string> named;  // the naming lines, in order
        std::string err = "";            // how standard error starts; "": nothing on it
    } cases[] = {
        // Whole sources, with every option alone and together, before or after.
        {{"@jar"}, 0, all_jar},
        {{"@folder"}, 0, all_folder},
        {{"@image"}, 0, all_image},
        {{"-b", "@image"}, 0, all_image},
        {{"-d", "@jar"}, 0, all_jar},
        {{"-a", "@jar"}, 0, all_jar},
        {{"@jar", "-a"}, 0, all_jar},
        {{"-public", "@jar"}, 0, all_jar},
        {{"-protected", "@jar"}, 0, all_jar},
        {{"-package", "@jar"}, 0, all_jar},
        {{"-private", "@jar"}, 0, all_jar},
        {{"-p", "@jar"}, 0, all_jar},
        {{"-a", "-d", "-public", "@jar"}, 0, all_jar},
        {{"-b", "-protected", "@image"}, 0, all_image},
        // Several sources: each listed whole, in the order given.
        {{"@jar", "@folder"}, 0, jar_then_folder},
        // Picking from the sources given: dotted, slashed, with .class,
        // nested by '$' or '.', patterns (from the first place where they
        // match anything); plain names in the order asked.
        {{"@jar", "com.x.Main"}, 0, {"META-INF/versions/11/com/x/Main.class", "com/x/Main.class"}},
        {{"@jar", "com/x/Other.class"}, 0, {"com/x/Other.class"}},
        {{"@jar", "com.y.Z", "com.x.Other"}, 0, {"com/y/Z.class", "com/x/Other.class"}},
        {{"@jar", "com.x.Main$Inner"}, 0, {"com/x/Main$Inner.class"}},
        {{"@jar", "com.x.Main.Inner"}, 0, {"com/x/Main$Inner.class"}},
        {{"@jar", "com.x.Main.Inner.class"}, 0, {"com/x/Main$Inner.class"}},
        {{"@jar", "com.x.Main*"},
         0,
         {"META-INF/versions/11/com/x/Main.class", "com/x/Main$Inner.class", "com/x/Main.class"}},
        {{"@folder", "com.x.*"}, 0, {"com/x/Main$Inner.class", "com/x/Main.class", "com/x/Other.class"}},
        {{"@folder", "com.*"}, 1, {}, "krelx: com.*: no class matched in "},
        {{"@folder", "com.**"}, 0, all_folder},
        {{"@folder", "com.?.Z"}, 0, {"com/y/Z.class"}},
        {{"@jar", "*.*.Other"}, 0, {"com/x/Other.class"}},
        {{"-a", "@image", "com.y.Z"}, 0, {"m/com/y/Z.class"}},
        {{"@image", "m/com/x/Other"}, 0, {"m/com/x/Other.class"}},
        {{"@image", "m/com.x.Other"}, 0, {"m/com/x/Other.class"}},
        {{"@image", "--module", "m", "com.x.Other"}, 0, {"m/com/x/Other.class"}},
        {{"@image", "--module", "q", "com.x.Other"}, 1, {}, "krelx: com.x.Other: class not found in "},
        {{"@image", "**"}, 0, all_image},
        {{"--jdk", "@jdk", "@image", "*"}, 1, {}, "krelx: *: no class matched in "},
        // Names that find nothing are said on standard error; the run goes on.
        {{"@jar", "com.x.Nope", "com.y.Z"}, 1, {"com/y/Z.class"}, not_found},
        {{"@folder", "a..b"}, 1, {}, "krelx: a..b: no such file, and not a class name\n"},
        {{"@image", "com.x.Main.class.x"}, 1, {}, "krelx: com.x.Main.class.x: class not found in "},
        // A class path: its entries in order, the first that has a class wins.
        {{"-cp", "@jar", "com.x.Other"}, 0, {"com/x/Other.class"}},
        {{"-classpath", "@folder:@jar", "com.x.Main"}, 0, {"com/x/Main.class"}},
        {{"--class-path", "@jar:@folder", "com.x.Main"},
         0,
         {"META-INF/versions/11/com/x/Main.class", "com/x/Main.class"}},
        {{"-cp", "@folder:@jar", "com.x.*"}, 0, {"com/x/Main$Inner.class", "com/x/Main.class", "com/x/Other.class"}},
        {{"-cp", "@image", "com.y.Z", "-a"}, 0, {"m/com/y/Z.class"}},
        {{"-cp", "@folder", "com.x.Nope"}, 1, {}, not_found},
        // Class names of the JDK: from the image of --jdk (or --system).
        {{"--jdk", "@jdk", "com.x.Main"}, 0, {"m/com/x/Main.class"}},
        {{"--system", "@jdk", "com.x.Main"}, 0, {"m/com/x/Main.class"}},
        {{"--jdk", "@jdk", "com.y.*", "com.x.Main$Inner"}, 0, {"m/com/y/Z.class", "m/com/x/Main$Inner.class"}},
        {{"--jdk", "@jdk", "com.x.Main", "com.q.Gone"},
         1,
         {"m/com/x/Main.class"},
         "krelx: com.q.Gone: class not found"},
        {{"--jdk", "@jdk", "m/com.y.Z"}, 0, {"m/com/y/Z.class"}},
        // The declarations view and the visibility options pick alike.
        {{"-a", "-package", "@folder", "com.x.*"},
         0,
         {"com/x/Main$Inner.class", "com/x/Main.class", "com/x/Other.class"}},
        {{"--jdk", "@jdk", "-a", "-public", "com.y.*"}, 0, {"m/com/y/Z.class"}},
        {{"-a", "-protected", "@jar", "com.x.Main", "com.q.Gone"},
         1,
         {"META-INF/versions/11/com/x/Main.class", "com/x/Main.class"},
         "krelx: com.q.Gone: class not found in "},
    };
    for (const Case& c : cases) {
        std::string what;
        RunResult r = run_case(c.args, what);
        EXPECT_EQ(r.status, c.status) << what;
        if (c.err.empty())
            EXPECT_EQ(r.err, "") << what;
        else
            EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << what << ": " << r.err;
        EXPECT_EQ(naming_lines(r.out), c.named) << what;
        if (!c.named.empty())
            EXPECT_EQ(r.out.rfind("### ", 0), 0u) << what;
        else
            EXPECT_EQ(r.out, "") << what;
    }
}

TEST(KrelxCommand, PickedClassIsListedAsAlone) {
    std::string alone = krelx_alone(class_called("com/x/Other"));
    for (const char* source : {"@jar", "@folder"}) {
        RunResult r = run_krelx_binary({expand(source), "com.x.Other"});
        EXPECT_EQ(r.status, kKrelxListed) << source;
        EXPECT_EQ(r.out, "### com/x/Other.class\n" + alone) << source;
        r = run_krelx_binary({"-cp", expand(source), "com.x.Other"});
        EXPECT_EQ(r.out, "### com/x/Other.class\n" + alone) << source;
    }
    RunResult r = run_krelx_binary({"--jdk", expand("@jdk"), "com.x.Other"});
    EXPECT_EQ(r.out, "### m/com/x/Other.class\n" + alone);
    // A name that finds nothing: nothing listed, the places looked in named.
    r = run_krelx_binary({expand("@jar"), "com.x.Nope", "--jdk", expand("@jdk")});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "krelx: com.x.Nope: class not found in " + expand("@jar") + ", . and the JDK at " +
                         expand("@jdk") + "\n");
}

// Several class files in one run: each under a naming line of its path as
// given, in the order given; one alone keeps the listing without one.
TEST(KrelxCommand, SeveralClassFilesInTheOrderGiven) {
    std::string a = write_temp_file("SeveralA.class", class_called("A"));
    std::string b = write_temp_file("SeveralB.class", class_called("B"));
    // A naming line escapes as a class file's texts are: a Windows path's '\' doubled.
    auto named = [](std::string path) {
        for (size_t at = 0; (at = path.find('\\', at)) != std::string::npos; at += 2) path.insert(at, 1, '\\');
        return "### " + path + "\n";
    };
    RunResult r = run_krelx_binary({b, a, b});
    EXPECT_EQ(r.status, kKrelxListed);
    EXPECT_EQ(r.err, "");
    std::string listing_a = krelx_alone(class_called("A")), listing_b = krelx_alone(class_called("B"));
    EXPECT_EQ(r.out, named(b) + listing_b + named(a) + listing_a + named(b) + listing_b);
    // A damaged one among them is said on standard error; the others are listed.
    std::string bad = write_temp_file("SeveralBad.class", {0xCA, 0xFE, 0xBA, 0xBE});
    r = run_krelx_binary({a, bad, b});
    EXPECT_EQ(r.status, kKrelxMissing);
    EXPECT_EQ(r.out, named(a) + listing_a + named(b) + listing_b);
    EXPECT_EQ(r.err, krelx_not_a_class(bad));
}

TEST(KrelxCommand, AnswersWithoutListing) {
    const std::string try_help = kKrelxTryHelp;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;  // the whole of standard output
        std::string err;  // the whole of standard error
    } cases[] = {
        {{"--help"}, 0, kUsageX, ""},
        {{"-h"}, 0, kUsageX, ""},
        {{"-help"}, 0, kUsageX, ""},
        {{"-b", "--help", "@jar"}, 0, kUsageX, ""},
        {{"--version"}, 0, "krelx 2.1.0\n", ""},
        {{"-version"}, 0, "krelx 2.1.0\n", ""},
        // Wrong command lines: one message and the pointer to --help.
        {{}, 2, "", "krelx: no source or class given\n" + try_help},
        {{"-b", "-d", "@jar"}, 2, "", "krelx: -d: cannot be used with -b (two forms of the full listing)\n" + try_help},
        {{"-b", "-a", "@jar"},
         2,
         "",
         "krelx: -a: cannot be used with -b (raw attributes belong to the full listing)\n" + try_help},
        {{"-public", "-private", "@jar"},
         2,
         "",
         "krelx: -private: only one visibility option may be given\n" + try_help},
        {{"-d", "-d", "@jar"}, 2, "", "krelx: -d: given twice\n" + try_help},
        {{"-x", "@jar"}, 2, "", "krelx: -x: unknown option\n" + try_help},
        {{"@jar", "-S"}, 2, "", "krelx: -S: unknown option\n" + try_help},
        {{"-b", "-s", "@jar"},
         2,
         "",
         "krelx: -s: cannot be used with -b (raw attributes belong to the full listing)\n" + try_help},
        {{"-public"}, 2, "", "krelx: no source or class given\n" + try_help},
        {{"@jar", "--jdk"}, 2, "", "krelx: --jdk: needs an argument\n" + try_help},
        // javap's options that krelx has not: what krelx does instead.
        {{"-c", "@class"}, 2, "", "krelx: -c: krelx lists the code by default (-d: its diff form)\n" + try_help},
        {{"-v", "@class"},
         2,
         "",
         "krelx: -v: krelx lists everything by default: the pool, the attributes, the code\n" + try_help},
        {{"-l", "@class"},
         2,
         "",
         "krelx: -l: the line and local variable tables are in krelx's default listing\n" + try_help},
        // A class name no JDK has, or no JDK at all; a missing archive.
        {{"--jdk", "@jdk", "com.q.Gone"},
         1,
         "",
         "krelx: com.q.Gone: class not found in . and the JDK at " + expand("@jdk") + "\n"},
        {{"--jdk", "@nojdk", "java.lang.String"},
         1,
         "",
         "krelx: --jdk " + expand("@nojdk") + ": no runtime image at " + expand("@nojdk") +
             "/lib/modules\nkrelx: java.lang.String: class not found in . and the JDK at " + expand("@nojdk") + "\n"},
        {{"/nonexistent/x.jar", "missing.jar", "--jdk", "@jdk"},
         1,
         "",
         "krelx: /nonexistent/x.jar: no such file, and not a class name\n"
         "krelx: missing.jar: no such file, nor a class of that name in . and the JDK at " +
             expand("@jdk") + "\n"},
        // An empty folder: no class where classes were expected.
        {{"@nojdk_empty"}, 1, "", "krelx: " + expand("@nojdk_empty") + ": no class files in it\n"},
    };
    for (const Case& c : cases) {
        std::string what;
        RunResult r = run_case(c.args, what);
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_EQ(r.out, c.out) << what;
        EXPECT_EQ(r.err, c.err) << what;
    }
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
        {{"-a", "@jar", "com.x.Other"}, 0, {"public class com.x.Other {"}},
        {{"-a", "@jar", "com.x.Main"}, 0, {"public class com.x.Main {", "public class com.x.Main {"}},
        {{"-a", "-public", "@folder", "com.y.Z"}, 0, {"public class com.y.Z {"}},
        {{"-a", "-d", "@image", "com.x.Main$Inner"}, 0, {"public class com.x.Main$Inner {"}},
        {{"--jdk", "@jdk", "-a", "-private", "com.x.Other"}, 0, {"public class com.x.Other {"}},
        {{"-a", "@jar", "com.x.Nope"}, 1, {}},
        {{"-protected", "@jar", "com.x.Other"}, 0, {"Class:               com/x/Other"}},
        {{"-d", "-package", "@folder", "com.y.Z"}, 0, {"Class:               com/y/Z"}},
        {{"-a", visibility}, 0, {header}},
        {{"-a", "-public", visibility}, 0, {header}},
        {{"-a", "-protected", visibility}, 0, {header}},
        {{"-a", "-package", visibility}, 0, {header}},
        {{"-public", visibility}, 0, {"Class:               DeclVisibility"}},
    };
    for (const Case& c : cases) {
        std::string what;
        RunResult r = run_case(c.args, what);
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_EQ(r.err.empty(), c.status == 0) << what;
        std::vector<std::string> first;
        if (!r.out.empty() && r.out.rfind("### ", 0) != 0) first.push_back(r.out.substr(0, r.out.find('\n')));
        for (size_t at = 0; (at = r.out.find("### ", at)) != std::string::npos; at += 4) {
            if (at != 0 && r.out[at - 1] != '\n') continue;
            size_t line = r.out.find('\n', at) + 1;
            first.push_back(r.out.substr(line, r.out.find('\n', line) - line));
        }
        EXPECT_EQ(first, c.first) << what;
    }
}

namespace {

// A class javap reads: `name` (slashed), extending java.lang.Object, its
// SourceFile attribute naming `source`, which tells apart classes of one name.
std::vector<uint8_t> class_from(const std::string& name, const std::string& source) {
    ClassBuilder b;
    b.this_class = b.class_named(name);
    b.super_class = b.class_named("java/lang/Object");
    uint16_t attribute = b.utf8("SourceFile");
    uint16_t file = b.utf8(source);
    b.attributes.push_back({attribute, Bytes().u2(file).v});
    return b.build();
}

void put_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What a lookup found: the class's name (dotted) and its source file, or
// nothing ("") when the tool found no class.
struct Found {
    std::string name, source;
    bool operator==(const Found&) const = default;
};

// javap's: "Compiled from "S"" and the class's header line.
Found javap_found(const ChildResult& r) {
    Found f;
    if (!r.started || r.exit_code != 0) return f;
    size_t at = r.out.find("Compiled from \"");
    if (at != std::string::npos) f.source = r.out.substr(at + 15, r.out.find('"', at + 15) - at - 15);
    std::regex header("(class|interface) ([^ <{]+)");
    std::smatch m;
    if (std::regex_search(r.out, m, header)) f.name = m[2];
    return f;
}

// krelx's: the first listing not of a multi-release jar's versions (javap
// reads a jar's base entries), its Class line and its SourceFile.
Found krelx_found(const RunResult& r) {
    Found f;
    if (r.status != 0) return f;
    size_t at = 0;
    while ((at = r.out.find("### ", at)) != std::string::npos && r.out.compare(at, 22, "### META-INF/versions/") == 0)
        at += 4;
    if (at == std::string::npos) return f;
    size_t cls = r.out.find("Class:               ", at);
    f.name = r.out.substr(cls + 21, r.out.find('\n', cls) - cls - 21);
    std::replace(f.name.begin(), f.name.end(), '/', '.');
    size_t src = r.out.find("SourceFile\n      ", at);
    if (src != std::string::npos) f.source = r.out.substr(src + 17, r.out.find('\n', src + 17) - src - 17);
    return f;
}

}  // namespace

// For the same class path and names, krelx finds the class javap finds
// (javap of JDK 17 and of JDK 25, each where present, krelx given the same
// JDK): the class path's order, nested names, a multi-release jar's base
// entry, a .war's classes (javap given them as a folder), a JDK class after
// the class path, module names, and a name neither finds.
TEST(KrelxCommand, LookupsFindWhatJavapFinds) {
    std::string root = temp_dir() + "/lookups";
    std::filesystem::remove_all(root);
    std::string folder = root + "/classes", war_classes = root + "/war/WEB-INF/classes";
    put_file(folder + "/com/x/Main.class", class_from("com/x/Main", "FolderMain.java"));
    put_file(folder + "/com/x/Main$Inner.class", class_from("com/x/Main$Inner", "FolderInner.java"));
    put_file(war_classes + "/com/w/Web.class", class_from("com/w/Web", "Web.java"));
    std::vector<ZipItem> jar_items = {
        {"META-INF/MANIFEST.MF",
         {'M', 'u', 'l', 't', 'i', '-', 'R', 'e', 'l', 'e', 'a', 's', 'e', ':', ' ', 't', 'r', 'u', 'e', '\n'}},
        {"com/x/Main.class", class_from("com/x/Main", "JarMain.java")},
        {"com/y/Util.class", class_from("com/y/Util", "BaseUtil.java")},
        {"META-INF/versions/11/com/y/Util.class", class_from("com/y/Util", "V11Util.java")},
    };
    std::string jar = write_temp_file("lookups.jar", build_zip(jar_items).bytes);
    std::string war = write_temp_file(
        "lookups.war", build_zip({{"WEB-INF/classes/com/w/Web.class", class_from("com/w/Web", "Web.java")}}).bytes);
    const std::string sep(1, search_path_separator());
    struct Case {
        std::vector<std::string> krelx, javap;  // javap's empty: the same as krelx's
    } cases[] = {
        {{"-cp", folder + sep + jar, "com.x.Main"}, {}},
        {{"-cp", jar + sep + folder, "com.x.Main"}, {}},
        {{"-classpath", folder, "com.x.Main.Inner"}, {}},
        {{"--class-path", folder, "com.x.Main$Inner"}, {}},
        {{"-cp", jar, "com.y.Util"}, {}},
        {{"-cp", war, "com.w.Web"}, {"-cp", war_classes, "com.w.Web"}},
        {{"-cp", folder, "java.lang.Runnable"}, {}},
        {{"-cp", folder, "java.util.Map.Entry"}, {}},
        {{"--module", "java.sql", "java.sql.Date"}, {}},
        {{"java.sql/java.sql.Date"}, {"--module", "java.sql", "java.sql.Date"}},
        {{"-cp", folder, "com.x.Nope"}, {}},
        {{"java.lang.Compiler"}, {}},  // in JDK 17, gone in 21
    };
    int compared = 0;
    for (const char* jdk : {"/usr/lib/jvm/java-17-openjdk-amd64", "/usr/lib/jvm/temurin-25-jdk-amd64"}) {
#ifdef _WIN32
        std::string javap = std::string(jdk) + "/bin/javap.exe";  // a Windows JDK's, never the Linux tool
#else
        std::string javap = std::string(jdk) + "/bin/javap";
#endif
        if (path_kind(javap.c_str()) != PathKind::File) continue;
        for (const Case& c : cases) {
            const std::vector<std::string>& javap_args = c.javap.empty() ? c.krelx : c.javap;
            ChildResult truth = run_child(javap, javap_args, "", 60);
            std::vector<std::string> args = {"--jdk", jdk};
            args.insert(args.end(), c.krelx.begin(), c.krelx.end());
            RunResult r = run_krelx_binary(args);
            std::string what = std::string(jdk) + ": krelx " + ::testing::PrintToString(c.krelx);
            Found want = javap_found(truth), got = krelx_found(r);
            EXPECT_EQ(got.name, want.name) << what << "\n" << truth.out << truth.err << r.err;
            EXPECT_EQ(got.source, want.source) << what;
            EXPECT_EQ(r.status, want.name.empty() ? kKrelxMissing : kKrelxListed) << what;
            ++compared;
        }
    }
    if (compared == 0) GTEST_SKIP() << "no JDK 17 or 25 with javap on this machine";
}
