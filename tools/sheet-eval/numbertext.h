// A number as sheet-eval prints it: the shortest text that reads back as the
// same double, exactly as std::to_chars(first, last, v) writes it (fixed or
// exponent form, whichever is shorter, fixed on a tie). Most numbers a sheet
// holds are whole or have a few decimals; those are written here directly,
// everything else by the library, whose general search costs several times
// more.
#pragma once
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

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
    static constexpr struct Pairs {
        char digits[200];
        constexpr Pairs() : digits() {
            for (int i = 0; i < 100; ++i) {
                digits[2 * i] = char('0' + i / 10);
                digits[2 * i + 1] = char('0' + i % 10);
            }
        }
    } kPairs;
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

// Writes the shortest text that reads back as v at p, at most 32 bytes;
// returns the end.
inline char* WriteNumber(char* p, double v) {
    // Most results are whole numbers: printed as integers they read the same
    // as the shortest form, which is the fixed one unless trailing zeros make
    // the exponent form shorter (1e+06); those take the general path.
    if (std::fabs(v) < 1e15 && double(static_cast<long long>(v)) == v) {
        const long long n = static_cast<long long>(v);
        if (n % 10 != 0 || (n > -10000 && n < 10000)) {
            if (n < 0 || (n == 0 && std::signbit(v))) *p++ = '-';
            // Below 2^32 the digits come from 32-bit divisions, which are cheaper.
            const unsigned long long magnitude = n < 0 ? 0ull - static_cast<unsigned long long>(n) : n;
            if (magnitude <= UINT32_MAX) return std::to_chars(p, p + 10, uint32_t(magnitude)).ptr;
            return std::to_chars(p, p + 20, magnitude).ptr;
        }
        return std::to_chars(p, p + 32, v).ptr;
    }
    if (char* end = WriteShortDecimal(p, v)) return end;
    return std::to_chars(p, p + 32, v).ptr;
}
