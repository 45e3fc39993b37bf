// krelx over hostile archives under an address-space limit (prlimit): at
// every limit a run either lists everything or ends with -4 after a part of
// the listing, with nothing on standard error; it never aborts. Skipped where
// the sanitizers reserve more address space than any limit allows, or where
// prlimit is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "cli/archive.h"
#include "cli_texts.h"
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
    return krel_run_result(run_child(kPrlimit, {"--as=" + std::to_string(mebibytes << 20), "--",
                                                program_binary_path("krelx"), path},
                                     "", 120));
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
