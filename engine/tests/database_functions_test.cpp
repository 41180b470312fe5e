// Database and conditional functions typed as formulas.
#include "formula_fixture.h"

namespace {

class DatabaseTest : public FormulaEvalTest {
protected:
    // The database A1:C6 with the titles Name, Age, Score.
    void FillDatabase() {
        const char16_t* rows[][3] = {
            {u"Name", u"Age", u"Score"}, {u"ann", u"30", u"5"}, {u"bob", u"40", u"7"},
            {u"cy", u"30", u"9"},        {u"dee", u"x", u"11"}, {u"eve", u"50", u"=1/0"},
        };
        const char* cells[] = {"A", "B", "C"};
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 3; ++c) {
                std::string cell = std::string(cells[c]) + std::to_string(r + 1);
                Enter(cell.c_str(), rows[r][c]);
            }
    }
};

TEST_F(DatabaseTest, CriteriaRowsCombineWithOrAndColumnsWithAnd) {
    FillDatabase();
    // E1:F3: Age = 30 and Score > 6, or Age 40 (with an empty Score condition).
    Enter("E1", u"Age");
    Enter("F1", u"Score");
    Enter("E2", u"30");
    Enter("F2", u">6");
    Enter("E3", u"40");
    const NumberCase cases[] = {
        {u"=Dsum(A1:C6, \"Score\", E1:F3)", 16}, {u"=Dsum(A1:C6, 3, E1:F3)", 16},
        {u"=Dcount(A1:C6, 3, E1:F3)", 2},        {u"=Daverage(A1:C6, 3, E1:F3)", 8},
        {u"=Dmin(A1:C6, \"score\", E1:F3)", 7},  {u"=Dmax(A1:C6, 3, E1:F3)", 9},
        {u"=Dproduct(A1:C6, 3, E1:F3)", 63},     {u"=Dcounta(A1:C6, 1, E1:F3)", 2},
        {u"=Dvar(A1:C6, 3, E1:F3)", 2},          {u"=Dvarp(A1:C6, 3, E1:F3)", 1},
        {u"=Dstdevp(A1:C6, 3, E1:F3)", 1},
    };
    for (const auto& c : cases) EXPECT_NEAR(Num(c.formula), c.want, 1e-12) << Utf16ToUtf8(c.formula);
}

TEST_F(DatabaseTest, TextCellsSatisfyGreaterThanANumber) {
    FillDatabase();
    Enter("E1", u"Age");
    Enter("E2", u">45");
    // dee's age "x" is a text, and every text orders after every number; eve's
    // score is an error, which ends the sum.
    EXPECT_EQ(Num(u"=Dcount(A1:C6, 3, E1:E2)"), 1);
    EXPECT_EQ(Num(u"=Dcounta(A1:C6, 3, E1:E2)"), 2);
    EXPECT_EQ(Err(u"=Dsum(A1:C6, 3, E1:E2)"), kValueErrDiv0);
    EXPECT_EQ(Err(u"=Dget(A1:C6, 1, E1:E2)"), kValueErrNum);  // two records
    Enter("E2", u">=50");
    EXPECT_EQ(Num(u"=Dcount(A1:C6, 2, E1:E2)"), 1);
}

TEST_F(DatabaseTest, CriteriaEdges) {
    FillDatabase();
    // A title only: no record matches.
    Enter("E1", u"Age");
    EXPECT_EQ(Num(u"=Dsum(A1:C6, 3, E1:E1)"), 0);
    EXPECT_EQ(Num(u"=Dcount(A1:C6, 3, E1:E1)"), 0);
    EXPECT_EQ(Err(u"=Daverage(A1:C6, 3, E1:E1)"), kValueErrDiv0);
    EXPECT_EQ(Err(u"=Dget(A1:C6, 3, E1:E1)"), kValueErrValue);
    EXPECT_EQ(Num(u"=Dproduct(A1:C6, 3, E1:E1)"), 1);
    // A title naming no column hides every criteria column to its right.
    Enter("E1", u"Nothing");
    Enter("F1", u"Age");
    Enter("F2", u"30");
    EXPECT_EQ(Num(u"=Dcount(A1:C6, 3, E1:F2)"), 0);
    EXPECT_EQ(Num(u"=Dcount(A1:C6, 3, F1:F2)"), 2);
    // Exactly one match.
    Enter("F2", u"40");
    EXPECT_EQ(Text(u"=Dget(A1:C6, \"Name\", F1:F2)"), u"bob");
}

TEST_F(DatabaseTest, FieldByNumberOrByTitle) {
    FillDatabase();
    Enter("E1", u"Name");
    Enter("E2", u"bob");
    Enter("G1", u"2");  // a number in a cell is taken as a title "2"
    Enter("H1", u"Age");
    EXPECT_EQ(Num(u"=Dsum(A1:C6, 2, E1:E2)"), 40);
    EXPECT_EQ(Num(u"=Dsum(A1:C6, H1, E1:E2)"), 40);
    EXPECT_EQ(Err(u"=Dsum(A1:C6, G1, E1:E2)"), kValueErrValue);
    EXPECT_EQ(Err(u"=Dsum(A1:C6, \"Weight\", E1:E2)"), kValueErrValue);
    EXPECT_EQ(Num(u"=Dsum(A1:C6, 9, E1:E2)"), 0);  // a column off the database: empty cells
    EXPECT_EQ(Num(u"=Dsum(A1:C6, 1e10, E1:E2)"), 0);
    EXPECT_EQ(Err(u"=Dsum(A1:C6, 1/0, E1:E2)"), kValueErrDiv0);
    EXPECT_EQ(Err(u"=Dsum(5, 2, E1:E2)"), kValueErrValue);
    EXPECT_EQ(Err(u"=Dsum(A1:C6, 2, 5)"), kValueErrValue);
}

TEST_F(DatabaseTest, SumifAndCountif) {
    Enter("A1", u"5");
    Enter("A2", u"7");
    Enter("A3", u"'9");  // a text
    Enter("A4", u"apple");
    Enter("A5", u"Apple");
    Enter("B1", u"1");
    Enter("B2", u"2");
    Enter("B3", u"4");
    Enter("B4", u"8");
    Enter("B5", u"16");
    Enter("C1", u"7");
    const NumberCase cases[] = {
        {u"=Sumif(A1:A10, \">5\", B1:B10)", 2},  // the text 9 does not take part
        {u"=Countif(A1:A10, \">5\")", 1},
        {u"=Countif(A1:A10, \">=5\")", 2},
        {u"=Countif(A1:A10, \"<>5\")", 1},
        {u"=Countif(A1:A10, \"apple\")", 1},  // texts case-sensitively
        {u"=Countif(A1:A10, \"9\")", 1},      // the text itself
        {u"=Countif(A1:A10, 9)", 0},
        {u"=Countif(A1:A10, C1)", 1},
        {u"=Sumif(A1:A10, C1, B1:B2)", 2},  // the sum range's own size does not matter
        {u"=Sumif(B1:B5, \">3\")", 28},
        {u"=Countif(A1:A10, D1)", 5},  // an empty criterion counts the empty cells
        {u"=Countif(D1:D16384, D1)", 16384},
        {u"=Countif(A1:A10, \">\")", 0},
        {u"=Countif(A1:A10, \">=apple\")", 1},
        {u"=Countif(A1:A10, \"==5\")", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Num(c.formula), c.want) << Utf16ToUtf8(c.formula);
    Enter("B2", u"=1/0");
    EXPECT_EQ(Err(u"=Sumif(A1:A10, \">5\", B1:B10)"), kValueErrDiv0);
    EXPECT_EQ(Err(u"=Sumif(5, \">5\")"), kValueErrValue);
    EXPECT_EQ(Num(u"=Countif(A1:A10, 1/0)"), 0);  // no error cell; a matched error is not counted
}

}  // namespace
