// The platform's regional settings and clock as the engine calls them.
//
// STAND-IN: the layer's own locale and clock (platform/kernel/locale.h and
// clock.h) are not in this tree yet. Until they are, this header declares the
// few calls the engine makes, with the layer's names and signatures, and
// platform_locale_standin.cpp answers them for English (1033) and Russian
// (1049). When the layer's files arrive, this header becomes the two includes
//     #include "platform/kernel/locale.h"
//     #include "platform/kernel/clock.h"
// the stand-in source is deleted, and the engine links platform_kernel.
#pragma once
#include <optional>
#include <string>

#include "platform/base/types.h"

struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;      // 1..12
    WORD wDayOfWeek;  // 0 Sunday .. 6 Saturday
    WORD wDay;        // 1..31
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using SYSTEMTIME = _SYSTEMTIME;
using LPSYSTEMTIME = SYSTEMTIME*;

using LCTYPE = DWORD;

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

constexpr LCTYPE LOCALE_SLIST = 0x000C;
constexpr LCTYPE LOCALE_SDECIMAL = 0x000E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x000F;
constexpr LCTYPE LOCALE_SCURRENCY = 0x0014;
constexpr LCTYPE LOCALE_ICURRENCY = 0x001B;
constexpr LCTYPE LOCALE_INEGCURR = 0x001C;
constexpr LCTYPE LOCALE_SDATE = 0x001D;
constexpr LCTYPE LOCALE_STIME = 0x001E;
constexpr LCTYPE LOCALE_IDATE = 0x0021;
constexpr LCTYPE LOCALE_ILDATE = 0x0022;
constexpr LCTYPE LOCALE_ITIME = 0x0023;
constexpr LCTYPE LOCALE_S1159 = 0x0028;
constexpr LCTYPE LOCALE_S2359 = 0x0029;
constexpr LCTYPE LOCALE_SDAYNAME1 = 0x002A;  // Monday .. 0x0030 Sunday
constexpr LCTYPE LOCALE_SABBREVDAYNAME1 = 0x0031;
constexpr LCTYPE LOCALE_SMONTHNAME1 = 0x0038;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME1 = 0x0044;

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int cch);
int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR out, int cch);
int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR out, int cch);
void GetLocalTime(LPSYSTEMTIME st);

namespace nls {
constexpr LCID kEnglishUS = 1033;
constexpr LCID kRussian = 1049;
constexpr LCID kKorean = 1042;
bool SetUserDefault(LCID lcid);
void SetUserOverride(LCTYPE type, std::optional<std::u16string> value);
void ClearUserOverrides();
}  // namespace nls
