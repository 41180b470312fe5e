/*
 * Implements locale items, date and time pictures and the device's default locales. One
 * process-wide Defaults record, guarded by a mutex, caches the user and system LCIDs for the
 * current device root and holds the user's item overrides. GetDefault fills that cache lazily from
 * the registry, and SyncRoot discards it whenever the device root changes. Lookups pass through
 * Resolve and LookUp, which applies an override only to the user default locale. Pictures are
 * split by Tokenize into field runs and literal text, and the Win32-style functions check buffers
 * and flags before CopyOut writes the result.
 */
#include "platform/kernel/locale.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/device.h"
#include "platform/kernel/locale_tables.h"
#include "platform/kernel/registry.h"

namespace nls {
namespace {

using detail::LocaleTable;

// ---- Device settings ---------------------------------------------------------

constexpr char16_t kSettingsKey[] = u"nls";
constexpr char16_t kUserValue[] = u"UserLCID";
constexpr char16_t kSystemValue[] = u"SystemLCID";

std::optional<DWORD> ReadSetting(const char16_t* name) {
    return registry::ReadDword(HKEY_LOCAL_MACHINE, kSettingsKey, name);
}

bool WriteSetting(const char16_t* name, DWORD value) {
    return registry::WriteDword(HKEY_LOCAL_MACHINE, kSettingsKey, name, value) == ERROR_SUCCESS;
}

struct Defaults {
    std::mutex mutex;
    std::string root;  // the device root the cached values belong to
    std::optional<LCID> user;
    std::optional<LCID> system;
    std::map<LCTYPE, std::u16string> overrides;
};

// A function-local static, built on first use and shared by every thread through its mutex.
Defaults& D() {
    static Defaults d;
    return d;
}

LCID ReadDefault(const char16_t* name) {
    std::optional<DWORD> v = ReadSetting(name);
    // A missing setting, or one naming a locale without a table, falls back to 1033.
    return v && IsSupported(*v) ? LCID(*v) : kEnglishUS;
}

// Drops cached values that belong to another device root. Caller holds the lock.
void SyncRoot(Defaults& d, const std::string& root) {
    // Only the cached LCIDs depend on the root; the overrides are kept across a change of root.
    if (d.root == root) return;
    d.root = root;
    d.user.reset();
    d.system.reset();
}

// The lock is released while the registry is read, so another thread may fill the slot or change
// the root in the meantime. The slot pointer stays valid because the Defaults record is static.
LCID GetDefault(bool user) {
    const std::string root = device::Root().string();
    Defaults& d = D();
    std::optional<LCID>* slot;
    {
        std::lock_guard lock(d.mutex);
        SyncRoot(d, root);
        slot = user ? &d.user : &d.system;
        if (*slot) return **slot;
    }
    const LCID v = ReadDefault(user ? kUserValue : kSystemValue);
    std::lock_guard lock(d.mutex);
    // The value read is stored only if the root is still the one it was read for and no other
    // thread stored one first; otherwise the value already cached wins.
    if (d.root == root && !*slot) *slot = v;
    return *slot ? **slot : v;
}

bool SetDefault(bool user, LCID lcid) {
    if (!IsSupported(lcid)) return false;
    // The registry write's result is not checked, so the in-process value below is set even when
    // that write fails.
    WriteSetting(user ? kUserValue : kSystemValue, lcid);
    const std::string root = device::Root().string();
    Defaults& d = D();
    std::lock_guard lock(d.mutex);
    SyncRoot(d, root);
    (user ? d.user : d.system) = lcid;
    return true;
}

// ---- Items -------------------------------------------------------------------

// The item's text with the user's changes applied when they concern this locale.
std::optional<std::u16string> LookUp(LCID lcid, LCTYPE type, bool useOverrides) {
    // Returns nothing when the locale has no table or the table lacks the item.
    const LocaleTable* table = detail::FindTable(lcid);
    if (!table) return std::nullopt;
    const char16_t* text = detail::FindItem(*table, type);
    if (!text) return std::nullopt;
    if (useOverrides) {
        Defaults& d = D();
        std::optional<std::u16string> changed;
        {
            std::lock_guard lock(d.mutex);
            // The override is copied under the lock and the lock is released before UserDefault,
            // which takes the same non-recursive mutex and would deadlock if it were still held.
            if (auto it = d.overrides.find(type); it != d.overrides.end()) changed = it->second;
        }
        if (changed && lcid == UserDefault()) return changed;
    }
    return std::u16string(text);
}

// The items LOCALE_RETURN_NUMBER accepts in GetLocaleInfoW; every other item fails there with
// ERROR_INVALID_FLAGS.
bool IsNumericItem(LCTYPE type) {
    switch (type) {
        case LOCALE_ILANGUAGE:
        case LOCALE_ICOUNTRY:
        case LOCALE_IDEFAULTLANGUAGE:
        case LOCALE_IDEFAULTCOUNTRY:
        case LOCALE_IDEFAULTCODEPAGE:
        case LOCALE_IMEASURE:
        case LOCALE_IDIGITS:
        case LOCALE_ILZERO:
        case LOCALE_ICURRDIGITS:
        case LOCALE_IINTLCURRDIGITS:
        case LOCALE_ICURRENCY:
        case LOCALE_INEGCURR:
        case LOCALE_IDATE:
        case LOCALE_ILDATE:
        case LOCALE_ITIME:
        case LOCALE_ICENTURY:
        case LOCALE_ITLZERO:
        case LOCALE_IDAYLZERO:
        case LOCALE_IMONLZERO:
        case LOCALE_IPOSSIGNPOSN:
        case LOCALE_INEGSIGNPOSN:
        case LOCALE_IPOSSYMPRECEDES:
        case LOCALE_IPOSSEPBYSPACE:
        case LOCALE_INEGSYMPRECEDES:
        case LOCALE_INEGSEPBYSPACE:
        case LOCALE_IDEFAULTANSICODEPAGE:
        case LOCALE_ITIMEMARKPOSN:
        case LOCALE_ICALENDARTYPE:
        case LOCALE_IPAPERSIZE:
        case LOCALE_IOPTIONALCALENDAR:
        case LOCALE_IFIRSTDAYOFWEEK:
        case LOCALE_IFIRSTWEEKOFYEAR:
        case LOCALE_INEGNUMBER:
        case LOCALE_IDEFAULTMACCODEPAGE: return true;
        default: return false;
    }
}

// Language ids are written in hexadecimal, every other number in decimal.
std::optional<DWORD> ItemNumber(LCTYPE type, std::u16string_view text) {
    const bool hex = type == LOCALE_ILANGUAGE || type == LOCALE_IDEFAULTLANGUAGE;
    // Eight characters at most: eight hex digits fill a 32-bit DWORD, and eight decimal digits
    // reach only 99999999.
    if (text.empty() || text.size() > 8) return std::nullopt;
    DWORD v = 0;
    for (char16_t c : text) {
        int digit;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        else return std::nullopt;
        // For LOCALE_ILANGUAGE, the text "0409" gives 4*256 + 9 = 1033; any character outside the
        // allowed digits makes the whole text fail.
        v = v * (hex ? 16 : 10) + DWORD(digit);
    }
    return v;
}

// ---- Pictures ----------------------------------------------------------------

struct Token {
    // For a field, letter is the picture letter and count is the run length, so "dddd" becomes one
    // token with count 4.
    char16_t letter = 0;  // 0 for literal text
    int count = 0;
    std::u16string text;
};

// Splits a picture into runs of the given field letters and literal text.
std::vector<Token> Tokenize(std::u16string_view p, std::u16string_view letters) {
    std::vector<Token> out;
    // Adjacent literal characters merge into the last token when it is literal, so "', '" and a
    // plain ", " produce the same single token.
    auto literal = [&](char16_t c) {
        if (out.empty() || out.back().letter) out.push_back(Token{});
        out.back().text += c;
    };
    size_t i = 0;
    while (i < p.size()) {
        const char16_t c = p[i];
        // An opening quote with no closing one copies everything to the end of the picture as
        // literal text.
        if (c == u'\'') {
            ++i;
            if (i < p.size() && p[i] == u'\'') {  // '' is a quote
                literal(u'\'');
                ++i;
                continue;
            }
            while (i < p.size()) {
                if (p[i] == u'\'') {
                    // Inside quoted text, '' stands for one quote and does not close the quote.
                    if (i + 1 < p.size() && p[i + 1] == u'\'') {
                        literal(u'\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal(p[i++]);
            }
        } else if (letters.find(c) != std::u16string_view::npos) {
            // Only identical letters form one run, so "dM" gives two tokens with count 1 each.
            size_t j = i;
            while (j < p.size() && p[j] == c) ++j;
            out.push_back(Token{c, int(j - i), {}});
            i = j;
        } else {
            literal(c);
            ++i;
        }
    }
    return out;
}

void AppendNumber(std::u16string& out, long value, int minDigits) {
    char buf[24];
    // %0* pads with zeros to minDigits but never truncates: day 5 with "dd" gives "05", and with
    // "d" gives "5".
    std::snprintf(buf, sizeof buf, "%0*ld", minDigits, value);
    for (const char* q = buf; *q; ++q) out += char16_t(*q);
}

// A missing item renders as empty text rather than failing the picture.
std::u16string Item(LCID lcid, LCTYPE type) { return LookUp(lcid, type, true).value_or(u""); }

std::u16string RenderDate(LCID lcid, const SYSTEMTIME& st, std::u16string_view picture) {
    const std::vector<Token> tokens = Tokenize(picture, u"dMyg");
    // The whole picture is scanned first because the day number may come after the month, as in
    // "MMMM d".
    bool dayNumberShown = false;
    for (const Token& t : tokens)
        if (t.letter == u'd' && t.count <= 2) dayNumberShown = true;
    const LocaleTable* table = detail::FindTable(lcid);
    const int dow = timeconv::DayOfWeek(timeconv::DaysFrom1601(st.wYear, st.wMonth, st.wDay));
    // DayOfWeek 0 maps to index 6 and every other value to one less. The name items are reached by
    // adding this index to the first name's item, so the seven name items must be consecutive
    // numbers.
    const int dayIndex = dow == 0 ? 6 : dow - 1;  // the names run from Monday

    std::u16string out;
    for (const Token& t : tokens) {
        switch (t.letter) {
            case 0: out += t.text; break;
            case u'd':
                if (t.count <= 2) AppendNumber(out, st.wDay, t.count);
                else out += Item(lcid, (t.count == 3 ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1) + dayIndex);
                break;
            case u'M':
                if (t.count <= 2) {
                    AppendNumber(out, st.wMonth, t.count);
                } else if (t.count == 3) {
                    out += Item(lcid, LOCALE_SABBREVMONTHNAME1 + st.wMonth - 1);
                } else if (dayNumberShown && table && table->genitiveMonths) {
                    out += table->genitiveMonths[st.wMonth - 1];
                } else {
                    out += Item(lcid, LOCALE_SMONTHNAME1 + st.wMonth - 1);
                }
                break;
            case u'y':
                // Year 2005 gives "5" for y and "05" for yy; three or more y's give the full year
                // padded to four digits.
                if (t.count <= 2) AppendNumber(out, st.wYear % 100, t.count);
                else AppendNumber(out, st.wYear, 4);
                break;
            case u'g':
                // Any number of g's writes the era once; a locale without a table writes nothing.
                if (table) out += table->era;
                break;
        }
    }
    return out;
}

std::u16string RenderTime(LCID lcid, const SYSTEMTIME& st, std::u16string_view picture, DWORD flags) {
    std::vector<Token> tokens = Tokenize(picture, u"hHmst");
    auto dropped = [&](const Token& t) {
        if ((flags & TIME_NOMINUTESORSECONDS) && (t.letter == u'm' || t.letter == u's')) return true;
        if ((flags & TIME_NOSECONDS) && t.letter == u's') return true;
        if ((flags & TIME_NOTIMEMARKER) && t.letter == u't') return true;
        return false;
    };
    // A dropped field takes its separator along: the text before it, or after
    // it when it leads the picture.
    std::vector<bool> keep(tokens.size(), true);
    // For "h:mm:ss tt" with TIME_NOMINUTESORSECONDS, dropping mm removes the ":" before it.
    // Dropping ss then skips back over nothing already dropped and removes its own ":", which
    // leaves "h tt". For "tt h:mm" with TIME_NOTIMEMARKER, the leading tt has no text before it,
    // so the space after it goes, giving "h:mm".
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].letter || !dropped(tokens[i])) continue;
        keep[i] = false;
        size_t k = i;
        while (k > 0 && !keep[k - 1]) --k;
        if (k > 0 && !tokens[k - 1].letter) keep[k - 1] = false;
        else if (k == 0 && i + 1 < tokens.size() && !tokens[i + 1].letter) keep[i + 1] = false;
    }

    const bool pm = st.wHour >= 12;
    std::u16string out;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!keep[i]) continue;
        const Token& t = tokens[i];
        // Runs longer than two pad as two, so "hhh" behaves like "hh".
        const int n = t.count > 2 ? 2 : t.count;
        char16_t letter = t.letter;
        // TIME_FORCE24HOURFORMAT affects only the hour field; a t field still writes the marker
        // unless TIME_NOTIMEMARKER drops it.
        if (letter == u'h' && (flags & TIME_FORCE24HOURFORMAT)) letter = u'H';
        switch (letter) {
            case 0: out += t.text; break;
            // Hour 0 and hour 12 both show as 12, and hour 13 shows as 1.
            case u'h': AppendNumber(out, st.wHour % 12 == 0 ? 12 : st.wHour % 12, n); break;
            case u'H': AppendNumber(out, st.wHour, n); break;
            case u'm': AppendNumber(out, st.wMinute, n); break;
            case u's': AppendNumber(out, st.wSecond, n); break;
            case u't': {
                const std::u16string marker = Item(lcid, pm ? LOCALE_S2359 : LOCALE_S1159);
                // A single t writes the marker's first character; tt or more writes the whole
                // text. An empty marker writes nothing.
                out += n == 1 ? marker.substr(0, 1) : marker;
                break;
            }
        }
    }
    return out;
}

// Year 0 is rejected before the calendar check.
bool IsFormattableDate(const SYSTEMTIME& st) { return st.wYear >= 1 && timeconv::IsValidDate(st); }

// Copies a result into the caller's buffer, the platform's way.
int CopyOut(std::u16string_view s, LPWSTR out, int cch) {
    // need counts the terminator: a 9-character result needs 10 units. A cch of 0 is a size query
    // and writes nothing.
    const int need = int(s.size()) + 1;
    if (cch == 0) return need;
    if (cch < need) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, s.data(), s.size() * sizeof(char16_t));
    out[s.size()] = 0;
    return need;
}

int FailWith(DWORD error) {
    SetLastError(error);
    return 0;
}

}  // namespace

// Only concrete LCIDs have tables, so the default aliases are not supported here; Resolve maps
// them first.
bool IsSupported(LCID lcid) { return detail::FindTable(lcid) != nullptr; }

std::vector<LCID> SupportedLocales() {
    std::vector<LCID> all;
    for (const LocaleTable& t : detail::AllTables()) all.push_back(t.lcid);
    return all;
}

std::optional<LCID> Resolve(LCID lcid) {
    // LOCALE_NEUTRAL resolves to the user default, as LOCALE_USER_DEFAULT does.
    if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_NEUTRAL) return UserDefault();
    if (lcid == LOCALE_SYSTEM_DEFAULT) return SystemDefault();
    if (IsSupported(lcid)) return lcid;
    return std::nullopt;
}

LCID UserDefault() { return GetDefault(true); }
LCID SystemDefault() { return GetDefault(false); }
bool SetUserDefault(LCID lcid) { return SetDefault(true, lcid); }
bool SetSystemDefault(LCID lcid) { return SetDefault(false, lcid); }

LANGID InterfaceLanguage() {
    // A CurLang of 0, or no CurLang value, counts as no switch.
    const DWORD switched = registry::ReadDword(HKEY_CURRENT_USER, u"MUI", u"CurLang").value_or(0);
    return switched ? LANGID(switched) : LANGIDFROMLCID(UserDefault());
}

LCID InterfaceLocale() {
    const LCID language = InterfaceLanguage();
    // Matches on the primary language only, taking the first such locale in table order.
    for (const LCID lcid : SupportedLocales())
        if (PRIMARYLANGID(LANGIDFROMLCID(lcid)) == PRIMARYLANGID(LANGID(language))) return lcid;
    return kEnglishUS;
}

namespace {

// The first of the variables that is set and not empty; empty when none is.
std::string_view FirstSet(const Environment& environment, std::initializer_list<const char*> names) {
    // A variable that is set but empty counts as unset, so the search moves on to the next name.
    for (const char* name : names)
        if (const char* value = environment(name); value && *value) return value;
    return {};
}

// The language part of a POSIX locale name: "ru" of "ru_RU.UTF-8@euro".
std::string_view LanguageOf(std::string_view name) { return name.substr(0, name.find_first_of("_.@")); }

}  // namespace

HostLanguages HostLanguagesOf(const Environment& environment) {
    HostLanguages languages;
    // Only a language part of exactly "ru" changes the interface; any other value leaves the
    // English default.
    if (LanguageOf(FirstSet(environment, {"LC_ALL", "LC_MESSAGES", "LANG"})) == "ru")
        languages.interface = LANGIDFROMLCID(kRussian);
    const std::string_view numbers = LanguageOf(FirstSet(environment, {"LC_ALL", "LC_NUMERIC", "LANG"}));
    if (numbers == "ru") languages.locale = kRussian;
    if (numbers == "ko") languages.locale = kKorean;
    return languages;
}

// SetDefault ignores a locale without a table, whereas the CurLang write is unconditional.
void AdoptHostLanguages(const HostLanguages& languages) {
    SetUserDefault(languages.locale);
    SetSystemDefault(languages.locale);
    registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", languages.interface);
}

std::optional<LANGID> ChosenLanguage() {
    const DWORD chosen = registry::ReadDword(HKEY_CURRENT_USER, u"MUI", kLanguageChoiceValue).value_or(0);
    if (!chosen) return std::nullopt;
    return LANGID(chosen);
}

void SetChosenLanguage(std::optional<LANGID> language) {
    registry::WriteDword(HKEY_CURRENT_USER, u"MUI", kLanguageChoiceValue, language ? DWORD(*language) : 0);
}

bool FollowHostLanguages(const HostLanguages& languages) {
    // A language the user chose always wins, and nothing is written.
    if (ChosenLanguage()) return false;
    const DWORD before = registry::ReadDword(HKEY_CURRENT_USER, u"MUI", u"CurLang").value_or(0);
    // When all three settings already match, nothing is written and no switch is reported.
    if (before == languages.interface && UserDefault() == languages.locale && SystemDefault() == languages.locale)
        return false;
    AdoptHostLanguages(languages);
    // True only when CurLang changes; a change to the locale alone returns false.
    return before != languages.interface;
}

void AdoptSystemCodePage() {
    const std::optional<std::u16string> page = Info(SystemDefault(), LOCALE_IDEFAULTANSICODEPAGE);
    UINT cp = 0;
    if (page)
        for (char16_t c : *page) cp = c >= u'0' && c <= u'9' ? cp * 10 + UINT(c - u'0') : cp;
    // When the item is missing or holds no digits, cp stays 0 and the process code page is left
    // unchanged.
    if (cp) SetACPForProcess(cp);
}

void ReloadDefaults() {
    Defaults& d = D();
    std::lock_guard lock(d.mutex);
    // Clearing root as well means the next GetDefault's SyncRoot clears the cache again and
    // re-reads. The overrides survive.
    d.root.clear();
    d.user.reset();
    d.system.reset();
}

void SetUserOverride(LCTYPE type, std::optional<std::u16string> value) {
    Defaults& d = D();
    std::lock_guard lock(d.mutex);
    if (value) d.overrides[type] = std::move(*value);
    else d.overrides.erase(type);
}

void ClearUserOverrides() {
    Defaults& d = D();
    std::lock_guard lock(d.mutex);
    d.overrides.clear();
}

std::optional<std::u16string> Info(LCID lcid, LCTYPE type) {
    std::optional<LCID> id = Resolve(lcid);
    if (!id) return std::nullopt;
    // The two flag bits are removed before lookup, and LOCALE_NOUSEROVERRIDE also turns off
    // overrides.
    return LookUp(*id, type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP), !(type & LOCALE_NOUSEROVERRIDE));
}

std::optional<std::u16string> FormatDate(LCID lcid, const SYSTEMTIME& date, std::u16string_view picture) {
    std::optional<LCID> id = Resolve(lcid);
    if (!id || !IsFormattableDate(date)) return std::nullopt;
    return RenderDate(*id, date, picture);
}

std::optional<std::u16string> FormatTime(LCID lcid, const SYSTEMTIME& time, std::u16string_view picture, DWORD flags) {
    std::optional<LCID> id = Resolve(lcid);
    if (!id || !timeconv::IsValidTime(time)) return std::nullopt;
    return RenderTime(*id, time, picture, flags);
}

}  // namespace nls

using namespace nls;

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int cch) {
    if (cch < 0 || (cch > 0 && !data)) return FailWith(ERROR_INVALID_PARAMETER);
    std::optional<LCID> id = Resolve(locale);
    if (!id) return FailWith(ERROR_INVALID_PARAMETER);
    // LOCALE_RETURN_NUMBER is removed here too, so the item is looked up as text first and only
    // converted afterwards.
    const LCTYPE item = type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
    std::optional<std::u16string> text = LookUp(*id, item, !(type & LOCALE_NOUSEROVERRIDE));
    if (!text) return FailWith(ERROR_INVALID_FLAGS);
    if (!(type & LOCALE_RETURN_NUMBER)) return CopyOut(*text, data, cch);

    // The number goes into the buffer as a DWORD: two WCHARs.
    if (!IsNumericItem(item)) return FailWith(ERROR_INVALID_FLAGS);
    const std::optional<DWORD> number = ItemNumber(item, *text);
    if (!number) return FailWith(ERROR_INVALID_FLAGS);
    // A DWORD is two WCHARs, so a size query answers 2 and a cch of 1 fails.
    constexpr int kUnits = int(sizeof(DWORD) / sizeof(WCHAR));
    if (cch == 0) return kUnits;
    if (cch < kUnits) return FailWith(ERROR_INSUFFICIENT_BUFFER);
    // The DWORD's bytes are copied as they are, not as digits, and no terminator follows.
    std::memcpy(data, &*number, sizeof(DWORD));
    return kUnits;
}

int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR out, int cch) {
    if (cch < 0 || (cch > 0 && !out)) return FailWith(ERROR_INVALID_PARAMETER);
    std::optional<LCID> id = Resolve(locale);
    if (!id) return FailWith(ERROR_INVALID_PARAMETER);
    constexpr DWORD kKnown = DATE_SHORTDATE | DATE_LONGDATE | DATE_USE_ALT_CALENDAR | DATE_YEARMONTH | DATE_LTRREADING |
                             DATE_RTLREADING | LOCALE_NOUSEROVERRIDE;
    const DWORD kind = flags & (DATE_SHORTDATE | DATE_LONGDATE | DATE_YEARMONTH);
    // kind & (kind - 1) is nonzero when more than one kind bit is set:
    // DATE_SHORTDATE|DATE_LONGDATE is 3, and 3 & 2 = 2.
    if ((flags & ~kKnown) || (kind & (kind - 1)) || (format && kind)) return FailWith(ERROR_INVALID_FLAGS);

    SYSTEMTIME st;
    if (date) st = *date;
    else GetLocalTime(&st);
    if (!IsFormattableDate(st)) return FailWith(ERROR_INVALID_PARAMETER);

    std::u16string picture;
    if (format) {
        picture = format;
    } else {
        // No kind bit, or DATE_SHORTDATE, selects the short date picture.
        const LCTYPE item = kind == DATE_LONGDATE    ? LOCALE_SLONGDATE
                            : kind == DATE_YEARMONTH ? LOCALE_SYEARMONTH
                                                     : LOCALE_SSHORTDATE;
        // A missing picture renders as empty text, so the call succeeds and returns 1.
        picture = LookUp(*id, item, !(flags & LOCALE_NOUSEROVERRIDE)).value_or(u"");
    }
    return CopyOut(RenderDate(*id, st, picture), out, cch);
}

int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR out, int cch) {
    if (cch < 0 || (cch > 0 && !out)) return FailWith(ERROR_INVALID_PARAMETER);
    std::optional<LCID> id = Resolve(locale);
    if (!id) return FailWith(ERROR_INVALID_PARAMETER);
    constexpr DWORD kKnown =
        TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT | LOCALE_NOUSEROVERRIDE;
    if (flags & ~kKnown) return FailWith(ERROR_INVALID_FLAGS);

    SYSTEMTIME st;
    if (time) st = *time;
    else GetLocalTime(&st);
    if (!timeconv::IsValidTime(st)) return FailWith(ERROR_INVALID_PARAMETER);

    // The TIME_* flags apply to a caller's picture as well as to the locale's own.
    const std::u16string picture =
        format ? std::u16string(format)
               : LookUp(*id, LOCALE_STIMEFORMAT, !(flags & LOCALE_NOUSEROVERRIDE)).value_or(u"");
    return CopyOut(RenderTime(*id, st, picture, flags), out, cch);
}

// The language ids below keep only the low 16 bits of the resolved default.
LCID GetUserDefaultLCID() { return UserDefault(); }
LCID GetSystemDefaultLCID() { return SystemDefault(); }
LANGID GetUserDefaultLangID() { return LANGIDFROMLCID(UserDefault()); }
LANGID GetSystemDefaultLangID() { return LANGIDFROMLCID(SystemDefault()); }
