// Financial functions typed as formulas: the annuity family, cash flows and
// depreciation.
#include <cmath>

#include "formula_fixture.h"

namespace {

using FinancialTest = FormulaEvalTest;

TEST_F(FinancialTest, AnnuityResults) {
    const NumberCase cases[] = {
        {u"=Pmt(0, 10, 1000)", -100},
        {u"=Fv(0.1, 1, 0, -100)", 110},
        {u"=Nper(0, -100, 1000)", 10},
        {u"=Pv(0.1, 3, -100)", 248.68519909842224},
        {u"=Pv(0, 3, -100, 50)", 250},
        {u"=Fv(0.1, 2, -100, 0, 1)", 231},
        {u"=Fv(0.1, 2, -100, 0, 7)", 231},  // any type but 0 means the start
        {u"=Pmt(0.1, 3, 1000)", -402.11480362537765},
        {u"=Nper(0.1, -402.11480362537765, 1000)", 3},
        {u"=IPmt(0.1, 1, 3, 1000)", -100},
        {u"=Rate(3, -402.11480362537765, 1000)", 0.1},
        {u"=Rate(3, -402.11480362537765, 1000, 0, 0, 0.5)", 0.1},
    };
    for (const auto& c : cases) EXPECT_NEAR(Num(c.formula), c.want, 1e-9) << Utf16ToUtf8(c.formula);
}

TEST_F(FinancialTest, InterestAndPrincipalPartsAddUp) {
    // Payments at the end: each period's parts make the payment.
    for (int per = 1; per <= 3; ++per) {
        std::u16string i = u"=IPmt(0.1, " + Utf8ToUtf16(std::to_string(per)) + u", 3, 1000)";
        std::u16string p = u"=PPmt(0.1, " + Utf8ToUtf16(std::to_string(per)) + u", 3, 1000)";
        EXPECT_NEAR(Num(i.c_str()) + Num(p.c_str()), Num(u"=Pmt(0.1, 3, 1000)"), 1e-9);
    }
    // Payments at the start: the first carries no interest, and the
    // principal parts repay exactly the loan.
    const NumberCase atStart[] = {
        {u"=IPmt(0.1, 1, 3, 1000, 0, 1)", 0},
        {u"=IPmt(0.1, 2, 3, 1000, 0, 1)", -63.4441087613293},
        {u"=IPmt(0.1, 3, 3, 1000, 0, 1)", -33.2326283987915},
    };
    for (const auto& c : atStart) EXPECT_NEAR(Num(c.formula), c.want, 1e-10) << Utf16ToUtf8(c.formula);
    EXPECT_NEAR(Num(u"=PPmt(0.1, 1, 3, 1000, 0, 1) + PPmt(0.1, 2, 3, 1000, 0, 1) + PPmt(0.1, 3, 3, 1000, 0, 1)"), -1000,
                1e-9);
}

TEST_F(FinancialTest, ErrorResults) {
    const ErrorCase cases[] = {
        {u"=Rate(10, 100, 1000)", kValueErrNum},  // no real solution
        {u"=Npv(-1, 100)", kValueErrDiv0},
        {u"=Npv(0.1, 1/0, 5)", kValueErrDiv0},
        {u"=Pmt(\"x\", 10, 1000)", kValueErrValue},
        {u"=Syd(1000, 100, 5, 6)", kValueErrNum},
        {u"=Syd(1000, -1, 5, 1)", kValueErrNum},
        {u"=Sln(1000, 100, 0)", kValueErrDiv0},
        {u"=Ddb(1000, 100, 2, 3)", kValueErrNum},
        {u"=Ddb(1000, 100, 5, 0)", kValueErrNum},
        {u"=Ddb(1000, 100, 5, 1, 0)", kValueErrNum},
        {u"=Pmt(0, 0, 1000)", kValueErrNum},  // -1000/0, not finite once stored
    };
    for (const auto& c : cases) EXPECT_EQ(Err(c.formula), c.want) << Utf16ToUtf8(c.formula);
}

TEST_F(FinancialTest, NpvTakesNumbersInFormulaOrder) {
    Enter("A1", u"300");
    Enter("A2", u"1/1/2000");  // a date is skipped
    Enter("A3", u"400");
    Enter("A4", u"text");
    const double want = -1000 / 1.1 + 300 / 1.21 + 400 / 1.331 + 500 / 1.4641;
    EXPECT_NEAR(Num(u"=Npv(0.1, -1000, A1:A4, 500)"), want, 1e-9);
    EXPECT_NEAR(Num(u"=Npv(\"0.1\", -1000, A1:A4, 500)"), want, 1e-9);
    Enter("B1", u"=1/0");
    EXPECT_EQ(Err(u"=Npv(0.1, A1:B1)"), kValueErrDiv0);
}

TEST_F(FinancialTest, IrrTakesAtMost99CashFlows) {
    Enter("A1", u"-1000");
    Enter("A2", u"300");
    Enter("A3", u"400");
    Enter("A4", u"500");
    const double r = Num(u"=Irr(A1:A4)");
    EXPECT_NEAR(-1000 + 300 / (1 + r) + 400 / std::pow(1 + r, 2) + 500 / std::pow(1 + r, 3), 0, 1e-6);
    EXPECT_NEAR(Num(u"=Irr(A1:A4, -1)"), r, 1e-9);  // a guess of -1 starts at -1.1

    for (int row = 0; row < 99; ++row) PutNumber(3, row, row == 0 ? -1000 : 100);
    EXPECT_GT(Num(u"=Irr(D1:D100)"), 0);
    PutNumber(3, 99, 100);
    EXPECT_EQ(Err(u"=Irr(D1:D100)"), kValueErrNum);
    EXPECT_EQ(Err(u"=Irr(5)"), kValueErrNum);
}

TEST_F(FinancialTest, Depreciation) {
    const NumberCase cases[] = {
        {u"=Syd(1000, 100, 5, 0)", 360},
        {u"=Syd(1000, 100, 5, 1)", 300},
        {u"=Sln(1000, 100, 5)", 180},
        {u"=Ddb(2400, 300, 10, 1)", 480},
        {u"=Ddb(2400, 300, 10, 2)", 384},
        {u"=Ddb(2400, 300, 10, 2.5)", 384},  // a fractional period counts its whole part
        {u"=Ddb(2400, 300, 10, 10)", 22.122547200000012},
        {u"=Ddb(1000, 900, 5, 2)", 0},  // salvage reached in the first period
        {u"=Ddb(100, 500, 5, 1)", 0},   // cost below salvage
        {u"=Ddb(1000, 0, 10, 3, 1.5)", 108.375},
    };
    for (const auto& c : cases) EXPECT_NEAR(Num(c.formula), c.want, 1e-9) << Utf16ToUtf8(c.formula);
}

TEST_F(FinancialTest, DdbOverVeryManyPeriodsAnswersAtOnce) {
    // The declining balance of 1e12 periods: 1000 (1 - 2e-12)^(1e12 - 1) is
    // about 1000 / e^2, and its share this period 2e-12 of that.
    EXPECT_NEAR(Num(u"=Ddb(1000, 0, 1e12, 1e12)") / (1000 * std::exp(-2.0) * 2e-12), 1, 1e-6);
    // Past the walked periods the closed form agrees with walking.
    double book = 1000, dep = 0;
    for (int i = 1; i <= 1500; ++i) {
        dep = book * 2 / 5000;
        book -= dep;
    }
    EXPECT_NEAR(Num(u"=Ddb(1000, 0, 5000, 1500)") / dep, 1, 1e-12);
    // Once the book stands at salvage, later periods depreciate nothing.
    EXPECT_EQ(Num(u"=Ddb(1000, 999, 1e9, 1e9)"), 0);
}

}  // namespace
