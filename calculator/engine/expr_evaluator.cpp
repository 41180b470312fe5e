#include "calculator/engine/expr_evaluator.h"

#include <cmath>

#include "calculator/engine/calc_math.h"
#include "platform/base/numeric.h"
#include "platform/base/text.h"

namespace {

// Token codes; most are the character they stand for.
constexpr WORD kEnd = 0;
constexpr WORD kStart = ' ';
constexpr WORD kNumber = '#';
constexpr WORD kFunction = 'f';
constexpr WORD kUnaryPlus = '@';
constexpr WORD kUnaryMinus = '_';

constexpr double kPi = 3.141592653589793;

const char16_t* const kFunctionNames[] = {
    u"sin", u"cos", u"tan", u"asin", u"acos", u"atan", u"sinh", u"cosh",
    u"tanh", u"exp", u"log", u"sqrt", u"ceil", u"floor", u"fabs", u"ln",
};
constexpr int kFunctionCount = int(sizeof kFunctionNames / sizeof kFunctionNames[0]);

const char16_t* const kMessages[] = {
    u"Syntax error",
    u"Unbalanced Parenthese",
    u"Unexpected End",
    u"Can't divide with Zero",
};

bool OneOf(WORD token, const char* set) {
    for (; *set; ++set)
        if (token == WORD(*set)) return true;
    return false;
}

// Where an operand (number, pi) or '(' may stand.
bool OperandMayFollow(WORD prev) { return OneOf(prev, "+-*/^(%f @_"); }
// Where a sign is unary rather than binary.
bool SignIsUnary(WORD prev) { return OneOf(prev, "( +-*/^%"); }
bool FollowsOperand(WORD prev) { return prev == kNumber || prev == ')'; }

int StackPrecedence(WORD token) {
    switch (token) {
        case kEnd: return -1;
        case '(': return 0;
        case '+': case '-': return 2;
        case '*': case '/': case '%': return 4;
        case kFunction: return 5;
        default: return 6;  // '^', unary plus, unary minus
    }
}

int IncomingPrecedence(WORD token) {
    switch (token) {
        case '+': case '-': return 1;
        case '*': case '/': case '%': return 3;
        default: return 7;  // '(', 'f', '^', unary signs
    }
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

void CExprEvaluator::RaiseError(int code) {
    if (code < 0 || code > kDivideByZero) code = kSyntaxError;
    m_errorMessage = kMessages[code];
    throw Error{code};
}

double CExprEvaluator::ParseDecimal(const char16_t* text) { return calc::ParseDecimalDigits(text); }

int CExprEvaluator::FindFunction(const char16_t* name, int length) {
    for (int i = 0; i < kFunctionCount; ++i) {
        const char16_t* entry = kFunctionNames[i];
        if (length <= int(wcslen(entry)) && wcsncmp(entry, name, size_t(length)) == 0) return i;
    }
    return -1;
}

double CExprEvaluator::Evaluate(std::u16string_view expression, int angleUnit) {
    m_angleUnit = angleUnit;
    size_t length = 0;
    while (length < expression.size() && expression[length] != 0) ++length;
    if (length >= size_t(kInputSize)) RaiseError(kSyntaxError);
    expression.copy(m_input, length);
    m_input[length] = 0;
    ToPostfix();
    return EvaluatePostfix();
}

int CExprEvaluator::NextToken(int& position, WORD& token, double& value) {
    char16_t* in = m_input;
    int p = position;
    while (in[p] == u' ' || in[p] == u'\t' || in[p] == u'\r' || in[p] == u'\n') ++p;

    // "exp(" would otherwise start a number with its 'e'.
    if (in[p] == u'e' && in[p + 1] == u'x' && in[p + 2] == u'p' && in[p + 3] == u'(') in[p] = u'E';

    const WORD prev = m_previousToken;
    int function = -1;
    value = 0;
    char16_t c = in[p];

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

void CExprEvaluator::AppendPostfix(WORD token, double value, int function) {
    // The last slot is kept for the end entry.
    if (m_postfixLength >= kQueueSize - 1) RaiseError(kSyntaxError);
    m_postfix[m_postfixLength++] = {token, value, function};
}

void CExprEvaluator::ToPostfix() {
    m_closeCount = m_openCount = 0;
    for (PostfixEntry& e : m_postfix) e.value = 0;
    m_postfixLength = 0;
    m_operatorTop = 0;
    m_operators[0] = {0, kEnd};
    m_previousToken = kStart;
    int position = 0;

    auto moveTopOperator = [&] {
        const OperatorEntry& op = m_operators[m_operatorTop--];
        AppendPostfix(op.token, 0, op.function);
    };

    for (;;) {
        WORD token;
        double value;
        int function = NextToken(position, token, value);
        if (token == kEnd) break;
        if (token == kNumber) {
            AppendPostfix(kNumber, value, 0);
        } else if (token == ')') {
            if (m_closeCount > m_openCount) RaiseError(kUnbalancedParenthese);
            while (m_operatorTop > 0 && m_operators[m_operatorTop].token != '(') moveTopOperator();
            if (m_operatorTop > 0) --m_operatorTop;
        } else {
            const int incoming = IncomingPrecedence(token);
            while (StackPrecedence(m_operators[m_operatorTop].token) > incoming) moveTopOperator();
            if (m_operatorTop >= kStackSize - 1) RaiseError(kSyntaxError);
            m_operators[++m_operatorTop] = {token == kFunction ? function : 0, token};
        }
    }
    while (m_operatorTop > 0) moveTopOperator();
    if (m_openCount != m_closeCount) RaiseError(kUnbalancedParenthese);
    m_postfix[m_postfixLength] = {kEnd, 0, 0};
}

void CExprEvaluator::PushValue(double v) {
    if (m_valueTop >= kStackSize - 1) RaiseError(kSyntaxError);
    m_values[++m_valueTop] = v;
}

double CExprEvaluator::PopValue() {
    // The tokenizer's rules leave every operator its operands; this only
    // guards the array.
    if (m_valueTop <= 0) RaiseError(kSyntaxError);
    return m_values[m_valueTop--];
}

double CExprEvaluator::EvaluatePostfix() {
    m_valueTop = 0;
    for (int i = 0; i <= m_postfixLength; ++i) {
        const PostfixEntry& e = m_postfix[i];
        switch (e.token) {
            case kNumber: PushValue(e.value); break;
            case '+': case '-': case '*': case '/': case '^': case '%': {
                double b = PopValue();
                double a = PopValue();
                double r = 0;
                switch (e.token) {
                    case '+': r = a + b; break;
                    case '-': r = a - b; break;
                    case '*': r = a * b; break;
                    case '/':
                        if (b == 0) RaiseError(kDivideByZero);
                        r = a / b;
                        break;
                    case '^': r = std::pow(a, b); break;
                    default: r = calc::Remainder(a, b); break;
                }
                PushValue(r);
                break;
            }
            case kUnaryMinus: PushValue(-PopValue()); break;
            case kUnaryPlus: break;
            case kFunction: {
                double x = PopValue();
                if (e.function <= 2) {
                    if (m_angleUnit == kAngleDegrees) x *= 0.017453292519943295;
                    else if (m_angleUnit == kAngleGrads) x *= 0.015707963267948967;
                }
                double r = 0;
                switch (e.function) {
                    case 0: r = std::sin(x); break;
                    case 1: r = std::cos(x); break;
                    case 2: r = std::tan(x); break;
                    case 3: r = std::asin(x); break;
                    case 4: r = std::acos(x); break;
                    case 5: r = std::atan(x); break;
                    case 6: r = std::sinh(x); break;
                    case 7: r = std::cosh(x); break;
                    case 8: r = std::tanh(x); break;
                    case 9: r = std::exp(x); break;
                    case 10: r = std::log(x) / std::log(10.0); break;
                    case 11: r = std::sqrt(x); break;
                    case 12: r = std::ceil(x); break;
                    case 13: r = std::floor(x); break;
                    case 14: r = std::fabs(x); break;
                    default: r = std::log(x); break;
                }
                PushValue(r);
                break;
            }
            default: break;
        }
    }
    return m_values[m_valueTop];
}
