// The one output path of the listing.
//
// Every printer writes through these functions into one fixed buffer that is
// handed to standard output in large blocks, so memory never grows with the
// length of the listing. Tests can capture the same bytes into a string, and
// the fuzzer can discard them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

struct OutputBuffer {
    static constexpr size_t kCapacity = 1 << 17;
    char bytes[kCapacity];
    size_t used = 0;
};
// One per thread: listings on different threads share nothing they write.
extern thread_local OutputBuffer g_out;

// Hands everything buffered so far to the current target.
void out_flush();

// Hands what is buffered and then n more bytes to the target, without
// copying the n bytes into the buffer; for long texts.
void out_write_through(const char* p, size_t n);

// Texts at least this long bypass the buffer.
constexpr size_t kWriteThrough = OutputBuffer::kCapacity / 4;

inline void out_write(const char* p, size_t n) {
    if (n > OutputBuffer::kCapacity - g_out.used) {
        if (n >= kWriteThrough) return out_write_through(p, n);
        out_flush();
    }
    std::memcpy(g_out.bytes + g_out.used, p, n);
    g_out.used += n;
}

inline void out_char(char c) {
    if (g_out.used == OutputBuffer::kCapacity) out_flush();
    g_out.bytes[g_out.used++] = c;
}

// A string literal, length known at compile time.
template <size_t N>
inline void out_lit(const char (&s)[N]) {
    out_write(s, N - 1);
}

// NUL-terminated bytes as they stand; nullptr prints "(null)", as "%s" does.
void out_str(const char* s);

// "%u", and "%3u"/"%4u"/"%5u" when width > 0 (right-aligned, never cut).
void out_u(uint32_t v, int width = 0);
// "%d" / "%i".
void out_i(int32_t v);
// "%02X" and "%08X".
void out_hex2(uint8_t v);
void out_hex8(uint32_t v);
// "%g" with C's default precision.
void out_g(double v);

// The same n spaces, for indents and padding.
void out_spaces(size_t n);

// Where the output goes. Standard output is the default.
void out_to_discard();
// Starts collecting the output in memory; out_capture_end returns it and
// returns to standard output.
void out_capture_begin();
std::string out_capture_end();
// The same, collecting into `storage` (emptied first, its capacity kept):
// a thread that lists many classes hands the same storage round instead of
// growing a new one each time.
void out_capture_begin(std::string storage);
// A capture that asks before it grows, so that whoever collects listings
// can hold their bytes to a budget. Before the collected bytes outgrow the
// storage's capacity, `grow` is called with that capacity and the size they
// need. It returns a new capacity of at least `needed`, which the storage is
// given, or 0 when the collected bytes may go to standard output now: they
// are written there at once, and the rest of the listing follows them
// directly (out_capture_end then returns the emptied storage).
struct CaptureGrowth {
    size_t (*grow)(void* context, size_t capacity, size_t needed);
    void* context;
};
void out_capture_begin(std::string storage, CaptureGrowth growth);
// Output dropped for a while: what is written between out_drop_begin and
// out_drop_end goes nowhere, and what was written before it still goes to
// the target. The diff form lists a Code attribute's nested attributes this
// way once to learn the code positions they name. Drops may nest.
struct DroppedOutput {
    int target;
    size_t mark;
};
DroppedOutput out_drop_begin();
void out_drop_end(const DroppedOutput& before);
// True once a write to standard output has failed (the rest is dropped).
bool out_failed();
