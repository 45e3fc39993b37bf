// The JDK found through the `java` on PATH when that is a chain of symbolic
// links, as Debian's alternatives make it: /usr/bin/java ->
// /etc/alternatives/java -> /usr/lib/jvm/X/bin/java. POSIX only: the links
// are made with symlink.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/jdk.h"
#include "test_support.h"

namespace fs = std::filesystem;

TEST(JdkSearch, JavaOnPathFollowedThroughLinks) {
    fs::path root = fs::path(temp_dir()) / "jdk_links";
    fs::remove_all(root);
    fs::path jdk = root / "usr" / "lib" / "jvm" / "jdk-25";
    fs::create_directories(jdk / "bin");
    fs::create_directories(jdk / "lib");
    for (const fs::path& file : {jdk / "bin" / "java", jdk / "lib" / "modules"}) {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    fs::create_directories(root / "usr" / "bin");
    fs::create_directories(root / "etc" / "alternatives");
    fs::create_directories(root / "relative");
    fs::create_directories(root / "dangling");
    fs::create_symlink(jdk / "bin" / "java", root / "etc" / "alternatives" / "java");    // absolute
    fs::create_symlink("../../etc/alternatives/java", root / "usr" / "bin" / "java");        // relative, to a link
    fs::create_symlink("../usr/lib/jvm/jdk-25/bin/java", root / "relative" / "java");
    fs::create_symlink(root / "nowhere" / "java", root / "dangling" / "java");
    fs::create_directory_symlink(jdk, root / "jdk-link");  // a linked JDK folder: its image as named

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
        {"JAVA_HOME through a link and PATH: one image", (root / "usr" / "bin").string(), (root / "jdk-link").string(),
         {(root / "jdk-link" / "lib" / "modules").string()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JdkSearch search = jdk_search(nullptr);
        search.has_java_home = !c.java_home.empty();
        search.java_home = c.java_home;
        search.has_path = true;
        search.path = c.path;
        EXPECT_EQ(runtime_images(search), c.images);
    }
}
