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
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"
#include "platform/kernel/locale_items.h"
#include "platform/kernel/timeconv.h"

constexpr LCID LOCALE_NEUTRAL = 0x0000;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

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
int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR out, int cch);
// The time of `time` (the current local time when null) by the picture
// `format`, or the locale's time format when null. The TIME_* flags apply to
// either; a field they drop takes the separator before it along. Date fields
// are ignored.
int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR out, int cch);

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
// Every locale we hold tables for.
std::vector<LCID> SupportedLocales();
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

// The language the device's own texts speak (a box's buttons, a reminder):
// the one Lexshift switched the interface to (HKEY_CURRENT_USER "MUI"
// "CurLang"), or, before any switch, the user's language.
LANGID InterfaceLanguage();
// The locale whose day and month names belong in the interface's sentences
// ("Every Monday", "Каждый год 15 июля"): the interface language's own, or
// English for a language we hold no tables for. Dates written by a picture
// of their own (a short date, a calendar's heading, a cell's format) follow
// the user's locale instead, as the desktop's do; a name inside a sentence
// follows the sentence.
LCID InterfaceLocale();

// What the host's environment asks of a device laid out afresh, read the
// POSIX way (of the variables named, the first that is set and not empty
// decides): the interface language from LC_ALL, LC_MESSAGES or LANG, Russian
// for a Russian locale ("ru_RU.UTF-8", "ru") and English for any other; the
// locale from LC_ALL, LC_NUMERIC or LANG, Russian, Korean or else English.
struct HostLanguages {
    LANGID interface = kEnglishUS;
    LCID locale = kEnglishUS;
    bool operator==(const HostLanguages&) const = default;
};
using Environment = std::function<const char*(const char* name)>;
HostLanguages HostLanguagesOf(const Environment& environment);
// Writes them as the device's settings: the user's and the system's locale,
// and the interface language (HKEY_CURRENT_USER "MUI" "CurLang"). A device
// that is not new keeps its own.
void AdoptHostLanguages(const HostLanguages& languages);

// A default device follows the desktop's language at each start, unless
// the user chose one in the language utility: HKEY_CURRENT_USER "MUI"
// "UserChoice" holds the language chosen (0 or missing: none).
constexpr char16_t kLanguageChoiceValue[] = u"UserChoice";
std::optional<LANGID> ChosenLanguage();
// Writes the choice (nullopt: follow the desktop again).
void SetChosenLanguage(std::optional<LANGID> language);
// Adopts what the host asks (as AdoptHostLanguages) unless the user chose a
// language; true when the interface language changed, so the language
// utility's switch is due.
bool FollowHostLanguages(const HostLanguages& languages);

// Makes the process's code page for text without one of its own (GetACP:
// an Excel 5 workbook's strings, a note's narrow text) the one of the
// device's system locale, as the device does at start.
void AdoptSystemCodePage();

// A user's change to an item of the user default locale (as a control panel
// makes it), held by this process; LOCALE_NOUSEROVERRIDE reads past it. An
// empty optional removes the change. ClearUserOverrides removes all of them.
void SetUserOverride(LCTYPE type, std::optional<std::u16string> value);
void ClearUserOverrides();

// The item's text; nothing for an unknown locale or item.
std::optional<std::u16string> Info(LCID lcid, LCTYPE type);
// Pictures applied to a SYSTEMTIME; nothing for an unknown locale, bad flags or
// an invalid date or time.
std::optional<std::u16string> FormatDate(LCID lcid, const SYSTEMTIME& date, std::u16string_view picture);
std::optional<std::u16string> FormatTime(LCID lcid, const SYSTEMTIME& time, std::u16string_view picture,
                                         DWORD flags = 0);

}  // namespace nls
