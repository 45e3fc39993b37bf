// krelx over a folder on POSIX: walked to the bottom without following
// symbolic links, only regular files named ".class" listed, a deep nest
// walked without recursion, files and folders that cannot be read named and
// refused. The truth for each listing is krelx on the same class alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "class_builder.h"
#include "cli_texts.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

void put(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

fs::path fresh_folder(const std::string& name) {
    fs::path root = fs::path(temp_dir()) / name;
    fs::remove_all(root);
    fs::create_directories(root);
    return root;
}

}  // namespace

TEST(Folders, ClassFilesInNameOrderLinksNotFollowed) {
    fs::path root = fresh_folder("walked");
    std::vector<uint8_t> a = class_called("A"), z = class_called("a/Z"), b = class_called("b/B");
    put(root / "b" / "B.class", b);
    put(root / "A.class", a);
    put(root / "a" / "Z.class", z);
    put(root / "Bad.class", {'n', 'o'});
    put(root / "x.txt", a);
    put(root / "A.class.orig", a);
    fs::create_directories(root / "empty");
    // Neither a link to a folder (here a loop) nor one to a class is followed;
    // a FIFO named like a class is no regular file.
    fs::create_directory_symlink(".", root / "loop");
    fs::create_symlink("A.class", root / "L.class");
    ASSERT_EQ(::mkfifo((root / "F.class").c_str(), 0600), 0);
    for (std::string source : {root.string(), root.string() + "/"}) {
        RunResult r = run_krelx_binary({source}, 30);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, kKrelxMissing) << source;
        EXPECT_EQ(r.err, "krelx: " + source + ": 1 of 4 classes could not be listed\n") << source;
        EXPECT_EQ(r.out, "### A.class\n" + krelx_alone(a) + "### Bad.class\nERROR: Class file corrupted.\n\n" +
                             "### a/Z.class\n" + krelx_alone(z) + "### b/B.class\n" + krelx_alone(b))
            << source;
    }
}

// A thousand nested folders: the walk keeps a list, not a call per level.
TEST(Folders, ThousandNestedFolders) {
    fs::path root = fresh_folder("deep");
    std::string relative;
    for (int i = 0; i < 1000; ++i) relative += "d/";
    std::vector<uint8_t> a = class_called("Deep");
    put(root / (relative + "Deep.class"), a);
    RunResult r = run_krelx_binary({root.string()});
    EXPECT_EQ(r.status, kKrelxListed);
    EXPECT_EQ(r.out, "### " + relative + "Deep.class\n" + krelx_alone(a));
}

// A file or folder that cannot be read is named, gets the error line a
// single file would get, and the walk goes on; the status is the first
// refusal's.
TEST(Folders, UnreadableFileAndFolderAreNamed) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    fs::path root = fresh_folder("unreadable");
    std::vector<uint8_t> a = class_called("A");
    put(root / "A.class", a);
    put(root / "U.class", a);
    put(root / "shut" / "S.class", a);
    ::chmod((root / "U.class").c_str(), 0);
    ::chmod((root / "shut").c_str(), 0);
    RunResult r = run_krelx_binary({root.string()});
    ::chmod((root / "shut").c_str(), 0700);
    EXPECT_EQ(r.status, kKrelxMissing);
    EXPECT_EQ(r.out, "### A.class\n" + krelx_alone(a) + "### U.class\nERROR: File not found.\n\n" +
                         "### shut/\nERROR: File not found.\n\n");
}

namespace {

// Removes a tree however deep (rm walks it level by level).
void remove_tree(const std::string& path) {
    std::string command = "rm -rf '" + path + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "could not remove " << path;
}

// Writes `bytes` as `name` inside the folder open at `fd`.
void put_at(int fd, const char* name, const std::vector<uint8_t>& bytes) {
    int file = ::openat(fd, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0) << name;
    ASSERT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(file);
}

}  // namespace

// A thousand levels of 200-byte names: a path of 201,000 bytes, fifty times
// the system's limit on one path. Each level is made and read from the one
// above it; the classes at every depth are listed under their whole names.
TEST(Folders, ThousandLevelsOfLongNames) {
    std::string root = temp_dir() + "/long";
    remove_tree(root);
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    std::vector<uint8_t> top = class_called("Top"), mid = class_called("Mid"), deep = class_called("Deep");
    const std::string level(200, 'n');
    std::string relative, mid_name;
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    put_at(fd, "Top.class", top);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(::mkdirat(fd, level.c_str(), 0755), 0) << "level " << i;
        int below = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(below, 0) << "level " << i;
        fd = below;
        relative += level + "/";
        if (i == 499) {
            put_at(fd, "Mid.class", mid);
            mid_name = relative + "Mid.class";
        }
    }
    put_at(fd, "Deep.class", deep);
    ::close(fd);
    RunResult r = run_krelx_binary({root}, 60);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, kKrelxListed);
    // "M" sorts before "n": the middle class comes before the levels below it.
    EXPECT_TRUE(r.out == "### Top.class\n" + krelx_alone(top) + "### " + mid_name + "\n" + krelx_alone(mid) + "### " +
                             relative + "Deep.class\n" + krelx_alone(deep))
        << r.out.substr(0, 300);
    remove_tree(root);
}

// Files and folders that cannot be read, and the items of a folder that can
// be read but not searched (their kind cannot even be learned): each is
// named and refused as a file that cannot be read, none is skipped. Run as a
// user who is not root, since root reads everything: as this user, or as
// nobody through setpriv when the tests run as root.
TEST(Folders, UnreadableAndUnsearchableAsAnotherUser) {
    std::vector<std::string> prefix;
    if (::geteuid() == 0) {
        if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "running as root, and no setpriv to be nobody";
        prefix = {"--reuid=65534", "--regid=65534", "--clear-groups", "--", program_binary_path("krelx")};
    }
    // A folder of its own that every user can walk into.
    char made[] = "/tmp/krel-perm-XXXXXX";
    ASSERT_NE(::mkdtemp(made), nullptr);
    fs::path root = made;
    ::chmod(made, 0755);
    std::vector<uint8_t> a = class_called("A");
    put(root / "A.class", a);
    put(root / "F.class", a);
    put(root / "s" / "A.class", a);
    fs::create_directories(root / "s" / "t");
    put(root / "u" / "U.class", a);
    ::chmod((root / "F.class").c_str(), 0);
    ::chmod((root / "s").c_str(), 0444);  // its names can be read, nothing in it reached
    ::chmod((root / "u").c_str(), 0);
    ChildResult child = prefix.empty() ? run_child(program_binary_path("krelx"), {root.string()}, "", 30) : [&] {
        std::vector<std::string> args = prefix;
        args.push_back(root.string());
        return run_child("/usr/bin/setpriv", args, "", 30);
    }();
    RunResult r = krel_run_result(child);
    ::chmod((root / "s").c_str(), 0755);
    ::chmod((root / "u").c_str(), 0755);
    fs::remove_all(root);
    const std::string unread = "ERROR: File not found.\n\n";
    EXPECT_EQ(r.err, "krelx: " + root.string() + ": 4 of 5 classes could not be listed\n");
    EXPECT_EQ(r.status, kKrelxMissing);
    EXPECT_EQ(r.out, "### A.class\n" + krelx_alone(a) + "### F.class\n" + unread + "### s/A.class\n" + unread +
                         "### s/t/\n" + unread + "### u/\n" + unread);
}

// Sixty levels, each with four folders of one class beside the next level:
// more levels with folders still to read than the walk holds open at once
// (unless the system happens to give the next level last at nearly every
// level), so some levels are let go while folders below them are still to
// be read, and those are reached through their path again. Every class is
// found, under its whole name.
TEST(Folders, LevelsLetGoAreReachedAgain) {
    fs::path root = fresh_folder("wide_deep");
    std::vector<uint8_t> a = class_called("A");
    std::string level, expected;
    std::string listing = krelx_alone(a);
    for (int i = 0; i < 60; ++i) {
        for (const char* side : {"a", "b", "c", "d"}) {
            put(root / (level + side + "/C.class"), a);
            expected += "### " + level + side + "/C.class\n" + listing;
        }
        level += "n/";
    }
    RunResult r = run_krelx_binary({root.string()});
    EXPECT_EQ(r.status, kKrelxListed);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == expected) << r.out.substr(0, 400);
}
