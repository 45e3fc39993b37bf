// What krel does on Windows: sources that only Windows has, names outside
// the ANSI code page, the whole 32-bit exit status, CR LF line ends and
// the texts of the C runtime's "%g".
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <string>
#include <vector>

#include "class_builder.h"
#include "cli_texts.h"
#include "test_support.h"
#include "windows/windows_support.h"

namespace {

const std::string kNotFound = kBanner + "ERROR: File not found.\n\n" + kUsage;
const std::string kNotSought = kBanner + kUsage;
const std::string kCorrupted = kBanner + "ERROR: Class file corrupted.\n\n" + kUsage;

// The statuses as Windows keeps them: every bit of the value main returned.
constexpr uint32_t kExitListed = 1, kExitUsage = 0, kExitNotFound = 0xFFFFFFFF, kExitNotSought = 0xFFFFFFFE,
                   kExitCorrupted = 0xFFFFFFFC, kExitUnknownOption = 0xFFFFFFFB;

std::string pipe_name(const char* what) {
    return "\\\\.\\pipe\\krel-tests-" + std::to_string(GetCurrentProcessId()) + "-" + what;
}

// A named pipe server instance that waits for a client; krel reads.
HANDLE pipe_server(const std::string& name) {
    return CreateNamedPipeW(wide(name).c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0,
                            nullptr);
}

struct SourceCase {
    const char* what;
    std::string path;
    uint32_t exit_code;
    const std::string& out;
};

void expect_source(const SourceCase& c) {
    RunResult r = run_krel_binary({c.path}, 10);
    EXPECT_FALSE(r.timed_out) << c.what;
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
}

}  // namespace

// The same steps as everywhere: a source that cannot be opened as a file
// -1, one that opens but cannot be sought -2, one that reads as empty -4.
// Nothing waits: not a pipe whose only instance is taken, not a pipe
// without a writer.
TEST(Windows, SourcesThatAreNotRegularFiles) {
    std::string waiting = pipe_name("waiting");
    HANDLE server = pipe_server(waiting);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);

    // A pipe whose one instance already has its client.
    std::string busy = pipe_name("busy");
    HANDLE busy_server = pipe_server(busy);
    ASSERT_NE(busy_server, INVALID_HANDLE_VALUE);
    HANDLE busy_client =
        CreateFileW(wide(busy).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(busy_client, INVALID_HANDLE_VALUE);

    const SourceCase cases[] = {
        {"NUL", "NUL", kExitCorrupted, kCorrupted},
        {"NUL in the device namespace", "\\\\.\\NUL", kExitCorrupted, kCorrupted},
        {"a named pipe with a waiting instance", waiting, kExitNotSought, kNotSought},
        {"a named pipe whose instance is taken", busy, kExitNotFound, kNotFound},
        {"a named pipe that does not exist", pipe_name("none"), kExitNotFound, kNotFound},
        {"a directory", temp_dir(), kExitNotFound, kNotFound},
        {"a directory, with a trailing separator", temp_dir() + "\\", kExitNotFound, kNotFound},
        {"a missing file", temp_dir() + "\\missing.class", kExitNotFound, kNotFound},
        {"a missing drive", "\\\\.\\Q:\\X.class", kExitNotFound, kNotFound},
    };
    for (const SourceCase& c : cases) expect_source(c);
    for (HANDLE h : {server, busy_client, busy_server}) CloseHandle(h);
}

// The console is a terminal: krel's own console input opens but cannot be
// sought (-2). A process without a console has none to open (-1).
TEST(Windows, ConsoleIsATerminal) {
    for (const char* console : {"CON", "CONIN$"}) {
        RunResult r =
            krel_run_result(run_child_with_flags(program_binary_path("krel"), {console}, "", 10, DETACHED_PROCESS));
        EXPECT_EQ(r.exit_code, kExitNotFound) << console << " without a console";
        EXPECT_EQ(r.out, kNotFound) << console << " without a console";
    }
    // The child inherits this process's console, if it has one: wine gives
    // a program a console only when it runs on a terminal, so CI runs this
    // test once more under one (.ci/run).
    HANDLE own = CreateFileW(L"CONIN$", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (own == INVALID_HANDLE_VALUE) GTEST_SKIP() << "this process has no console for krel to inherit";
    CloseHandle(own);
    for (const char* console : {"CON", "CONIN$"}) expect_source({console, console, kExitNotSought, kNotSought});
}

// A class file that another program holds open for writing is read, as
// fopen(..., "rb") would read it.
TEST(Windows, FileOpenForWritingElsewhereIsRead) {
    std::string path = valid_class_path();
    HANDLE writer = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    RunResult r = run_krel_binary({path});
    CloseHandle(writer);
    EXPECT_EQ(r.exit_code, kExitListed);
    EXPECT_EQ(r.out.rfind("Class:               T\n", 0), 0u);
}

// Names are taken as UTF-16 from the command line and opened as such, so a
// name that no ANSI code page holds is found.
TEST(Windows, PathsOutsideTheAnsiCodePage) {
    std::vector<uint8_t> hello = read_file(source_path("examples/Hello.class"));
    ASSERT_FALSE(hello.empty());
    ParsedClass parsed(hello);
    ASSERT_TRUE(parsed);
    std::string dir = temp_dir() +
                      "\\\xCE\xBA\xCE\xB1\xCF\x84\xCE\xAC\xCE\xBB\xCE\xBF\xCE\xB3\xCE\xBF\xCF\x82 "
                      "\xE7\x9B\xAE\xE5\xBD\x95";  // "κατάλογος 目录"
    ASSERT_TRUE(CreateDirectoryW(wide(dir).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    std::string path =
        dir + "\\\xCE\x9A\xCE\xBB\xCE\xAC\xCF\x83\xCE\xB7_\xE7\xB1\xBB_\xF0\x9F\x98\x80.class";  // "Κλάση_类_😀"
    HANDLE f =
        CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(f, hello.data(), static_cast<DWORD>(hello.size()), &written, nullptr));
    CloseHandle(f);

    for (bool expand : {true, false}) {
        RunResult r = expand ? run_krel_binary({path}) : run_krel_binary({"-b", path});
        EXPECT_EQ(r.exit_code, kExitListed) << path;
        EXPECT_EQ(r.out, list_class(parsed.model, expand)) << path;
        EXPECT_EQ(r.err, "");
    }
    // The same name with one letter changed is another file.
    std::string other = path;
    other[other.size() - 7] = 'x';
    expect_source({"a near miss", other, kExitNotFound, kNotFound});
}

// The option is echoed as it was typed: in UTF-8, whatever the console's
// code page, and nothing is opened.
TEST(Windows, UnknownOptionIsEchoedAsTyped) {
    for (std::string option : {std::string("-\xC3\x9F"),                      // "-ß"
                               std::string("-\xE2\x82\xAC\xE4\xB8\xAD"),      // "-€中"
                               std::string("\xF0\x9F\x98\x80"),               // "😀"
                               std::string("-b\xCC\x81"),                     // "-b" and a combining accent
                               std::string("\"quoted\" and \\\\ spaced")}) {  // quotes and backslashes survive
        RunResult r = run_krel_binary({option, valid_class_path()});
        EXPECT_EQ(r.exit_code, kExitUnknownOption) << option;
        EXPECT_EQ(r.out, kBanner + "ERROR: Unknown option '" + option + "'.\n\n" + kUsage) << option;
    }
}

// main's value reaches the parent whole: -1 is 0xFFFFFFFF, not 255.
TEST(Windows, ExitStatusesKeepAllTheirBits) {
    const struct {
        std::vector<std::string> args;
        uint32_t exit_code;
    } cases[] = {
        {{}, kExitUsage},
        {{"a", "b", "c"}, kExitUsage},
        {{"@valid"}, kExitListed},
        {{"-B", "@valid"}, kExitListed},
        {{"@missing"}, kExitNotFound},
        {{"@corrupt"}, kExitCorrupted},
        {{"-x", "@valid"}, kExitUnknownOption},
        {{"NUL"}, kExitCorrupted},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        for (std::string& a : args) {
            if (a == "@valid") a = valid_class_path();
            if (a == "@missing") a = temp_dir() + "\\missing.class";
            if (a == "@corrupt") a = write_temp_file("corrupt.class", {0xCA, 0xFE, 0xBA, 0xBE});
        }
        RunResult r = run_krel_binary(args);
        EXPECT_EQ(r.exit_code, c.exit_code) << (args.empty() ? "" : args[0]);
    }
}

// Every line of every listing ends with CR LF and no LF stands alone; with
// each CR LF taken back to LF, the bytes are those of the listing made in
// process, which are those that krel writes on POSIX.
TEST(Windows, EveryLineEndsWithCrLf) {
    std::vector<std::string> paths{source_path("examples/Hello.class")};
    for (const auto& e : std::filesystem::directory_iterator(source_path("tests/fixtures/classes")))
        paths.push_back(e.path().string());
    for (const std::string& path : paths) {
        ParsedClass parsed(read_file(path));  // a class with newer pool kinds is refused
        for (bool expand : {true, false}) {
            RunResult r = expand ? run_krel_binary({path}) : run_krel_binary({"-b", path});
            EXPECT_EQ(r.exit_code, parsed ? kExitListed : kExitCorrupted) << path;
            for (size_t at = r.raw_out.find('\n'); at != std::string::npos; at = r.raw_out.find('\n', at + 1))
                ASSERT_TRUE(at > 0 && r.raw_out[at - 1] == '\r') << path << " at byte " << at;
            EXPECT_EQ(r.out, parsed ? list_class(parsed.model, expand) : kCorrupted) << path;
        }
    }
    RunResult refused = run_krel_binary({write_temp_file("refused.class", {0})});
    EXPECT_EQ(refused.raw_out,
              "Orvane 1.02\r\n\r\nERROR: Class file corrupted.\r\n\r\nUsing:      krel [-b] source\r\n\r\n"
              "  -b        not expand attributes\r\n  source    .class file\r\n\r\n");
}

// Text mode has no exception: an LF inside a pool text goes out as CR LF
// too, and a CR already before it stays.
TEST(Windows, LineEndsInsidePoolTexts) {
    ClassBuilder b;
    b.this_class = b.class_named("T");
    b.utf8("one\ntwo\r\nthree");
    RunResult r = run_krel_binary({write_temp_file("line_ends.class", b.build())});
    ASSERT_EQ(r.exit_code, kExitListed);
    EXPECT_NE(r.raw_out.find("\r\n   3) Utf8:      one\r\ntwo\r\r\nthree\r\n"), std::string::npos) << r.raw_out;
    EXPECT_NE(r.out.find("\n   3) Utf8:      one\ntwo\r\nthree\n"), std::string::npos) << r.out;
}

// "%g" is mingw-w64's own printf (linked in, not msvcrt.dll's): C99 texts,
// an exponent of at least two digits, "inf" and "nan", and a NaN with its
// sign bit set printed as "nan" too.
TEST(Windows, FloatingPointTexts) {
    ClassBuilder b;
    b.this_class = b.class_named("T");
    const struct {
        uint16_t slot;
        const char* text;
    } cases[] = {
        {b.double_(1e10), "Double:    1e+10"},
        {b.double_(1e-5), "Double:    1e-05"},
        {b.double_(-1.5e300), "Double:    -1.5e+300"},
        {b.float_(3.4028235e38f), "Float:     3.40282e+38"},
        {b.float_bits(0x7F800000), "Float:     inf"},
        {b.float_bits(0xFF800000), "Float:     -inf"},
        {b.double_(std::bit_cast<double>(uint64_t{0xFFF0000000000000})), "Double:    -inf"},
        {b.float_bits(0x7FC00000), "Float:     nan"},
        {b.float_bits(0xFFC00000), "Float:     nan"},
        {b.double_(std::bit_cast<double>(uint64_t{0x7FF8000000000001})), "Double:    nan"},
        {b.double_(std::bit_cast<double>(uint64_t{0xFFF8000000000000})), "Double:    nan"},
    };
    RunResult r = run_krel_binary({write_temp_file("numbers.class", b.build())});
    ASSERT_EQ(r.exit_code, kExitListed);
    for (const auto& c : cases) {
        std::string slot = std::to_string(c.slot);
        std::string line(5 - slot.size(), ' ');
        line[0] = '\n';
        line.append(slot).append(") ").append(c.text).append("\n");
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
    }
}

// Standard output that refuses every write (a handle opened for reading):
// the listing is lost, so the status must not claim it was printed.
TEST(Windows, ListingThatCannotBeWrittenIsNotASuccess) {
    std::string target = write_temp_file("read_only_target.txt", {});
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out = CreateFileW(wide(target).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    ChildResult child = run_child_with_flags(program_binary_path("krel"), {valid_class_path()}, "", 10, 0, out);
    CloseHandle(out);
    EXPECT_TRUE(child.started);
    EXPECT_FALSE(child.timed_out);
    EXPECT_EQ(child.exit_code, kExitNotFound);
    EXPECT_EQ(read_file(target).size(), 0u);
}
