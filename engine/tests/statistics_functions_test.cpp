// Order statistics and regression typed as formulas: Median, Mode, Large,
// Small, Rank, Rank.Eq, Percentile, Quartile, Slope, and MRound.
#include "formula_fixture.h"

namespace {

class StatisticsTest : public FormulaEvalTest {
protected:
    void SetUp() override {
        FormulaEvalTest::SetUp();
        // A1:A8 10..80 with a text among them; B: 5 3 5 1 3 5 and the text 5.
        const char* a[] = {"10", "20", "30", "forty", "50", "60", "70", "80"};
        const char* b[] = {"5", "3", "5", "1", "3", "5", "'5"};
        for (int i = 0; i < 8; ++i) Enter(("A" + std::to_string(i + 1)).c_str(), Utf8ToUtf16(a[i]).c_str());
        for (int i = 0; i < 7; ++i) Enter(("B" + std::to_string(i + 1)).c_str(), Utf8ToUtf16(b[i]).c_str());
        Enter("C1", u"=1/0");
        Enter("D1", u"1/1/2013");
        Enter("D2", u"1/3/2013");
    }
};

TEST_F(StatisticsTest, Results) {
    const NumberCase cases[] = {
        {u"=Median(A1:A8)", 50},        {u"=Median(1, 2, 3, 4)", 2.5},
        {u"=Median(B1:B7)", 4},         {u"=Mode(B1:B7)", 5},
        {u"=Mode(1, 2, 2, 1)", 1},  // of equally frequent ones the first met
        {u"=Large(A1:A8, 1)", 80},      {u"=Large(A1:A8, 3)", 60},
        {u"=Large(A1:A8, 2.2)", 60},    {u"=Small(A1:A8, 2)", 20},
        {u"=Small(B1:B7, 3)", 3},       {u"=Rank(20, A1:A8)", 6},
        {u"=Rank(20, A1:A8, 1)", 2},    {u"=Rank(5, B1:B7)", 1},  // equal ones share the best place
        {u"=Rank.Eq(3, B1:B7, 1)", 2},  {u"=Percentile(A1:A8, 0.3)", 28},
        {u"=Percentile(A1:A8, 0)", 10}, {u"=Percentile(A1:A8, 1)", 80},
        {u"=Quartile(A1:A8, 1)", 25},   {u"=Quartile(A1:A8, 2)", 50},
        {u"=Quartile(A1:A8, 3.9)", 65}, {u"=MRound(10, 3)", 9},
        {u"=MRound(-10, -3)", -9},      {u"=MRound(7.5, 5)", 10},
        {u"=MRound(5, 0)", 0},          {u"=Slope(A1:A3, B2:B4)", -2.5},
        {u"=Slope(A1:A8, A1:A8)", 1},  // the pair with a text left out
    };
    for (const auto& c : cases) EXPECT_NEAR(Num(c.formula), c.want, 1e-12) << Utf16ToUtf8(c.formula);
    // 1.3 / 0.2 stands for 6.5, though the double falls just short of it.
    EXPECT_NEAR(Num(u"=MRound(1.3, 0.2)"), 1.4, 1e-15);
    // Dates stay dates.
    EXPECT_EQ(Eval(u"=Median(D1:D2)").Type(), kValueDate);
    EXPECT_EQ(Eval(u"=Large(D1:D2, 1)").Type(), kValueDate);
    const ErrorCase errors[] = {
        {u"=Median(E1:E5)", kValueErrNum},
        {u"=Median(A1, C1)", kValueErrDiv0},
        {u"=Mode(1, 2, 3)", kValueErrNA},
        {u"=Large(A1:A8, 0)", kValueErrNum},
        {u"=Large(A1:A8, 8)", kValueErrNum},
        {u"=Small(C1, 1)", kValueErrDiv0},
        {u"=Rank(25, A1:A8)", kValueErrNA},
        {u"=Rank(20, 20)", kValueErrValue},
        {u"=Percentile(A1:A8, 1.5)", kValueErrNum},
        {u"=Quartile(A1:A8, 5)", kValueErrNum},
        {u"=MRound(10, -3)", kValueErrNum},
        {u"=Slope(A1:A3, B1:B2)", kValueErrNA},  // lists of different lengths
    };
    for (const auto& c : errors) EXPECT_EQ(Err(c.formula), c.want) << Utf16ToUtf8(c.formula);
    EXPECT_EQ(Err(u"=Slope(A1:A2, B1:B1)"), kValueErrNA);
    EXPECT_EQ(Err(u"=Slope(A1:A3, B1:B1)"), kValueErrNA);
    EXPECT_EQ(Err(u"=Slope(A5:A6, B1:B3)"), kValueErrNA);
    EXPECT_EQ(Err(u"=Slope(A1:A2, E1:E2)"), kValueErrDiv0);  // no pairs
}

// Each costs its numbers: a median over a whole column of 16384 cells is a
// selection, not a sort per number.
TEST_F(StatisticsTest, WholeColumns) {
    for (int r = 1; r <= 16384; ++r) Enter(("F" + std::to_string(r)).c_str(), Utf8ToUtf16(std::to_string(r)).c_str());
    EXPECT_EQ(Num(u"=Median(F1:F16384)"), 8192.5);
    EXPECT_EQ(Num(u"=Large(F1:F16384, 100)"), 16285);
    EXPECT_EQ(Num(u"=Rank(100, F1:F16384, 1)"), 100);
    EXPECT_EQ(Num(u"=Percentile(F1:F16384, 0.25)"), 4096.75);
}

}  // namespace
