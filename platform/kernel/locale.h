// Regional settings: locale items, date and time pictures, and the device's
// default locales.
//
// Locales: English (United States) 1033, Russian 1049 and Korean 1042.
//
// Default locales are device settings in the registry:
//   HKEY_LOCAL_MACHINE "nls", DWORD values
//     "UserLCID"    the user's default locale   (LOCALE_USER_DEFAULT)
//     "SystemLCID"  the system's default locale (LOCALE_SYSTEM_DEFAULT)
// A missing value, or one naming a locale we do not have, means 1033. They are
// read once per device root and process (a change of regional settings takes
// effect at a program's next start); nls::SetUserDefault / SetSystemDefault
// write the value and take effect at once in the calling process.
//
// Date pictures (GetDateFormatW): d dd (day), ddd dddd (day name), M MM (month),
// MMM MMMM (month name; in locales with a genitive form, the genitive when the
// picture also shows the day as d or dd), y yy (two-digit year), yyyy (year),
// g gg (era). Time pictures (GetTimeFormatW): h hh (12-hour), H HH (24-hour),
// m mm, s ss, t tt (first character of / whole AM or PM text). Text in single
// quotes is copied as it is ('' is one quote); every other character is copied.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/types.h"
#include "platform/kernel/timeconv.h"

using LCTYPE = DWORD;

constexpr LCID LOCALE_NEUTRAL = 0x0000;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

// Flags combined with an LCTYPE.
constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000;
constexpr LCTYPE LOCALE_USE_CP_ACP = 0x40000000;
constexpr LCTYPE LOCALE_RETURN_NUMBER = 0x20000000;  // the value as a DWORD (2 WCHARs)

constexpr LCTYPE LOCALE_ILANGUAGE = 0x0001;
constexpr LCTYPE LOCALE_SLANGUAGE = 0x0002;
constexpr LCTYPE LOCALE_SABBREVLANGNAME = 0x0003;
constexpr LCTYPE LOCALE_SNATIVELANGNAME = 0x0004;
constexpr LCTYPE LOCALE_ICOUNTRY = 0x0005;
constexpr LCTYPE LOCALE_SCOUNTRY = 0x0006;
constexpr LCTYPE LOCALE_SABBREVCTRYNAME = 0x0007;
constexpr LCTYPE LOCALE_SNATIVECTRYNAME = 0x0008;
constexpr LCTYPE LOCALE_IDEFAULTLANGUAGE = 0x0009;
constexpr LCTYPE LOCALE_IDEFAULTCOUNTRY = 0x000A;
constexpr LCTYPE LOCALE_IDEFAULTCODEPAGE = 0x000B;
constexpr LCTYPE LOCALE_SLIST = 0x000C;
constexpr LCTYPE LOCALE_IMEASURE = 0x000D;
constexpr LCTYPE LOCALE_SDECIMAL = 0x000E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x000F;
constexpr LCTYPE LOCALE_SGROUPING = 0x0010;
constexpr LCTYPE LOCALE_IDIGITS = 0x0011;
constexpr LCTYPE LOCALE_ILZERO = 0x0012;
constexpr LCTYPE LOCALE_SNATIVEDIGITS = 0x0013;
constexpr LCTYPE LOCALE_SCURRENCY = 0x0014;
constexpr LCTYPE LOCALE_SINTLSYMBOL = 0x0015;
constexpr LCTYPE LOCALE_SMONDECIMALSEP = 0x0016;
constexpr LCTYPE LOCALE_SMONTHOUSANDSEP = 0x0017;
constexpr LCTYPE LOCALE_SMONGROUPING = 0x0018;
constexpr LCTYPE LOCALE_ICURRDIGITS = 0x0019;
constexpr LCTYPE LOCALE_IINTLCURRDIGITS = 0x001A;
constexpr LCTYPE LOCALE_ICURRENCY = 0x001B;
constexpr LCTYPE LOCALE_INEGCURR = 0x001C;
constexpr LCTYPE LOCALE_SDATE = 0x001D;
constexpr LCTYPE LOCALE_STIME = 0x001E;
constexpr LCTYPE LOCALE_SSHORTDATE = 0x001F;
constexpr LCTYPE LOCALE_SLONGDATE = 0x0020;
constexpr LCTYPE LOCALE_IDATE = 0x0021;
constexpr LCTYPE LOCALE_ILDATE = 0x0022;
constexpr LCTYPE LOCALE_ITIME = 0x0023;
constexpr LCTYPE LOCALE_ICENTURY = 0x0024;
constexpr LCTYPE LOCALE_ITLZERO = 0x0025;
constexpr LCTYPE LOCALE_IDAYLZERO = 0x0026;
constexpr LCTYPE LOCALE_IMONLZERO = 0x0027;
constexpr LCTYPE LOCALE_S1159 = 0x0028;
constexpr LCTYPE LOCALE_S2359 = 0x0029;
// Day names run from Monday (1) to Sunday (7).
constexpr LCTYPE LOCALE_SDAYNAME1 = 0x002A;
constexpr LCTYPE LOCALE_SDAYNAME2 = 0x002B;
constexpr LCTYPE LOCALE_SDAYNAME3 = 0x002C;
constexpr LCTYPE LOCALE_SDAYNAME4 = 0x002D;
constexpr LCTYPE LOCALE_SDAYNAME5 = 0x002E;
constexpr LCTYPE LOCALE_SDAYNAME6 = 0x002F;
constexpr LCTYPE LOCALE_SDAYNAME7 = 0x0030;
constexpr LCTYPE LOCALE_SABBREVDAYNAME1 = 0x0031;
constexpr LCTYPE LOCALE_SABBREVDAYNAME2 = 0x0032;
constexpr LCTYPE LOCALE_SABBREVDAYNAME3 = 0x0033;
constexpr LCTYPE LOCALE_SABBREVDAYNAME4 = 0x0034;
constexpr LCTYPE LOCALE_SABBREVDAYNAME5 = 0x0035;
constexpr LCTYPE LOCALE_SABBREVDAYNAME6 = 0x0036;
constexpr LCTYPE LOCALE_SABBREVDAYNAME7 = 0x0037;
constexpr LCTYPE LOCALE_SMONTHNAME1 = 0x0038;
constexpr LCTYPE LOCALE_SMONTHNAME2 = 0x0039;
constexpr LCTYPE LOCALE_SMONTHNAME3 = 0x003A;
constexpr LCTYPE LOCALE_SMONTHNAME4 = 0x003B;
constexpr LCTYPE LOCALE_SMONTHNAME5 = 0x003C;
constexpr LCTYPE LOCALE_SMONTHNAME6 = 0x003D;
constexpr LCTYPE LOCALE_SMONTHNAME7 = 0x003E;
constexpr LCTYPE LOCALE_SMONTHNAME8 = 0x003F;
constexpr LCTYPE LOCALE_SMONTHNAME9 = 0x0040;
constexpr LCTYPE LOCALE_SMONTHNAME10 = 0x0041;
constexpr LCTYPE LOCALE_SMONTHNAME11 = 0x0042;
constexpr LCTYPE LOCALE_SMONTHNAME12 = 0x0043;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME1 = 0x0044;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME2 = 0x0045;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME3 = 0x0046;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME4 = 0x0047;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME5 = 0x0048;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME6 = 0x0049;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME7 = 0x004A;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME8 = 0x004B;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME9 = 0x004C;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME10 = 0x004D;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME11 = 0x004E;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME12 = 0x004F;
constexpr LCTYPE LOCALE_SPOSITIVESIGN = 0x0050;
constexpr LCTYPE LOCALE_SNEGATIVESIGN = 0x0051;
constexpr LCTYPE LOCALE_IPOSSIGNPOSN = 0x0052;
constexpr LCTYPE LOCALE_INEGSIGNPOSN = 0x0053;
constexpr LCTYPE LOCALE_IPOSSYMPRECEDES = 0x0054;
constexpr LCTYPE LOCALE_IPOSSEPBYSPACE = 0x0055;
constexpr LCTYPE LOCALE_INEGSYMPRECEDES = 0x0056;
constexpr LCTYPE LOCALE_INEGSEPBYSPACE = 0x0057;
constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x1001;
constexpr LCTYPE LOCALE_SENGCOUNTRY = 0x1002;
constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;
constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x1004;
constexpr LCTYPE LOCALE_ITIMEMARKPOSN = 0x1005;
constexpr LCTYPE LOCALE_SYEARMONTH = 0x1006;
constexpr LCTYPE LOCALE_SENGCURRNAME = 0x1007;
constexpr LCTYPE LOCALE_SNATIVECURRNAME = 0x1008;
constexpr LCTYPE LOCALE_ICALENDARTYPE = 0x1009;
constexpr LCTYPE LOCALE_IPAPERSIZE = 0x100A;
constexpr LCTYPE LOCALE_IOPTIONALCALENDAR = 0x100B;
constexpr LCTYPE LOCALE_IFIRSTDAYOFWEEK = 0x100C;  // 0 Monday .. 6 Sunday
constexpr LCTYPE LOCALE_IFIRSTWEEKOFYEAR = 0x100D;
constexpr LCTYPE LOCALE_SMONTHNAME13 = 0x100E;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME13 = 0x100F;
constexpr LCTYPE LOCALE_INEGNUMBER = 0x1010;
constexpr LCTYPE LOCALE_IDEFAULTMACCODEPAGE = 0x1011;

// GetDateFormatW flags.
constexpr DWORD DATE_SHORTDATE = 0x0001;
constexpr DWORD DATE_LONGDATE = 0x0002;
constexpr DWORD DATE_USE_ALT_CALENDAR = 0x0004;  // accepted; there is one calendar
constexpr DWORD DATE_YEARMONTH = 0x0008;
constexpr DWORD DATE_LTRREADING = 0x0010;
constexpr DWORD DATE_RTLREADING = 0x0020;

// GetTimeFormatW flags.
constexpr DWORD TIME_NOMINUTESORSECONDS = 0x0001;
constexpr DWORD TIME_NOSECONDS = 0x0002;
constexpr DWORD TIME_NOTIMEMARKER = 0x0004;
constexpr DWORD TIME_FORCE24HOURFORMAT = 0x0008;

// Copies the item into data (cch units with the terminator) and returns the
// units written with the terminator; with cch 0 returns the size needed.
// LOCALE_RETURN_NUMBER (numeric items only) writes a DWORD into data and
// returns 2. Fails with 0 and ERROR_INVALID_PARAMETER (unknown locale, bad
// buffer), ERROR_INVALID_FLAGS (unknown item) or ERROR_INSUFFICIENT_BUFFER.
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int cch);

// The date of `date` (the current local date when null) by the picture
// `format`, or with a null format the locale's short date (default),
// long date or year-month picture as the flags ask. A format together with
// one of those flags is ERROR_INVALID_FLAGS. Time fields are ignored; the day
// of the week is computed. Return and buffers as GetLocaleInfoW.
int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format,
                   LPWSTR out, int cch);
// The time of `time` (the current local time when null) by the picture
// `format`, or the locale's time format when null. The TIME_* flags apply to
// either; a field they drop takes the separator before it along. Date fields
// are ignored.
int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format,
                   LPWSTR out, int cch);

LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
LANGID GetUserDefaultLangID();
LANGID GetSystemDefaultLangID();

namespace nls {

constexpr LCID kEnglishUS = 1033;
constexpr LCID kRussian = 1049;
constexpr LCID kKorean = 1042;

// True for a locale we hold tables for (a concrete LCID, not a default alias).
bool IsSupported(LCID lcid);
// LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT and LOCALE_NEUTRAL to the device's
// setting; a supported LCID to itself; nothing for anything else.
std::optional<LCID> Resolve(LCID lcid);

LCID UserDefault();
LCID SystemDefault();
// Write the registry setting (when the registry is reachable) and apply it in
// this process at once. False for an unsupported locale.
bool SetUserDefault(LCID lcid);
bool SetSystemDefault(LCID lcid);
// Forgets the values read from the registry, so the next call reads them again.
void ReloadDefaults();

// A user's change to an item of the user default locale (as a control panel
// makes it), held by this process; LOCALE_NOUSEROVERRIDE reads past it. An
// empty optional removes the change. ClearUserOverrides removes all of them.
void SetUserOverride(LCTYPE type, std::optional<std::u16string> value);
void ClearUserOverrides();

// The item's text; nothing for an unknown locale or item.
std::optional<std::u16string> Info(LCID lcid, LCTYPE type);
// Pictures applied to a SYSTEMTIME; nothing for an unknown locale, bad flags or
// an invalid date or time.
std::optional<std::u16string> FormatDate(LCID lcid, const SYSTEMTIME& date,
                                         std::u16string_view picture);
std::optional<std::u16string> FormatTime(LCID lcid, const SYSTEMTIME& time,
                                         std::u16string_view picture, DWORD flags = 0);

}  // namespace nls
