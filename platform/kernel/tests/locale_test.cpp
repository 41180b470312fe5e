/*
 * Tests the locale layer on a temporary device. It covers GetLocaleInfoW items for the English,
 * Russian and Korean locales, and its size and error rules. It covers the user and system defaults
 * kept in the registry under "nls" and read again by ReloadDefaults, and the interface language
 * and locale taken from the desktop's environment. It also covers GetDateFormatW and
 * GetTimeFormatW pictures and flags. The Locale fixture clears user overrides in TearDown, and the
 * helpers Info, Date and Time return UTF-8 text or "<failed>" on a zero return, so failures
 * compare as text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/device_start.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"

using nls::kEnglishUS;
using nls::kKorean;
using nls::kRussian;
using timeconv::MakeSystemTime;

namespace {

// Every test starts on a fresh device: English defaults, no user changes.
class Locale : public ::testing::Test {
protected:
    // TearDown runs even when a test fails midway, so an override set by one test never reaches
    // the next.
    void TearDown() override { nls::ClearUserOverrides(); }
    device::ScopedTempDevice dev_;
};

std::string Info(LCID lcid, LCTYPE type) {
    WCHAR buf[80];
    const int n = GetLocaleInfoW(lcid, type, buf, 80);
    // Here a zero return is itself a test failure, reported with the item type in hex.
    EXPECT_GT(n, 0) << std::hex << type;
    return n > 0 ? Utf16ToUtf8(buf) : "<failed>";
}

// Unlike Info, Date and Time add no expectation of their own, so the error cases below can compare
// their result with "<failed>".
std::string Date(LCID lcid, const SYSTEMTIME& st, const char16_t* picture, DWORD flags = 0) {
    WCHAR buf[100];
    const int n = GetDateFormatW(lcid, flags, &st, picture, buf, 100);
    return n > 0 ? Utf16ToUtf8(buf) : "<failed>";
}

std::string Time(LCID lcid, const SYSTEMTIME& st, const char16_t* picture, DWORD flags = 0) {
    WCHAR buf[100];
    const int n = GetTimeFormatW(lcid, flags, &st, picture, buf, 100);
    return n > 0 ? Utf16ToUtf8(buf) : "<failed>";
}

}  // namespace

// Russian uses a no-break space, U+00A0, as thousands separator and has an empty AM text. Names
// come in their stored case, such as "май" and "понедельник".
TEST_F(Locale, ItemsOfEachLocale) {
    struct Case {
        LCID lcid;
        LCTYPE type;
        const char* text;
    } cases[] = {
        // clang-format off
        {kEnglishUS, LOCALE_SDECIMAL, "."},       {kEnglishUS, LOCALE_STHOUSAND, ","},
        {kEnglishUS, LOCALE_SLIST, ","},          {kEnglishUS, LOCALE_SDATE, "/"},
        {kEnglishUS, LOCALE_ITIME, "0"},          {kEnglishUS, LOCALE_IDATE, "0"},
        {kEnglishUS, LOCALE_SCURRENCY, "$"},      {kEnglishUS, LOCALE_ICURRENCY, "0"},
        {kEnglishUS, LOCALE_INEGCURR, "0"},       {kEnglishUS, LOCALE_SSHORTDATE, "M/d/yyyy"},
        {kEnglishUS, LOCALE_S1159, "AM"},         {kEnglishUS, LOCALE_SMONTHNAME1, "January"},
        {kEnglishUS, LOCALE_SDAYNAME7, "Sunday"}, {kEnglishUS, LOCALE_IDEFAULTANSICODEPAGE, "1252"},
        {kRussian, LOCALE_SDECIMAL, ","},         {kRussian, LOCALE_STHOUSAND, "\u00A0"},
        {kRussian, LOCALE_SLIST, ";"},            {kRussian, LOCALE_SDATE, "."},
        {kRussian, LOCALE_STIME, ":"},            {kRussian, LOCALE_ITIME, "1"},
        {kRussian, LOCALE_IDATE, "1"},            {kRussian, LOCALE_ILDATE, "1"},
        {kRussian, LOCALE_SCURRENCY, "р."},       {kRussian, LOCALE_ICURRENCY, "1"},
        // clang-format on
        {kRussian, LOCALE_SSHORTDATE, "dd.MM.yyyy"},
        {kRussian, LOCALE_STIMEFORMAT, "H:mm:ss"},
        {kRussian, LOCALE_S1159, ""},
        {kRussian, LOCALE_SMONTHNAME3, "Март"},
        {kRussian, LOCALE_SABBREVMONTHNAME5, "май"},
        {kRussian, LOCALE_SDAYNAME1, "понедельник"},
        {kRussian, LOCALE_SABBREVDAYNAME7, "Вс"},
        {kRussian, LOCALE_SNATIVELANGNAME, "русский"},
        {kRussian, LOCALE_IDEFAULTANSICODEPAGE, "1251"},
        {kKorean, LOCALE_SSHORTDATE, "yyyy-MM-dd"},
        {kKorean, LOCALE_IDATE, "2"},
        {kKorean, LOCALE_SDATE, "-"},
        {kKorean, LOCALE_SCURRENCY, "₩"},
        {kKorean, LOCALE_ICURRENCY, "0"},
        {kKorean, LOCALE_S1159, "오전"},
        {kKorean, LOCALE_S2359, "오후"},
        {kKorean, LOCALE_SDAYNAME7, "일요일"},
        {kKorean, LOCALE_SMONTHNAME12, "12월"},
        {kKorean, LOCALE_IDEFAULTANSICODEPAGE, "949"},
    };
    for (const Case& c : cases) EXPECT_EQ(Info(c.lcid, c.type), c.text) << c.lcid << " " << c.type;
}

TEST_F(Locale, BufferSizesAndErrors) {
    // cch 0 asks for the size, terminator included.
    EXPECT_EQ(GetLocaleInfoW(kEnglishUS, LOCALE_SMONTHNAME9, nullptr, 0), 10);
    // "September" is nine characters, ten with the terminator. A four-character buffer therefore
    // makes the call return 0 with ERROR_INSUFFICIENT_BUFFER, while a buffer of exactly ten
    // succeeds and returns 10.
    WCHAR small[4];
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(kEnglishUS, LOCALE_SMONTHNAME9, small, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    WCHAR exact[10];
    EXPECT_EQ(GetLocaleInfoW(kEnglishUS, LOCALE_SMONTHNAME9, exact, 10), 10);
    EXPECT_EQ(std::u16string(exact), u"September");

    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(1031, LOCALE_SDECIMAL, exact, 10), 0);  // a locale we lack
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    // An item type the layer does not know is reported as ERROR_INVALID_FLAGS, unlike the
    // invalid-parameter error of an unknown locale.
    EXPECT_EQ(GetLocaleInfoW(kEnglishUS, 0x7777, exact, 10), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    // A negative buffer size fails; its error code is not checked.
    EXPECT_EQ(GetLocaleInfoW(kEnglishUS, LOCALE_SDECIMAL, exact, -1), 0);

    // Numbers as DWORDs; language ids are hexadecimal.
    DWORD v = 0;
    // With LOCALE_RETURN_NUMBER the value is written as a DWORD into the buffer, and the size of 2
    // counts the two WCHARs a DWORD fills. The language id 0x419 is read as hexadecimal, while the
    // code page 1251 is decimal.
    EXPECT_EQ(GetLocaleInfoW(kRussian, LOCALE_ILANGUAGE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&v), 2), 2);
    EXPECT_EQ(v, 0x419u);
    EXPECT_EQ(
        GetLocaleInfoW(kRussian, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&v), 2),
        2);
    EXPECT_EQ(v, 1251u);
    // A text item such as the list separator ";" has no number form, so the call fails.
    EXPECT_EQ(GetLocaleInfoW(kRussian, LOCALE_SLIST | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&v), 2), 0);
}

TEST_F(Locale, DefaultsComeFromTheDeviceSettings) {
    // A fresh device has 1033, English (United States), as both defaults.
    EXPECT_EQ(GetUserDefaultLCID(), 1033u);
    EXPECT_EQ(GetSystemDefaultLCID(), 1033u);
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), ".");

    ASSERT_TRUE(nls::SetUserDefault(kRussian));
    ASSERT_TRUE(nls::SetSystemDefault(kKorean));
    EXPECT_EQ(GetUserDefaultLCID(), 1049u);
    // The language id is the low 16 bits of the LCID: 1049 is 0x419, and Korean's 1042 is 0x412.
    EXPECT_EQ(GetUserDefaultLangID(), 0x419);
    EXPECT_EQ(GetSystemDefaultLangID(), 0x412);
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), ",");
    // LCID 0 is read as the user default, which is now Russian.
    EXPECT_EQ(Info(0, LOCALE_SDECIMAL), ",");
    EXPECT_EQ(Info(LOCALE_SYSTEM_DEFAULT, LOCALE_SDATE), "-");
    // An unsupported locale is refused, and the user default stays Russian.
    EXPECT_FALSE(nls::SetUserDefault(1031));
    EXPECT_EQ(GetUserDefaultLCID(), 1049u);
}

TEST_F(Locale, SettingsLiveInTheRegistry) {
    ASSERT_TRUE(nls::SetUserDefault(kKorean));
    // SetUserDefault stores the LCID as the DWORD UserLCID under HKEY_LOCAL_MACHINE\nls.
    EXPECT_EQ(registry::ReadDword(HKEY_LOCAL_MACHINE, u"nls", u"UserLCID"), 1042u);

    // Another program's change is seen at the next start (here: a reload).
    EXPECT_EQ(GetSystemDefaultLCID(), 1033u);
    ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, u"nls", u"SystemLCID", kRussian), ERROR_SUCCESS);
    // The defaults are held in memory, so a direct registry write leaves them unchanged until
    // ReloadDefaults reads the key again.
    EXPECT_EQ(GetSystemDefaultLCID(), 1033u);
    nls::ReloadDefaults();
    EXPECT_EQ(GetSystemDefaultLCID(), 1049u);
    EXPECT_EQ(GetUserDefaultLCID(), 1042u);

    // Values that name no locale we have, or are not a DWORD, mean English.
    ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, u"nls", u"UserLCID", 0x0407), ERROR_SUCCESS);
    // The user value names no supported locale and the system value is a string, so after
    // reloading both fall back to 1033.
    ASSERT_EQ(registry::WriteString(HKEY_LOCAL_MACHINE, u"nls", u"SystemLCID", u"1049"), ERROR_SUCCESS);
    nls::ReloadDefaults();
    EXPECT_EQ(GetUserDefaultLCID(), 1033u);
    EXPECT_EQ(GetSystemDefaultLCID(), 1033u);
}

// The desktop's variables, read as POSIX reads them: LC_ALL over the
// category's own variable over LANG, an empty one as if unset.
TEST(HostLanguages, EachVariableOfTheEnvironment) {
    constexpr LANGID kRu = 0x419, kEn = 0x409;
    // The lookup lambda answers from each row's env map, so the process's real variables play no
    // part. The interface language follows LC_ALL, then LC_MESSAGES, then LANG, and the locale
    // follows LC_ALL, then LC_NUMERIC, then LANG. Country and codeset are ignored, so ru_UA gives
    // Russian and en_GB gives English (US). For example, LANG en_US with LC_MESSAGES ru_RU gives a
    // Russian interface but an English locale, and Korean never becomes the interface.
    struct Case {
        std::map<std::string, std::string> env;
        LANGID interface;
        LCID locale;
    } cases[] = {
        {{}, kEn, kEnglishUS},
        {{{"LANG", "ru_RU.UTF-8"}}, kRu, kRussian},
        {{{"LANG", "ru_UA.UTF-8"}}, kRu, kRussian},
        {{{"LANG", "ru"}}, kRu, kRussian},
        {{{"LANG", "ru_RU.KOI8-R"}}, kRu, kRussian},
        {{{"LANG", "ko_KR.UTF-8"}}, kEn, kKorean},
        {{{"LANG", "ko"}}, kEn, kKorean},
        {{{"LANG", "en_US.UTF-8"}}, kEn, kEnglishUS},
        {{{"LANG", "en_GB.UTF-8"}}, kEn, kEnglishUS},
        {{{"LANG", "de_DE.UTF-8"}}, kEn, kEnglishUS},
        {{{"LANG", "C.UTF-8"}}, kEn, kEnglishUS},
        {{{"LANG", "POSIX"}}, kEn, kEnglishUS},
        {{{"LANG", "rus"}}, kEn, kEnglishUS},  // not a language code of ours
        {{{"LANG", "kok_IN"}}, kEn, kEnglishUS},
        {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", "ru_RU.UTF-8"}}, kRu, kRussian},
        {{{"LANG", "ru_RU.UTF-8"}, {"LC_ALL", "C"}}, kEn, kEnglishUS},
        {{{"LANG", "ru_RU.UTF-8"}, {"LC_ALL", ""}}, kRu, kRussian},  // empty: as if unset
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "ru_RU.UTF-8"}}, kRu, kEnglishUS},
        {{{"LANG", "en_US.UTF-8"}, {"LC_NUMERIC", "ru_RU.UTF-8"}}, kEn, kRussian},
        {{{"LANG", "ru_RU.UTF-8"}, {"LC_NUMERIC", "ko_KR.UTF-8"}}, kRu, kKorean},
        {{{"LANG", "ru_RU.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}, {"LC_NUMERIC", "C"}}, kEn, kEnglishUS},
        {{{"LC_ALL", "ko_KR.UTF-8"}, {"LC_MESSAGES", "ru_RU.UTF-8"}, {"LC_NUMERIC", "ru_RU.UTF-8"}}, kEn, kKorean},
        {{{"LANG", ""}, {"LC_MESSAGES", ""}, {"LC_NUMERIC", "ru_RU"}}, kEn, kRussian},
        {{{"LC_TIME", "ru_RU.UTF-8"}, {"LC_MONETARY", "ko_KR.UTF-8"}}, kEn, kEnglishUS},  // not asked
    };
    for (const Case& c : cases) {
        const nls::HostLanguages got = nls::HostLanguagesOf([&](const char* name) -> const char* {
            auto it = c.env.find(name);
            // nullptr marks a variable as unset.
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(got, (nls::HostLanguages{c.interface, c.locale})) << testing::PrintToString(c.env);
    }
}

// A program that lays a device out afresh gives it the desktop's language
// and formats; a device in use keeps what it has.
TEST(HostLanguages, AFreshDeviceTakesThemAndKeepsThem) {
    device::ScopedTempDevice dev;
    std::map<std::string, std::optional<std::string>> saved;
    // The four variables are saved and cleared so that the host's environment cannot decide the
    // result; they are put back at the end.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LANG"}) {
        const char* v = std::getenv(name);
        saved[name] = v ? std::optional<std::string>(v) : std::nullopt;
        unsetenv(name);
    }
    auto start = [&](const std::string& dir) {
        // argv needs writable char arrays, so the strings are copied first. ApplyCommandLine then
        // opens the device in the named folder, and ReloadDefaults reads that device's nls
        // settings.
        std::string opt = "--device", folder = dir;
        char prog[] = "prog";
        char* argv[] = {prog, opt.data(), folder.data(), nullptr};
        int argc = 3;
        std::string error;
        EXPECT_TRUE(device::ApplyCommandLine(argc, argv, &error)) << error;
        nls::ReloadDefaults();
    };
    // The interface language is stored as the DWORD CurLang under HKEY_CURRENT_USER\MUI.
    auto interfaceLanguage = [] { return registry::ReadDword(HKEY_CURRENT_USER, u"MUI", u"CurLang"); };

    setenv("LANG", "ru_RU.UTF-8", 1);
    start((dev.dir() / "russian").string());
    EXPECT_EQ(GetUserDefaultLCID(), 1049u);
    EXPECT_EQ(GetSystemDefaultLCID(), 1049u);
    EXPECT_EQ(interfaceLanguage(), 1049u);
    EXPECT_EQ(nls::InterfaceLanguage(), 0x419);
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), ",");
    EXPECT_EQ(GetACP(), 1251u);  // a new workbook's Cyrillic survives an Excel 5 file
    setenv("LANG", "en_US.UTF-8", 1);
    start((dev.dir() / "russian").string());  // in use now: it stays Russian
    EXPECT_EQ(GetUserDefaultLCID(), 1049u);
    EXPECT_EQ(interfaceLanguage(), 1049u);
    EXPECT_EQ(GetACP(), 1251u);

    setenv("LC_NUMERIC", "ko_KR.UTF-8", 1);
    // Only LC_NUMERIC is Korean here, so the locale and code page 949 follow it. The interface,
    // from LANG, stays English at 1033.
    start((dev.dir() / "korean").string());
    EXPECT_EQ(GetUserDefaultLCID(), 1042u);
    EXPECT_EQ(interfaceLanguage(), 1033u);
    EXPECT_EQ(nls::InterfaceLanguage(), 0x409);
    EXPECT_EQ(GetACP(), 949u);
    unsetenv("LC_NUMERIC");
    // With only English left, a new folder gets code page 1252.
    start((dev.dir() / "english").string());
    EXPECT_EQ(GetACP(), 1252u);

    // A variable that was unset before the test is unset again rather than set to an empty string.
    for (const auto& [name, value] : saved) value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    registry::CloseForTesting();
}

// Names inside the interface's sentences take the interface's language;
// the user's locale keeps the pictures of dates.
TEST_F(Locale, TheInterfaceLocaleFollowsTheInterfaceLanguage) {
    struct Case {
        LCID userLocale;
        DWORD switched;  // Lexshift's choice; 0, as a device before any switch
        LCID interfaceLocale;
    };
    // When CurLang is 0 the interface locale follows the user locale, and a supported language in
    // CurLang overrides it. An unsupported one gives English (US), even for a Russian user.
    const Case cases[] = {
        {kEnglishUS, 0, kEnglishUS},   {kRussian, 0, kRussian},       {kKorean, 0, kKorean},
        {kRussian, 0x409, kEnglishUS}, {kEnglishUS, 0x419, kRussian}, {kKorean, 0x419, kRussian},
        {kRussian, 0x407, kEnglishUS},  // a language we hold no tables for
    };
    // No ReloadDefaults runs between the registry write and the check, so InterfaceLocale is
    // expected to see CurLang at once. The user LCID stays as set.
    for (const Case& c : cases) {
        ASSERT_TRUE(nls::SetUserDefault(c.userLocale));
        ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", c.switched), ERROR_SUCCESS);
        EXPECT_EQ(nls::InterfaceLocale(), c.interfaceLocale) << c.userLocale << " " << c.switched;
        EXPECT_EQ(GetUserDefaultLCID(), c.userLocale);
    }
}

TEST_F(Locale, AnotherDeviceHasItsOwnSettings) {
    ASSERT_TRUE(nls::SetUserDefault(kRussian));
    {
        // While the nested device lives, its own fresh settings apply, not the Russian default set
        // on the fixture's device.
        device::ScopedTempDevice other;
        EXPECT_EQ(GetUserDefaultLCID(), 1033u);
    }
}

TEST_F(Locale, UserChangesApplyToTheUserLocaleOnly) {
    nls::SetUserOverride(LOCALE_SCURRENCY, u"EURO€X");
    // The override is seen only through LOCALE_USER_DEFAULT. LOCALE_NOUSEROVERRIDE and an explicit
    // LCID still give the locale's own value, and passing nullopt removes the override.
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SCURRENCY), "EURO€X");
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SCURRENCY | LOCALE_NOUSEROVERRIDE), "$");
    EXPECT_EQ(Info(kRussian, LOCALE_SCURRENCY), "р.");
    nls::SetUserOverride(LOCALE_SCURRENCY, std::nullopt);
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SCURRENCY), "$");
}

TEST_F(Locale, DatePictures) {
    const SYSTEMTIME st = MakeSystemTime(2001, 3, 5, 14, 7, 9);  // a Monday
    // d, M and y give the number without padding, and doubled letters pad it to two digits. Three
    // and four letters give the abbreviated and the full name. Quoted text is copied, '' is a
    // literal quote inside or outside quotes, and an unclosed quote runs to the end.
    struct Case {
        LCID lcid;
        const char16_t* picture;
        const char* text;
    } cases[] = {
        {kEnglishUS, u"d dd ddd dddd", "5 05 Mon Monday"},
        {kEnglishUS, u"M MM MMM MMMM", "3 03 Mar March"},
        {kEnglishUS, u"y yy yyyy", "1 01 2001"},
        {kEnglishUS, u"d-MMM-yy", "5-Mar-01"},
        {kEnglishUS, u"MMM-yy", "Mar-01"},
        {kEnglishUS, u"'Day' d 'of' MMMM", "Day 5 of March"},
        {kEnglishUS, u"'It''s' dddd", "It's Monday"},
        {kEnglishUS, u"d''M", "5'3"},
        {kEnglishUS, u"hh:mm 'unclosed", "hh:mm unclosed"},  // time letters are text in a date
        {kEnglishUS, u"gg yyyy", "A.D. 2001"},
        {kRussian, u"d MMMM yyyy", "5 марта 2001"},  // genitive after a day
        {kRussian, u"MMMM yyyy", "Март 2001"},
        {kRussian, u"dddd, d MMM", "понедельник, 5 мар"},
        {kRussian, u"ddd", "Пн"},
        {kKorean, u"yyyy'년' M'월' d'일' dddd", "2001년 3월 5일 월요일"},
        {kKorean, u"MMMM", "3월"},
    };
    for (const Case& c : cases) EXPECT_EQ(Date(c.lcid, st, c.picture), c.text) << Utf16ToUtf8(c.picture);

    // For year 105, yyyy pads to four digits (0105), yy keeps the last two (05), and y drops the
    // leading zero (5).
    SYSTEMTIME early = MakeSystemTime(105, 1, 2);
    EXPECT_EQ(Date(kEnglishUS, early, u"yyyy yy y"), "0105 05 5");
}

TEST_F(Locale, LocaleDateFormats) {
    const SYSTEMTIME st = MakeSystemTime(2001, 12, 25);  // a Tuesday
    // A null picture takes the locale's short date unless a flag picks another format. In Russian,
    // DATE_YEARMONTH gives the nominative month.
    EXPECT_EQ(Date(kEnglishUS, st, nullptr), "12/25/2001");
    EXPECT_EQ(Date(kEnglishUS, st, nullptr, DATE_LONGDATE), "Tuesday, December 25, 2001");
    EXPECT_EQ(Date(kRussian, st, nullptr, DATE_SHORTDATE), "25.12.2001");
    EXPECT_EQ(Date(kRussian, st, nullptr, DATE_LONGDATE), "25 декабря 2001 г.");
    EXPECT_EQ(Date(kRussian, st, nullptr, DATE_YEARMONTH), "Декабрь 2001");
    EXPECT_EQ(Date(kKorean, st, nullptr), "2001-12-25");
    EXPECT_EQ(Date(kKorean, st, nullptr, DATE_LONGDATE), "2001년 12월 25일 화요일");

    nls::SetUserDefault(kRussian);
    EXPECT_EQ(Date(LOCALE_USER_DEFAULT, st, nullptr), "25.12.2001");

    // Picture and locale format together, two formats, unknown flags.
    SetLastError(0);
    // A picture combined with a format flag fails with ERROR_INVALID_FLAGS.
    EXPECT_EQ(Date(kEnglishUS, st, u"d", DATE_SHORTDATE), "<failed>");
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    EXPECT_EQ(Date(kEnglishUS, st, nullptr, DATE_SHORTDATE | DATE_LONGDATE), "<failed>");
    EXPECT_EQ(Date(kEnglishUS, st, nullptr, 0x1000), "<failed>");

    // An impossible date.
    SYSTEMTIME bad = MakeSystemTime(2001, 2, 29);
    // 2001 is not a leap year, so 29 February is rejected with ERROR_INVALID_PARAMETER.
    SetLastError(0);
    EXPECT_EQ(Date(kEnglishUS, bad, u"d"), "<failed>");
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // Sizes.
    EXPECT_EQ(GetDateFormatW(kEnglishUS, 0, &st, u"dddd", nullptr, 0), 8);
    // "Tuesday" has seven characters, eight with the terminator, so the size query returns 8 and a
    // buffer of five is too small.
    WCHAR small[5];
    SetLastError(0);
    EXPECT_EQ(GetDateFormatW(kEnglishUS, 0, &st, u"dddd", small, 5), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(Locale, TimePictures) {
    const SYSTEMTIME pm = MakeSystemTime(2001, 1, 1, 14, 7, 9);
    const SYSTEMTIME midnight = MakeSystemTime(2001, 1, 1, 0, 5, 0);
    const SYSTEMTIME noon = MakeSystemTime(2001, 1, 1, 12, 0, 0);
    // h gives 12 for both midnight and noon, while HH gives 00, and t gives only the marker's
    // first letter. TIME_NOSECONDS and TIME_NOMINUTESORSECONDS drop those fields with their
    // separators, and TIME_NOTIMEMARKER drops the marker and the space before it.
    // TIME_FORCE24HOURFORMAT turns h into 14, and Korean puts its marker first.
    struct Case {
        LCID lcid;
        const SYSTEMTIME* st;
        const char16_t* picture;
        DWORD flags;
        const char* text;
    } cases[] = {
        {kEnglishUS, &pm, u"h:mm:ss tt", 0, "2:07:09 PM"},
        {kEnglishUS, &pm, u"hh:m:s t", 0, "02:7:9 P"},
        {kEnglishUS, &pm, u"H:mm", 0, "14:07"},
        {kEnglishUS, &midnight, u"h:mm tt", 0, "12:05 AM"},
        {kEnglishUS, &midnight, u"HH:mm", 0, "00:05"},
        {kEnglishUS, &noon, u"h tt", 0, "12 PM"},
        {kEnglishUS, &pm, u"H 'h' mm 'min'", 0, "14 h 07 min"},
        {kEnglishUS, &pm, u"h:mm:ss tt", TIME_NOSECONDS, "2:07 PM"},
        {kEnglishUS, &pm, u"h:mm:ss tt", TIME_NOMINUTESORSECONDS, "2 PM"},
        {kEnglishUS, &pm, u"h:mm:ss tt", TIME_NOTIMEMARKER, "2:07:09"},
        {kEnglishUS, &pm, u"h:mm:ss tt", TIME_FORCE24HOURFORMAT | TIME_NOTIMEMARKER, "14:07:09"},
        {kEnglishUS, &pm, nullptr, 0, "2:07:09 PM"},
        {kRussian, &pm, nullptr, 0, "14:07:09"},
        {kRussian, &pm, u"h:mm tt", 0, "2:07 "},  // Russian has no AM/PM texts
        {kKorean, &pm, nullptr, 0, "오후 2:07:09"},
        {kKorean, &pm, nullptr, TIME_NOTIMEMARKER, "2:07:09"},
        {kKorean, &midnight, u"tt h:mm", 0, "오전 12:05"},
        {kEnglishUS, &pm, u"dd MM yy", 0, "dd MM yy"},  // date letters are text in a time
    };
    for (const Case& c : cases)
        EXPECT_EQ(Time(c.lcid, *c.st, c.picture, c.flags), c.text)
            << (c.picture ? Utf16ToUtf8(c.picture) : "(locale)") << " flags " << c.flags;

    SYSTEMTIME bad = pm;
    // Minute 60 is out of range, so the time is refused.
    bad.wMinute = 60;
    SetLastError(0);
    EXPECT_EQ(Time(kEnglishUS, bad, u"h"), "<failed>");
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A flag value the call does not accept makes it fail.
    EXPECT_EQ(Time(kEnglishUS, pm, u"h", 0x100), "<failed>");
    // "14:07" is five characters, six with the terminator.
    EXPECT_EQ(GetTimeFormatW(kEnglishUS, 0, &pm, u"HH:mm", nullptr, 0), 6);
}

TEST_F(Locale, NullTimeMeansNowOnTheLayerClock) {
    // A null time means the layer clock's now. 21:30 on 14 July plus the clock's 180 minutes gives
    // 0:30 on 15 July, as the expected strings show.
    devclock::ScopedManualClock clock(MakeSystemTime(2002, 7, 14, 21, 30, 0), 180);
    nls::SetUserDefault(kRussian);
    WCHAR buf[40];
    // With a null picture, the Russian user locale picks dd.MM.yyyy and H:mm:ss.
    ASSERT_GT(GetDateFormatW(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, buf, 40), 0);
    EXPECT_EQ(std::u16string(buf), u"15.07.2002");
    ASSERT_GT(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, buf, 40), 0);
    EXPECT_EQ(std::u16string(buf), u"0:30:00");
}
