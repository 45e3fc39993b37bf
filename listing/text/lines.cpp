#include "listing/text/lines.h"

namespace {

// The numbered listing, krel's and krelx's.
constexpr LineStyle kNumbered = {
    .marked_headers = false,
    .entry_numbers = true,
    .pool_indexes = true,
    .layout_lines = true,
    .counts = true,
    .pool_section = true,
    .file_order = false,
    .code_labels = false,
    .lines_in_margin = false,
    .line_steps = false,
    .compact_code = false,
    .bootstrap_at_call_sites = false,
    .frame_deltas = true,
    .quoted_strings = false,
};

// The diff form (krelx -d, docs/listing-format.md): no line moves or changes
// because of an edit elsewhere in the class, and no line only lays the
// listing out.
constexpr LineStyle kDiffForm = {
    .marked_headers = true,
    .entry_numbers = false,
    .pool_indexes = false,
    .layout_lines = false,
    .counts = false,
    .pool_section = false,
    .file_order = true,
    .code_labels = true,
    .lines_in_margin = true,
    .line_steps = true,
    .compact_code = true,
    .bootstrap_at_call_sites = true,
    .frame_deltas = false,
    .quoted_strings = true,
};

// The declarations view (krelx -a) writes its own lines; what it shares with
// the listing (annotation texts) shows no pool index.
constexpr LineStyle kDeclarations = [] {
    LineStyle s = kNumbered;
    s.pool_indexes = false;
    return s;
}();

}  // namespace

const LineStyle& line_style_for(const ListingOptions& options) {
    if (options.diff_form) return kDiffForm;
    return options.view == ListingView::Declarations ? kDeclarations : kNumbered;
}

void start_lines(Listing& lst) {
    lst.style = &line_style_for(lst.options);
    lst.line.header_open = false;
    lst.line.line_joined = false;
}

void print_header_start(Listing& lst, const char* indent, uint32_t number) {
    close_header(lst);
    out_str(lst.out, indent);
    // The diff form marks the header instead of numbering it, as an
    // attribute added would renumber every later one, and leaves it open
    // for the first line of the body, so that an attribute of one line
    // (SourceFile, ConstantValue, a table of one row) takes one line.
    if (lst.style->marked_headers) return out_lit(lst.out, "    * ");
    print_entry_number(lst, number, 4);
}

void print_header_end(Listing& lst) {
    if (lst.style->marked_headers) {
        lst.line.header_open = true;
        return;
    }
    out_char(lst.out, '\n');
}

void close_header(Listing& lst) {
    lst.line.line_joined = false;
    if (!lst.line.header_open) return;
    lst.line.header_open = false;
    out_char(lst.out, '\n');
}

bool join_header(Listing& lst) {
    if (!lst.line.header_open) return false;
    lst.line.header_open = false;
    lst.line.line_joined = true;
    out_lit(lst.out, "  ");
    return true;
}

void print_line_start(Listing& lst, const char* indent) {
    lst.line.line_joined = false;
    if (join_header(lst)) return;
    out_str(lst.out, indent);
    out_lit(lst.out, "      ");
}

void print_entry_number(Listing& lst, uint32_t number, int width) {
    if (!lst.style->entry_numbers) {
        // A row joined to its attribute's header line starts right after it.
        if (lst.line.line_joined) {
            lst.line.line_joined = false;
            return;
        }
        return out_spaces(lst.out, static_cast<size_t>(width) + 2);
    }
    out_u(lst.out, number, width);
    out_lit(lst.out, ") ");
}

void print_row_number(Listing& lst, uint32_t number) { print_entry_number(lst, number, 3); }

void print_pool_index(Listing& lst, uint32_t index, char after) {
    if (!lst.style->pool_indexes) return;
    out_char(lst.out, '#');
    out_u(lst.out, index);
    out_char(lst.out, after);
}

void print_attributes_heading(Listing& lst, const char* indent) {
    if (!lst.style->layout_lines) return;
    print_line_start(lst, indent);
    out_lit(lst.out, "Attributes:\n");
}

void print_section_heading(Listing& lst, const char* heading) {
    // Lines that only space the listing out would count whenever a class
    // that one build has and the other lacks is compared.
    if (lst.style->layout_lines) out_lit(lst.out, "\n\n");
    out_str(lst.out, heading);
    out_lit(lst.out, ":\n");
    if (!lst.style->layout_lines) return;
    for (const char* c = heading; *c != 0; ++c) out_char(lst.out, '=');
    out_lit(lst.out, "=\n");
}

void print_listing_end(Listing& lst) {
    if (lst.style->layout_lines) out_char(lst.out, '\n');
}
