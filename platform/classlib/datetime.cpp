/*
 * Implements the date-time value and its span: each keeps a double of days and a status, calendar
 * fields come from the kernel's SYSTEMTIME conversions, and arithmetic goes through a linear day
 * count. The non-default constructors and SetDateTime end in one of the assignment operators,
 * which set the status from the range check or from the conversion's success, so a sum that leaves
 * years 100..9999 turns invalid. Statuses combine with invalid winning over null and null over
 * valid, and an operation on a non-valid date skips its arithmetic. Getters and both Format
 * overloads first convert to SYSTEMTIME and give -1 or a fixed text when that fails.
 */
#include "platform/classlib/datetime.h"

#include <cmath>

#include "platform/kernel/clock.h"

namespace {

// Inclusive bounds checked by InRange; a DATE assignment outside them marks the value invalid.
constexpr double kFirstDate = -657434.0;        // 1 January 100
constexpr double kLastDate = 2958465.99999999;  // 31 December 9999, to the last second
constexpr double kSecondsPerDay = 86400.0;

// OLE dates count the fraction forward from midnight even before day 0; the
// linear form is plain days from day 0, so that sums and differences work.
double ToLinear(DATE dt) {
    if (dt >= 0) return dt;
    // Example: OLE -1.25 (day -1, 06:00) has day -1 and fraction part -0.25, giving linear -0.75,
    // which is 18 hours before day 0 midnight; non-negative values are the same in both forms.
    double day = std::ceil(dt);
    return day - (dt - day);
}

DATE FromLinear(double linear) {
    if (linear >= 0) return linear;
    // Inverse of ToLinear: linear -0.75 floors to day -1, and -1 + (-1 + 0.75) gives back -1.25.
    double day = std::floor(linear);
    return day + (day - linear);
}

bool InRange(DATE dt) { return dt >= kFirstDate && dt <= kLastDate; }

}  // namespace

// ---- Spans ----

void COleDateTimeSpan::SetDateTimeSpan(long days, int hours, int minutes, int seconds) {
    // Hours, minutes and seconds become a fraction of a day without a range check, so 1 day 30
    // hours gives 2.25 and 1, 6, 0, 0 gives 1.25. The status is reset to valid whatever it was.
    m_span = double(days) + (double(hours) * 3600 + double(minutes) * 60 + double(seconds)) / kSecondsPerDay;
    m_status = valid;
}

LONG COleDateTimeSpan::GetDays() const { return LONG(std::trunc(m_span)); }

// The span's seconds below a whole day, rounded to the nearest second.
static LONG SecondsOfDay(double span) {
    // Whole days are cut toward zero, so a negative span gives negative seconds: 1.5 days gives
    // 43200 (12 h), -0.25 days gives -21600. Rounding keeps a product just under a whole second
    // from being cut to the second below.
    double seconds = std::round((span - std::trunc(span)) * kSecondsPerDay);
    return LONG(seconds);
}

LONG COleDateTimeSpan::GetHours() const { return SecondsOfDay(m_span) / 3600; }
// Integer division and % keep the sign, so for a negative span all three parts are 0 or negative:
// -21600 seconds gives -6 hours, 0 minutes, 0 seconds.
LONG COleDateTimeSpan::GetMinutes() const { return SecondsOfDay(m_span) / 60 % 60; }
LONG COleDateTimeSpan::GetSeconds() const { return SecondsOfDay(m_span) % 60; }

static COleDateTimeSpan::DateTimeSpanStatus Combined(COleDateTimeSpan::DateTimeSpanStatus a,
                                                     COleDateTimeSpan::DateTimeSpanStatus b) {
    // Invalid outranks null, which outranks valid: invalid with null gives invalid.
    if (a == COleDateTimeSpan::invalid || b == COleDateTimeSpan::invalid) return COleDateTimeSpan::invalid;
    if (a == COleDateTimeSpan::null || b == COleDateTimeSpan::null) return COleDateTimeSpan::null;
    return COleDateTimeSpan::valid;
}

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& o) const {
    // The sum is taken even when a status is not valid; only the status marks such a result.
    COleDateTimeSpan r(m_span + o.m_span);
    r.m_status = Combined(m_status, o.m_status);
    return r;
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& o) const {
    COleDateTimeSpan r(m_span - o.m_span);
    r.m_status = Combined(m_status, o.m_status);
    return r;
}

COleDateTimeSpan COleDateTimeSpan::operator-() const {
    COleDateTimeSpan r(-m_span);
    // Negation keeps the status, so subtracting a null span from a date still yields null.
    r.m_status = m_status;
    return r;
}

// ---- Date-times ----

COleDateTime& COleDateTime::operator=(DATE date) {
    m_dt = date;
    // Only the range is checked: any double within the bounds is accepted as valid.
    m_status = InRange(date) ? valid : invalid;
    return *this;
}

COleDateTime& COleDateTime::operator=(const SYSTEMTIME& st) {
    // SystemTimeToVariantTime takes a non-const pointer, hence the copy; the fields must pass
    // IsValidDateTime and the conversion, and either failing zeroes the value and marks it
    // invalid.
    SYSTEMTIME copy = st;
    double date = 0;
    if (timeconv::IsValidDateTime(st) && SystemTimeToVariantTime(&copy, &date)) {
        m_dt = date;
        m_status = valid;
    } else {
        m_dt = 0;
        m_status = invalid;
    }
    return *this;
}

COleDateTime& COleDateTime::operator=(const FILETIME& ft) {
    FILETIME local;
    SYSTEMTIME st;
    // The FILETIME is taken as UTC, moved to local time, split into fields and then validated by
    // the SYSTEMTIME assignment; a failed step marks the value invalid.
    if (FileTimeToLocalFileTime(&ft, &local) && FileTimeToSystemTime(&local, &st)) return *this = st;
    m_dt = 0;
    m_status = invalid;
    return *this;
}

COleDateTime COleDateTime::GetCurrentTime() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return COleDateTime(st);
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    // Coarse range test only; day 31 in a 30-day month passes here and is left to the SYSTEMTIME
    // assignment to accept or reject.
    bool fits = year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 &&
                hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
    if (fits) *this = timeconv::MakeSystemTime(year, month, day, hour, minute, second);
    else m_dt = 0, m_status = invalid;
    // Reports the status the assignment left, so fields that pass the range test but fail
    // conversion still return 1.
    return m_status == valid ? 0 : 1;
}

// Shared by every calendar getter: fails without converting when the status is not valid, so a
// null or invalid value gives -1.
bool COleDateTime::Fields(SYSTEMTIME& st) const { return m_status == valid && VariantTimeToSystemTime(m_dt, &st); }

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const { return Fields(st); }

// clang-format off
int COleDateTime::GetYear() const { SYSTEMTIME st; return Fields(st) ? st.wYear : -1; }
int COleDateTime::GetMonth() const { SYSTEMTIME st; return Fields(st) ? st.wMonth : -1; }
int COleDateTime::GetDay() const { SYSTEMTIME st; return Fields(st) ? st.wDay : -1; }
int COleDateTime::GetHour() const { SYSTEMTIME st; return Fields(st) ? st.wHour : -1; }
int COleDateTime::GetMinute() const { SYSTEMTIME st; return Fields(st) ? st.wMinute : -1; }
int COleDateTime::GetSecond() const { SYSTEMTIME st; return Fields(st) ? st.wSecond : -1; }
// SYSTEMTIME counts Sunday as 0; adding 1 gives 1 (Sunday) .. 7.
int COleDateTime::GetDayOfWeek() const { SYSTEMTIME st; return Fields(st) ? st.wDayOfWeek + 1 : -1; }
// clang-format on

int COleDateTime::GetDayOfYear() const {
    SYSTEMTIME st;
    if (!Fields(st)) return -1;
    // The difference of the two day serials is the days elapsed since 1 January: 1 February gives
    // 31, plus 1 is 32.
    return int(timeconv::DaysFrom1601(st.wYear, st.wMonth, st.wDay) - timeconv::DaysFrom1601(st.wYear, 1, 1)) + 1;
}

CString COleDateTime::Format(const char16_t* format) const {
    if (m_status == null) return CString();
    SYSTEMTIME st;
    if (!Fields(st)) return CString(u"Invalid date");
    CString out;
    // A null format gives an empty result. A '%' that ends the format is copied as is; an unknown
    // specifier is copied with its '%', so "%q" stays "%q".
    for (const char16_t* p = format ? format : u""; *p; ++p) {
        if (*p != u'%' || !p[1]) {
            out += *p;
            continue;
        }
        ++p;
        switch (*p) {
            case u'Y': out.AppendFormat(u"%04d", st.wYear); break;
            case u'y': out.AppendFormat(u"%02d", st.wYear % 100); break;
            case u'm': out.AppendFormat(u"%02d", st.wMonth); break;
            case u'd': out.AppendFormat(u"%02d", st.wDay); break;
            case u'H': out.AppendFormat(u"%02d", st.wHour); break;
            // 12-hour clock: hours 0 and 12 show as 12, hour 13 as 01.
            case u'I': out.AppendFormat(u"%02d", st.wHour % 12 == 0 ? 12 : st.wHour % 12); break;
            case u'M': out.AppendFormat(u"%02d", st.wMinute); break;
            case u'S': out.AppendFormat(u"%02d", st.wSecond); break;
            case u'p': out += st.wHour < 12 ? u"AM" : u"PM"; break;
            // Padded to three digits: day 32 prints as 032.
            case u'j': out.AppendFormat(u"%03d", GetDayOfYear()); break;
            case u'%': out += u'%'; break;
            default:
                out += u'%';
                out += *p;
                break;
        }
    }
    return out;
}

CString COleDateTime::Format(DWORD flags, LCID locale) const {
    if (m_status == null) return CString();
    SYSTEMTIME st;
    if (!Fields(st)) return CString(u"Invalid date");
    auto date = [&] {
        char16_t buf[128] = {};
        GetDateFormatW(locale, DATE_SHORTDATE, &st, nullptr, buf, int(ARRAYSIZE(buf)));
        return CString(buf);
    };
    auto time = [&] {
        char16_t buf[128] = {};
        GetTimeFormatW(locale, 0, &st, nullptr, buf, int(ARRAYSIZE(buf)));
        return CString(buf);
    };
    // The date-only flag is tested first, so giving both flags yields only the date.
    if (flags & VAR_DATEVALUEONLY) return date();
    if (flags & VAR_TIMEVALUEONLY) return time();
    bool midnight = st.wHour == 0 && st.wMinute == 0 && st.wSecond == 0;
    bool dayZero = std::trunc(m_dt) == 0;
    // Midnight is tested before day 0, so the value 0.0 prints its date, while 0.5 (noon of day 0)
    // prints only the time.
    if (midnight) return date();
    if (dayZero) return time();
    return date() + u" " + time();
}

static COleDateTime::DateTimeStatus Combined(COleDateTime::DateTimeStatus a, COleDateTimeSpan::DateTimeSpanStatus b) {
    if (a == COleDateTime::invalid || b == COleDateTimeSpan::invalid) return COleDateTime::invalid;
    if (a == COleDateTime::null || b == COleDateTimeSpan::null) return COleDateTime::null;
    return COleDateTime::valid;
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const {
    COleDateTime r;
    // A non-valid operand returns at once with m_dt 0; otherwise the DATE assignment below reruns
    // the range check, so a sum past 31 December 9999 comes out invalid.
    r.m_status = Combined(m_status, span.m_status);
    if (r.m_status != valid) return r;
    // Adding in linear form keeps the time of day right across day 0: OLE -1.25 plus 0.5 days is
    // linear -0.75 + 0.5 = -0.25, which converts back to -1.75 (day -1, 18:00), where adding raw
    // doubles would give -0.75.
    r = FromLinear(ToLinear(m_dt) + span.m_span);
    return r;
}

// The negated span keeps its status, so the same status rules as + apply.
COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const { return *this + -span; }

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const {
    COleDateTimeSpan r;
    // A span between two valid dates keeps the default valid status; otherwise its span stays 0.
    if (m_status == invalid || other.m_status == invalid) r.m_status = COleDateTimeSpan::invalid;
    else if (m_status == null || other.m_status == null) r.m_status = COleDateTimeSpan::null;
    else r.m_span = ToLinear(m_dt) - ToLinear(other.m_dt);
    return r;
}

// Statuses are not consulted; only the linear times are compared.
bool COleDateTime::operator<(const COleDateTime& o) const { return ToLinear(m_dt) < ToLinear(o.m_dt); }
