#include "listing/text/output.h"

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

// Appends to the capture, asking before it grows when a growth is set.
void capture(Output& out, const char* p, size_t n, const char* q = nullptr, size_t m = 0) {
    size_t needed = out.captured.size() + n + m;
    if (out.growth.grow != nullptr && needed > out.captured.capacity()) {
        size_t capacity = out.growth.grow(out.growth.context, out.captured.capacity(), needed);
        if (capacity == 0) {
            write_stdout(out.captured.data(), out.captured.size());
            out.captured.clear();
            out.target = OutputTarget::Stdout;
            write_stdout(p, n, q, m);
            return;
        }
        out.captured.reserve(capacity);
    }
    out.captured.append(p, n);
    if (m > 0) out.captured.append(q, m);
}

}  // namespace

void out_flush(Output& out) {
    switch (out.target) {
        case OutputTarget::Stdout: write_stdout(out.bytes.get(), out.used); break;
        case OutputTarget::Capture: capture(out, out.bytes.get(), out.used); break;
        case OutputTarget::Discard: break;
        case OutputTarget::Drop: out.used = out.drop_mark; return;
    }
    out.used = 0;
}

void out_write_through(Output& out, const char* p, size_t n) {
    switch (out.target) {
        case OutputTarget::Stdout: write_stdout(out.bytes.get(), out.used, p, n); break;
        case OutputTarget::Capture: capture(out, out.bytes.get(), out.used, p, n); break;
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
}

namespace {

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

}  // namespace

void out_u(Output& out, uint32_t v, int width) {
    // The padding and the digits go straight into the buffer; the digits
    // are written from the back, two at a time.
    size_t n = decimal_digits(v);
    size_t pad = width > 0 && static_cast<size_t>(width) > n ? static_cast<size_t>(width) - n : 0;
    if (pad > Output::kCapacity / 2) {
        out_spaces(out, pad);
        pad = 0;
    }
    if (pad + n > Output::kCapacity - out.used) out_flush(out);
    char* d = out.bytes.get() + out.used;
    for (size_t k = 0; k < pad; ++k) *d++ = ' ';
    char* p = d + n;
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

namespace {
constexpr char kHex[] = "0123456789ABCDEF";
}

void out_hex2(Output& out, uint8_t v) {
    char s[2] = {kHex[v >> 4], kHex[v & 15]};
    out_write(out, s, 2);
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
    static constexpr char kSpaces[] = "                                                                ";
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

void out_capture_begin(Output& out) { out_capture_begin(out, std::string(), {nullptr, nullptr}); }

void out_capture_begin(Output& out, std::string storage) {
    out_capture_begin(out, std::move(storage), {nullptr, nullptr});
}

void out_capture_begin(Output& out, std::string storage, CaptureGrowth growth) {
    out_flush(out);
    out.captured = std::move(storage);
    out.captured.clear();
    out.growth = growth;
    out.target = OutputTarget::Capture;
}

std::string out_capture_end(Output& out) {
    out_flush(out);
    out.target = OutputTarget::Stdout;
    out.growth = {nullptr, nullptr};
    std::string s;
    s.swap(out.captured);
    return s;
}

DroppedOutput out_drop_begin(Output& out) {
    // Flushed before the target is noted: a capture may turn to standard
    // output in the flush.
    if (out.target != OutputTarget::Drop && out.used > Output::kCapacity / 2) out_flush(out);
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
