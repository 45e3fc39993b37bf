// Stand-in of compare/code.h for a build that has not got the code
// comparison yet (see tests/compare_standins/compare/api.h).
#pragma once

#include <vector>

#include "classfile/model.h"
#include "compare/change.h"
#include "listing/context.h"

struct CodeOptions {
    bool debug = true;
    Visibility visibility = Visibility::Private;
};

bool compare_class_code(const ClassModel& old_class, const ClassModel& new_class, const CodeOptions& options,
                        std::vector<Change>& out);
