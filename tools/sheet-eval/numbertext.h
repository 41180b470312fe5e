// A number as sheet-eval prints it: the shortest text that reads back as the
// same double, exactly as std::to_chars(first, last, v) writes it (fixed or
// exponent form, whichever is shorter, fixed on a tie). Most numbers a sheet
// holds are whole or have a few decimals; those are written at once, the
// others from their shortest digits (shortest.h), laid out as the library
// lays them out. Only infinities and NaN are left to the library.
#pragma once
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "tools/sheet-eval/shortest.h"

namespace number_text_detail {

// "00" to "99": digits are written two at a time.
struct Pairs {
    char digits[200];
    constexpr Pairs() : digits() {
        for (int i = 0; i < 100; ++i) {
            digits[2 * i] = char('0' + i / 10);
            digits[2 * i + 1] = char('0' + i % 10);
        }
    }
};
inline constexpr Pairs kPairs;

// Writes x at p as n digits, n its count of digits or, with leading zeros,
// more; returns the end. Eight digits at a time, in 32-bit arithmetic.
inline char* PutDigits(char* p, uint64_t x, int n) {
    char* const end = p + n;
    char* q = end;
    for (; n > 8; n -= 8, x /= 100000000) {
        const auto eight = uint32_t(x % 100000000);
        const uint32_t high = eight / 10000, low = eight % 10000;
        q -= 8;
        std::memcpy(q, kPairs.digits + 2 * (high / 100), 2);
        std::memcpy(q + 2, kPairs.digits + 2 * (high % 100), 2);
        std::memcpy(q + 4, kPairs.digits + 2 * (low / 100), 2);
        std::memcpy(q + 6, kPairs.digits + 2 * (low % 100), 2);
    }
    auto rest = uint32_t(x);
    for (; n >= 2; n -= 2, rest /= 100) {
        q -= 2;
        std::memcpy(q, kPairs.digits + 2 * (rest % 100), 2);
    }
    if (n == 1) *--q = char('0' + rest);
    return end;
}

// How many digits x has (at least one): about log10(2) digits a bit.
inline int DigitCount(uint64_t x) {
    static constexpr uint64_t kPowers[] = {1,
                                           10,
                                           100,
                                           1000,
                                           10000,
                                           100000,
                                           1000000,
                                           10000000,
                                           100000000,
                                           1000000000,
                                           10000000000,
                                           100000000000,
                                           1000000000000,
                                           10000000000000,
                                           100000000000000,
                                           1000000000000000,
                                           10000000000000000,
                                           100000000000000000,
                                           1000000000000000000,
                                           10000000000000000000u};
    if (x < 10) return 1;
    const int t = ((64 - __builtin_clzll(x)) * 1233) >> 12;
    return t + (x >= kPowers[t] ? 1 : 0);
}

}  // namespace number_text_detail

// Writes v at p when it has at most about 14 significant digits and at least
// one decimal and its fixed form is the one printed; returns the end, or
// nullptr having written nothing useful. Writes up to 32 bytes at p.
//
// Why it is the library's text: K is the most decimals for which |v| * 10^K
// stays below 2^49. For k <= K the doubles that read back as v span less
// than an eighth of a unit of 10^-k and the product |v| * 10^k is off by less
// than a thirty-second, so the integer m nearest the product is the only
// multiple of 10^-k that can read back as v, and m / 10^k (m and 10^k exact,
// the division correctly rounded) tells whether it does. The fewest decimals
// k for which it does give the shortest text that reads back as v, unique
// at its length, which is what the library prints.
inline char* WriteShortDecimal(char* p, double v) {
    // clang-format off
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // clang-format on
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int biased = int((bits >> 52) & 0x7ff);
    if (biased == 0x7ff) return nullptr;  // infinite or not a number
    // |v| < 2^(e + 1); 1233 / 4096 falls just short of log10(2).
    const int e = biased - 1023;
    if (e > 44) return nullptr;
    const int most = std::min(((48 - e) * 1233) >> 12, 22);
    const double magnitude = std::fabs(v);
    // Below 2^45 the signed conversions are single instructions.
    const auto whole = static_cast<uint64_t>(static_cast<int64_t>(magnitude));
    if (double(static_cast<int64_t>(whole)) == magnitude) return nullptr;
    uint64_t m = 0;
    const auto readsBack = [&](int k) {
        m = static_cast<uint64_t>(static_cast<int64_t>(magnitude * kPowers[k] + 0.5));
        return double(static_cast<int64_t>(m)) / kPowers[k] == magnitude;
    };
    int k = 1;
    for (; !readsBack(k); ++k) {
        if (k == most) return nullptr;
        // Past a few decimals, one look at the most tells whether any will do.
        if (k == 3 && most > 4 && !readsBack(most)) return nullptr;
    }
    if (whole == 0) {
        // 0.00ddd against d.dde-05: the exponent has two digits here.
        int n = 1;
        for (uint64_t rest = m; rest >= 10; rest /= 10) ++n;
        if (2 + k > n + (n > 1 ? 1 : 0) + 4) return nullptr;
    }
    // Written backwards from the last digit, two at a time, then copied
    // whole. m / 10^k reads back as v, so it lies between whole and whole + 1
    // and the decimals are m - whole * 10^k.
    using number_text_detail::kPairs;
    char text[64];
    char* q = text + 32;
    const auto putPair = [&q](uint64_t pair) {
        q -= 2;
        std::memcpy(q, kPairs.digits + 2 * pair, 2);
    };
    uint64_t decimals = m - whole * static_cast<uint64_t>(static_cast<int64_t>(kPowers[k]));
    int left = k;
    for (; left >= 2; left -= 2, decimals /= 100) putPair(decimals % 100);
    if (left == 1) *--q = char('0' + decimals);
    *--q = '.';
    uint64_t rest = whole;
    for (; rest >= 100; rest /= 100) putPair(rest % 100);
    if (rest >= 10) putPair(rest);
    else *--q = char('0' + rest);
    if (std::signbit(v)) *--q = '-';
    std::memcpy(p, q, 32);
    return p + (text + 32 - q);
}

// Writes the finite v as std::to_chars(p, p + 32, v) does, from its shortest
// digits; returns the end. Infinities and NaN are the library's.
inline char* WriteShortest(char* p, double v) {
    using number_text_detail::DigitCount;
    using number_text_detail::PutDigits;
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int biased = int((bits >> 52) & 0x7ff);
    const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
    if (biased == 0x7ff) return std::to_chars(p, p + 32, v).ptr;
    if (bits >> 63) *p++ = '-';
    if (biased == 0 && fraction == 0) {
        *p++ = '0';
        return p;
    }
    const shortest::Decimal d = shortest::ToDecimal(fraction, biased);
    const int n = DigitCount(d.digits);
    const int e = d.exponent;
    // The fixed form is written where it is not longer than the exponent
    // form: from e = 5 up (4 for one digit) the exponent form is shorter,
    // and so it is below 0.000 and the digits.
    const int lower = n == 1 ? -3 : -(n + 3);
    const int upper = n == 1 ? 4 : 5;
    if (e >= lower && e <= upper) {
        if (e >= 0) {
            // A whole number: all its digits, exact as printf("%.0f") writes
            // them, not the shortest digits padded with zeros. It is below
            // 10^22, under 2^74.
            const uint64_t c = biased ? (uint64_t(1) << 52) | fraction : fraction;
            const int q = biased ? biased - 1075 : -1074;
            const unsigned __int128 whole =
                q >= 0 ? static_cast<unsigned __int128>(c) << q : static_cast<unsigned __int128>(c >> -q);
            constexpr uint64_t kTen19 = 10000000000000000000ull;
            if (whole >> 64 == 0) return PutDigits(p, uint64_t(whole), DigitCount(uint64_t(whole)));
            const auto high = uint64_t(whole / kTen19);
            p = PutDigits(p, high, DigitCount(high));
            return PutDigits(p, uint64_t(whole % kTen19), 19);
        }
        char digits[20];
        PutDigits(digits, d.digits, n);
        if (-e < n) {
            const int whole = n + e;
            std::memcpy(p, digits, size_t(whole));
            p += whole;
            *p++ = '.';
            std::memcpy(p, digits + whole, size_t(-e));
            return p - e;
        }
        *p++ = '0';
        *p++ = '.';
        for (int i = 0; i < -e - n; ++i) *p++ = '0';
        std::memcpy(p, digits, size_t(n));
        return p + n;
    }
    // d[.ddd]e+XX: the exponent has at least two digits. The digits are
    // written one place on, then the first moved in front of the point.
    PutDigits(p + 1, d.digits, n);
    p[0] = p[1];
    if (n > 1) {
        p[1] = '.';
        p += n + 1;
    } else {
        ++p;
    }
    int x = e + n - 1;
    *p++ = 'e';
    *p++ = x < 0 ? '-' : '+';
    if (x < 0) x = -x;
    if (x >= 100) {
        *p++ = char('0' + x / 100);
        x %= 100;
    }
    std::memcpy(p, number_text_detail::kPairs.digits + 2 * x, 2);
    return p + 2;
}

// Writes the shortest text that reads back as v at p, at most 32 bytes;
// returns the end.
inline char* WriteNumber(char* p, double v) {
    // From 2^45 up neither quick path answers.
    if (!(std::fabs(v) < 0x1p45)) return WriteShortest(p, v);
    // Most results are whole numbers: printed as integers they read the same
    // as the shortest form, which is the fixed one unless trailing zeros make
    // the exponent form shorter (1e+06); those take the general path.
    if (double(static_cast<long long>(v)) == v) {
        const long long n = static_cast<long long>(v);
        if (n % 10 != 0 || (n > -10000 && n < 10000)) {
            if (n < 0 || (n == 0 && std::signbit(v))) *p++ = '-';
            // Below 2^32 the digits come from 32-bit divisions, which are cheaper.
            const unsigned long long magnitude = n < 0 ? 0ull - static_cast<unsigned long long>(n) : n;
            if (magnitude <= UINT32_MAX) return std::to_chars(p, p + 10, uint32_t(magnitude)).ptr;
            return std::to_chars(p, p + 20, magnitude).ptr;
        }
        return WriteShortest(p, v);
    }
    if (char* end = WriteShortDecimal(p, v)) return end;
    return WriteShortest(p, v);
}
