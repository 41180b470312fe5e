// The printer's own number writing against std::to_chars's shortest text:
// the same bytes always, or no answer from the quick path.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tools/sheet-eval/numbertext.h"

namespace {

std::string Library(double v) {
    char buf[64];
    return std::string(buf, size_t(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
}

double Read(const std::string& text) {
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// Checks one value; counts how often the quick path answered.
struct Checker {
    int quick = 0;
    int failures = 0;
    void Check(double v) {
        const std::string expected = Library(v);
        char buf[64];
        const std::string written(buf, size_t(WriteNumber(buf, v) - buf));
        if (written != expected && failures++ < 20) ADD_FAILURE() << "WriteNumber " << expected << " wrote " << written;
        const std::string shortest(buf, size_t(WriteShortest(buf, v) - buf));
        if (shortest != expected && failures++ < 20)
            ADD_FAILURE() << "WriteShortest " << expected << " wrote " << shortest;
        if (const char* end = WriteShortDecimal(buf, v)) {
            ++quick;
            if (std::string(buf, size_t(end - buf)) != expected && failures++ < 20)
                ADD_FAILURE() << "WriteShortDecimal " << expected << " wrote " << std::string(buf, size_t(end - buf));
        }
    }
    // v, its neighbours and its negation.
    void CheckAround(double v) {
        for (double w : {v, std::nextafter(v, 0.0), std::nextafter(v, std::numeric_limits<double>::infinity())}) {
            Check(w);
            Check(-w);
        }
    }
};

TEST(NumberText, SpecialValuesAndEdges) {
    Checker c;
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {0.0,
                     -0.0,
                     inf,
                     -inf,
                     std::numeric_limits<double>::quiet_NaN(),
                     0.5,
                     -0.5,
                     0.1,
                     0.2,
                     0.3,
                     0.1 + 0.2,
                     1.0 / 3,
                     2.0 / 3,
                     1e-5,
                     9.5367431640625e-7,
                     1234.56,
                     20.1,
                     0.999999999999999,
                     std::numeric_limits<double>::min(),
                     std::numeric_limits<double>::denorm_min(),
                     std::numeric_limits<double>::max(),
                     std::numeric_limits<double>::epsilon(),
                     1e15,
                     1e16,
                     1e22,
                     1e23,
                     562949953421311.5,
                     281474976710655.75,
                     140737488355327.875})
        c.CheckAround(v);
    // Powers of two have a closer neighbour below than above.
    for (int e = -1074; e <= 1023; ++e) c.CheckAround(std::ldexp(1.0, e));
    // Around each power of ten, where the fixed and exponent forms trade places.
    for (int e = -30; e <= 30; ++e) {
        const double p = Read("1e" + std::to_string(e));
        for (double m : {1.0, 1.5, 2.0, 9.0, 9.99, 1.25, 12.0, 123.0, 1234.0})
            c.CheckAround(Read(std::to_string(m) + "e" + std::to_string(e)));
        c.CheckAround(p);
    }
    EXPECT_EQ(c.failures, 0);
}

TEST(NumberText, ShortDecimalsTakeTheQuickPath) {
    Checker c;
    std::mt19937_64 random(20261216);
    int expectedQuick = 0;
    for (int i = 0; i < 200000; ++i) {
        // Up to 14 digits with up to 12 decimals, from the text as a file holds it.
        const int digits = 1 + int(random() % 14);
        const int decimals = int(random() % 13);
        uint64_t m = random() % 100000000000000ull;
        for (int d = digits; d < 14; ++d) m /= 10;
        if (m == 0) m = 1 + random() % 9;
        std::string text = std::to_string(m);
        if (decimals > 0) {
            if (int(text.size()) <= decimals) text.insert(0, size_t(decimals - int(text.size()) + 1), '0');
            text.insert(text.size() - size_t(decimals), 1, '.');
        }
        const double v = Read(text);
        const int before = c.quick;
        c.Check(v);
        c.Check(-v);
        c.Check(std::nextafter(v, 0.0));
        // Whole numbers and the exponent form are the library's; from 1 up every
        // short decimal is written by the quick path.
        if (v >= 1 && v != std::floor(v)) {
            ++expectedQuick;
            if (c.quick - before >= 2) --expectedQuick;
        }
    }
    EXPECT_EQ(expectedQuick, 0) << "short decimals that took the library's path";
    EXPECT_EQ(c.failures, 0);
}

TEST(NumberText, RandomDoublesIntegersAndHalves) {
    Checker c;
    std::mt19937_64 random(73);
    for (int i = 0; i < 100000; ++i) {
        const uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        c.Check(v);
        // Values from 1e-6 to 1e16, spread by magnitude.
        c.Check(std::pow(10.0, -6.0 + 22.0 * double(random() % 1000000) / 1e6));
        const auto n = static_cast<int64_t>(random() % 2000000000000000ull) - 1000000000000000;
        c.Check(double(n));
        c.Check(double(n) / 2);
        c.Check(double(n % 100000000) / 4);
        c.Check(double(n % 1000000) / 1024);
    }
    EXPECT_EQ(c.failures, 0);
}

// Numbers beyond the quick paths: every exponent, whole numbers past 2^53
// (printed with all their digits while the fixed form is the shorter one),
// numbers whose shortest digits end on zeros, and a column doubled 255 times
// as the whole-grid benchmark fills its rows.
TEST(NumberText, EveryExponentAndLargeWholeNumbers) {
    Checker c;
    std::mt19937_64 random(1216);
    for (int i = 0; i < 8000; ++i) {
        // Each biased exponent, subnormals included, with random fractions.
        const uint64_t exponent = uint64_t(i) % 2047;
        const uint64_t bits = exponent << 52 | (random() & ((uint64_t(1) << 52) - 1));
        double v;
        std::memcpy(&v, &bits, sizeof v);
        c.CheckAround(v);
        // Whole numbers from 2^53 to 2^80, and a few digits times powers of ten.
        c.CheckAround(std::ldexp(double(random() >> 11), int(random() % 28)));
        c.Check(double(random() % 100000) * std::pow(10.0, int(random() % 60) - 30));
    }
    for (int row = 1; row <= 16384; row += 97) {
        double v = row;
        for (int column = 0; column < 256; ++column, v = v * 2 + 1) c.Check(v);
    }
    EXPECT_EQ(c.failures, 0);
}

}  // namespace
