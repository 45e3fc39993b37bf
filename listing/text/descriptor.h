// The walk over a method descriptor, "(parameters)result", that every
// listing of a method's types goes through: the start of the result type,
// and a step that yields the start of each parameter type in turn.
//
// A damaged file's descriptor is listed as far as it goes, never refused:
// no '(' has no parameters, no ')' ends the parameters and the result with
// the text, a type cut by the end of the text runs to it, and any character
// that starts no known type is a type of one character.
#pragma once

#include <cstdint>
#include <cstring>

// Steps over one parameter type inside a method descriptor: any run of '[',
// then an "L...;" name (to the end of the text when the ';' is missing) or one
// character, unless the text has ended.
inline const char* skip_parameter_type(const char* p) {
    while (*p == '[') ++p;
    if (*p == 'L') {
        const char* semicolon = std::strchr(p, ';');
        return semicolon ? semicolon + 1 : p + std::strlen(p);
    }
    return *p ? p + 1 : p;
}

// The start of the result type of method descriptor `d`: after its first
// ')', or the end of the text when it has none.
inline const char* descriptor_result(const char* d) {
    const char* close = std::strchr(d, ')');
    return close ? close + 1 : d + std::strlen(d);
}

// How a '(' read where a parameter type would start is taken.
enum class ParenRule : uint8_t {
    // Only the first '(' opens the list; a later one is a type of one
    // character, like any character that starts no known type.
    FirstOpens,
    // Every '(' opens the list afresh: the parameter after it is the first
    // of a list again (no separator before it), and a ')' right after it
    // ends the walk. A '(' that the text ends right after opens one empty
    // type. The pool's reference texts are written so.
    EveryOpens,
};

struct DescriptorParameter {
    const char* type;  // the start of the parameter type
    bool opens;        // the first of a list: no separator before it
};

// The walk over the parameters of a method descriptor, from its first '('
// to the next ')' or the end of the text.
struct ParameterWalk {
    const char* at;  // where the next step reads; nullptr: the descriptor has no '('
    ParenRule rule;
    bool first = true;
};

// The walk over `d`'s parameters; none when `d` is nullptr or has no '('.
inline ParameterWalk descriptor_parameters(const char* d, ParenRule rule = ParenRule::FirstOpens) {
    const char* open = d ? std::strchr(d, '(') : nullptr;
    // Under EveryOpens the first step reads the '(' as any later one.
    if (open != nullptr && rule == ParenRule::FirstOpens) ++open;
    return {open, rule};
}

// The next parameter: false at a ')' or the end of the text. After a true
// step `walk.at` is the end of the type yielded.
inline bool next_parameter(ParameterWalk& walk, DescriptorParameter& parameter) {
    const char* p = walk.at;
    if (p == nullptr || *p == ')' || *p == 0) return false;
    bool opens = walk.first;
    if (walk.rule == ParenRule::EveryOpens && *p == '(') {
        ++p;
        if (*p == ')') {
            walk.at = p;
            return false;
        }
        opens = true;
    }
    walk.first = false;
    parameter = {p, opens};
    walk.at = skip_parameter_type(p);
    return true;
}

// True when the walk stands at a ')': after a true step, the parameter
// yielded is the last one of a list that the descriptor closes.
inline bool at_parameters_close(const ParameterWalk& walk) { return walk.at != nullptr && *walk.at == ')'; }
