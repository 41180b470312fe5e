// Calendar records and the conversions between the platform's three ways of
// holding an instant:
//   SYSTEMTIME  calendar fields (Gregorian, proleptic before 1582);
//   FILETIME    64-bit count of 100-nanosecond units since 1 January 1601;
//   OLE date    double days since 30 December 1899 00:00, the fraction being
//               the time of day. Before day 0 the fraction still counts
//               forward from midnight, away from zero: -1.25 is
//               29 December 1899 06:00.
// Invalid input fails with FALSE and ERROR_INVALID_PARAMETER.
#pragma once
#include <cstdint>

#include "platform/base/types.h"

// Tagged _SYSTEMTIME / _FILETIME so that headers which only pass pointers can
// declare the tag without including this one.
struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;      // 1..12
    WORD wDayOfWeek;  // 0 Sunday .. 6 Saturday; ignored on input, computed on output
    WORD wDay;        // 1..31
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using SYSTEMTIME = _SYSTEMTIME;
using LPSYSTEMTIME = SYSTEMTIME*;
using PSYSTEMTIME = SYSTEMTIME*;

struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using FILETIME = _FILETIME;
using LPFILETIME = FILETIME*;
using PFILETIME = FILETIME*;

// Calendar fields (wDayOfWeek ignored) to a FILETIME. Years 1601..30827.
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft);
// FILETIME to calendar fields, wDayOfWeek filled in. Fails above 0x7FFFFFFFFFFFFFFF.
BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st);
// -1, 0 or 1 as a is earlier than, equal to or later than b.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

// Calendar fields to an OLE date. Years 100..9999; milliseconds are ignored.
INT SystemTimeToVariantTime(LPSYSTEMTIME st, double* date);
// OLE date to calendar fields, rounded to the nearest second (milliseconds 0).
// Valid dates run from -657434 (1 January 100) to 2958465.99999 (31 December 9999).
INT VariantTimeToSystemTime(double date, LPSYSTEMTIME st);

namespace timeconv {

constexpr uint64_t kTicksPerMs = 10'000;  // FILETIME units per millisecond
constexpr uint64_t kTicksPerDay = 864'000'000'000;
constexpr uint64_t kMaxFileTime = 0x7FFF'FFFF'FFFF'FFFFull;
// FILETIME of 1 January 1970 00:00 UTC.
constexpr uint64_t kUnixEpoch = 116'444'736'000'000'000ull;

constexpr uint64_t ToU64(const FILETIME& ft) { return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }
constexpr FILETIME FromU64(uint64_t v) { return FILETIME{DWORD(v & 0xFFFF'FFFFu), DWORD(v >> 32)}; }

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12
// Days from 1 January 1601 to the given date (negative before it); fields unchecked.
int64_t DaysFrom1601(int year, int month, int day);
// The inverse: the date of a day number counted from 1 January 1601.
void DateOfDay(int64_t day, int* year, int* month, int* dayOfMonth);
// 0 Sunday .. 6 Saturday.
int DayOfWeek(int64_t dayFrom1601);

// True when the date fields name a real day and the time fields a real time
// (hour < 24, minute < 60, second < 60, milliseconds < 1000). Year range is the caller's.
bool IsValidDateTime(const SYSTEMTIME& st);
bool IsValidDate(const SYSTEMTIME& st);
bool IsValidTime(const SYSTEMTIME& st);

// Convenience builder: a SYSTEMTIME with the day of the week filled in.
SYSTEMTIME MakeSystemTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0);

}  // namespace timeconv
