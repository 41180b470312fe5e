/*
 * Evaluates base-n expressions by feeding tokens into the shared postfix machine. Evaluate stores
 * the default base and copies the text into m_input. It converts the text to postfix through
 * NextToken and the two precedence tables, then runs the postfix with '&' and '|' added. NextToken
 * checks each token against m_previousToken to tell unary from binary signs and to reject
 * misplaced tokens, and counts parentheses in m_openCount and m_closeCount. Every error goes
 * through RaiseError, which stores the message and throws Error.
 */
#include "calculator/engine/base_expr_evaluator.h"

#include <cmath>
#include <cstdint>

#include "platform/base/numeric.h"

namespace {

using namespace calc::postfix;

// Indexed by ErrorCode, so the order must match kSyntaxError through kOutOfRange.
const char16_t* const kMessages[] = {
    u"Syntax error", u"Unbalanced Parenthese", u"Unexpected End", u"Can't divide with Zero", u"Value is out of range",
};

// A sign is unary when the previous token is one of these characters. NextToken tests
// FollowsOperand first, so a sign after an operand is always binary.
bool SignIsUnary(WORD prev) { return OneOf(prev, "( +-*/^%&|"); }
bool LiteralMayFollow(WORD prev) { return OneOf(prev, "+-*/^(%&| @_"); }
// Unlike the floating-point evaluator, no parenthesis after a unary sign.
bool OpenMayFollow(WORD prev) { return OneOf(prev, "+-*/%&(^| "); }

// Binary operators stack one level above their incoming precedence, so equal operators group left:
// in 8-3-2 the stacked '-' (2) outranks the incoming one (1), which gives 3. '^' and unary signs
// stack at 6 but come in at 7, so they group right.
int StackPrecedence(WORD token) {
    switch (token) {
        case kEnd: return -1;
        case '(': return 0;
        // clang-format off
        case '+': case '-': return 2;
        case '*': case '/': case '%': case '&': case '|': return 4;
        // clang-format on
        default: return 6;  // '^', unary plus, unary minus
    }
}

int IncomingPrecedence(WORD token) {
    switch (token) {
        // clang-format off
        case '+': case '-': return 1;
        case '*': case '/': case '%': case '&': case '|': return 3;
        // clang-format on
        default: return 7;
    }
}

// The digit is not compared with the base, so in ParseBased the literal "19" in base 8 reads as
// 1*8+9 = 17.
int DigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

bool StartsWith(const char16_t* p, const char16_t* s) {
    for (; *s; ++p, ++s)
        if (*p != *s) return false;
    return true;
}

}  // namespace

void CBaseExprEvaluator::RaiseError(int code) {
    // A code outside the table falls back to Syntax error, so kMessages is never indexed past its
    // end.
    if (code < 0 || code > kOutOfRange) code = kSyntaxError;
    m_errorMessage = kMessages[code];
    throw Error{code};
}

double CBaseExprEvaluator::ParseBased(const char16_t* digits, int base) {
    double value = 0;
    // The loop stops at the first non-digit, the terminator included. Base 16 "FF" runs 0*16+15 =
    // 15, then 15*16+15 = 255. The limit is checked after every digit.
    for (int d; (d = DigitValue(*digits)) >= 0; ++digits) {
        value = value * base + d;
        if (value > kLimit) RaiseError(kOutOfRange);
    }
    return value;
}

double CBaseExprEvaluator::Evaluate(std::u16string_view expression, int base) {
    m_base = base;
    LoadInput(expression, m_input);
    ToPostfix();
    double result = EvaluatePostfix();
    // The negated range test also rejects a NaN result, because NaN fails both comparisons.
    if (!(result >= -kLimit && result <= kLimit)) RaiseError(kOutOfRange);
    return result;
}

void CBaseExprEvaluator::NextToken(int& position, WORD& token, double& value) {
    const char16_t* in = m_input;
    int p = position;
    while (in[p] == u' ' || in[p] == u'\t' || in[p] == u'\r' || in[p] == u'\n') ++p;

    const WORD prev = m_previousToken;
    value = 0;
    char16_t c = in[p];

    // End of text is accepted only after an operand, so "3+" reports Unexpected End.
    if (c == 0) {
        if (!FollowsOperand(prev)) RaiseError(kUnexpectedEnd);
        token = kEnd;
    } else if (c == u'+' || c == u'-') {
        // "2-3" gives the binary '-', while "(-3" gives kUnaryMinus.
        if (FollowsOperand(prev)) token = c;
        else if (SignIsUnary(prev)) token = c == u'+' ? kUnaryPlus : kUnaryMinus;
        else RaiseError(kSyntaxError);
        ++p;
    } else if (c == u'*' || c == u'/' || c == u'%' || c == u'^' || c == u'&' || c == u'|') {
        if (!FollowsOperand(prev)) RaiseError(kSyntaxError);
        token = c;
        ++p;
    } else if (c == u'(') {
        if (!OpenMayFollow(prev)) RaiseError(kSyntaxError);
        ++m_openCount;
        token = '(';
        ++p;
    } else if (c == u')') {
        if (!FollowsOperand(prev)) RaiseError(kSyntaxError);
        ++m_closeCount;
        token = ')';
        ++p;
    } else if (DigitValue(c) >= 0) {
        if (!LiteralMayFollow(prev)) RaiseError(kSyntaxError);
        char16_t digits[kDigitsSize];
        int n = 0;
        while (DigitValue(in[p]) >= 0) {
            // One slot is kept for the terminator, so a literal holds at most kDigitsSize - 1 = 49
            // digits.
            if (n >= kDigitsSize - 1) RaiseError(kSyntaxError);
            digits[n++] = in[p++];
        }
        digits[n] = 0;
        int base = m_base;
        // Bracket text matching none of these leaves the default base in force, with the position
        // just past the '['.
        if (in[p] == u'[') {
            ++p;
            if (StartsWith(in + p, u"16]")) base = 16, p += 3;
            else if (StartsWith(in + p, u"10]")) base = 10, p += 3;
            else if (StartsWith(in + p, u"8]")) base = 8, p += 2;
            else if (StartsWith(in + p, u"2]")) base = 2, p += 2;
        }
        value = ParseBased(digits, base);
        // A postfix '!' replaces the value with its factorial. For example, 5! multiplies 2*3*4*5
        // = 120, and a literal 0 or 1 gives 1.
        if (in[p] == u'!') {
            // The clamp keeps a huge literal from meaning billions of
            // multiplications; once the product is infinite it stays so.
            const int32_t n32 = ClampToI32(value);
            double product = 1;
            for (int64_t i = 2; i <= n32 && !std::isinf(product); ++i) product *= double(i);
            value = product;
            ++p;
        }
        token = kNumber;
    } else {
        RaiseError(kSyntaxError);
    }

    // The position and previous token change only for an accepted token, because RaiseError throws
    // before these lines.
    position = p;
    m_previousToken = token;
}

void CBaseExprEvaluator::ToPostfix() {
    ConvertToPostfix(
        [this](int& position, double& value) {
            WORD token;
            NextToken(position, token, value);
            return token;
        },
        StackPrecedence, IncomingPrecedence);
}

double CBaseExprEvaluator::EvaluatePostfix() {
    // The callback acts only on '&' and '|' entries and does nothing for any other entry.
    return RunPostfix([this](const Entry& e) {
        // 64-bit operands (truncated toward zero; beyond that range they
        // saturate at its ends), so FFFFFFFF[16]&FFFF0000[16] keeps its top bits.
        if (e.token == '&')
            Binary([](double a, double b) { return double(ClampToInt<int64_t>(a) & ClampToInt<int64_t>(b)); });
        else if (e.token == '|')
            Binary([](double a, double b) { return double(ClampToInt<int64_t>(a) | ClampToInt<int64_t>(b)); });
    });
}
