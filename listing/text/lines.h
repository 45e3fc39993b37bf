// The line printer of the text listing: how its lines are laid out, chosen
// once when a listing starts, and the few functions every printer opens and
// numbers its lines with.
//
// The layout is a LineStyle, one row per form of the listing (the numbered
// listing, the diff form of krelx -d, the declarations view): the printers
// ask it nothing but call the functions below, which read it. What the diff
// form decides beyond the layout of a line (labels for code positions,
// bootstrap methods at their call sites, members in file order, ...) is a
// named property of the same row, read where that decision is made.
//
// The functions take what a line is (a header with its number, a row number,
// a pool index, a line that only lays the listing out), not the text it
// takes, so that another view could lay the same calls out its own way.
//
// An attribute's header line in the diff form is left open for the first
// line of its body (print_header_end); the next print_line_start or
// join_header then writes the body on the header's line, and close_header
// ends a header that nothing joined. That state (LineState, listing/
// context.h) is this file's own: no printer reads it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "listing/context.h"
#include "listing/text/output.h"

struct LineStyle {
    // The lines.
    // An attribute's header: "    * Name", left open for the first line of
    // its body, rather than "   N) Name" on a line of its own.
    bool marked_headers;
    // The running number of a member or a table entry ("   3) "); else as
    // many spaces, as one entry added would renumber every later one.
    bool entry_numbers;
    // "#N" before the text a pool index names.
    bool pool_indexes;
    // The lines that only lay the listing out: "Attributes:", the empty lines
    // before a section's heading and its underline, the listing's last empty
    // line.
    bool layout_lines;

    // What the form shows, each read where the printer decides it.
    // The summary's counts of attributes, constants, fields and methods.
    bool counts;
    // The CONSTANT Pool section.
    bool pool_section;
    // Fields and methods in file order, rather than the static ones first.
    bool file_order;
    // Code positions as labels named by the code they open (listing/code/
    // positions.cpp), in the margin of the instructions.
    bool code_labels;
    // A Code attribute's line table in the margin of its code, where it fits
    // there whole (put_lines_in_margin, decoders.cpp).
    bool lines_in_margin;
    // Line numbers as steps from the row before ("+1", "-2").
    bool line_steps;
    // A Code attribute's limits on its header's line ("stack=2, locals=1,
    // length=5"), rather than on three lines of their own.
    bool compact_code;
    // Each bootstrap method shown where an invokedynamic or a Dynamic
    // constant uses it, and the BootstrapMethods table left empty.
    bool bootstrap_at_call_sites;
    // A stack map frame's delta from the frame before, beside its position.
    bool frame_deltas;
    // A String constant of krelx's listing shown as its quoted text rather
    // than its pool index and text.
    bool quoted_strings;
};

// The style of a listing with these options is line_style_for's (listing/
// context.h: a Listing takes it from the options it is made with).
// start_lines chooses it again from the options as they are now, with no
// header open: the printers of a whole class call it first.
void start_lines(Listing& lst);

// An attribute's header line at `indent`: "%4u) " and the name, then the
// line end (print_header_end); in the diff form "    * " and the name, the
// line left open. The caller writes the name between the two.
void print_header_start(Listing& lst, const char* indent, uint32_t number);
void print_header_end(Listing& lst);
// Ends a header line that is still open (nothing joined it).
void close_header(Listing& lst);
// When a header line is open: writes the two spaces that put the next text
// on it and returns true; a body line then opens with that instead of its
// indent. Else false and nothing written.
bool join_header(Listing& lst);

// The indent and the six spaces that open most body lines; or the two
// spaces after an open header line that this line joins.
void print_line_start(Listing& lst, const char* indent);
// "%<width>u) ", the running number of a member or a table entry; without
// entry numbers as many spaces, and nothing right after a joined header.
void print_entry_number(Listing& lst, uint32_t number, int width);
// "%3u) ": the number of a row of a table, right-aligned in three columns
// (wider when it needs more digits) as the classic LineNumberTable and
// LocalVariableTable rows are; it follows the opening of the level the row is
// on (print_line_start, and six more spaces under a heading inside the body).
// Blank as every entry number is where the style has none.
void print_row_number(Listing& lst, uint32_t number);
// "#N" and `after`, the way every pool index opens the text it names;
// nothing where the style shows no pool index.
void print_pool_index(Listing& lst, uint32_t index, char after);

// The lines that only lay the listing out, each left out where the style
// has none. "Attributes:" at `indent` and six spaces (a body line).
void print_attributes_heading(Listing& lst, const char* indent);
// A section's heading: after two empty lines and underlined; without layout
// lines the heading alone.
void print_section_heading(Listing& lst, const char* heading);
// The empty line that ends the listing of a class.
void print_listing_end(Listing& lst);
