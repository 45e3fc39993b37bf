// Two class files that differ must not list alike in krelx: constants that
// differ in their last digit, texts whose quotes could close the quoted text
// early. Fixtures: tests/fixtures/exact (see its rebuild.sh).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_texts.h"
#include "test_support.h"

namespace {

const std::string kExact = "tests/fixtures/exact/classes/";

bool has_line(const std::string& listing, const std::string& line) {
    return ("\n" + listing).find("\n" + line + "\n") != std::string::npos;
}

// Rate's two builds: `x * 1.0000001` and `x * 1.0000002`, and a float
// constant STEP of the same digits. Each value shows as Java spells it (the
// sources' own literals) wherever krelx shows it, in the listing and in the
// diff form.
TEST(ExactTexts, ConstantsThatDifferInTheLastDigitListApart) {
    struct Build {
        const char* folder;
        const char* digits;
    };
    const Build builds[] = {{"one/", "1.0000001"}, {"two/", "1.0000002"}};
    std::string listings[2], diffs[2];
    for (int i = 0; i < 2; ++i) {
        const std::string path = source_path(kExact + builds[i].folder + "Rate.class");
        const std::string v = builds[i].digits;
        RunResult listing = run_krelx_binary({path});
        ASSERT_EQ(listing.status, kKrelxListed) << listing.out;
        RunResult diff = run_krelx_binary({"-d", path});
        ASSERT_EQ(diff.status, kKrelxListed) << diff.out;
        listings[i] = listing.out;
        diffs[i] = diff.out;
        // Pool lines, the ldc references and STEP's ConstantValue.
        EXPECT_NE(listing.out.find(") Double:    " + v + "\n"), std::string::npos) << listing.out;
        EXPECT_NE(listing.out.find(") Float:     " + v + "\n"), std::string::npos) << listing.out;
        EXPECT_NE(listing.out.find("={DOUBLE: " + v + "}\n"), std::string::npos) << listing.out;
        EXPECT_NE(listing.out.find("={FLOAT: " + v + "}\n"), std::string::npos) << listing.out;
        EXPECT_TRUE(has_line(listing.out, "            " + v)) << listing.out;
        EXPECT_NE(diff.out.find("ldc2_w        {DOUBLE: " + v + "}\n"), std::string::npos) << diff.out;
        EXPECT_NE(diff.out.find("ldc           {FLOAT: " + v + "}\n"), std::string::npos) << diff.out;
        EXPECT_TRUE(has_line(diff.out, "          * ConstantValue  " + v)) << diff.out;
    }
    EXPECT_NE(listings[0], listings[1]);
    EXPECT_NE(diffs[0], diffs[1]);

    // krel's listing is frozen: "%g" shows both as 1, and the two builds list
    // alike there.
    RunResult one = run_krel_binary({source_path(kExact + "one/Rate.class")});
    RunResult two = run_krel_binary({source_path(kExact + "two/Rate.class")});
    EXPECT_EQ(one.status, 1);
    EXPECT_NE(one.out.find(") Double:    1\n"), std::string::npos) << one.out;
    EXPECT_EQ(one.out, two.out);
}

// Quotes' string constants, each shown in krelx's reference text as the
// Java source writes it: a quote and a backslash escaped, so the text ends
// at the one quote that stands alone. krel's reference text is frozen and
// shows the bytes as they stand.
TEST(ExactTexts, QuotedTextsEscapeQuotesAndBackslashes) {
    const std::string path = source_path(kExact + "Quotes.class");
    RunResult x = run_krelx_binary({path});
    ASSERT_EQ(x.status, kKrelxListed) << x.out;
    RunResult d = run_krelx_binary({"-d", path});
    ASSERT_EQ(d.status, kKrelxListed) << d.out;
    // The literals of Quotes.java.
    const char* const literals[] = {R"("say \"hi\"")", R"("say \"hi")", R"("back\\slash")", R"("\\\"")", R"("end\\")"};
    for (const char* literal : literals) {
        const std::string reference = std::string("{STRING: ") + literal + "}\n";
        EXPECT_NE(x.out.find("=" + reference), std::string::npos) << literal << "\n" << x.out;
        EXPECT_NE(d.out.find("ldc           " + reference), std::string::npos) << literal << "\n" << d.out;
    }
    RunResult k = run_krel_binary({path});
    ASSERT_EQ(k.status, 1) << k.out;
    EXPECT_NE(k.out.find(R"(={STRING: "say "hi""})"), std::string::npos) << k.out;
}

}  // namespace
