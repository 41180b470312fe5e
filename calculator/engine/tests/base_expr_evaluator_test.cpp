/*
 * Checks CBaseExprEvaluator against tables of cases, each holding a text, a base, and either an
 * expected value or an expected error message. The groups cover literals with "[n]" base suffixes,
 * bitwise operators on 64-bit integers, factorial, arithmetic and the magnitude limit, syntax, and
 * the fixed input, literal and postfix-queue limits. CheckCases evaluates each case on a new
 * evaluator. It compares the value when Evaluate returns, and GetErrorText when it throws.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "calculator/engine/base_expr_evaluator.h"
#include "platform/base/text.h"

namespace {

// When error is null the evaluation must succeed with value; otherwise value is ignored and the
// error text must equal error.
struct Case {
    const char* text;
    int base;
    double value;
    const char* error;  // null: value expected
};

constexpr const char* kSyntax = "Syntax error";
constexpr const char* kRange = "Value is out of range";

void CheckCases(const Case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const Case& c = cases[i];
        // A new evaluator per case keeps an earlier case's error text from being read.
        CBaseExprEvaluator ev;
        try {
            double v = ev.Evaluate(Utf8ToUtf16(c.text), c.base);
            // A success where an error was expected is reported together with the value produced.
            EXPECT_EQ(c.error, nullptr) << '"' << c.text << "\" gave " << v;
            if (!c.error) {
                EXPECT_EQ(v, c.value) << '"' << c.text << "\" base " << c.base;
            }
        } catch (const CBaseExprEvaluator::Error&) {
            EXPECT_NE(c.error, nullptr) << '"' << c.text << "\" raised " << Utf16ToUtf8(ev.GetErrorText());
            if (c.error) {
                EXPECT_EQ(Utf16ToUtf8(ev.GetErrorText()), c.error) << '"' << c.text << '"';
            }
        }
    }
}

}  // namespace

TEST(BaseExprEvaluator, LiteralsAndSuffixes) {
    // A "[n]" suffix overrides the base argument: "FF[16]+1" in base 10 is 255 + 1 = 256, and
    // "10[10]" in base 16 is 10. The suffix 5 is refused, an unfinished "12[" reads as 12, and
    // letters keep their hexadecimal values, so "F[10]" is 15.
    const Case cases[] = {
        // clang-format off
        {"12+3", 10, 15, nullptr},       {"12+3", 16, 21, nullptr},        {"FF[16]+1", 10, 256, nullptr},
        {"101[2]*11[2]", 10, 15, nullptr}, {"ff", 16, 255, nullptr},       {"17", 8, 15, nullptr},
        {"11", 2, 3, nullptr},           {"10[10]", 16, 10, nullptr},      {"9[2]", 10, 9, nullptr},
        {"F[10]", 10, 15, nullptr},      {"12[5]", 10, 0, kSyntax},        {"12[", 10, 12, nullptr},
        {"G", 16, 0, kSyntax},           {"1.5", 10, 0, kSyntax},          // Digits are not checked against the base: 1 * 10 + 14.
        // clang-format on
        {"1e", 10, 24, nullptr},
    };
    CheckCases(cases, std::size(cases));
}

TEST(BaseExprEvaluator, BitwiseOperatorsOn64BitIntegers) {
    // The values fix the precedence. "1+3&2" is 1 + (3&2) = 3 and "1|2+5" is (1|2) + 5 = 8, so &
    // and | bind tighter than +, while "6&3|8" is (6&3)|8 = 10. Operands wider than 32 bits keep
    // their high bits: FFFFFFFFF|0 in base 16 is 68719476735.
    const Case cases[] = {
        // clang-format off
        {"17[8]&7", 10, 7, nullptr},   {"12[16]|1", 10, 19, nullptr}, {"1|2+5", 10, 8, nullptr},
        {"1+3&2", 10, 3, nullptr},     {"6&3|8", 10, 10, nullptr},    {"-1&255", 10, 255, nullptr},
        {"5.5", 10, 0, kSyntax},       {"7/2&3", 10, 3, nullptr},
        // clang-format on
        {"FFFFFFFF[16]&1", 10, 1, nullptr},
        {"FFFFFFFF[16]&FFFF0000[16]", 10, 4294901760.0, nullptr},
        {"FFFFFFFF[16]|1", 10, 4294967295.0, nullptr},
        {"-1&3", 10, 3, nullptr},
        {"FFFFFFFFF|0", 16, 68719476735.0, nullptr},
        {"(0-FFFFFFFFF)|0", 16, -68719476735.0, nullptr},
    };
    CheckCases(cases, std::size(cases));
}

TEST(BaseExprEvaluator, Factorial) {
    // "-3!" is -6, so ! applies before the unary minus, and "2^3!" is 2^6 = 64. A second ! or a !
    // after ")" is refused. 17! = 355687428096000 is under the limit, while 18!, about 6.4e15, is
    // out of range.
    const Case cases[] = {
        // clang-format off
        {"5!", 10, 120, nullptr},     {"0!", 10, 1, nullptr},     {"-3!", 10, -6, nullptr},
        {"2^3!", 10, 64, nullptr},    {"5!!", 10, 0, kSyntax},    {"(3)!", 10, 0, kSyntax},
        {"A!", 16, 3628800, nullptr}, {"11[2]!", 10, 6, nullptr}, {"20!/20!", 10, 1, nullptr},
        // clang-format on
        // The argument is clamped and the product stops once infinite, so
        // these end at once.
        {"FFFFFFFF!", 16, 0, kRange},
        {"7FFFFFFF!", 16, 0, kRange},
        {"FFFFFFFF!/FFFFFFFF!", 16, 0, kRange},
        {"17!", 10, 355687428096000, nullptr},
        {"18!", 10, 0, kRange},
    };
    CheckCases(cases, std::size(cases));
}

TEST(BaseExprEvaluator, ArithmeticAndRange) {
    // Accepted magnitudes end at 999999999999999, and one more is out of range, whether written as
    // a literal or reached by a sum. "5%0" gives 5, leaving the left operand, while "1/0" is an
    // error. "-7%3" is -1, with the sign following the dividend.
    const Case cases[] = {
        {"7/2", 10, 3.5, nullptr},
        {"7%2", 10, 1, nullptr},
        {"2^-1", 10, 0.5, nullptr},
        {"1/0", 10, 0, "Can't divide with Zero"},
        {"5%0", 10, 5, nullptr},
        {"10000000000%3", 10, 1, nullptr},
        {"-7%3", 10, -1, nullptr},
        {"999999999999999+1", 10, 0, kRange},
        {"1000000000000000", 10, 0, kRange},
        {"-999999999999999", 10, -999999999999999, nullptr},
        {"999999999999999", 10, 999999999999999, nullptr},
        {"38D7EA4C67FFF", 16, 999999999999999, nullptr},
        {"38D7EA4C68000", 16, 0, kRange},
        {"0-1/0+1", 10, 0, "Can't divide with Zero"},
        {"2^60/2^60", 10, 1, nullptr},  // intermediate results are not checked
        {"0^-1", 10, 0, kRange},        // infinity
    };
    CheckCases(cases, std::size(cases));
}

TEST(BaseExprEvaluator, SyntaxAndStructure) {
    // A unary sign is taken only before a number: "-(1)" and "--1" are refused, "0-(1)" works, and
    // "+ 4" with a blank is 4. "2^3^2" is 512, so ^ groups from the right, and "-2^2" is -4.
    const Case cases[] = {
        // clang-format off
        {"-(1)", 10, 0, kSyntax},        {"0-(1)", 10, -1, nullptr},    {"", 10, 0, "Unexpected End"},
        {"(1", 10, 0, "Unbalanced Parenthese"}, {"1)", 10, 0, "Unbalanced Parenthese"},
        {"--1", 10, 0, kSyntax},         {"1&", 10, 0, "Unexpected End"}, {"&1", 10, 0, kSyntax},
        {"1 2", 10, 0, kSyntax},         {"(1)(2)", 10, 0, kSyntax},    {"+ 4", 10, 4, nullptr},
        {"2*(3+4)", 10, 14, nullptr},    {"2^3^2", 10, 512, nullptr},   {"-2^2", 10, -4, nullptr},
        // clang-format on
        {"!", 10, 0, kSyntax},
    };
    CheckCases(cases, std::size(cases));
}

TEST(BaseExprEvaluator, LimitsRefuseInsteadOfOverrunning) {
    // Prints a value with %.15g, so 7 becomes "7", and otherwise returns the error text, so one
    // comparison covers either outcome.
    auto eval = [](const std::string& text, int base) -> std::string {
        CBaseExprEvaluator ev;
        try {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.15g", ev.Evaluate(Utf8ToUtf16(text), base));
            return buf;
        } catch (const CBaseExprEvaluator::Error&) {
            return Utf16ToUtf8(ev.GetErrorText());
        }
    };
    // 501 characters of input fit, more do not.
    EXPECT_EQ(eval(std::string(500, ' ') + "7", 10), "7");
    EXPECT_EQ(eval(std::string(501, ' ') + "7", 10), kSyntax);
    std::string longSum = "1";
    while (longSum.size() < 600) longSum += "+1";
    // The loop stops at 601 characters, past the input limit, so this fails on length.
    EXPECT_EQ(eval(longSum, 10), kSyntax);
    // A literal holds at most 49 digits.
    EXPECT_EQ(eval(std::string(48, '0') + "1", 2), "1");
    EXPECT_EQ(eval(std::string(49, '0') + "1", 2), kSyntax);
    // 125 numbers and 124 operators fill the postfix queue.
    std::string sum = "1";
    // 124 added "|1" give 125 operands and 124 operators, 249 queue entries in all; one more pair
    // overflows the queue.
    for (int i = 1; i < 125; ++i) sum += "|1";
    EXPECT_EQ(eval(sum, 10), "1");
    EXPECT_EQ(eval(sum + "|1", 10), kSyntax);
}
