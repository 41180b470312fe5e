/*
 * Tests the device clock layer and the time conversions built on it. ScopedManualClock fixes the
 * UTC time, a zone offset in minutes and a tick count, and Advance, SetNow and WaitForTick then
 * work on that fixed clock. When the scope ends, the host's clock is back, as the first test
 * checks. The remaining tests convert between SYSTEMTIME, FILETIME (100 ns units since 1601),
 * local file time and OLE dates, and check that bad input fails with ERROR_INVALID_PARAMETER.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "platform/base/error.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/timeconv.h"

using timeconv::MakeSystemTime;

namespace {

// Checks every field but milliseconds, which callers check on their own where it matters; dow
// counts from Sunday as 0, so Monday 2001-12-31 gives 1.
void ExpectFields(const SYSTEMTIME& st, int y, int mo, int d, int h, int mi, int s, int dow) {
    EXPECT_EQ(st.wYear, y);
    EXPECT_EQ(st.wMonth, mo);
    EXPECT_EQ(st.wDay, d);
    EXPECT_EQ(st.wHour, h);
    EXPECT_EQ(st.wMinute, mi);
    EXPECT_EQ(st.wSecond, s);
    EXPECT_EQ(st.wDayOfWeek, dow);
}

}  // namespace

TEST(ManualClock, SetAdvanceAndRestore) {
    {
        // Starts half a second before the end of 2001 UTC, with a zone of +180 minutes and 5000
        // ticks, so a step of 500 ms or more crosses the year.
        devclock::ScopedManualClock clock(MakeSystemTime(2001, 12, 31, 23, 59, 59, 500), 180, 5000);
        EXPECT_TRUE(devclock::IsManual());
        EXPECT_EQ(GetTickCount(), 5000u);

        SYSTEMTIME st;
        GetSystemTime(&st);
        ExpectFields(st, 2001, 12, 31, 23, 59, 59, 1);
        EXPECT_EQ(st.wMilliseconds, 500);
        GetLocalTime(&st);  // three hours east: already the new year
        // 23:59:59 plus three hours is 02:59:59 on Tuesday 2002-01-01, so dow is 2.
        ExpectFields(st, 2002, 1, 1, 2, 59, 59, 2);

        // 600 ms moves both counts: ticks 5000 + 600 = 5600, and 59.500 s + 0.600 s gives
        // 00:00:00.100 of the new year in UTC too.
        devclock::Advance(600);
        EXPECT_EQ(GetTickCount(), 5600u);
        GetSystemTime(&st);
        ExpectFields(st, 2002, 1, 1, 0, 0, 0, 2);
        EXPECT_EQ(st.wMilliseconds, 100);

        devclock::Advance(-1000);  // time never runs backwards
        // The negative step is dropped whole, not clamped to some smaller move.
        EXPECT_EQ(GetTickCount(), 5600u);

        // Setting the time leaves the tick count alone.
        FILETIME ft;
        SYSTEMTIME noon = MakeSystemTime(1999, 5, 23, 12, 0, 0);
        ASSERT_TRUE(SystemTimeToFileTime(&noon, &ft));
        // SetNow takes the FILETIME as one 64-bit count and may move the time backwards, unlike
        // Advance.
        devclock::SetNow(timeconv::ToU64(ft));
        GetSystemTime(&st);
        ExpectFields(st, 1999, 5, 23, 12, 0, 0, 0);
        EXPECT_EQ(GetTickCount(), 5600u);
    }
    // The destructor of the scope object is what puts the host's clock back.
    EXPECT_FALSE(devclock::IsManual());
    // Back on the host's clock: the present, not 1999.
    SYSTEMTIME st;
    GetSystemTime(&st);
    // This only holds while the host's clock reads 2024 or later.
    EXPECT_GE(st.wYear, 2024);
}

TEST(ManualClock, TickCountWrapsAt32Bits) {
    // 0xFFFFFFFF - 10 + 20 = 2^32 + 9, so GetTickCount keeps only the low 32 bits (9) while Ticks
    // keeps the full 64-bit count.
    devclock::ScopedManualClock clock(MakeSystemTime(2000, 1, 1), 0, 0xFFFF'FFFFull - 10);
    devclock::Advance(20);
    EXPECT_EQ(GetTickCount(), 9u);
    EXPECT_EQ(devclock::Ticks(), 0x1'0000'0009ull);
}

TEST(ManualClock, WaitForTickWakesOnAdvanceAndIsBounded) {
    devclock::ScopedManualClock clock(MakeSystemTime(2000, 1, 1), 0, 1000);
    // A manual clock never moves by itself, so waiting for tick 2000 from 1000 ends after the 20
    // ms bound with false.
    EXPECT_FALSE(devclock::WaitForTick(2000, std::chrono::milliseconds(20)));
    // The mover moves the clock once the wait below has begun.
    std::thread mover([] {
        // WaitForWaiters returns once one thread is blocked in WaitForTick, so the Advance from
        // 1000 to exactly 2000 cannot come before the wait it must wake; the 30 s bounds keep a
        // lost wake-up from hanging the test.
        if (devclock::WaitForWaiters(1, std::chrono::seconds(30))) devclock::Advance(1000);
    });
    EXPECT_TRUE(devclock::WaitForTick(2000, std::chrono::seconds(30)));
    mover.join();
}

TEST(RealClock, TicksAndTimeMove) {
    const uint64_t t0 = devclock::Ticks();
    const uint64_t n0 = devclock::Now();
    // Now counts in 100 ns units, hence the 60 s skew is scaled by kTicksPerMs there and not for
    // Ticks.
    devclock::Advance(60'000);  // a skew on the real clock
    EXPECT_GE(devclock::Ticks(), t0 + 60'000);
    EXPECT_GE(devclock::Now(), n0 + 60'000 * timeconv::kTicksPerMs);
    devclock::UseReal();
    EXPECT_TRUE(devclock::WaitForTick(devclock::Ticks() + 5, std::chrono::seconds(5)));
}

TEST(FileTime, RoundTripsAndValidates) {
    // FILETIME zero is 1601-01-01; ft starts as {1, 1} so both of its halves must be overwritten.
    SYSTEMTIME st = MakeSystemTime(1601, 1, 1);
    FILETIME ft{1, 1};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    EXPECT_EQ(timeconv::ToU64(ft), 0u);

    st = MakeSystemTime(1970, 1, 1);
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    EXPECT_EQ(timeconv::ToU64(ft), timeconv::kUnixEpoch);

    st = MakeSystemTime(2004, 2, 29, 23, 59, 58, 999);
    // 2004 is a leap year, so the 29th exists, and the day of week is computed afresh on output:
    // Sunday, 0.
    st.wDayOfWeek = 3;  // wrong on purpose: ignored on input
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    ExpectFields(back, 2004, 2, 29, 23, 59, 58, 0);
    EXPECT_EQ(back.wMilliseconds, 999);

    // Each entry breaks one rule: year before 1601, 29 February of a non-leap year, month 13, 31
    // April, day 0, hour 24, minute 60, second 60, millisecond 1000.
    const SYSTEMTIME bad[] = {
        // clang-format off
        MakeSystemTime(1600, 12, 31), MakeSystemTime(2001, 2, 29), MakeSystemTime(2000, 13, 1),
        MakeSystemTime(2000, 4, 31),  MakeSystemTime(2000, 1, 0),  MakeSystemTime(2000, 1, 1, 24),
        MakeSystemTime(2000, 1, 1, 0, 60), MakeSystemTime(2000, 1, 1, 0, 0, 60),
        // clang-format on
        MakeSystemTime(2000, 1, 1, 0, 0, 0, 1000),
    };
    for (const SYSTEMTIME& b : bad) {
        // Cleared first so that the check proves the failing call itself set the error.
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&b, &ft)) << b.wYear << "-" << b.wMonth << "-" << b.wDay;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }

    // 2^63 is refused, while kMaxFileTime is still accepted and lands in year 30828.
    FILETIME tooBig = timeconv::FromU64(0x8000'0000'0000'0000ull);
    EXPECT_FALSE(FileTimeToSystemTime(&tooBig, &back));
    FILETIME last = timeconv::FromU64(timeconv::kMaxFileTime);
    ASSERT_TRUE(FileTimeToSystemTime(&last, &back));
    EXPECT_EQ(back.wYear, 30828);

    // 5 has the larger low word, yet 2^32 is the larger value, so the compare must order by the
    // whole 64-bit count.
    FILETIME a = timeconv::FromU64(5), b = timeconv::FromU64(0x1'0000'0000ull);
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

TEST(FileTime, LocalConversionFollowsTheZone) {
    // A zone of -300 minutes puts 03:00 UTC on 2000-01-01 at 22:00 on Friday 1999-12-31, dow 5.
    devclock::ScopedManualClock clock(MakeSystemTime(2000, 1, 1), -300);  // five hours west
    SYSTEMTIME st = MakeSystemTime(2000, 1, 1, 3, 0, 0);
    FILETIME utc, local, again;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &utc));
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    SYSTEMTIME l;
    ASSERT_TRUE(FileTimeToSystemTime(&local, &l));
    ExpectFields(l, 1999, 12, 31, 22, 0, 0, 5);
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &again));
    // Going back to UTC must give exactly the starting FILETIME.
    EXPECT_EQ(CompareFileTime(&utc, &again), 0);
}

// OLE dates count days from 1899-12-30, and the fraction is the time of day. Day 60 is 28 February
// 1900 and day 61 is 1 March, so there is no 29 February 1900. For negative dates the whole part
// picks the day, and the fraction adds hours forward from that day's midnight.
TEST(OleDate, KnownDates) {
    struct Case {
        double date;
        int y, mo, d, h, mi, s;
    } cases[] = {
        {0.0, 1899, 12, 30, 0, 0, 0},    {1.0, 1899, 12, 31, 0, 0, 0},    {2.0, 1900, 1, 1, 0, 0, 0},
        {60.0, 1900, 2, 28, 0, 0, 0},    {61.0, 1900, 3, 1, 0, 0, 0},     {36526.0, 2000, 1, 1, 0, 0, 0},
        {36526.5, 2000, 1, 1, 12, 0, 0}, {0.25, 1899, 12, 30, 6, 0, 0},   {-1.0, 1899, 12, 29, 0, 0, 0},
        {-1.25, 1899, 12, 29, 6, 0, 0},  // the fraction counts away from zero
        {-0.5, 1899, 12, 30, 12, 0, 0},  {-657434.0, 100, 1, 1, 0, 0, 0}, {2958465.0, 9999, 12, 31, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SYSTEMTIME st{};
        ASSERT_TRUE(VariantTimeToSystemTime(c.date, &st)) << c.date;
        EXPECT_EQ(st.wYear, c.y) << c.date;
        EXPECT_EQ(st.wMonth, c.mo) << c.date;
        EXPECT_EQ(st.wDay, c.d) << c.date;
        EXPECT_EQ(st.wHour, c.h) << c.date;
        EXPECT_EQ(st.wMinute, c.mi) << c.date;
        EXPECT_EQ(st.wSecond, c.s) << c.date;
        EXPECT_EQ(st.wMilliseconds, 0) << c.date;

        if (c.date == -0.5) continue;  // the same instant as 0.5, which is what comes back
        // Starts at 99 so a call that left it untouched would fail the compare.
        double back = 99;
        ASSERT_TRUE(SystemTimeToVariantTime(&st, &back)) << c.date;
        EXPECT_DOUBLE_EQ(back, c.date);
    }
}

TEST(OleDate, RoundingAndLimits) {
    SYSTEMTIME st{};
    // 23:59:59.7 rounds to the next midnight.
    ASSERT_TRUE(VariantTimeToSystemTime(1.0 + 86399.7 / 86400.0, &st));
    ExpectFields(st, 1900, 1, 1, 0, 0, 0, 1);
    // The 0.0864 s left in the day would round to the next day, but the result stays at 23 o'clock
    // on the last day of 9999.
    ASSERT_TRUE(VariantTimeToSystemTime(2958465.999999, &st));  // no step past 9999
    EXPECT_EQ(st.wYear, 9999);
    EXPECT_EQ(st.wHour, 23);

    // The values one day past each limit, NaN and infinity all fail.
    for (double bad : {2958466.0, -657435.0, double(NAN), double(INFINITY)}) {
        SetLastError(0);
        EXPECT_FALSE(VariantTimeToSystemTime(bad, &st)) << bad;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }

    double d = 0;
    SYSTEMTIME ms = MakeSystemTime(2000, 1, 1, 12, 0, 0, 750);
    ASSERT_TRUE(SystemTimeToVariantTime(&ms, &d));
    EXPECT_DOUBLE_EQ(d, 36526.5);  // milliseconds are ignored
    // Years 99 and 10000 lie outside 100 to 9999, 29 February 1900 does not exist, and hour 24 is
    // out of range.
    for (SYSTEMTIME bad : {MakeSystemTime(99, 12, 31), MakeSystemTime(10000, 1, 1), MakeSystemTime(1900, 2, 29),
                           MakeSystemTime(2000, 1, 1, 24)}) {
        EXPECT_FALSE(SystemTimeToVariantTime(&bad, &d)) << bad.wYear;
    }
}
