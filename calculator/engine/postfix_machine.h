// What the floating-point and the base-n evaluators share: the fixed working
// storage (input, postfix queue, operator stack, value stack) with the checks
// that refuse oversized input, the conversion of the token stream to postfix
// order, and the postfix run for numbers, arithmetic and unary minus.
//
// Each evaluator keeps its own tokenizer, precedences, operators and recovery
// point: the machine reports every failure through Owner::RaiseError, so a
// failure throws the owning evaluator's own Error.
#pragma once
#include <cmath>
#include <string_view>
#include <type_traits>

#include "calculator/engine/calc_math.h"
#include "platform/base/types.h"

namespace calc::postfix {

// Token codes both evaluators use; most are the character they stand for.
inline constexpr WORD kEnd = 0;
inline constexpr WORD kStart = ' ';  // the previous token before the first
inline constexpr WORD kNumber = '#';
inline constexpr WORD kUnaryPlus = '@';
inline constexpr WORD kUnaryMinus = '_';

inline bool OneOf(WORD token, const char* set) {
    for (; *set; ++set)
        if (token == WORD(*set)) return true;
    return false;
}

inline bool FollowsOperand(WORD prev) { return prev == kNumber || prev == ')'; }

// A postfix entry without a function index, and one with it (the operator
// stack then keeps the index beside each token).
struct Entry {
    WORD token;
    double value;
};
struct FunctionEntry {
    WORD token;
    double value;
    int function;
};
struct FunctionOperator {
    int function;
    WORD token;
};

template <class Owner, class PostfixEntry, class OperatorEntry>
class Machine {
public:
    // Capacities of the working storage. Longer or larger input is refused
    // with "Syntax error" before anything is written past them.
    static constexpr int kQueueSize = 250;  // postfix entries including the end entry
    static constexpr int kStackSize = 250;  // values and operators; slot 0 stays unused

protected:
    Machine() = default;
    ~Machine() = default;

    [[noreturn]] void SyntaxError() { static_cast<Owner*>(this)->RaiseError(Owner::kSyntaxError); }

    // Copies the text up to its first NUL into the input area, terminated.
    template <int N>
    void LoadInput(std::u16string_view text, char16_t (&input)[N]) {
        size_t length = 0;
        while (length < text.size() && text[length] != 0) ++length;
        if (length >= size_t(N)) SyntaxError();
        text.copy(input, length);
        input[length] = 0;
    }

    // Converts the token stream to the postfix queue. next(position, value)
    // reads one token and returns it as an operator-stack entry; the
    // precedence functions rank the token on the stack and arriving.
    template <class NextToken>
    void ConvertToPostfix(NextToken next, int (*stackPrecedence)(WORD), int (*incomingPrecedence)(WORD)) {
        m_closeCount = m_openCount = 0;
        for (PostfixEntry& e : m_postfix) e.value = 0;
        m_postfixLength = 0;
        m_operatorTop = 0;
        m_operators[0] = OperatorEntry{};  // the bottom marker, token kEnd
        m_previousToken = kStart;
        int position = 0;

        for (;;) {
            double value;
            const OperatorEntry op = next(position, value);
            const WORD token = TokenOf(op);
            if (token == kEnd) break;
            if (token == kNumber) {
                AppendPostfix(PostfixEntry{kNumber, value});
            } else if (token == ')') {
                if (m_closeCount > m_openCount) static_cast<Owner*>(this)->RaiseError(Owner::kUnbalancedParenthese);
                while (m_operatorTop > 0 && TokenOf(m_operators[m_operatorTop]) != '(') MoveTopOperator();
                if (m_operatorTop > 0) --m_operatorTop;
            } else {
                const int incoming = incomingPrecedence(token);
                while (stackPrecedence(TokenOf(m_operators[m_operatorTop])) > incoming) MoveTopOperator();
                if (m_operatorTop >= kStackSize - 1) SyntaxError();
                m_operators[++m_operatorTop] = op;
            }
        }
        while (m_operatorTop > 0) MoveTopOperator();
        if (m_openCount != m_closeCount) static_cast<Owner*>(this)->RaiseError(Owner::kUnbalancedParenthese);
        m_postfix[m_postfixLength] = PostfixEntry{kEnd, 0};
    }

    // Runs the postfix queue, up to and including the end entry, on the value
    // stack and returns the value on top. Numbers, + - * / ^ % and unary minus
    // are done here; every other entry goes to other(entry), which may leave
    // it alone (unary plus, the end entry).
    template <class Other>
    double RunPostfix(Other other) {
        m_valueTop = 0;
        for (int i = 0; i <= m_postfixLength; ++i) {
            const PostfixEntry& e = m_postfix[i];
            switch (e.token) {
                case kNumber: PushValue(e.value); break;
                case '+': Binary([](double a, double b) { return a + b; }); break;
                case '-': Binary([](double a, double b) { return a - b; }); break;
                case '*': Binary([](double a, double b) { return a * b; }); break;
                case '/':
                    Binary([this](double a, double b) {
                        if (b == 0) static_cast<Owner*>(this)->RaiseError(Owner::kDivideByZero);
                        return a / b;
                    });
                    break;
                case '^': Binary([](double a, double b) { return std::pow(a, b); }); break;
                case '%': Binary(calc::Remainder); break;
                case kUnaryMinus: PushValue(-PopValue()); break;
                default: other(e); break;
            }
        }
        return m_values[m_valueTop];
    }

    // Pops b, then a, and pushes op(a, b).
    template <class Op>
    void Binary(Op op) {
        const double b = PopValue();
        const double a = PopValue();
        PushValue(op(a, b));
    }

    void PushValue(double v) {
        if (m_valueTop >= kStackSize - 1) SyntaxError();
        m_values[++m_valueTop] = v;
    }

    double PopValue() {
        // The tokenizers' rules leave every operator its operands; this only
        // guards the array.
        if (m_valueTop <= 0) SyntaxError();
        return m_values[m_valueTop--];
    }

    int m_closeCount = 0;
    int m_openCount = 0;
    WORD m_previousToken = kStart;

private:
    static WORD TokenOf(const OperatorEntry& op) {
        if constexpr (std::is_same_v<OperatorEntry, WORD>) return op;
        else return op.token;
    }

    // An operator leaves the stack for the queue; a function keeps its index.
    void MoveTopOperator() {
        const OperatorEntry& op = m_operators[m_operatorTop--];
        if constexpr (std::is_same_v<OperatorEntry, WORD>) AppendPostfix(PostfixEntry{op, 0});
        else AppendPostfix(PostfixEntry{op.token, 0, op.function});
    }

    void AppendPostfix(const PostfixEntry& e) {
        // The last slot is kept for the end entry.
        if (m_postfixLength >= kQueueSize - 1) SyntaxError();
        m_postfix[m_postfixLength++] = e;
    }

    double m_values[kStackSize] = {};
    int m_valueTop = 0;
    int m_postfixLength = 0;
    int m_operatorTop = 0;
    PostfixEntry m_postfix[kQueueSize] = {};
    OperatorEntry m_operators[kStackSize] = {};
};

}  // namespace calc::postfix
