// The code comparison: the changes of two builds of one class that its diff
// form shows (krelx -d, listing/context.h), member by member, as hunks of a
// line diff (docs/compare.md, "Code changes").
#pragma once

#include <vector>

#include "classfile/model.h"
#include "compare/change.h"
#include "listing/context.h"

struct CodeOptions {
    bool debug = true;
    Visibility visibility = Visibility::Private;
};

// Appends one Change of kind "code-changed" (or "code-moved" for a method whose new body is another old
// member's body, "member-added"/"member-removed" for members outside the API, "class-changed" for the
// class's own lines) per member whose diff-form lines differ, with the hunks; verdicts compatible. Returns whether the
// two classes differ at all (with this debug choice).
//
// Both classes are listed in the diff form at options.visibility, their
// lines split per member (the class's own lines, each field, each method)
// and the members paired by name and descriptor. Noise is no change: a
// numbered synthetic method (lambda$f$2, access$000) is paired by a digest
// of its code rather than its number, and the old build's mentions of it
// take the new build's name; such a method that only one build has is listed
// inside the one member that mentions it (a lambda with the code that
// creates it); labels renamed by an edit on their line, and the slots of
// local variables, are aligned by the instructions they stand at; the Code
// line's length is left out (the instructions show the change). A changed
// method's new body is diffed against another old member's body (one of
// the same digest, or an overload) when that diff is far smaller. Every
// other member only one build has is reported, with all its lines: the
// caller drops those that an API change already names. The return is true
// when a Change was appended.
bool compare_class_code(const ClassModel& old_class, const ClassModel& new_class, const CodeOptions& options,
                        std::vector<Change>& out);
