/*
 * Converts between calendar fields, FILETIME ticks and OLE dates through one day count starting at
 * 1 January 1601. DaysFrom1601 and DateOfDay map dates to that count and back by way of an
 * era-based count from 1970, and DayOfWeek derives the weekday from it. The validity checks guard
 * each public conversion, and bad input is reported through Fail. FILETIME conversions split the
 * tick value into whole days and milliseconds. OLE conversions shift the count by kOleDay0 and
 * read the fraction as the time of day on either side of day 0.
 */
#include "platform/kernel/timeconv.h"

#include <cmath>

#include "platform/base/error.h"

namespace timeconv {
namespace {

// Days from 1 January 1970 to a proleptic Gregorian date (era-based, exact for
// any year the callers pass).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Counts years from March, so the leap day falls at the end of a counting year; January and
    // February belong to the year before.
    y -= m <= 2;
    // Eras are 400-year cycles of 146097 days (400 × 365 + 97 leap days). Subtracting 399 makes
    // the division round down for negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day within a March-based year. Month 3 maps to k = 0, and (153 × k + 2) / 5 gives the month
    // starts 0, 31, 61 and so on up to 337.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// 369 years of 365 days plus 89 leap days (1604 to 1968 in steps of four, less 1700, 1800 and
// 1900) make 134774.
constexpr int64_t kDays1601To1970 = 134774;
// Days from 1 January 1601 to 30 December 1899, the OLE date's day 0.
constexpr int64_t kOleDay0 = 109205;

}  // namespace

// 1900 is not a leap year (divisible by 100 but not by 400); 2000 is.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

// 1 January 1970 gives 0 + 134774, and 1 January 1601 gives 0.
int64_t DaysFrom1601(int year, int month, int day) { return DaysFromCivil(year, month, day) + kDays1601To1970; }

void DateOfDay(int64_t day, int* year, int* month, int* dayOfMonth) {
    // Shifts back to the count from 1 March of year 0 that DaysFromCivil's arithmetic uses, so the
    // era steps below invert it.
    const int64_t z = day - kDays1601To1970 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Year within the era, found from the day within the era after correcting for the leap days
    // that fall every 4, 100 and 400 years.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    // March-based months 10 and 11 are January and February, which belong to the next calendar
    // year; the (m <= 2) term below adds that year.
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    *year = int(yoe + era * 400 + (m <= 2));
    *month = int(m);
    *dayOfMonth = int(d);
}

int DayOfWeek(int64_t dayFrom1601) {
    // 1 January 1601 was a Monday.
    int64_t r = (dayFrom1601 + 1) % 7;
    // Day 0 gives 1, Monday. % yields a negative remainder for days before 1601, so 7 is added
    // back.
    return int(r < 0 ? r + 7 : r);
}

bool IsValidDate(const SYSTEMTIME& st) {
    return st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 && st.wDay <= DaysInMonth(st.wYear, st.wMonth);
}

bool IsValidTime(const SYSTEMTIME& st) {
    return st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 && st.wMilliseconds < 1000;
}

bool IsValidDateTime(const SYSTEMTIME& st) { return IsValidDate(st) && IsValidTime(st); }

SYSTEMTIME MakeSystemTime(int year, int month, int day, int hour, int minute, int second, int ms) {
    // Month and day are stored unchecked; for a month outside 1..12, wDayOfWeek stays 0.
    SYSTEMTIME st{WORD(year), WORD(month), 0, WORD(day), WORD(hour), WORD(minute), WORD(second), WORD(ms)};
    if (month >= 1 && month <= 12) st.wDayOfWeek = WORD(DayOfWeek(DaysFrom1601(year, month, day)));
    return st;
}

}  // namespace timeconv

using namespace timeconv;

namespace {

BOOL Fail() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

void FillFromFileTime(uint64_t v, SYSTEMTIME* st) {
    // Example: kUnixEpoch divides into day 134774 with no remainder, giving 1 January 1970
    // 00:00:00.000, a Thursday ((134774 + 1) % 7 = 4).
    const int64_t day = int64_t(v / kTicksPerDay);
    uint64_t rest = v % kTicksPerDay;
    int y, m, d;
    DateOfDay(day, &y, &m, &d);
    st->wYear = WORD(y);
    st->wMonth = WORD(m);
    st->wDay = WORD(d);
    st->wDayOfWeek = WORD(DayOfWeek(day));
    const uint64_t ms = rest / kTicksPerMs;
    st->wHour = WORD(ms / 3'600'000);
    st->wMinute = WORD(ms / 60'000 % 60);
    st->wSecond = WORD(ms / 1000 % 60);
    st->wMilliseconds = WORD(ms % 1000);
}

}  // namespace

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
    if (!st || !ft) return Fail();
    // The year limits are checked before any arithmetic, so the day count is never negative.
    if (st->wYear < 1601 || st->wYear > 30827 || !IsValidDateTime(*st)) return Fail();
    const uint64_t days = uint64_t(DaysFrom1601(st->wYear, st->wMonth, st->wDay));
    const uint64_t ms = ((uint64_t(st->wHour) * 60 + st->wMinute) * 60 + st->wSecond) * 1000 + st->wMilliseconds;
    *ft = FromU64(days * kTicksPerDay + ms * kTicksPerMs);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
    if (!ft || !st) return Fail();
    const uint64_t v = ToU64(*ft);
    // The largest accepted value falls in year 30828, which still fits wYear.
    if (v > kMaxFileTime) return Fail();
    FillFromFileTime(v, st);
    return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
    // A null pointer compares as time 0, so it is never later than any other time.
    const uint64_t x = a ? ToU64(*a) : 0, y = b ? ToU64(*b) : 0;
    return x < y ? -1 : (x > y ? 1 : 0);
}

INT SystemTimeToVariantTime(LPSYSTEMTIME st, double* date) {
    if (!st || !date) return Fail();
    if (st->wYear < 100 || st->wYear > 9999 || !IsValidDate(*st) || st->wHour > 23 || st->wMinute > 59 ||
        st->wSecond > 59)
        return Fail();
    const double days = double(DaysFrom1601(st->wYear, st->wMonth, st->wDay) - kOleDay0);
    // Milliseconds are dropped. Before day 0 the time of day moves the value away from zero: 29
    // December 1899 06:00 is day -1 plus 0.25, written -1.25 rather than -0.75.
    const double frac = (st->wHour * 3600.0 + st->wMinute * 60.0 + st->wSecond) / 86400.0;
    *date = days < 0 ? days - frac : days + frac;
    return TRUE;
}

INT VariantTimeToSystemTime(double date, LPSYSTEMTIME st) {
    if (!st) return Fail();
    // NaN fails both comparisons.
    if (!(date > -657435.0 && date < 2958466.0)) return Fail();
    double whole = std::trunc(date);
    // The fraction is the time of day whichever side of day 0 the date lies.
    int64_t seconds = std::llround(std::fabs(date - whole) * 86400.0);
    int64_t day = int64_t(whole) + kOleDay0;
    // Rounds up to the next midnight, except past the last day there is.
    constexpr int64_t kLastDay = 2958465 + kOleDay0;
    // Rounding can reach 86400, as with 0.999999 of a day. That becomes midnight of the next day,
    // except on the last day, where it is held at 23:59:59 so the year stays within range.
    if (seconds >= 86400) {
        if (day < kLastDay) {
            seconds = 0;
            ++day;
        } else {
            seconds = 86399;
        }
    }
    int y, m, d;
    DateOfDay(day, &y, &m, &d);
    if (y < 100 || y > 9999) return Fail();
    st->wYear = WORD(y);
    st->wMonth = WORD(m);
    st->wDay = WORD(d);
    st->wDayOfWeek = WORD(DayOfWeek(day));
    st->wHour = WORD(seconds / 3600);
    st->wMinute = WORD(seconds / 60 % 60);
    st->wSecond = WORD(seconds % 60);
    // Only whole seconds survive the rounding above.
    st->wMilliseconds = 0;
    return TRUE;
}
