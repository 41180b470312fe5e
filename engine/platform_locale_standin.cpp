// STAND-IN for the layer's locale and clock (see platform_locale.h); deleted
// when platform/kernel/locale.h and clock.h are in the tree.
#include <ctime>
#include <map>

#include "engine/platform_locale.h"
#include "platform/base/error.h"
#include "platform/base/text.h"

namespace {

// One locale setting as its type and text; Lookup searches kEnglish or kRussian linearly for any
// type outside the day and month name ranges, and a type found in neither table yields an empty
// string.
struct Item {
    LCTYPE type;
    const char16_t* text;
};

const Item kEnglish[] = {
    {LOCALE_SLIST, u","},     {LOCALE_SDECIMAL, u"."}, {LOCALE_STHOUSAND, u","}, {LOCALE_SCURRENCY, u"$"},
    {LOCALE_ICURRENCY, u"0"}, {LOCALE_INEGCURR, u"0"}, {LOCALE_SDATE, u"/"},     {LOCALE_STIME, u":"},
    {LOCALE_IDATE, u"0"},     {LOCALE_ILDATE, u"0"},   {LOCALE_ITIME, u"0"},     {LOCALE_S1159, u"AM"},
    {LOCALE_S2359, u"PM"},
};
// Monday comes first because Lookup indexes these tables by the offset from LOCALE_SDAYNAME1.
const char16_t* const kEnglishDays[7] = {u"Monday", u"Tuesday", u"Wednesday", u"Thursday",
                                         u"Friday", u"Saturday", u"Sunday"};
const char16_t* const kEnglishShortDays[7] = {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"};
// Indexed by month minus one, which is how GetDateFormatW derives the index from wMonth 1..12.
const char16_t* const kEnglishMonths[12] = {u"January", u"February", u"March",     u"April",
                                            u"May",     u"June",     u"July",      u"August",
                                            u"September", u"October", u"November", u"December"};
const char16_t* const kEnglishShortMonths[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                 u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

const Item kRussian[] = {
    {LOCALE_SLIST, u";"},        {LOCALE_SDECIMAL, u","}, {LOCALE_STHOUSAND, u"\u00A0"}, {LOCALE_SCURRENCY, u"р."},
    {LOCALE_ICURRENCY, u"1"},    {LOCALE_INEGCURR, u"5"}, {LOCALE_SDATE, u"."},          {LOCALE_STIME, u":"},
    {LOCALE_IDATE, u"1"},        {LOCALE_ILDATE, u"1"},   {LOCALE_ITIME, u"1"},          {LOCALE_S1159, u""},
    {LOCALE_S2359, u""},
};
const char16_t* const kRussianDays[7] = {u"понедельник", u"вторник", u"среда",      u"четверг",
                                         u"пятница",     u"суббота", u"воскресенье"};
const char16_t* const kRussianShortDays[7] = {u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб", u"Вс"};
const char16_t* const kRussianMonths[12] = {u"Январь", u"Февраль", u"Март",     u"Апрель",
                                            u"Май",    u"Июнь",    u"Июль",     u"Август",
                                            u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
const char16_t* const kRussianShortMonths[12] = {u"янв", u"фев", u"мар", u"апр", u"май", u"июн",
                                                 u"июл", u"авг", u"сен", u"окт", u"ноя", u"дек"};
// Only GetDateFormatW uses these, in place of kRussianMonths. It does so for a full month name in
// a Russian picture that also has a one- or two-letter day field. Lookup never returns them, so
// user overrides do not reach them.
const char16_t* const kRussianGenitive[12] = {u"января", u"февраля", u"марта",    u"апреля",
                                              u"мая",    u"июня",    u"июля",     u"августа",
                                              u"сентября", u"октября", u"ноября", u"декабря"};

// The locale that LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT and 0 resolve to; nls::SetUserDefault
// only ever stores English US or Russian here.
LCID g_user = nls::kEnglishUS;
// Per-type texts set through nls::SetUserOverride; Lookup prefers them to the tables, for
// user-locale requests only.
std::map<LCTYPE, std::u16string> g_overrides;

// The three default ids first become g_user; any resulting id other than nls::kRussian selects the
// English tables.
bool Russian(LCID lcid) {
    if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == 0) lcid = g_user;
    return lcid == nls::kRussian;
}

std::u16string Lookup(LCID lcid, LCTYPE type) {
    // Only LOCALE_USER_DEFAULT or g_user's own id sees overrides. LOCALE_SYSTEM_DEFAULT and 0 read
    // the plain tables even though Russian() resolves them to the same locale. Overrides are
    // checked before the name ranges, so overriding a day or month name also changes
    // GetDateFormatW's output.
    bool user = lcid == LOCALE_USER_DEFAULT || lcid == g_user;
    if (user) {
        auto it = g_overrides.find(type);
        if (it != g_overrides.end()) return it->second;
    }
    bool ru = Russian(lcid);
    // Each range check subtracts the range's first id, so LOCALE_SMONTHNAME1 + 2 selects the third
    // month.
    if (type >= LOCALE_SDAYNAME1 && type < LOCALE_SDAYNAME1 + 7)
        return (ru ? kRussianDays : kEnglishDays)[type - LOCALE_SDAYNAME1];
    if (type >= LOCALE_SABBREVDAYNAME1 && type < LOCALE_SABBREVDAYNAME1 + 7)
        return (ru ? kRussianShortDays : kEnglishShortDays)[type - LOCALE_SABBREVDAYNAME1];
    if (type >= LOCALE_SMONTHNAME1 && type < LOCALE_SMONTHNAME1 + 12)
        return (ru ? kRussianMonths : kEnglishMonths)[type - LOCALE_SMONTHNAME1];
    if (type >= LOCALE_SABBREVMONTHNAME1 && type < LOCALE_SABBREVMONTHNAME1 + 12)
        return (ru ? kRussianShortMonths : kEnglishShortMonths)[type - LOCALE_SABBREVMONTHNAME1];
    const Item* first = ru ? std::begin(kRussian) : std::begin(kEnglish);
    const Item* last = ru ? std::end(kRussian) : std::end(kEnglish);
    for (const Item* i = first; i != last; ++i)
        if (i->type == type) return i->text;
    // An unknown type gives an empty string, which CopyOut reports as a size of 1, the terminator
    // alone.
    return {};
}

// Returns the length in UTF-16 units including the terminator. cch 0 is a size query that writes
// nothing, even when out is null. A null out or a short buffer fails with
// ERROR_INSUFFICIENT_BUFFER and returns 0. For example, "PM" needs 3, so cch 2 fails and cch 3
// succeeds.
int CopyOut(const std::u16string& s, LPWSTR out, int cch) {
    int need = int(s.size()) + 1;
    if (cch == 0) return need;
    if (!out || cch < need) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (size_t i = 0; i < s.size(); ++i) out[i] = s[i];
    out[s.size()] = 0;
    return need;
}

// Digits are produced least significant first into buf, padded with zeros up to digits, then
// appended in reverse. Value 7 with 2 digits gives "07"; 123 with 2 digits gives "123", since
// padding never truncates. The do-while makes 0 print as "0".
void AppendNumber(std::u16string& out, int value, int digits) {
    char16_t buf[16];
    int n = 0;
    do {
        buf[n++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n < digits) buf[n++] = u'0';
    while (n > 0) out += buf[--n];
}

// Runs a picture: letters in `fields` repeat into one field; quoted text is
// copied; anything else is copied.
template <class Field>
std::u16string Render(const WCHAR* p, const char16_t* fields, Field field) {
    std::u16string out;
    while (*p) {
        // A quote starts literal text that runs to the next single quote. Inside it, two quotes in
        // a row give one quote character. A missing closing quote copies everything to the end of
        // the picture.
        if (*p == u'\'') {
            ++p;
            while (*p) {
                if (*p == u'\'') {
                    if (p[1] == u'\'') {
                        out += u'\'';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                out += *p++;
            }
            continue;
        }
        // A run of one field letter becomes a single call with its length: "MMMM" is one field of
        // length 4, while "dM" is two fields of length 1.
        if (wcschr(fields, *p)) {
            char16_t c = *p;
            int n = 0;
            while (*p == c) ++p, ++n;
            field(out, c, n);
            continue;
        }
        out += *p++;
    }
    return out;
}

// Returns 0 for Sunday up to 6 for Saturday; January and February count as months of the previous
// year, which is why y drops by one when m is below 3.
int DayOfWeek(int y, int m, int d) {
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3) y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

}  // namespace

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int cch) {
    std::u16string s = Lookup(locale, type);
    return CopyOut(s, data, cch);
}

int GetDateFormatW(LCID locale, DWORD, const SYSTEMTIME* date, LPCWSTR format, LPWSTR out, int cch) {
    // wDay is checked against 31 only, not against the length of the given month.
    if (!date || !format || date->wMonth < 1 || date->wMonth > 12 || date->wDay < 1 || date->wDay > 31) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    bool dayShown = false;
    // The whole picture is scanned first for a d or dd run, because whether MMMM uses the genitive
    // depends on it even when the month comes before the day.
    for (const WCHAR* q = format; *q;) {
        int n = 0;
        char16_t c = *q;
        while (*q == c) ++q, ++n;
        if (c == u'd' && n <= 2) dayShown = true;
    }
    bool ru = Russian(locale);
    int dow = DayOfWeek(date->wYear, date->wMonth, date->wDay);
    // Moves DayOfWeek's Sunday-first result onto the Monday-first tables: 0 (Sunday) becomes 6,
    // and 1 (Monday) becomes 0.
    int dayIndex = dow == 0 ? 6 : dow - 1;
    std::u16string s = Render(format, u"dMy", [&](std::u16string& o, char16_t c, int n) {
        if (c == u'd') {
            // d and dd print the day number, ddd prints the short name, and four or more letters
            // print the full name.
            if (n <= 2) AppendNumber(o, date->wDay, n);
            else o += Lookup(locale, (n == 3 ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1) + dayIndex);
        } else if (c == u'M') {
            // M and MM print the number and MMM the short name. Longer runs print the full name,
            // in the genitive for Russian when a day number is shown.
            if (n <= 2) AppendNumber(o, date->wMonth, n);
            else if (n == 3) o += Lookup(locale, LOCALE_SABBREVMONTHNAME1 + date->wMonth - 1);
            else if (ru && dayShown) o += kRussianGenitive[date->wMonth - 1];
            else o += Lookup(locale, LOCALE_SMONTHNAME1 + date->wMonth - 1);
        } else {
            // y and yy print the last two digits, padded only for yy, so a year ending in 05 gives
            // "5" and "05". Three or more letters print the whole year padded to four digits.
            if (n <= 2) AppendNumber(o, date->wYear % 100, n);
            else AppendNumber(o, date->wYear, 4);
        }
    });
    return CopyOut(s, out, cch);
}

int GetTimeFormatW(LCID locale, DWORD, const SYSTEMTIME* time, LPCWSTR format, LPWSTR out, int cch) {
    if (!time || !format || time->wHour > 23 || time->wMinute > 59 || time->wSecond > 59) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string s = Render(format, u"hHmst", [&](std::u16string& o, char16_t c, int n) {
        // Runs longer than two are treated as two, so "hhh" prints like "hh".
        n = n > 2 ? 2 : n;
        switch (c) {
        // Twelve-hour clock: hour 0 prints 12 and hour 13 prints 1.
        case u'h': AppendNumber(o, time->wHour % 12 == 0 ? 12 : time->wHour % 12, n); break;
        case u'H': AppendNumber(o, time->wHour, n); break;
        case u'm': AppendNumber(o, time->wMinute, n); break;
        case u's': AppendNumber(o, time->wSecond, n); break;
        // The only field letter left is t: the AM or PM marker from Lookup, cut to its first
        // character for a single t. The Russian markers are empty, so t prints nothing there.
        default: {
            std::u16string m = Lookup(locale, time->wHour >= 12 ? LOCALE_S2359 : LOCALE_S1159);
            o += n == 1 ? m.substr(0, 1) : m;
        }
        }
    });
    return CopyOut(s, out, cch);
}

// Filled from the C library's local time. tm_year counts from 1900 and tm_mon from 0, hence the
// additions, while tm_wday already uses Sunday = 0. Milliseconds are always 0.
void GetLocalTime(LPSYSTEMTIME st) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    st->wYear = WORD(tm.tm_year + 1900);
    st->wMonth = WORD(tm.tm_mon + 1);
    st->wDayOfWeek = WORD(tm.tm_wday);
    st->wDay = WORD(tm.tm_mday);
    st->wHour = WORD(tm.tm_hour);
    st->wMinute = WORD(tm.tm_min);
    st->wSecond = WORD(tm.tm_sec);
    st->wMilliseconds = 0;
}

namespace nls {
// Any id other than the two with tables is refused with false, leaving g_user as it was.
bool SetUserDefault(LCID lcid) {
    if (lcid != kEnglishUS && lcid != kRussian) return false;
    g_user = lcid;
    return true;
}
// An empty optional removes the override for type; a present value, even an empty string, replaces
// it.
void SetUserOverride(LCTYPE type, std::optional<std::u16string> value) {
    if (value) g_overrides[type] = *value;
    else g_overrides.erase(type);
}
void ClearUserOverrides() { g_overrides.clear(); }
}  // namespace nls
