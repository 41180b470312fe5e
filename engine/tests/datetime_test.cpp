/*
 * Tests the conversion between day serials and calendar fields in both directions. SerialToDate
 * fills a SYSTEMTIME from a serial whose day 0 is 30 December 1899 and whose fraction is the time
 * of day. DateToSerial builds a serial back from the fields. It either rejects out-of-range fields
 * or carries them into the next unit. The tests pin known days, both ends of the accepted range,
 * round trips over whole runs of days, and extreme int32 inputs.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/text/datetime.h"

namespace {

// One expected decoding. dayOfWeek counts from 0, as serial 1 (0) and serial 0 (6) show.
struct DateCase {
    double serial;
    int year, month, day, hour, minute, second, dayOfWeek;
};

TEST(SerialToDate, KnownDays) {
    // Serial 60 is 28 Feb 1900 and 61 is 1 March, so there is no 29 Feb 1900. 0.99999999 lands on
    // day 1 at midnight, because the time rounds to the second and carries. In -1.25 the fraction
    // counts forward from day -1 (29 Dec, 06:00). 0.99 of a day is 85536 s, which is 23:45:36.
    const DateCase cases[] = {
        {0, 1899, 12, 30, 0, 0, 0, 6},          {1, 1899, 12, 31, 0, 0, 0, 0},
        {60, 1900, 2, 28, 0, 0, 0, 3},          {61, 1900, 3, 1, 0, 0, 0, 4},
        {36526.75, 2000, 1, 1, 18, 0, 0, 6},    {2958465.5, 9999, 12, 31, 12, 0, 0, 5},
        {0.99999999, 1899, 12, 31, 0, 0, 0, 0}, {-657434, 100, 1, 1, 0, 0, 0, 5},
        {36585, 2000, 2, 29, 0, 0, 0, 2},       {36586, 2000, 3, 1, 0, 0, 0, 3},
        {-1.25, 1899, 12, 29, 6, 0, 0, 5},      {2958465.99, 9999, 12, 31, 23, 45, 36, 5},
    };
    for (const DateCase& c : cases) {
        SYSTEMTIME st{};
        // ASSERT stops the test at the first serial the call rejects, so the field checks never
        // read a half-filled SYSTEMTIME.
        ASSERT_TRUE(SerialToDate(c.serial, st)) << c.serial;
        EXPECT_EQ(st.wYear, c.year) << c.serial;
        EXPECT_EQ(st.wMonth, c.month) << c.serial;
        EXPECT_EQ(st.wDay, c.day) << c.serial;
        EXPECT_EQ(st.wHour, c.hour) << c.serial;
        EXPECT_EQ(st.wMinute, c.minute) << c.serial;
        EXPECT_EQ(st.wSecond, c.second) << c.serial;
        EXPECT_EQ(st.wDayOfWeek, c.dayOfWeek) << c.serial;
        EXPECT_EQ(st.wMilliseconds, 0);
    }
}

// The accepted range is day -657434 (1 Jan 100) through day 2958465 (31 Dec 9999). One day past
// either end, a huge value and NaN all return false.
TEST(SerialToDate, OutsideRangeFails) {
    SYSTEMTIME st{};
    EXPECT_FALSE(SerialToDate(2958466, st));
    EXPECT_FALSE(SerialToDate(-657435, st));
    EXPECT_FALSE(SerialToDate(1e300, st));
    EXPECT_FALSE(SerialToDate(std::nan(""), st));
}

// Each whole serial decoded and re-encoded at midnight with validation must come back exactly. The
// runs are the 2000 days around day 0, negatives included, and the last 466 days up to 31 Dec
// 9999.
TEST(SerialToDate, RoundTripsEveryDayOfSomeYears) {
    for (double d = -1000; d < 1000; d += 1) {
        SYSTEMTIME st{};
        ASSERT_TRUE(SerialToDate(d, st));
        double back = 0;
        ASSERT_TRUE(DateToSerial(st.wYear, st.wMonth, st.wDay, 0, 0, 0, back, true));
        EXPECT_EQ(back, d);
    }
    for (double d = 2958000; d <= 2958465; d += 1) {
        SYSTEMTIME st{};
        ASSERT_TRUE(SerialToDate(d, st));
        double back = 0;
        ASSERT_TRUE(DateToSerial(st.wYear, st.wMonth, st.wDay, 0, 0, 0, back, true));
        EXPECT_EQ(back, d);
    }
}

TEST(DateToSerial, Validation) {
    double s = 0;
    EXPECT_TRUE(DateToSerial(2000, 2, 29, 0, 0, 0, s, true));
    EXPECT_EQ(s, 36585);
    // 1900 is no leap year here, unlike in serial 60 above. Every other rejection is one field
    // just past its range.
    EXPECT_FALSE(DateToSerial(1900, 2, 29, 0, 0, 0, s, true));
    EXPECT_FALSE(DateToSerial(2001, 2, 29, 0, 0, 0, s, true));
    EXPECT_FALSE(DateToSerial(2001, 0, 1, 0, 0, 0, s, true));
    EXPECT_FALSE(DateToSerial(2001, 13, 1, 0, 0, 0, s, true));
    EXPECT_FALSE(DateToSerial(10000, 1, 1, 0, 0, 0, s, true));
    EXPECT_FALSE(DateToSerial(2001, 1, 0, 0, 0, 0, s, true));
    EXPECT_FALSE(DateToSerial(2001, 1, 1, 24, 0, 0, s, true));
    EXPECT_FALSE(DateToSerial(2001, 1, 1, 0, 60, 0, s, true));
    EXPECT_FALSE(DateToSerial(2001, 1, 1, 0, 0, 60, s, true));
    EXPECT_TRUE(DateToSerial(1899, 12, 30, 6, 0, 0, s, true));
    EXPECT_EQ(s, 0.25);
    EXPECT_TRUE(DateToSerial(9999, 12, 31, 0, 0, 0, s, true));
    EXPECT_EQ(s, 2958465);
}

TEST(DateToSerial, NormalisesWithoutValidation) {
    double s = 0, expected = 0;
    // Without validation, month 14 of 2001 carries into February 2002.
    ASSERT_TRUE(DateToSerial(2001, 14, 1, 0, 0, 0, s, false));
    ASSERT_TRUE(DateToSerial(2002, 2, 1, 0, 0, 0, expected, true));
    EXPECT_EQ(s, expected);
    // Month 0 is December of the year before, month -1 November.
    ASSERT_TRUE(DateToSerial(2001, 0, 1, 0, 0, 0, s, false));
    ASSERT_TRUE(DateToSerial(2000, 12, 1, 0, 0, 0, expected, true));
    EXPECT_EQ(s, expected);
    ASSERT_TRUE(DateToSerial(2001, -1, 1, 0, 0, 0, s, false));
    ASSERT_TRUE(DateToSerial(2000, 11, 1, 0, 0, 0, expected, true));
    EXPECT_EQ(s, expected);
    // Days and hours run on.
    ASSERT_TRUE(DateToSerial(2001, 1, 32, 25, 0, 0, s, false));
    ASSERT_TRUE(DateToSerial(2001, 2, 2, 1, 0, 0, expected, true));
    EXPECT_EQ(s, expected);
}

// Without validation, every pairing of extreme years and months, with all other fields at
// INT32_MAX, still returns true; only the return value is checked. With validation, the same
// extremes return false.
TEST(DateToSerial, AbsurdFieldsStaySafe) {
    double s = 0;
    for (int32_t year : {INT32_MAX, INT32_MIN, 0, -5})
        for (int32_t month : {INT32_MAX, INT32_MIN, 0, 1})
            EXPECT_TRUE(DateToSerial(year, month, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, s, false));
    EXPECT_FALSE(DateToSerial(INT32_MAX, 1, 1, 0, 0, 0, s, true));
    EXPECT_FALSE(DateToSerial(2000, INT32_MIN, 1, 0, 0, 0, s, true));
}

}  // namespace
