/*
 * Drives the formula lexer token by token and checks token kinds, decoded values and the pending
 * application error. LexerTest swaps in fixed sheet and function lookups through TheLexerLookups
 * so names resolve without a workbook; SetUp installs them, and TearDown frees the lexer and
 * restores the defaults. Kinds collects every token up to the end token, while First reads only
 * one after clearing the pending error. Locale cases switch through UseLocale and Override, and
 * the last tests drive ParseRefText, once against a real workbook's sheets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/text/datetime.h"
#include "engine/text/lexer.h"
#include "engine/model/reference.h"
#include "engine/model/workbook.h"
#include "locale_fixture.h"
#include "platform/base/text.h"

namespace {

// Each name's position is the sheet number FindSheet returns; the last name is exactly 39 units
// long, for the truncation case in Sheets.
const std::vector<std::u16string> kSheets = {u"Sheet1", u"Sheet2", u"Sheet3", u"Data 1",
                                             u"A123456789B123456789C123456789D12345678"};

int32_t FindSheet(const WorkbookDoc*, const WCHAR* name) {
    for (size_t i = 0; i < kSheets.size(); ++i)
        if (EqualNoCase(kSheets[i], name)) return int32_t(i);
    return -1;
}

// Knows only Sum and If; the lexer reports whatever id this returns, which the if and sum( cases
// check.
int32_t FindFunction(const WCHAR* name, int length) {
    std::u16string n(name, size_t(length));
    if (EqualNoCase(n, u"Sum")) return 4;
    if (EqualNoCase(n, u"If")) return 37;
    return -1;
}

class LexerTest : public LocaleTest {
protected:
    void SetUp() override {
        LocaleTest::SetUp();
        TheLexerLookups().sheet = FindSheet;
        TheLexerLookups().function = FindFunction;
    }
    void TearDown() override {
        LexerFree(lx);
        // Resets the lookups to their defaults so the stubs don't outlive this fixture.
        TheLexerLookups() = LexerLookups{};
        LocaleTest::TearDown();
    }
    // The kinds of every token of text, up to the end or an error.
    std::vector<int> Kinds(const WCHAR* text, CellPos origin = {}) {
        std::vector<int> kinds;
        LexerInit(lx, text, origin);
        // The cap of 100 tokens ends the loop even if the end token never comes; lexer errors also
        // yield the end token, so error cases stop there.
        for (int i = 0; i < 100; ++i) {
            LexerNext(lx);
            kinds.push_back(lx.kind);
            if (lx.kind == kTokEnd) break;
        }
        return kinds;
    }
    // The first token of text.
    void First(const WCHAR* text, CellPos origin = {}) {
        // Clears the pending error first so each case sees only the error its own text raises.
        ClearAppError();
        LexerInit(lx, text, origin);
        LexerNext(lx);
    }
    FormulaLexer lx;
};

TEST_F(LexerTest, Operators) {
    EXPECT_EQ(Kinds(u"+ - * / ( ) & = ! ^ % > < >= <= <>"),
              (std::vector<int>{7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 0}));
    // In the default locale the comma separates list items.
    EXPECT_EQ(Kinds(u"1,2"), (std::vector<int>{kTokNumber, kTokListSep, kTokNumber, kTokEnd}));
    EXPECT_EQ(AppErrorPending(), 0);
}

TEST_F(LexerTest, ReadingPastTheEndIsAnError) {
    First(u"");
    EXPECT_EQ(lx.kind, kTokEnd);
    EXPECT_EQ(AppErrorPending(), 0);
    // The first end token is not an error, but asking for another one raises kErrUnexpectedEnd.
    LexerNext(lx);
    EXPECT_EQ(AppErrorPending(), kErrUnexpectedEnd);
}

TEST_F(LexerTest, Numbers) {
    First(u"12.5");
    EXPECT_EQ(lx.kind, kTokNumber);
    EXPECT_EQ(lx.Number(), 12.5);
    First(u".25");
    EXPECT_EQ(lx.Number(), 0.25);
    First(u"1e3");
    EXPECT_EQ(lx.Number(), 1000);
    First(u"2E-2");
    EXPECT_EQ(lx.Number(), 0.02);
    // Underflow quietly gives zero, whereas overflow is an error that ends lexing.
    First(u"1e-400");
    EXPECT_EQ(lx.Number(), 0);
    First(u"1e400");
    EXPECT_EQ(lx.kind, kTokEnd);
    EXPECT_EQ(AppErrorPending(), kErrNumberOutOfBounds);
}

TEST_F(LexerTest, NumbersUseTheLocaleDecimalSeparator) {
    UseLocale(nls::kRussian);
    // The Russian locale makes the comma the decimal separator and the semicolon the list
    // separator, and a period becomes an unexpected character.
    First(u"1,5");
    EXPECT_EQ(lx.Number(), 1.5);
    EXPECT_EQ(Kinds(u"1.5"), (std::vector<int>{kTokNumber, kTokEnd}));
    EXPECT_EQ(AppErrorPending(), kErrUnexpectedChar);
    ClearAppError();
    EXPECT_EQ(Kinds(u"1;2"), (std::vector<int>{kTokNumber, kTokListSep, kTokNumber, kTokEnd}));
}

TEST_F(LexerTest, References) {
    First(u"$B$2");
    ASSERT_EQ(lx.kind, kTokCell);
    EXPECT_EQ(lx.Cell().row, 1);
    EXPECT_EQ(lx.Cell().col, 1);

    // A plain reference sets both relative flags, and resolving it against the origin's base gives
    // back row 0 and column 0.
    First(u"A1", CellPos{2, 3, 0});  // origin D3
    ASSERT_EQ(lx.kind, kTokCell);
    PackedCell c = lx.Cell();
    EXPECT_EQ(c.col & (kColumnRelative | kRowRelative), kColumnRelative | kRowRelative);
    EXPECT_EQ(RefRow(c, CellPosBase(CellPos{2, 3, 0})), 0);
    EXPECT_EQ(RefColumn(c, CellPosBase(CellPos{2, 3, 0})), 0);

    // Lowercase is accepted; $iv$16384 is the largest cell, stored zero-based as row 16383 and
    // column 255.
    First(u"a1:$iv$16384");
    ASSERT_EQ(lx.kind, kTokRange);
    EXPECT_EQ(lx.Range().row2, 16383);
    EXPECT_EQ(lx.Range().col2, 255);
    // Two dots also join a range.
    First(u"B2..A1");
    ASSERT_EQ(lx.kind, kTokRange);
    EXPECT_EQ(lx.Range().row1, 1);  // not reordered
}

TEST_F(LexerTest, ReferenceErrors) {
    struct Case {
        const char16_t* text;
        int32_t error;
    } cases[] = {
        {u"$A$0", kErrRowExpected},
        {u"$IW1", kErrInvalidColumn},
        {u"$A16385", kErrRowTooBig},
        {u"$1", kErrColumnExpected},
        {u"$A", kErrRowExpected},
        {u"$A99999999999999999999", kErrRowTooBig},
        {u"$ZZZZZZZZZZZZZZZZZZZZ1", kErrInvalidColumn},
    };
    // With a dollar sign the text must be a reference, so each malformed one ends lexing with its
    // own error.
    for (const Case& c : cases) {
        First(c.text);
        EXPECT_EQ(lx.kind, kTokEnd) << Utf16ToUtf8(c.text);
        EXPECT_EQ(AppErrorPending(), c.error) << Utf16ToUtf8(c.text);
    }
    // Without "$" these are names, and their errors are dropped.
    for (const char16_t* text : {u"A0", u"IW1", u"Apple"}) {
        First(text);
        EXPECT_EQ(lx.kind, kTokUnknownName) << Utf16ToUtf8(text);
        EXPECT_EQ(AppErrorPending(), 0);
    }
}

TEST_F(LexerTest, StringLiterals) {
    // A doubled quote inside a literal stands for one quote.
    First(u"\"a\"\"b\"");
    ASSERT_EQ(lx.kind, kTokString);
    EXPECT_EQ(std::u16string(lx.Text()), u"a\"b");
    First(u"\"open");
    EXPECT_EQ(AppErrorPending(), kErrStringUnterminated);

    // Exactly kLexMaxLiteral units fit; one more ends lexing with kErrTooComplex.
    std::u16string longest = u"\"" + std::u16string(kLexMaxLiteral, u'x') + u"\"";
    First(longest.c_str());
    ASSERT_EQ(lx.kind, kTokString);
    EXPECT_EQ(std::u16string(lx.Text()).size(), size_t(kLexMaxLiteral));
    std::u16string tooLong = u"\"" + std::u16string(kLexMaxLiteral + 1, u'x') + u"\"";
    First(tooLong.c_str());
    EXPECT_EQ(lx.kind, kTokEnd);
    EXPECT_EQ(AppErrorPending(), kErrTooComplex);
}

TEST_F(LexerTest, LiteralsKeywordsAndNames) {
    First(u"!!na");
    EXPECT_EQ(lx.kind, kTokErrorLiteral);
    EXPECT_EQ(lx.ErrorCode(), kValueErrNA);
    First(u"!!Ref");
    EXPECT_EQ(lx.ErrorCode(), kValueErrRef);
    First(u"!!Div0");
    EXPECT_EQ(AppErrorPending(), kErrUnexpectedChar);
    First(u"TRUE");
    EXPECT_EQ(lx.kind, kTokBool);
    EXPECT_TRUE(lx.Bool());
    First(u"false");
    EXPECT_EQ(lx.kind, kTokBool);
    EXPECT_FALSE(lx.Bool());
    // Keywords are matched regardless of case.
    EXPECT_EQ(Kinds(u"then else END while do elsif"), (std::vector<int>{29, 30, 31, 32, 33, 34, 0}));
    First(u"if");  // a function name first
    EXPECT_EQ(lx.kind, kTokIdentifier);
    EXPECT_EQ(lx.Subkind(), kIdentFunction);
    EXPECT_EQ(lx.Index(), 37u);
    First(u"sum(");
    EXPECT_EQ(lx.Index(), 4u);
    // Without the define flag an unknown name keeps no copy.
    First(u"_x1 ");
    EXPECT_EQ(lx.kind, kTokUnknownName);
    EXPECT_EQ(lx.nameCopy, nullptr);
    First(u"#");
    EXPECT_EQ(AppErrorPending(), kErrUnexpectedChar);
}

TEST_F(LexerTest, DefineFlagKeepsACopyOfTheName) {
    LexerInit(lx, u"total = 1", CellPos{});
    lx.kind = kTokStart;
    lx.defineFlag = true;
    LexerNext(lx);
    ASSERT_EQ(lx.kind, kTokUnknownName);
    ASSERT_NE(lx.nameCopy, nullptr);
    EXPECT_EQ(std::u16string(lx.nameCopy), u"total");
    // The lexer clears the flag once it has made the copy.
    EXPECT_EQ(lx.defineFlag, 0);
}

TEST_F(LexerTest, Sheets) {
    First(u"Sheet2!A1");
    ASSERT_EQ(lx.kind, kTokIdentifier);
    EXPECT_EQ(lx.Subkind(), kIdentSheet);
    // The lookup's index becomes firstSheet; the '!' is left for the next call, which is why Kinds
    // shows a separate bang token.
    EXPECT_EQ(lx.firstSheet, 1);
    EXPECT_EQ(Kinds(u"Sheet2!A1"), (std::vector<int>{kTokIdentifier, kTokBang, kTokCell, kTokEnd}));

    First(u"Sheet3:sheet1!A1");
    // A sheet span given backwards is put in order, unlike a cell range.
    EXPECT_EQ(lx.firstSheet, 0);
    EXPECT_EQ(lx.lastSheet, 2);
    First(u"'Data 1'!A1");
    ASSERT_EQ(lx.kind, kTokIdentifier);
    EXPECT_EQ(lx.firstSheet, 3);
    EXPECT_EQ(*lx.cursor, u'!');
    First(u"'Sheet1:Data 1'!A1");
    EXPECT_EQ(lx.firstSheet, 0);
    EXPECT_EQ(lx.lastSheet, 3);
    First(u"'Sheet 9'!A1");
    // An unknown or empty quoted sheet name raises kErrSheetNameExpected.
    EXPECT_EQ(AppErrorPending(), kErrSheetNameExpected);
    First(u"''!A1");
    EXPECT_EQ(AppErrorPending(), kErrSheetNameExpected);
    // Quoted names are cut at 39 units: no overrun, and the cut name is found.
    std::u16string longName = u"'" + kSheets[4] + std::u16string(500, u'z') + u"'!A1";
    First(longName.c_str());
    ASSERT_EQ(lx.kind, kTokIdentifier);
    EXPECT_EQ(lx.firstSheet, 4);
    First(u"'unterminated");
    EXPECT_EQ(AppErrorPending(), kErrSheetNameExpected);
}

TEST_F(LexerTest, DatesAndTimesInEnglish) {
    // English dates read month, day, year, so 1/2/3 is 2 January 2003; with only two parts the
    // slash stays a division.
    First(u"1/2/3");
    ASSERT_EQ(lx.kind, kTokDate);
    double expected;
    DateToSerial(2003, 1, 2, 0, 0, 0, expected, true);
    EXPECT_EQ(lx.Number(), expected);
    EXPECT_EQ(lx.dateGiven, 1);
    EXPECT_EQ(lx.timeGiven, 0);
    EXPECT_EQ(Kinds(u"1/2"), (std::vector<int>{kTokNumber, kTokDivide, kTokNumber, kTokEnd}));

    First(u"10:30");
    ASSERT_EQ(lx.kind, kTokDate);
    // A time alone is a fraction of a day: 10:30 is 10.5 hours of 24.
    EXPECT_EQ(lx.Number(), 10.5 / 24);
    First(u"10:30 pm");
    EXPECT_EQ(lx.Number(), 22.5 / 24);
    EXPECT_EQ(lx.ampmGiven, 1);
    First(u"12:15 AM");
    // 12 AM is hour 0, so 12:15 AM is a quarter hour past midnight.
    EXPECT_EQ(lx.Number(), 0.25 / 24);
    First(u"12:00:30 PM");
    EXPECT_EQ(lx.secondsGiven, 1);
    EXPECT_DOUBLE_EQ(lx.Number(), (12 * 3600 + 30) / 86400.0);
    EXPECT_EQ(Kinds(u"10:30 apples"), (std::vector<int>{kTokDate, kTokUnknownName, kTokEnd}));

    First(u"12/31/1999 23:59:59");
    DateToSerial(1999, 12, 31, 23, 59, 59, expected, true);
    EXPECT_EQ(lx.Number(), expected);
    EXPECT_EQ(lx.timeGiven, 1);
    First(u"1/1/29");
    // 29 becomes 2029 while 30 becomes 1930.
    DateToSerial(2029, 1, 1, 0, 0, 0, expected, true);
    EXPECT_EQ(lx.Number(), expected);
    First(u"1/1/30");
    DateToSerial(1930, 1, 1, 0, 0, 0, expected, true);
    EXPECT_EQ(lx.Number(), expected);
}

TEST_F(LexerTest, BadDatesAndTimes) {
    // Each text is a date or time that is out of range or cut short, and each ends lexing with
    // kErrInvalidDateTime.
    for (const char16_t* text :
         {u"2/30/2001", u"10:", u"10:30:", u"24:00", u"13:00 PM", u"99999999999999:00", u"1/1/99999999999999"}) {
        First(text);
        EXPECT_EQ(lx.kind, kTokEnd) << Utf16ToUtf8(text);
        EXPECT_EQ(AppErrorPending(), kErrInvalidDateTime) << Utf16ToUtf8(text);
    }
}

TEST_F(LexerTest, DatesInTheLocaleOrder) {
    UseLocale(nls::kRussian);
    First(u"25.12.2001");
    ASSERT_EQ(lx.kind, kTokDate);
    double expected;
    DateToSerial(2001, 12, 25, 0, 0, 0, expected, true);
    EXPECT_EQ(lx.Number(), expected);
    // Without a year the current year from the local clock is used.
    First(u"25.12.");
    SYSTEMTIME now{};
    GetLocalTime(&now);
    DateToSerial(now.wYear, 12, 25, 0, 0, 0, expected, true);
    EXPECT_EQ(lx.Number(), expected);
    First(u"31.02.2001");
    EXPECT_EQ(AppErrorPending(), kErrInvalidDateTime);

    // Overriding the locale's date order and separator makes year-month-day with '-' a date.
    Override(LOCALE_IDATE, u"2");
    Override(LOCALE_SDATE, u"-");
    First(u"2001-12-25");
    DateToSerial(2001, 12, 25, 0, 0, 0, expected, true);
    EXPECT_EQ(lx.Number(), expected);
}

TEST_F(LexerTest, YearFirstDatesBesideSubtraction) {
    UseLocale(nls::kKorean);
    ASSERT_EQ(TheLocale().shortDateOrder, kOrderYMD);
    First(u"2001-12-25");
    ASSERT_EQ(lx.kind, kTokDate);
    double expected;
    DateToSerial(2001, 12, 25, 0, 0, 0, expected, true);
    EXPECT_EQ(lx.Number(), expected);
    // Even with year-first dates and '-' as separator, a short number pair stays a subtraction.
    EXPECT_EQ(Kinds(u"5-3"), (std::vector<int>{kTokNumber, kTokMinus, kTokNumber, kTokEnd}));
}

TEST_F(LexerTest, ParseRefText) {
    SheetRange r;
    // Without a sheet the range carries the kNoFirstSheet and kNoLastSheet markers.
    ASSERT_TRUE(ParseRefText(u"A1:B2", r));
    EXPECT_EQ(r.firstSheet, kNoFirstSheet);
    EXPECT_EQ(r.lastSheet, kNoLastSheet);
    EXPECT_TRUE(RangesEqual(r.range, CellRange{0, 0, 1, 1}));
    ASSERT_TRUE(ParseRefText(u"$B$2", r));
    EXPECT_TRUE(RangesEqual(r.range, CellRange{1, 1, 1, 1}));
    // Absolute and relative forms give the same range.
    ASSERT_TRUE(ParseRefText(u"B2", r));
    EXPECT_TRUE(RangesEqual(r.range, CellRange{1, 1, 1, 1}));
    ASSERT_TRUE(ParseRefText(u"'Data 1'!A1", r));
    EXPECT_EQ(r.firstSheet, 3);
    EXPECT_EQ(r.lastSheet, 3);
    EXPECT_EQ(r.reserved, 0);
    EXPECT_TRUE(RangesEqual(r.range, CellRange{0, 0, 0, 0}));
    // Text after the reference is ignored.
    ASSERT_TRUE(ParseRefText(u"Sheet3:Sheet1!C3:D4 and more", r));
    EXPECT_EQ(r.firstSheet, 0);
    EXPECT_EQ(r.lastSheet, 2);
    EXPECT_EQ(AppErrorPending(), 0);

    // Unknown sheets, a bare number and empty text return false without raising an error.
    EXPECT_FALSE(ParseRefText(u"Nowhere!A1", r));
    EXPECT_FALSE(ParseRefText(u"'Nowhere'!A1", r));
    EXPECT_FALSE(ParseRefText(u"12", r));
    EXPECT_FALSE(ParseRefText(u"", r));
    EXPECT_EQ(AppErrorPending(), 0);

    // A sheet name followed by something other than '!' is the one failure here that raises an
    // error.
    EXPECT_FALSE(ParseRefText(u"Sheet1 A1", r));
    EXPECT_EQ(AppErrorPending(), kErrBangExpected);
}

TEST_F(LexerTest, SheetsOfTheOpenWorkbook) {
    TheLexerLookups() = LexerLookups{};  // the workbook's own sheets
    WorkbookDoc* doc = NewWorkbookDoc();
    ASSERT_NE(doc, nullptr);
    WorkbookNew(*doc, 3);
    ASSERT_TRUE(WorkbookRenameSheet(*doc, 1, u"Data 1"));
    SheetRange r;
    ASSERT_TRUE(ParseRefText(u"'Data 1'!$C$5", r));
    EXPECT_EQ(r.firstSheet, 1);
    EXPECT_EQ(r.lastSheet, 1);
    EXPECT_TRUE(RangesEqual(r.range, CellRange{4, 2, 4, 2}));
    WCHAR name[kSheetNameMax + 1];
    // The default names are read from the document rather than assumed, copied with room for
    // kSheetNameMax units and the terminator.
    lstrcpynW(name, doc->sheets[2]->name, kSheetNameMax + 1);
    std::u16string both = std::u16string(name) + u":" + doc->sheets[0]->name + u"!A1:B2";
    ASSERT_TRUE(ParseRefText(both.c_str(), r));
    EXPECT_EQ(r.firstSheet, 0);
    EXPECT_EQ(r.lastSheet, 2);
    EXPECT_FALSE(ParseRefText(u"Unknown!A1", r));
    EXPECT_EQ(AppErrorPending(), 0);
    DeleteWorkbookDoc(doc);
    EXPECT_EQ(FindDocumentSheet(CurrentSession().document, u"Data 1"), -1);
}

}  // namespace
