// Math, aggregate and logical functions, called through op 2 as compiled
// formulas call them.
#include <cmath>
#include <initializer_list>

#include "engine/formula/functable.h"
#include "engine/formula/functions/functions.h"
#include "eval_fixture.h"

namespace {

// Function ids passed to Program::Call; only the ids these tests call are named.
enum : int {
    // clang-format off
    kAbs = 0, kCount = 1, kCountA = 2, kSum = 3, kProduct = 4, kAverage = 5, kMax = 6, kMin = 7,
    kPi = 14, kLn = 15, kSign = 17, kAnd = 18, kOr = 19, kNot = 20, kCeiling = 21, kInt = 24, kRound = 25,
    kVar = 33, kVarP = 34, kStdev = 35, kStdevP = 36, kIf = 37, kLog = 61, kFloor = 62, kTrunc = 63,
    kAsinh = 64, kAcosh = 65, kAtanh = 66, kFact = 67, kPermut = 68, kCombin = 69, kRand = 82, kAtan2 = 83,
    kRoundUp = 85, kRoundDown = 86, kEven = 87, kOdd = 88, kMod = 89, kPower = 102, kCountblank = 103,
    // clang-format on
};

class MathTest : public EvalTest {
protected:
    // Pushes each argument as a number, then calls id with the argument count, as a compiled
    // formula would.
    CellValue CallWith(int id, std::initializer_list<double> args) {
        Program p;
        for (double a : args) p.Num(a);
        p.Call(id, int(args.size()));
        return Run(p);
    }
    double Num(int id, std::initializer_list<double> args) {
        CellValue v = CallWith(id, args);
        // Date results are accepted too, since some functions keep a date's type.
        EXPECT_TRUE(v.Type() == kValueNumber || v.Type() == kValueDate) << "function " << id;
        return v.Number();
    }
    uint32_t Err(int id, std::initializer_list<double> args) {
        CellValue v = CallWith(id, args);
        EXPECT_EQ(v.Type(), kValueError) << "function " << id;
        // When the result is no error, the EXPECT above has already failed, and 0 keeps the
        // caller's comparison from reading a wrong code.
        return v.Type() == kValueError ? v.ErrorCode() : 0;
    }
};

// Worked rules: halves round upward (-2.5 gives -2, 2.5 gives 3), Mod takes the divisor's sign (-1
// mod 3 is 2), Fact truncates (3.5 gives 6), Odd and Even move away from zero, and RoundUp at 0
// digits ignores a 5e-12 excess.
TEST_F(MathTest, NumberResults) {
    const struct {
        int id;
        std::initializer_list<double> args;
        double want;
    } cases[] = {
        {kAbs, {-3}, 3},
        {kSign, {-0.5}, -1},
        {kInt, {-2.5}, -3},
        {kPi, {}, 3.141592653589793},
        {kRound, {-2.5, 0}, -2},
        {kRound, {2.5, 0}, 3},
        {kRound, {1234, -2}, 1200},
        {kRoundUp, {2.000000000005, 0}, 2},
        {kRoundUp, {2.000000000005, 1}, 2.1},
        {kRoundUp, {-2.1, 0}, -3},
        {kRoundDown, {-2.9, 0}, -2},
        {kRoundDown, {2.99, 1}, 2.9},
        {kTrunc, {-2.77, 1}, -2.7},
        {kTrunc, {2.77}, 2},
        {kCeiling, {5, 0}, 0},
        {kCeiling, {4.1, 2}, 6},
        {kCeiling, {-4.1, -2}, -6},  // ceil(2.05) x -2
        {kFloor, {4.9, 2}, 4},
        {kEven, {-1.5}, -2},
        {kEven, {0}, 0},
        {kEven, {2}, 2},
        {kOdd, {2}, 3},
        {kOdd, {0}, 1},
        {kOdd, {-1.5}, -3},
        {kMod, {-1, 3}, 2},
        {kMod, {1, -3}, -2},
        {kAtan2, {1, 1}, std::atan2(1.0, 1.0)},
        {kLog, {8, 2}, 3},
        {kLog, {1000}, 3},
        {kPower, {0, -1}, 0},
        {kPower, {2, 10}, 1024},
        {kFact, {3.5}, 6},
        {kFact, {0}, 1},
        {kPermut, {5, 2}, 20},
        {kCombin, {5, 2}, 10},
        {kAsinh, {0}, 0},
        {kAcosh, {1}, 0},
        {kAtanh, {0.5}, std::atanh(0.5)},
    };
    // An absolute tolerance of 1e-12 also covers the irrational results compared with std
    // functions.
    for (const auto& c : cases) EXPECT_NEAR(Num(c.id, c.args), c.want, 1e-12) << "function " << c.id;
}

// Zero divisors give #DIV/0!, while Floor and Ceiling answer mismatched signs with #NUM! and
// #VALUE! respectively.
TEST_F(MathTest, ErrorResults) {
    const struct {
        int id;
        std::initializer_list<double> args;
        uint32_t want;
    } cases[] = {
        {kFloor, {0, 1}, kValueErrNum},      {kFloor, {5, 0}, kValueErrDiv0},
        {kFloor, {5, -1}, kValueErrNum},     {kCeiling, {-5, 2}, kValueErrValue},
        {kCeiling, {5, -2}, kValueErrValue}, {kMod, {5, 0}, kValueErrDiv0},
        {kAtan2, {0, 0}, kValueErrDiv0},     {kLn, {0}, kValueErrNum},
        {kLog, {8, -2}, kValueErrNum},       {kPower, {0, 0}, kValueErrNum},
        {kFact, {-1}, kValueErrNum},         {kFact, {200}, kValueErrNum},  // overflow, stored as #NUM!
        {kPermut, {2, 3}, kValueErrNum},     {kCombin, {-1, 0}, kValueErrNum},
        {kAcosh, {0.5}, kValueErrNum},       {kAtanh, {1}, kValueErrNum},
        {kAtanh, {-1}, kValueErrNum},
    };
    for (const auto& c : cases) EXPECT_EQ(Err(c.id, c.args), c.want) << "function " << c.id;
}

// These ranges need a careful formula: 1e300 and arguments near 1 are compared with the std
// functions within the stated tolerances.
TEST_F(MathTest, InverseHyperbolicsForLargeAndNearOne) {
    EXPECT_NEAR(Num(kAsinh, {1e300}), std::asinh(1e300), 1e-9);
    EXPECT_NEAR(Num(kAsinh, {-5}), std::asinh(-5.0), 1e-12);
    EXPECT_NEAR(Num(kAcosh, {1.0000001}), std::acosh(1.0000001), 1e-15);
    EXPECT_NEAR(Num(kAtanh, {0.9999999}), std::atanh(0.9999999), 1e-9);
}

TEST_F(MathTest, RoundingWithLargeDigitCounts) {
    // The number has no digits to lose: it comes back unchanged; at a scale
    // beyond every number the result is 0.
    const struct {
        int id;
        std::initializer_list<double> args;
        double want;
    } cases[] = {
        {kRound, {2.5, 400}, 2.5},   {kRound, {2.5, 310}, 2.5},       {kRound, {-2.5, 1e308}, -2.5},
        {kRoundUp, {2.5, 400}, 2.5}, {kRoundDown, {2.5, 400}, 2.5},   {kTrunc, {2.5, 400}, 2.5},
        {kRound, {1e300, 5}, 1e300}, {kRoundUp, {-2.25, 400}, -2.25}, {kRound, {2.5, -400}, 0},
        {kRoundUp, {2.5, -400}, 0},  {kRoundDown, {2.5, -400}, 0},    {kTrunc, {2.5, -400}, 0},
        {kRoundUp, {2.5, -310}, 0},  {kRound, {4e307, -308}, 0},      {kRound, {2.5, 300}, 2.5},
        {kRoundUp, {2.5, 15}, 2.5},
    };
    // Exact equality: 2.5 must come back bit for bit at 400 digits, and -400 digits must give
    // exactly 0.
    for (const auto& c : cases) EXPECT_EQ(Num(c.id, c.args), c.want) << "function " << c.id;
}

TEST_F(MathTest, CombinationsAreExactProducts) {
    const struct {
        int id;
        std::initializer_list<double> args;
        double want;
    } cases[] = {
        // clang-format off
        {kCombin, {200, 2}, 19900}, {kCombin, {170, 2}, 14365},      {kCombin, {5.5, 2}, 10},
        {kCombin, {5.2, 2.5}, 30},  {kCombin, {60, 30}, 118264581564861424.0}, {kCombin, {7, 0}, 1},
        {kCombin, {0, 0}, 1},       {kPermut, {200, 3}, 7880400},     {kPermut, {5.2, 2.5}, 60},
        // clang-format on
        {kPermut, {9, 0}, 1},
    };
    // Compared exactly, so each product must land on the expected double, and non-integer
    // arguments such as 5.5 must be handled as the cases expect.
    for (const auto& c : cases) EXPECT_EQ(Num(c.id, c.args), c.want) << "function " << c.id;
    // Beyond the double range, and without running for long.
    EXPECT_EQ(Err(kCombin, {1030, 515}), uint32_t(kValueErrNum));
    EXPECT_EQ(Err(kCombin, {2147483647, 1000000}), uint32_t(kValueErrNum));
    EXPECT_EQ(Err(kPermut, {1e308, 1e308}), uint32_t(kValueErrNum));
    EXPECT_EQ(Err(kPermut, {1e308, 1}), uint32_t(kValueErrNum));  // 1e308 x (1e308 - 1) ...
}

// 1e20 is an exact double, and 1e20 mod 3 must give exactly 1; with the divisor's sign, -1e20 mod
// 3 is 2.
TEST_F(MathTest, ExactRemaindersAndMultiples) {
    EXPECT_EQ(Num(kMod, {1e20, 3}), 1);
    EXPECT_EQ(Num(kMod, {-1e20, 3}), 2);
    EXPECT_EQ(Num(kMod, {7.5, -2}), -0.5);
    // A value already on the 0.05 grid must stay 4.35 instead of slipping one step.
    EXPECT_EQ(Num(kFloor, {4.35, 0.05}), 4.35);
    EXPECT_EQ(Num(kCeiling, {4.35, 0.05}), 4.35);
    EXPECT_NEAR(Num(kFloor, {4.36, 0.05}), 4.35, 1e-12);
    EXPECT_NEAR(Num(kCeiling, {4.36, 0.05}), 4.4, 1e-12);
    EXPECT_EQ(Num(kFloor, {-7, -2}), -6);
    // Summing first would reach 2e308, past the double range, yet the average of two 1e308 must
    // still be 1e308.
    EXPECT_EQ(Num(kAverage, {1e308, 1e308}), 1e308);
    EXPECT_EQ(Num(kAverage, {1e308, -1e308, 1e308}), 1e308 / 3);
}

// 40001 mod 7 is 3, and the result keeps the date type of its first argument.
TEST_F(MathTest, ModOfADateIsADate) {
    PutDate(0, 0, 40001);
    Program p;
    p.Cell(0, 0).Num(7).Call(kMod, 2);
    CellValue v = Run(p);
    EXPECT_EQ(v.Type(), kValueDate);
    EXPECT_EQ(v.Number(), std::fmod(40001.0, 7.0));
}

TEST_F(MathTest, RandStaysInItsRange) {
    // Every value must stay within 0 and 32767 / 32766; re-seeding with the same seed must repeat
    // the sequence.
    SeedRandom(1);
    for (int i = 0; i < 200; ++i) {
        double r = Num(kRand, {});
        EXPECT_GE(r, 0);
        EXPECT_LE(r, 32767 / 32766.0);
    }
    SeedRandom(5);
    int32_t a = NextRandom();
    SeedRandom(5);
    EXPECT_EQ(NextRandom(), a);
}

// ---- Aggregates -----------------------------------------------------------------

TEST_F(MathTest, SumOverRangesAndDirectValues) {
    // A1 = 1, A2 = "5", A3 = TRUE.
    PutNumber(0, 0, 1);
    // From a range the text "5" and TRUE are skipped (sum 1); given directly they count as 5 and 1
    // (sum 7).
    PutText(0, 1, u"5");
    PutBool(0, 2, true);
    Program range;
    range.Range(0, 0, 0, 2).Call(kSum, 1);
    EXPECT_EQ(RunNumber(range), 1);
    Program direct;  // the cells one by one are direct values
    direct.Num(1).Text(u"5").Bool(true).Call(kSum, 3);
    EXPECT_EQ(RunNumber(direct), 7);
    Program cells;  // one-cell references are walked like ranges
    cells.Cell(0, 0).Cell(0, 1).Cell(0, 2).Call(kSum, 3);
    EXPECT_EQ(RunNumber(cells), 1);
    Program bad;
    bad.Text(u"x").Num(1).Call(kSum, 2);
    // A direct text that is no number makes the whole Sum #VALUE!.
    EXPECT_EQ(RunError(bad), uint32_t(kValueErrValue));
}

// The range's error is the result whether the range comes alone, first or after a number.
TEST_F(MathTest, SumStopsAtAnErrorInARange) {
    PutNumber(0, 0, 1);
    PutError(0, 1, kValueErrDiv0);
    PutNumber(0, 2, 1);
    Program p;
    p.Range(0, 0, 0, 2).Call(kSum, 1);
    EXPECT_EQ(RunError(p), uint32_t(kValueErrDiv0));
    Program q;
    q.Range(0, 0, 0, 2).Num(1).Call(kSum, 2);
    EXPECT_EQ(RunError(q), uint32_t(kValueErrDiv0));
    Program r;
    r.Num(1).Range(0, 0, 0, 2).Call(kSum, 2);
    EXPECT_EQ(RunError(r), uint32_t(kValueErrDiv0));
}

// Date 100 plus number 2 gives 102, and the sum keeps the date type.
TEST_F(MathTest, SumOfReferencedDatesIsADate) {
    PutDate(0, 0, 100);
    PutNumber(0, 1, 2);
    Program p;
    p.Range(0, 0, 0, 1).Call(kSum, 1);
    CellValue v = Run(p);
    EXPECT_EQ(v.Type(), kValueDate);
    EXPECT_EQ(v.Number(), 102);
}

// Of the date and the number in A1:A6, Count reports 1 while CountA reports 2; given directly, an
// error counts for CountA but not for Count.
TEST_F(MathTest, CountAndCountA) {
    PutDate(0, 0, 100);
    PutNumber(0, 1, 2);
    Program count;
    count.Range(0, 0, 0, 5).Call(kCount, 1);
    EXPECT_EQ(RunNumber(count), 1);
    Program counta;
    counta.Range(0, 0, 0, 5).Call(kCountA, 1);
    EXPECT_EQ(RunNumber(counta), 2);
    Program direct;
    direct.Num(1).Text(u"2").Err(7).Bool(true).Call(kCount, 4);
    EXPECT_EQ(RunNumber(direct), 1);
    Program directA;
    directA.Num(1).Text(u"2").Err(7).Call(kCountA, 3);
    EXPECT_EQ(RunNumber(directA), 3);
}

// With only a text in A1:A4, Average has nothing to divide by, while Max and Product give 0.
TEST_F(MathTest, EmptyInputs) {
    PutText(0, 0, u"a");
    Program avg;
    avg.Range(0, 0, 0, 3).Call(kAverage, 1);
    EXPECT_EQ(RunError(avg), uint32_t(kValueErrDiv0));
    Program max;
    max.Range(0, 0, 0, 3).Call(kMax, 1);
    EXPECT_EQ(RunNumber(max), 0);
    Program product;
    product.Range(0, 0, 0, 3).Call(kProduct, 1);
    EXPECT_EQ(RunNumber(product), 0);
}

TEST_F(MathTest, ExtremesAverageProduct) {
    PutNumber(0, 0, -4);
    PutNumber(0, 1, 7);
    PutNumber(0, 2, 2);
    Program max;
    max.Range(0, 0, 0, 2).Num(3).Call(kMax, 2);
    EXPECT_EQ(RunNumber(max), 7);
    Program min;
    min.Range(0, 0, 0, 2).Call(kMin, 1);
    EXPECT_EQ(RunNumber(min), -4);
    Program avg;
    avg.Range(0, 0, 0, 2).Num(3).Call(kAverage, 2);
    // (-4 + 7 + 2 + 3) / 4 = 2; the #N/A added to the range afterwards becomes Max's result.
    EXPECT_EQ(RunNumber(avg), 2);
    Program product;
    product.Range(0, 0, 0, 2).Call(kProduct, 1);
    EXPECT_EQ(RunNumber(product), -56);
    PutError(0, 3, kValueErrNA);
    Program err;
    err.Range(0, 0, 0, 3).Call(kMax, 1);
    EXPECT_EQ(RunError(err), uint32_t(kValueErrNA));
}

TEST_F(MathTest, VarianceFamily) {
    // Seven copies of 0.7 must give exactly 0, with no residue left by rounding.
    for (int r = 0; r < 7; ++r) PutNumber(0, r, 0.7);
    Program stdev;
    stdev.Range(0, 0, 0, 6).Call(kStdev, 1);
    EXPECT_EQ(RunNumber(stdev), 0);
    Program var;
    var.Num(1e9 + 1).Num(1e9 + 2).Num(1e9 + 3).Call(kVar, 3);
    // 1e9 + 1 to 1e9 + 3 have sample variance exactly 1, despite the large offset.
    EXPECT_EQ(RunNumber(var), 1);
    Program varp;
    // Mean 5, squared deviations summing to 32, so 32 / 8 = 4 and its root 2.
    varp.Num(2).Num(4).Num(4).Num(4).Num(5).Num(5).Num(7).Num(9).Call(kVarP, 8);
    EXPECT_DOUBLE_EQ(RunNumber(varp), 4);
    Program stdevp;
    stdevp.Num(2).Num(4).Num(4).Num(4).Num(5).Num(5).Num(7).Num(9).Call(kStdevP, 8);
    EXPECT_DOUBLE_EQ(RunNumber(stdevp), 2);
    Program one;
    one.Num(5).Call(kVar, 1);
    // A single value has no sample variance (#DIV/0!), while its population variance is 0; with no
    // number at all, VarP is #DIV/0! too.
    EXPECT_EQ(RunError(one), uint32_t(kValueErrDiv0));
    Program onep;
    onep.Num(5).Call(kVarP, 1);
    EXPECT_EQ(RunNumber(onep), 0);
    Program none;
    none.Text(u"a").Call(kVarP, 1);
    EXPECT_EQ(RunError(none), uint32_t(kValueErrDiv0));
}

TEST_F(MathTest, Countblank) {
    // A 3 x 3 area holding one number, one empty text and one error.
    PutNumber(0, 0, 1);
    PutText(1, 1, u"");
    PutError(2, 2, kValueErrNA);
    Program p;
    p.Range(0, 0, 2, 2).Call(kCountblank, 1);
    // Of the 9 cells only the number is not counted, so the empty text and the error both count: 9
    // - 1 = 8.
    EXPECT_EQ(RunNumber(p), 8);
    Program direct;
    direct.Text(u"").Call(kCountblank, 1);
    EXPECT_EQ(RunNumber(direct), 1);
    Program number;
    number.Num(0).Call(kCountblank, 1);
    EXPECT_EQ(RunNumber(number), 0);
}

// ---- Logical ---------------------------------------------------------------------

TEST_F(MathTest, AndOrNot) {
    PutBool(0, 0, true);
    PutBool(0, 1, true);
    Program two;
    two.Range(0, 0, 0, 1).Call(kAnd, 1);
    // And over a two-cell range gives #REF!, yet the direct text "TRUE" is accepted and "yes" is
    // not.
    EXPECT_EQ(RunError(two), uint32_t(kValueErrRef));
    Program text;
    text.Text(u"TRUE").Num(1).Call(kAnd, 2);
    EXPECT_EQ(RunBool(text), 1);
    Program other;
    other.Text(u"yes").Call(kAnd, 1);
    EXPECT_EQ(RunError(other), uint32_t(kValueErrValue));
    Program orp;
    orp.Num(0).Bool(false).Num(2).Call(kOr, 3);
    EXPECT_EQ(RunBool(orp), 1);
    Program notp;
    notp.Num(0).Call(kNot, 1);
    EXPECT_EQ(RunBool(notp), 1);
}

TEST_F(MathTest, PlainIf) {
    Program two;
    two.Bool(false).Num(1).Call(kIf, 2);
    EXPECT_EQ(RunBool(two), 0);
    Program three;
    three.Num(1).Text(u"yes").Text(u"no").Call(kIf, 3);
    EXPECT_EQ(RunText(three), u"yes");
    // A reference returned by If feeds Sum.
    PutNumber(0, 0, 1);
    PutNumber(1, 1, 2);
    Program ref;
    // If hands the 2 x 2 range on to Sum, which adds 1 + 2 = 3.
    ref.Bool(true).Range(0, 0, 1, 1).Num(0).Call(kIf, 3).Call(kSum, 1);
    EXPECT_EQ(RunNumber(ref), 3);
    Program err;
    err.Err(7).Num(1).Num(2).Call(kIf, 3);
    // An error condition is the result, whichever branch would follow.
    EXPECT_EQ(RunError(err), 7u);
}

TEST_F(MathTest, ErrorArgumentsBecomeTheResult) {
    Program p;
    // Error arguments pushed by raw code come out as the named codes the test expects.
    p.Err(42).Call(kAbs, 1);
    EXPECT_EQ(RunError(p), uint32_t(kValueErrNA));
    Program q;
    q.Num(1).Err(23).Call(kRound, 2);
    EXPECT_EQ(RunError(q), uint32_t(kValueErrRef));
}

TEST_F(MathTest, ThreeDimensionalRanges) {
    PutNumber(*doc->sheets[0], 0, 0, 1);
    PutNumber(*doc->sheets[1], 0, 0, 2);
    PutNumber(*doc->sheets[2], 0, 0, 4);
    Program p;
    // One cell across sheets 0 to 2: 1 + 2 + 4 = 7.
    p.Range3D(0, 2, 0, 0, 0, 0).Call(kSum, 1);
    EXPECT_EQ(RunNumber(p), 7);
}

}  // namespace
