// libFuzzer target: any bytes go to parse_class twice, as krel parses them
// (the classic constant kinds) and as krelx does (the later kinds too); each
// model that comes back is listed whole, decoded and as -b shows it (and,
// parsed as krelx parses, in the diff form and in the declarations view),
// through a listing context that discards its output, and then released. A crash, a hang, a leak or a sanitizer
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > INT32_MAX) return 0;
    Listing lst({}, OutputTarget::Discard);
    for (PoolKinds kinds : {PoolKinds::Classic, PoolKinds::Extended}) {
        IsolatedModel model(parse_class(data, static_cast<int32_t>(size), kinds));
        if (model.get() == nullptr) continue;
        // Each program lists what it parses.
        ListingOptions program;
        program.program = kinds == PoolKinds::Extended ? ListingProgram::Krelx : ListingProgram::Krel;
        for (bool expand : {true, false}) {
            lst.options = program;
            lst.options.expand_attributes = expand;
            print_class(lst, model.get());
        }
        // krelx's diff form, decoded.
        if (kinds == PoolKinds::Extended) {
            lst.options = program;
            lst.options.diff_form = true;
            print_class(lst, model.get());
            // The declarations view, all members and the public ones.
            for (Visibility level : {Visibility::Private, Visibility::Public}) {
                lst.options = program;
                lst.options.view = ListingView::Declarations;
                lst.options.visibility = level;
                list_class(lst, model.get());
            }
            // The JSON listing, full and declarations only.
            for (ListingView view : {ListingView::Full, ListingView::Declarations}) {
                lst.options = program;
                lst.options.json = true;
                lst.options.view = view;
                list_class(lst, model.get());
            }
        }
    }
    out_flush(lst.out);
    return 0;
}
