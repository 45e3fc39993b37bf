// krelx over a folder on POSIX: walked to the bottom without following
// symbolic links, only regular files named ".class" listed, a deep nest
// walked without recursion, files and folders that cannot be read named and
// refused. The truth for each listing is krelx on the same class alone.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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
        EXPECT_EQ(r.status, 252) << source;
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
    EXPECT_EQ(r.status, 1);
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
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "### A.class\n" + krelx_alone(a) + "### U.class\nERROR: File not found.\n\n" +
                         "### shut/\nERROR: File not found.\n\n");
}
