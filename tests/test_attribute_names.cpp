// The attribute names that the tools around the listing keep of their own
// (bench/attribute_coverage.py's PREDEFINED, fuzz/class.dict's attr_ and
// name_ entries) name exactly the attributes of the decoder table, so that a
// decoder added later shows here until they follow it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "listing/attributes/decode.h"
#include "test_support.h"

namespace {

std::string source_text(const std::string& relative) {
    std::vector<uint8_t> bytes = read_file(source_path(relative));
    return std::string(bytes.begin(), bytes.end());
}

// Every row of the decoder table, group after group.
std::vector<DecoderRow> table_rows() {
    std::vector<DecoderRow> rows;
    for (DecoderGroup group : decoder_groups())
        for (const DecoderRow& row : group()) rows.push_back(row);
    return rows;
}

std::set<std::string> table_names() {
    std::set<std::string> names;
    for (const DecoderRow& row : table_rows()) names.insert(row.name);
    return names;
}

// The words of PREDEFINED = """...""".split().
std::set<std::string> coverage_names(const std::string& script) {
    std::set<std::string> names;
    const std::string opening = "PREDEFINED = \"\"\"";
    size_t start = script.find(opening);
    if (start == std::string::npos) return names;
    start += opening.size();
    size_t end = script.find("\"\"\"", start);
    if (end == std::string::npos) return names;
    std::string_view list(script.data() + start, end - start);
    for (size_t i = 0; i < list.size();) {
        while (i < list.size() && std::isspace(static_cast<unsigned char>(list[i]))) ++i;
        size_t j = i;
        while (j < list.size() && !std::isspace(static_cast<unsigned char>(list[j]))) ++j;
        if (j > i) names.insert(std::string(list.substr(i, j - i)));
        i = j;
    }
    return names;
}

// The values of the dictionary's attr_... and name_... entries: each line
// `key="value"`. An entry whose value holds an escape is reported as it
// stands, as no attribute name needs one.
std::set<std::string> dictionary_names(const std::string& dict) {
    std::set<std::string> names;
    size_t at = 0;
    while (at < dict.size()) {
        size_t end = dict.find('\n', at);
        if (end == std::string::npos) end = dict.size();
        std::string_view line(dict.data() + at, end - at);
        at = end + 1;
        if (!line.starts_with("attr_") && !line.starts_with("name_")) continue;
        size_t eq = line.find("=\"");
        if (eq == std::string_view::npos || !line.ends_with("\"")) {
            ADD_FAILURE() << "not an entry: " << line;
            continue;
        }
        names.insert(std::string(line.substr(eq + 2, line.size() - eq - 3)));
    }
    return names;
}

std::string listed(const std::set<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
    return out.empty() ? "(none)" : out;
}

// The names of `list` checked against the table's, both ways.
void expect_table_names(const std::set<std::string>& list, const char* where) {
    std::set<std::string> table = table_names();
    std::set<std::string> missing, extra;
    for (const std::string& n : table)
        if (!list.contains(n)) missing.insert(n);
    for (const std::string& n : list)
        if (!table.contains(n)) extra.insert(n);
    EXPECT_TRUE(missing.empty()) << where << " lacks attributes of the decoder table: " << listed(missing);
    EXPECT_TRUE(extra.empty()) << where << " names attributes the decoder table lacks: " << listed(extra);
}

}  // namespace

TEST(AttributeNames, DecoderTableNamesEachAttributeOnce) {
    std::set<std::string> seen;
    for (const DecoderRow& row : table_rows()) {
        ASSERT_NE(row.name, nullptr);
        EXPECT_NE(row.decode, nullptr) << row.name;
        // A second row of a name would never be reached.
        EXPECT_TRUE(seen.insert(row.name).second) << row.name << " stands twice";
    }
    EXPECT_FALSE(seen.empty());
}

TEST(AttributeNames, CoverageScriptNamesTheDecodedAttributes) {
    expect_table_names(coverage_names(source_text("bench/attribute_coverage.py")),
                       "bench/attribute_coverage.py PREDEFINED");
}

TEST(AttributeNames, FuzzDictionaryNamesTheDecodedAttributes) {
    expect_table_names(dictionary_names(source_text("fuzz/class.dict")), "fuzz/class.dict attr_/name_ entries");
}
