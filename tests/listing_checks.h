// What every run of krel must look like, whatever the class file: shared by
// the mutation test and the regression replays.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

// The eight summary labels, in the order the listing prints them.
inline const char* const kSummaryLabels[] = {"Class:",           "Super Class:",        "Version:",     "Flags:",
                                             "Attributes Count:", "Constant Pool Count:", "Fields Count:", "Methods Count:"};
// The four section banners, each opened by two line ends.
inline const char* const kSectionBanners[] = {"\n\nATTRIBUTES:\n===========\n", "\n\nCONSTANT POOL:\n==============\n",
                                              "\n\nFIELDS:\n=======\n", "\n\nMETHODS:\n========\n"};
// Everything krel prints for a file it refuses (status -4, 252 in a shell).
inline constexpr char kCorruptedOutput[] =
    "Orvane 1.02\n\nERROR: Class file corrupted.\n\nUsing:      krel [-b] source\n\n"
    "  -b        not expand attributes\n  source    .class file\n\n";
// The same for krelx, whose usage text names itself, the archives and
// folders it takes, and what it adds.
inline constexpr char kCorruptedOutputX[] =
    "Orvane 1.02\n\nERROR: Class file corrupted.\n\nUsing:      krelx [-b] source\n\n"
    "  -b        not expand attributes\n  source    .class file, archive (.jar, .jmod, .zip, ...) or folder\n\n"
    "  krelx also lists constant kinds 15 to 20, invokedynamic and BootstrapMethods\n\n";

// The shape of a whole listing: the eight summary lines first, the four
// section banners in order after them, and a line end at the very end.
// Returns the first fault found, or "" for a well-shaped listing.
inline std::string listing_fault(const std::string& out) {
    size_t at = 0;
    for (const char* label : kSummaryLabels) {
        if (out.compare(at, std::strlen(label), label) != 0) return std::string("summary line without ") + label;
        size_t end = out.find('\n', at);
        if (end == std::string::npos) return "summary cut short";
        at = end + 1;
    }
    for (const char* banner : kSectionBanners) {
        size_t found = out.find(banner, at);
        if (found == std::string::npos) return std::string("missing or misplaced banner") + banner;
        at = found + std::strlen(banner);
    }
    if (out.back() != '\n') return "listing does not end with a line end";
    return "";
}

// Runs krel (or krelx) on `path`, decoded or with -b, and checks the outcome:
// for a file the parser accepts (`parsed`), status 1 and a well-shaped
// listing; for one it refuses, status -4 (252 in a shell) and exactly the
// corrupted-file text. Either way nothing on standard error and no timeout.
inline void expect_binary_outcome(const std::string& path, bool raw, bool parsed, const std::string& what,
                                  int timeout_seconds = 30, bool krelx = false) {
    std::vector<std::string> args = raw ? std::vector<std::string>{"-b", path} : std::vector<std::string>{path};
    RunResult r = krelx ? run_krelx_binary(args, timeout_seconds) : run_krel_binary(args, timeout_seconds);
    std::string where = (krelx ? "krelx " : "") + what + (raw ? " -b" : "");
    EXPECT_FALSE(r.timed_out) << where;
    EXPECT_EQ(r.err, "") << where;
    if (parsed) {
        EXPECT_EQ(r.status, 1) << where;
        EXPECT_EQ(listing_fault(r.out), "") << where;
    } else {
        EXPECT_EQ(r.status, 252) << where;
        EXPECT_EQ(r.out, krelx ? kCorruptedOutputX : kCorruptedOutput) << where;
    }
}
