/*
 * Turns text and numbers into bytes for one shared buffer, g_out, and passes the buffer on to the
 * current target: standard output, a string in memory or nowhere. The target is consulted only in
 * out_flush, so the formatters work alike for all three. Every change of target flushes first,
 * which sends pending bytes to the target they were written for.
 */
#include "listing/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

OutputBuffer g_out;

namespace {

enum class Target { Stdout, Capture, Discard };
Target g_target = Target::Stdout;
std::string g_captured;
bool g_failed = false;

void write_stdout(const char* p, size_t n) {
    while (n > 0 && !g_failed) {
        // A write may take only part of the bytes, so the loop advances by w and offers the rest.
        ssize_t w = ::write(1, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            g_failed = true;  // the rest of the listing has nowhere to go
            return;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

}  // namespace

void out_flush() {
    switch (g_target) {
        case Target::Stdout: write_stdout(g_out.bytes, g_out.used); break;
        case Target::Capture: g_captured.append(g_out.bytes, g_out.used); break;
        case Target::Discard: break;
    }
    // Emptied even after a failed write, so the buffer can fill again.
    g_out.used = 0;
}

void out_str(const char* s) {
    if (s == nullptr) s = "(null)";
    out_write(s, std::strlen(s));
}

// Digits are stored from the end of the array; ten hold the largest value, 4294967295. For v = 42
// and width 4, n is 2: two spaces, then the bytes from digits + 8.
void out_u(uint32_t v, int width) {
    char digits[10];
    int n = 0;
    do {
        digits[9 - n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    if (width > n) out_spaces(static_cast<size_t>(width - n));
    out_write(digits + 10 - n, static_cast<size_t>(n));
}

void out_i(int32_t v) {
    if (v < 0) {
        out_char('-');
        // Subtracting as unsigned avoids signed overflow: -2147483648 gives 2147483648.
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

void out_to_stdout() {
    out_flush();
    g_target = Target::Stdout;
}

void out_to_discard() {
    out_flush();
    g_target = Target::Discard;
}

void out_capture_begin() {
    out_flush();
    g_captured.clear();
    g_target = Target::Capture;
}

std::string out_capture_end() {
    // Must precede the switch to Stdout, or the tail of the captured text would go there.
    out_flush();
    g_target = Target::Stdout;
    std::string s;
    s.swap(g_captured);
    return s;
}

bool out_failed() { return g_failed; }
