// Text functions typed as formulas.
#include "formula_fixture.h"
#include "engine/model/session.h"

namespace {

using TextFunctionTest = FormulaEvalTest;

// Each row pairs a formula with the text it must yield. Counts that run past the text clamp
// instead of failing: Left("ab", 5) gives "ab", Mid from 5 of "abc" gives "", and Replace from 10
// appends "X". Left with no count takes one unit. Substitute("aaa", "aa", "X", 2) finds its second
// match at the middle "a", so it gives "a" + "X". An empty old text with instance 2 puts "-" after
// the first unit.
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
    // The formula goes into the failure message as UTF-8, so a failed row can be told apart from
    // the others.
    for (const auto& c : cases) EXPECT_EQ(Text(c.formula), c.want) << Utf16ToUtf8(c.formula);
}

TEST_F(TextFunctionTest, NumberResults) {
    // Len counts units after quoting is read, so the doubled quote in "a""b" is one unit and the
    // result is 3. Len(12.5) counts the four units of "12.5". Find with an empty needle returns
    // its start, 2. The last three rows show that Rept keeps at most 999 units and only whole
    // copies: 2000 x's give 999, and 600 copies of "ab" give 998, that is 499 copies, since a
    // 500th would reach 1000. A count of two billion also stops at 999 and raises no error.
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
    // Exact compares case by case, so "a" and "A" differ. The result is read as 0 or 1.
    EXPECT_EQ(Bool(u"=Exact(\"a\", \"A\")"), 0);
    EXPECT_EQ(Bool(u"=Exact(\"a\", \"a\")"), 1);
}

TEST_F(TextFunctionTest, ErrorResults) {
    // A start below 1 fails after truncation: Replace from 0.5 and Char(0.5) both truncate to 0,
    // while 2.9 and 65.9 above truncate to 2 and 65. Find is case-sensitive, and a start of 4 on a
    // three-unit text fails. An error passed in as an argument comes back unchanged, as with
    // Len(1/0) and Upper(Na()).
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
    // N and T take a reference as neither a number nor a text, so N(A1) is 0 although A1 holds 5,
    // and T(A2) is empty although A2 holds a word.
    EXPECT_EQ(Num(u"=N(A1)"), 0);
    EXPECT_EQ(Text(u"=T(A2)"), u"");
    EXPECT_EQ(Num(u"=Len(A2)"), 4);  // the others do
}

TEST_F(TextFunctionTest, TextsAreReleased) {
    // Every popped text goes back to the pool, on the error paths too.
    Enter("A1", u"some text");
    Enter("B1", u"e");
    Enter("B2", u"E");
    // Recalc first, so the evaluations below are the only work between the two readings.
    Recalc();
    // PoolDetachFreeList is read once here and once after the loop. Each reading is followed by
    // PoolRebuildFreeList, and the test needs the two readings to be equal.
    const int32_t before = PoolDetachFreeList(CurrentSession().stringPool);
    PoolRebuildFreeList(CurrentSession().stringPool);
    // Mid from 0, Replace from 0 and Find from 99 each end in kValueErrValue after their text
    // arguments have been read, so those texts must be returned on the error path. Substitute
    // swaps the second "e" of "some text" with "E". The last formula joins two text results.
    for (const char16_t* f : {u"=Mid(A1, 2, 3)", u"=Mid(A1, 0, 3)", u"=Substitute(A1, B1, B2, 2)",
                              u"=Replace(A1, 0, 1, A1)", u"=Find(A1, A1, 99)", u"=Proper(A1)&Upper(B1)"}) {
        Eval(f);
        Enter("Z1", u"");
    }
    const int32_t after = PoolDetachFreeList(CurrentSession().stringPool);
    PoolRebuildFreeList(CurrentSession().stringPool);
    EXPECT_EQ(after, before);
}

// ---- Functions added for today's workbooks ----------------------------------------

TEST_F(TextFunctionTest, JoiningAndTrimming) {
    // A4 is left empty, so the ranges ending at A4 take in one blank cell. A5 holds a division
    // error that the error rows feed to each join.
    Enter("A1", u"1");
    Enter("A2", u"2.5");
    Enter("A3", u"apple");
    Enter("A5", u"=1/0");
    Enter("B1", u"TRUE");
    // Concat(A1:B2) reads A1, B1, A2, B2 in turn, which gives "1" + "true" + "2.5" + "" =
    // "1true2.5". Trim collapses each inner run of blanks to one and drops blanks at both ends.
    const TextCase cases[] = {
        {u"=Concatenate(\"a\", A1, \"b\")", u"a1b"},
        {u"=Concatenate(A2, B1)", u"2.5true"},  // each as & writes it
        {u"=Concat(A1:A3)", u"12.5apple"},
        {u"=Concat(A1:B2)", u"1true2.5"},  // row by row
        {u"=TextJoin(\"-\", TRUE, A1:A4)", u"1-2.5-apple"},
        {u"=TextJoin(\"-\", FALSE, A1:A4)", u"1-2.5-apple-"},  // the empty cell kept
        {u"=TextJoin(\", \", TRUE, \"a\", \"\", \"b\")", u"a, b"},
        {u"=Trim(\"  a   b  \")", u"a b"},
        {u"=Trim(\"\")", u""},
        {u"=Trim(\"a\tb\")", u"a\tb"},  // only blanks
    };
    for (const auto& c : cases) EXPECT_EQ(Text(c.formula), c.want) << Utf16ToUtf8(c.formula);
    // An error anywhere in the arguments or in a range becomes the result. A text that is not a
    // boolean, given as TextJoin's second argument, gives kValueErrValue.
    const ErrorCase errors[] = {
        {u"=Concatenate(A5, \"x\")", kValueErrDiv0},
        {u"=Concat(A1:A5)", kValueErrDiv0},
        {u"=TextJoin(\"-\", \"maybe\", A1)", kValueErrValue},
        {u"=TextJoin(\"-\", TRUE, A5)", kValueErrDiv0},
    };
    for (const auto& c : errors) EXPECT_EQ(Err(c.formula), c.want) << Utf16ToUtf8(c.formula);
    // Past the 32767 units Excel's texts hold: 40 cells of 990.
    for (int r = 1; r <= 40; ++r) Enter(("F" + std::to_string(r)).c_str(), u"=Rept(\"abcdefghij\", 99)");
    // 40 × 990 = 39600 units, which is over the limit, so both joins fail. Each cell holds 99
    // copies of a ten-unit text, 990 units, which is under the 999-unit Rept cap.
    EXPECT_EQ(Err(u"=Concat(F1:F40)"), kValueErrValue);
    EXPECT_EQ(Err(u"=TextJoin(\"\", TRUE, F1:F40)"), kValueErrValue);
    // 33 × 990 = 32670 units still fits, so the full join is kept.
    EXPECT_EQ(Num(u"=Len(Concat(F1:F33))"), 33 * 990);
}

TEST_F(TextFunctionTest, TextFormatsWithTheNumberFormats) {
    // "6/9/2013" is read month first, since the yyyy-mm-dd row expects 2013-06-09. The number
    // 41434 shows as the same day. "#,##0.00" rounds 1234.567 to 1234.57 and groups thousands.
    // 0.25 of a day shows as 6:00, and A1 + 0.5 adds noon.
    Enter("A1", u"6/9/2013");
    const TextCase cases[] = {
        {u"=Text(1234.567, \"#,##0.00\")", u"1,234.57"},
        {u"=Text(0.5, \"0%\")", u"50%"},
        {u"=Text(-1234.56, \"0.0\")", u"-1234.6"},
        {u"=Text(A1, \"yyyy-mm-dd\")", u"2013-06-09"},
        {u"=Text(A1, \"ee-mm-dd\")", u"2013-06-09"},       // Excel's e: the year
        {u"=Text(41434, \"dd/mm/yyyy\")", u"09/06/2013"},  // a number shown as a date
        {u"=Text(0.25, \"h:mm\")", u"6:00"},
        {u"=Text(A1 + 0.5, \"yyyy-mm-dd hh:mm:ss\")", u"2013-06-09 12:00:00"},  // one blank between
        {u"=Text(\"12\", \"0.00\")", u"12.00"},                                 // a text that reads as a number
        {u"=Text(\"abc\", \"0.00\")", u"abc"},                                  // any other text as it is
        {u"=Text(1234.5, \"@\")", u"1234.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(c.formula), c.want) << Utf16ToUtf8(c.formula);
    // An error given as the value comes back as the result instead of being formatted.
    EXPECT_EQ(Err(u"=Text(1/0, \"0\")"), kValueErrDiv0);
}

TEST_F(TextFunctionTest, NumberValue) {
    // The second and third arguments set the decimal and group marks: "1.234,5" with "," and "."
    // gives 1234.5. Without them, "." is the decimal mark and "," groups. Each percent sign
    // divides by 100, so "50%%" gives 0.005. An empty text gives 0.
    const NumberCase cases[] = {
        {u"=NumberValue(\"1.234,5\", \",\", \".\")", 1234.5},
        {u"=NumberValue(\"1,234.5\")", 1234.5},
        {u"=NumberValue(\" 1 234.5 \")", 1234.5},  // blanks anywhere
        {u"=NumberValue(\"3.5%\")", 0.035},
        {u"=NumberValue(\"50%%\")", 0.005},
        {u"=NumberValue(\"-1e3\")", -1000},
        {u"=NumberValue(\"\")", 0},
        {u"=NumberValue(\"1,5\")", 15},  // a group mark before the decimal is left out
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(Num(c.formula), c.want) << Utf16ToUtf8(c.formula);
    const ErrorCase errors[] = {
        {u"=NumberValue(\"abc\")", kValueErrValue},
        {u"=NumberValue(\"1.5.5\")", kValueErrValue},
        {u"=NumberValue(\"1.5,5\")", kValueErrValue},  // a group mark after the decimal
        {u"=NumberValue(\"1,5\", \",\", \",\")", kValueErrValue},
        {u"=NumberValue(\"1e\")", kValueErrValue},
        {u"=NumberValue(\"-\")", kValueErrValue},
    };
    for (const auto& c : errors) EXPECT_EQ(Err(c.formula), c.want) << Utf16ToUtf8(c.formula);
}

// Russian conventions: "," decimal, ";" between arguments, a no-break space
// between groups. Text, NumberValue and the joins write and read numbers so.
TEST_F(TextFunctionTest, InTheRussianLocale) {
    // The marks are written into the object TheLocale returns, so every formula evaluated
    // afterwards uses them. With ";" between arguments, 1234,567 is one number, and the result
    // groups with a no-break space and uses "," for decimals.
    LocaleInfo& locale = TheLocale();
    locale.decimalSeparator = u',';
    locale.listSeparator = u';';
    locale.thousandsSeparator = u'\u00a0';
    EXPECT_EQ(Text(u"=Text(1234,567; \"#,##0.00\")"), u"1\u00a0234,57");
    EXPECT_EQ(Text(u"=Concatenate(1,5; \"x\")"), u"1,5x");
    EXPECT_EQ(Text(u"=TextJoin(\"; \"; TRUE; 1,5; 2)"), u"1,5; 2");
    EXPECT_DOUBLE_EQ(Num(u"=NumberValue(\"1\u00a0234,5\")"), 1234.5);
    // A decimal mark given as an argument overrides the locale's comma for that call.
    EXPECT_DOUBLE_EQ(Num(u"=NumberValue(\"1.5\"; \".\")"), 1.5);
}

}  // namespace
