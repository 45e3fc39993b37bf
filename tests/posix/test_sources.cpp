// Sources and targets that only POSIX systems have: a terminal, a FIFO,
// /dev/stdin, /dev/null, /dev/full, a file without read permission.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "cli_texts.h"
#include "test_platform.h"
#include "test_support.h"
#include "zip_writer.h"

// Sources that are not regular files get what the loading steps give them:
// a source that cannot be opened as a file (a missing path, an unreadable
// file, a directory) -1; one that opens but cannot be sought (a pipe, a
// terminal) -2 with no error line; one that seeks and reads as empty (a
// device such as /dev/null) an empty buffer that is no class file, -4.
TEST(Cli, SourcesThatAreNotRegularFiles) {
    const std::string hello = source_path("examples/Hello.class");
    std::vector<uint8_t> hello_bytes = read_file(hello);
    ASSERT_FALSE(hello_bytes.empty());

    // A file the test cannot open: unreadable to anyone but root; as root,
    // a path that runs through a regular file as if it were a directory.
    std::string unreadable = write_temp_file("unreadable.class", hello_bytes);
    if (::geteuid() == 0)
        unreadable += "/inside.class";
    else
        ::chmod(unreadable.c_str(), 0);

    // A terminal: the far side of a new pseudo-terminal.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    std::string terminal = ::ptsname(master);

    {
        const bool krelx = false;
        const std::string& usage = kUsage;
        const std::string not_found = kBanner + "ERROR: File not found.\n\n" + usage;
        const std::string not_sought = kBanner + usage;
        const std::string corrupted = kBanner + "ERROR: Class file corrupted.\n\n" + usage;
        struct Case {
            const char* what;
            std::string path;
            std::string input;  // what standard input holds
            int status;
            const std::string& out;
        } cases[] = {
            {"a pipe on standard input", "/dev/stdin", std::string(hello_bytes.begin(), hello_bytes.end()), 254,
             not_sought},
            {"a terminal", terminal, "", 254, not_sought},
            {"/dev/null", "/dev/null", "", 252, corrupted},
            {"a directory", temp_dir(), "", 255, not_found},
            {"a missing file", temp_dir() + "/missing.class", "", 255, not_found},
            {"a file that cannot be opened", unreadable, "", 255, not_found},
        };
        for (const Case& c : cases) {
            // krelx lists the classes of a folder (tests/posix/test_folders.cpp).
            if (krelx && c.path == temp_dir()) continue;
            RunResult r = krelx ? run_krelx_binary({c.path}, 10, c.input) : run_krel_binary({c.path}, 10, c.input);
            const char* program = krelx ? " (krelx)" : " (krel)";
            EXPECT_FALSE(r.timed_out) << c.what << program;
            EXPECT_EQ(r.status, c.status) << c.what << program;
            EXPECT_EQ(r.out, c.out) << c.what << program;
            EXPECT_EQ(r.err, "") << c.what << program;
        }
    }
    // krelx reads what cannot be sought from start to end, as standard input
    // is read: a pipe is listed, a terminal and an empty device are refused,
    // each with its message on standard error.
    struct KrelxCase {
        const char* what;
        std::string path;
        std::string input;
        int status;
        std::string err;  // how standard error starts
    } krelx_cases[] = {
        {"a pipe on standard input", "/dev/stdin", std::string(hello_bytes.begin(), hello_bytes.end()), kKrelxListed,
         ""},
        {"a terminal", terminal, "", kKrelxMissing, "krelx: " + terminal + ": a terminal: pipe a class or an archive"},
        {"/dev/null", "/dev/null", "", kKrelxMissing, krelx_not_a_class("/dev/null")},
        {"a missing file", temp_dir() + "/missing.class", "", kKrelxMissing,
         "krelx: " + temp_dir() + "/missing.class: no such file, and not a class name\n"},
        {"a file that cannot be opened", unreadable, "", kKrelxMissing, "krelx: " + unreadable + ": "},
    };
    const std::string hello_listing = krelx_alone(hello_bytes);
    for (const KrelxCase& c : krelx_cases) {
        RunResult r = run_krelx_binary({c.path}, 10, c.input);
        EXPECT_FALSE(r.timed_out) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.out, c.status == kKrelxListed ? hello_listing : "") << c.what;
        if (c.err.empty())
            EXPECT_EQ(r.err, "") << c.what;
        else
            EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << c.what << ": " << r.err;
    }
    ::close(master);
}

TEST(Cli, ListingThatCannotBeWrittenIsNotASuccess) {
    // /dev/full refuses every write: the listing is lost, so the status must
    // not claim it was printed.
    for (const char* program : {"krel", "krelx"}) {
        std::string err = temp_dir() + "/full_err.txt";
        std::string command = program_binary_path(program) + " " + valid_class_path() + " > /dev/full 2>" + err;
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        bool krelx = std::string(program) == "krelx";
        // krelx: a fault of the system, said once.
        EXPECT_EQ(WEXITSTATUS(status), krelx ? kKrelxSystem : 255) << program;
        std::vector<uint8_t> said = read_file(err);
        EXPECT_EQ(std::string(said.begin(), said.end()), krelx ? "krelx: standard output: cannot be written\n" : "")
            << program;
    }
    // A whole jar and a listing larger than any pipe holds alike.
    std::string err = temp_dir() + "/full_err_jmod.txt";
    std::string command = program_binary_path("krelx") + " " + source_path("examples/Hello.class") + " " +
                          source_path("tests/fixtures/classes") + " > /dev/full 2>" + err;
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kKrelxSystem);
    std::vector<uint8_t> said = read_file(err);
    EXPECT_EQ(std::string(said.begin(), said.end()), "krelx: standard output: cannot be written\n");
}

namespace {

// A named pipe with no writer: opening it for reading waits for a writer
// that never comes, so the open must not wait. The pipe then opens, and is
// answered as every pipe is: it cannot be sought.
TEST(Regressions, NamedPipeIsNotWaitedOn) {
    std::string fifo = temp_dir() + "/no_writer.fifo";
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    RunResult r = run_krel_binary({fifo}, 5);
    ::unlink(fifo.c_str());
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 254);
    EXPECT_EQ(r.out,
              "Orvane 1.02\n\nUsing:      krel [-b] source\n\n"
              "  -b        not expand attributes\n  source    .class file\n\n");
    EXPECT_EQ(r.err, "");
}

}  // namespace

// krelx through pipes, as a shell user writes them: a class and a jar read
// from standard input ("-"), and a listing far larger than any pipe holds
// into `head -1`, which closes the pipe after its first line: krelx then
// ends at once, quietly, with status 0 (a reader that took what it wanted
// is no fault). krel keeps the system's default there.
TEST(Cli, KrelxThroughPipes) {
    const std::string krelx = program_binary_path("krelx");
    const std::string hello = source_path("examples/Hello.class");
    std::vector<uint8_t> hello_bytes = read_file(hello);
    const std::string listing = krelx_alone(hello_bytes);
    auto shell = [](const std::string& command) {
        ChildResult r = run_child("/bin/bash", {"-c", command}, "", 120);
        EXPECT_TRUE(r.started && !r.timed_out) << command;
        return r;
    };
    ChildResult cat = shell("cat '" + hello + "' | '" + krelx + "' -");
    EXPECT_EQ(cat.exit_code, 0u);
    EXPECT_EQ(cat.out, listing);
    EXPECT_EQ(cat.err, "");

    std::vector<uint8_t> a = class_called("p/A");
    std::string jar = write_temp_file("piped.jar", build_zip({{"p/A.class", a}, {"Hello.class", hello_bytes}}).bytes);
    ChildResult piped = shell("cat '" + jar + "' | '" + krelx + "' -a -");
    ChildResult named = shell("'" + krelx + "' -a '" + jar + "'");
    EXPECT_EQ(piped.exit_code, 0u);
    EXPECT_EQ(piped.out, named.out);
    EXPECT_EQ(piped.out.rfind("### Hello.class\n", 0), 0u) << piped.out;
    EXPECT_EQ(piped.err, "");

    // Both at once, and the order given: a class file, then standard input.
    ChildResult both = shell("cat '" + hello + "' | '" + krelx + "' '" + hello + "' -");
    EXPECT_EQ(both.out, "### " + hello + "\n" + listing + "### -\n" + listing);

    // About 1.2 GB of listing (sixty classes of 20 MB of listing each),
    // of which head takes one line.
    std::vector<ZipItem> items;
    std::vector<uint8_t> bomb = large_listing_class("Bomb", 300);
    for (int i = 0; i < 60; ++i) items.push_back({"b/" + std::to_string(100 + i) + ".class", bomb});
    std::string big = write_temp_file("piped_big.jar", build_zip(items).bytes);
    for (const std::string& source : {big, hello}) {
        ChildResult head = shell("set -o pipefail; '" + krelx + "' '" + source + "' 2>" + temp_dir() +
                                 "/head_err.txt | head -1; echo \"status ${PIPESTATUS[0]}\"");
        EXPECT_EQ(head.out,
                  (source == big ? "### b/100.class\n" : "Class:               Hello\n") + std::string("status 0\n"))
            << source;
        std::vector<uint8_t> said = read_file(temp_dir() + "/head_err.txt");
        EXPECT_TRUE(said.empty()) << std::string(said.begin(), said.end());
    }
}
