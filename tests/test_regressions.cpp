// Replays every class file kept in tests/regressions/: inputs that once
// crashed, hung, leaked or tripped a sanitizer, and a few hostile shapes made
// by hand. Each is parsed and listed in process in both modes, as krel and as
// krelx (over a model spread into exact-size blocks, so that the sanitizer
// build sees any read past an attribute, a text or the pool), and run through
// both real binaries:
// it must end with status 1 and a well-shaped listing, or with status 252 and
// exactly the corrupted-file text, and never write to standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "class_builder.h"
#include "classfile/parser.h"
#include "listing/listing.h"
#include "listing_checks.h"
#include "model_isolation.h"
#include "test_support.h"

namespace {

// Lists in process as krel or as krelx (`kinds`); returns whether the parser
// accepted the bytes.
bool list_in_process(const std::vector<uint8_t>& bytes, const std::string& what, PoolKinds kinds) {
    IsolatedModel model(parse_class(bytes.data(), static_cast<int32_t>(bytes.size()), kinds));
    if (model.get() == nullptr) return false;
    for (bool expand : {true, false}) EXPECT_EQ(listing_fault(list_class(model.get(), expand)), "") << what;
    return true;
}

// Both modes of both programs, in process and through the binaries.
void check_everywhere(const std::vector<uint8_t>& bytes, const std::string& path, const std::string& what) {
    for (PoolKinds kinds : {PoolKinds::Classic, PoolKinds::Extended}) {
        bool krelx = kinds == PoolKinds::Extended;
        bool parsed = list_in_process(bytes, what + (krelx ? " (krelx)" : ""), kinds);
        for (bool raw : {false, true}) expect_binary_outcome(path, raw, parsed, what, 120, krelx);
    }
}

std::vector<std::filesystem::path> kept_inputs() {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(source_path("tests/regressions")))
        if (e.is_regular_file() && e.path().filename() != "README.md") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Regressions, EveryKeptInputIsRefusedOrListedWhole) {
    std::vector<std::filesystem::path> files = kept_inputs();
    ASSERT_FALSE(files.empty()) << "tests/regressions holds no input";
    for (const auto& f : files) {
        check_everywhere(read_file(f.string()), f.string(), f.filename().string());
    }
}

// A Code attribute nested in a Code attribute, and so on, deeper than any
// stack would survive if each level were followed by a recursive call. Each
// level is 19 bytes: the nested attribute's header, the Code fixed fields,
// one return instruction and a nested attribute count of 1; the innermost
// has a count of 0.
std::vector<uint8_t> deeply_nested_code(uint32_t depth) {
    ClassBuilder cb;
    uint16_t code = cb.utf8("Code");
    uint16_t name = cb.utf8("deep");
    uint16_t descriptor = cb.utf8("()V");
    constexpr uint32_t kLevel = 19;
    Bytes body;
    for (uint32_t level = 0; level < depth; ++level) {
        uint32_t inner = (depth - 1 - level) * kLevel + 13;  // this level's Code body length
        if (level > 0) body.u2(code).u4(inner);
        body.u2(1).u2(1).u4(1).u1(0xB1).u2(0).u2(level + 1 < depth ? 1 : 0);
    }
    cb.methods.push_back({0x0009, name, descriptor, {{code, body.v}}});
    return cb.build();
}

TEST(Regressions, CodeNestedHundredThousandLevelsDeep) {
    std::vector<uint8_t> bytes = deeply_nested_code(100000);
    {
        // The levels fill the method's one attribute exactly.
        ParsedClass parsed(bytes);
        ASSERT_TRUE(parsed);
        ASSERT_EQ(parsed->static_method_count, 1);
        EXPECT_EQ(parsed->static_methods[0]->attributes[0].length, 99999u * 19 + 13);
    }
    for (PoolKinds kinds : {PoolKinds::Classic, PoolKinds::Extended})
        EXPECT_TRUE(list_in_process(bytes, "nested Code", kinds));
    check_everywhere(bytes, write_temp_file("deeply_nested_code.class", bytes), "nested Code");
}

}  // namespace
