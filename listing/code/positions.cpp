// Code positions as labels in the diff form (see listing/attributes/decode.h).
//
// The labels of one code array are gathered before its listing: offset 0,
// the branch and switch targets and the exception ranges and handlers (the
// positions of the control flow), and every position the nested attributes
// print (line numbers, local variable ranges, frames, type annotations,
// character ranges), which are listed once into dropped output for it. Each
// label is named by a digest of the instructions from it to the next
// line-number row ("Labcd"; a second one of the same digest "Labcd.2"), the
// end of the code "Lend" (listing/attributes/decode.h says more). The
// instruction starts and the labels live in one block for as long as the
// Code attribute is being listed; a block that cannot be obtained leaves the
// positions as plain offsets.
#include <algorithm>

#include "classfile/block.h"
#include "classfile/reader.h"
#include "listing/attributes/decode.h"
#include "listing/text/output.h"
#include "listing/text/text.h"

namespace {

// The last instruction start that is not past `offset`, or nullptr.
const uint32_t* start_at_or_before(const CodeLabels& c, uint32_t offset) {
    const uint32_t* at = std::upper_bound(c.starts, c.starts + c.start_count, offset);
    return at == c.starts ? nullptr : at - 1;
}

// The last label that is not past `offset`, or nullptr.
const LabelRow* label_at_or_before(const CodeLabels& c, uint32_t offset) {
    const LabelRow* at = std::upper_bound(c.labels, c.labels + c.label_count, offset,
                                          [](uint32_t o, const LabelRow& row) { return o < row.offset; });
    return at == c.labels ? nullptr : at - 1;
}

// The label of exactly `offset`, or nullptr.
const LabelRow* label_at(const CodeLabels& c, uint32_t offset) {
    const LabelRow* row = label_at_or_before(c, offset);
    return row != nullptr && row->offset == offset ? row : nullptr;
}

// The labels in force when `offset` lies within the code they label (only
// a style with code labels makes any).
const CodeLabels* labels_for(Listing& lst, uint64_t offset) {
    const CodeLabels* c = lst.code.labels;
    if (c == nullptr || c->labels == nullptr || c->gathering) return nullptr;
    return offset <= c->code_length ? c : nullptr;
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
    const uint32_t* start = start_at_or_before(c, offset);
    if (start == nullptr) return false;
    named = *start;
    return true;
}

// The name of a label into `text` (room for 22 bytes), its length
// returned: "L" and four letters of its digest, "Lend" for the end of the
// code, then ".<k>" for the k-th label of a digest that k - 1 labels before
// it have too.
size_t format_label(char* text, const LabelRow& row) {
    size_t n = 0;
    text[n++] = 'L';
    if (row.major == kEndLabel) {
        text[n++] = 'e', text[n++] = 'n', text[n++] = 'd';
    } else {
        uint32_t v = row.major;
        for (int i = 3; i >= 0; --i, v /= 26) text[n + static_cast<size_t>(i)] = static_cast<char>('a' + v % 26);
        n += 4;
    }
    if (row.minor != 0) {
        text[n++] = '.';
        char digits[10];
        size_t k = 0;
        uint32_t v = row.minor + 1;
        do digits[k++] = static_cast<char>('0' + v % 10);
        while ((v /= 10) != 0);
        while (k > 0) text[n++] = digits[--k];
    }
    return n;
}

// The label, or "<label>+<d>" for a position inside a named instruction.
// Should the instruction have no label (only when gathering ran out of
// room), the nearest label before it serves, and with none a plain number.
void print_labelled(Listing& lst, const CodeLabels& c, uint32_t offset) {
    const LabelRow* row = label_at_or_before(c, offset);
    if (row == nullptr) return out_u(lst.out, offset);
    char text[24];
    out_write(lst.out, text, format_label(text, *row));
    if (row->offset != offset) {
        out_char(lst.out, '+');
        out_u(lst.out, offset - row->offset);
    }
}

}  // namespace

namespace {

// Room for the labels of a code array at first: every position a nested
// attribute prints takes at least one byte of it (a same frame is one byte),
// and no more than this many are expected; a code that names more is
// gathered once more with room for all of them.
constexpr uint64_t kFirstGatheringRoom = 1 << 16;

// A block for `starts` instruction starts and then `rows` label rows, or
// nullptr.
uint32_t* obtain_label_block(uint64_t starts, uint64_t rows) {
    uint64_t bytes = starts * sizeof(uint32_t) + rows * sizeof(LabelRow);
    if (rows > SIZE_MAX / sizeof(LabelRow) || bytes > SIZE_MAX) return nullptr;
    return static_cast<uint32_t*>(obtain_block(static_cast<size_t>(bytes)));
}

}  // namespace

CodeLabels::CodeLabels(Listing& lst, const ClassModel* owner, const uint8_t* code_bytes, uint32_t length,
                       const uint8_t* exceptions, uint32_t exception_count, uint64_t nested_bytes)
    : code_length(length), code(code_bytes), model(owner), listing(lst), enclosing(lst.code.labels) {
    if (!lst.style->code_labels) return;
    active = true;
    lst.code.labels = this;
    const int32_t listed = static_cast<int32_t>(length);  // as the bytecode listing reads the code
    CodeWalk walk;
    walk_code(code, model, listed, walk);
    control_flow = 1 + static_cast<uint64_t>(walk.target_count) + 3 * static_cast<uint64_t>(exception_count);
    room = control_flow + std::min(nested_bytes, kFirstGatheringRoom);
    starts = obtain_label_block(walk.start_count, room);
    if (starts == nullptr) return;
    labels = reinterpret_cast<LabelRow*>(starts + walk.start_count);
    // The targets go to the rows' room first, then become rows.
    uint32_t* targets = reinterpret_cast<uint32_t*>(labels + room) - walk.target_count;
    walk.starts = starts;
    walk.targets = targets;
    walk_code(code, model, listed, walk);
    start_count = walk.start_count;
    ended_whole = walk.ended_whole;
    // Rows are 12 bytes and targets 4, so filling the rows from the front
    // never overtakes the targets still to be read.
    uint64_t row = 0;
    labels[row++] = LabelRow{0, 0, 0};
    for (uint32_t k = 0; k < walk.target_count; ++k) {
        uint32_t target = targets[k];
        labels[row++] = LabelRow{target, 0, 0};
    }
    for (uint32_t k = 0; k < exception_count; ++k) {
        const uint8_t* r = exceptions + 8 * k;
        for (uint32_t f = 0; f < 3; ++f) labels[row++] = LabelRow{u2_at(r + 2 * f), 0, 0};
    }
}

CodeLabels::~CodeLabels() {
    if (!active) return;
    if (gathering) out_drop_end(listing.out, dropped);
    listing.code.labels = enclosing;
    release_block(starts);
}

void CodeLabels::gather_begin() {
    if (labels == nullptr) return;
    gathering = true;
    wanted = control_flow;
    dropped = out_drop_begin(listing.out);
}

bool CodeLabels::gather_end() {
    if (labels == nullptr) return true;
    if (gathering) out_drop_end(listing.out, dropped);
    gathering = false;
    if (wanted > room) {
        // More positions than room: once more with room for all of them, or,
        // when that cannot be had, with what was gathered.
        uint32_t* grown = obtain_label_block(start_count, wanted);
        if (grown != nullptr) {
            std::copy(starts, starts + start_count, grown);
            LabelRow* rows = reinterpret_cast<LabelRow*>(grown + start_count);
            std::copy(labels, labels + control_flow, rows);
            release_block(starts);
            starts = grown;
            labels = rows;
            room = wanted;
            return false;
        }
    }
    uint64_t kept = 0;
    const uint64_t gathered = std::min(wanted, room);
    for (uint64_t i = 0; i < gathered; ++i) {
        uint32_t named;
        if (named_offset(*this, labels[i].offset, named)) labels[kept++] = LabelRow{named, labels[i].major, 0};
    }
    std::sort(labels, labels + kept, [](const LabelRow& a, const LabelRow& b) { return a.offset < b.offset; });
    // One row per offset, marked (in `minor`) when a line-number row starts
    // there.
    label_count = 0;
    for (uint64_t i = 0; i < kept; ++i) {
        bool line = labels[i].major == kLineRow;
        if (label_count > 0 && labels[label_count - 1].offset == labels[i].offset) {
            labels[label_count - 1].minor |= line;
            continue;
        }
        labels[label_count++] = LabelRow{labels[i].offset, 0, line};
    }
    name_labels();
    return true;
}

namespace {

// A label's digest covers at most this many instructions.
constexpr uint32_t kDigestedInstructions = 32;
// Digests are kept to four letters.
constexpr uint32_t kDigestNames = 26 * 26 * 26 * 26;

}  // namespace

void CodeLabels::name_labels() {
    // From the last label back: each is named by the digest of the
    // instructions from it to the next line-number row (at most
    // kDigestedInstructions of them), so that nothing inserted on another
    // source line, and no label added or removed, renames it.
    uint32_t next_line = code_length;
    for (uint32_t i = label_count; i-- > 0;) {
        LabelRow& row = labels[i];
        bool line = row.minor != 0;
        row.minor = 0;
        if (row.offset >= code_length) {
            row.major = kEndLabel;
        } else {
            const uint32_t* from = std::lower_bound(starts, starts + start_count, row.offset);
            const uint32_t* to = std::lower_bound(from, static_cast<const uint32_t*>(starts + start_count), next_line);
            if (static_cast<size_t>(to - from) > kDigestedInstructions) to = from + kDigestedInstructions;
            uint32_t end = to != starts + start_count ? *to : code_length;
            row.major = digest_instructions(code, model, from, to, end) % kDigestNames;
        }
        if (line) next_line = row.offset;
    }
    // Labels of the same digest are told apart by their order: the k-th one
    // is "<name>.<k>". The ranks are found by sorting (digest, place); should
    // the room for that not be had, every label is numbered by its place.
    uint64_t* order = static_cast<uint64_t*>(obtain_block(static_cast<size_t>(label_count) * sizeof(uint64_t) + 1));
    if (order == nullptr) {
        for (uint32_t i = 0; i < label_count; ++i) labels[i].minor = i;
        return;
    }
    for (uint32_t i = 0; i < label_count; ++i) order[i] = static_cast<uint64_t>(labels[i].major) << 32 | i;
    std::sort(order, order + label_count);
    for (uint32_t k = 1; k < label_count; ++k) {
        LabelRow& row = labels[static_cast<uint32_t>(order[k])];
        const LabelRow& before = labels[static_cast<uint32_t>(order[k - 1])];
        if (row.major == before.major) row.minor = before.minor + 1;
    }
    release_block(order);
}

bool gathering_positions(Listing& lst) { return lst.code.labels != nullptr && lst.code.labels->gathering; }

void print_code_position(Listing& lst, uint64_t offset) {
    if (lst.code.labels != nullptr && lst.code.labels->gathering) {
        CodeLabels& c = *lst.code.labels;
        if (offset > c.code_length) return;
        if (c.wanted < c.room)
            c.labels[c.wanted] = LabelRow{static_cast<uint32_t>(offset), c.gathering_lines ? kLineRow : 1u, 0};
        ++c.wanted;
        return;
    }
    if (const CodeLabels* labels = labels_for(lst, offset))
        return print_labelled(lst, *labels, static_cast<uint32_t>(offset));
    // An offset within 32 bits (every one a u4 length can name) goes out as
    // digits straight into the buffer.
    if (offset <= UINT32_MAX) return out_u(lst.out, static_cast<uint32_t>(offset));
    out_str(lst.out, long_to_decimal(lst, static_cast<int64_t>(offset)));
}

void print_switch_target(Listing& lst, int32_t offset) {
    if (offset >= 0) {
        if (const CodeLabels* labels = labels_for(lst, static_cast<uint32_t>(offset)))
            return print_labelled(lst, *labels, static_cast<uint32_t>(offset));
    }
    out_i(lst.out, offset);
}

bool CodeLabels::labels_instruction(uint32_t offset) const {
    if (labels == nullptr || offset >= code_length || !std::binary_search(starts, starts + start_count, offset))
        return false;
    return label_at(*this, offset) != nullptr;
}

namespace {

// A line step into `text` (room for 7 bytes), its length returned: "+0" for
// the first row (before < 0), else "+<d>" or "-<d>".
size_t format_line_step(char* text, int64_t before, uint32_t line) {
    int64_t step = before < 0 ? 0 : static_cast<int64_t>(line) - before;
    uint32_t size = static_cast<uint32_t>(step < 0 ? -step : step);
    size_t n = 0;
    text[n++] = step < 0 ? '-' : '+';
    char digits[10];
    size_t k = 0;
    do digits[k++] = static_cast<char>('0' + size % 10);
    while ((size /= 10) != 0);
    while (k > 0) text[n++] = digits[--k];
    return n;
}

}  // namespace

void print_line_step(Listing& lst, int64_t before, uint32_t line) {
    char text[8];
    out_write(lst.out, text, format_line_step(text, before, line));
}

void print_instruction_margin(Listing& lst, uint32_t offset) {
    CodeLabels* labels = lst.code.labels;
    if (labels_for(lst, offset) == nullptr) {
        out_lit(lst.out, "               ");
        return out_u(lst.out, offset, 5);
    }
    // Assembled here and right-aligned: the step, a space, the label.
    char text[48];
    size_t n = 0;
    if (labels->next_line_row < labels->line_row_count &&
        u2_at(labels->line_rows + 4 * labels->next_line_row) == offset) {
        uint32_t line = u2_at(labels->line_rows + 4 * labels->next_line_row + 2);
        n = format_line_step(text, labels->last_line, line);
        text[n++] = ' ';
        labels->last_line = line;
        ++labels->next_line_row;
    }
    if (const LabelRow* row = label_at(*labels, offset)) n += format_label(text + n, *row);
    if (n < 20) out_spaces(lst.out, 20 - n);
    out_write(lst.out, text, n);
}
