// Lookup and reference functions typed as formulas.
#include "formula_fixture.h"

namespace {

class LookupTest : public FormulaEvalTest {
protected:
    // A2:C5: keys 10, 30, 20, "b" in column A, values in B and C.
    void FillTable() {
        Enter("A2", u"10");
        Enter("A3", u"30");
        Enter("A4", u"20");
        Enter("A5", u"B");
        Enter("B2", u"ten");
        Enter("B3", u"thirty");
        Enter("B4", u"twenty");
        Enter("B5", u"bee");
        Enter("C3", u"=B3&\"!\"");
    }
};

TEST_F(LookupTest, VLookupAndHLookup) {
    FillTable();
    const TextCase texts[] = {
        {u"=VLookup(20, A2:C5, 2)", u"twenty"},
        {u"=VLookup(25, A2:C5, 2)", u"twenty"},         // the last lower key of an unsorted column
        {u"=VLookup(\"b\", A2:C5, 2, FALSE)", u"bee"},  // texts regardless of case
        {u"=VLookup(30, A2:C5, 3)", u"thirty!"},        // a formula's result
        {u"=HLookup(\"ten\", B2:C3, 2)", u"thirty"},
    };
    for (const auto& c : texts) EXPECT_EQ(Text(c.formula), c.want) << Utf16ToUtf8(c.formula);
    const ErrorCase errors[] = {
        {u"=VLookup(25, A2:C5, 2, FALSE)", kValueErrNA},
        {u"=VLookup(5, A2:C5, 2)", kValueErrNA},
        {u"=VLookup(20, A2:C5, 0)", kValueErrValue},
        {u"=VLookup(20, A2:C5, 4)", kValueErrRef},
        {u"=VLookup(20, 5, 2)", kValueErrRef},
        {u"=HLookup(\"ten\", B2:C3, 3)", kValueErrRef},
        {u"=VLookup(20, Sheet1:Sheet2!A2:C5, 2)", kValueErrRef},
    };
    for (const auto& c : errors) EXPECT_EQ(Err(c.formula), c.want) << Utf16ToUtf8(c.formula);
    EXPECT_TRUE(Eval(u"=VLookup(30, A2:C5, 3)").Type() == kValueText);
    EXPECT_TRUE(Eval(u"=VLookup(20, A2:C5, 3)").IsEmpty());  // C4 was never stored
}

TEST_F(LookupTest, Match) {
    Enter("E1", u"1");
    Enter("E2", u"3");
    Enter("E3", u"5");
    Enter("F1", u"7");
    Enter("G1", u"5");
    Enter("G2", u"3");
    Enter("G3", u"1");
    const NumberCase numbers[] = {
        {u"=Match(3, E1:E3)", 2},     {u"=Match(4, E1:E3)", 2},
        {u"=Match(9, E1:E3)", 3},     {u"=Match(5, E1:E3, 0)", 3},
        {u"=Match(4, G1:G3, -1)", 1}, {u"=Match(7, E1:F3)", 2},
        {u"=Match(3, G1:G3, -1)", 2}, {u"=Match(0, G1:G3, -1)", 3},
        {u"=Match(7, E1:F3, 0)", 2},  // row by row: E1, F1, ...
    };
    for (const auto& c : numbers) EXPECT_EQ(Num(c.formula), c.want) << Utf16ToUtf8(c.formula);
    const ErrorCase errors[] = {
        {u"=Match(0, E1:E3)", kValueErrNA},
        {u"=Match(4, E1:E3, 0)", kValueErrNA},
        {u"=Match(1, 5)", kValueErrRef},
        {u"=Match(4, E1:E3, -1)", kValueErrNA},  // ascending cells: stops at once
    };
    for (const auto& c : errors) EXPECT_EQ(Err(c.formula), c.want) << Utf16ToUtf8(c.formula);
}

TEST_F(LookupTest, NumbersOrderBeforeDates) {
    // A number far above a date's serial still orders before every date.
    Enter("E1", u"1/1/2000");  // serial 36526
    Enter("E2", u"1/1/2001");
    Enter("F1", u"first");
    Enter("F2", u"second");
    EXPECT_EQ(Err(u"=VLookup(99999, E1:F2, 2)"), kValueErrNA);
    EXPECT_EQ(Text(u"=VLookup(E2+1, E1:F2, 2)"), u"second");  // a date looks up dates
    EXPECT_EQ(Err(u"=Match(99999, E1:E2, 0)"), kValueErrNA);
}

TEST_F(LookupTest, MatchOverWholeColumns) {
    Enter("E1", u"1");
    Enter("E2", u"3");
    EXPECT_EQ(Num(u"=Match(2, E1:E16384)"), 1);
    EXPECT_EQ(Num(u"=Match(9, E1:E16384)"), 2);  // the first empty cell stops it
    EXPECT_EQ(Num(u"=Match(0, E1:E16384, -1)"), 16384);
}

TEST_F(LookupTest, IndexGivesAReference) {
    Enter("C2", u"42");
    EXPECT_EQ(Num(u"=Index(A1:C3, 2, 3)"), 42);
    EXPECT_EQ(Num(u"=Sum(Index(A1:C3, 2, 3))"), 42);
    EXPECT_EQ(Bool(u"=IsRef(Index(A1:C3, 2, 3))"), 1);
    const ErrorCase errors[] = {
        {u"=Index(A1:C3, 2, 3, 2)", kValueErrNA}, {u"=Index(A1:C3, 4, 1)", kValueErrRef},
        {u"=Index(A1:C3, 1, 0)", kValueErrRef},   {u"=Index(A1:C3, 1e10, 1)", kValueErrRef},
        {u"=Index(5, 1, 1)", kValueErrRef},
    };
    for (const auto& c : errors) EXPECT_EQ(Err(c.formula), c.want) << Utf16ToUtf8(c.formula);
}

TEST_F(LookupTest, RowsColumnsRowColumn) {
    const NumberCase cases[] = {
        {u"=Rows(A1:C3)", 3}, {u"=Columns(A1:C5)", 3}, {u"=Column(C2:D4)", 3},
        {u"=Row(C2:D4)", 2},  {u"=Row(Sheet2!B7)", 7}, {u"=Columns(A1:A16384)", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(Num(c.formula), c.want) << Utf16ToUtf8(c.formula);
    EXPECT_EQ(Err(u"=Rows(5)"), kValueErrValue);
    EXPECT_EQ(Err(u"=Row(5)"), kValueErrRef);
    EXPECT_EQ(Err(u"=Column(1/0)"), kValueErrRef);
    Enter("B5", u"=Row()");
    Enter("D5", u"=Column()");
    Recalc();
    EXPECT_EQ(At("B5").Number(), 5);
    EXPECT_EQ(At("D5").Number(), 4);
}

}  // namespace
