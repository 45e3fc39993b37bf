// Stand-in of compare/api.h for a build that has not got the API rules yet:
// the interface as the rules' own header declares it. Built into krelx only
// when compare/api.cpp is missing (CMakeLists.txt says so at configure time).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "classfile/model.h"
#include "compare/change.h"
#include "listing/context.h"

struct ClassSide {  // one build, able to read a class of it by binary name (internal form)
    void* context = nullptr;
    // Fills bytes with the class file, returns false when this build has no such class.
    bool (*find)(void* context, std::string_view name, std::vector<uint8_t>& bytes) = nullptr;
};
struct ApiOptions {
    Visibility visibility = Visibility::Protected;
};

void compare_class_api(const ClassModel* old_class, const ClassModel* new_class, const ClassSide& old_side,
                       const ClassSide& new_side, const ApiOptions& options, std::vector<Change>& out);
bool class_in_api(const ClassModel& model, const ApiOptions& options);
