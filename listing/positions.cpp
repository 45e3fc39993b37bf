// Code positions as labels in the diff form (see listing/decode.h).
//
// The labels of one code array are gathered before its listing: the branch
// and switch targets, the exception ranges and handlers, and every position
// the nested attributes print (line numbers, local variable ranges, frames,
// type annotations, character ranges), which are listed once into dropped
// output for it. Labels are numbered in code order, so only an edit that
// brings a new named position renumbers any, and then only the ones after
// it in the same code. The instruction starts, the gathered offsets and the
// labels live in one block for as long as the Code attribute is being
// listed; a block that cannot be obtained leaves the positions as plain
// offsets.
#include <algorithm>

#include "classfile/block.h"
#include "classfile/reader.h"
#include "listing/decode.h"
#include "listing/output.h"
#include "listing/text.h"

namespace {

// The labels of the code being listed on this thread, or nullptr.
thread_local CodeLabels* g_labels = nullptr;

// The last element of the ascending `values` that is not past `offset`, or
// nullptr.
const uint32_t* last_at_or_before(const uint32_t* values, uint32_t count, uint32_t offset) {
    const uint32_t* at = std::upper_bound(values, values + count, offset);
    return at == values ? nullptr : at - 1;
}

// The label numbered for `offset`, or -1.
int64_t label_at(const CodeLabels& c, uint32_t offset) {
    const uint32_t* at = last_at_or_before(c.labels, c.label_count, offset);
    return at != nullptr && *at == offset ? at - c.labels : -1;
}

// The labels in force when `offset` lies within the code they label.
const CodeLabels* labels_for(uint64_t offset) {
    if (!diff_form || g_labels == nullptr || g_labels->labels == nullptr || g_labels->gathering) return nullptr;
    return offset <= g_labels->code_length ? g_labels : nullptr;
}

// Where a gathered offset is named: itself when an instruction starts there
// (or it is the end of code that was walked whole), else the start of the
// instruction it falls in; past the code, or before any instruction, nowhere
// (false).
bool named_offset(const CodeLabels& c, uint32_t offset, uint32_t& named) {
    if (offset > c.code_length) return false;
    if (offset == c.code_length && c.ended_whole) {
        named = offset;
        return true;
    }
    const uint32_t* start = last_at_or_before(c.starts, c.start_count, offset);
    if (start == nullptr) return false;
    named = *start;
    return true;
}

void out_label(uint32_t number) {
    out_char('L');
    out_u(number);
}

// "L<n>", or "L<n>+<d>" for a position inside a named instruction. Should
// the instruction have no label (only when gathering ran out of room), the
// nearest label before it serves, and with none a plain number.
void print_labelled(const CodeLabels& c, uint32_t offset) {
    const uint32_t* label = last_at_or_before(c.labels, c.label_count, offset);
    if (label == nullptr) return out_u(offset);
    out_label(static_cast<uint32_t>(label - c.labels));
    if (*label != offset) {
        out_char('+');
        out_u(offset - *label);
    }
}

}  // namespace

CodeLabels::CodeLabels(const ClassModel* model, const uint8_t* code, uint32_t length, const uint8_t* exceptions,
                       uint32_t exception_count, uint64_t nested_bytes)
    : code_length(length), enclosing(g_labels) {
    if (!diff_form) return;
    active = true;
    g_labels = this;
    const int32_t listed = static_cast<int32_t>(length);  // as the bytecode listing reads the code
    CodeWalk walk;
    walk_code(code, model, listed, walk);
    // Every position a nested attribute prints takes at least one byte of it
    // (a same frame is one byte); twice that leaves room to spare.
    room = static_cast<uint64_t>(walk.target_count) + 3 * static_cast<uint64_t>(exception_count) +
           2 * nested_bytes + 1;
    uint64_t words = static_cast<uint64_t>(walk.start_count) + room;
    if (words > SIZE_MAX / sizeof(uint32_t)) return;
    starts = static_cast<uint32_t*>(obtain_block(static_cast<size_t>(words) * sizeof(uint32_t)));
    if (starts == nullptr) return;
    labels = starts + walk.start_count;
    walk.starts = starts;
    walk.targets = labels;
    walk_code(code, model, listed, walk);
    start_count = walk.start_count;
    ended_whole = walk.ended_whole;
    gathered = walk.target_count;
    for (uint32_t k = 0; k < exception_count; ++k) {
        const uint8_t* r = exceptions + 8 * k;
        for (uint32_t f = 0; f < 3; ++f) labels[gathered++] = u2_at(r + 2 * f);
    }
}

CodeLabels::~CodeLabels() {
    if (!active) return;
    if (gathering) gather_end();
    g_labels = enclosing;
    release_block(starts);
}

void CodeLabels::gather_begin() {
    if (labels == nullptr) return;
    gathering = true;
    dropped = out_drop_begin();
}

void CodeLabels::gather_end() {
    if (labels == nullptr) return;
    if (gathering) out_drop_end(dropped);
    gathering = false;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < gathered; ++i) {
        uint32_t named;
        if (named_offset(*this, labels[i], named)) labels[kept++] = named;
    }
    std::sort(labels, labels + kept);
    label_count = static_cast<uint32_t>(std::unique(labels, labels + kept) - labels);
}

bool gathering_positions() { return g_labels != nullptr && g_labels->gathering; }

void print_code_position(uint64_t offset) {
    if (g_labels != nullptr && g_labels->gathering) {
        if (offset <= g_labels->code_length && g_labels->gathered < g_labels->room)
            g_labels->labels[g_labels->gathered++] = static_cast<uint32_t>(offset);
        return;
    }
    if (const CodeLabels* labels = labels_for(offset)) return print_labelled(*labels, static_cast<uint32_t>(offset));
    out_str(long_to_decimal(static_cast<int64_t>(offset)));
}

void print_switch_target(int32_t offset) {
    if (offset >= 0) {
        if (const CodeLabels* labels = labels_for(static_cast<uint32_t>(offset)))
            return print_labelled(*labels, static_cast<uint32_t>(offset));
    }
    out_i(offset);
}

void print_instruction_position(uint32_t offset) {
    if (labels_for(offset) != nullptr) return out_spaces(5);
    out_u(offset, 5);
}

void print_label_line(uint32_t offset) {
    const CodeLabels* labels = labels_for(offset);
    if (labels == nullptr) return;
    int64_t label = label_at(*labels, offset);
    if (label < 0) return;
    char text[16];
    size_t n = 0;
    uint32_t v = static_cast<uint32_t>(label);
    char digits[10];
    size_t k = 0;
    do digits[k++] = static_cast<char>('0' + v % 10); while ((v /= 10) != 0);
    text[n++] = 'L';
    while (k > 0) text[n++] = digits[--k];
    out_lit("               ");
    if (n < 5) out_spaces(5 - n);
    out_write(text, n);
    out_char('\n');
}

void print_code_end() {
    const CodeLabels* labels = labels_for(0);
    if (labels != nullptr && labels->ended_whole) print_label_line(labels->code_length);
}
