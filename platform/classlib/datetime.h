// Date-time values as the class library keeps them: an OLE date (DATE,
// double days since 30 December 1899 00:00, the fraction the time of day;
// before day 0 the fraction still counts forward from midnight) with a
// status, and spans of days between them.
//
// Calendar conversions go through the kernel's one conversion of day serials
// (SystemTimeToVariantTime / VariantTimeToSystemTime: years 100..9999, to
// the second). A value outside that range, or made from fields that name no
// real date or time, is invalid; arithmetic on an invalid value gives an
// invalid one, on a null value a null one.
#pragma once
#include "platform/base/types.h"
#include "platform/classlib/cstring.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/timeconv.h"

using DATE = double;

// Format flags: only the date, or only the time.
constexpr DWORD VAR_TIMEVALUEONLY = 0x0001;
constexpr DWORD VAR_DATEVALUEONLY = 0x0002;

class COleDateTimeSpan {
public:
    enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTimeSpan() = default;
    COleDateTimeSpan(double days) : m_span(days) {}
    COleDateTimeSpan(long days, int hours, int minutes, int seconds) { SetDateTimeSpan(days, hours, minutes, seconds); }

    void SetDateTimeSpan(long days, int hours, int minutes, int seconds);
    DateTimeSpanStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeSpanStatus status) { m_status = status; }

    // Whole days, the fraction cut toward zero (14.99 days: 14).
    LONG GetDays() const;
    // The parts below a day: hours 0..23, minutes and seconds 0..59 (negative for a negative span).
    LONG GetHours() const;
    LONG GetMinutes() const;
    LONG GetSeconds() const;
    double GetTotalDays() const { return m_span; }
    double GetTotalHours() const { return m_span * 24; }
    double GetTotalMinutes() const { return m_span * 24 * 60; }
    double GetTotalSeconds() const { return m_span * 24 * 60 * 60; }
    operator double() const { return m_span; }

    COleDateTimeSpan operator+(const COleDateTimeSpan& o) const;
    COleDateTimeSpan operator-(const COleDateTimeSpan& o) const;
    COleDateTimeSpan operator-() const;
    COleDateTimeSpan& operator+=(const COleDateTimeSpan& o) { return *this = *this + o; }
    COleDateTimeSpan& operator-=(const COleDateTimeSpan& o) { return *this = *this - o; }
    bool operator==(const COleDateTimeSpan& o) const { return m_status == o.m_status && m_span == o.m_span; }
    bool operator<(const COleDateTimeSpan& o) const { return m_span < o.m_span; }
    bool operator>(const COleDateTimeSpan& o) const { return m_span > o.m_span; }
    bool operator<=(const COleDateTimeSpan& o) const { return m_span <= o.m_span; }
    bool operator>=(const COleDateTimeSpan& o) const { return m_span >= o.m_span; }

    double m_span = 0;
    DateTimeSpanStatus m_status = valid;
};

class COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTime() = default;
    COleDateTime(DATE date) { *this = date; }
    COleDateTime(const SYSTEMTIME& st) { *this = st; }
    // A FILETIME is taken as UTC and shown in local time, as the file layer keeps times.
    COleDateTime(const FILETIME& ft) { *this = ft; }
    COleDateTime(int year, int month, int day, int hour, int minute, int second) {
        SetDateTime(year, month, day, hour, minute, second);
    }

    COleDateTime& operator=(DATE date);
    COleDateTime& operator=(const SYSTEMTIME& st);
    COleDateTime& operator=(const FILETIME& ft);

    static COleDateTime GetCurrentTime();  // local time, from the platform's clock

    // Each returns 0 and leaves the value valid, or 1 and marks it invalid.
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }
    int SetTime(int hour, int minute, int second) { return SetDateTime(1899, 12, 30, hour, minute, second); }

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    bool GetAsSystemTime(SYSTEMTIME& st) const;
    operator DATE() const { return m_dt; }

    // Calendar parts; -1 when the value is not valid. Day of week 1 (Sunday) .. 7.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;
    int GetDayOfYear() const;

    // strftime-style: %Y %y %m %d %H %I %M %S %p %j %%; anything else as written.
    // Empty for a null value, "Invalid date" for an invalid one.
    CString Format(const char16_t* format) const;
    // In a locale's short date and its time; VAR_DATEVALUEONLY or
    // VAR_TIMEVALUEONLY keeps one of them. Without either, a time of exactly
    // midnight is left out, and so is the date of day 0.
    CString Format(DWORD flags = 0, LCID locale = LOCALE_USER_DEFAULT) const;

    COleDateTime operator+(const COleDateTimeSpan& span) const;
    COleDateTime operator-(const COleDateTimeSpan& span) const;
    COleDateTimeSpan operator-(const COleDateTime& other) const;
    COleDateTime& operator+=(const COleDateTimeSpan& span) { return *this = *this + span; }
    COleDateTime& operator-=(const COleDateTimeSpan& span) { return *this = *this - span; }
    bool operator==(const COleDateTime& o) const { return m_status == o.m_status && m_dt == o.m_dt; }
    // Ordered in time (before day 0 the raw doubles do not order by time).
    bool operator<(const COleDateTime& o) const;
    bool operator>(const COleDateTime& o) const { return o < *this; }
    bool operator<=(const COleDateTime& o) const { return !(o < *this); }
    bool operator>=(const COleDateTime& o) const { return !(*this < o); }

    DATE m_dt = 0;
    DateTimeStatus m_status = valid;

private:
    bool Fields(SYSTEMTIME& st) const;
};
