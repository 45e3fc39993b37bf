// What the attribute decoders share: pool references, the nesting bound, and
// the one table of decoders by name; their lines open through the line
// printer (listing/text/lines.h).
//
// A decoder prints the whole body of its attribute under the header line
// that print_attribute has printed. It reads the attribute through its view
// (listing/attributes/layouts.h), which checks the whole layout against the
// attribute's `length`, and prints print_raw_attribute instead when the
// layout does not fit. Pool indexes go through pool_entry_at (outside
// the pool: slot 0), texts through shown_text; nothing is read through an
// entry of another kind than the layout names.
#pragma once

#include <cstdint>
#include <span>

#include "classfile/model.h"
#include "listing/attributes/layouts.h"
#include "listing/listing.h"
#include "listing/text/output.h"

// "#%u=%s": a pool index and the text of the entry it names, whatever the
// index ("#0=(null)").
void print_reference(Listing& lst, const ClassModel* model, uint32_t index);
// "#%u", then "=%s" with the entry text unless the index is 0.
void print_optional_reference(Listing& lst, const ClassModel* model, uint32_t index);

// One row of LocalVariableTable or LocalVariableTypeTable, numbered
// `number`, without its line end: "Pc=a-b, Name=#N=text,
// <type_label>=#N=text, Index=n".
void print_local_variable_row(Listing& lst, const ClassModel* model, const char* indent, uint32_t number,
                              const LocalVariableRow& row, const char* type_label);

// Attributes inside attributes (Code in Code; in krelx also the attributes of
// record components) are decoded this many levels deep; one with this many
// decoded attributes around it is dumped raw, so the recursion stays bounded
// whatever the file holds.
constexpr int kAttributeNestingLimit = 16;
// True when the attribute about to be decoded has kAttributeNestingLimit
// decoded attributes around it: it is then dumped instead.
bool nesting_full(Listing& lst);
// Held while an attribute prints the attributes nested in it.
struct NestingLevel {
    explicit NestingLevel(Listing& lst) : depth(lst.line.attribute_depth) { ++depth; }
    ~NestingLevel() { --depth; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
    int& depth;
};

// Code positions. In the normal listing a position is its offset. In the
// diff form every position that the code or its attributes name (offset 0,
// branch and switch targets, the exception table, line-number rows, local
// variable ranges, frames, the end of the code, ...) is a label named by
// what follows it, not by where it stands: "L" and four letters of a digest
// of the instructions from the position up to the next line-number row (at
// most 32 of them; opcodes and locals, and what pool operands name rather
// than their indexes; branch offsets and constants' values are left out,
// every push of a constant being one kind of instruction), "Lend" for
// the end of the code. The k-th label of a method with a digest that labels
// before it have too is "<name>.<k>". So no label is renamed by anything
// inserted on another source line, nor by a branch target added, removed or
// promoted from another kind of position; an instruction inserted renames
// only the labels before it on its own source line.
//
// A label stands in the margin of the instruction it names, where the
// normal listing has the offset, and no other instruction line shows a
// position; "Lend" stands on no line. When a Code attribute's line table
// can be shown whole there (put_lines_in_margin in decoders.cpp), each row's
// line step stands in the same margin, before the label. A "wide " and the
// instruction it widens are one instruction. A
// position that falls inside an instruction is "<label>+<d>", d bytes after
// the start of the instruction (which is then named). A position past the
// end of the code is its number, as in the normal listing.
//
// The positions are gathered before the code is listed: the branch and
// switch targets, the exception table, and whatever the nested attributes
// print (they are listed once into dropped output for that). Held by the Code
// decoder while it lists its code and the attributes nested in it; outside a
// Code attribute every position is its number.
struct CodeWalk {
    uint32_t* starts = nullptr;  // instruction starts, ascending
    uint32_t start_count = 0;
    uint32_t* targets = nullptr;  // branch and switch targets, in listing order
    uint32_t target_count = 0;
    bool ended_whole = false;  // the last instruction ends at the code length
};
// Walks the code with the decoder that disassemble_code lists it with
// (next_instruction, listing/code/instruction.h), so it meets the same
// instructions and stops where the listing stops; an array left nullptr is
// only counted. Defined in bytecode.cpp.
void walk_code(const uint8_t* code, const ClassModel* model, int32_t length, CodeWalk& walk);
// The digest of the instructions that start at `starts` up to `end_start`
// (instruction starts, ascending), the last one ending at `code_end`.
// Defined in bytecode.cpp.
uint32_t digest_instructions(const uint8_t* code, const ClassModel* model, const uint32_t* starts,
                             const uint32_t* end_start, uint32_t code_end);

// One label: its offset and its name, the digest `major` (kEndLabel: the
// end of the code) and `minor`, the number of labels before it with the same
// digest. While gathering, `major` is 0 for a position the control flow
// names, kLineRow for the start of a line-number row and 1 for any other.
struct LabelRow {
    uint32_t offset;
    uint32_t major;
    uint32_t minor;
};

constexpr uint32_t kLineRow = 2;
constexpr uint32_t kEndLabel = UINT32_MAX;

struct CodeLabels {
    CodeLabels(Listing& lst, const ClassModel* model, const uint8_t* code, uint32_t code_length,
               const uint8_t* exceptions, uint32_t exception_count, uint64_t nested_bytes);
    ~CodeLabels();
    CodeLabels(const CodeLabels&) = delete;
    CodeLabels& operator=(const CodeLabels&) = delete;
    // The diff form: true from the constructor to the destructor.
    bool active = false;
    // Between these two the nested attributes are listed into dropped
    // output, and the positions they print are gathered; then the labels
    // are named. gather_end returns false when the positions did not fit and
    // room for all of them was made: the nested attributes are then listed
    // once more between the two.
    void gather_begin();
    bool gather_end();
    void name_labels();

    uint32_t code_length = 0;
    const uint8_t* code;
    const ClassModel* model;
    uint32_t* starts = nullptr;  // instruction starts, ascending; the block
    uint32_t start_count = 0;
    bool ended_whole = false;
    LabelRow* labels = nullptr;  // by offset, once named; after the starts
    uint32_t label_count = 0;
    uint64_t control_flow = 0;  // the first rows: offset 0, targets, exception table
    uint64_t wanted = 0;        // rows the positions gathered so far take; those past `room` are not kept
    uint64_t room = 0;          // rows `labels` has room for
    bool gathering = false;
    bool gathering_lines = false;  // the positions gathered are line-number rows
    // True when an instruction starts at `offset` and has a label.
    bool labels_instruction(uint32_t offset) const;
    // The rows (u2 pc, u2 line) of the LineNumberTable shown in the margin
    // of the instructions, or nullptr; the next one to show, and the line
    // of the one shown last (-1 before the first).
    const uint8_t* line_rows = nullptr;
    uint32_t line_row_count = 0;
    uint32_t next_line_row = 0;
    int64_t last_line = -1;
    DroppedOutput dropped{};
    Listing& listing;
    CodeLabels* enclosing;
};
// True while a Code attribute's nested attributes are listed only to gather
// their positions: a Code attribute nested in them then prints nothing.
bool gathering_positions(Listing& lst);
// A position named by a branch, a table or an attribute.
void print_code_position(Listing& lst, uint64_t offset);
// A switch target, shown as a signed number outside the code.
void print_switch_target(Listing& lst, int32_t offset);
// The margin of an instruction line, before the four spaces and the
// mnemonic: 15 spaces and the offset in 5 columns; in the diff form the
// line step that starts there, if the line numbers are shown in the margin,
// and the label of the instruction, if it has one, right-aligned in the 20
// columns ("            +1 Labcd"), or 20 spaces.
void print_instruction_margin(Listing& lst, uint32_t offset);
// A line number of the diff form, as a step from the one before it ("+1",
// "-2"); the first (before < 0) is "+0".
void print_line_step(Listing& lst, int64_t before, uint32_t line);

// One row of the decoder table: an attribute name (exact, case-sensitive)
// and its decoder. `extended_only`: decoded only in krelx's listing.
struct DecoderRow {
    const char* name;
    AttributeDecoder decode;
    bool extended_only;
};
// The decoder table, the one list of the attributes the listing decodes
// (find_decoder reads it): the rows of each group file, listed by
// decoders.cpp. Each name stands in it once.
using DecoderGroup = std::span<const DecoderRow> (*)();
std::span<const DecoderGroup> decoder_groups();

// The decoders, one file per group (listing/attributes/<group>.cpp), each
// file with its own rows of the decoder table; decoders.cpp holds the
// classic seven and BootstrapMethods, and lists the groups. A decoder is a
// function and a row in its group's file.
std::span<const DecoderRow> frame_decoders();       // frames.cpp
std::span<const DecoderRow> annotation_decoders();  // annotations.cpp
std::span<const DecoderRow> signature_decoders();   // signatures.cpp
std::span<const DecoderRow> module_decoders();      // module.cpp
std::span<const DecoderRow> reference_decoders();   // references.cpp

// Shared by the rows of module.cpp and references.cpp (defined in
// references.cpp).
// An attribute that is one u2 pool index (NestHost, ModuleMainClass,
// ModuleTarget, SourceID, CompilationID): "#N=text" on one line.
void decode_one_reference(Listing& lst, const ClassModel* model, const AttributeRecord* attribute, const char* indent);
// A u2 count and that many u2 pool indexes (NestMembers,
// PermittedSubclasses, ModulePackages): "%3u) #N=text" per index.
void decode_reference_list(Listing& lst, const ClassModel* model, const AttributeRecord* attribute, const char* indent);
