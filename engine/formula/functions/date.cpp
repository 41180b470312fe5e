// Date and time functions. Results are date/time values unless said
// otherwise; serials count days from 30 December 1899, the fraction being the
// time of day.
#include <cmath>

#include "engine/text/cellinput.h"
#include "engine/text/datetime.h"
#include "engine/formula/functions/args.h"
#include "engine/formula/functions/functions.h"
#include "platform/base/numeric.h"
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
    ParseCellInput(v, text.CStr(), TheEvalState().current, nullptr, true);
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
