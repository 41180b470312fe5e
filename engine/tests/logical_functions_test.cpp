// The logical functions Excel added, typed as formulas: IfError, IfNA, Ifs,
// Switch and Xor. They decide on their first arguments, and what they hand
// back keeps a reference a reference.
#include "formula_fixture.h"

namespace {

class LogicalTest : public FormulaEvalTest {
protected:
    void SetUp() override {
        FormulaEvalTest::SetUp();
        Enter("A1", u"1");
        Enter("A2", u"2");
        Enter("A3", u"=1/0");
        Enter("A4", u"apple");
        Enter("B1", u"10");
        Enter("B2", u"20");
    }
};

TEST_F(LogicalTest, ValuesAndErrors) {
    const TextCase texts[] = {
        {u"=IfError(A3, \"bad\")", u"bad"},
        {u"=IfError(A4, \"bad\")", u"apple"},
        {u"=IfNA(NA(), \"none\")", u"none"},
        {u"=Ifs(A1 > 1, \"a\", A2 = 2, \"b\")", u"b"},
        {u"=Ifs(A1, \"number\")", u"number"},
        {u"=Switch(A2, 1, \"one\", 2, \"two\")", u"two"},
        {u"=Switch(\"B\", \"a\", 1, \"b\", \"bee\")", u"bee"},  // texts regardless of case
        {u"=Switch(A9, 0, \"empty is 0\")", u"empty is 0"},
        {u"=Switch(A2, 1, \"one\", \"other\")", u"other"},  // the argument left over is the default
    };
    for (const auto& c : texts) EXPECT_EQ(Text(c.formula), c.want) << Utf16ToUtf8(c.formula);
    const ErrorCase errors[] = {
        {u"=IfNA(A3, 0)", kValueErrDiv0},        // only #N/A is replaced
        {u"=Ifs(FALSE, 1)", kValueErrNA},        // no condition holds
        {u"=Ifs(A3, 1)", kValueErrDiv0},         // an error condition is the result
        {u"=Ifs(A4, 1)", kValueErrValue},        // a text is no condition
        {u"=Ifs(TRUE, 1, FALSE)", kValueErrNA},  // a condition without its value
        {u"=Switch(A2, 1, \"one\")", kValueErrNA},
        {u"=Switch(A3, 1, 2)", kValueErrDiv0},
        {u"=Switch(1, \"1\", \"text one\")", kValueErrNA},  // a text is no number
        {u"=Xor(A3)", kValueErrDiv0},
        {u"=Xor(A4:A5)", kValueErrValue},  // no truth value at all
    };
    for (const auto& c : errors) EXPECT_EQ(Err(c.formula), c.want) << Utf16ToUtf8(c.formula);
    const struct {
        const char16_t* formula;
        int want;
    } bools[] = {
        {u"=Xor(TRUE, FALSE)", 1}, {u"=Xor(TRUE, TRUE)", 0},  {u"=Xor(1, 0, 1)", 0},
        {u"=Xor(A1:A2)", 0},       {u"=Xor(B1:B2, TRUE)", 1}, {u"=Xor(A4, TRUE)", 1},
    };
    for (const auto& c : bools) EXPECT_EQ(Bool(c.formula), c.want) << Utf16ToUtf8(c.formula);
    // An error among a range's cells is the result.
    EXPECT_EQ(Err(u"=Xor(A1:A4)"), kValueErrDiv0);
}

// A reference handed back stays one, so Sum can walk what IfError or Ifs
// chose; a one-cell reference is tested by its cell's value.
TEST_F(LogicalTest, ReferencesStayReferences) {
    EXPECT_EQ(Num(u"=Sum(IfError(B1:B2, 0))"), 30);
    EXPECT_EQ(Num(u"=Sum(Ifs(A1 = 1, B1:B2))"), 30);
    EXPECT_EQ(Num(u"=Sum(Switch(A2, 2, B1:B2))"), 30);
    EXPECT_EQ(Text(u"=IfError(A3:A3, \"one cell\")"), u"one cell");
    EXPECT_TRUE(Eval(u"=IfError(A9, 1)").IsEmpty());  // an empty cell, as =A9 gives it
}

// Ifs and Switch decide in formula order: a later condition's error does
// not count once an earlier one held.
TEST_F(LogicalTest, LaterArgumentsDoNotCountOnceDecided) {
    EXPECT_EQ(Num(u"=Ifs(TRUE, 1, A3, 2)"), 1);
    EXPECT_EQ(Num(u"=Switch(1, 1, 5, A3, 6)"), 5);
}

}  // namespace
