// Change: one difference between two builds of a library, as the comparison
// reports it. The API rules (compare/api.h) and the code comparison produce
// them; the text, JSON and Markdown reports print them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a change does to the clients of the library.
enum class Verdict : uint8_t { Compatible, Incompatible };

// A change of what code outside the library can use, or of a member's code.
struct Change {
    std::string cls;     // binary name, internal form ("com/x/A"; a nested archive's path before it)
    std::string member;  // "name:descriptor" of a field or method; empty for a change of the class itself
    std::string kind;    // stable name from the table of docs/compare.md ("method-removed", "code-changed")
    Verdict binary = Verdict::Compatible;  // an existing client binary still links and behaves
    Verdict source = Verdict::Compatible;  // an existing client still compiles
    std::string client;              // which client breaks ("caller", "subclass", "implementor"); empty when none does
    std::string before;              // the old declaration as Java source writes it; empty for an addition
    std::string after;               // the new declaration; empty for a removal
    std::vector<std::string> hunks;  // code changes: the diff's lines, each starting with ' ', '-' or '+'
};
