// The base-n evaluator of the Notation mode: literals in base 2, 8, 10 or 16
// (with an optional "[16]", "[10]", "[8]" or "[2]" suffix and a postfix '!'),
// arithmetic, bitwise '&' and '|' on 32-bit integers, power and unary signs.
//
// Built like CExprEvaluator on the same postfix machine, with its own
// recovery point: RaiseError throws CBaseExprEvaluator::Error and the caller
// reads GetErrorText.
#pragma once
#include <string>
#include <string_view>

#include "calculator/engine/postfix_machine.h"
#include "platform/base/types.h"

class CBaseExprEvaluator : public calc::postfix::Machine<CBaseExprEvaluator, calc::postfix::Entry, WORD> {
public:
    enum ErrorCode {
        kSyntaxError = 0,
        kUnbalancedParenthese = 1,
        kUnexpectedEnd = 2,
        kDivideByZero = 3,
        kOutOfRange = 4,
    };
    struct Error {
        int code;
    };

    static constexpr int kInputSize = 502;  // including the terminator
    static constexpr int kDigitsSize = 50;  // a literal's digits including the terminator
    // Every literal and every result lies within +-kLimit.
    static constexpr double kLimit = 999999999999999.0;

    CBaseExprEvaluator() = default;
    virtual ~CBaseExprEvaluator() = default;

    // Evaluates the text (up to its first NUL) with `base` (2, 8, 10 or 16)
    // for literals without a suffix. The result may be fractional.
    double Evaluate(std::u16string_view expression, int base);
    std::u16string GetErrorText() const { return m_errorMessage; }
    [[noreturn]] void RaiseError(int code);

    // value = value * base + digit for each of 0-9, a-f, A-F (not checked
    // against the base); "Value is out of range" beyond the limit.
    double ParseBased(const char16_t* digits, int base);

private:
    void ToPostfix();
    void NextToken(int& position, WORD& token, double& value);
    double EvaluatePostfix();

    std::u16string m_errorMessage;
    int m_base = 10;
    char16_t m_input[kInputSize] = {};
};
