// The JDK found through the `java` on PATH when that is a chain of symbolic
// links, as Debian's alternatives make it: /usr/bin/java ->
// /etc/alternatives/java -> /usr/lib/jvm/X/bin/java. POSIX only: the links
// are made with symlink.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/jdk.h"
#include "cli_texts.h"
#include "jimage_writer.h"
#include "test_support.h"

namespace fs = std::filesystem;

// Checks how a JDK is found from JAVA_HOME and PATH, at two levels. The first test fills in a
// search by hand and compares the image paths that runtime_images returns, over a tree of links
// with empty files at the end. The second builds small but real runtime images and starts the
// krelx binary with a chosen environment, comparing its status, its messages and the start of its
// listing. Both remove their folder under the temporary directory first, so nothing from an
// earlier run can be found.
TEST(JdkSearch, JavaOnPathFollowedThroughLinks) {
    fs::path root = fs::path(temp_dir()) / "jdk_links";
    fs::remove_all(root);
    fs::path jdk = root / "usr" / "lib" / "jvm" / "jdk-25";
    fs::create_directories(jdk / "bin");
    fs::create_directories(jdk / "lib");
    // Both files are empty and java gets no execute permission, yet the cases below expect the JDK
    // to be found: a search that ran java or read the image would fail here.
    for (const fs::path& file : {jdk / "bin" / "java", jdk / "lib" / "modules"}) {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    fs::create_directories(root / "usr" / "bin");
    fs::create_directories(root / "etc" / "alternatives");
    fs::create_directories(root / "relative");
    fs::create_directories(root / "dangling");
    fs::create_symlink(jdk / "bin" / "java", root / "etc" / "alternatives" / "java");  // absolute
    // A relative target counts from the folder that holds the link: from usr/bin,
    // ../../etc/alternatives/java is etc/alternatives/java under root, which is itself a link to
    // the JDK's java.
    fs::create_symlink("../../etc/alternatives/java", root / "usr" / "bin" / "java");  // relative, to a link
    fs::create_symlink("../usr/lib/jvm/jdk-25/bin/java", root / "relative" / "java");
    fs::create_symlink(root / "nowhere" / "java", root / "dangling" / "java");
    fs::create_directory_symlink(jdk, root / "jdk-link");  // a linked JDK folder: its image as named

    // Canonical because an image found through PATH is expected under its resolved path, and the
    // temporary directory may itself lie behind a link. The JAVA_HOME case expects the path as
    // spelled, through jdk-link, and no second entry for the same image from PATH.
    std::string image = fs::canonical(jdk / "lib" / "modules").string();
    struct Case {
        const char* what;
        std::string path;
        std::string java_home;
        std::vector<std::string> images;
    } cases[] = {
        {"a chain of two links", (root / "usr" / "bin").string(), "", {image}},
        {"a relative link", (root / "relative").string(), "", {image}},
        {"a dangling link is no java", (root / "dangling").string() + ":" + (root / "relative").string(), "", {image}},
        {"JAVA_HOME through a link and PATH: one image",
         (root / "usr" / "bin").string(),
         (root / "jdk-link").string(),
         {(root / "jdk-link" / "lib" / "modules").string()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JdkSearch search = jdk_search(nullptr);
        // All four fields are set for each case, so the JAVA_HOME and PATH of whoever runs the
        // tests don't decide the result.
        search.has_java_home = !c.java_home.empty();
        search.java_home = c.java_home;
        search.has_path = true;
        search.path = c.path;
        EXPECT_EQ(runtime_images(search), c.images);
    }
}

// The binary's own search, through its environment: JAVA_HOME strictly (a
// class that only PATH's JDK has is not found, and the message names
// JAVA_HOME's folder), PATH's JDK without it, and the folder of the JDK a
// class came from named on standard error.
TEST(JdkSearch, JavaHomeIsStrictInTheBinary) {
    fs::path root = fs::path(temp_dir()) / "jdk_env";
    fs::remove_all(root);
    // Makes a JDK folder whose image holds a single class, in module m and package a. As "home"
    // has only a.A and "onpath" only a.B, the class that is found tells which JDK was read.
    auto make_jdk = [&](const std::string& name, const std::string& class_name) {
        fs::path jdk = root / name;
        fs::create_directories(jdk / "bin");
        fs::create_directories(jdk / "lib");
        ImageBuilder image;
        image.add("m", "a", class_name, "class", class_called("a/" + class_name));
        BuiltImage built = image.build();
        std::ofstream(jdk / "lib" / "modules", std::ios::binary)
            .write(reinterpret_cast<const char*>(built.bytes.data()), static_cast<std::streamsize>(built.bytes.size()));
        std::ofstream(jdk / "bin" / "java").put('\n');
        return jdk.string();
    };
    std::string home = make_jdk("home", "A"), onpath = make_jdk("onpath", "B");
    // An existing folder with neither lib/modules nor bin/java, used both as a JAVA_HOME without
    // an image and as a PATH without a java.
    fs::create_directories(root / "nojdk");
    // An empty JAVA_HOME is expected to act like one that is not set, so the third and fourth
    // cases end alike. One that names a folder without an image still shuts out PATH: a.B is in
    // PATH's JDK, and the run must end with 1.
    struct Case {
        std::vector<std::string> env;
        const char* name;
        int status;
        std::string err;
    } cases[] = {
        {{"JAVA_HOME=" + home, "PATH=" + onpath + "/bin"}, "a.A", 0, "krelx: JDK: " + home + " (from JAVA_HOME)\n"},
        {{"JAVA_HOME=" + home, "PATH=" + onpath + "/bin"},
         "a.B",
         1,
         "krelx: a.B: class not found in . and the JDK at " + home + "\n"},
        {{"PATH=" + onpath + "/bin"}, "a.B", 0, "krelx: JDK: " + onpath + " (from PATH)\n"},
        {{"JAVA_HOME=", "PATH=" + onpath + "/bin"}, "a.B", 0, "krelx: JDK: " + onpath + " (from PATH)\n"},
        {{"JAVA_HOME=" + (root / "nojdk").string(), "PATH=" + onpath + "/bin"},
         "a.B",
         1,
         "krelx: JAVA_HOME " + (root / "nojdk").string() + ": no runtime image at " + (root / "nojdk").string() +
             "/lib/modules\nkrelx: a.B: class not found in . and the JDK at " + (root / "nojdk").string() + "\n"},
        {{"PATH=" + (root / "nojdk").string()},
         "a.B",
         1,
         "krelx: a.B: class not found in . (no JDK found: no --jdk, JAVA_HOME not set, no java on PATH)\n"},
    };
    for (const Case& c : cases) {
        // env -i starts from an empty environment, which matters because run_child hands on the
        // tests' own. The NAME=VALUE arguments must come before the program, since env takes the
        // first argument without an equals sign as the command.
        std::vector<std::string> args = {"-i"};
        args.insert(args.end(), c.env.begin(), c.env.end());
        args.push_back(program_binary_path("krelx"));
        args.push_back(c.name);
        RunResult r = krel_run_result(run_child("/usr/bin/env", args, "", 30));
        std::string what = ::testing::PrintToString(c.env) + " " + c.name;
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_EQ(r.err, c.err) << what;
        // rfind from position 0 asks whether the output starts with the prefix. A failing case has
        // the empty prefix, which matches whatever was printed, so there only the status and
        // standard error decide.
        EXPECT_EQ(r.out.rfind(c.status == 0 ? "### m/a/" : "", 0), 0u) << what;
    }
}
