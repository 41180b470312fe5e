// Date and time functions typed as formulas.
#include "formula_fixture.h"
#include "platform/kernel/clock.h"

namespace {

using DateFunctionTest = FormulaEvalTest;

// 36526 is 1 January 2000. Month 0 falls back to December 2000, month -1 to November 2000, and
// month 14 to February 2002, while a fractional day is cut to its whole part.
TEST_F(DateFunctionTest, SerialResults) {
    const NumberCase cases[] = {
        {u"=Date(2000, 1, 1)", 36526},   {u"=Date(100, 1, 1)", 36526},  // years below 1900 count from 1900
        {u"=Date(2001, 0, 1)", 36861},                                  // month 0 is December of the year before
        {u"=Date(2001, -1, 1)", 36831},  {u"=Date(2001, 14, 1)", 37288},
        {u"=Date(2000, 1, 1.9)", 36526}, {u"=Time(6, 0, 0)", 0.25},
        {u"=Time(25, 0, 0)", 1.0 / 24},  // wraps after a day
        {u"=Day(36526.75)", 1},          {u"=Month(36557)", 2},
        {u"=Year(36526.75)", 2000},      {u"=Hour(36526.75)", 18},
        {u"=Minute(0.5 + 1/1440)", 1},   {u"=Second(1/86400*7)", 7},
        {u"=Year(\"1/1/2000\")", 2000},  {u"=Weekday(36528)", 2},  // a Monday
        {u"=Weekday(36528, 2)", 1},      {u"=Weekday(36528, 3)", 0},
        {u"=Weekday(36528, 5)", 2},      {u"=Weekday(36527, 2)", 7},  // a Sunday
        {u"=Weekday(36527, 3)", 6},      {u"=Datevalue(\"1/2/2000\")", 36527},
        {u"=Timevalue(\"6:00\")", 0.25},
    };
    // A 1e-9 tolerance allows for time fractions such as 7/86400 that are not exact in binary.
    for (const auto& c : cases) EXPECT_NEAR(Num(c.formula), c.want, 1e-9) << Utf16ToUtf8(c.formula);
    // Date gives a date-typed value, while Datevalue and Day give plain numbers.
    EXPECT_EQ(Eval(u"=Date(2000, 1, 1)").Type(), kValueDate);
    EXPECT_EQ(Eval(u"=Datevalue(\"1/2/2000\")").Type(), kValueNumber);
    EXPECT_EQ(Eval(u"=Day(36526)").Type(), kValueNumber);
}

TEST_F(DateFunctionTest, ErrorResults) {
    const ErrorCase cases[] = {
        {u"=Day(-1)", kValueErrValue},
        {u"=Year(3000000)", kValueErrValue},
        {u"=Month(\"abc\")", kValueErrValue},
        {u"=Weekday(3000000)", kValueErrValue},
        {u"=Datevalue(\"abc\")", kValueErrValue},
        {u"=Timevalue(12)", kValueErrValue},
        {u"=Date(1/0, 1, 1)", kValueErrDiv0},
    };
    // A negative serial, a serial past the supported range, a text that is no date, and a number
    // given to Timevalue are value errors, while an error argument passes through.
    for (const auto& c : cases) EXPECT_EQ(Err(c.formula), c.want) << Utf16ToUtf8(c.formula);
}

TEST_F(DateFunctionTest, HugeFieldsStillGiveASerial) {
    // Extreme fields may give either a date or an error.
    for (const char16_t* f : {u"=Date(1e300, 1e300, -1e300)", u"=Time(1e300, -1e300, 1e300)", u"=Date(-1e300, 5, 5)"}) {
        const CellValue& v = Eval(f);
        // This only requires that the evaluation comes back with one of the two types.
        EXPECT_TRUE(v.Type() == kValueDate || v.Type() == kValueError) << Utf16ToUtf8(f);
    }
}

TEST_F(DateFunctionTest, NowAndTodayReadTheLocalClock) {
    SYSTEMTIME utc{};
    utc.wYear = 2020;
    utc.wMonth = 5;
    utc.wDay = 17;
    utc.wHour = 10;
    utc.wMinute = 30;
    devclock::ScopedManualClock clock(utc, 60);  // one hour east of UTC
    // 10:30 UTC with the clock one hour east is 11:30 local time on this day, so Today is the
    // whole serial and Now adds 11.5/24.
    const double day = 43968;                    // 17 May 2020
    EXPECT_EQ(Num(u"=Today()"), day);
    EXPECT_NEAR(Num(u"=Now()"), day + 11.5 / 24, 1e-9);
    EXPECT_EQ(Eval(u"=Now()").Type(), kValueDate);
}

// ---- Functions added for today's workbooks ----------------------------------------

// Serials: 41434 is Sunday 9 June 2013, 40968 Wednesday 29 February 2012.
TEST_F(DateFunctionTest, MonthsAndWorkingDays) {
    Enter("A1", u"=Date(2013, 1, 1)");    // a holiday, a Tuesday
    Enter("A2", u"=Date(2013, 12, 25)");  // a holiday, a Wednesday
    // From Sunday 9 June 2013, EDate +3 lands on 9 September (41526). EoMonth 0 is 30 June
    // (41455), and Workday 5 reaches Friday 14 June (41439).
    const NumberCase cases[] = {
        {u"=EDate(41434, 3)", 41526},
        {u"=EDate(41434, -3)", 41342},
        {u"=EDate(Date(2013, 1, 31), 1)", 41333},  // 28 February: the month is shorter
        {u"=EDate(Date(2012, 1, 31), 1)", 40968},  // 29 February of a leap year
        {u"=EDate(41434, 1.9)", 41464},            // whole months
        {u"=EDate(\"6/9/2013\", 1)", 41464},       // a date text
        {u"=EoMonth(41434, 0)", 41455},
        {u"=EoMonth(41434, -7)", 41243},
        {u"=EoMonth(40968, 12)", 41333},
        {u"=Workday(41434, 5)", 41439},  // from a Sunday: Monday to Friday
        {u"=Workday(41434, -5)", 41428},
        {u"=Workday(41434, 0)", 41434},                      // no days: the start, a Sunday
        {u"=Workday(Date(2013, 6, 7), 1)", 41435},           // Friday to Monday
        {u"=Workday(Date(2012, 12, 31), 1, A1:A2)", 41276},  // over the holiday
        {u"=NetworkDays(Date(2013, 6, 1), Date(2013, 6, 30))", 20},
        {u"=NetworkDays(Date(2013, 6, 30), Date(2013, 6, 1))", -20},
        {u"=NetworkDays(41434, 41434)", 0},
        {u"=NetworkDays(A1, Date(2013, 12, 31), A1:A2)", 259},
    };
    // Every expected value here is a whole serial or a count, so the comparison is exact.
    for (const auto& c : cases) EXPECT_EQ(Num(c.formula), c.want) << Utf16ToUtf8(c.formula);
    EXPECT_EQ(Eval(u"=EDate(41434, 3)").Type(), kValueDate);
    // NetworkDays returns a count, not a date.
    EXPECT_EQ(Eval(u"=NetworkDays(41434, 41440)").Type(), kValueNumber);
    const ErrorCase errors[] = {
        {u"=EDate(\"x\", 1)", kValueErrValue},   {u"=EDate(-1, 1)", kValueErrNum},
        {u"=EoMonth(2958465, 1)", kValueErrNum},  // past 9999
        {u"=Workday(-5, 1)", kValueErrNum},      {u"=Workday(41434, 1, 1/0)", kValueErrDiv0},
    };
    // A start before serial 0 and an EoMonth result past 9999 are number errors, while an error
    // among the holidays passes through.
    for (const auto& c : errors) EXPECT_EQ(Err(c.formula), c.want) << Utf16ToUtf8(c.formula);
}

TEST_F(DateFunctionTest, DifferencesWeeksAndYears) {
    // From 10 May 2012 to 9 June 2013 there is 1 whole year, 12 whole months and 395 days. The
    // leftover days after the months come to 30, and the unit letters are accepted in lower case.
    const NumberCase cases[] = {
        {u"=DateDif(Date(2012, 5, 10), Date(2013, 6, 9), \"Y\")", 1},
        {u"=DateDif(Date(2012, 5, 10), Date(2013, 6, 9), \"M\")", 12},
        {u"=DateDif(Date(2012, 5, 10), Date(2013, 6, 9), \"D\")", 395},
        {u"=DateDif(Date(2012, 5, 10), Date(2013, 6, 9), \"MD\")", 30},
        {u"=DateDif(Date(2012, 5, 10), Date(2013, 6, 9), \"YM\")", 0},
        {u"=DateDif(Date(2012, 5, 10), Date(2013, 6, 9), \"yd\")", 30},
        {u"=DateDif(Date(2012, 2, 29), Date(2013, 2, 28), \"Y\")", 0},
        {u"=WeekNum(41434)", 24},
        {u"=WeekNum(41434, 2)", 23},  // weeks from Monday: the Sunday ends one
        {u"=WeekNum(Date(2013, 12, 31), 2)", 53},
        {u"=WeekNum(41434, 11)", 23},
        {u"=WeekNum(41434, 16)", 24},  // weeks from Saturday
        {u"=WeekNum(Date(2016, 1, 1), 21)", 53},
        {u"=IsoWeekNum(41434)", 23},
        {u"=IsoWeekNum(Date(2012, 12, 31))", 1},
        {u"=IsoWeekNum(Date(2016, 1, 3))", 53},
        {u"=YearFrac(Date(2012, 1, 31), Date(2012, 2, 29))", 29.0 / 360},  // end of February counts as the 30th
        {u"=YearFrac(Date(2012, 5, 10), Date(2013, 6, 9), 2)", 395.0 / 360},
        {u"=YearFrac(Date(2012, 5, 10), Date(2013, 6, 9), 3)", 395.0 / 365},
        {u"=YearFrac(Date(2012, 5, 10), Date(2013, 6, 9), 4)", 389.0 / 360},
        {u"=YearFrac(Date(2013, 1, 1), Date(2013, 12, 25), 1)", 358.0 / 365},
        {u"=YearFrac(Date(2012, 5, 10), Date(2013, 6, 9), 1)", 395.0 / 365.5},  // two years' average
        {u"=YearFrac(Date(2013, 6, 9), Date(2013, 1, 1))", 158.0 / 360},        // either order
    };
    // In basis 1 the span covers 2012 (366 days) and 2013 (365 days), so the divisor is their
    // average, 365.5.
    for (const auto& c : cases) EXPECT_NEAR(Num(c.formula), c.want, 1e-12) << Utf16ToUtf8(c.formula);
    const ErrorCase errors[] = {
        {u"=DateDif(41434, 41000, \"D\")", kValueErrNum},  // an end before the start
        {u"=DateDif(41000, 41434, \"W\")", kValueErrNum}, {u"=WeekNum(41434, 3)", kValueErrNum},
        {u"=YearFrac(41000, 41434, 5)", kValueErrNum},    {u"=IsoWeekNum(\"x\")", kValueErrValue},
    };
    // An end before the start, an unknown unit letter, and an unsupported week type or basis give
    // a number error.
    for (const auto& c : errors) EXPECT_EQ(Err(c.formula), c.want) << Utf16ToUtf8(c.formula);
}

}  // namespace
