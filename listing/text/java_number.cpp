#include "listing/text/java_number.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// A finite non-zero decimal as significant digits (no leading or trailing
// zeros beyond the first digit) and the exponent of the first digit.
struct Decimal {
    char digits[20];
    int count;
    int exponent;
};

// The digits of to_chars' scientific form "d.ddde[+-]xx".
template <typename T>
Decimal scientific(T v, int precision = -1) {
    char text[48];
    std::to_chars_result r = precision < 0
                                 ? std::to_chars(text, text + sizeof text, v, std::chars_format::scientific)
                                 : std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, precision);
    Decimal d{};
    const char* p = text;
    while (p < r.ptr && *p != 'e') {
        if (*p >= '0' && *p <= '9' && d.count < static_cast<int>(sizeof d.digits)) d.digits[d.count++] = *p;
        ++p;
    }
    if (p < r.ptr) std::from_chars(p + (p[1] == '+' ? 2 : 1), r.ptr, d.exponent);
    while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
    return d;
}

template <typename T>
bool reads_back(const Decimal& d, T v) {
    char text[48];
    std::memcpy(text, d.digits, static_cast<size_t>(d.count));
    char* p = text + d.count;
    *p++ = 'e';
    p = std::to_chars(p, text + sizeof text, d.exponent - (d.count - 1)).ptr;
    T back{};
    std::from_chars(text, p, back);
    return back == v;
}

// Shortest round trip picks among the shortest decimals the one nearest the
// value. Java's rule differs in one case: when one digit would do, it takes
// the nearest of the decimals of one or two digits that read back (4.9E-324,
// not 5.0E-324). The nearest two-digit decimal is to_chars' correctly rounded
// one; when that does not read back, the one digit decimal lies on the other
// side, and so does the next two-digit decimal, which then reads back.
template <typename T>
Decimal shortest(T v) {
    Decimal one = scientific(v);
    if (one.count != 1) return one;
    Decimal two = scientific(v, 1);
    if (reads_back(two, v)) return two;
    // Both as a two-digit number of units of 10^(exponent - 1), compared
    // exactly; the exponents differ by at most one.
    int n = (two.digits[0] - '0') * 10 + (two.count > 1 ? two.digits[1] - '0' : 0);
    int exponent = two.exponent;
    int a = (one.digits[0] - '0') * 10;
    bool up = one.exponent != exponent ? one.exponent > exponent : a > n;
    n += up ? 1 : -1;
    if (n == 100) {
        n = 10;
        ++exponent;
    } else if (n == 9) {
        n = 99;
        --exponent;
    }
    Decimal r{};
    r.digits[0] = static_cast<char>('0' + n / 10);
    r.digits[1] = static_cast<char>('0' + n % 10);
    r.count = n % 10 ? 2 : 1;
    r.exponent = exponent;
    return r;
}

size_t copy(char* out, const char* s) {
    size_t n = std::strlen(s);
    std::memcpy(out, s, n);
    return n;
}

// Java's layout of a decimal: plain from 10^-3 up to below 10^7, with at
// least one digit after the point; otherwise one digit, the point, at least
// one more digit and "E" with the exponent.
size_t lay_out(const Decimal& d, bool negative, char* out) {
    char* p = out;
    if (negative) *p++ = '-';
    if (d.exponent >= 0 && d.exponent < 7) {
        int whole = d.exponent + 1;
        for (int i = 0; i < whole; ++i) *p++ = i < d.count ? d.digits[i] : '0';
        *p++ = '.';
        if (d.count <= whole) *p++ = '0';
        for (int i = whole; i < d.count; ++i) *p++ = d.digits[i];
    } else if (d.exponent < 0 && d.exponent >= -3) {
        *p++ = '0';
        *p++ = '.';
        for (int i = -1; i > d.exponent; --i) *p++ = '0';
        for (int i = 0; i < d.count; ++i) *p++ = d.digits[i];
    } else {
        *p++ = d.digits[0];
        *p++ = '.';
        if (d.count == 1) *p++ = '0';
        for (int i = 1; i < d.count; ++i) *p++ = d.digits[i];
        *p++ = 'E';
        p = std::to_chars(p, p + 8, d.exponent).ptr;
    }
    return static_cast<size_t>(p - out);
}

template <typename T>
size_t format(T v, char* out) {
    if (std::isnan(v)) return copy(out, "NaN");
    if (std::isinf(v)) return copy(out, v > 0 ? "Infinity" : "-Infinity");
    if (v == 0) return copy(out, std::signbit(v) ? "-0.0" : "0.0");
    return lay_out(shortest(std::fabs(v)), std::signbit(v), out);
}

constexpr char kHex[] = "0123456789ABCDEF";

// "NaN(0x...)" with `digits` hex digits of `bits`.
size_t nan_with_bits(uint64_t bits, int digits, char* out) {
    char* p = out + copy(out, "NaN(0x");
    for (int i = digits - 1; i >= 0; --i) *p++ = kHex[bits >> (4 * i) & 15];
    *p++ = ')';
    return static_cast<size_t>(p - out);
}

}  // namespace

size_t format_java_double(double value, char* out) { return format(value, out); }
size_t format_java_float(float value, char* out) { return format(value, out); }

size_t format_java_double_bits(uint64_t bits, char* out) {
    double v = std::bit_cast<double>(bits);
    if (std::isnan(v) && bits != 0x7FF8000000000000u) return nan_with_bits(bits, 16, out);
    return format(v, out);
}

size_t format_java_float_bits(uint32_t bits, char* out) {
    float v = std::bit_cast<float>(bits);
    if (std::isnan(v) && bits != 0x7FC00000u) return nan_with_bits(bits, 8, out);
    return format(v, out);
}
