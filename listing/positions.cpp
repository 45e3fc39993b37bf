// Code positions as labels in the diff form (see listing/decode.h).
//
// The labels of one code array are gathered before its listing: offset 0,
// the branch and switch targets, the exception ranges and handlers. Each is
// numbered by its first use, so an instruction inserted in the code renames
// no label unless it brings a new target before others. The rows live in one
// block for as long as the Code attribute is being listed; a block that
// cannot be obtained leaves the positions as plain offsets.
#include <algorithm>

#include "classfile/block.h"
#include "classfile/reader.h"
#include "listing/decode.h"
#include "listing/output.h"
#include "listing/text.h"

namespace {

// The labels of the code being listed on this thread, or nullptr.
thread_local const CodeLabels* g_labels = nullptr;

// The label at or before `offset`: the last row whose offset is not past it.
// Offset 0 always has a row, so there is one.
const LabelRow& label_before(const CodeLabels& labels, uint32_t offset) {
    const LabelRow* begin = labels.rows;
    const LabelRow* end = begin + labels.count;
    const LabelRow* at =
        std::upper_bound(begin, end, offset, [](uint32_t o, const LabelRow& row) { return o < row.offset; });
    return at[-1];
}

// The labels in force when `offset` lies within the code they label.
const CodeLabels* labels_for(uint64_t offset) {
    if (!diff_form || g_labels == nullptr || g_labels->rows == nullptr) return nullptr;
    return offset <= g_labels->code_length ? g_labels : nullptr;
}

// "L<n>" or "L<n>+<d>" (`with_label`), or "+<d>", into `text`; returns its
// length.
size_t format_position(char* text, const CodeLabels& labels, uint32_t offset, bool with_label) {
    const LabelRow& row = label_before(labels, offset);
    size_t n = 0;
    auto number = [&](uint32_t v) {
        char digits[10];
        size_t k = 0;
        do digits[k++] = static_cast<char>('0' + v % 10); while ((v /= 10) != 0);
        while (k > 0) text[n++] = digits[--k];
    };
    if (with_label || row.offset == offset) {
        text[n++] = 'L';
        number(row.number);
    }
    if (row.offset != offset) {
        text[n++] = '+';
        number(offset - row.offset);
    }
    return n;
}

}  // namespace

CodeLabels::CodeLabels(const ClassModel* model, const uint8_t* code, uint32_t length, const uint8_t* exceptions,
                       uint32_t exception_count)
    : code_length(length), enclosing(g_labels) {
    if (!diff_form) return;
    active = true;
    g_labels = this;
    int32_t listed = static_cast<int32_t>(length);  // as the bytecode listing reads the code
    uint32_t branches = code_branch_targets(code, model, listed, nullptr);
    uint64_t total = 1 + static_cast<uint64_t>(branches) + 3 * static_cast<uint64_t>(exception_count);
    // The rows, then the offsets of every use in order.
    rows = static_cast<LabelRow*>(obtain_block(total * (sizeof(LabelRow) + sizeof(uint32_t))));
    if (rows == nullptr) return;
    uint32_t* offsets = reinterpret_cast<uint32_t*>(rows + total);
    offsets[0] = 0;
    code_branch_targets(code, model, listed, offsets + 1);
    for (uint32_t k = 0; k < exception_count; ++k) {
        const uint8_t* r = exceptions + 8 * k;
        for (uint32_t f = 0; f < 3; ++f) offsets[1 + branches + 3 * k + f] = u2_at(r + 2 * f);
    }
    // Each use numbered by its place in that order.
    for (uint64_t i = 0; i < total; ++i) rows[i] = LabelRow{offsets[i], static_cast<uint32_t>(i)};
    // Then one row per offset within the code (an offset past it is shown as
    // its number), keeping its first use.
    std::stable_sort(rows, rows + total,
                     [](const LabelRow& a, const LabelRow& b) { return a.offset < b.offset; });
    uint64_t kept = 0;
    for (uint64_t i = 0; i < total; ++i) {
        if (rows[i].offset > length) continue;
        if (kept > 0 && rows[kept - 1].offset == rows[i].offset) continue;
        rows[kept++] = rows[i];
    }
    count = static_cast<uint32_t>(kept);
    // Label numbers are the ranks of the first uses.
    std::sort(rows, rows + count, [](const LabelRow& a, const LabelRow& b) { return a.number < b.number; });
    for (uint32_t i = 0; i < count; ++i) rows[i].number = i;
    std::sort(rows, rows + count, [](const LabelRow& a, const LabelRow& b) { return a.offset < b.offset; });
}

CodeLabels::~CodeLabels() {
    if (!active) return;
    g_labels = enclosing;
    release_block(rows);
}

void print_code_position(uint64_t offset) {
    if (const CodeLabels* labels = labels_for(offset)) {
        char text[24];
        return out_write(text, format_position(text, *labels, static_cast<uint32_t>(offset), true));
    }
    out_str(long_to_decimal(static_cast<int64_t>(offset)));
}

void print_switch_target(int32_t offset) {
    if (offset >= 0) {
        if (const CodeLabels* labels = labels_for(static_cast<uint32_t>(offset))) {
            char text[24];
            return out_write(text, format_position(text, *labels, static_cast<uint32_t>(offset), true));
        }
    }
    out_i(offset);
}

void print_instruction_position(uint32_t offset) {
    if (const CodeLabels* labels = labels_for(offset)) {
        char text[24];
        size_t n = format_position(text, *labels, offset, false);
        if (n < 5) out_spaces(5 - n);
        return out_write(text, n);
    }
    out_u(offset, 5);
}
