// The API comparison of one class between two builds, by the Java rules of
// binary and source compatibility (docs/compare.md, "The kinds of API
// change"): what code outside the library can use, member by member, each
// difference a Change (compare/change.h) of one kind from the table of kinds
// (api_change_kinds), with that kind's two verdicts and the client that
// breaks.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "classfile/model.h"
#include "compare/change.h"
#include "listing/context.h"

// One build, able to read a class of it by binary name (internal form).
struct ClassSide {
    void* context = nullptr;
    // Fills bytes with the class file, returns false when this build has no such class.
    bool (*find)(void* context, std::string_view name, std::vector<uint8_t>& bytes) = nullptr;
};

// Which members and classes are API: Protected (the default) takes public and
// protected ones, Public only public ones, Package also those without an
// access word, Private everything.
struct ApiOptions {
    Visibility visibility = Visibility::Protected;
};

// Appends the API changes of one class between two builds; old_class or
// new_class is nullptr when the class is only in the other build. module-info
// goes through the same call. The sides are read only for the rules that look
// at other classes (a member moved to a supertype, the supertypes of a class
// whose declared ones changed, whether an exception is checked, whether a
// nested class's top-level class is accessible), by name, one class at a time.
void compare_class_api(const ClassModel* old_class, const ClassModel* new_class, const ClassSide& old_side,
                       const ClassSide& new_side, const ApiOptions& options, std::vector<Change>& out);

// Whether a class belongs to the API at this level (public, or a nested class
// whose InnerClasses flags and outer classes make it accessible); synthetic,
// anonymous and local classes never. A nested class's top-level class is not
// in its file: compare_class_api reads it through the side when it has a
// change to report.
bool class_in_api(const ClassModel& model, const ApiOptions& options);

// One kind of API change: its stable name, the two verdicts, the client that
// breaks (empty when none does) and the section of the Java Language
// Specification's chapter 13 it rests on.
struct ApiChangeKind {
    const char* name;
    Verdict binary;
    Verdict source;
    const char* client;
    const char* section;
};

// Every kind compare_class_api reports, in the order of docs/compare.md's
// table.
std::span<const ApiChangeKind> api_change_kinds();
