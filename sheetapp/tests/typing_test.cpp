#include <gtest/gtest.h>

#include "engine/bytecode.h"
#include "engine/functable.h"
#include "engine/locale.h"
#include "lumo_fixture.h"
#include "sheetapp/typing.h"

namespace {

class TypingTest : public LumoTest {
protected:
    void SetFormat(int column, int row, int format) {
        CellStyle s = StyleAt(app->doc->styles, SheetCellStyle(Sheet(), column, row));
        s.w[1] = uint16_t(format);
        SheetSetCellStyle(Sheet(), column, row, InternStyle(app->doc->styles, s));
    }
    int Format(int column, int row) {
        return StyleNumberFormat(StyleAt(app->doc->styles, SheetCellStyle(Sheet(), column, row)));
    }
    int Enter(int column, int row, const std::u16string& text) {
        Sheet().selection.active = PackedCell{uint16_t(row), uint16_t(column)};
        return EnterCellText(*app, text);
    }
};

TEST_F(TypingTest, TypedTextsBecomeValuesAndFormats) {
    struct Case {
        std::u16string text;
        ValueType type;
        double number;
        int format;
    } cases[] = {
        {u"12%", kValueNumber, 0.12, kFmtPercent},
        {u"42", kValueNumber, 42, kFmtGeneral},
        {u"-1.5", kValueNumber, -1.5, kFmtGeneral},
        {u"TRUE", kValueBool, 1, kFmtGeneral},
        {u"hello", kValueText, 0, kFmtGeneral},
        {u"3/4/2024", kValueDate, 45355, kFmtShortDate},
    };
    int row = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(Enter(0, row, c.text), 1) << std::string(c.text.begin(), c.text.end());
        const CellValue* v = Value(0, row);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->Type(), c.type) << row;
        if (c.type == kValueNumber || c.type == kValueDate) {
            EXPECT_DOUBLE_EQ(v->Number(), c.number) << row;
        }
        EXPECT_EQ(Format(0, row), c.format) << row;
        ++row;
    }
    EXPECT_EQ(app->doc->modified, 1u);
}

TEST_F(TypingTest, ADateKeepsTheCellsDateFormat) {
    SetFormat(1, 1, kFmtDayMonthYear);
    ASSERT_EQ(Enter(1, 1, u"3/4/2024"), 1);
    EXPECT_EQ(Value(1, 1)->Type(), kValueDate);
    EXPECT_EQ(Format(1, 1), kFmtDayMonthYear);
}

TEST_F(TypingTest, TheTextFormatKeepsFormulasAndNumbersAsTexts) {
    SetFormat(0, 0, kFmtText);
    SetFormat(0, 1, kFmtText);
    ASSERT_EQ(Enter(0, 0, u"=A1"), 1);
    ASSERT_EQ(Enter(0, 1, u"007"), 1);
    EXPECT_EQ(Value(0, 0)->Type(), kValueText);
    EXPECT_EQ(CellText(0, 0), u"=A1");
    EXPECT_EQ(CellText(0, 1), u"007");
}

TEST_F(TypingTest, FormulasAreComputedAndFollowTheirPrecedents) {
    ASSERT_EQ(Enter(0, 0, u"4"), 1);
    ASSERT_EQ(Enter(1, 0, u"=A1*2+1"), 1);
    EXPECT_DOUBLE_EQ(Value(1, 0)->Number(), 9);
    ASSERT_EQ(Enter(0, 0, u"10"), 1);
    EXPECT_DOUBLE_EQ(Value(1, 0)->Number(), 21);
    EXPECT_EQ(CellText(1, 0), u"=A1*2+1");
}

TEST_F(TypingTest, AFormulaThatDoesNotCompileChangesNothing) {
    ASSERT_EQ(Enter(0, 0, u"7"), 1);
    app->doc->modified = 0;
    EXPECT_EQ(Enter(0, 0, u"=1+"), 0);
    EXPECT_NE(AppErrorPending(), 0);
    ClearAppError();
    EXPECT_DOUBLE_EQ(Value(0, 0)->Number(), 7);
    EXPECT_EQ(app->doc->modified, 0u);
}

TEST_F(TypingTest, TheEntryProgramStoresTheCellAndRecalculates) {
    CommandStream stream;
    CellValue value = CellValue::MakeNumber(2.5);
    WriteCellEntryProgram(stream, 3, 6, 0, value, true);
    // Sheet, selection, cell (column, row, style, value), recalculation, row heights.
    const uint8_t* p = stream.buffer;
    const uint8_t* end = stream.buffer + stream.length;
    std::vector<int> calls;
    std::vector<int> numbers;
    while (p < end) {
        const uint8_t op = *p;
        if (op == kOpSmallInt) numbers.push_back(le::ReadU16(p + 1));
        if (op == kOpCall) calls.push_back(le::ReadU16(p + 1));
        p += 1 + OpcodeLengths[op];
    }
    EXPECT_EQ(calls, (std::vector<int>{kCmdSelectSheet, kCmdSelectRange, kCmdSetCell, kCmdRecalcAll, 147}));
    EXPECT_EQ(numbers, (std::vector<int>{0, 0, 0, 0, 0, 3, 6, 0}));
    ResetCommandStream(stream);
}

}  // namespace
