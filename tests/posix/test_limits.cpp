// krelx over hostile archives under an address-space limit (prlimit): at
// every limit a run either lists everything or ends with -4 after a part of
// the listing, with nothing on standard error; it never aborts. Skipped where
// the sanitizers reserve more address space than any limit allows, or where
// prlimit is missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cli/archive.h"
#include "cli_texts.h"
#include "jimage_writer.h"
#include "test_platform.h"
#include "test_support.h"
#include "zip_writer.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr const char* kPrlimit = "/usr/bin/prlimit";

RunResult krelx_limited(size_t mebibytes, const std::string& path) {
    return krel_run_result(run_child(
        kPrlimit, {"--as=" + std::to_string(mebibytes << 20), "--", program_binary_path("krelx"), path}, "", 120));
}

// A file of `size` bytes, all zeros but for `tail` at its end: sparse where
// the file system allows, so it costs next to nothing on disk.
std::string sparse_file(const std::string& name, uint64_t size, const std::vector<uint8_t>& tail) {
    std::string path = temp_dir() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.seekp(static_cast<std::streamoff>(size - tail.size()));
    out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
    return path;
}

}  // namespace

TEST(Limits, NoAbortUnderAnyAddressSpaceLimit) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limits allow";
    if (::access(kPrlimit, X_OK) != 0) GTEST_SKIP() << "no " << kPrlimit << " on this system";

    // Listings larger than the budget, behind a sound class and before one.
    std::vector<uint8_t> a = class_called("A"), bomb = large_listing_class("Bomb", 300);
    std::vector<ZipItem> items{{"A.class", a}};
    std::string listed = "### A.class\n" + krelx_alone(a);
    for (int i = 0; i < 4; ++i) {
        items.push_back({"b/" + std::to_string(i) + ".class", bomb});
        listed += "### b/" + std::to_string(i) + ".class\n" + krelx_alone(bomb);
    }
    std::string jar = write_temp_file("limited.jar", build_zip(items).bytes);

    // An end record claiming a directory of 1 GiB (1,000 entries) over zeros.
    std::vector<uint8_t> end;
    put_le(end, 0x06054b50, 4);
    put_le(end, 0, 4);
    put_le(end, 1000, 2);
    put_le(end, 1000, 2);
    put_le(end, uint64_t{1} << 30, 4);
    put_le(end, 4, 4);
    put_le(end, 0, 2);
    std::vector<uint8_t> head = {'P', 'K', 3, 4};
    std::string claim = sparse_file("claim.zip", (uint64_t{1} << 30) + 4 + end.size(), end);
    {
        std::fstream f(claim, std::ios::binary | std::ios::in | std::ios::out);
        f.write(reinterpret_cast<const char*>(head.data()), 4);
    }
    std::string refused = "krelx: " + claim + ": not a readable archive (its directory is damaged)\n";

    // Memory that cannot be had is a fault of the system: status 3, one
    // message, and what was listed before it is a part of the listing.
    struct Source {
        const char* what;
        std::string path;
        int status;  // with no limit to speak of
        const std::string& out;
        std::string err;
    };
    const Source sources[] = {{"large listings", jar, kKrelxListed, listed, ""},
                              {"a claimed 1 GiB directory", claim, kKrelxMissing, "", refused}};
    for (const Source& source : sources) {
        for (size_t limit : {16, 24, 32, 64, 128, 256, 2048}) {
            RunResult r = krelx_limited(limit, source.path);
            std::string at = std::string(source.what) + " under " + std::to_string(limit) + " MiB";
            EXPECT_FALSE(r.timed_out) << at;
            if (limit >= 2048 || r.status == source.status) {
                EXPECT_EQ(r.status, source.status) << at;
                EXPECT_EQ(r.err, source.err) << at;
                EXPECT_TRUE(r.out == source.out) << at << ": " << r.out.size() << " bytes";
            } else {
                EXPECT_EQ(r.status, kKrelxSystem) << at;
                EXPECT_EQ(r.err, "krelx: out of memory\n") << at;
                EXPECT_TRUE(source.out.compare(0, r.out.size(), r.out) == 0) << at << ": not a part of the listing";
            }
        }
    }
}

namespace {

// Every byte of `image`, then zeros up to `size` bytes (a sparse file where
// the file system allows).
std::string image_file(const std::string& name, const std::vector<uint8_t>& image, uint64_t size) {
    std::string path = temp_dir() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (size > image.size()) {
        out.seekp(static_cast<std::streamoff>(size - 1));
        out.put(0);
    }
    return path;
}

constexpr const char* kTime = "/usr/bin/time";
constexpr const char* kTaskset = "/usr/bin/taskset";

// krelx with `arguments` under GNU time, on the workers this machine gives
// it or on one (taskset); `peak` is its peak resident memory in MiB.
RunResult krelx_peak(bool one_worker, const std::vector<std::string>& arguments, double* peak) {
    std::string figures = temp_dir() + "/peak.txt";
    std::vector<std::string> args = {"-f", "%M", "-o", figures};
    if (one_worker) args.insert(args.end(), {kTaskset, "-c", "0"});
    args.push_back(program_binary_path("krelx"));
    args.insert(args.end(), arguments.begin(), arguments.end());
    RunResult r = krel_run_result(run_child(kTime, args, "", 120));
    // The last line is the figure (a line about the status may come first).
    std::ifstream in(figures);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    *peak = last.empty() ? -1 : std::stod(last) / 1024;
    return r;
}

// krelx with `arguments` gives `out` and `status` with a peak of less than
// `most` MiB.
void expect_within(bool one_worker, const std::vector<std::string>& arguments, int status, const std::string& out,
                   double most) {
    SCOPED_TRACE(one_worker ? "one worker" : "every worker");
    double peak = 0;
    RunResult r = krelx_peak(one_worker, arguments, &peak);
    EXPECT_EQ(r.status, status);
    EXPECT_TRUE(r.out == out) << r.out.substr(0, 400);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, most) << "MiB";
}

}  // namespace

// Runtime images whose resources lie about their sizes, each refused alone
// within the memory a class entry of an archive may take, on one worker and
// on as many as the machine gives: layers that declare far more than their
// location (zip streams that really inflate to 128 MiB), string-sharing
// layers whose 65,534 constants name one 64 KiB text, locations that share
// one stored blob of 256 MiB (a hole in a sparse file). Once these took a
// gigabyte or more each.
TEST(Limits, HostileImageResourcesWithinTheCap) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory counts in the peak";
    if (::access(kTime, X_OK) != 0 || ::access(kTaskset, X_OK) != 0)
        GTEST_SKIP() << "no GNU time or taskset on this system";
    ImageBuilder b;
    std::vector<uint8_t> good = class_called("m/a/Good");
    b.add("m", "a", "Good", "class", good);
    const std::vector<uint8_t> zeros_stream = zlib_stream(std::vector<uint8_t>(128 << 20, 0));
    std::vector<std::string> refused;
    for (int i = 0; i < 8; ++i) {
        std::string name = "Layer" + std::to_string(i);
        b.add_compressed("m", "p", name, b.layer("zip", 128 << 20, zeros_stream), 1000);
        refused.push_back("m/p/" + name + ".class");
    }
    std::vector<uint8_t> shared = {0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 52, 0xFF, 0xFF};
    uint32_t text = b.text(std::string(0xFFFF, 't'));
    for (int i = 1; i < 0xFFFF; ++i) append_shared_string(shared, text);
    for (int i = 0; i < 4; ++i) {
        std::string name = "Shared" + std::to_string(i);
        // Declared as large as a class may be, and as large as a header can say.
        uint64_t declared = i % 2 == 0 ? uint64_t{16} << 20 : INT32_MAX;
        b.add_compressed("m", "p", name, b.layer("compact-cp", declared, shared), i % 2 == 0 ? declared : 1000);
        refused.push_back("m/p/" + name + ".class");
    }
    // Eight locations on one blob of 256 MiB just past the resources.
    uint64_t blob = 0;
    for (const auto& r : b.resources) blob += r.stored.size();
    for (int i = 0; i < 8; ++i) {
        std::string name = "Blob" + std::to_string(i);
        b.add_compressed("m", "p", name, {}, 1000);
        b.resources.back().offset = blob;
        b.resources.back().compressed = uint64_t{256} << 20;
        refused.push_back("m/p/" + name + ".class");
    }
    BuiltImage built = b.build();
    std::string path = image_file("hostile_resources.jimage", built.bytes, built.bytes.size() + (uint64_t{256} << 20));
    std::sort(refused.begin(), refused.end());
    std::string expected = "### m/a/Good.class\n" + krelx_alone(good);
    for (const std::string& name : refused) expected += "### " + name + "\nERROR: Class file corrupted.\n\n";
    // The cap of docs/archives.md: 64 MiB of listings and the classes they
    // come from, one 16 MiB resource past it, a few MiB for the runtime.
    // The refused entries stay in the listing; krelx ends with 1 (its summary
    // on standard error).
    for (bool one : {true, false}) expect_within(one, {path}, kKrelxMissing, expected, 100);
}

// A sparse image of 1 GiB whose few thousand class locations all name one
// text of 64 KiB three times: names of almost a gigabyte, from an index of
// 150 KB. Refused whole, as an index that cannot be read, within a few
// megabytes; picking a class that is not there costs no more.
TEST(Limits, ImageNamesBoundedByTheIndex) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory counts in the peak";
    if (::access(kTime, X_OK) != 0) GTEST_SKIP() << "no GNU time on this system";
    ImageBuilder b;
    std::string long_text(0xFFFF, 'n');
    for (int i = 0; i < 5000; ++i) b.add(long_text, long_text, long_text, "class", {});
    std::string path = image_file("long_names.jimage", b.build().bytes, uint64_t{1} << 30);
    // krelx: nothing on standard output, its message on standard error, 1.
    for (const std::vector<std::string>& args : {std::vector<std::string>{path}, {path, "no.Such"}})
        expect_within(false, args, kKrelxMissing, "", 48);
}

// A chain of 2,000 folders of 200-byte names with a class at the bottom (a
// path of 402,000 bytes): the walk keeps one path and a name per level, so
// it lists within 64 MiB of address space. Keeping each level's whole path
// took 400 MB.
TEST(Limits, DeepFolderChainWithinFewMegabytes) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limits allow";
    if (::access(kPrlimit, X_OK) != 0) GTEST_SKIP() << "no prlimit on this system";
    std::string root = temp_dir() + "/chain";
    std::system(("rm -rf '" + root + "'").c_str());
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    const std::string level(200, 'c');
    std::string relative;
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 2000; ++i) {
        if (::mkdirat(fd, level.c_str(), 0755) != 0) {
            ::close(fd);
            GTEST_SKIP() << "the file system refuses a chain of " << i + 1 << " levels";
        }
        int below = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(below, 0) << "level " << i;
        fd = below;
        relative += level + "/";
    }
    std::vector<uint8_t> deep = class_called("Deep");
    int file = ::openat(fd, "Deep.class", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::close(fd);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, deep.data(), deep.size()), static_cast<ssize_t>(deep.size()));
    ::close(file);
    RunResult r = krel_run_result(
        run_child(kPrlimit, {"--as=" + std::to_string(64 << 20), "--", program_binary_path("krelx"), root}, "", 120));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, kKrelxListed);
    EXPECT_TRUE(r.out == "### " + relative + "Deep.class\n" + krelx_alone(deep)) << r.out.substr(0, 300);
    std::system(("rm -rf '" + root + "'").c_str());
}
