// The JSON listing (krelx --json, docs/json.md): texts decoded exactly from
// modified UTF-8 and numbers exactly, checked on bytes assembled by hand
// against the format's own meaning of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "class_builder.h"
#include "listing/attributes/decode.h"
#include "listing/json/json.h"
#include "listing/listing.h"
#include "test_support.h"
#include "zip_writer.h"

namespace {

std::string json_text(const std::string& bytes, bool* clean = nullptr) {
    Output out(OutputTarget::Capture);
    bool ok = out_json_text(out, bytes.data(), bytes.size());
    out_flush(out);
    if (clean) *clean = ok;
    return out.captured;
}

// Each case: the bytes of a Utf8 constant, the JSON string they must give
// (quotes included) and whether every byte decoded into a character.
TEST(JsonText, ModifiedUtf8DecodedAndEscaped) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string json;
        bool clean;
    };
    const Case cases[] = {
        {"plain ASCII", "java/lang/Object", "\"java/lang/Object\"", true},
        {"quote, backslash, controls", "a\"b\\c\n\t\r\x01\x1f", "\"a\\\"b\\\\c\\n\\t\\r\\u0001\\u001F\"", true},
        {"DEL escaped like the C0 controls", "~\x7f", "\"~\\u007F\"", true},
        {"U+0000 encoded as C0 80", std::string("a\xC0\x80z"), "\"a\\u0000z\"", true},
        {"two-byte character", "caf\xC3\xA9", "\"caf\xC3\xA9\"", true},
        {"three-byte character", "\xE2\x82\xAC", "\"\xE2\x82\xAC\"", true},
        {"surrogate pair joined into U+1F600", "\xED\xA0\xBD\xED\xB8\x80", "\"\xF0\x9F\x98\x80\"", true},
        {"lone high surrogate", "\xED\xA0\xBDx", "\"\xEF\xBF\xBDx\"", false},
        {"lone low surrogate", "\xED\xB8\x80", "\"\xEF\xBF\xBD\"", false},
        {"two high surrogates", "\xED\xA0\xBD\xED\xA0\xBD", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", false},
        // As escapes the two would read as the one character U+1F480.
        {"lone high surrogate, then a stray continuation byte", "\xED\xA0\xBD\x80", "\"\xEF\xBF\xBD\\uDC80\"", false},
        {"high surrogate whose low one is cut", "\xED\xA0\xBD\xED\xB8", "\"\xEF\xBF\xBD\\uDCED\\uDCB8\"", false},
        {"stray continuation byte", "a\x80", "\"a\\uDC80\"", false},
        {"byte F0 and above", "\xF0\xFF", "\"\\uDCF0\\uDCFF\"", false},
        {"overlong 'A'", "\xC1\x81", "\"\\uDCC1\\uDC81\"", false},
        {"lead byte without its continuation",
         "\xC3"
         "a",
         "\"\\uDCC3a\"", false},
        {"three-byte lead cut by the end", "\xE2\x82", "\"\\uDCE2\\uDC82\"", false},
        {"raw 00 inside the text", std::string("a\0b", 3), "\"a\\uDC00b\"", false},
        {"line and paragraph separators, NEL", "\xE2\x80\xA8\xE2\x80\xA9\xC2\x85", "\"\\u2028\\u2029\\u0085\"", true},
    };
    for (const Case& c : cases) {
        bool clean = !c.clean;
        EXPECT_EQ(json_text(c.bytes, &clean), c.json) << c.what;
        EXPECT_EQ(clean, c.clean) << c.what;
    }
}

// The JSON listing of a class, as krelx writes it.
std::string json_of(const std::vector<uint8_t>& bytes, ListingView view = ListingView::Full) {
    ParsedClass parsed(bytes, PoolKinds::Extended);
    EXPECT_TRUE(parsed);
    if (!parsed) return {};
    ListingOptions options;
    options.program = ListingProgram::Krelx;
    options.json = true;
    options.view = view;
    return capture([&](Listing& lst) { list_class(lst, parsed.model); }, options);
}

ClassBuilder named_class() {
    ClassBuilder b;
    b.this_class = b.class_named("T");
    b.super_class = b.class_named("java/lang/Object");
    return b;
}

bool holds(const std::string& json, const std::string& part) { return json.find(part) != std::string::npos; }

// The value text of a number field, from `"key":` to the next ',' or '}'.
std::string number_after(const std::string& json, const std::string& key) {
    size_t at = json.find(key);
    if (at == std::string::npos) return {};
    at += key.size();
    return json.substr(at, json.find_first_of(",}", at) - at);
}

TEST(JsonClass, LongsExactAsNumberAndAsText) {
    struct Case {
        int64_t value;
        const char* digits;
    };
    const Case cases[] = {
        {INT64_MIN, "-9223372036854775808"},
        {INT64_MAX, "9223372036854775807"},
        {(int64_t{1} << 53) + 1, "9007199254740993"},  // a double would make it ...992
        {-1, "-1"},
    };
    for (const Case& c : cases) {
        ClassBuilder b = named_class();
        uint16_t slot = b.long_(c.value);
        std::string json = json_of(b.build());
        std::string entry = "{\"index\":" + std::to_string(slot) + ",\"kind\":\"Long\",\"value\":" + c.digits +
                            ",\"text\":\"" + c.digits + "\"}";
        EXPECT_TRUE(holds(json, entry)) << c.digits << "\n" << json;
    }
}

TEST(JsonClass, DoublesAndFloatsExact) {
    struct Case {
        uint64_t bits;
        bool is_float;
        const char* value;  // the JSON value: a number, or null
        const char* text;   // Java's spelling
    };
    const Case cases[] = {
        {0x7FF8000000000000u, false, "null", "NaN"},
        {0x7FF0000000000000u, false, "null", "Infinity"},
        {0xFFF0000000000000u, false, "null", "-Infinity"},
        {0x8000000000000000u, false, "-0.0", "-0.0"},
        {std::bit_cast<uint64_t>(0.1 + 0.2), false, "0.30000000000000004", "0.30000000000000004"},
        {std::bit_cast<uint64_t>(1e300), false, "1.0E300", "1.0E300"},
        {std::bit_cast<uint32_t>(0.1f), true, "0.1", "0.1"},
        {0x7FC00000u, true, "null", "NaN"},
    };
    for (const Case& c : cases) {
        ClassBuilder b = named_class();
        uint16_t slot;
        if (c.is_float)
            slot = b.float_bits(static_cast<uint32_t>(c.bits));
        else
            slot = b.double_(std::bit_cast<double>(c.bits));
        std::string json = json_of(b.build());
        char bits[32];
        if (c.is_float)
            std::snprintf(bits, sizeof bits, "0x%08X", static_cast<unsigned>(c.bits));
        else
            std::snprintf(bits, sizeof bits, "0x%016llX", static_cast<unsigned long long>(c.bits));
        std::string entry = "{\"index\":" + std::to_string(slot) + ",\"kind\":\"" + (c.is_float ? "Float" : "Double") +
                            "\",\"value\":" + c.value + ",\"text\":\"" + c.text + "\",\"bits\":\"" + bits + "\"}";
        EXPECT_TRUE(holds(json, entry)) << c.text << "\n" << json;
        // A number reads back to the same bits.
        if (std::string(c.value) != "null") {
            double back = std::strtod(c.value, nullptr);
            if (c.is_float)
                EXPECT_EQ(std::bit_cast<uint32_t>(static_cast<float>(back)), static_cast<uint32_t>(c.bits));
            else
                EXPECT_EQ(std::bit_cast<uint64_t>(back), c.bits);
        }
    }
}

TEST(JsonClass, TextThatDoesNotDecodeKeepsItsBytes) {
    ClassBuilder b = named_class();
    uint16_t lone = b.utf8("a\xED\xA0\xBD");
    uint16_t zero = b.utf8(std::string("b\xC0\x80", 3));
    std::string json = json_of(b.build());
    EXPECT_TRUE(holds(json, "{\"index\":" + std::to_string(lone) +
                                ",\"kind\":\"Utf8\",\"length\":4,\"text\":\"a\xEF\xBF\xBD\",\"bytes\":\"61EDA0BD\"}"))
        << json;
    // C0 80 is the format's own U+0000: decoded, no bytes needed.
    EXPECT_TRUE(
        holds(json, "{\"index\":" + std::to_string(zero) + ",\"kind\":\"Utf8\",\"length\":3,\"text\":\"b\\u0000\"}"))
        << json;
}

// A method whose code has each operand form that needs care: a pool
// reference, a wide iinc, a tableswitch and a branch; its exception table
// and an attribute krelx does not know.
TEST(JsonClass, CodeInstructionsAndExceptionTable) {
    ClassBuilder b = named_class();
    uint16_t code_name = b.utf8("Code");
    uint16_t odd_name = b.utf8("Odd");
    uint16_t name = b.utf8("m");
    uint16_t descriptor = b.utf8("(I[Ljava/lang/String;)J");
    uint16_t object_init = b.methodref(b.super_class, b.name_and_type("<init>", "()V"));
    uint16_t throwable = b.class_named("java/lang/Throwable");
    const std::vector<uint8_t> code = {
        0x2A,                                           // 0 aload_0
        0xB7, 0x00, static_cast<uint8_t>(object_init),  // 1 invokespecial
        0xC4, 0x84, 0x01,
        0x00, 0xFF, 0xFE,  // 4 wide, 5 iinc 256 -2
        0x1B,              // 10 iload_1
        0xAA,              // 11 tableswitch, no padding: 12 is aligned
        0x00, 0x00, 0x00,
        0x11,  // default 11 + 17 = 28
        0x00, 0x00, 0x00,
        0x01,  // low 1
        0x00, 0x00, 0x00,
        0x01,  // high 1
        0x00, 0x00, 0x00,
        0x14,              // 1: 11 + 20 = 31
        0xA7, 0xFF, 0xE8,  // 28 goto 28 - 24 = 4
        0xAD,              // 31 lreturn
    };
    b.methods.push_back({0x0009,
                         name,
                         descriptor,
                         {AttrSpec(code_name, code_body(4, 3, code, {{0, 10, 28, throwable}, {0, 4, 31, 0}})),
                          AttrSpec(odd_name, {0xCA, 0xFE})}});
    std::string json = json_of(b.build());
    const std::string instructions =
        "\"instructions\":["
        "{\"offset\":0,\"opcode\":42,\"mnemonic\":\"aload_0\"},"
        "{\"offset\":1,\"opcode\":183,\"mnemonic\":\"invokespecial\",\"ref\":{\"index\":" +
        std::to_string(object_init) + ",\"text\":";
    EXPECT_TRUE(holds(json, instructions)) << json;
    EXPECT_TRUE(holds(json,
                      "{\"offset\":4,\"opcode\":196,\"mnemonic\":\"wide\"},"
                      "{\"offset\":5,\"opcode\":132,\"mnemonic\":\"iinc\",\"wide\":true,\"local\":256,"
                      "\"value\":-2}"))
        << json;
    EXPECT_TRUE(holds(json,
                      "{\"offset\":11,\"opcode\":170,\"mnemonic\":\"tableswitch\",\"default\":28,\"low\":1,"
                      "\"high\":1,\"cases\":[{\"match\":1,\"target\":31}]}"))
        << json;
    EXPECT_TRUE(holds(json, "{\"offset\":28,\"opcode\":167,\"mnemonic\":\"goto\",\"target\":4}")) << json;
    EXPECT_TRUE(holds(json, "{\"offset\":31,\"opcode\":173,\"mnemonic\":\"lreturn\"}]")) << json;
    EXPECT_TRUE(holds(json,
                      "\"exception_table\":[{\"start_pc\":0,\"end_pc\":10,\"handler_pc\":28,\"catch_type\":"
                      "{\"index\":" +
                          std::to_string(throwable) +
                          ",\"text\":\"java/lang/Throwable\"}},{\"start_pc\":0,\"end_pc\":4,\"handler_pc\":31,"
                          "\"catch_type\":{\"index\":0}}]"))
        << json;
    EXPECT_TRUE(holds(json, "{\"name\":\"Odd\",\"length\":2,\"bytes\":\"CAFE\"}")) << json;
    EXPECT_TRUE(holds(json,
                      "\"name\":\"m\",\"descriptor\":\"(I[Ljava/lang/String;)J\","
                      "\"type\":{\"return\":\"long\",\"parameters\":[\"int\",\"java.lang.String[]\"]}"))
        << json;
    EXPECT_EQ(number_after(json, "\"max_locals\":"), "3");
    // The declarations form: the same pieces, without the pool and the code.
    std::string declarations = json_of(b.build(), ListingView::Declarations);
    EXPECT_TRUE(holds(declarations, "\"form\":\"declarations\"")) << declarations;
    EXPECT_FALSE(holds(declarations, "\"pool\"")) << declarations;
    EXPECT_FALSE(holds(declarations, "\"instructions\"")) << declarations;
    EXPECT_TRUE(holds(declarations, "{\"name\":\"Odd\",\"length\":2,\"bytes\":\"CAFE\"}")) << declarations;
    EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 1);
}

// Every attribute krelx's decoder table decodes is decoded into fields in the
// JSON listing too; a name outside the table is not.
TEST(JsonClass, EveryDecodedAttributeIsDecodedIntoFields) {
    size_t names = 0;
    for (DecoderGroup group : decoder_groups())
        for (const DecoderRow& row : group()) {
            EXPECT_TRUE(json_decodes(row.name)) << row.name;
            ++names;
        }
    EXPECT_GT(names, 30u);
    EXPECT_FALSE(json_decodes("Odd"));
    EXPECT_FALSE(json_decodes(nullptr));
}

// An archive whose second entry is no class: the first class's object, the
// entry's error as an object of its own, the third class's object, each on
// its line, and the run's status and messages those of the text listing.
TEST(JsonArchive, AnEntryThatDoesNotParseIsDataAndTheRunGoesOn) {
    ClassBuilder a = named_class();
    std::vector<uint8_t> good = a.build();
    std::string jar = write_temp_file(
        "json-entries.jar", build_zip({{"A.class", good}, {"B.class", {0xCA, 0xFE}}, {"C.class", good}}).bytes);
    RunResult json = run_krelx_binary({"--json", jar});
    RunResult text = run_krelx_binary({jar});
    EXPECT_EQ(json.status, text.status);
    EXPECT_EQ(json.err, text.err);  // the same messages: one entry could not be listed
    EXPECT_NE(json.err, "");
    std::vector<std::string> lines;
    for (size_t at = 0; at < json.out.size();) {
        size_t end = json.out.find('\n', at);
        ASSERT_NE(end, std::string::npos) << json.out;
        lines.push_back(json.out.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 3u) << json.out;
    EXPECT_EQ(lines[0].rfind("{\"schema\":1,\"source\":\"A.class\",\"form\":\"full\",", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "{\"schema\":1,\"source\":\"B.class\",\"error\":\"corrupted\"}");
    EXPECT_EQ(lines[2].rfind("{\"schema\":1,\"source\":\"C.class\",", 0), 0u) << lines[2];
}

}  // namespace
