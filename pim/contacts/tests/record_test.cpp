// The contact record's composers and dates, the category list and the
// settings in the registry.
#include <gtest/gtest.h>

#include <functional>

#include "platform/base/text.h"
#include "platform/classlib/resource_handle.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "pim/contacts/record/categories.h"
#include "pim/contacts/record/contact_dates.h"
#include "pim/contacts/record/contact_fields.h"
#include "pim/contacts/record/settings.h"

// Declared here so the tests can set the resource handle to the module that the category and
// country strings load from.
HINSTANCE addrixResourceModule();

namespace addrix {
namespace {

// Splits a FILETIME into calendar fields, so that a test can compare year, month and day directly.
SYSTEMTIME Calendar(const FILETIME& ft) {
    SYSTEMTIME st{};
    FileTimeToSystemTime(&ft, &st);
    return st;
}

// Builds midnight of the given day. SystemTimeToFileTime ignores the day-of-week field, so 0 there
// does no harm.
FILETIME Day(WORD year, WORD month, WORD day) {
    SYSTEMTIME st{year, month, 0, day, 0, 0, 0, 0};
    FILETIME ft{};
    SystemTimeToFileTime(&st, &ft);
    return ft;
}

// Each filled part is followed by one blank, except a filled last name. Example: first "Ann" alone
// gives "Ann ", and last "Lee" alone gives "Lee".
TEST(ContactRecord, JoinsPartsWithOneBlankAfterEachFilledPart) {
    struct Case {
        std::u16string first, middle, last, expected;
    };
    const Case cases[] = {
        {u"Ann", u"", u"", u"Ann "}, {u"", u"", u"Lee", u"Lee"},           {u"Ann", u"", u"Lee", u"Ann Lee"},
        {u"", u"", u"", u""},        {u"Ann", u"B", u"Lee", u"Ann B Lee"}, {u"", u"B", u"", u"B "},
    };
    for (const Case& c : cases) {
        ContactFields f;
        f.FirstName = c.first;
        f.MiddleName = c.middle;
        f.LastName = c.last;
        EXPECT_EQ(ComposeFullName(f).Str(), c.expected) << Utf16ToUtf8(c.first + u"|" + c.middle + u"|" + c.last);
    }
}

// Empty parts are skipped and the country never appears. A city followed by a zip gives "Riverton
// 12345" with no trailing blank, while a street or state standing alone keeps one.
TEST(ContactRecord, AddressesLeaveOutEmptyPartsAndTheCountry) {
    ContactFields f;
    f.WorkCity = u"Riverton";
    f.WorkZip = u"12345";
    f.WorkCountry = u"Norway";
    EXPECT_EQ(ComposeWorkAddress(f), u"Riverton 12345");
    f.HomeStreet = u"1 Main St";
    EXPECT_EQ(ComposeHomeAddress(f), u"1 Main St ");
    f.OtherState = u"CA";
    EXPECT_EQ(ComposeOtherAddress(f), u"CA ");
}

// Clearing empties the text fields, puts the given country into all three addresses and sets both
// dates to a year-4501 no-date value. IsValidDate rejects that value.
TEST(ContactRecord, ClearingPutsTheCountryAndNoDate) {
    ContactFields f;
    f.FirstName = u"Ann";
    f.EditCategories = u"VIP";
    f.Birthday = Day(1990, 5, 1);
    ClearContactFields(f, u"Norway");
    EXPECT_TRUE(f.FirstName.IsEmpty());
    EXPECT_TRUE(f.EditCategories.IsEmpty());
    for (const CString* country : {&f.WorkCountry, &f.HomeCountry, &f.OtherCountry}) EXPECT_EQ(*country, u"Norway");
    EXPECT_EQ(Calendar(f.Birthday).wYear, 4501);
    EXPECT_EQ(Calendar(f.Anniversary).wYear, 4501);
    EXPECT_FALSE(IsValidDate(f.Birthday));
}

// ApplyEditCopies moves each Edit copy into its live field. An empty EditCategories also empties
// Categories, so a contact with every name unticked saves with none.
TEST(ContactRecord, SavingTakesTheEditCopiesAndClearedCategories) {
    ContactFields f;
    f.FirstName = u"Ann";
    f.Categories = u"VIP,Business";
    f.EditFirstName = u"Anna";
    f.EditWorkCity = u"Oslo";
    ApplyEditCopies(f);
    EXPECT_EQ(f.FirstName, u"Anna");
    EXPECT_EQ(f.WorkCity, u"Oslo");
    EXPECT_TRUE(f.Categories.IsEmpty());  // every category unticked stays so
    EXPECT_EQ(kCompositeParts.size(), 20u);
}

// Only years 1890 through 2050 inclusive count as dates. Both the FILETIME epoch year 1601 and the
// no-date year 4501 fall outside. An all-ones FILETIME is rejected and formats as empty text.
TEST(ContactDates, ShowsYears1890To2050Only) {
    struct Case {
        WORD year, month, day;
        bool shown;
    };
    const Case cases[] = {{1889, 12, 31, false}, {1890, 1, 1, true},  {2050, 12, 31, true},
                          {2051, 1, 1, false},   {1601, 1, 1, false}, {4501, 1, 1, false}};
    for (const Case& c : cases) EXPECT_EQ(IsValidDate(Day(c.year, c.month, c.day)), c.shown) << c.year;
    const FILETIME huge{0xFFFFFFFFu, 0xFFFFFFFFu};
    EXPECT_FALSE(IsValidDate(huge));
    EXPECT_TRUE(FormatDate(huge).IsEmpty());
}

// Fields are taken by position: year from characters 0–3, month from 5–6 and day from 8–9. So
// "2003-7-15" reads month "7-" as 7 and day "5" as 5.
TEST(ContactDates, ParsesYearMonthDayByPosition) {
    struct Case {
        const char16_t* text;
        WORD year, month, day;
    };
    const Case cases[] = {{u"2003-07-15", 2003, 7, 15}, {u"2003-7-15", 2003, 7, 5}, {u"1999-12-31", 1999, 12, 31}};
    for (const Case& c : cases) {
        const SYSTEMTIME st = Calendar(ParseDate(c.text));
        EXPECT_EQ(st.wYear, c.year) << Utf16ToUtf8(c.text);
        EXPECT_EQ(st.wMonth, c.month) << Utf16ToUtf8(c.text);
        EXPECT_EQ(st.wDay, c.day) << Utf16ToUtf8(c.text);
        EXPECT_EQ(st.wHour + st.wMinute + st.wSecond + st.wMilliseconds, 0);
    }
    // Empty text, month 13, non-digits and 30 February all give a zero FILETIME.
    for (const char16_t* bad : {u"", u"2003-13-01", u"abcd-ef-gh", u"2003-02-30"}) {
        const FILETIME ft = ParseDate(bad);
        EXPECT_EQ(ft.dwLowDateTime | ft.dwHighDateTime, 0u) << Utf16ToUtf8(bad);
    }
}

// Each category and settings test points the resource handle at the program's module, forces
// language 1033 and closes the registry afterwards.
class CategoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetResourceHandle(addrixResourceModule());
        // The tests read the English texts, whatever language a fresh device has.
        registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1033);
    }
    void TearDown() override { registry::CloseForTesting(); }
    // Returns nullopt when the value is absent, which lets a test tell an absent value from an
    // empty one.
    std::optional<std::u16string> Stored() {
        return registry::ReadString(HKEY_LOCAL_MACHINE, kContactKey, u"Contact_ALLCATEGORIES");
    }
    void Store(std::u16string_view text) {
        ASSERT_EQ(registry::WriteString(HKEY_LOCAL_MACHINE, kContactKey, u"Contact_ALLCATEGORIES", text),
                  ERROR_SUCCESS);
    }
    // A member, so that it lives for the whole test.
    device::ScopedTempDevice dev;
};

std::vector<std::u16string> Texts(const CategoryList& list) {
    std::vector<std::u16string> out;
    for (const CString& s : list) out.push_back(s.Str());
    return out;
}

// With no value stored, the default is both returned and written back as REG_SZ:
// "Persnal,Business" is 16 characters, and with the terminator that makes 17 × 2 bytes.
TEST_F(CategoryTest, NoValueStoresTheDefault) {
    EXPECT_EQ(Texts(ReadAllCategories()), (std::vector<std::u16string>{u"Persnal", u"Business"}));
    EXPECT_EQ(Stored(), u"Persnal,Business");
    const auto value = registry::ReadValue(HKEY_LOCAL_MACHINE, kContactKey, u"Contact_ALLCATEGORIES");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, DWORD(REG_SZ));
    EXPECT_EQ(value->bytes.size(), (16u + 1u) * 2u);
}

// Names are not trimmed and every comma splits. A trailing comma adds an empty last name, a lone
// comma gives two empty names, and empty text gives none.
TEST_F(CategoryTest, SplitsAtEveryCommaWithoutTrimming) {
    struct Case {
        std::u16string stored;
        std::vector<std::u16string> names;
    };
    const Case cases[] = {
        {u"A,B,", {u"A", u"B", u""}},
        {u"", {}},
        {u"Business, Friends", {u"Business", u" Friends"}},
        {u",", {u"", u""}},
        {u"Ёлка,한국", {u"Ёлка", u"한국"}},
    };
    for (const Case& c : cases) {
        Store(c.stored);
        EXPECT_EQ(Texts(ReadAllCategories()), c.names) << Utf16ToUtf8(c.stored);
    }
    // An empty text stays empty: the default returns only for a value that cannot be read.
    Store(u"");
    WriteAllCategories(ReadAllCategories());
    EXPECT_EQ(Stored(), u"");
}

// 1023 characters read as one name, but 1024 do not fit, so the default comes back.
TEST_F(CategoryTest, ATooLongValueGivesTheDefault) {
    Store(std::u16string(1023, u'a'));
    EXPECT_EQ(ReadAllCategories().size(), 1u);
    Store(std::u16string(1024, u'a'));
    EXPECT_EQ(Texts(ReadAllCategories()), (std::vector<std::u16string>{u"Persnal", u"Business"}));
}

// Matching is exact and case-sensitive, with no trimming: " Friends" and "business" count as new.
// Empty text adds nothing.
TEST_F(CategoryTest, CollectsNewNamesOnceExactly) {
    CategoryList list{u"Business"};
    CollectCategories(list, u"Business, Friends");
    CollectCategories(list, u"VIP");
    CollectCategories(list, u"VIP,business");
    CollectCategories(list, u"");
    EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"Business", u" Friends", u"VIP", u"business"}));
}

// Thirty names of nine characters each: 20 names plus 19 commas make 199 characters, and a 21st
// name would reach 209, so writing stops at the 20th, which is "t". JoinCategories likewise keeps
// "abc" under limit 5, because "abc,de" has 6 characters.
TEST_F(CategoryTest, WritesAtMost199CharactersEndingOnAWholeName) {
    CategoryList list;
    for (int i = 0; i < 30; ++i) list.push_back(CString(std::u16string(9, char16_t(u'a' + i % 26))));
    WriteAllCategories(list);
    const std::u16string stored = Stored().value_or(u"?");
    EXPECT_EQ(stored.size(), 199u);  // 20 names of 9 and 19 commas
    EXPECT_EQ(stored.back(), u'a' + 19);
    EXPECT_EQ(JoinCategories({u"abc", u"de"}, 5), u"abc");
    EXPECT_EQ(JoinCategories({u"abc", u"de"}, 6), u"abc,de");
}

// Reuses CategoryTest's setup and teardown.
class SettingsTest : public CategoryTest {};

// Without the key, ReadSettings returns false and leaves every field as the caller set it,
// including the country.
TEST_F(SettingsTest, MissingKeyKeepsTheDefaults) {
    ContactSettings s;
    s.country = u"C";
    EXPECT_FALSE(ReadSettings(s));
    EXPECT_EQ(s.showAbcTabs, 1);
    EXPECT_EQ(s.boldList, 0);
    EXPECT_EQ(s.layout, 3248);
    EXPECT_EQ(s.country, u"C");
}

// Each value must fit its read buffer, or the field keeps its old value. "123456789" plus
// terminator is 20 bytes and fits, while "1234567890" needs 22 and does not. A 127-character
// country fits, while a 128-character region needs 258 bytes against 256.
TEST_F(SettingsTest, ReadsWithinTheirBuffers) {
    registry::WriteString(HKEY_LOCAL_MACHINE, kContactKey, u"Info1", u"0");
    registry::WriteString(HKEY_LOCAL_MACHINE, kContactKey, u"Info2", u"x");
    registry::WriteString(HKEY_LOCAL_MACHINE, kContactKey, u"Info3", u"3251");
    registry::WriteString(HKEY_LOCAL_MACHINE, kContactKey, u"Country", std::u16string(127, u'N'));
    registry::WriteString(HKEY_LOCAL_MACHINE, kContactKey, u"Region", std::u16string(128, u'R'));
    ContactSettings s;
    s.region = u"425";
    s.boldList = 1;
    EXPECT_TRUE(ReadSettings(s));
    EXPECT_EQ(s.showAbcTabs, 0);
    EXPECT_EQ(s.boldList, 0);  // no digits: 0
    EXPECT_EQ(s.layout, 3251);
    EXPECT_EQ(s.country.GetLength(), 127);
    EXPECT_EQ(s.region, u"425");  // 258 bytes do not fit 256

    registry::WriteString(HKEY_LOCAL_MACHINE, kContactKey, u"Info3", u"123456789");   // 20 bytes fit
    registry::WriteString(HKEY_LOCAL_MACHINE, kContactKey, u"Info1", u"1234567890");  // 22 do not
    ContactSettings t;
    EXPECT_TRUE(ReadSettings(t));
    EXPECT_EQ(t.layout, 123456789);
    EXPECT_EQ(t.showAbcTabs, 1);
}

// DecimalValue skips leading blanks, takes one sign, stops at the first non-digit and clamps
// overflow to 0x7FFFFFFF. Empty text gives 0.
TEST_F(SettingsTest, DecimalTexts) {
    const std::pair<const char16_t*, int> cases[] = {
        {u"3248", 3248}, {u" -12x", -12}, {u"+7", 7}, {u"", 0}, {u"99999999999", 0x7FFFFFFF}};
    for (const auto& [text, value] : cases) EXPECT_EQ(DecimalValue(text), value) << Utf16ToUtf8(text);
}

// The three list settings are written as decimal text, and a 200-character country is stored cut
// to 127.
TEST_F(SettingsTest, WritesListSettingsAsDecimalTexts) {
    EXPECT_TRUE(WriteListSettings(1, 0, 3252));
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, kContactKey, u"Info1"), u"1");
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, kContactKey, u"Info2"), u"0");
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, kContactKey, u"Info3"), u"3252");
    EXPECT_TRUE(WriteCountryText(CString(std::u16string(200, u'x'))));
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, kContactKey, u"Country")->size(), 127u);
}

}  // namespace
}  // namespace addrix

namespace addrix {
namespace {

// The editor as it opens on `c`: every row shows the live value.
EditorValues Shown(const ContactFields& c) {
    // Only the rows a case touches are filled. Row 0 is the full name, 3 company, 8 mobile, 19, 21
    // and 22 the work, home and other addresses; every other row stays empty.
    EditorValues e;
    e.rows[0] = ComposeFullName(c);
    e.rows[3] = c.Company;
    e.rows[8] = c.MobileTel;
    e.rows[19] = ComposeWorkAddress(c);
    e.rows[21] = ComposeHomeAddress(c);
    e.rows[22] = ComposeOtherAddress(c);
    e.notes = c.Notes;
    return e;
}

// A single differing row, notes text or Edit copy makes the contact modified. A birthday row
// holding the same date or left empty does not.
TEST(ContactRecord, ModifiedAtTheFirstDifferenceOnly) {
    ContactFields c;
    c.FirstName = u"Ann";
    c.Company = u"ABC";
    c.MobileTel = u"010";
    c.Birthday = Day(1990, 5, 1);
    c.Notes = u"n";
    EXPECT_FALSE(IsContactModified(c, Shown(c)));
    struct Case {
        const char* what;
        std::function<void(ContactFields&, EditorValues&)> change;
        bool modified;
    };
    const Case cases[] = {
        {"company", [](ContactFields&, EditorValues& e) { e.rows[3] = u"abc"; }, true},
        {"mobile", [](ContactFields&, EditorValues& e) { e.rows[8] = u"011"; }, true},
        {"name", [](ContactFields&, EditorValues& e) { e.rows[0] = u"Anna "; }, true},
        {"title copy", [](ContactFields& c, EditorValues&) { c.EditTitle = u"Dr"; }, true},
        {"categories copy", [](ContactFields& c, EditorValues&) { c.EditCategories = u"VIP"; }, true},
        {"notes", [](ContactFields&, EditorValues& e) { e.notes = u"m"; }, true},
        {"same birthday", [](ContactFields&, EditorValues& e) { e.rows[25] = u"1990-05-01"; }, false},
        {"other birthday", [](ContactFields&, EditorValues& e) { e.rows[25] = u"1990-05-02"; }, true},
        {"empty birthday row", [](ContactFields&, EditorValues& e) { e.rows[25] = u""; }, false},
        {"anniversary on no date", [](ContactFields&, EditorValues& e) { e.rows[26] = u"2001-01-01"; }, true},
        {"children", [](ContactFields&, EditorValues& e) { e.rows[28] = u"2"; }, true},
    };
    for (const Case& k : cases) {
        ContactFields copy = c;
        // Every case starts with the anniversary set to no date, so a typed anniversary counts as
        // a change.
        copy.Anniversary = NoDateFileTime();
        EditorValues e = Shown(copy);
        k.change(copy, e);
        EXPECT_EQ(IsContactModified(copy, e), k.modified) << k.what;
    }
}

}  // namespace
}  // namespace addrix
