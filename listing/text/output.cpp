#include "listing/text/output.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/platform.h"

namespace {

// Standard output failed once: the rest of the process's listing is dropped.
std::atomic<bool> g_failed{false};

// Once a write has failed, the rest of the listing has nowhere to go.
void write_stdout(const char* p, size_t n, const char* q = nullptr, size_t m = 0) {
    if (!g_failed.load(std::memory_order_relaxed) && !stdout_write(p, n, q, m)) g_failed = true;
}

void capture(Output& out, const char* p, size_t n, const char* q = nullptr, size_t m = 0) {
    out.captured.append(p, n);
    if (m > 0) out.captured.append(q, m);
}

// Writes go to the Output's own buffer again.
void to_own_buffer(Output& out) {
    out.bytes = out.own.get();
    out.capacity = Output::kCapacity;
    out.used = 0;
}

// The collecting block grown to hold `more` bytes beyond those it has, as
// the growth allows; or, when the growth says so, its bytes written to
// standard output, which takes the rest of the listing (the block is kept,
// emptied, for out_collect_end to return).
void make_room(Output& out, size_t more) {
    size_t needed = out.used + more;
    size_t capacity = out.growth.grow != nullptr ? out.growth.grow(out.growth.context, out.capacity, needed)
                                                 : std::max(needed, 2 * out.capacity);
    if (capacity == 0) {
        write_stdout(out.bytes, out.used);
        out.target = OutputTarget::Stdout;
        to_own_buffer(out);
        return;
    }
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (out.used > 0) std::memcpy(grown.get(), out.bytes, out.used);
    out.collected.bytes = std::move(grown);
    out.collected.capacity = capacity;
    out.bytes = out.collected.bytes.get();
    out.capacity = capacity;
}

}  // namespace

void out_flush(Output& out) {
    switch (out.target) {
        case OutputTarget::Stdout: write_stdout(out.bytes, out.used); break;
        case OutputTarget::Capture: capture(out, out.bytes, out.used); break;
        case OutputTarget::Collect:
            // The bytes are where they belong; only room is wanted.
            if (out.capacity - out.used < Output::kCapacity / 2) make_room(out, Output::kCapacity / 2);
            return;
        case OutputTarget::Discard: break;
        case OutputTarget::Drop: out.used = out.drop_mark; return;
    }
    out.used = 0;
}

void out_write_through(Output& out, const char* p, size_t n) {
    if (out.target == OutputTarget::Collect) {
        if (out.capacity - out.used < n) make_room(out, n + Output::kCapacity / 2);
        if (out.target == OutputTarget::Collect) {
            std::memcpy(out.bytes + out.used, p, n);
            out.used += n;
            return;
        }
    }
    switch (out.target) {
        case OutputTarget::Stdout: write_stdout(out.bytes, out.used, p, n); break;
        case OutputTarget::Capture: capture(out, out.bytes, out.used, p, n); break;
        case OutputTarget::Collect:
        case OutputTarget::Discard: break;
        case OutputTarget::Drop: out.used = out.drop_mark; return;
    }
    out.used = 0;
}

void out_str(Output& out, const char* s) {
    if (s == nullptr) s = "(null)";
    out_write(out, s, std::strlen(s));
}

namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The number of decimal digits of v.
size_t decimal_digits(uint32_t v) {
    static constexpr uint32_t kPowers[] = {10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    size_t n = 1;
    for (uint32_t power : kPowers) {
        if (v < power) break;
        ++n;
    }
    return n;
}

constexpr char kSpaces[] = "                                                                ";
// Padding of up to this many spaces goes out with the digits, in one fixed
// store of spaces that the digits then overwrite.
constexpr size_t kShortPad = 16;
// A run of up to this many spaces goes out in one fixed store (out_spaces).
constexpr size_t kShortSpaces = 32;

constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

namespace {

// The n digits of v written back from `end`, two at a time.
inline void put_digits(char* end, uint32_t v) {
    char* p = end;
    while (v >= 100) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * v, 2);
    } else {
        *--p = static_cast<char>('0' + v);
    }
}

// out_u when the padding is long or the buffer short of room: kept out of
// line (where the compiler takes the hint), so that the common path saves
// no registers.
#if defined(__GNUC__)
[[gnu::noinline]]
#endif
void out_u_rarely(Output& out, uint32_t v, size_t pad, size_t n) {
    out_spaces(out, pad);
    if (n > out.capacity - out.used) out_flush(out);
    put_digits(out.bytes + out.used + n, v);
    out.used += n;
}

}  // namespace

void out_u(Output& out, uint32_t v, int width) {
    // The padding and the digits go straight into the buffer.
    size_t n = decimal_digits(v);
    size_t pad = width > 0 && static_cast<size_t>(width) > n ? static_cast<size_t>(width) - n : 0;
    if (pad > kShortPad || kShortPad + n > out.capacity - out.used) return out_u_rarely(out, v, pad, n);
    char* d = out.bytes + out.used;
    std::memcpy(d, kSpaces, kShortPad);  // the padding, in one fixed store
    put_digits(d + pad + n, v);
    out.used += pad + n;
}

void out_i(Output& out, int32_t v) {
    if (v < 0) {
        out_char(out, '-');
        out_u(out, 0u - static_cast<uint32_t>(v));
    } else {
        out_u(out, static_cast<uint32_t>(v));
    }
}

void out_hex2(Output& out, uint8_t v) {
    char s[2] = {kHex[v >> 4], kHex[v & 15]};
    out_write(out, s, 2);
}

void out_hex4(Output& out, uint16_t v) {
    char s[4] = {kHex[v >> 12], kHex[(v >> 8) & 15], kHex[(v >> 4) & 15], kHex[v & 15]};
    out_write(out, s, 4);
}

void out_hex8(Output& out, uint32_t v) {
    char s[8];
    for (int i = 7; i >= 0; --i, v >>= 4) s[i] = kHex[v & 15];
    out_write(out, s, 8);
}

void out_g(Output& out, double v) {
    char s[64];
    int n = std::snprintf(s, sizeof s, "%g", v);
    if (n > 0) out_write(out, s, static_cast<size_t>(n));
}

void out_spaces(Output& out, size_t n) {
    // A short run (a margin, a row's indent) goes out in one fixed store of
    // spaces, of which the first n count; the bytes after them are free room.
    if (n <= kShortSpaces && kShortSpaces <= out.capacity - out.used) {
        std::memcpy(out.bytes + out.used, kSpaces, kShortSpaces);
        out.used += n;
        return;
    }
    while (n > 0) {
        size_t k = n < sizeof kSpaces - 1 ? n : sizeof kSpaces - 1;
        out_write(out, kSpaces, k);
        n -= k;
    }
}

void out_to_discard(Output& out) {
    out_flush(out);
    out.target = OutputTarget::Discard;
}

void out_capture_begin(Output& out) {
    out_flush(out);
    out.captured.clear();
    out.target = OutputTarget::Capture;
}

std::string out_capture_end(Output& out) {
    out_flush(out);
    out.target = OutputTarget::Stdout;
    std::string s;
    s.swap(out.captured);
    return s;
}

void out_collect_begin(Output& out, TextBlock block, CaptureGrowth growth) {
    out_flush(out);
    out.collected = std::move(block);
    out.collected.size = 0;
    out.growth = growth;
    out.target = OutputTarget::Collect;
    out.bytes = out.collected.bytes.get();
    out.capacity = out.collected.capacity;
    out.used = 0;
    if (out.capacity < Output::kCapacity / 2) make_room(out, Output::kCapacity / 2);
}

TextBlock out_collect_end(Output& out) {
    if (out.target == OutputTarget::Collect) {
        out.collected.size = out.used;
    } else {
        // It turned to standard output while it grew.
        out_flush(out);
        out.collected.size = 0;
    }
    out.target = OutputTarget::Stdout;
    out.growth = {nullptr, nullptr};
    to_own_buffer(out);
    TextBlock block = std::move(out.collected);
    out.collected = TextBlock{};
    return block;
}

DroppedOutput out_drop_begin(Output& out) {
    // Flushed before the target is noted: a collection may turn to standard
    // output in the flush.
    if (out.target != OutputTarget::Drop && out.capacity - out.used < Output::kCapacity / 2) out_flush(out);
    DroppedOutput before{out.target, out.drop_mark};
    if (out.target != OutputTarget::Drop) {
        out.drop_mark = out.used;
        out.target = OutputTarget::Drop;
    }
    return before;
}

void out_drop_end(Output& out, const DroppedOutput& before) {
    out.used = out.drop_mark;
    out.target = before.target;
    out.drop_mark = before.mark;
}

bool out_failed() { return g_failed.load(); }
