// The listing context: everything one listing of one class reads and writes
// besides the class itself, in one value. Whoever lists a class (the driver,
// an archive worker, a test, the fuzzer) makes a Listing and passes it to
// every printer; nothing a printer does depends on anything else. Two
// listings on two threads share nothing but standard output's failed flag
// (listing/text/output.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "listing/text/output.h"

struct CodeLabels;
struct LineStyle;

// The views of a class. Full: the whole listing (summary, attributes, pool,
// members, code). Declarations: the declarations only, in the shape of Java
// source (krelx -a, listing/class/declarations.cpp).
enum class ListingView : uint8_t { Full, Declarations };

// The least visibility a member must have to be listed, in either view
// (member_visible, listing/listing.h): Private lists them all.
enum class Visibility : uint8_t { Public, Protected, Package, Private };

// Which program's listing: krel's classic one, or krelx's (every flag word,
// texts whole and escaped, numbers in Java's spelling, the interfaces
// section, the later attributes decoded; docs/listing-format.md).
enum class ListingProgram : uint8_t { Krel, Krelx };

// What the command line chooses about a listing.
struct ListingOptions {
    // Set by the driver from the program that runs.
    ListingProgram program = ListingProgram::Krel;
    // true by default: the known attributes are decoded. false (-b): every
    // attribute is shown as a raw dump.
    bool expand_attributes = true;
    // false by default. true (krelx -d): the diff form of the listing, in
    // which no line moves or changes because of an edit elsewhere in the
    // class: no pool index, running number or count is shown and the pool
    // section is left out, code positions are labels named by the code they
    // open and line numbers are steps, both in the margin of the code,
    // invokedynamic and Dynamic constants show their bootstrap method,
    // members come in file order, and no line only lays the listing out
    // (docs/listing-format.md).
    bool diff_form = false;
    ListingView view = ListingView::Full;
    // false by default. true (krelx -s): the declarations view shows each
    // field's and method's descriptor on a line of its own under it.
    bool descriptors = false;
    Visibility visibility = Visibility::Private;
    // false by default. true (krelx --json): each class as one line of JSON
    // (listing/json/json.h, docs/json.md); the view picks the full object or
    // the declarations-only one.
    bool json = false;
    // true by default. false (krelx --no-debug): the diff form and the
    // comparison leave out LineNumberTable, LocalVariableTable,
    // LocalVariableTypeTable, SourceFile and SourceDebugExtension, and the
    // line steps in the margin of the code.
    bool debug = true;
};

// The line layout of a listing with these options (listing/text/lines.h).
const LineStyle& line_style_for(const ListingOptions& options);

// Long enough for the type name of any descriptor a class file can hold (at
// most 65535 bytes, each '[' becoming "[]").
constexpr size_t kWholeTypeNameLimit = 2 * 65536;
// The reference texts of krel's bytecode listing are cut at this length.
constexpr size_t kReferenceLimit = 4095;

// What lives for one class: from the start of its listing to the end.
struct ClassScratch {
    // The diff form: where each bootstrap method of the class starts, from
    // index_bootstrap_methods (listing/listing.h) to the end of the class's
    // listing; nullptr outside it.
    const uint8_t** bootstrap_rows = nullptr;
    uint32_t bootstrap_count = 0;
    // Scratch texts, each valid until the next call that fills it: type_name,
    // format_pool_ref and long_to_decimal. The large ones live on the heap, as
    // a listing may run on a thread with a small stack.
    std::unique_ptr<char[]> type_name{new char[kWholeTypeNameLimit + 1]};
    std::unique_ptr<char[]> reference{new char[kReferenceLimit + 1]};
    char decimal[24] = {};
    // The name of the file or entry being listed, for the views that name it
    // themselves (the JSON listing); empty: none given.
    std::string_view source;
};

// What lives for one Code attribute.
struct CodeState {
    // The labels of the Code attribute being listed (the diff form), or
    // nullptr; each nested Code attribute's labels point at the enclosing ones.
    CodeLabels* labels = nullptr;
};

// The line being written. The line printer's own (listing/text/lines.cpp):
// in the diff form an attribute's header line ("    * Name") is left open
// for its first body line, which print_line_start then joins to it after
// two spaces; `line_joined` says that the line being written was so joined,
// so that no row-number blanks follow. close_header ends a header that no
// body line joined.
struct LineState {
    bool header_open = false;
    bool line_joined = false;
    // Attributes being decoded around the current one (Code attributes, and
    // in krelx's listing also record components): the nesting bound
    // (NestingLevel, listing/attributes/decode.h).
    int attribute_depth = 0;
};

// A listing, its parts by how long they live: the output and the options for
// the whole listing, the style for each class (chosen from the options when
// its listing starts), the scratch of one class, the state of one Code
// attribute and of the line being written.
struct Listing {
    explicit Listing(ListingOptions chosen = {}, OutputTarget target = OutputTarget::Stdout)
        : out(target), options(chosen), style(&line_style_for(chosen)) {}
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    Output out;
    ListingOptions options;
    // How the lines are laid out (listing/text/lines.h), chosen again by
    // start_lines when a class's listing starts.
    const LineStyle* style;
    ClassScratch scratch;
    CodeState code;
    LineState line;
};

// True when the listing is krelx's.
inline bool krelx_listing(const Listing& lst) { return lst.options.program == ListingProgram::Krelx; }
