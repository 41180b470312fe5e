/*
 * Checks how typed text becomes a cell value through the fixture's Parse, which resets the
 * suggested format to -2 before each call so a check can tell whether parsing wrote one. The cases
 * cover plain and signed numbers, percentages, truth values, a leading apostrophe, formulas handed
 * to the stub compiler, and dates and times with the formats they suggest. They also cover a
 * locale with day-month order and a decimal comma, and an app error that was already pending.
 * Input that reads as nothing else is kept as text, unchanged, without raising an app error.
 */
#include "cellinput_fixture.h"

#include <charconv>
#include <random>

namespace {

TEST_F(CellInputTest, NumbersAndSigns) {
    // clang-format off
    struct Case {
        const char16_t* text;
        double number;
    } cases[] = {{u"123", 123}, {u"-12.5", -12.5}, {u"- 3", -3}, {u"+4", 4}, {u" 7 ", 7}, {u"1e3", 1000},
                  // plain whole numbers, which are read without the lexer, and their edges
                  {u"0", 0}, {u"0012", 12}, {u"999999999999999", 999999999999999.0},
                  {u"1234567890123456", 1234567890123456.0}, {u"12345678901234567890", 12345678901234567890.0},
                  // plain numbers with a sign or a decimal point, also read without the lexer
                  {u"12.5", 12.5}, {u"0.1", 0.1}, {u"7.", 7}, {u"+0.25", 0.25}, {u"-0.1", -0.1}, {u"-7", -7},
                  {u"123456789012345678901234567890.5", 123456789012345678901234567890.5},
                  {u"-.5", -0.5}, {u".5", 0.5},
                  // too long for that: the lexer reads it
                  {u"0.00000000000000000000000000000000000000000000000000000000000000000000000001", 1e-74}};
    // clang-format on
    for (const Case& c : cases) {
        Parse(c.text);
        ASSERT_EQ(value.Type(), kValueNumber) << Utf16ToUtf8(c.text);
        EXPECT_EQ(value.Number(), c.number);
        // Parse left -2 here, so -1 shows the parser wrote it for a plain number.
        EXPECT_EQ(suggested, -1);
    }
    // Near misses: each is stored as text equal to what was typed, and leaves no app error
    // pending.
    for (const char16_t* text :
         {u"+-3", u"12abc", u"1 2", u"- true", u"abc", u"$A$0", u"1/2", u"1.2.3", u"1..2", u"1,5"}) {
        Parse(text);
        ASSERT_EQ(value.Type(), kValueText) << Utf16ToUtf8(text);
        EXPECT_EQ(std::u16string(ValueText(value)), text);
        EXPECT_EQ(AppErrorPending(), 0);
    }
}

// Plain decimals of every length up to 18 digits, the point anywhere: each
// reads as from_chars reads its digits (correctly rounded), the sign after.
TEST_F(CellInputTest, PlainDecimalsReadAsFromCharsReadsThem) {
    // A fixed seed makes every run try the same 20000 inputs, so a failure repeats.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        const int length = 1 + int(random() % 18);
        std::string digits;
        for (int d = 0; d < length; ++d) digits += char('0' + random() % 10);
        // Three draws in four put a point somewhere, both ends included, so shapes like "12." and
        // ".5" both occur.
        if (random() % 4) digits.insert(random() % (digits.size() + 1), ".");
        // A leading point gets a zero first: ".37" is both read by from_chars and typed as "0.37".
        if (digits[0] == '.') digits.insert(0, "0");
        double expected = 0;
        // The expectation comes from the unsigned digits; the sign is applied to it afterwards,
        // the same way for input and expectation.
        std::from_chars(digits.data(), digits.data() + digits.size(), expected);
        const bool negative = random() % 2;
        const std::string text = (negative ? "-" : "") + digits;
        Parse(Utf8ToUtf16(text).c_str());
        ASSERT_EQ(value.Type(), kValueNumber) << text;
        // Exact equality: the parsed number must match the correctly rounded one bit for bit, not
        // merely be close.
        EXPECT_EQ(value.Number(), negative ? -expected : expected) << text;
    }
}

TEST_F(CellInputTest, Percentages) {
    Parse(u"12%");
    EXPECT_DOUBLE_EQ(value.Number(), 0.12);
    // "12%" is stored divided by 100 and suggests the percent format.
    EXPECT_EQ(suggested, kFmtPercent);
    Parse(u"-50 %");
    EXPECT_DOUBLE_EQ(value.Number(), -0.5);
    double x = 0;
    // TextToNumber treats the percent sign differently: "12%" gives 12, not 0.12, and input it
    // cannot read sets x to 0.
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
    // A leading apostrophe forces text and is dropped; on its own it gives empty text, not an
    // empty cell.
    Parse(u"'TRUE");
    ASSERT_EQ(value.Type(), kValueText);
    EXPECT_EQ(std::u16string(ValueText(value)), u"TRUE");
    Parse(u"'");
    ASSERT_EQ(value.Type(), kValueText);
    EXPECT_EQ(std::u16string(ValueText(value)), u"");
    Parse(u"");
    EXPECT_EQ(value.Type(), kValueEmpty);
    EXPECT_EQ(suggested, -2);  // not written
    // With valueOnly set, input that would be stored as text yields an empty value instead.
    Parse(u"plain", true);
    EXPECT_EQ(value.Type(), kValueEmpty);
}

TEST_F(CellInputTest, Formulas) {
    Parse(u"=1+2");
    ASSERT_EQ(value.Type(), kValueNumber);  // the stub compiler's mark
    EXPECT_EQ(value.Number(), 99);
    // With valueOnly the formula is not compiled, so the stub's 99 never appears.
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
    // Time-only inputs are expected on 1899-12-30, and a two-digit year such as 01 reads as 2001.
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
    // The Russian locale uses a decimal comma and day.month.year dates.
    UseLocale(nls::kRussian);
    // The decimal comma; a point makes no number.
    Parse(u"-12,5");
    ASSERT_EQ(value.Type(), kValueNumber);
    EXPECT_EQ(value.Number(), -12.5);
    Parse(u"12.5");
    ASSERT_EQ(value.Type(), kValueText);
    Parse(u"25.12.2001");
    ASSERT_EQ(value.Type(), kValueDate);
    EXPECT_EQ(suggested, kFmtShortDate);
    double expected;
    DateToSerial(2001, 12, 25, 0, 0, 0, expected, true);
    EXPECT_EQ(value.Number(), expected);
    Parse(u"25.12.01 10:30");
    EXPECT_EQ(suggested, kFmtDateTime);
    // A day and month without a year take the current year from the local clock.
    Parse(u"25.12.");
    SYSTEMTIME now{};
    GetLocalTime(&now);
    DateToSerial(now.wYear, 12, 25, 0, 0, 0, expected, true);
    EXPECT_EQ(value.Number(), expected);
    // 31 February does not exist, so the text is kept whole and no error is raised.
    Parse(u"31.02.2001");
    ASSERT_EQ(value.Type(), kValueText);
    EXPECT_EQ(std::u16string(ValueText(value)), u"31.02.2001");
    EXPECT_EQ(AppErrorPending(), 0);

    double serial = -1;
    EXPECT_TRUE(TextToDateSerial(u"25.12.2001", serial));
    DateToSerial(2001, 12, 25, 0, 0, 0, expected, true);
    EXPECT_EQ(serial, expected);
    // TextToDateSerial returns false for a time alone yet still writes its serial: 10:30 is 10.5
    // hours, so 10.5/24 of a day.
    EXPECT_FALSE(TextToDateSerial(u"10:30", serial));
    EXPECT_EQ(serial, 10.5 / 24);
    EXPECT_FALSE(TextToDateSerial(u"=A1", serial));
    EXPECT_FALSE(TextToDateSerial(u"hello", serial));
}

TEST_F(CellInputTest, ThePendingErrorSurvivesParsing) {
    SetAppError(kErrSheetNameExists);
    // Text that fails as both a date and a number; neither this parse nor the plain number below
    // clears the error set before.
    Parse(u"31/02/2001 $A$0");
    EXPECT_EQ(value.Type(), kValueText);
    EXPECT_EQ(AppErrorPending(), kErrSheetNameExists);
    Parse(u"42");
    EXPECT_EQ(value.Number(), 42);
    EXPECT_EQ(AppErrorPending(), kErrSheetNameExists);
}

}  // namespace
