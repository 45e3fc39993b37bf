// Small text helpers of the tests that read javap's text and the listings.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

// A file's bytes as a string.
inline std::string file_text(const std::string& path) {
    std::vector<uint8_t> bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// The lines of a text, without their line ends.
inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// The spaces that open a line.
inline size_t indent_of(const std::string& line) {
    size_t n = 0;
    while (n < line.size() && line[n] == ' ') ++n;
    return n;
}

// Without the spaces that open it and the white space that ends it.
inline std::string trim(const std::string& s) {
    size_t b = indent_of(s), e = s.size();
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

inline bool starts_with(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Every '/' as '.'.
inline std::string dotted(std::string s) {
    std::replace(s.begin(), s.end(), '/', '.');
    return s;
}
