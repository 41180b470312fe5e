// The floating-point evaluator against Python's float arithmetic: generated
// expressions of + - * / ^, unary signs and parentheses, all evaluated by one
// python3 process. Both use IEEE doubles and the C library's pow, and the
// literals (integers and halves) read exactly in both, so results agree to
// rounding.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calculator/engine/expr_evaluator.h"
#include "platform/base/text.h"
#include "platform/kernel/testing_child.h"

namespace {

// A small generator with a fixed sequence on every platform.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return uint32_t(state_ >> 16);
    }
    int Below(int n) { return int(Next() % uint32_t(n)); }

private:
    uint64_t state_;
};

// One expression in both spellings: ours ("^") and Python's ("**", float
// literals so integer powers never grow without bound).
struct Expr {
    std::string ours;
    std::string python;
};

class Generator {
public:
    explicit Generator(uint64_t seed) : rng_(seed) {}

    Expr Expression(int depth) {
        Expr left = Operand(depth);
        int terms = rng_.Below(3);
        for (int i = 0; i < terms; ++i) {
            static const char* const ops[] = {"+", "-", "*", "/", "^"};
            const char* op = ops[rng_.Below(5)];
            Expr right = Operand(depth);
            const std::string pyOp = op[0] == '^' ? "**" : op;
            const char* gap = rng_.Below(4) == 0 ? " " : "";
            left = {left.ours + gap + op + gap + right.ours, left.python + " " + pyOp + " " + right.python};
        }
        return left;
    }

private:
    // An operand: a literal, a parenthesised expression, or either behind one sign.
    Expr Operand(int depth) {
        std::string sign;
        if (rng_.Below(5) == 0) sign = rng_.Below(2) ? "-" : "+";
        Expr inner;
        if (depth > 0 && rng_.Below(3) == 0) {
            Expr e = Expression(depth - 1);
            inner = {"(" + e.ours + ")", "(" + e.python + ")"};
        } else {
            int whole = rng_.Below(20);
            bool half = rng_.Below(4) == 0;
            std::string text = std::to_string(whole) + (half ? ".5" : "");
            inner = {text, std::to_string(whole) + (half ? ".5" : ".0")};
        }
        return {sign + inner.ours, sign + inner.python};
    }

    Rng rng_;
};

bool HavePython() { return device::RunChild({"python3", "-c", "pass"}).status == 0; }

}  // namespace

TEST(ExprEvaluatorDifferential, AgreesWithPythonFloats) {
    if (!HavePython()) GTEST_SKIP() << "python3 is not available; the differential test needs it";

    Generator gen(20261214);
    std::vector<Expr> exprs;
    for (int i = 0; i < 4000; ++i) exprs.push_back(gen.Expression(3));

    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::filesystem::path input = dir / ("calc-diff-" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(input);
        for (const Expr& e : exprs) out << e.python << '\n';
    }
    // One line per expression: repr of the float, or "err" for an exception
    // or a complex result.
    const std::string script =
        "import sys\n"
        "for line in open(sys.argv[1]):\n"
        "    try:\n"
        "        v = eval(line)\n"
        "        print(repr(float(v)) if isinstance(v, float) else 'err')\n"
        "    except Exception:\n"
        "        print('err')\n";
    const std::filesystem::path scriptPath = dir / ("calc-diff-" + std::to_string(::getpid()) + ".py");
    {
        std::ofstream out(scriptPath);
        out << script;
    }
    const device::ChildResult python = device::RunChild({"python3", scriptPath.string(), input.string()});
    std::vector<std::string> answers;
    std::istringstream lines(python.out);
    for (std::string s; std::getline(lines, s);) {
        if (!s.empty() && s.back() == '\r') s.pop_back();
        answers.push_back(s);
    }
    std::filesystem::remove(input);
    std::filesystem::remove(scriptPath);
    ASSERT_EQ(python.status, 0) << "python3 failed";
    ASSERT_EQ(answers.size(), exprs.size());

    int compared = 0, divideErrors = 0;
    for (size_t i = 0; i < exprs.size(); ++i) {
        const Expr& e = exprs[i];
        CExprEvaluator ev;
        double ours = 0;
        bool ok = true;
        try {
            ours = ev.Evaluate(Utf8ToUtf16(e.ours), kAngleRadians);
        } catch (const CExprEvaluator::Error&) {
            ok = false;
        }
        const bool pyError = answers[i] == "err";
        if (!ok) {
            // The generated texts are well formed; the only error is a zero divisor.
            EXPECT_EQ(Utf16ToUtf8(ev.GetErrorText()), "Can't divide with Zero") << e.ours;
            EXPECT_TRUE(pyError) << e.ours << " = " << answers[i] << " in Python";
            ++divideErrors;
            continue;
        }
        // Python raises where C gives infinity or not-a-number (overflow, 0 to
        // a negative power, a complex power); compare finite results only.
        if (pyError || !std::isfinite(ours)) continue;
        const double theirs = std::strtod(answers[i].c_str(), nullptr);
        if (!std::isfinite(theirs)) continue;
        const double tolerance = 1e-12 * std::max(std::fabs(theirs), std::fabs(ours));
        EXPECT_LE(std::fabs(ours - theirs), tolerance) << e.ours << "\n  ours   " << ours << "\n  python " << theirs;
        ++compared;
    }
    RecordProperty("compared", compared);
    EXPECT_GT(compared, 3000) << "too few expressions were comparable";
    EXPECT_GT(divideErrors, 0);
}
