/*
 * Tests that LoadLocaleInfo fills TheLocale() from the device's regional settings, and that each
 * Override reload rebuilds the separators, date and time patterns and currency text. The tests
 * then build the 16 built-in number formats from that locale and intern user formats into the
 * table, both by plain scan and through NumberFormatIndex, which must give the same ids and
 * tables. They also compare records, delete user formats while renumbering the styles that point
 * past them, and check that a new workbook starts with its locale's built-ins.
 */
#include <gtest/gtest.h>

#include "engine/model/workbook.h"
#include "locale_fixture.h"
#include "platform/base/text.h"

namespace {

// Null texts become "<null>", so EXPECT_EQ compares strings, a missing text prints readably on
// failure, and a null stays distinct from an empty text.
std::u16string Str(const WCHAR* t) { return t ? std::u16string(t) : u"<null>"; }

// No override is made, so this checks the English (United States) settings SetUp loaded: a 12-hour
// clock (hour24 0, patterns with h and tt) and a one-character currency.
TEST_F(LocaleTest, EnglishSettings) {
    const LocaleInfo& l = TheLocale();
    EXPECT_EQ(l.decimalSeparator, u'.');
    EXPECT_EQ(l.runtimePoint, u'.');
    EXPECT_EQ(l.listSeparator, u',');
    EXPECT_EQ(l.thousandsSeparator, u',');
    EXPECT_EQ(l.hour24, 0u);
    EXPECT_EQ(Str(l.patterns[kPatternShortDate]), u"M/d/yy");
    EXPECT_EQ(Str(l.patterns[kPatternShortDate4]), u"M/d/yyyy");
    EXPECT_EQ(Str(l.patterns[kPatternDayMonthYear]), u"d-MMM-yy");
    EXPECT_EQ(Str(l.patterns[kPatternTimeSecondsAmPm]), u"h:mm:ss tt");
    EXPECT_EQ(Str(l.am), u"AM");
    EXPECT_EQ(Str(l.pm), u"PM");
    EXPECT_EQ(Str(l.currency), u"$");
    EXPECT_EQ(l.currencyLength, 1u);
}

// Russian settings put the day first and use 24-hour time; currencyPosition 1 with
// negativeCurrency 5 is the pair that the currency cases below show as a "-" prefix with a
// trailing currency.
TEST_F(LocaleTest, RussianSettings) {
    UseLocale(nls::kRussian);
    const LocaleInfo& l = TheLocale();
    EXPECT_EQ(l.decimalSeparator, u',');
    EXPECT_EQ(l.listSeparator, u';');
    EXPECT_EQ(l.dateSeparator, u'.');
    EXPECT_EQ(l.shortDateOrder, kOrderDMY);
    EXPECT_EQ(l.hour24, 1u);
    EXPECT_EQ(Str(l.patterns[kPatternShortDate]), u"d.M.yy");
    EXPECT_EQ(Str(l.patterns[kPatternShortDate4]), u"d.M.yyyy");
    EXPECT_EQ(Str(l.currency), u"р.");
    EXPECT_EQ(l.currencyPosition, 1);
    EXPECT_EQ(l.negativeCurrency, 5);
}

// Each Override reloads, so the three overrides add up: date order "2" with "-" gives yy-M-d, and
// "." replaces ":" in both the 12-hour and 24-hour time patterns; the day-month pattern takes the
// date separator too.
TEST_F(LocaleTest, SeparatorsGoIntoPatterns) {
    Override(LOCALE_SDATE, u"-");
    Override(LOCALE_IDATE, u"2");
    Override(LOCALE_STIME, u".");
    const LocaleInfo& l = TheLocale();
    EXPECT_EQ(Str(l.patterns[kPatternShortDate]), u"yy-M-d");
    EXPECT_EQ(Str(l.patterns[kPatternShortDate4]), u"yyyy-M-d");
    EXPECT_EQ(Str(l.patterns[kPatternTimeAmPm]), u"h.mm tt");
    EXPECT_EQ(Str(l.patterns[kPatternTimeSeconds24]), u"H.mm.ss");
    EXPECT_EQ(Str(l.patterns[kPatternDayMonth]), u"d-MMM");
}

// Eight characters are cut to their first five, and currencyLength follows the cut text rather
// than the override.
TEST_F(LocaleTest, LongCurrencyIsCut) {
    Override(LOCALE_SCURRENCY, u"ABCDEFGH");
    EXPECT_EQ(Str(TheLocale().currency), u"ABCDE");
    EXPECT_EQ(TheLocale().currencyLength, 5u);
}

// TearDown frees the table in every test, including those that never fill it, such as the equality
// test.
class NumberFormatTest : public LocaleTest {
protected:
    void TearDown() override {
        FreeNumberFormatTable(table);
        LocaleTest::TearDown();
    }
    NumberFormatTable table;
};

// Entries 6 to 14 are date/time and 15 is text; 6 has a date pattern but no time, while 14 pairs
// the short date with "H:mm".
TEST_F(NumberFormatTest, BuiltInFormats) {
    EXPECT_EQ(AppendDefaultNumberFormats(table, TheLocale()), kLastBuiltInFormat);
    ASSERT_EQ(table.size, 16);
    EXPECT_EQ(table[0].general, 1u);
    EXPECT_EQ(Str(table[1].NegativePrefix()), u"-");
    EXPECT_EQ(table[2].decimals, 2);
    EXPECT_EQ(table[5].percent, 1);
    EXPECT_EQ(Str(table[5].PositiveSuffix()), u"%");
    EXPECT_EQ(Str(table[6].DatePattern()), u"M/d/yy");
    EXPECT_EQ(Str(table[6].TimePattern()), u"<null>");
    EXPECT_EQ(Str(table[10].TimePattern()), u"h:mm tt");
    EXPECT_EQ(Str(table[14].DatePattern()), u"M/d/yy");
    EXPECT_EQ(Str(table[14].TimePattern()), u"H:mm");
    EXPECT_EQ(table[15].kind, kFormatText);
    for (int i = 6; i <= 14; ++i) EXPECT_EQ(table[i].kind, kFormatDateTime);
}

// One row per locale setting: the two override codes, then the four expected affixes, with
// "<null>" meaning no text.
struct CurrencyCase {
    const char16_t* position;
    const char16_t* negative;
    const char16_t* posPrefix;
    const char16_t* posSuffix;
    const char16_t* negPrefix;
    const char16_t* negSuffix;
};

// Formats 3 and 4 are the currency formats: they share the affixes and thousands grouping and
// differ only in decimals (0 and 2); e.g. codes "3" and "15" give suffix " $" and a negative
// wrapped as "(" ... " $)".
TEST_F(NumberFormatTest, CurrencyFormsFollowTheLocale) {
    const CurrencyCase cases[] = {
        {u"0", u"1", u"$", u"<null>", u"-$", u"<null>"}, {u"0", u"0", u"$", u"<null>", u"($", u")"},
        {u"2", u"14", u"$ ", u"<null>", u"($ ", u")"},   {u"1", u"5", u"<null>", u"$", u"-", u"$"},
        {u"3", u"15", u"<null>", u" $", u"(", u" $)"},
    };
    for (const CurrencyCase& c : cases) {
        Override(LOCALE_ICURRENCY, c.position);
        Override(LOCALE_INEGCURR, c.negative);
        // The table was built from the previous locale, so it is freed and rebuilt after every
        // pair of overrides.
        FreeNumberFormatTable(table);
        AppendDefaultNumberFormats(table, TheLocale());
        for (int f : {3, 4}) {
            // On failure the message names the case by its two codes.
            EXPECT_EQ(Str(table[f].PositivePrefix()), c.posPrefix)
                << Utf16ToUtf8(c.position) << Utf16ToUtf8(c.negative);
            EXPECT_EQ(Str(table[f].PositiveSuffix()), c.posSuffix);
            EXPECT_EQ(Str(table[f].NegativePrefix()), c.negPrefix);
            EXPECT_EQ(Str(table[f].NegativeSuffix()), c.negSuffix);
            EXPECT_EQ(table[f].thousands, 1);
        }
        EXPECT_EQ(table[3].decimals, 0);
        EXPECT_EQ(table[4].decimals, 2);
    }
}

// A record equal to built-in 2 returns 2, adds nothing and gives its texts up; a new record is
// appended at 16, and the text record matches built-in 15.
TEST_F(NumberFormatTest, InterningFindsEqualFormats) {
    AppendDefaultNumberFormats(table, TheLocale());
    NumberFormatRec r;
    MakeNumberFormat(r, false, false, 2, nullptr, nullptr, u"-", nullptr);
    EXPECT_EQ(InternNumberFormat(table, r, -1), 2);
    EXPECT_EQ(table.size, 16);
    for (const WCHAR* t : r.texts) EXPECT_EQ(t, nullptr) << "found: the record's texts are freed";

    MakeNumberFormat(r, false, true, 3, u"", u" kg", u"-", u" kg");
    EXPECT_EQ(r.PositivePrefix(), nullptr);  // an empty text is stored as null
    EXPECT_EQ(InternNumberFormat(table, r, -1), 16);
    EXPECT_EQ(table.size, 17);

    NumberFormatRec d;
    MakeDateTimeFormat(d, u"dddd", nullptr);
    // Passing 16 replaces entry 16 in place: the id stays 16, the size stays 17 and the entry now
    // holds "dddd".
    EXPECT_EQ(InternNumberFormat(table, d, 16), 16);
    EXPECT_EQ(Str(table[16].DatePattern()), u"dddd");
    EXPECT_EQ(table.size, 17);

    NumberFormatRec t;
    MakeTextFormat(t);
    EXPECT_EQ(InternNumberFormat(table, t, -1), 15);
}

// The index and the scan, given the same steps, give the same ids and leave
// the same tables: the first equal entry found, even after a replacement
// made an entry equal to an earlier one, and entries others appended found.
TEST_F(NumberFormatTest, TheIndexInternsAsTheScanDoes) {
    // Negative kinds name fixed records; any other kind is a " kg" format with that many decimals,
    // built by the default branch.
    enum : int { kLikeFixed2 = -1, kDate = -2, kText = -3, kCode = -4 };
    auto made = [](int kind) {
        NumberFormatRec r;
        switch (kind) {
            case kLikeFixed2: MakeNumberFormat(r, false, false, 2, nullptr, nullptr, u"-", nullptr); break;
            case kDate: MakeDateTimeFormat(r, u"dddd", u"H:mm"); break;
            case kText: MakeTextFormat(r); break;
            case kCode:
                MakeNumberFormat(r, true, false, 0, nullptr, nullptr, nullptr, nullptr);
                // The code text is set after MakeNumberFormat, so two kCode records differ from
                // the other kinds only by it.
                r.code = StrDup(u"0.00E+00");
                break;
            default: MakeNumberFormat(r, false, true, kind, nullptr, u" kg", u"-", u" kg");
        }
        return r;
    };
    struct Step {
        int kind;
        // -1 finds or appends; any other value is passed as the entry to replace, and 40 is past
        // the table's end, where both append at 21.
        int32_t index;
        int32_t id;             // what both give
        bool byOthers = false;  // appended to the table behind the index's back
    } const steps[] = {
        {kLikeFixed2, -1, kFmtFixed2}, {5, -1, 16},       {6, -1, 17},     {5, -1, 16},
        {kLikeFixed2, 16, 16},          // now equal to an earlier entry
        {kLikeFixed2, -1, kFmtFixed2},  // which is still the one found
        {7, kFmtFixed2, kFmtFixed2},    // the earlier one replaced: the later one is found
        {kLikeFixed2, -1, 16},         {8, -1, 18, true}, {8, -1, 18},     {kDate, -1, 19},
        {kText, -1, kFmtText},         {kCode, -1, 20},   {kCode, -1, 20}, {9, 40, 21},
        {7, -1, kFmtFixed2},
    };
    // indexed goes through the index and table through the plain scan; both start from the same 16
    // built-ins.
    NumberFormatTable indexed;
    AppendDefaultNumberFormats(table, TheLocale());
    AppendDefaultNumberFormats(indexed, TheLocale());
    NumberFormatIndex index;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "kind " << s.kind << " at " << s.index);
        // Two fresh records per step, because interning can free a record's texts, so one record
        // cannot serve both tables.
        NumberFormatRec a = made(s.kind), b = made(s.kind);
        EXPECT_EQ(InternNumberFormat(table, a, s.index), s.id);
        // A byOthers step appends behind the index; the next step with kind 8 must still find that
        // entry as 18 instead of adding a second one.
        EXPECT_EQ(s.byOthers ? InternNumberFormat(indexed, b, s.index) : index.Intern(indexed, b, s.index), s.id);
    }
    ASSERT_EQ(indexed.size, table.size);
    // Ids alone could match while contents differ, so the tables are compared entry by entry.
    for (int32_t i = 0; i < table.size; ++i) EXPECT_TRUE(NumberFormatsEqual(indexed[i], table[i])) << i;
    FreeNumberFormatTable(indexed);
}

// Texts differing only in case ("x", "X") make records unequal; two null texts are equal, a text
// and a null are not, and freeing the texts leaves them null.
TEST_F(NumberFormatTest, EqualityComparesTextsCaseSensitively) {
    NumberFormatRec a, b;
    MakeNumberFormat(a, false, false, 1, nullptr, u"x", nullptr, nullptr);
    MakeNumberFormat(b, false, false, 1, nullptr, u"X", nullptr, nullptr);
    EXPECT_FALSE(NumberFormatsEqual(a, b));
    EXPECT_TRUE(NumberFormatsEqual(a, a));
    EXPECT_TRUE(OptTextsEqual(nullptr, nullptr));
    EXPECT_FALSE(OptTextsEqual(u"a", nullptr));
    FreeNumberFormatTexts(a);
    FreeNumberFormatTexts(b);
    EXPECT_EQ(a.PositiveSuffix(), nullptr);
}

// User formats 16 to 18 get decimals 6 to 8, and four styles point at 17, 18, 16 and the built-in
// 4.
TEST_F(NumberFormatTest, DeletingRenumbersStyles) {
    AppendDefaultNumberFormats(table, TheLocale());
    for (int i = 16; i <= 18; ++i) {
        NumberFormatRec r;
        MakeNumberFormat(r, false, false, i - 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(InternNumberFormat(table, r, -1), i);
    }
    StyleTable styles;
    for (uint16_t f : {17, 18, 16, 4}) {
        CellStyle s;
        s.w[1] = f;
        ASSERT_TRUE(ArraySetAtGrow(styles, styles.size, s));
    }
    // Built-in 15 cannot be deleted, and neither can 19, past the end.
    EXPECT_FALSE(DeleteNumberFormatFrom(table, styles, kLastBuiltInFormat, 15));
    EXPECT_FALSE(DeleteNumberFormatFrom(table, styles, kLastBuiltInFormat, 19));
    EXPECT_TRUE(DeleteNumberFormatFrom(table, styles, kLastBuiltInFormat, 17));
    EXPECT_EQ(table.size, 18);
    // The style at the deleted 17 falls back to 0, 18 shifts down to 17, and 16 and 4 are
    // untouched; entry 17 is now the old 18, with 8 decimals.
    EXPECT_EQ(styles[0].w[1], 0);
    EXPECT_EQ(styles[1].w[1], 17);
    EXPECT_EQ(styles[2].w[1], 16);
    EXPECT_EQ(styles[3].w[1], 4);
    EXPECT_EQ(table[17].decimals, 8);
    ArrayFree(styles);
}

// Under Russian settings the built-ins use the locale's short date and put the currency after the
// number.
TEST_F(LocaleTest, NewWorkbooksGetTheBuiltInFormatsOfTheLocale) {
    UseLocale(nls::kRussian);
    WorkbookDoc* doc = NewWorkbookDoc();
    ASSERT_NE(doc, nullptr);
    WorkbookNew(*doc, 1);
    ASSERT_EQ(doc->numberFormats.size, 16);
    EXPECT_EQ(doc->lastBuiltInFormat, kLastBuiltInFormat);
    EXPECT_EQ(Str(doc->numberFormats[kFmtShortDate].DatePattern()), u"d.M.yy");
    EXPECT_EQ(Str(doc->numberFormats[kFmtCurrency2].PositiveSuffix()), u"р.");
    EXPECT_FALSE(IsUserNumberFormat(*doc, 15));
    // 16 counts as a user format even before any user format exists; built-in 5 cannot be deleted.
    EXPECT_TRUE(IsUserNumberFormat(*doc, 16));
    EXPECT_FALSE(DeleteNumberFormat(*doc, 5));

    NumberFormatRec r;
    MakeNumberFormat(r, false, false, 4, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(InternNumberFormat(doc->numberFormats, r, -1), 16);
    CellStyle style = StyleAt(doc->styles, 0);
    style.w[1] = 16;
    int32_t s = InternStyle(doc->styles, style);
    // Deleting 16 sends the style that used it back to number format 0 and shrinks the table to
    // its 16 built-ins.
    EXPECT_TRUE(DeleteNumberFormat(*doc, 16));
    EXPECT_EQ(StyleNumberFormat(doc->styles[s]), 0);
    EXPECT_EQ(doc->numberFormats.size, 16);

    WorkbookDoc* empty = nullptr;
    DeleteWorkbookDoc(doc);
    empty = NewWorkbookDoc();
    // With 0 instead of 1, WorkbookNew leaves the number format table empty.
    WorkbookNew(*empty, 0);
    EXPECT_EQ(empty->numberFormats.size, 0);
    DeleteWorkbookDoc(empty);
}

}  // namespace
