// Formulas typed as text: compiled, stored, recalculated and read back, as a
// user's entries go through the engine.
#pragma once
#include <cstdlib>
#include <string>

#include "engine/model/apperror.h"
#include "engine/text/cellinput.h"
#include "engine/formula/compiler.h"
#include "engine/text/formulahooks.h"
#include "engine/model/locale.h"
#include "eval_fixture.h"
#include "platform/base/text.h"
#include "engine/model/session.h"

class FormulaEvalTest : public EvalTest {
protected:
    void SetUp() override {
        EvalTest::SetUp();
        TheLocale() = LocaleInfo();
        InstallFormulaHooks();
    }
    void TearDown() override {
        TheCellInputHooks() = CellInputHooks{};
        TheLocale() = LocaleInfo();
        EvalTest::TearDown();
    }

    // Column and row of a "B7" style address (one letter) on the first sheet.
    static int ColumnOf(const char* cell) { return cell[0] - 'A'; }
    static int RowOf(const char* cell) { return std::atoi(cell + 1) - 1; }

    // Types text into a cell of the first sheet.
    void Enter(const char* cell, const char16_t* text) {
        CellRecord rec;
        ClearAppError();
        ParseCellInput(rec.value, text, CellPos{int16_t(RowOf(cell)), int16_t(ColumnOf(cell)), 0}, nullptr, false);
        ASSERT_EQ(AppErrorPending(), 0) << cell;
        SheetStoreCell(*sheet, ColumnOf(cell), RowOf(cell), rec);
    }
    const CellValue& At(const char* cell) {
        static const CellValue kEmpty;
        const CellValue* v = SheetCellResultPtr(*sheet, ColumnOf(cell), RowOf(cell));
        return v ? *v : kEmpty;
    }
    void Recalc() { RecalcAll(CurrentSession()); }
    // Enters a formula into Z1, recalculates and gives its result.
    const CellValue& Eval(const char16_t* text) {
        Enter("Z1", text);
        Recalc();
        return At("Z1");
    }
    // The result of a formula as a number (dates included), an error code,
    // a text or a truth value; a result of another type fails the test.
    double Num(const char16_t* text) {
        const CellValue& v = Eval(text);
        EXPECT_TRUE(v.Type() == kValueNumber || v.Type() == kValueDate)
            << Utf16ToUtf8(text) << " type " << int(v.Type());
        return v.Type() == kValueNumber || v.Type() == kValueDate ? v.Number() : -999999;
    }
    uint32_t Err(const char16_t* text) {
        const CellValue& v = Eval(text);
        EXPECT_EQ(v.Type(), kValueError) << Utf16ToUtf8(text);
        return v.Type() == kValueError ? v.ErrorCode() : 0;
    }
    std::u16string Text(const char16_t* text) {
        const CellValue& v = Eval(text);
        EXPECT_EQ(v.Type(), kValueText) << Utf16ToUtf8(text);
        return v.Type() == kValueText ? ValueText(v) : u"<not a text>";
    }
    int Bool(const char16_t* text) {
        const CellValue& v = Eval(text);
        EXPECT_EQ(v.Type(), kValueBool) << Utf16ToUtf8(text);
        return v.Type() == kValueBool ? int(v.Bool()) : -1;
    }
};

// Tables of formulas and their expected results.
struct NumberCase {
    const char16_t* formula;
    double want;
};
struct ErrorCase {
    const char16_t* formula;
    uint32_t want;
};
struct TextCase {
    const char16_t* formula;
    const char16_t* want;
};
