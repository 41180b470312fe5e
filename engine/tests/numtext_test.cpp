/*
 * Converts numbers to display text: fixed decimals, a general form that switches between plain and
 * exponent notation, scientific digits with carry, and trimming of trailing fraction zeros.
 * Rounding works on the binary value, so a tie is rounded away from zero only when the double is
 * exactly a tie.
 */
#include <gtest/gtest.h>

#include "engine/text/numtext.h"

namespace {

// 2.5 and 0.125 are exact ties and round away from zero. 2.675, 1.005 and 9.995 are stored
// slightly below their ties and round down. A small negative keeps its sign as "-0.00", and
// 999.9996 carries into a new digit.
TEST(NumberText, FixedRoundsExactTiesAwayFromZero) {
    struct Case {
        double x;
        int decimals;
        const char* text;
    } cases[] = {
        // clang-format off
        {2.5, 0, "3"},         {-2.5, 0, "-3"},       {0.125, 2, "0.13"},     {3.5, 0, "4"},
        {2.675, 2, "2.67"},    {1.005, 2, "1.00"},    {0, 2, "0.00"},         {-0.001, 2, "-0.00"},
        {9.995, 2, "9.99"},    {9.5, 0, "10"},        {999.9996, 3, "1000.000"}, {123456789, 2, "123456789.00"},
        {1e20, 0, "100000000000000000000"},          {1.0 / 3, 14, "0.33333333333333"},
        // clang-format on
    };
    for (const Case& c : cases) EXPECT_EQ(FixedNumberText(c.x, c.decimals), c.text) << c.x << " " << c.decimals;
}

// The form depends on magnitude and digits: 1e10 stays plain but 2e10 does not, and 0.0001 stays
// plain but 1e-5 does not. Exponents have no plus sign and no leading zeros, and limited digits
// turn 0.1+0.2 into 0.3.
TEST(NumberText, GeneralDisplay) {
    struct Case {
        double x;
        const char* text;
    } cases[] = {
        {0, "0"},
        {1.0 / 3, "0.33333333333333"},
        {12345678901, "1.2345678901e10"},
        {0.00001234, "1.234e-5"},
        {1e10, "10000000000"},
        {2e10, "2e10"},
        {-2.5, "-2.5"},
        {1.5e-5, "1.5e-5"},
        {1e-5, "1e-5"},
        {-1e-5, "-1e-5"},
        {123, "123"},
        {-12.5, "-12.5"},
        {0.1 + 0.2, "0.3"},
        {1e100, "1e100"},
        {1.23456789012345678e-100, "1.23456789012346e-100"},
        {9999999999.99, "9999999999.99"},
        {0.0001, "0.0001"},
        {3.14159265358979, "3.1415926535898"},
    };
    for (const Case& c : cases) EXPECT_EQ(GeneralNumberText(c.x), c.text) << c.x;
}

TEST(NumberText, ScientificCarriesIntoTheExponent) {
    // Rounding to 15 digits carries all the nines into a leading 1, which raises the exponent from
    // 20 to 21.
    ScientificDigits s = ScientificNumberDigits(9.99999999999999999e20, 15);
    EXPECT_EQ(s.digits, "100000000000000");
    EXPECT_EQ(s.exponent, 21);
}

TEST(NumberText, TrimFraction) {
    // Trailing zeros and a bare point are removed. "-0.00" loses its sign as well, and text
    // without a point is left alone.
    std::string a = "1.500", b = "2.000", c = "-0.00", d = "100";
    TrimFraction(a);
    TrimFraction(b);
    TrimFraction(c);
    TrimFraction(d);
    EXPECT_EQ(a, "1.5");
    EXPECT_EQ(b, "2");
    EXPECT_EQ(c, "0");
    EXPECT_EQ(d, "100");
}

}  // namespace
