#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/apperror.h"
#include "engine/cellinput.h"
#include "engine/datetime.h"
#include "engine/display.h"
#include "engine/sheet.h"
#include "engine/style.h"
#include "engine/workbook.h"
#include "locale_fixture.h"
#include "platform/base/text.h"

namespace {

bool CompileStub(CellValue& out, const CellPos&, const WCHAR*) {
    out.SetNumber(99);
    return true;
}

class CellInputTest : public LocaleTest {
protected:
    void SetUp() override {
        LocaleTest::SetUp();
        TheCellInputHooks().compileCellFormula = CompileStub;
        font.height = 280;  // the fake host measures 10 pixels a character
    }
    void TearDown() override {
        ReleaseValue(value, false);
        DeleteWorkbookDoc(doc);
        TheCellInputHooks() = CellInputHooks{};
        LocaleTest::TearDown();
    }
    // Parses text with a suggested format asked for.
    void Parse(const WCHAR* text, bool valueOnly = false) {
        ReleaseValue(value, false);
        suggested = -2;
        ParseCellInput(value, text, CellPos{}, &suggested, valueOnly);
    }
    // A new one-sheet workbook, with the built-in formats of the locale now
    // in use.
    void UseWorkbookFormats() {
        DeleteWorkbookDoc(doc);
        doc = NewWorkbookDoc();
        ASSERT_NE(doc, nullptr);
        WorkbookNew(*doc, 1);
    }
    int32_t AddFormat(NumberFormatRec& rec) { return InternNumberFormat(doc->numberFormats, rec, -1); }
    std::u16string Show(const CellValue& v, int32_t format = 0, int width = 99999, const FontRec* f = nullptr,
                        int* result = nullptr) {
        std::u16string out;
        int r = FormatValueText(v, format, width, out, f);
        if (result) *result = r;
        return out;
    }
    std::u16string ShowNumber(double x, int32_t format = 0) { return Show(CellValue::MakeNumber(x), format); }
    std::u16string ShowDate(double serial, int32_t format = 0) {
        CellValue v;
        v.SetDate(serial);
        return Show(v, format);
    }

    CellValue value;
    int32_t suggested = -2;
    WorkbookDoc* doc = nullptr;
    FontRec font;
};

TEST_F(CellInputTest, NumbersAndSigns) {
    struct Case {
        const char16_t* text;
        double number;
    } cases[] = {{u"123", 123}, {u"-12.5", -12.5}, {u"- 3", -3}, {u"+4", 4}, {u" 7 ", 7}, {u"1e3", 1000}};
    for (const Case& c : cases) {
        Parse(c.text);
        ASSERT_EQ(value.Type(), kValueNumber) << Utf16ToUtf8(c.text);
        EXPECT_EQ(value.Number(), c.number);
        EXPECT_EQ(suggested, -1);
    }
    for (const char16_t* text : {u"+-3", u"12abc", u"1 2", u"- true", u"abc", u"$A$0", u"1/2"}) {
        Parse(text);
        ASSERT_EQ(value.Type(), kValueText) << Utf16ToUtf8(text);
        EXPECT_EQ(std::u16string(ValueText(value)), text);
        EXPECT_EQ(AppErrorPending(), 0);
    }
}

TEST_F(CellInputTest, Percentages) {
    Parse(u"12%");
    EXPECT_DOUBLE_EQ(value.Number(), 0.12);
    EXPECT_EQ(suggested, kFmtPercent);
    Parse(u"-50 %");
    EXPECT_DOUBLE_EQ(value.Number(), -0.5);
    double x = 0;
    EXPECT_TRUE(TextToNumber(u"12%", x));
    EXPECT_EQ(x, 12);
    EXPECT_FALSE(TextToNumber(u"abc", x));
    EXPECT_EQ(x, 0);
}

TEST_F(CellInputTest, TruthValuesApostrophesAndEmpty) {
    Parse(u"true");
    EXPECT_EQ(value.Type(), kValueBool);
    EXPECT_TRUE(value.Bool());
    Parse(u"False");
    EXPECT_EQ(value.Type(), kValueBool);
    EXPECT_FALSE(value.Bool());
    Parse(u"'TRUE");
    ASSERT_EQ(value.Type(), kValueText);
    EXPECT_EQ(std::u16string(ValueText(value)), u"TRUE");
    Parse(u"'");
    ASSERT_EQ(value.Type(), kValueText);
    EXPECT_EQ(std::u16string(ValueText(value)), u"");
    Parse(u"");
    EXPECT_EQ(value.Type(), kValueEmpty);
    EXPECT_EQ(suggested, -2);  // not written
    Parse(u"plain", true);
    EXPECT_EQ(value.Type(), kValueEmpty);
}

TEST_F(CellInputTest, Formulas) {
    Parse(u"=1+2");
    ASSERT_EQ(value.Type(), kValueNumber);  // the stub compiler's mark
    EXPECT_EQ(value.Number(), 99);
    Parse(u"=1+2", true);
    EXPECT_EQ(value.Type(), kValueEmpty);
}

TEST_F(CellInputTest, DatesAndTimesSuggestFormats) {
    struct Case {
        const char16_t* text;
        int year, month, day, hour, minute, second;
        int32_t format;
    } cases[] = {
        {u"12/25/2001", 2001, 12, 25, 0, 0, 0, kFmtShortDate},
        {u"10:30 PM", 1899, 12, 30, 22, 30, 0, kFmtTimeAmPm},
        {u"10:30", 1899, 12, 30, 10, 30, 0, kFmtTime24},
        {u"10:30:15", 1899, 12, 30, 10, 30, 15, kFmtTimeSeconds24},
        {u"10:30:15 am", 1899, 12, 30, 10, 30, 15, kFmtTimeSecondsAmPm},
        {u"12/25/01 10:30", 2001, 12, 25, 10, 30, 0, kFmtDateTime},
    };
    for (const Case& c : cases) {
        Parse(c.text);
        ASSERT_EQ(value.Type(), kValueDate) << Utf16ToUtf8(c.text);
        double expected;
        DateToSerial(c.year, c.month, c.day, c.hour, c.minute, c.second, expected, true);
        EXPECT_DOUBLE_EQ(value.Number(), expected) << Utf16ToUtf8(c.text);
        EXPECT_EQ(suggested, c.format) << Utf16ToUtf8(c.text);
    }
}

TEST_F(CellInputTest, DatesInTheDayMonthOrder) {
    UseLocale(nls::kRussian);
    Parse(u"25.12.2001");
    ASSERT_EQ(value.Type(), kValueDate);
    EXPECT_EQ(suggested, kFmtShortDate);
    double expected;
    DateToSerial(2001, 12, 25, 0, 0, 0, expected, true);
    EXPECT_EQ(value.Number(), expected);
    Parse(u"25.12.01 10:30");
    EXPECT_EQ(suggested, kFmtDateTime);
    Parse(u"25.12.");
    SYSTEMTIME now{};
    GetLocalTime(&now);
    DateToSerial(now.wYear, 12, 25, 0, 0, 0, expected, true);
    EXPECT_EQ(value.Number(), expected);
    Parse(u"31.02.2001");
    ASSERT_EQ(value.Type(), kValueText);
    EXPECT_EQ(std::u16string(ValueText(value)), u"31.02.2001");
    EXPECT_EQ(AppErrorPending(), 0);

    double serial = -1;
    EXPECT_TRUE(TextToDateSerial(u"25.12.2001", serial));
    DateToSerial(2001, 12, 25, 0, 0, 0, expected, true);
    EXPECT_EQ(serial, expected);
    EXPECT_FALSE(TextToDateSerial(u"10:30", serial));
    EXPECT_EQ(serial, 10.5 / 24);
    EXPECT_FALSE(TextToDateSerial(u"=A1", serial));
    EXPECT_FALSE(TextToDateSerial(u"hello", serial));
}

TEST_F(CellInputTest, ThePendingErrorSurvivesParsing) {
    SetAppError(kErrSheetNameExists);
    Parse(u"31/02/2001 $A$0");
    EXPECT_EQ(value.Type(), kValueText);
    EXPECT_EQ(AppErrorPending(), kErrSheetNameExists);
    Parse(u"42");
    EXPECT_EQ(value.Number(), 42);
    EXPECT_EQ(AppErrorPending(), kErrSheetNameExists);
}

TEST_F(CellInputTest, GeneralDisplay) {
    struct Case {
        double x;
        const char16_t* text;
    } cases[] = {
        {0, u"0"},       {1.0 / 3, u"0.33333333333333"}, {12345678901, u"1.2345678901e10"}, {0.00001234, u"1.234e-5"},
        {-2.5, u"-2.5"}, {1e10, u"10000000000"},        {2e10, u"2e10"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShowNumber(c.x), c.text) << c.x;
    UseWorkbookFormats();
    EXPECT_EQ(ShowNumber(0.125, kFmtShortDate), u"0.125");  // a date format on a number: General
    EXPECT_EQ(ShowNumber(5, 999), u"5");                     // no such format: General
}

TEST_F(CellInputTest, FixedFormats) {
    UseWorkbookFormats();
    NumberFormatRec r;
    MakeNumberFormat(r, false, true, 2, u"+", u"", u"(", u")");
    int32_t f = AddFormat(r);
    EXPECT_EQ(ShowNumber(-1234567.891, f), u"(1,234,567.89)");
    EXPECT_EQ(ShowNumber(1234.5, f), u"+1,234.50");
    EXPECT_EQ(ShowNumber(123, f), u"+123.00");
    EXPECT_EQ(ShowNumber(0.125, kFmtFixed2), u"0.13");
    EXPECT_EQ(ShowNumber(2.5, kFmtInteger), u"3");
    EXPECT_EQ(ShowNumber(-2.5, kFmtInteger), u"-3");
    EXPECT_EQ(ShowNumber(-1234.5, kFmtCurrency2), u"($1,234.50)");
    EXPECT_EQ(ShowNumber(1234567, kFmtCurrency0), u"$1,234,567");

    MakeNumberFormat(r, false, false, 0, nullptr, u"%", u"-", u"%");
    EXPECT_EQ(ShowNumber(0.126, AddFormat(r)), u"13%");
    EXPECT_EQ(ShowNumber(0.5, kFmtPercent), u"50.00%");
}

TEST_F(CellInputTest, RussianSeparators) {
    UseLocale(nls::kRussian);
    UseWorkbookFormats();
    EXPECT_EQ(ShowNumber(2.5), u"2,5");
    EXPECT_EQ(ShowNumber(-1234.5, kFmtCurrency2), u"-1\u00A0234,50р.");
    EXPECT_EQ(NumberToFixedText(1.5, 3, true), u"1,5");
    EXPECT_EQ(ShowDate(36526.5), u"1.1.00 12:00:00");
}

TEST_F(CellInputTest, RussianNames) {
    UseLocale(nls::kRussian);
    UseWorkbookFormats();
    NumberFormatRec r;
    MakeDateTimeFormat(r, u"dddd, d MMMM yyyy", u"H:mm");
    int32_t full = AddFormat(r);
    MakeDateTimeFormat(r, u"MMMM yyyy", nullptr);
    int32_t month = AddFormat(r);
    EXPECT_EQ(ShowDate(36526.75, full), u"суббота, 1 января 2000 18:00");
    EXPECT_EQ(ShowDate(36526, month), u"Январь 2000");
    EXPECT_EQ(ShowDate(36526, kFmtDayMonthYear), u"1-янв-00");
}

TEST_F(CellInputTest, DateDisplay) {
    UseWorkbookFormats();
    EXPECT_EQ(ShowDate(36526.5), u"1/1/00 12:00:00");
    EXPECT_EQ(ShowDate(0.25), u"6:00:00");
    EXPECT_EQ(ShowDate(0), u"0:00:00");
    EXPECT_EQ(ShowDate(-1), u"");
    EXPECT_EQ(ShowDate(36526), u"1/1/00");
    EXPECT_EQ(ShowDate(3000000), u"!!ErrDateTime");
    EXPECT_EQ(ShowDate(-700000, kFmtShortDate), u"!!ErrDateTime");
    EXPECT_EQ(ShowDate(36526, kFmtDayMonthYear), u"1-Jan-00");
    EXPECT_EQ(ShowDate(36526.75, kFmtTimeSecondsAmPm), u"6:00:00 PM");
    EXPECT_EQ(ShowDate(36526.75, kFmtDateTime), u"1/1/00 18:00");
    EXPECT_EQ(DateSerialToText(36526), u"1/1/00");
}

TEST_F(CellInputTest, ValueTexts) {
    struct Case {
        uint32_t code;
        const char16_t* text;
    } errors[] = {{0, u"!!Null"}, {7, u"!!Div0"}, {15, u"!!Val"}, {23, u"!!Ref"},
                  {29, u"!!Name"}, {36, u"!!Num"}, {42, u"!!NA"},  {5, u"Err5"}};
    for (const Case& c : errors) EXPECT_EQ(ValueToText(CellValue::MakeError(c.code)), c.text);
    EXPECT_EQ(ValueToText(CellValue::MakeBool(true)), u"true");
    EXPECT_EQ(ValueToText(CellValue::MakeBool(false)), u"false");
    EXPECT_EQ(ValueToText(CellValue::Empty()), u"");
    EXPECT_EQ(ValueToEditText(CellValue::MakeNumber(1.5)), u"1.5");
    WCHAR small[4];
    EXPECT_EQ(ValueToText(CellValue::MakeError(29), small, 4), 3);
    EXPECT_EQ(std::u16string(small), u"!!N");
}

TEST_F(CellInputTest, FittingToAWidth) {
    UseWorkbookFormats();
    int result = -1;
    // 123456789.00 is 12 characters, 120 pixels.
    EXPECT_EQ(Show(CellValue::MakeNumber(123456789), kFmtFixed2, 119, &font, &result), u"############");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Show(CellValue::MakeNumber(123456789), kFmtFixed2, 120, &font, &result), u"123456789.00");
    EXPECT_EQ(result, 1);

    const double pi = 3.14159265358979;
    EXPECT_EQ(Show(CellValue::MakeNumber(pi), 0, 120, &font, &result), u"3.14159265");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Show(CellValue::MakeNumber(pi), 0, 70, &font, &result), u"3.14159");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Show(CellValue::MakeNumber(2.5), 0, 50, &font, &result), u"2.5");
    EXPECT_EQ(result, 1);  // fits as it is
    EXPECT_EQ(Show(CellValue::MakeNumber(-0.0001234), 0, 40, &font, &result), u"0");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Show(CellValue::MakeNumber(12345), 0, 30, &font, &result), u"#####");
    EXPECT_EQ(result, 0);

    CellValue text;
    SetTextValue(text, u"a rather long text");
    EXPECT_EQ(Show(text, 0, 10, &font, &result), u"a rather long text");
    EXPECT_EQ(result, 1);
    ReleaseValue(text, false);
    EXPECT_EQ(Show(CellValue::MakeBool(true), 0, 10, &font, &result), u"true");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Show(CellValue::MakeError(42), 0, 10, &font, &result), u"####");
    EXPECT_EQ(result, 0);
}

TEST_F(CellInputTest, FixedTextConversion) {
    EXPECT_EQ(NumberToFixedText(2.5, 0, false), u"3");
    EXPECT_EQ(NumberToFixedText(1.5, 3, false), u"1.500");
    EXPECT_EQ(NumberToFixedText(1.5, 3, true), u"1.5");
    EXPECT_EQ(NumberToFixedText(2, 3, true), u"2");
    EXPECT_EQ(NumberToFixedText(1, 12, false), u"1.000000000");
}

TEST_F(CellInputTest, SheetCellTextFormatsByTheCellStyle) {
    UseWorkbookFormats();
    Worksheet& sheet = *doc->sheets[0];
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
    EXPECT_EQ(text(5), u"");
}

}  // namespace
