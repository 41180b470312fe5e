/*
 * Checks how cell values become display and edit text. It covers General display of numbers,
 * built-in and made-up fixed formats, format codes from other programs' files, Russian separators
 * and month names, dates, error and boolean texts, fitting to a column width, and the text of a
 * stored sheet cell. Most tests call UseWorkbookFormats first. AddFormat appends records to the
 * document's number-format table and returns an index that ShowNumber and ShowDate then take.
 */
#include "cellinput_fixture.h"
#include "engine/text/formatcode.h"
#include "engine/text/valuetext.h"

namespace {

TEST_F(ValueTextTest, GeneralDisplay) {
    struct Case {
        double x;
        const char16_t* text;
    } cases[] = {
        // clang-format off
        {0, u"0"},       {1.0 / 3, u"0.33333333333333"}, {12345678901, u"1.2345678901e10"}, {0.00001234, u"1.234e-5"},
        {-2.5, u"-2.5"}, {1e10, u"10000000000"},        {2e10, u"2e10"},
        // clang-format on
    };
    // General shows at most 14 significant digits, as 1/3 shows. 1e10 is written in full, while
    // 2e10 and 12345678901 take an exponent with no plus sign or leading zeros.
    for (const Case& c : cases) EXPECT_EQ(ShowNumber(c.x), c.text) << c.x;
    UseWorkbookFormats();
    EXPECT_EQ(ShowNumber(0.125, kFmtShortDate), u"0.125");  // a date format on a number: General
    EXPECT_EQ(ShowNumber(5, 999), u"5");                    // no such format: General
}

TEST_F(ValueTextTest, FixedFormats) {
    UseWorkbookFormats();
    NumberFormatRec r;
    MakeNumberFormat(r, false, true, 2, u"+", u"", u"(", u")");
    int32_t f = AddFormat(r);
    EXPECT_EQ(ShowNumber(-1234567.891, f), u"(1,234,567.89)");
    EXPECT_EQ(ShowNumber(1234.5, f), u"+1,234.50");
    EXPECT_EQ(ShowNumber(123, f), u"+123.00");
    // Halves round away from zero: 0.125 shows 0.13, 2.5 shows 3 and -2.5 shows -3.
    EXPECT_EQ(ShowNumber(0.125, kFmtFixed2), u"0.13");
    EXPECT_EQ(ShowNumber(2.5, kFmtInteger), u"3");
    EXPECT_EQ(ShowNumber(-2.5, kFmtInteger), u"-3");
    EXPECT_EQ(ShowNumber(-1234.5, kFmtCurrency2), u"($1,234.50)");
    EXPECT_EQ(ShowNumber(1234567, kFmtCurrency0), u"$1,234,567");

    // The same record is reused with a % suffix on both signs and no decimals; 0.126 is scaled by
    // 100 and rounds to 13%.
    MakeNumberFormat(r, false, false, 0, nullptr, u"%", u"-", u"%");
    EXPECT_EQ(ShowNumber(0.126, AddFormat(r)), u"13%");
    EXPECT_EQ(ShowNumber(0.5, kFmtPercent), u"50.00%");
}

// Codes from other programs' files that the number-format record cannot hold
// show as the code says, and keep the code for writing back.
TEST_F(ValueTextTest, FormatCodesShowAsTheySay) {
    UseWorkbookFormats();
    struct Case {
        const char16_t* code;
        double x;
        const char16_t* shown;
        bool date = false;
    } const cases[] = {
        {u"0.00E+00", 123456.12, u"1.23E+05"},
        {u"0.00E+00", 0.000123, u"1.23E-04"},
        {u"0.00E+00", 0, u"0.00E+00"},
        {u"0.00E+00", -9.999, u"-1.00E+01"},
        {u"##0.0E+0", 12345, u"12.3E+3"},
        {u"##0.0E+0", 0.012345, u"12.3E-3"},
        {u"# ?/?", 1.5, u"1 1/2"},
        {u"# ?/?", 0.75, u" 3/4"},
        {u"# ?/?", 3, u"3    "},
        {u"# ?\?/?\?", 3.14159, u"3 14/99"},
        {u"# ?/8", 2.3, u"2 2/8"},
        {u"?/?", 1.5, u"3/2"},
        {u"0000", 42, u"0042"},
        {u"000-00-0000", 123456789, u"123-45-6789"},
        {u"[h]:mm:ss", 1.75, u"42:00:00", true},
        {u"[mm]:ss", 0.0625, u"90:00", true},
        {u"[h]:mm:ss.00", 0.5000001, u"12:00:00.01", true},
        {u"#,##0,\"K\"", 1234.5678, u"1K"},
        {u"#,##0,,\"M\"", 123456789, u"123M"},
        {u"0.0,,", 1234567, u"1.2"},
        {u"#,##0;[Red]-#,##0", -1234, u"-1,234"},
        {u"[Blue]0.0;[Red]0.0", -2, u"2.0"},
        {u"0;-0;\"zero\"", 0, u"zero"},
        {u"[>=1000]#,##0,\"K\";0", 2500, u"3K"},
        {u"[>=1000]#,##0,\"K\";0", 999, u"999"},
        {u"#.##", 0.5, u".5"},
        {u"0.0?", 1.5, u"1.5 "},
        {u";;;", 5, u""},
        {u"General\" kg\"", 2.5, u"2.5 kg"},
        {u"[DBNum1]0", 5.25, u"5.25"},        // what cannot be shown shows in General
        {u"0.00E+00%%%%%", 1e300, u"1e300"},  // past the largest number after the percents: General
        {u"m/d/yy h:mm", 36526.75, u"1/1/00 18:00", true},
    };
    // Each code is parsed, added and shown, then turned back into text, which must equal the code
    // it came from.
    for (const Case& c : cases) {
        NumberFormatRec r;
        CodeToNumberFormat(c.code, r);
        const int32_t f = AddFormat(r);
        // Dates go through ShowDate and numbers through ShowNumber, as each case's date flag says.
        EXPECT_EQ(c.date ? ShowDate(c.x, f) : ShowNumber(c.x, f), c.shown) << Utf16ToUtf8(c.code) << " " << c.x;
        EXPECT_EQ(NumberFormatToCode(doc->numberFormats[f]), c.code);
    }
    CodeDisplay shown;
    // FormatByCode formats straight from code text, and the section chosen carries its colour:
    // [Red] comes out as 10 and [Color12] as 19.
    ASSERT_TRUE(FormatByCode(u"#,##0;[Red]-#,##0", -5, LocaleInfo(), shown));
    EXPECT_EQ(shown.color, 10);
    ASSERT_TRUE(FormatByCode(u"[Color12]0", 5, LocaleInfo(), shown));
    EXPECT_EQ(shown.color, 19);
    // CodeShownWhole tells whether every part of a code can be shown as written; [DBNum1] cannot.
    EXPECT_TRUE(CodeShownWhole(u"0.00E+00;[Red]-0.00E+00"));
    EXPECT_FALSE(CodeShownWhole(u"[DBNum1]0"));
    EXPECT_TRUE(CodeShownWhole(u"[$-F800]dddd, mmmm dd, yyyy"));
    // The built-in date and time says its code with the blank between them.
    EXPECT_EQ(NumberFormatToCode(doc->numberFormats[kFmtDateTime]), u"m/d/yy h:mm");
    // A code the record says in full keeps no copy of itself.
    for (const char16_t* code : {u"General", u"GENERAL", u"@"}) {
        NumberFormatRec plain;
        CodeToNumberFormat(code, plain);
        // These three codes leave code null, yet FreeNumberFormatTexts is still called on each
        // record.
        EXPECT_EQ(plain.code, nullptr) << Utf16ToUtf8(code);
        FreeNumberFormatTexts(plain);
    }
}

TEST_F(ValueTextTest, RussianSeparators) {
    UseLocale(nls::kRussian);
    UseWorkbookFormats();
    // The Russian locale shows a decimal comma and groups thousands with a no-break space. It puts
    // the currency after the number with the minus in front, and writes dates day first with dots.
    EXPECT_EQ(ShowNumber(2.5), u"2,5");
    EXPECT_EQ(ShowNumber(-1234.5, kFmtCurrency2), u"-1\u00A0234,50р.");
    EXPECT_EQ(NumberToFixedText(1.5, 3, true), u"1,5");
    EXPECT_EQ(ShowDate(36526.5), u"1.1.00 12:00:00");
    // A file's code puts in the locale's separators as the fields do.
    struct Case {
        const char16_t* code;
        double x;
        const char16_t* shown;
    } const cases[] = {{u"0.00E+00", 1234.5, u"1,23E+03"}, {u"#,##0.0,", 1234567, u"1\u00A0234,6"}};
    for (const Case& c : cases) {
        NumberFormatRec r;
        CodeToNumberFormat(c.code, r);
        EXPECT_EQ(ShowNumber(c.x, AddFormat(r)), c.shown) << Utf16ToUtf8(c.code);
    }
}

TEST_F(ValueTextTest, RussianNames) {
    UseLocale(nls::kRussian);
    UseWorkbookFormats();
    NumberFormatRec r;
    MakeDateTimeFormat(r, u"dddd, d MMMM yyyy", u"H:mm");
    int32_t full = AddFormat(r);
    MakeDateTimeFormat(r, u"MMMM yyyy", nullptr);
    int32_t month = AddFormat(r);
    // In a full date the month takes its genitive form in lower case; alone with a year it takes
    // the capitalised nominative. The built-in day-month-year format uses the short form.
    EXPECT_EQ(ShowDate(36526.75, full), u"суббота, 1 января 2000 18:00");
    EXPECT_EQ(ShowDate(36526, month), u"Январь 2000");
    EXPECT_EQ(ShowDate(36526, kFmtDayMonthYear), u"1-янв-00");
}

TEST_F(ValueTextTest, DateDisplay) {
    UseWorkbookFormats();
    // Without a format, a serial with a fraction shows date and time, one below 1 only the time, a
    // whole one only the date, and -1 nothing.
    EXPECT_EQ(ShowDate(36526.5), u"1/1/00 12:00:00");
    EXPECT_EQ(ShowDate(0.25), u"6:00:00");
    EXPECT_EQ(ShowDate(0), u"0:00:00");
    EXPECT_EQ(ShowDate(-1), u"");
    EXPECT_EQ(ShowDate(36526), u"1/1/00");
    // Serials out of range show an error text rather than a date, with or without a format.
    EXPECT_EQ(ShowDate(3000000), u"!!ErrDateTime");
    EXPECT_EQ(ShowDate(-700000, kFmtShortDate), u"!!ErrDateTime");
    EXPECT_EQ(ShowDate(36526, kFmtDayMonthYear), u"1-Jan-00");
    EXPECT_EQ(ShowDate(36526.75, kFmtTimeSecondsAmPm), u"6:00:00 PM");
    EXPECT_EQ(ShowDate(36526.75, kFmtDateTime), u"1/1/00 18:00");
    // DateSerialToText gives the short date.
    EXPECT_EQ(DateSerialToText(36526), u"1/1/00");
}

TEST_F(ValueTextTest, ValueTexts) {
    struct Case {
        uint32_t code;
        const char16_t* text;
    } errors[] = {{0, u"!!Null"},  {7, u"!!Div0"}, {15, u"!!Val"}, {23, u"!!Ref"},
                  {29, u"!!Name"}, {36, u"!!Num"}, {42, u"!!NA"},  {5, u"Err5"}};
    // Known error codes have fixed names; any other code shows as Err followed by its number.
    for (const Case& c : errors) EXPECT_EQ(ValueToText(CellValue::MakeError(c.code)), c.text);
    EXPECT_EQ(ValueToText(CellValue::MakeBool(true)), u"true");
    EXPECT_EQ(ValueToText(CellValue::MakeBool(false)), u"false");
    EXPECT_EQ(ValueToText(CellValue::Empty()), u"");
    EXPECT_EQ(ValueToEditText(CellValue::MakeNumber(1.5)), u"1.5");
}

// The editor shows dates with four-digit years, so an edit that changes
// nothing keeps the century.
TEST_F(ValueTextTest, EditTextsOfDatesKeepTheCentury) {
    UseWorkbookFormats();
    struct Case {
        double serial;
        const char16_t* text;
    } cases[] = {{7306, u"1/1/1920"},
                 {36526, u"1/1/2000"},
                 {36526.5, u"1/1/2000 12:00:00"},
                 {0.25, u"6:00:00"},
                 {3000000, u"!!ErrDateTime"}};
    for (const Case& c : cases) {
        CellValue v;
        v.SetDate(c.serial);
        // Whole serials give the date alone and serials below 1 the time alone, as in display;
        // out-of-range serials keep the error text.
        EXPECT_EQ(ValueToEditText(v), c.text) << c.serial;
    }
    WCHAR small[4];
    // The buffer of 4 holds three characters and the terminator, so !!Name is cut to !!N and the
    // count returned is 3.
    EXPECT_EQ(ValueToText(CellValue::MakeError(kValueErrName), small, 4), 3);
    EXPECT_EQ(std::u16string(small), u"!!N");
}

TEST_F(ValueTextTest, FittingToAWidth) {
    UseWorkbookFormats();
    int result = -1;
    // 123456789.00 is 12 characters, 120 pixels.
    EXPECT_EQ(Show(CellValue::MakeNumber(123456789), kFmtFixed2, 119, &font, &result), u"############");
    // A number too wide for its format becomes as many # signs as it has characters, with result
    // 0. One pixel more and it fits, with result 1.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Show(CellValue::MakeNumber(123456789), kFmtFixed2, 120, &font, &result), u"123456789.00");
    EXPECT_EQ(result, 1);

    const double pi = 3.14159265358979;
    // In General the number is cut to fewer digits to fit: ten characters at 120 pixels, and seven
    // at 70, where result is 0.
    EXPECT_EQ(Show(CellValue::MakeNumber(pi), 0, 120, &font, &result), u"3.14159265");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Show(CellValue::MakeNumber(pi), 0, 70, &font, &result), u"3.14159");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Show(CellValue::MakeNumber(2.5), 0, 50, &font, &result), u"2.5");
    EXPECT_EQ(result, 1);  // fits as it is
    // -0.0001234 in 40 pixels shortens to 0. 12345 cannot be shortened into 30 pixels, so it
    // becomes five # signs.
    EXPECT_EQ(Show(CellValue::MakeNumber(-0.0001234), 0, 40, &font, &result), u"0");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Show(CellValue::MakeNumber(12345), 0, 30, &font, &result), u"#####");
    EXPECT_EQ(result, 0);

    CellValue text;
    SetTextValue(text, u"a rather long text");
    // Text and booleans are shown whole however narrow the width, with result 1. An error text is
    // replaced by # signs of its length.
    EXPECT_EQ(Show(text, 0, 10, &font, &result), u"a rather long text");
    EXPECT_EQ(result, 1);
    ReleaseValue(text, false);
    EXPECT_EQ(Show(CellValue::MakeBool(true), 0, 10, &font, &result), u"true");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Show(CellValue::MakeError(kValueErrNA), 0, 10, &font, &result), u"####");
    EXPECT_EQ(result, 0);
}

TEST_F(ValueTextTest, FixedTextConversion) {
    // The third argument drops trailing zeros and a bare decimal point. At most nine decimals are
    // written, even when twelve are asked for.
    EXPECT_EQ(NumberToFixedText(2.5, 0, false), u"3");
    EXPECT_EQ(NumberToFixedText(1.5, 3, false), u"1.500");
    EXPECT_EQ(NumberToFixedText(1.5, 3, true), u"1.5");
    EXPECT_EQ(NumberToFixedText(2, 3, true), u"2");
    EXPECT_EQ(NumberToFixedText(1, 12, false), u"1.000000000");
}

TEST_F(ValueTextTest, SheetCellTextFormatsByTheCellStyle) {
    UseWorkbookFormats();
    Worksheet& sheet = *doc->sheets[0];
    // Stores a value in the given row with a style whose second word holds the format index;
    // interning the style yields the index the cell keeps.
    auto put = [&](int row, const CellValue& v, int32_t format) {
        CellStyle style = StyleAt(doc->styles, 0);
        style.w[1] = uint16_t(format);
        CellRecord cell;
        cell.value = v;
        cell.style = int16_t(InternStyle(doc->styles, style));
        SheetStoreCell(sheet, 0, row, cell);
    };
    auto text = [&](int row) {
        WCHAR out[kCellTextMax];
        SheetCellText(sheet, 0, row, out);
        return std::u16string(out);
    };
    put(0, CellValue::MakeNumber(0.125), kFmtFixed2);
    CellValue date;
    date.SetDate(36526.75);
    put(1, date, kFmtDateTime);
    put(2, CellValue::MakeNumber(1234.5), kFmtCurrency2);
    put(3, CellValue::MakeNumber(12345678901), kFmtGeneral);
    CellValue task;
    SetTextValue(task, u"Run#Task:Beep()");
    put(4, task, kFmtText);
    EXPECT_EQ(text(0), u"0.13");
    EXPECT_EQ(text(1), u"1/1/00 18:00");
    EXPECT_EQ(text(2), u"$1,234.50");
    EXPECT_EQ(text(3), u"1.2345678901e10");
    EXPECT_EQ(text(4), u"Run");
    // Row 5 was never stored and reads as empty text.
    EXPECT_EQ(text(5), u"");
}

}  // namespace
