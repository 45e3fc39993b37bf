#include "listing/text/output.h"

#include <atomic>
#include <cstdio>

#include "platform/platform.h"

thread_local OutputBuffer g_out;

namespace {

enum class Target { Stdout, Capture, Discard, Drop };
// Where this thread's listing goes. Standard output itself is shared: a
// thread that lists for others hands its bytes to the one that writes.
thread_local Target g_target = Target::Stdout;
thread_local std::string g_captured;
thread_local CaptureGrowth g_growth{nullptr, nullptr};
// While dropping: the bytes of the buffer before this mark are kept for the
// target, everything after it is dropped. The mark is at most half the
// buffer, so a write that does not go through always fits after it.
thread_local size_t g_drop_mark = 0;
// Standard output failed once: the rest of the process's listing is dropped.
std::atomic<bool> g_failed{false};

// Once a write has failed, the rest of the listing has nowhere to go.
void write_stdout(const char* p, size_t n, const char* q = nullptr, size_t m = 0) {
    if (!g_failed.load(std::memory_order_relaxed) && !stdout_write(p, n, q, m)) g_failed = true;
}

// Appends to the capture, asking before it grows when a growth is set.
void capture(const char* p, size_t n, const char* q = nullptr, size_t m = 0) {
    size_t needed = g_captured.size() + n + m;
    if (g_growth.grow != nullptr && needed > g_captured.capacity()) {
        size_t capacity = g_growth.grow(g_growth.context, g_captured.capacity(), needed);
        if (capacity == 0) {
            write_stdout(g_captured.data(), g_captured.size());
            g_captured.clear();
            g_target = Target::Stdout;
            write_stdout(p, n, q, m);
            return;
        }
        g_captured.reserve(capacity);
    }
    g_captured.append(p, n);
    if (m > 0) g_captured.append(q, m);
}

}  // namespace

void out_flush() {
    switch (g_target) {
        case Target::Stdout: write_stdout(g_out.bytes, g_out.used); break;
        case Target::Capture: capture(g_out.bytes, g_out.used); break;
        case Target::Discard: break;
        case Target::Drop: g_out.used = g_drop_mark; return;
    }
    g_out.used = 0;
}

void out_write_through(const char* p, size_t n) {
    switch (g_target) {
        case Target::Stdout: write_stdout(g_out.bytes, g_out.used, p, n); break;
        case Target::Capture: capture(g_out.bytes, g_out.used, p, n); break;
        case Target::Discard: break;
        case Target::Drop: g_out.used = g_drop_mark; return;
    }
    g_out.used = 0;
}

void out_str(const char* s) {
    if (s == nullptr) s = "(null)";
    out_write(s, std::strlen(s));
}

namespace {
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
}

void out_u(uint32_t v, int width) {
    // Digits are written from the back of a small buffer, two at a time, and
    // the padded number goes out in one copy.
    char s[16];
    char* end = s + sizeof s;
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
    int n = static_cast<int>(end - p);
    if (width > n) {
        if (width - n <= p - s) {
            std::memset(p - (width - n), ' ', static_cast<size_t>(width - n));
            p -= width - n;
        } else {
            out_spaces(static_cast<size_t>(width - n));
        }
    }
    out_write(p, static_cast<size_t>(end - p));
}

void out_i(int32_t v) {
    if (v < 0) {
        out_char('-');
        out_u(0u - static_cast<uint32_t>(v));
    } else {
        out_u(static_cast<uint32_t>(v));
    }
}

namespace {
constexpr char kHex[] = "0123456789ABCDEF";
}

void out_hex2(uint8_t v) {
    char s[2] = {kHex[v >> 4], kHex[v & 15]};
    out_write(s, 2);
}

void out_hex8(uint32_t v) {
    char s[8];
    for (int i = 7; i >= 0; --i, v >>= 4) s[i] = kHex[v & 15];
    out_write(s, 8);
}

void out_g(double v) {
    char s[64];
    int n = std::snprintf(s, sizeof s, "%g", v);
    if (n > 0) out_write(s, static_cast<size_t>(n));
}

void out_spaces(size_t n) {
    static constexpr char kSpaces[] = "                                                                ";
    while (n > 0) {
        size_t k = n < sizeof kSpaces - 1 ? n : sizeof kSpaces - 1;
        out_write(kSpaces, k);
        n -= k;
    }
}

void out_to_discard() {
    out_flush();
    g_target = Target::Discard;
}

void out_capture_begin() {
    out_flush();
    g_captured.clear();
    g_growth = {nullptr, nullptr};
    g_target = Target::Capture;
}

void out_capture_begin(std::string storage) { out_capture_begin(std::move(storage), {nullptr, nullptr}); }

void out_capture_begin(std::string storage, CaptureGrowth growth) {
    out_flush();
    g_captured = std::move(storage);
    g_captured.clear();
    g_growth = growth;
    g_target = Target::Capture;
}

std::string out_capture_end() {
    out_flush();
    g_target = Target::Stdout;
    g_growth = {nullptr, nullptr};
    std::string s;
    s.swap(g_captured);
    return s;
}

DroppedOutput out_drop_begin() {
    // Flushed before the target is noted: a capture may turn to standard
    // output in the flush.
    if (g_target != Target::Drop && g_out.used > OutputBuffer::kCapacity / 2) out_flush();
    DroppedOutput before{static_cast<int>(g_target), g_drop_mark};
    if (g_target != Target::Drop) {
        g_drop_mark = g_out.used;
        g_target = Target::Drop;
    }
    return before;
}

void out_drop_end(const DroppedOutput& before) {
    g_out.used = g_drop_mark;
    g_target = static_cast<Target>(before.target);
    g_drop_mark = before.mark;
}

bool out_failed() { return g_failed.load(); }
