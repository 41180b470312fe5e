// Formulas typed as text: compiled, stored, recalculated and read back, as a
// user's entries go through the engine.
#include "engine/text/compare.h"
#include "engine/edit/context.h"
#include "engine/formula/namedefs.h"
#include "engine/model/names.h"
#include "formula_fixture.h"
#include "engine/model/session.h"

namespace {

TEST_F(FormulaEvalTest, OperatorEdges) {
    EXPECT_EQ(Eval(u"=0^0").ErrorCode(), uint32_t(kValueErrNum));
    EXPECT_EQ(Eval(u"=-2^2").Number(), 4);
    EXPECT_DOUBLE_EQ(Eval(u"=-5%").Number(), -0.05);
    EXPECT_EQ(Eval(u"=0^-1").Number(), 0);
    const CellValue& eq = Eval(u"=A1=B1");
    EXPECT_EQ(eq.Type(), kValueBool);
    EXPECT_TRUE(eq.Bool());
    Enter("A2", u"12/25/2020");
    const CellValue& d = Eval(u"=A2+1");
    EXPECT_EQ(d.Type(), kValueDate);
    EXPECT_EQ(d.Number(), 44191);
    EXPECT_EQ(Eval(u"=1/0").ErrorCode(), uint32_t(kValueErrDiv0));
    EXPECT_EQ(Eval(u"=\"abc\"=1").Bool(), false);
    EXPECT_EQ(Eval(u"=\"abc\"<1").ErrorCode(), uint32_t(kValueErrValue));
    EXPECT_EQ(std::u16string(ValueText(Eval(u"=1&\"x\"&TRUE"))), u"1xtrue");
}

// Arithmetic on plain numbers is run apart from the rest; every other kind
// of operand, and a stack deeper than that road takes, goes the general way.
// Both give the same values and types.
TEST_F(FormulaEvalTest, ArithmeticOverEveryKindOfOperand) {
    Enter("A1", u"4");
    Enter("A2", u"=A1*2");
    Enter("A3", u"'3");
    Enter("A4", u"12/25/2020");
    Enter("A5", u"TRUE");
    Enter("A6", u"=1/0");
    // A7 stays empty.
    const struct {
        const char16_t* formula;
        ValueType type;
        double want;  // the number, or the error code
    } cases[] = {
        {u"=A1+A2*2", kValueNumber, 20},
        {u"=(A1-A2)/+A1", kValueNumber, -1},
        {u"=A2", kValueNumber, 8},
        {u"=A1+A7", kValueNumber, 4},
        {u"=A1*A3", kValueNumber, 12},
        {u"=A1+A5", kValueNumber, 5},
        {u"=A4+1", kValueDate, 44191},
        {u"=A4", kValueDate, 44190},
        {u"=A1+A6", kValueError, kValueErrDiv0},
        {u"=A1/(A1-4)", kValueError, kValueErrDiv0},
        {u"=A1/A7", kValueError, kValueErrDiv0},
        {u"=1e308*A1", kValueError, kValueErrNum},
        {u"=1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+A1)))))))))))))))))", kValueNumber, 22},
    };
    for (const auto& c : cases) {
        const CellValue& v = Eval(c.formula);
        EXPECT_EQ(v.Type(), c.type) << Utf16ToUtf8(c.formula);
        if (c.type == kValueError) EXPECT_EQ(v.ErrorCode(), uint32_t(c.want)) << Utf16ToUtf8(c.formula);
        else EXPECT_EQ(v.Number(), c.want) << Utf16ToUtf8(c.formula);
    }
    EXPECT_EQ(Text(u"=A3"), u"3");
}

// #NULL! is error code 0 and goes on through operators and functions like
// every other error.
TEST_F(FormulaEvalTest, TheNullErrorPropagates) {
    CellRecord null;
    null.style = 0;
    null.value = CellValue::MakeError(kValueErrNull);
    SheetStoreCell(*sheet, ColumnOf("H2"), RowOf("H2"), null);
    for (const char16_t* formula : {u"=SIN(H2)", u"=H2+1", u"=-H2", u"=SUM(H2,1)", u"=H2=1", u"=H2&\"x\"", u"=H2"}) {
        const CellValue& v = Eval(formula);
        EXPECT_EQ(v.Type(), kValueError) << Utf16ToUtf8(formula);
        EXPECT_EQ(v.ErrorCode(), uint32_t(kValueErrNull)) << Utf16ToUtf8(formula);
    }
    Enter("G2", u"1");
    EXPECT_EQ(Eval(u"=SUMIF(G2,1,H2)").ErrorCode(), uint32_t(kValueErrNull));
    EXPECT_EQ(Eval(u"=ISERROR(H2)").Bool(), true);
    EXPECT_EQ(Eval(u"=1+1").Number(), 2);  // nothing left pending
}

TEST_F(FormulaEvalTest, IfEvaluatesOnlyItsBranch) {
    Enter("A1", u"FALSE");
    EXPECT_EQ(Eval(u"=If(A1, 1)").Type(), kValueBool);
    EXPECT_EQ(Eval(u"=If(A1, 1/0, 2)").Number(), 2);
    EXPECT_EQ(Eval(u"=If(1, 3, 1/0)").Number(), 3);
    Enter("B1", u"1");
    Enter("B2", u"2");
    EXPECT_EQ(Eval(u"=Sum(If(1, B1:B2, 0))").Number(), 3);
}

TEST_F(FormulaEvalTest, RecalculationChecks) {
    Enter("B1", u"=A1+1");
    Enter("A1", u"=5");
    Recalc();
    EXPECT_EQ(At("B1").Number(), 6);

    Enter("C1", u"=D1+1");
    Enter("D1", u"=C1+1");
    Recalc();
    double c = At("C1").Number();
    Recalc();
    EXPECT_GT(At("C1").Number(), c);
}

TEST_F(FormulaEvalTest, FunctionEdges) {
    const struct {
        const char16_t* text;
        double want;
    } numbers[] = {
        // clang-format off
        {u"=Round(-2.5, 0)", -2}, {u"=Round(2.5, 0)", 3},   {u"=Round(1234, -2)", 1200},
        {u"=RoundUp(2.000000000005, 0)", 2}, {u"=RoundUp(2.000000000005, 1)", 2.1},
        {u"=Even(-1.5)", -2},     {u"=Odd(2)", 3},          {u"=Odd(0)", 1},
        {u"=Mod(-1, 3)", 2},      {u"=Fact(3.5)", 6},       {u"=Ceiling(5, 0)", 0},
        {u"=Var(1000000001, 1000000002, 1000000003)", 1},   {u"=VarP(5)", 0},
        // clang-format on
        {u"=Sum(\"5\", TRUE, 1)", 7},
    };
    for (const auto& c : numbers) EXPECT_NEAR(Eval(c.text).Number(), c.want, 1e-12) << Utf16ToUtf8(c.text);
    const struct {
        const char16_t* text;
        uint32_t want;
    } errors[] = {
        {u"=Floor(0, 1)", kValueErrNum}, {u"=Floor(5, 0)", kValueErrDiv0}, {u"=Ceiling(-5, 2)", kValueErrValue},
        {u"=Fact(200)", kValueErrNum},   {u"=Var(5)", kValueErrDiv0},      {u"=Acosh(0.5)", kValueErrNum},
        {u"=Atanh(1)", kValueErrNum},
    };
    for (const auto& c : errors) EXPECT_EQ(Eval(c.text).ErrorCode(), c.want) << Utf16ToUtf8(c.text);
}

TEST_F(FormulaEvalTest, SumOverRangesAndCountblank) {
    Enter("A1", u"1");
    Enter("A2", u"'5");
    Enter("A3", u"TRUE");
    EXPECT_EQ(Eval(u"=Sum(A1:A3)").Number(), 1);
    Enter("B1", u"7");
    for (int i = 0; i < 7; ++i) {
        char cell[4] = {'C', char('1' + i), 0};
        Enter(cell, u"0.7");
    }
    EXPECT_EQ(Eval(u"=Stdev(C1:C7)").Number(), 0);
    EXPECT_EQ(Eval(u"=Countblank(D1:F3)").Number(), 9);
    EXPECT_EQ(Eval(u"=Count(A1:A3)").Number(), 1);
    EXPECT_EQ(Eval(u"=CountA(A1:A3)").Number(), 3);
}

TEST_F(FormulaEvalTest, SortedFormulasPointAtTheirNewLeftCell) {
    Enter("A1", u"3");
    Enter("A2", u"1");
    Enter("A3", u"2");
    Enter("B1", u"=A1*10");
    Enter("B2", u"=A2*10");
    Enter("B3", u"=A3*10");
    Recalc();
    sheet->selection.range = CellRange{0, 0, 2, 1};
    InitSortOptions(CurrentSession().settings.sort);
    CurrentSession().settings.sort.keys[0] = 0;
    SortRange(*sheet);
    Recalc();
    EXPECT_EQ(At("A1").Number(), 1);
    EXPECT_EQ(At("B1").Number(), 10);
    EXPECT_EQ(At("B2").Number(), 20);
    EXPECT_EQ(At("B3").Number(), 30);
}

}  // namespace

// Each of 31 names uses the next twice: a name's value is computed once in a
// formula's run, so the work grows with the names, not with 2^31 uses.
TEST_F(FormulaEvalTest, ANameUsedTwiceAtEveryLevelIsComputedOnce) {
    NameArray& names = *doc->names;
    constexpr int kLevels = 31;
    for (int i = kLevels; i >= 1; --i) {  // a name is known before it is used
        const std::u16string name = u"k_" + Utf8ToUtf16(std::to_string(i));
        const std::u16string next = u"k_" + Utf8ToUtf16(std::to_string(i + 1));
        const std::u16string text = i == kLevels ? u"=$A$1" : u"=" + next + u"+" + next;
        ASSERT_GE(DefineName(names, name.c_str(), text.c_str()), 0) << i;
    }
    Enter("A1", u"1");
    EXPECT_EQ(Num(u"=k_1"), 1073741824.0);
    Enter("A1", u"2");
    Recalc();
    EXPECT_EQ(At("Z1").Number(), 2147483648.0);
    // A text value is kept with a reference of its own.
    ASSERT_GE(DefineName(names, u"word_ab", u"=\"ab\""), 0);
    EXPECT_EQ(Text(u"=word_ab&word_ab&word_ab"), u"ababab");
}

// A name that uses itself (as a foreign file may hold one) never settles on a
// value: it gives an error, and does not keep the value it had before its
// inputs changed.
TEST_F(FormulaEvalTest, ASelfReferencingNameGivesAnErrorNotAStaleValue) {
    NameArray& names = *doc->names;
    ASSERT_GE(DefineName(names, u"again", u"=1"), 0);
    Enter("A1", u"5");
    EXPECT_EQ(Num(u"=again"), 1);
    ASSERT_GE(DefineName(names, u"again", u"=$A$1+again"), 0);
    Recalc();
    EXPECT_EQ(At("Z1").Type(), kValueError);
    Enter("A1", u"6");
    Recalc();
    ASSERT_EQ(At("Z1").Type(), kValueError);
    EXPECT_EQ(At("Z1").ErrorCode(), uint32_t(kValueErrValue));
}
