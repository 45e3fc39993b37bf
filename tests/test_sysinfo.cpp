// krelx -sysinfo's parts: the system's SHA-256 against the published test
// vectors, the dates against the calendar, the header and the JSON field as
// docs/command-line.md and docs/json.md write them, and the binary over a
// class file and standard input (on Windows too, where BCrypt answers).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "listing/class/sysinfo.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

std::string hex_digest(const void* bytes, size_t n) {
    uint8_t digest[kSha256Bytes] = {};
    if (!sha256_digest(bytes, n, digest)) return "(failed)";
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

std::string stamp_text(const FileStamp& s) {
    char text[48];
    std::snprintf(text, sizeof text, "%d-%u-%u %u:%u:%u %s", static_cast<int>(s.year), unsigned{s.month},
                  unsigned{s.day}, unsigned{s.hour}, unsigned{s.minute}, unsigned{s.second},
                  s.kind == StampKind::Utc     ? "utc"
                  : s.kind == StampKind::Local ? "local"
                                               : "none");
    return text;
}

}  // namespace

// FIPS 180-2's examples and the digest of no bytes.
TEST(Sysinfo, Sha256OfTheTestVectors) {
    struct Case {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 20));
        EXPECT_EQ(hex_digest(c.input.data(), c.input.size()), c.digest);
    }
}

// Seconds since 1970 UTC as the calendar (Python's datetime) has them: leap
// days, the turn of the centuries, before 1970.
TEST(Sysinfo, UtcStampsFollowTheCalendar) {
    struct Case {
        int64_t seconds;
        const char* text;
    } cases[] = {
        {0, "1970-1-1 0:0:0 utc"},
        {-1, "1969-12-31 23:59:59 utc"},
        {951782400, "2000-2-29 0:0:0 utc"},
        {1234567890, "2009-2-13 23:31:30 utc"},
        {1767225599, "2025-12-31 23:59:59 utc"},
        {4107542400, "2100-3-1 0:0:0 utc"},
        {253402300799, "9999-12-31 23:59:59 utc"},
        {-62135596800, "1-1-1 0:0:0 utc"},
    };
    for (const Case& c : cases) EXPECT_EQ(stamp_text(utc_stamp(c.seconds)), c.text) << c.seconds;
}

// A DOS date and time as the zip format packs them: years from 1980,
// seconds in steps of two, taken as stored (a month 0 stays 0).
TEST(Sysinfo, DosStampsAsStored) {
    struct Case {
        uint16_t date, time;
        const char* text;
    } cases[] = {
        {(40 << 9) | (1 << 5) | 1, 0, "2020-1-1 0:0:0 local"},
        {(47 << 9) | (1 << 5) | 3, (14 << 11) | (9 << 5) | 21, "2027-1-3 14:9:42 local"},
        {(0 << 9) | (1 << 5) | 1, 0, "1980-1-1 0:0:0 local"},
        {0xFFFF, 0xFFFF, "2107-15-31 31:63:62 local"},
        {0, 0, "1980-0-0 0:0:0 local"},
    };
    for (const Case& c : cases) EXPECT_EQ(stamp_text(dos_stamp(c.date, c.time)), c.text);
}

// The header and the JSON field, as the documents write them.
TEST(Sysinfo, HeaderAndFieldTexts) {
    ClassFileFacts jar;
    jar.file = "app.jar";
    jar.separator = "!/";
    jar.entry = "com/x/Main.class";
    jar.modified = dos_stamp((40 << 9) | (1 << 5) | 1, (13 << 11) | (5 << 5) | 29);
    take_class_bytes(jar, reinterpret_cast<const uint8_t*>("abc"), 3);
    ClassFileFacts piped;
    piped.file = "standard input";
    take_class_bytes(piped, reinterpret_cast<const uint8_t*>("a\"b"), 1);
    ClassFileFacts file;
    file.file = "dir/\"odd\".class";
    file.modified = utc_stamp(1234567890);
    take_class_bytes(file, nullptr, 0);
    const char* abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const char* a = "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb";
    const char* none = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    struct Case {
        const ClassFileFacts* facts;
        std::string lines, field;
    } cases[] = {
        {&jar,
         std::string("Class File:          app.jar!/com/x/Main.class\nModified:            2020-01-01T13:05:58\n"
                     "Size:                3 bytes\nSHA-256:             ") +
             abc + "\n",
         std::string(",\"sysinfo\":{\"path\":\"app.jar!/com/x/Main.class\",\"modified\":\"2020-01-01T13:05:58\","
                     "\"size\":3,\"sha256\":\"") +
             abc + "\"}"},
        {&piped,
         std::string("Class File:          standard input\nSize:                1 byte\nSHA-256:             ") + a +
             "\n",
         std::string(",\"sysinfo\":{\"path\":\"standard input\",\"modified\":null,\"size\":1,\"sha256\":\"") + a +
             "\"}"},
        {&file,
         std::string("Class File:          dir/\"odd\".class\nModified:            2009-02-13T23:31:30Z\n"
                     "Size:                0 bytes\nSHA-256:             ") +
             none + "\n",
         std::string(",\"sysinfo\":{\"path\":\"dir/\\\"odd\\\".class\",\"modified\":\"2009-02-13T23:31:30Z\","
                     "\"size\":0,\"sha256\":\"") +
             none + "\"}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(capture([&](Listing& lst) { print_sysinfo_lines(lst.out, *c.facts); }), c.lines);
        EXPECT_EQ(capture([&](Listing& lst) { print_sysinfo_json(lst.out, *c.facts); }), c.field);
    }
}

// The binary: a class file named and the same bytes on standard input get
// their size and digest; only the file has a date, and the listing under
// the header is the listing without -sysinfo.
TEST(Sysinfo, BinaryOnAFileAndStandardInput) {
    const std::string path = source_path("examples/Hello.class");
    const std::vector<uint8_t> bytes = read_file(path);
    ASSERT_FALSE(bytes.empty());
    const std::string size = "Size:                " + std::to_string(bytes.size()) + " bytes\n";
    const std::string digest = "SHA-256:             " + hex_digest(bytes.data(), bytes.size()) + "\n";
    const std::string input(bytes.begin(), bytes.end());
    RunResult plain = run_krelx_binary({"-a", path});
    RunResult named = run_krelx_binary({"-sysinfo", "-a", path});
    RunResult piped = run_krelx_binary({"-a", "-sysinfo", "-"}, 30, input);
    ASSERT_EQ(named.status, 0) << named.err;
    ASSERT_EQ(piped.status, 0) << piped.err;
    const std::string head = "Class File:          " + path + "\nModified:            ";
    ASSERT_EQ(named.out.compare(0, head.size(), head), 0) << named.out;
    const size_t date_end = named.out.find('\n', head.size());
    EXPECT_EQ(date_end - head.size(), 20u) << named.out;  // 2027-01-03T14:09:42Z
    EXPECT_EQ(named.out.substr(date_end + 1), size + digest + plain.out);
    EXPECT_EQ(piped.out, "Class File:          standard input\n" + size + digest + plain.out);
}
