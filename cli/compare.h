// krelx --compare OLD NEW [class ...] (docs/compare.md): two builds of a
// library read as krelx reads its sources, their classes paired by name and
// compared by the API rules (compare/api.h) and the code comparison
// (compare/code.h), the report in the form asked for (compare/report.h).
#pragma once

#include "cli/options.h"
#include "listing/text/output.h"

// Compares options.operands[0] (OLD) with operands[1] (NEW), narrowed to the
// classes the later operands name or match; writes the report to `out`
// (standard output's) and returns the status: 0 no difference, 4 differences
// none of which is incompatible, 5 a source-incompatible change and no
// binary-incompatible one, 6 a binary-incompatible change; 1 when a source
// cannot be read (nothing is reported then).
int run_compare(const KrelxOptions& options, Output& out);
