// The one output path of the listing.
//
// Every printer writes through these functions into the buffer of its
// listing's Output: its own fixed buffer, handed to its target in large
// blocks, so memory never grows with the length of the listing; or, for an
// archive worker that lists for the thread that writes, the block that
// collects the listing itself, so that its bytes are written once. The
// target is standard output, a string in memory (tests), a collecting block
// (archive workers), or nowhere (the fuzzer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

enum class OutputTarget : uint8_t {
    Stdout,
    Capture,  // collected in Output::captured
    Collect,  // written straight into the block out_collect_begin gave
    Discard,
    Drop,  // for a while, see out_drop_begin
};

// A collection that asks before it grows, so that whoever collects listings
// can hold their bytes to a budget. Before the collected bytes outgrow the
// block's capacity, `grow` is called with that capacity and the size they
// need. It returns a new capacity of at least `needed`, which the block is
// given, or 0 when the collected bytes may go to standard output now: they
// are written there at once, and the rest of the listing follows them
// directly (out_collect_end then returns the block emptied).
struct CaptureGrowth {
    size_t (*grow)(void* context, size_t capacity, size_t needed);
    void* context;
};

// The bytes of one collected listing: `size` of `capacity` bytes are used.
struct TextBlock {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
    size_t capacity = 0;
};

struct Output {
    static constexpr size_t kCapacity = 1 << 17;

    explicit Output(OutputTarget where = OutputTarget::Stdout) : target(where) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // On the heap: a listing may run on a thread with a small stack.
    std::unique_ptr<char[]> own{new char[kCapacity]};
    // The buffer written into: `own`, or the collecting block's bytes. After
    // a flush at least kCapacity / 2 bytes of it are free.
    char* bytes = own.get();
    size_t capacity = kCapacity;
    size_t used = 0;
    OutputTarget target;
    std::string captured;
    // While collecting: the block, whose bytes are `bytes`; its size is
    // `used`, its capacity `capacity`.
    TextBlock collected;
    // Asked before the collecting block grows; none by default.
    CaptureGrowth growth{nullptr, nullptr};
    // While dropping: the bytes of the buffer before this mark are kept for
    // the target, everything after it is dropped. At least half the buffer's
    // capacity is free after the mark, so a write that does not go through
    // always fits after it.
    size_t drop_mark = 0;
};

// Hands everything buffered so far to the target.
void out_flush(Output& out);

// Hands what is buffered and then n more bytes to the target, without
// copying the n bytes into the buffer; for long texts.
void out_write_through(Output& out, const char* p, size_t n);

// Texts at least this long bypass the buffer.
constexpr size_t kWriteThrough = Output::kCapacity / 4;

inline void out_write(Output& out, const char* p, size_t n) {
    if (n > out.capacity - out.used) {
        if (n >= kWriteThrough) return out_write_through(out, p, n);
        out_flush(out);
    }
    std::memcpy(out.bytes + out.used, p, n);
    out.used += n;
}

inline void out_char(Output& out, char c) {
    if (out.used == out.capacity) out_flush(out);
    out.bytes[out.used++] = c;
}

// A string literal, length known at compile time.
template <size_t N>
inline void out_lit(Output& out, const char (&s)[N]) {
    out_write(out, s, N - 1);
}

// NUL-terminated bytes as they stand; nullptr prints "(null)", as "%s" does.
void out_str(Output& out, const char* s);

// "%u", and "%3u"/"%4u"/"%5u" when width > 0 (right-aligned, never cut).
void out_u(Output& out, uint32_t v, int width = 0);
// "%d" / "%i".
void out_i(Output& out, int32_t v);
// "%02X", "%04X" and "%08X".
void out_hex2(Output& out, uint8_t v);
void out_hex4(Output& out, uint16_t v);
void out_hex8(Output& out, uint32_t v);
// "%g" with C's default precision.
void out_g(Output& out, double v);

// The same n spaces, for indents and padding.
void out_spaces(Output& out, size_t n);

// From now on the output goes nowhere.
void out_to_discard(Output& out);
// Starts collecting the output in memory; out_capture_end returns it and
// returns to standard output.
void out_capture_begin(Output& out);
std::string out_capture_end(Output& out);
// Starts collecting the output straight into `block` (emptied first, its
// capacity kept: a thread that lists many classes hands the same blocks
// round instead of growing new ones), asking before it grows (see
// CaptureGrowth); out_collect_end returns it and returns to standard output.
void out_collect_begin(Output& out, TextBlock block, CaptureGrowth growth);
TextBlock out_collect_end(Output& out);
// Output dropped for a while: what is written between out_drop_begin and
// out_drop_end goes nowhere, and what was written before it still goes to
// the target. The diff form lists a Code attribute's nested attributes this
// way once to learn the code positions they name. Drops may nest.
struct DroppedOutput {
    OutputTarget target;
    size_t mark;
};
DroppedOutput out_drop_begin(Output& out);
void out_drop_end(Output& out, const DroppedOutput& before);

// True once a write to standard output has failed (the rest is dropped).
// Standard output is one for the whole process, and so is this flag.
bool out_failed();
