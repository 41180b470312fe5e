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

// ---- References built at run time, Address, XLookup, Index's short form -----------

class ReferenceTest : public LookupTest {
protected:
    void SetUp() override {
        LookupTest::SetUp();
        FillTable();
        for (int r = 1; r <= 6; ++r)
            Enter(("E" + std::to_string(r)).c_str(), Utf8ToUtf16(std::to_string(r * 10)).c_str());
        Enter("F1", u"B3");
    }
};

TEST_F(ReferenceTest, IndirectAndOffset) {
    const NumberCase cases[] = {
        {u"=Indirect(\"A3\")", 30},
        {u"=Indirect(\"$a$3\")", 30},
        {u"=Sum(Indirect(\"E1:E\" & 3))", 60},
        {u"=Sum(Indirect(\"E:E\"))", 210},  // a whole column
        {u"=Sum(Indirect(\"3:3\"))", 60},   // a whole row: A3 and E3
        {u"=Indirect(\"R2C5\", FALSE)", 20},
        {u"=Indirect(\"R[1]C[-21]\", FALSE)", 20},  // from Z1: E2
        {u"=Indirect(\"Sheet1!E4\")", 40},
        {u"=Indirect(\"'Sheet1'!E4\")", 40},
        {u"=Sum(Offset(E1, 1, 0, 3, 1))", 90},
        {u"=Offset(E1, 2, 0)", 30},
        {u"=Sum(Offset(E1:E2, 4, 0))", 110},  // the reference's own size
        {u"=Rows(Offset(A1, 0, 0, 5, 2))", 5},
        {u"=Columns(Offset(A1, 0, 0, 5, 2))", 2},
        {u"=Index(E1:E6, 4)", 40},  // one column: the number is a row
        {u"=Index(E1:E6, Match(30, E1:E6, 0))", 30},
    };
    for (const auto& c : cases) EXPECT_EQ(Num(c.formula), c.want) << Utf16ToUtf8(c.formula);
    EXPECT_EQ(Text(u"=Indirect(F1)"), u"thirty");
    EXPECT_EQ(Text(u"=Index(A2:C2, 2)"), u"ten");  // one row: the number is a column
    const ErrorCase errors[] = {
        {u"=Indirect(\"XYZ1\")", kValueErrRef},      {u"=Indirect(\"A0\")", kValueErrRef},
        {u"=Indirect(\"Nosuch!A1\")", kValueErrRef}, {u"=Indirect(\"A1:\")", kValueErrRef},
        {u"=Indirect(\"IW1\")", kValueErrRef},       {u"=Indirect(\"R0C1\", FALSE)", kValueErrRef},
        {u"=Offset(A1, -1, 0)", kValueErrRef},       {u"=Offset(A1, 0, 0, 0, 1)", kValueErrRef},
        {u"=Offset(A1, 16384, 0)", kValueErrRef},    {u"=Offset(5, 1, 1)", kValueErrValue},
        {u"=Index(A2:C5, 2)", kValueErrRef},  // several rows and columns need both numbers
    };
    for (const auto& c : errors) EXPECT_EQ(Err(c.formula), c.want) << Utf16ToUtf8(c.formula);
}

TEST_F(ReferenceTest, Address) {
    const TextCase cases[] = {
        {u"=Address(2, 3)", u"$C$2"},
        {u"=Address(2, 3, 2)", u"C$2"},
        {u"=Address(2, 3, 3)", u"$C2"},
        {u"=Address(2, 3, 4)", u"C2"},
        {u"=Address(2, 3, 1, FALSE)", u"R2C3"},
        {u"=Address(2, 3, 4, FALSE)", u"R[2]C[3]"},
        {u"=Address(1, 27)", u"$AA$1"},
        {u"=Address(1048576, 16384)", u"$XFD$1048576"},
        {u"=Address(2, 3, 1, TRUE, \"Sheet2\")", u"Sheet2!$C$2"},
        {u"=Address(2, 3, 1, TRUE, \"My Sheet\")", u"'My Sheet'!$C$2"},
        {u"=Address(2, 3, 1, TRUE, \"It's\")", u"'It''s'!$C$2"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(c.formula), c.want) << Utf16ToUtf8(c.formula);
    EXPECT_EQ(Err(u"=Address(0, 1)"), kValueErrValue);
    EXPECT_EQ(Err(u"=Address(1, 1, 5)"), kValueErrValue);
}

TEST_F(ReferenceTest, XLookup) {
    Enter("G1", u"apple");
    Enter("G2", u"Banana");
    Enter("G3", u"cherry");
    const TextCase texts[] = {
        {u"=XLookup(30, E1:E6, G1:G6, \"-\")", u"cherry"},
        {u"=XLookup(35, E1:E6, G1:G6, \"none\")", u"none"},
        {u"=XLookup(\"b*\", G1:G3, G1:G3, \"-\", 2)", u"Banana"},  // wildcards, regardless of case
        {u"=XLookup(\"BANANA\", G1:G3, G1:G3)", u"Banana"},
        {u"=XLookup(15, E1:E6, G1:G6, \"-\", -1)", u"apple"},     // the next below
        {u"=XLookup(15, E1:E6, G1:G6, \"-\", 1)", u"Banana"},     // the next above
        {u"=XLookup(20, E1:E6, G1:G6, \"-\", 0, 2)", u"Banana"},  // halving
    };
    for (const auto& c : texts) EXPECT_EQ(Text(c.formula), c.want) << Utf16ToUtf8(c.formula);
    EXPECT_EQ(Num(u"=XLookup(60, E1:E6, E1:E6, 0, 0, -1)"), 60);
    EXPECT_EQ(Num(u"=Sum(XLookup(20, E1:E6, E1:G6))"), 20);  // a row of the return range: E2, the text of G2
    EXPECT_EQ(Num(u"=Columns(XLookup(20, E1:E6, E1:G6))"), 3);
    EXPECT_EQ(Err(u"=XLookup(35, E1:E6, G1:G6)"), kValueErrNA);
    EXPECT_EQ(Err(u"=XLookup(30, E1:E6, G1:G3)"), kValueErrValue);  // lengths differ
    EXPECT_EQ(Err(u"=XLookup(30, E1:F6, G1:G6)"), kValueErrValue);  // not one row or column
    EXPECT_EQ(Err(u"=XLookup(30, E1:E6, G1:G6, 0, 3)"), kValueErrValue);
    EXPECT_EQ(Err(u"=XLookup(1/0, E1:E6, G1:G6)"), kValueErrDiv0);
}

// A reference built at run time reaches formulas the chain's order does not
// know of; the recalculation learns of them and orders them first, in the
// same recalculation and in the next ones.
TEST_F(ReferenceTest, BuiltReferencesJoinTheRecalculationChain) {
    Enter("J1", u"=Indirect(\"J3\") + 1");  // before its precedent in the chain
    Enter("J2", u"=Sum(Offset(J3, 0, 0, 2, 1))");
    Enter("J3", u"=J5 * 2");
    Enter("J4", u"=J3 + 1");
    Enter("J5", u"5");
    Recalc();
    EXPECT_EQ(At("J1").Number(), 11);
    EXPECT_EQ(At("J2").Number(), 21);
    Enter("J5", u"7");
    Recalc();
    EXPECT_EQ(At("J1").Number(), 15);
    EXPECT_EQ(At("J2").Number(), 29);
    // A formula reading through another's built reference, two levels.
    Enter("K1", u"=Indirect(\"K2\") * 10");
    Enter("K2", u"=Indirect(\"J1\")");
    Recalc();
    EXPECT_EQ(At("K1").Number(), 150);
    // What a cell built is forgotten when the cell no longer builds.
    RecalcChain& chain = CurrentSession().chain;
    const size_t before = chain.dynamic.size();
    Enter("K2", u"3");
    RecalcOrder(CurrentSession());
    EXPECT_EQ(chain.dynamic.size(), before - 1);
    // A circle through built references ends.
    Enter("L1", u"=Indirect(\"L2\") + 1");
    Enter("L2", u"=Indirect(\"L1\") + 1");
    Recalc();
    EXPECT_EQ(At("L1").Type(), kValueNumber);
}

}  // namespace
