/*
 * Tests the expression evaluator by turning each text into UTF-16, evaluating it with an angle
 * unit, and reducing the result to an Outcome. A thrown Error becomes the evaluator's own message,
 * so tables of Case entries can expect either a number or an exact error string. The tests cover
 * precedence and signs, function names, angle units, number syntax, remainder, error messages,
 * reuse after an error, and size limits. Most checks build a fresh evaluator per text; only the
 * reuse test keeps one across calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "calculator/engine/expr_evaluator.h"
#include "platform/base/text.h"

namespace {

constexpr double kPi = 3.141592653589793;

struct Outcome {
    bool ok;
    double value;
    std::string error;
};

// Returns ok with the value, or, when Evaluate throws, ok false with value 0 and the text from
// GetErrorText; taking the evaluator by reference lets a test see what one evaluator keeps between
// calls.
Outcome Eval(CExprEvaluator& ev, const std::string& text, int angle = kAngleRadians) {
    try {
        return {true, ev.Evaluate(Utf8ToUtf16(text), angle), ""};
    } catch (const CExprEvaluator::Error&) {
        return {false, 0, Utf16ToUtf8(ev.GetErrorText())};
    }
}

// A new evaluator per call, so no message from an earlier text can show up here.
Outcome Eval(const std::string& text, int angle = kAngleRadians) {
    CExprEvaluator ev;
    return Eval(ev, text, angle);
}

struct Case {
    const char* text;
    double value;  // expected when error is null
    const char* error;
};

// Error cases must fail with the exact message. Value cases must succeed, and ASSERT ends the test
// at the first case that raises. They must then match within 1e-12 times max(1, |value|): 512
// allows 5.12e-10, while 0.5 allows 1e-12.
void CheckCases(const Case* cases, size_t n, int angle = kAngleRadians) {
    for (size_t i = 0; i < n; ++i) {
        const Case& c = cases[i];
        Outcome r = Eval(c.text, angle);
        if (c.error) {
            EXPECT_FALSE(r.ok) << '"' << c.text << "\" gave " << r.value;
            EXPECT_EQ(r.error, c.error) << '"' << c.text << '"';
        } else {
            ASSERT_TRUE(r.ok) << '"' << c.text << "\" raised " << r.error;
            EXPECT_NEAR(r.value, c.value, 1e-12 * std::max(1.0, std::fabs(c.value))) << '"' << c.text << '"';
        }
    }
}

// Compared byte for byte with GetErrorText, so the spelling must match the evaluator's messages
// exactly.
constexpr const char* kSyntax = "Syntax error";
constexpr const char* kUnbalanced = "Unbalanced Parenthese";
constexpr const char* kEnd = "Unexpected End";
constexpr const char* kDivZero = "Can't divide with Zero";

}  // namespace

// -2^2 is -4, so unary minus binds looser than ^; 2^3^2 is 2^9 = 512, not 8^2 = 64, so ^ groups to
// the right; 8/4/2 = 1 and 10-4-3 = 3 show that / and - group to the left.
TEST(ExprEvaluator, SignsPowersAndPrecedence) {
    const Case cases[] = {
        {"-2^2", -4, nullptr}, {"2^3^2", 512, nullptr}, {"2^-1", 0.5, nullptr}, {"2*-3", -6, nullptr},
        {"2--3", 5, nullptr},  {"+2", 2, nullptr},      {"1+2*3", 7, nullptr},  {"(1+2)*3", 9, nullptr},
        {"8/4/2", 1, nullptr}, {"10-4-3", 3, nullptr},  {"-2+3", 1, nullptr},   {" 1 +\t2\r\n", 3, nullptr},
    };
    CheckCases(cases, std::size(cases));
}

// A name needs no parenthesis ("sin2"), and its argument takes a following power ("sin 2^2" is sin
// 4). A blank before "(" after exp is refused. Prefixes pick a function ("s" is sin, "fa" is
// fabs), and a sign directly before a function is a syntax error.
TEST(ExprEvaluator, FunctionsAndNames) {
    const Case cases[] = {
        {"2^sin(0)", 1, nullptr},
        {"sin(2)^2", std::sin(4.0), nullptr},
        {"sin 2^2", std::sin(4.0), nullptr},
        {"sin 2", std::sin(2.0), nullptr},
        {"sin2", std::sin(2.0), nullptr},
        {"log10", 1, nullptr},
        {"exp(1)", std::exp(1.0), nullptr},
        {"Exp(1)", std::exp(1.0), nullptr},
        {"E(1)", std::exp(1.0), nullptr},
        {"exp (1)", 0, kSyntax},
        {"e", 0, kSyntax},
        {"s(0)", 0, nullptr},
        {"a(1)", std::asin(1.0), nullptr},
        {"l(100)", 2, nullptr},
        {"f(2.5)", 2, nullptr},
        {"fa(-2.5)", 2.5, nullptr},
        {"c(0)", 1, nullptr},
        {"p", kPi, nullptr},
        {"PI", kPi, nullptr},
        {"2*pi", 2 * kPi, nullptr},
        {"pie", 0, kSyntax},
        {"pow(2,3)", 0, kSyntax},
        {"sinus(1)", 0, kSyntax},
        {"-sin(1)", 0, kSyntax},
        {"-(sin(1))", -std::sin(1.0), nullptr},
        {"0-sin(1)", -std::sin(1.0), nullptr},
        {"sin sin 1", 0, kSyntax},
        {"ln(1)", 0, nullptr},
        {"sqrt(16)", 4, nullptr},
        {"ceil(1.2)+floor(-1.2)", 0, nullptr},
        {"cosh(0)+tanh(0)+sinh(0)", 1, nullptr},
        {"atan(1)*4", kPi, nullptr},
        {"\xd0\xb6", 0, kSyntax},  // a Cyrillic letter
        {"sin\xd0\xb6", 0, kSyntax},
    };
    CheckCases(cases, std::size(cases));
}

// Degrees map 90 to a quarter turn and grads map 200 to a half turn; an unknown unit value such as
// 0 or 12345 gives the same result as radians.
TEST(ExprEvaluator, AngleUnits) {
    EXPECT_NEAR(Eval("sin(90)", kAngleDegrees).value, 1, 1e-15);
    EXPECT_NEAR(Eval("cos(200)", kAngleGrads).value, -1, 1e-15);
    EXPECT_NEAR(Eval("tan(45)", kAngleDegrees).value, 1, 1e-15);
    EXPECT_DOUBLE_EQ(Eval("sin(90)", kAngleRadians).value, std::sin(90.0));
    EXPECT_DOUBLE_EQ(Eval("sin(90)", 0).value, std::sin(90.0));
    EXPECT_DOUBLE_EQ(Eval("sin(90)", 12345).value, std::sin(90.0));
    // Only sin, cos and tan take the unit; inverse and hyperbolic functions
    // work in radians.
    EXPECT_DOUBLE_EQ(Eval("asin(1)", kAngleDegrees).value, std::asin(1.0));
    EXPECT_DOUBLE_EQ(Eval("sinh(1)", kAngleGrads).value, std::sinh(1.0));
}

// An exponent needs an explicit sign ("1e5" fails while "1e+5" works), and a number must start
// with a digit (".5" fails, "5." works).
TEST(ExprEvaluator, Numbers) {
    const Case cases[] = {
        {"1e+5", 100000, nullptr}, {"2.5e-2", 0.025, nullptr}, {"1e5", 0, kSyntax},       {"5.", 5, nullptr},
        {".5", 0, kSyntax},        {"0.125", 0.125, nullptr},  {"1.5e+3", 1500, nullptr}, {"e+5", 0, nullptr},
        {"1e+5e+2", 0, kSyntax},   {"1.2.3", 0, kSyntax},      {"007", 7, nullptr},
    };
    CheckCases(cases, std::size(cases));
    // 2.5e-2 is 2.5 times 0.1 squared, not the nearest double to 0.025.
    EXPECT_EQ(Eval("2.5e-2").value, 2.5 * std::pow(0.1, 2));
}

TEST(ExprEvaluator, ParseDecimalIsSumOfPowersOfOneTenth) {
    EXPECT_EQ(CExprEvaluator::ParseDecimal(u"12.5x"), 12.5);
    EXPECT_EQ(CExprEvaluator::ParseDecimal(u""), 0);
    EXPECT_EQ(CExprEvaluator::ParseDecimal(u"-3"), 0);
    EXPECT_EQ(CExprEvaluator::ParseDecimal(u"3."), 3);
    EXPECT_EQ(CExprEvaluator::ParseDecimal(u"1.5e3"), 1.5);
    // Close to the correctly rounded value for ordinary inputs.
    const char* samples[] = {"0.1", "3.14159", "123456.789", "0.000123", "98765.4321", "1.0000001"};
    for (const char* s : samples) {
        double expected = std::strtod(s, nullptr);
        EXPECT_NEAR(CExprEvaluator::ParseDecimal(Utf8ToUtf16(s).c_str()), expected, 1e-12 * expected) << s;
    }
}

// The expected indices fix the order of the evaluator's function table: a prefix returns the first
// entry that starts with it, and a text longer than every name ("sinhx") or matching none gives
// -1.
TEST(ExprEvaluator, FindFunctionTakesFirstPrefixMatch) {
    struct {
        const char16_t* name;
        int index;
    } cases[] = {{u"s", 0},    {u"a", 3}, {u"c", 1},   {u"l", 10},     {u"f", 13}, {u"fa", 14},
                 {u"sinh", 6}, {u"e", 9}, {u"ln", 15}, {u"sinhx", -1}, {u"q", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(CExprEvaluator::FindFunction(c.name, int(wcslen(c.name))), c.index) << Utf16ToUtf8(c.name);
}

// The result takes the dividend's sign (-7%3 = -1, 7%-3 = 1), and a zero divisor returns the
// dividend unchanged. 2^60%7 is 1 because 2^3 leaves 1 modulo 7, so (2^3)^20 does too.
TEST(ExprEvaluator, Remainder) {
    const Case cases[] = {
        // clang-format off
        {"7%3", 1, nullptr},       {"-7%3", -1, nullptr},      {"7.5%2", 1.5, nullptr},
        {"5%0", 5, nullptr},       {"7%-3", 1, nullptr},       {"1e+10%3", 1, nullptr},
        // clang-format on
        {"-1e+10%7", -(1e10 - std::trunc(1e10 / 7) * 7), nullptr},
        {"1%0.1", 0, nullptr},
        // Quotients past 2^53 keep the exact remainder.
        {"1e+20%3", 1, nullptr},
        {"-1e+20%3", -1, nullptr},
        {"2^60%7", 1, nullptr},
    };
    CheckCases(cases, std::size(cases));
}

// Running out of input gives the end error and a missing parenthesis gives the balance error.
// Adjacent operands such as "2 3" or "2pi" are syntax errors. Library results like NaN from
// sqrt(-1) and infinity from ln(0) come back as successes, while a zero divisor raises.
TEST(ExprEvaluator, FailuresAndLibraryResults) {
    const Case cases[] = {
        {"1/0", 0, kDivZero},   {"1/(1-1)", 0, kDivZero}, {"", 0, kEnd},
        {"   ", 0, kEnd},       {"2+", 0, kEnd},          {"sin", 0, kEnd},
        {"(", 0, kEnd},         {"-", 0, kEnd},           {"(2", 0, kUnbalanced},
        {"2)", 0, kUnbalanced}, {"((2)", 0, kUnbalanced}, {"()", 0, kSyntax},
        {"2(3)", 0, kSyntax},   {"(2)3", 0, kSyntax},     {"2 3", 0, kSyntax},
        {"--2", 0, kSyntax},    {"2pi", 0, kSyntax},      {"2,5", 0, kSyntax},
        {"*2", 0, kSyntax},     {"2_3", 0, kSyntax},      {"[1]", 0, kSyntax},
        {"2**3", 0, kSyntax},
    };
    CheckCases(cases, std::size(cases));
    EXPECT_TRUE(std::isnan(Eval("sqrt(0-1)").value));
    EXPECT_TRUE(Eval("sqrt(0-1)").ok);
    EXPECT_TRUE(std::isinf(Eval("ln(0)").value));
}

// The message starts empty and survives a later success until another error replaces it.
// Evaluating "exp(0)" twice gives 1 both times.
TEST(ExprEvaluator, ErrorLeavesEvaluatorReusable) {
    CExprEvaluator ev;
    EXPECT_EQ(Utf16ToUtf8(ev.GetErrorText()), "");
    EXPECT_EQ(Eval(ev, "1/0").error, kDivZero);
    Outcome ok = Eval(ev, "exp(0)+1");
    ASSERT_TRUE(ok.ok);
    EXPECT_EQ(ok.value, 2);
    // The message stays until the next error.
    EXPECT_EQ(Utf16ToUtf8(ev.GetErrorText()), kDivZero);
    EXPECT_EQ(Eval(ev, "(1").error, kUnbalanced);
    // "exp(" was rewritten inside the evaluator's own copy only.
    EXPECT_EQ(Eval(ev, "exp(0)").value, 1);
}

// 499 characters pass and 500 fail. Summing 125 ones makes 249 postfix entries, and one more "+1"
// makes 251, which is refused. Tokens stop at 99 characters. 249 nested "(" fit; each "-(" adds
// two pending operators, so 124 pairs (248) pass and 125 pairs (250) fail.
TEST(ExprEvaluator, LimitsRefuseInsteadOfOverrunning) {
    // Input: 499 characters fit, more do not.
    EXPECT_EQ(Eval(std::string(498, ' ') + "7").value, 7);
    EXPECT_EQ(Eval(std::string(499, ' ') + "7").error, kSyntax);
    std::string longSum = "1";
    while (longSum.size() < 600) longSum += "+1";
    EXPECT_EQ(Eval(longSum).error, kSyntax);
    // 249 postfix entries before the end entry: 125 numbers and 124 operators.
    std::string sum = "1";
    for (int i = 1; i < 125; ++i) sum += "+1";
    EXPECT_EQ(Eval(sum).value, 125);
    EXPECT_EQ(Eval(sum + "+1").error, kSyntax);
    // Numbers and names of at most 99 characters.
    EXPECT_EQ(Eval(std::string(99, '1')).ok, true);
    EXPECT_EQ(Eval(std::string(100, '1')).error, kSyntax);
    EXPECT_EQ(Eval("1e+" + std::string(100, '0')).error, kSyntax);
    EXPECT_EQ(Eval(std::string(100, 'S') + "(1)").error, kSyntax);
    // 249 pending operators.
    EXPECT_EQ(Eval(std::string(249, '(') + "4" + std::string(249, ')')).value, 4);
    std::string nested;
    for (int i = 0; i < 124; ++i) nested += "-(";
    EXPECT_EQ(Eval(nested + "1" + std::string(124, ')')).value, 1);
    EXPECT_EQ(Eval("-(" + nested + "1" + std::string(125, ')')).error, kSyntax);
}
