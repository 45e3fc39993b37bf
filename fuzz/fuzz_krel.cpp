// libFuzzer target: any bytes go to parse_class twice, as krel parses them
// (the classic constant kinds) and as krelx does (the later kinds too); each
// model that comes back is listed whole, decoded and as -b shows it (and,
// parsed as krelx parses, in the diff form), into the discarding sink, and
// then released. A crash, a hang, a leak or a sanitizer
// report is a finding.
//
// The model is spread over separate heap blocks first (tests/model_isolation.h),
// so that a printer reading one byte past an attribute, a text or the pool is
// caught even though the parser keeps them all in one block.
#include <cstddef>
#include <cstdint>

#include "classfile/parser.h"
#include "listing/listing.h"
#include "listing/text/output.h"
#include "model_isolation.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    out_to_discard();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > INT32_MAX) return 0;
    for (PoolKinds kinds : {PoolKinds::CLASSIC, PoolKinds::EXTENDED}) {
        IsolatedModel model(parse_class(data, static_cast<int32_t>(size), kinds));
        if (model.get() == nullptr) continue;
        for (int expand : {1, 0}) {
            expand_attributes = expand;
            print_class(model.get());
        }
        // krelx's diff form, decoded.
        if (kinds == PoolKinds::EXTENDED) {
            diff_form = 1;
            print_class(model.get());
            diff_form = 0;
        }
    }
    expand_attributes = 1;
    out_flush();
    return 0;
}
