// Text functions typed as formulas.
#include "formula_fixture.h"
#include "engine/model/session.h"

namespace {

using TextFunctionTest = FormulaEvalTest;

TEST_F(TextFunctionTest, TextResults) {
    const TextCase cases[] = {
        {u"=Left(\"ab\", 5)", u"ab"},
        {u"=Left(\"abc\")", u"a"},
        {u"=Left(\"abc\", 0)", u""},
        {u"=Right(\"abc\", 0)", u""},
        {u"=Right(\"abc\", 2)", u"bc"},
        {u"=Mid(\"abc\", 5, 1)", u""},
        {u"=Mid(\"abcdef\", 2, 3)", u"bcd"},
        {u"=Mid(\"abcdef\", 5, 99)", u"ef"},
        {u"=Substitute(\"a-b-c\", \"-\", \"+\")", u"a+b-c"},  // the first occurrence only
        {u"=Substitute(\"a-b-c\", \"-\", \"+\", 2)", u"a-b+c"},
        {u"=Substitute(\"a-b\", \"-\", \"+\", 2)", u"a-b"},
        {u"=Substitute(\"aaa\", \"aa\", \"X\", 2)", u"aX"},  // occurrences overlap
        {u"=Substitute(\"abc\", \"\", \"-\", 2)", u"a-bc"},
        {u"=Replace(\"abc\", 10, 1, \"X\")", u"abcX"},
        {u"=Replace(\"abcdef\", 2, 3, \"X\")", u"aXef"},
        {u"=Replace(\"abcdef\", 2.9, 0, \"X\")", u"aXbcdef"},
        {u"=Replace(\"abc\", 2, 1e300, \"X\")", u"aX"},
        {u"=Replace(\"abc\", 1e300, 1e300, \"X\")", u"abcX"},
        {u"=Upper(\"abc\u0444\")", u"ABC\u0424"},
        {u"=Lower(\"ABC\u0424\")", u"abc\u0444"},
        {u"=Proper(\"hello-world  foo\")", u"Hello-world  Foo"},  // only white space starts a word
        {u"=Proper(\"1abc DEF\")", u"1Abc Def"},
        {u"=Char(65)", u"A"},
        {u"=Char(65.9)", u"A"},
        {u"=T(\"x\")", u"x"},
        {u"=T(1)", u""},
        {u"=\"a\"&Rept(\"\", 5)&\"b\"", u"ab"},
        {u"=Left(1.5, 2)", u"1."},  // a number is taken as its text
    };
    for (const auto& c : cases) EXPECT_EQ(Text(c.formula), c.want) << Utf16ToUtf8(c.formula);
}

TEST_F(TextFunctionTest, NumberResults) {
    const NumberCase cases[] = {
        // clang-format off
        {u"=Len(\"a\"\"b\")", 3}, {u"=Len(\"\")", 0},       {u"=Len(12.5)", 4},
        {u"=Find(\"b\", \"abcb\")", 2}, {u"=Find(\"b\", \"abcb\", 3)", 4}, {u"=Find(\"\", \"abc\", 2)", 2},
        {u"=Code(\"A\")", 65},    {u"=Value(\"12\")", 12},  {u"=N(TRUE)", 1},
        {u"=N(1/0)", 7},          {u"=N(\"5\")", 0},        {u"=N(5)", 5},
        // clang-format on
        {u"=Len(Rept(\"x\", 2000))", 999},
        {u"=Len(Rept(\"ab\", 600))", 998},
        {u"=Len(Rept(\"x\", 2000000000))", 999},
    };
    for (const auto& c : cases) EXPECT_EQ(Num(c.formula), c.want) << Utf16ToUtf8(c.formula);
    EXPECT_EQ(Bool(u"=Exact(\"a\", \"A\")"), 0);
    EXPECT_EQ(Bool(u"=Exact(\"a\", \"a\")"), 1);
}

TEST_F(TextFunctionTest, ErrorResults) {
    const ErrorCase cases[] = {
        {u"=Left(\"abc\", -1)", kValueErrValue},
        {u"=Right(\"abc\", -1)", kValueErrValue},
        {u"=Mid(\"abc\", 0, 1)", kValueErrValue},
        {u"=Mid(\"abc\", 1, -1)", kValueErrValue},
        {u"=Replace(\"abc\", 0.5, 1, \"x\")", kValueErrValue},
        {u"=Substitute(\"abc\", \"a\", \"b\", 0)", kValueErrValue},
        {u"=Rept(\"x\", -1)", kValueErrValue},
        {u"=Find(\"B\", \"abc\")", kValueErrValue},
        {u"=Find(\"a\", \"abc\", 0)", kValueErrValue},
        {u"=Find(\"a\", \"abc\", 4)", kValueErrValue},
        {u"=Code(\"\")", kValueErrValue},
        {u"=Char(0.5)", kValueErrValue},
        {u"=Value(\"abc\")", kValueErrValue},
        {u"=Len(1/0)", kValueErrDiv0},
        {u"=Upper(Na())", kValueErrNA},
    };
    for (const auto& c : cases) EXPECT_EQ(Err(c.formula), c.want) << Utf16ToUtf8(c.formula);
}

TEST_F(TextFunctionTest, TAndNDoNotFollowReferences) {
    Enter("A1", u"5");
    Enter("A2", u"word");
    EXPECT_EQ(Num(u"=N(A1)"), 0);
    EXPECT_EQ(Text(u"=T(A2)"), u"");
    EXPECT_EQ(Num(u"=Len(A2)"), 4);  // the others do
}

TEST_F(TextFunctionTest, TextsAreReleased) {
    // Every popped text goes back to the pool, on the error paths too.
    Enter("A1", u"some text");
    Enter("B1", u"e");
    Enter("B2", u"E");
    Recalc();
    const int32_t before = PoolDetachFreeList(CurrentSession().stringPool);
    PoolRebuildFreeList(CurrentSession().stringPool);
    for (const char16_t* f : {u"=Mid(A1, 2, 3)", u"=Mid(A1, 0, 3)", u"=Substitute(A1, B1, B2, 2)",
                              u"=Replace(A1, 0, 1, A1)", u"=Find(A1, A1, 99)", u"=Proper(A1)&Upper(B1)"}) {
        Eval(f);
        Enter("Z1", u"");
    }
    const int32_t after = PoolDetachFreeList(CurrentSession().stringPool);
    PoolRebuildFreeList(CurrentSession().stringPool);
    EXPECT_EQ(after, before);
}

}  // namespace
