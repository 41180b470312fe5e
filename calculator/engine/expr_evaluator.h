// The floating-point expression evaluator of the Calculator, Engineering,
// conversion and Graph modes: one infix text in, one double out.
//
// Everything works in fixed arrays inside the object, so the graph window can
// evaluate a curve's 200 points without allocating. A failure stores one of
// four messages and throws CExprEvaluator::Error, the evaluator's recovery
// point: the caller catches it around Evaluate and reads GetErrorText.
#pragma once
#include <string>
#include <string_view>

#include "calculator/engine/postfix_machine.h"
#include "platform/base/types.h"

// Angle units, numbered as the calculator's angle menu commands.
constexpr int kAngleDegrees = 32919;
constexpr int kAngleRadians = 32920;
constexpr int kAngleGrads = 32921;

class CExprEvaluator
    : public calc::postfix::Machine<CExprEvaluator, calc::postfix::FunctionEntry, calc::postfix::FunctionOperator> {
public:
    enum ErrorCode {
        kSyntaxError = 0,
        kUnbalancedParenthese = 1,
        kUnexpectedEnd = 2,
        kDivideByZero = 3,
    };
    // What RaiseError throws. Only the code travels; the message stays in the
    // evaluator for GetErrorText.
    struct Error {
        int code;
    };

    // Capacities beside the machine's queue and stacks (kQueueSize,
    // kStackSize); longer input is refused with "Syntax error".
    static constexpr int kInputSize = 500;  // including the terminator
    static constexpr int kTextSize = 100;   // a number's mantissa, a name, an exponent

    CExprEvaluator() = default;
    virtual ~CExprEvaluator() = default;

    // Evaluates the text (up to its first NUL) with the angle unit applied to
    // sin, cos and tan. Throws Error after storing the message.
    double Evaluate(std::u16string_view expression, int angleUnit);
    std::u16string GetErrorText() const { return m_errorMessage; }
    [[noreturn]] void RaiseError(int code);

    // Digits, one optional '.', digits: the value as a sum of the integer part
    // and the fraction times powers of 0.1. No sign, no exponent.
    static double ParseDecimal(const char16_t* text);
    // The first function whose name begins with the `length` characters of
    // name, or -1.
    static int FindFunction(const char16_t* name, int length);

private:
    void ToPostfix();
    int NextToken(int& position, WORD& token, double& value);
    double EvaluatePostfix();
    double ApplyFunction(int function, double x) const;

    std::u16string m_errorMessage;
    int m_angleUnit = kAngleRadians;
    int m_functionIndex = 0;
    char16_t m_input[kInputSize] = {};
};
