#include "cli/class_names.h"

#include <algorithm>

namespace {

constexpr std::string_view kClassSuffix = ".class";
constexpr std::string_view kVersions = "META-INF/versions/";
constexpr std::string_view kJmodClasses = "classes/";

bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool starts_with(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// `rest` (an entry name without any prefix) names a class the pattern picks.
bool picks(const ClassPattern& pattern, std::string_view rest) {
    if (!ends_with(rest, kClassSuffix)) return false;
    rest.remove_suffix(kClassSuffix.size());
    return pattern.prefix ? starts_with(rest, pattern.path) : rest == pattern.path;
}

// A multi-release jar's versioned entry: the name after "META-INF/versions/N/".
bool unversioned(std::string_view entry, std::string_view* rest) {
    if (!starts_with(entry, kVersions)) return false;
    entry.remove_prefix(kVersions.size());
    size_t digits = 0;
    while (digits < entry.size() && entry[digits] >= '0' && entry[digits] <= '9') ++digits;
    if (digits == 0 || digits == entry.size() || entry[digits] != '/') return false;
    *rest = entry.substr(digits + 1);
    return true;
}

bool identifier_part(char c) {
    auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$' ||
           u >= 0x80;
}

}  // namespace

bool class_pattern(std::string_view user, ClassPattern& pattern) {
    pattern = ClassPattern{};
    if (!user.empty() && user.back() == '*') {
        pattern.prefix = true;
        user.remove_suffix(1);
    } else if (ends_with(user, kClassSuffix)) {
        user.remove_suffix(kClassSuffix.size());
    }
    if (user.find('*') != std::string_view::npos) return false;
    if (user.empty()) return pattern.prefix;  // "*": every class
    pattern.path.assign(user);
    // A slashed name keeps its dots: a module's name in an image's entry
    // name (java.base/java/lang/String).
    if (user.find('/') == std::string_view::npos) std::replace(pattern.path.begin(), pattern.path.end(), '.', '/');
    // No empty part: not first, not doubled, and last only before a '*'.
    std::string_view path = pattern.path;
    if (path.front() == '/' || path.find("//") != std::string_view::npos) return false;
    return pattern.prefix || path.back() != '/';
}

bool class_pattern_picks(const ClassPattern& pattern, std::string_view entry, EntryNaming naming) {
    std::string_view rest;
    switch (naming) {
        case EntryNaming::Archive:
            return picks(pattern, entry) || (unversioned(entry, &rest) && picks(pattern, rest));
        case EntryNaming::Jmod:
            return starts_with(entry, kJmodClasses) && picks(pattern, entry.substr(kJmodClasses.size()));
        case EntryNaming::Image: {
            size_t slash = entry.find('/');
            return (slash != std::string_view::npos && picks(pattern, entry.substr(slash + 1))) ||
                   picks(pattern, entry);
        }
    }
    return false;
}

bool is_binary_class_name(std::string_view text) {
    if (ends_with(text, kClassSuffix)) return false;
    bool prefix = !text.empty() && text.back() == '*';
    if (prefix) text.remove_suffix(1);
    if (text.empty()) return prefix;
    size_t start = 0;
    for (;;) {
        size_t end = start;
        while (end < text.size() && identifier_part(text[end])) ++end;
        bool last = end == text.size();
        if (end == start) return prefix && last && start > 0;  // "java.util.*"
        if (text[start] >= '0' && text[start] <= '9') return false;
        if (last) return true;
        if (text[end] != '.' && text[end] != '/') return false;
        start = end + 1;
    }
}
