// Date and time functions typed as formulas.
#include "formula_fixture.h"
#include "platform/kernel/clock.h"

namespace {

using DateFunctionTest = FormulaEvalTest;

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
    for (const auto& c : cases) EXPECT_NEAR(Num(c.formula), c.want, 1e-9) << Utf16ToUtf8(c.formula);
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
    for (const auto& c : cases) EXPECT_EQ(Err(c.formula), c.want) << Utf16ToUtf8(c.formula);
}

TEST_F(DateFunctionTest, HugeFieldsStillGiveASerial) {
    for (const char16_t* f : {u"=Date(1e300, 1e300, -1e300)", u"=Time(1e300, -1e300, 1e300)", u"=Date(-1e300, 5, 5)"}) {
        const CellValue& v = Eval(f);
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
    const double day = 43968;                    // 17 May 2020
    EXPECT_EQ(Num(u"=Today()"), day);
    EXPECT_NEAR(Num(u"=Now()"), day + 11.5 / 24, 1e-9);
    EXPECT_EQ(Eval(u"=Now()").Type(), kValueDate);
}

}  // namespace
