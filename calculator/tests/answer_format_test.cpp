// The answer's number format, the history lines and the entry's answer line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "calculator/view/parts/answer_format.h"
#include "platform/base/text.h"

namespace {

// Converting to UTF-8 lets results compare with narrow literals and print readably when a check
// fails.
std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

TEST(AnswerFormat, FixedAndExponentForms) {
    // The cases show where the exponent form starts: 999999999999999 still prints fixed, 1e15 does
    // not; 1e-15 prints fixed as zeros, 9.99e-16 does not. Figures of 0, 2 and 11 give an empty
    // text.
    struct {
        double value;
        int figures;
        const char* text;
    } cases[] = {
        {5, 3, "5.000"},
        {0, 3, "0.000"},
        {-0.0, 3, "-0.000"},
        {1e20, 3, "1.000e+20"},
        {1e-20, 3, "1.000e-20"},
        {-999999999999999.0, 3, "-999999999999999.000"},
        {999999999999999.0, 1, "999999999999999.0"},
        {1000000000000000.0, 1, "1.0e+15"},
        {1e-15, 9, "0.000000000"},
        {9.99e-16, 3, "9.990e-16"},
        {2.5, 1, "2.5"},
        {0.25, 1, "0.2"},
        {1.0 / 3, 9, "0.333333333"},
        {12.5, 5, "12.50000"},
        {3.14159265, 7, "3.1415927"},
        {5, 0, ""},
        {5, 2, ""},
        {5, 11, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(U8(FormatByFigures(c.value, c.figures)), c.text) << c.value << " " << c.figures;
}

TEST(AnswerFormat, NarrowerFormsDropDecimalsThenTakeTheExponent) {
    using Forms = std::vector<std::string>;
    auto forms = [](double value, int figures) {
        Forms out;
        for (const std::u16string& f : NarrowerForms(value, figures)) out.push_back(U8(f));
        return out;
    };
    // At 3 figures, 917400 first drops its decimals one at a time down to none. It then takes the
    // exponent form, again from 3 decimals down to 0.
    EXPECT_EQ(forms(917400, 3),
              (Forms{"917400.000", "917400.00", "917400.0", "917400", "9.174e+05", "9.17e+05", "9.2e+05", "9e+05"}));
    EXPECT_EQ(forms(1e20, 1), (Forms{"1.0e+20", "1e+20"}));
    // Here -2.5 at no decimals prints "-2", and the exponent forms follow even for a value this
    // small.
    EXPECT_EQ(forms(-2.5, 1), (Forms{"-2.5", "-2", "-2.5e+00", "-2e+00"}));
    // A figures count outside the accepted ones gives a single empty form.
    EXPECT_EQ(forms(5, 4), Forms{""});
    // The first narrower form is FormatByFigures' own text, so the list starts from the widest
    // form.
    EXPECT_EQ(NarrowerForms(123.456, 9).front(), FormatByFigures(123.456, 9));
}

TEST(AnswerFormat, HistoryLines) {
    // The index follows "EQT" or "ANS" and a colon. HistoryLineValue returns what follows " : ",
    // and it returns an empty text when nothing follows the colon.
    EXPECT_EQ(U8(HistoryExpressionLine(1, u"2+3")), "EQT 1 : 2+3");
    EXPECT_EQ(U8(HistoryAnswerLine(1, 5, 3)), "ANS 1 : 5.000");
    EXPECT_EQ(U8(HistoryAnswerLine(12, 1e20, 1)), "ANS 12 : 1.0e+20");
    EXPECT_EQ(U8(HistoryLineValue(u"EQT 4 : 5*2.5")), "5*2.5");
    EXPECT_EQ(U8(HistoryLineValue(u"ANS 4 : 12.500")), "12.500");
    EXPECT_EQ(U8(HistoryLineValue(u"EQT 4 :")), "");
}

TEST(AnswerFormat, AnswerLineEndsInColumn33) {
    // "Answer:" is 7 characters, so the 21 blanks plus the 5-character answer make a line of 33.
    EXPECT_EQ(U8(EntryWithAnswer(u"2+3", u"5.000")), "2+3\r\nAnswer:" + std::string(21, ' ') + "5.000\r\n");
    // The empty answer gets 26 blanks and still fills 33 columns.
    for (const char16_t* answer : {u"0.0", u"999999999999999.000000000", u"-1.797693135e+308", u""}) {
        const std::u16string text = EntryWithAnswer(u"x", answer);
        const size_t line = text.find(u"Answer:");
        ASSERT_NE(line, std::u16string::npos);
        // The trailing "\r\n" is cut off before the line is measured.
        const std::u16string answerLine = text.substr(line, text.size() - line - 2);
        EXPECT_EQ(answerLine.size(), 33u) << U8(answer);
        EXPECT_EQ(text.substr(text.size() - 2), u"\r\n");
    }
    // No room for a blank: the answer starts its own line.
    EXPECT_EQ(U8(EntryWithAnswer(u"x", u"-999999999999999.000000000")),
              "x\r\nAnswer:\r\n-999999999999999.000000000\r\n");
}

}  // namespace
