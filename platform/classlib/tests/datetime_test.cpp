/*
 * Exercises COleDateTime and COleDateTimeSpan. A date is a DATE, a count of days whose fraction is
 * the time of day, and a span is a count of days. The tests check the parts read from each, the
 * valid, invalid and null statuses and how they pass through arithmetic, picture and locale
 * formatting, and conversion from SYSTEMTIME, FILETIME and the clock. Tests that change the locale
 * or the clock use scoped device and clock objects, so the change ends with the test.
 */
#include "platform/classlib/datetime.h"

#include <gtest/gtest.h>

#include "platform/base/text.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/testing.h"

namespace {

TEST(DateTimeSpanTest, GetDaysCutsTheFraction) {
    struct Case {
        double days;
        LONG whole;
    } cases[] = {{14.99, 14}, {14.0, 14}, {0.5, 0}, {-0.5, 0}, {-14.99, -14}, {1e-9, 0}};
    // GetDays cuts toward zero rather than rounding down, so -14.99 gives -14 and -0.5 gives 0.
    for (const Case& c : cases) EXPECT_EQ(COleDateTimeSpan(c.days).GetDays(), c.whole) << c.days;
}

TEST(DateTimeSpanTest, PartsAndTotals) {
    COleDateTimeSpan span(2, 3, 4, 5);
    EXPECT_EQ(span.GetDays(), 2);
    EXPECT_EQ(span.GetHours(), 3);
    EXPECT_EQ(span.GetMinutes(), 4);
    EXPECT_EQ(span.GetSeconds(), 5);
    // 1.5 days is 36 hours in total, whereas GetHours gives only the hour within the day.
    EXPECT_DOUBLE_EQ(COleDateTimeSpan(1.5).GetTotalHours(), 36.0);
    EXPECT_EQ((span - COleDateTimeSpan(2, 0, 0, 0)).GetHours(), 3);
    COleDateTimeSpan bad;
    bad.SetStatus(COleDateTimeSpan::invalid);
    // An invalid operand makes the sum invalid as well.
    EXPECT_EQ((span + bad).GetStatus(), COleDateTimeSpan::invalid);
}

TEST(DateTimeTest, BuildsFromSystemTimeDateAndFields) {
    COleDateTime fromFields(2000, 1, 1, 0, 0, 0);
    EXPECT_EQ(fromFields.GetStatus(), COleDateTime::valid);
    // 2000-01-01 at midnight is 36526 whole days, so adding 0.5 gives noon that day. GetDayOfWeek
    // counts from 1, which makes Saturday 7.
    EXPECT_EQ(DATE(fromFields), 36526.0);
    COleDateTime fromDate(36526.5);
    EXPECT_EQ(fromDate.GetHour(), 12);
    EXPECT_EQ(fromDate.GetDayOfWeek(), 7);  // a Saturday
    EXPECT_EQ(fromDate.GetDayOfYear(), 1);
    // Before day zero the fraction still counts forward within the day: -1.25 is the whole day -1,
    // 29 December, plus 0.25 of a day, which is 06:00.
    COleDateTime beforeZero(-1.25);  // 29 December 1899 06:00
    EXPECT_EQ(beforeZero.GetDay(), 29);
    EXPECT_EQ(beforeZero.GetHour(), 6);

    struct Bad {
        int y, mo, d, h, mi, s;
    } bad[] = {{2001, 2, 29, 0, 0, 0},
               {2000, 13, 1, 0, 0, 0},
               {99, 1, 1, 0, 0, 0},
               {2000, 1, 1, 24, 0, 0},
               {10000, 1, 1, 0, 0, 0}};
    // Each case is refused: 2001 is not a leap year, month 13, year 99, hour 24 and year 10000. An
    // invalid date reports -1 for its year.
    for (const Bad& b : bad) {
        COleDateTime dt(b.y, b.mo, b.d, b.h, b.mi, b.s);
        EXPECT_EQ(dt.GetStatus(), COleDateTime::invalid) << b.y << "-" << b.mo << "-" << b.d;
        EXPECT_EQ(dt.GetYear(), -1);
    }
    EXPECT_EQ(COleDateTime(3e6).GetStatus(), COleDateTime::invalid);
}

TEST(DateTimeTest, NoDateRoundTrips) {
    // 4501-01-01 12:00, the stores' "no date", through DATE and back.
    SYSTEMTIME noDate = timeconv::MakeSystemTime(4501, 1, 1, 12, 0, 0);
    COleDateTime dt(noDate);
    ASSERT_EQ(dt.GetStatus(), COleDateTime::valid);
    COleDateTime again(static_cast<DATE>(dt));
    SYSTEMTIME back{};
    ASSERT_TRUE(again.GetAsSystemTime(back));
    EXPECT_EQ(back.wYear, 4501);
    EXPECT_EQ(back.wMonth, 1);
    EXPECT_EQ(back.wDay, 1);
    EXPECT_EQ(back.wHour, 12);
    // wDayOfWeek follows SYSTEMTIME's count, which starts at 0 for Sunday, one less than
    // GetDayOfWeek's count.
    EXPECT_EQ(back.wDayOfWeek, 6);
    EXPECT_EQ(back.wMinute, 0);
}

TEST(DateTimeTest, ArithmeticAcrossDayZero) {
    COleDateTime dt(1899, 12, 29, 6, 0, 0);
    // 06:00 on the 29th is DATE -1.25. Getting 18:00 on the same day, rather than reading -0.75 as
    // a DATE, shows the 12 hours are added as elapsed time.
    COleDateTime later = dt + COleDateTimeSpan(0, 12, 0, 0);
    EXPECT_EQ(later.GetDay(), 29);
    EXPECT_EQ(later.GetHour(), 18);
    COleDateTime next = dt + COleDateTimeSpan(1, 0, 0, 0);
    EXPECT_EQ(next.GetDay(), 30);
    EXPECT_EQ(next.GetHour(), 6);
    EXPECT_DOUBLE_EQ(double(next - dt), 1.0);
    EXPECT_TRUE(dt < later);
    EXPECT_TRUE(later < next);

    COleDateTime due(2024, 3, 15, 18, 0, 0), start(2024, 3, 1, 20, 0, 0);
    // From 1 March 20:00 to 15 March 18:00 is 13 days and 22 hours, which GetDays cuts to 13.
    EXPECT_EQ((due - start).GetDays(), 13);  // 13.9 days
    COleDateTime dayBefore = due - COleDateTimeSpan(1, 0, 0, 0);
    EXPECT_EQ(dayBefore.GetDay(), 14);

    COleDateTime none;
    none.SetStatus(COleDateTime::null);
    // A null date stays null when a span is added, and a date minus a null date gives a null span;
    // a date built from 30 February is invalid, and adding to it keeps it invalid.
    EXPECT_EQ((none + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::null);
    EXPECT_EQ((due - none).GetStatus(), COleDateTimeSpan::null);
    COleDateTime broken(2000, 2, 30, 0, 0, 0);
    EXPECT_EQ((broken + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
}

TEST(DateTimeTest, FormatsWithAPicture) {
    COleDateTime dt(2024, 3, 5, 9, 7, 3);
    EXPECT_EQ(dt.Format(u"%H:%M"), u"09:07");
    EXPECT_EQ(dt.Format(u"      %H:%M"), u"      09:07");
    // %j is the day of the year with three digits, 31 + 29 + 5 = 65 in 2024; %I%p is the 12-hour
    // clock; an unknown %q is copied as it stands.
    EXPECT_EQ(dt.Format(u"%Y-%m-%d %S %j %I%p %% %q"), u"2024-03-05 03 065 09AM % %q");
    COleDateTime none;
    none.SetStatus(COleDateTime::null);
    // A null date formats as an empty string, and an invalid one as "Invalid date".
    EXPECT_EQ(none.Format(u"%H:%M"), u"");
    EXPECT_EQ(COleDateTime(2000, 2, 30, 0, 0, 0).Format(u"%H"), u"Invalid date");
}

TEST(DateTimeTest, FormatsInTheUserLocale) {
    device::ScopedTempDevice device;
    COleDateTime dt(2024, 3, 5, 9, 7, 3);
    COleDateTime midnight(2024, 3, 5, 0, 0, 0);
    // The user default locale lives in the temporary device. Without flags, Format leaves out a
    // midnight time, and a locale passed as the second argument overrides the user default.
    ASSERT_TRUE(nls::SetUserDefault(nls::kRussian));
    EXPECT_EQ(dt.Format(VAR_DATEVALUEONLY), u"05.03.2024");
    EXPECT_EQ(dt.Format(VAR_TIMEVALUEONLY), u"9:07:03");
    EXPECT_EQ(dt.Format(), u"05.03.2024 9:07:03");
    EXPECT_EQ(midnight.Format(), u"05.03.2024");
    ASSERT_TRUE(nls::SetUserDefault(nls::kEnglishUS));
    EXPECT_EQ(dt.Format(VAR_DATEVALUEONLY), u"3/5/2024");
    EXPECT_EQ(dt.Format(VAR_DATEVALUEONLY, nls::kRussian), u"05.03.2024");
}

TEST(DateTimeTest, FileTimeIsShownInLocalTime) {
    SYSTEMTIME utc = timeconv::MakeSystemTime(2024, 3, 5, 22, 30, 0);
    // With the clock 180 minutes east, 22:30 UTC on the 5th is 01:30 local on the 6th, which is
    // what the FILETIME constructor shows.
    devclock::ScopedManualClock clock(utc, 180);  // three hours east
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
    COleDateTime dt(ft);
    EXPECT_EQ(dt.GetDay(), 6);
    EXPECT_EQ(dt.GetHour(), 1);
    EXPECT_EQ(dt.GetMinute(), 30);
}

TEST(DateTimeTest, CurrentTimeComesFromTheClock) {
    devclock::ScopedManualClock clock(timeconv::MakeSystemTime(2030, 6, 7, 8, 9, 10));
    // GetCurrentTime reads the manual clock, so the result is exactly the time that was set.
    COleDateTime dt = COleDateTime::GetCurrentTime();
    EXPECT_EQ(dt.Format(u"%Y-%m-%d %H:%M:%S"), u"2030-06-07 08:09:10");
}

}  // namespace
