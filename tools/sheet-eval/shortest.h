// The shortest decimal that reads back as a double, found by Giulietti's
// "Schubfach" method: the value's rounding interval is scaled by a power of
// ten (one 128-bit multiplication per bound, against a table made when the
// program is compiled), and at most two lengths of digits are tried. Among
// the shortest decimals inside the interval it gives the one nearest the
// value, an even last digit on a tie: the digits std::to_chars prints.
//
// Written for sheet-eval's printer, whose larger numbers (past the few
// digits and decimals numbertext.h writes at once) went through the
// library's general search at several times the cost. It does not format:
// numbertext.h lays the digits out as the library does.
#pragma once
#include <cstdint>

namespace shortest {

// digits * 10^exponent; digits has no trailing zero (0 only for zero).
struct Decimal {
    uint64_t digits = 0;
    int exponent = 0;
};

namespace detail {

struct U128 {
    uint64_t hi = 0;
    uint64_t lo = 0;
};

// floor(log2(10^e)) for |e| <= 1233, floor(log10(2^e)) and
// floor(log10(3/4 * 2^e)) for |e| <= 1500: fixed-point logarithms, shifted
// as floors (an arithmetic shift of a negative number rounds down).
constexpr int FloorLog2Pow10(int e) { return (e * 1741647) >> 19; }
constexpr int FloorLog10Pow2(int e) { return (e * 1262611) >> 22; }
constexpr int FloorLog10ThreeQuartersPow2(int e) { return (e * 1262611 - 524031) >> 22; }

// The powers of ten a double's interval is scaled by: 10^e for e from
// kMinPow10 to kMaxPow10, as the 128-bit g = floor(10^e * 2^(127 -
// FloorLog2Pow10(e))) + 1, which lies in [2^127, 2^128] and is never below
// the exact product.
constexpr int kMinPow10 = -292;
constexpr int kMaxPow10 = 324;

struct Pow10Table {
    U128 g[kMaxPow10 - kMinPow10 + 1];
};

// Made by exact arithmetic on 1,280-bit numbers: 10^e itself for e >= 0,
// floor(2^1216 / 10^-e) for e < 0 (floors of floors are floors of the
// quotient, so dividing by ten step by step stays exact).
constexpr Pow10Table MakePow10Table() {
    constexpr int kLimbs = 40;  // 32 bits each
    Pow10Table table{};
    // The top 128 bits below (and including) the highest bit set, plus one.
    auto top = [](const uint32_t(&x)[kLimbs]) {
        int high = kLimbs * 32 - 1;
        while (!((x[high / 32] >> (high % 32)) & 1)) --high;
        unsigned __int128 g = 0;
        for (int bit = high; bit > high - 128; --bit) {
            g <<= 1;
            if (bit >= 0) g |= (x[bit / 32] >> (bit % 32)) & 1;
        }
        g += 1;
        return U128{uint64_t(g >> 64), uint64_t(g)};
    };
    uint32_t x[kLimbs] = {1};
    for (int e = 0; e <= kMaxPow10; ++e) {
        if (e > 0) {
            uint64_t carry = 0;
            for (uint32_t& limb : x) {
                const uint64_t product = uint64_t(limb) * 10 + carry;
                limb = uint32_t(product);
                carry = product >> 32;
            }
        }
        table.g[e - kMinPow10] = top(x);
    }
    uint32_t y[kLimbs] = {};
    y[1216 / 32] = uint32_t(1) << (1216 % 32);
    for (int e = -1; e >= kMinPow10; --e) {
        uint64_t rest = 0;
        for (int i = kLimbs - 1; i >= 0; --i) {
            const uint64_t part = rest << 32 | y[i];
            y[i] = uint32_t(part / 10);
            rest = part % 10;
        }
        table.g[e - kMinPow10] = top(y);
    }
    return table;
}

inline constexpr Pow10Table kPow10 = MakePow10Table();

// floor(g * cp / 2^128), its lowest bit set when anything was cut off (g
// exceeds the exact power by less than one, hence "> 1").
inline uint64_t RoundToOdd(const U128& g, uint64_t cp) {
    const unsigned __int128 low = static_cast<unsigned __int128>(g.lo) * cp;
    const unsigned __int128 high = static_cast<unsigned __int128>(g.hi) * cp + uint64_t(low >> 64);
    return uint64_t(high >> 64) | (uint64_t(high) > 1 ? 1 : 0);
}

}  // namespace detail

// The shortest decimal of the finite, non-zero double whose fraction bits and
// biased exponent are given (sign apart); trailing zeros removed.
inline Decimal ToDecimal(uint64_t fraction, int biased) {
    using namespace detail;
    uint64_t c;
    int q;
    Decimal d;
    if (biased != 0) {
        c = (uint64_t(1) << 52) | fraction;
        q = biased - 1075;
        // A whole number below 2^53 is its own shortest decimal.
        if (q <= 0 && -q < 53 && (c & ((uint64_t(1) << -q) - 1)) == 0) {
            d.digits = c >> -q;
            while (d.digits % 10 == 0) {
                d.digits /= 10;
                ++d.exponent;
            }
            return d;
        }
    } else {
        c = fraction;
        q = 1 - 1075;
    }
    // The interval of the doubles' midpoints around v, in quarters of its
    // unit: [cbl, cbr] * 2^(q - 2), bounds included when c is even.
    const bool even = (c & 1) == 0;
    const bool closerBelow = fraction == 0 && biased > 1;
    const uint64_t cbl = 4 * c - 2 + (closerBelow ? 1 : 0);
    const uint64_t cb = 4 * c;
    const uint64_t cbr = 4 * c + 2;
    const int k = closerBelow ? FloorLog10ThreeQuartersPow2(q) : FloorLog10Pow2(q);
    const int h = q + FloorLog2Pow10(-k) + 1;  // 1 to 4
    const U128& g = kPow10.g[-k - kMinPow10];
    const uint64_t vbl = RoundToOdd(g, cbl << h);
    const uint64_t vb = RoundToOdd(g, cb << h);
    const uint64_t vbr = RoundToOdd(g, cbr << h);
    const uint64_t lower = vbl + (even ? 0 : 1);
    const uint64_t upper = vbr - (even ? 0 : 1);
    // vb is 4 v 10^-k: s its whole part. One digit fewer first: at most one
    // of its two candidates can lie inside the interval.
    const uint64_t s = vb / 4;
    bool done = false;
    if (s >= 10) {
        const uint64_t sp = s / 10;
        const bool upInside = lower <= 40 * sp;
        const bool wpInside = 40 * sp + 40 <= upper;
        if (upInside != wpInside) {
            d = Decimal{sp + (wpInside ? 1 : 0), k + 1};
            done = true;
        }
    }
    if (!done) {
        const bool uInside = lower <= 4 * s;
        const bool wInside = 4 * s + 4 <= upper;
        if (uInside != wInside) {
            d = Decimal{s + (wInside ? 1 : 0), k};
        } else {
            // Both or neither: the nearer, the even one on a tie.
            const uint64_t mid = 4 * s + 2;
            const bool up = vb > mid || (vb == mid && (s & 1) != 0);
            d = Decimal{s + (up ? 1 : 0), k};
        }
    }
    while (d.digits % 10 == 0) {
        d.digits /= 10;
        ++d.exponent;
    }
    return d;
}

}  // namespace shortest
