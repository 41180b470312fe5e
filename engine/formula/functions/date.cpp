// Date and time functions. Results are date/time values unless said
// otherwise; serials count days from 30 December 1899, the fraction being the
// time of day.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/text/cellinput.h"
#include "engine/text/datetime.h"
#include "engine/formula/functions/args.h"
#include "engine/formula/functions/functions.h"
#include "platform/base/numeric.h"
#include "platform/base/text.h"
#include "platform/kernel/clock.h"

namespace {

// A whole number of a date or time field; out-of-range values only move the
// date further out, so clamping to 32 bits changes nothing that can be shown.
int32_t Whole(double x) { return ClampToI32(x); }

// The calendar fields of a serial argument; false (kErrOutOfMemory pushed) for a
// negative serial or one outside the calendar.
bool PopCalendar(SYSTEMTIME& st) {
    double serial = 0;
    EvalPopDate(serial);
    if (!EvalFlushError()) return false;
    if (!(serial >= 0) || !SerialToDate(serial, st)) {
        EvalPushError(kValueErrValue);
        return false;
    }
    return true;
}

template <class Field>
void CalendarField(Field field) {
    SYSTEMTIME st{};
    if (PopCalendar(st)) EvalPushNumber(double(field(st)));
}

// The serial a text reads as by cell input, when it is a date or time.
bool PopDateText(double& serial) {
    PoppedText text;
    if (!EvalFlushError()) return false;
    CellValue v;
    ParseCellInput(EvalSession(), v, text.CStr(), EvalCurrentCell(), nullptr, true);
    if (v.Type() != kValueDate) {
        EvalReleaseValue(v);
        EvalPushError(kValueErrValue);
        return false;
    }
    serial = v.Number();
    return true;
}

void PushNow(bool withTime) {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    double serial = 0;
    DateToSerial(st.wYear, st.wMonth, st.wDay, withTime ? st.wHour : 0, withTime ? st.wMinute : 0,
                 withTime ? st.wSecond : 0, serial, true);
    EvalPushDate(serial);
}

}  // namespace

void FnDate() {
    double year = 0, month = 0, day = 0;
    EvalPopNumber(day);
    EvalPopNumber(month);
    EvalPopNumber(year);
    if (!EvalFlushError()) return;
    if (year < 1900) year += 1900;
    double serial = 0;
    DateToSerial(Whole(year), Whole(month), Whole(day), 0, 0, 0, serial, false);
    EvalPushDate(serial);
}

void FnTime() {
    double hour = 0, minute = 0, second = 0;
    EvalPopNumber(second);
    EvalPopNumber(minute);
    EvalPopNumber(hour);
    if (!EvalFlushError()) return;
    double serial = 0;
    DateToSerial(1899, 12, 30, Whole(hour), Whole(minute), Whole(second), serial, false);
    // Times of 24 hours or more wrap around.
    double whole;
    EvalPushDate(std::modf(serial, &whole));
}

// clang-format off
void FnDay() { CalendarField([](const SYSTEMTIME& st) { return st.wDay; }); }
void FnMonth() { CalendarField([](const SYSTEMTIME& st) { return st.wMonth; }); }
void FnYear() { CalendarField([](const SYSTEMTIME& st) { return st.wYear; }); }
void FnHour() { CalendarField([](const SYSTEMTIME& st) { return st.wHour; }); }
void FnMinute() { CalendarField([](const SYSTEMTIME& st) { return st.wMinute; }); }
void FnSecond() { CalendarField([](const SYSTEMTIME& st) { return st.wSecond; }); }
// clang-format on

void FnWeekday() {
    double serial = 0, kind = 1;
    if (EvalArgCount() >= 2) EvalPopNumber(kind);
    EvalPopNumber(serial);
    if (!EvalFlushError()) return;
    SYSTEMTIME st{};
    if (!SerialToDate(serial, st)) {
        EvalPushError(kValueErrValue);
        return;
    }
    const int w = st.wDayOfWeek + 1;  // 1 Sunday .. 7 Saturday
    int result = w;
    if (kind == 2) result = w == 1 ? 7 : w - 1;       // Monday 1 .. Sunday 7
    else if (kind == 3) result = w == 1 ? 6 : w - 2;  // Monday 0 .. Sunday 6
    EvalPushNumber(result);
}

void FnNow() { PushNow(true); }
void FnToday() { PushNow(false); }

void FnDatevalue() {
    double serial = 0;
    if (!PopDateText(serial)) return;
    EvalPushNumber(std::trunc(serial));
}

void FnTimevalue() {
    double serial = 0;
    if (!PopDateText(serial)) return;
    EvalPushNumber(serial - std::trunc(serial));
}

// ---- Functions added for today's workbooks ---------------------------------------
//
// Whole days from serials as Date gives them (time of day dropped); a day
// before the calendar's first, or one it cannot reach, is #NUM!.

namespace {

constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int DaysInMonth(int year, int month) { return month == 2 && IsLeapYear(year) ? 29 : kDaysInMonth[month - 1]; }

// A whole-day serial argument; false (an error pending) when it is none.
bool PopDay(double& day) {
    EvalPopDate(day);
    day = std::floor(day);
    return day >= 0 && day <= kLastSerial;
}

bool DayFields(double day, SYSTEMTIME& st) { return day >= 0 && SerialToDate(day, st); }

// The serial of a calendar day; false outside the calendar.
bool DaySerial(int year, int month, int day, double& serial) {
    if (year < 1 || year > 9999) return false;
    DateToSerial(year, month, day, 0, 0, 0, serial, false);
    return serial >= 0 && serial <= kLastSerial;
}

// EDate and EoMonth: the day `months` months on, the same day of the month
// (the month's last when it is shorter) or the month's last.
void MonthsOn(bool endOfMonth) {
    double months = 0, start = 0;
    EvalPopNumber(months);
    const bool inRange = PopDay(start);
    if (!EvalFlushError()) return;
    SYSTEMTIME st{};
    double serial = 0;
    if (!inRange || !DayFields(start, st) || !(std::fabs(months) < 120000)) {
        EvalPushError(kValueErrNum);
        return;
    }
    const int64_t index = int64_t(st.wYear) * 12 + (st.wMonth - 1) + int64_t(std::trunc(months));
    const int year = int(index / 12), month = int(index % 12) + 1;
    if (index < 0 || year < 1 || year > 9999) {
        EvalPushError(kValueErrNum);
        return;
    }
    const int last = DaysInMonth(year, month);
    const int day = endOfMonth || st.wDay > last ? last : st.wDay;
    if (!DaySerial(year, month, day, serial)) EvalPushError(kValueErrNum);
    else EvalPushDate(serial);
}

// Saturdays and Sundays are no working days.
bool IsWeekend(double day) {
    // Serial 0 was a Saturday.
    const int64_t w = int64_t(day) % 7;
    return w == 0 || w == 1;
}

// The holidays argument's days, sorted: dates and numbers of a reference or
// one value; an error leaves its code pending.
std::vector<double> Holidays() {
    std::vector<double> days;
    auto take = [&](const CellValue& v) {
        if (v.Type() == kValueError) SetPendingError(v.ErrorCode());
        else if (IsNumberOrDate(v)) days.push_back(std::floor(v.Number()));
    };
    if (!WalkReference(take)) {
        double day = 0;
        EvalPopDate(day);
        days.push_back(std::floor(day));
    }
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

bool IsHoliday(const std::vector<double>& holidays, double day) {
    return std::binary_search(holidays.begin(), holidays.end(), day);
}

// The first day of the week 1 of a year by Monday weeks (ISO 8601): the
// Monday of the week that holds 4 January.
double IsoYearStart(int year) {
    double jan4 = 0;
    DateToSerial(year, 1, 4, 0, 0, 0, jan4, false);
    const int64_t mondayBased = (int64_t(jan4) + 5) % 7;  // 0 Monday .. 6 Sunday
    return jan4 - double(mondayBased);
}

int IsoWeek(double day, const SYSTEMTIME& st) {
    int year = st.wYear;
    if (day >= IsoYearStart(year + 1)) ++year;
    else if (day < IsoYearStart(year)) --year;
    return int((day - IsoYearStart(year)) / 7) + 1;
}

// Days between two dates as a 30-day month counts them: the US (NASD) way
// or the European one.
double Days360(const SYSTEMTIME& a, const SYSTEMTIME& b, bool european) {
    int d1 = a.wDay, d2 = b.wDay;
    if (european) {
        if (d1 == 31) d1 = 30;
        if (d2 == 31) d2 = 30;
    } else {
        const bool aLastOfFebruary = a.wMonth == 2 && a.wDay == DaysInMonth(a.wYear, 2);
        const bool bLastOfFebruary = b.wMonth == 2 && b.wDay == DaysInMonth(b.wYear, 2);
        if (aLastOfFebruary && bLastOfFebruary) d2 = 30;
        if (aLastOfFebruary) d1 = 30;
        if (d2 == 31 && d1 >= 30) d2 = 30;
        if (d1 == 31) d1 = 30;
    }
    return double(b.wYear - a.wYear) * 360 + double(b.wMonth - a.wMonth) * 30 + double(d2 - d1);
}

// YearFrac's actual/actual basis: the days over the length of the year they
// fall in, or over the average length of the years they span.
double ActualYears(double start, double end, const SYSTEMTIME& a, const SYSTEMTIME& b) {
    const double days = end - start;
    const bool withinAYear =
        a.wYear == b.wYear ||
        (b.wYear == a.wYear + 1 && (a.wMonth > b.wMonth || (a.wMonth == b.wMonth && a.wDay >= b.wDay)));
    if (withinAYear) {
        double length = 365;
        if (a.wYear == b.wYear) {
            if (IsLeapYear(a.wYear)) length = 366;
        } else {
            // A 29 February between the two makes the year 366 days.
            auto holdsLeapDay = [&](int year) {
                double leapDay = 0;
                return IsLeapYear(year) && DaySerial(year, 2, 29, leapDay) && leapDay >= start && leapDay <= end;
            };
            if (holdsLeapDay(a.wYear) || holdsLeapDay(b.wYear)) length = 366;
        }
        return days / length;
    }
    double total = 0;
    for (int y = a.wYear; y <= b.wYear; ++y) total += IsLeapYear(y) ? 366 : 365;
    return days / (total / double(b.wYear - a.wYear + 1));
}

}  // namespace

void FnEDate() { MonthsOn(false); }
void FnEoMonth() { MonthsOn(true); }

void FnWorkday() {
    // start, days[, holidays]: the working day `days` working days on (back
    // for a negative count); 0 days is the start itself.
    std::vector<double> holidays;
    if (EvalArgCount() >= 3) holidays = Holidays();
    double days = 0, start = 0;
    EvalPopNumber(days);
    const bool inRange = PopDay(start);
    if (!EvalFlushError()) return;
    days = std::trunc(days);
    if (!inRange || !(std::fabs(days) <= kLastSerial)) {
        EvalPushError(kValueErrNum);
        return;
    }
    const double step = days < 0 ? -1 : 1;
    double day = start;
    for (double left = std::fabs(days); left > 0;) {
        day += step;
        if (day < 0 || day > kLastSerial) {
            EvalPushError(kValueErrNum);
            return;
        }
        if (!IsWeekend(day) && !IsHoliday(holidays, day)) --left;
    }
    EvalPushDate(day);
}

void FnNetworkDays() {
    // start, end[, holidays]: the working days from start to end, both
    // counted; negative when end comes first.
    std::vector<double> holidays;
    if (EvalArgCount() >= 3) holidays = Holidays();
    double start = 0, end = 0;
    const bool endInRange = PopDay(end);
    const bool startInRange = PopDay(start);
    if (!EvalFlushError()) return;
    if (!endInRange || !startInRange) {
        EvalPushError(kValueErrNum);
        return;
    }
    const double sign = end < start ? -1 : 1;
    if (end < start) std::swap(start, end);
    // Whole weeks hold five working days each; the days left are counted.
    const double span = end - start + 1;
    const double weeks = std::floor(span / 7);
    double count = weeks * 5;
    for (double day = start + weeks * 7; day <= end; ++day)
        if (!IsWeekend(day)) count += 1;
    for (double h : holidays)
        if (h >= start && h <= end && !IsWeekend(h)) count -= 1;
    EvalPushNumber(sign * count);
}

void FnDateDif() {
    // start, end, unit: whole years "Y", months "M" or days "D" between
    // them; "MD" the days, "YM" the months and "YD" the days leaving out the
    // whole months and years. An end before the start is #NUM!.
    PoppedText unitText;
    double start = 0, end = 0;
    const bool endInRange = PopDay(end);
    const bool startInRange = PopDay(start);
    if (!EvalFlushError()) return;
    SYSTEMTIME a{}, b{};
    const std::u16string unit = ToUpper(unitText.View());
    if (!endInRange || !startInRange || end < start || !DayFields(start, a) || !DayFields(end, b)) {
        EvalPushError(kValueErrNum);
        return;
    }
    int months = (b.wYear - a.wYear) * 12 + (b.wMonth - a.wMonth);
    if (b.wDay < a.wDay) --months;
    double result = 0;
    if (unit == u"Y") {
        const int years = months / 12;  // whole years
        result = years;
    } else if (unit == u"M") {
        result = months;
    } else if (unit == u"D") {
        result = end - start;
    } else if (unit == u"YM") {
        result = months % 12;
    } else if (unit == u"MD") {
        // The days from the start's day of month in the month before end's
        // (or in end's month when its day is not before the start's).
        int year = b.wYear, month = b.wMonth;
        if (b.wDay < a.wDay) {
            if (--month == 0) month = 12, --year;
        }
        double from = 0;
        DateToSerial(year, month, a.wDay, 0, 0, 0, from, false);
        result = end - from;
    } else if (unit == u"YD") {
        // The days from the start's day in the last year before end.
        int year = b.wYear;
        if (b.wMonth < a.wMonth || (b.wMonth == a.wMonth && b.wDay < a.wDay)) --year;
        const int day = std::min<int>(a.wDay, DaysInMonth(year, a.wMonth));
        double from = 0;
        DateToSerial(year, a.wMonth, day, 0, 0, 0, from, false);
        result = end - from;
    } else {
        EvalPushError(kValueErrNum);
        return;
    }
    EvalPushNumber(result);
}

void FnWeekNum() {
    // serial[, returnType]: the week of the year holding the day, week 1
    // holding 1 January; weeks start on Sunday (1, 17), Monday (2, 11), ...
    // Saturday (16); 21 counts ISO weeks.
    double type = 1, serial = 0;
    if (EvalArgCount() >= 2) EvalPopNumber(type);
    const bool inRange = PopDay(serial);
    if (!EvalFlushError()) return;
    SYSTEMTIME st{};
    if (!inRange || !DayFields(serial, st)) {
        EvalPushError(kValueErrNum);
        return;
    }
    int firstDay = -1;  // 0 Sunday .. 6 Saturday
    const int t = int(type);
    if (t != type) firstDay = -1;
    else if (t == 1 || t == 17) firstDay = 0;
    else if (t == 2 || t == 11) firstDay = 1;
    else if (t >= 12 && t <= 16) firstDay = t - 10;
    else if (t == 21) {
        EvalPushNumber(IsoWeek(serial, st));
        return;
    }
    if (firstDay < 0) {
        EvalPushError(kValueErrNum);
        return;
    }
    double jan1 = 0;
    DateToSerial(st.wYear, 1, 1, 0, 0, 0, jan1, false);
    SYSTEMTIME first{};
    SerialToDate(jan1, first);
    const int lead = (first.wDayOfWeek - firstDay + 7) % 7;
    EvalPushNumber(std::floor((serial - jan1 + lead) / 7) + 1);
}

void FnIsoWeekNum() {
    double serial = 0;
    const bool inRange = PopDay(serial);
    if (!EvalFlushError()) return;
    SYSTEMTIME st{};
    if (!inRange || !DayFields(serial, st)) {
        EvalPushError(kValueErrNum);
        return;
    }
    EvalPushNumber(IsoWeek(serial, st));
}

void FnYearFrac() {
    // start, end[, basis]: the years between two days; basis 0 US 30/360,
    // 1 actual/actual, 2 actual/360, 3 actual/365, 4 European 30/360.
    double basis = 0, start = 0, end = 0;
    if (EvalArgCount() >= 3) EvalPopNumber(basis);
    const bool endInRange = PopDay(end);
    const bool startInRange = PopDay(start);
    if (!EvalFlushError()) return;
    basis = std::trunc(basis);
    if (start > end) std::swap(start, end);
    SYSTEMTIME a{}, b{};
    if (!endInRange || !startInRange || !(basis >= 0 && basis <= 4) || !DayFields(start, a) || !DayFields(end, b)) {
        EvalPushError(kValueErrNum);
        return;
    }
    double years = 0;
    switch (int(basis)) {
        case 0: years = Days360(a, b, false) / 360; break;
        case 1: years = ActualYears(start, end, a, b); break;
        case 2: years = (end - start) / 360; break;
        case 3: years = (end - start) / 365; break;
        default: years = Days360(a, b, true) / 360; break;
    }
    EvalPushNumber(years);
}
