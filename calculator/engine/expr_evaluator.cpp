/*
 * Evaluates one infix text to a double. Evaluate copies the text into the fixed input array,
 * ToPostfix feeds NextToken's tokens through the shared machine's postfix conversion with this
 * file's precedence tables, and EvaluatePostfix runs the queue, applying the sixteen named
 * functions itself. NextToken judges each token against m_previousToken, which the conversion
 * resets to kStart, so a misplaced operator, operand or function is refused before anything is
 * computed. The angle unit that Evaluate stores is read only by ApplyFunction, for sin, cos and
 * tan.
 */
#include "calculator/engine/expr_evaluator.h"

#include <cmath>

#include "calculator/engine/calc_math.h"
#include "platform/base/numeric.h"
#include "platform/base/text.h"

namespace {

using namespace calc::postfix;

// The token of a function name: its index travels beside it on the operator stack and into the
// postfix queue.
constexpr WORD kFunction = 'f';

constexpr double kPi = 3.141592653589793;

const char16_t* const kFunctionNames[] = {
    u"sin",  u"cos", u"tan", u"asin", u"acos", u"atan",  u"sinh", u"cosh",
    u"tanh", u"exp", u"log", u"sqrt", u"ceil", u"floor", u"fabs", u"ln",
};
constexpr int kFunctionCount = int(sizeof kFunctionNames / sizeof kFunctionNames[0]);

const char16_t* const kMessages[] = {
    u"Syntax error",
    u"Unbalanced Parenthese",
    u"Unexpected End",
    u"Can't divide with Zero",
};

// Where an operand (number, pi) or '(' may stand.
bool OperandMayFollow(WORD prev) { return OneOf(prev, "+-*/^(%f @_"); }
// Where a sign is unary rather than binary.
bool SignIsUnary(WORD prev) { return OneOf(prev, "( +-*/^%"); }

// A stacked operator moves to the queue while its rank here exceeds the arriving one's. Equal '+'
// ranks 2 against 1, so it leaves first and chains run left to right. A stacked '^' ranks 6
// against an arriving 7, so it stays: 2^3^2 is 2^9. Unary minus also stays under '^': -2^2 is -4.
// '(' at 0 and the kEnd marker at -1 are never moved by an arriving token.
int StackPrecedence(WORD token) {
    switch (token) {
        case kEnd: return -1;
        case '(': return 0;
        case '+':
        case '-': return 2;
        case '*':
        case '/':
        case '%': return 4;
        case kFunction: return 5;
        default: return 6;  // '^', unary plus, unary minus
    }
}

int IncomingPrecedence(WORD token) {
    switch (token) {
        case '+':
        case '-': return 1;
        case '*':
        case '/':
        case '%': return 3;
        default: return 7;  // '(', 'f', '^', unary signs
    }
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// Codes outside 0..3 become Syntax error, so the index stays inside kMessages.
void CExprEvaluator::RaiseError(int code) {
    if (code < 0 || code > kDivideByZero) code = kSyntaxError;
    m_errorMessage = kMessages[code];
    throw Error{code};
}

double CExprEvaluator::ParseDecimal(const char16_t* text) { return calc::ParseDecimalDigits(text); }

// Matching is by prefix, first entry wins: "s" finds sin (0), "a" finds asin (3) and "l" finds
// log. A name longer than every entry it begins with, such as "sinx", finds nothing.
int CExprEvaluator::FindFunction(const char16_t* name, int length) {
    for (int i = 0; i < kFunctionCount; ++i) {
        const char16_t* entry = kFunctionNames[i];
        if (length <= int(wcslen(entry)) && wcsncmp(entry, name, size_t(length)) == 0) return i;
    }
    return -1;
}

// LoadInput refuses a text of 500 or more characters before any token is read.
double CExprEvaluator::Evaluate(std::u16string_view expression, int angleUnit) {
    m_angleUnit = angleUnit;
    LoadInput(expression, m_input);
    ToPostfix();
    return EvaluatePostfix();
}

int CExprEvaluator::NextToken(int& position, WORD& token, double& value) {
    char16_t* in = m_input;
    int p = position;
    while (in[p] == u' ' || in[p] == u'\t' || in[p] == u'\r' || in[p] == u'\n') ++p;

    // "exp(" would otherwise start a number with its 'e'.
    if (in[p] == u'e' && in[p + 1] == u'x' && in[p + 2] == u'p' && in[p + 3] == u'(') in[p] = u'E';

    // Every branch below checks where the token may stand, using the token before it.
    const WORD prev = m_previousToken;
    int function = -1;
    value = 0;
    char16_t c = in[p];

    // The text may end only after a number or ')': "2+" raises Unexpected End.
    if (c == 0) {
        if (!FollowsOperand(prev)) RaiseError(kUnexpectedEnd);
        token = kEnd;
    } else if (c == u'+' || c == u'-') {
        if (FollowsOperand(prev)) token = c;
        else if (SignIsUnary(prev)) token = c == u'+' ? kUnaryPlus : kUnaryMinus;
        else RaiseError(kSyntaxError);
        ++p;
    } else if (c == u'*' || c == u'/' || c == u'%' || c == u'^') {
        if (!FollowsOperand(prev)) RaiseError(kSyntaxError);
        token = c;
        ++p;
    } else if (c == u'(') {
        if (!OperandMayFollow(prev)) RaiseError(kSyntaxError);
        ++m_openCount;
        token = '(';
        ++p;
    } else if (c == u')') {
        if (!FollowsOperand(prev)) RaiseError(kSyntaxError);
        ++m_closeCount;
        token = ')';
        ++p;
    } else if (IsDigit(c) || c == u'e') {
        if (!OperandMayFollow(prev)) RaiseError(kSyntaxError);
        char16_t mantissa[kTextSize];
        int n = 0;
        auto take = [&](char16_t* buf, int& len) {
            if (len >= kTextSize - 1) RaiseError(kSyntaxError);
            buf[len++] = in[p++];
        };
        while (IsDigit(in[p])) take(mantissa, n);
        if (in[p] == u'.') {
            take(mantissa, n);
            while (IsDigit(in[p])) take(mantissa, n);
        }
        mantissa[n] = 0;
        value = ParseDecimal(mantissa);
        // An exponent needs its sign: "1.5e+2" gives 1.5 * 10^2 = 150, while "2e3" is refused.
        if (in[p] == u'e') {
            char16_t sign = in[p + 1];
            if (sign != u'+' && sign != u'-') RaiseError(kSyntaxError);
            p += 2;
            char16_t digits[kTextSize];
            int d = 0;
            while (IsDigit(in[p])) take(digits, d);
            digits[d] = 0;
            int exponent = ClampToI32(ParseDecimal(digits));
            value *= std::pow(sign == u'+' ? 10.0 : 0.1, exponent);
        }
        token = kNumber;
    } else if (IsAlpha16(c)) {
        char16_t name[kTextSize];
        int n = 0;
        // Names are lowercased, so "SIN" and "Pi" are read as sin and pi.
        while (IsAsciiLetter(in[p])) {
            if (n >= kTextSize - 1) RaiseError(kSyntaxError);
            name[n++] = ToLower16(in[p++]);
        }
        name[n] = 0;
        if (n == 0) RaiseError(kSyntaxError);  // a letter outside A-Z and a-z
        if ((n == 1 && name[0] == u'p') || (n == 2 && name[0] == u'p' && name[1] == u'i')) {
            if (!OperandMayFollow(prev)) RaiseError(kSyntaxError);
            token = kNumber;
            value = kPi;
        } else {
            function = FindFunction(name, n);
            if (function < 0) RaiseError(kSyntaxError);
            // A function may stand only at the start or after an operator or '(': "2sin(1)" is
            // refused.
            if (!OneOf(prev, "+-*/%^ (")) RaiseError(kSyntaxError);
            token = kFunction;
        }
    } else {
        RaiseError(kSyntaxError);
    }

    position = p;
    m_previousToken = token;
    m_functionIndex = function;
    return function;
}

void CExprEvaluator::ToPostfix() {
    ConvertToPostfix(
        [this](int& position, double& value) {
            WORD token;
            const int function = NextToken(position, token, value);
            // Tokens other than functions carry index 0.
            return FunctionOperator{token == kFunction ? function : 0, token};
        },
        StackPrecedence, IncomingPrecedence);
}

double CExprEvaluator::EvaluatePostfix() {
    return RunPostfix([this](const FunctionEntry& e) {
        // Unary plus and the end entry also reach here and are left alone.
        if (e.token == kFunction) PushValue(ApplyFunction(e.function, PopValue()));
    });
}

double CExprEvaluator::ApplyFunction(int function, double x) const {
    // Indexes 0 to 2 are sin, cos and tan. Degrees are scaled by pi/180 and grads by pi/200, so 90
    // in degrees becomes 1.5708 and its sine is 1.
    if (function <= 2) {
        if (m_angleUnit == kAngleDegrees) x *= 0.017453292519943295;
        else if (m_angleUnit == kAngleGrads) x *= 0.015707963267948967;
    }
    switch (function) {
        case 0: return std::sin(x);
        case 1: return std::cos(x);
        case 2: return std::tan(x);
        case 3: return std::asin(x);
        case 4: return std::acos(x);
        case 5: return std::atan(x);
        case 6: return std::sinh(x);
        case 7: return std::cosh(x);
        case 8: return std::tanh(x);
        case 9: return std::exp(x);
        // A base-10 logarithm as a ratio of natural logs: log 100 gives 2. The default case, index
        // 15, is ln.
        case 10: return std::log(x) / std::log(10.0);
        case 11: return std::sqrt(x);
        case 12: return std::ceil(x);
        case 13: return std::floor(x);
        case 14: return std::fabs(x);
        default: return std::log(x);
    }
}
