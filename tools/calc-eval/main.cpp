// calc-eval: the calculator's engines on the command line.
//
//   calc-eval --mode fp|base|basic [--angle deg|rad|grad] [--base 2|8|10|16]
//             [--max-steps N] [--device DIR] [FILE]
//
// fp and base: one expression a line; prints each result as "%.15g" or the
// error message, one line each. basic: the whole input is one program; prints
// its output text as produced, then "error: " + the message when the run
// failed. Input is UTF-8 (FILE, or standard input without one); line feeds
// without a carriage return become CR LF for the interpreter, as the
// calculator's program edit writes them.
//
// Exit status: 0 done, 1 the BASIC run failed, 2 bad usage or unreadable input.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "calculator/engine/base_expr_evaluator.h"
#include "calculator/engine/basic_interpreter.h"
#include "calculator/engine/expr_evaluator.h"
#include "calculator/engine/subfunction.h"
#include "platform/base/text.h"
#include "platform/cmdline/cmdline.h"

namespace {

// The program description handed to cmdline::Parse in main: name, summary, argument form, options,
// usage text and exit codes.
const cmdline::Program kProgram{
    "calc-eval",
    "the calculator's engines on the command line: expressions or a BASIC program in",
    "[FILE]",
    {
        {"mode", "MODE", "fp (the default), base or basic"},
        {"angle", "UNIT", "the unit of fp's angles: deg, rad (the default) or grad"},
        {"base", "B", "the base of base's numbers: 2, 8, 10 (the default) or 16"},
        {"max-steps", "N", "stops a BASIC program after N steps (10000000 by default;\n0: no limit)"},
    },
    true,
    0,
    1,
    "Reads UTF-8 text from FILE (or standard input, also as -):\n"
    "  fp     one expression a line (\"sin(30)*2\", \"2^0.5\"); prints each result\n"
    "         as %.15g, or its error message, one line each\n"
    "  base   one expression a line in --base; a number may name its own base\n"
    "         (\"101[2]*11[2]\"); results as in fp\n"
    "  basic  the whole input is one BASIC program; prints what it prints, then\n"
    "         \"error: MESSAGE\" when the run fails (subfunctions come from the device)\n",
    "0 done\n"
    "1 the BASIC run failed\n"
    "2 bad usage or unreadable input",
};

// %.15g keeps up to 15 significant digits and drops trailing zeros. For example, 2^0.5 prints as
// 1.4142135623731 and 3.0 prints as 3.
std::string FormatResult(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// Every line, blank ones included, prints exactly one line of output: either the result or the
// evaluator's error text. An error on one line does not affect the next, because each line gets a
// new evaluator. The result is always 0, even when lines fail.
int RunExpressions(const std::string& input, bool baseMode, int angle, int base) {
    std::istringstream lines(input);
    std::string line;
    while (std::getline(lines, line)) {
        // Strips the carriage return of CR LF input, so "sin(90)\r" evaluates like "sin(90)".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::u16string text = Utf8ToUtf16(line);
        std::string out;
        if (baseMode) {
            CBaseExprEvaluator ev;
            try {
                out = FormatResult(ev.Evaluate(text, base));
            } catch (const CBaseExprEvaluator::Error&) {
                out = Utf16ToUtf8(ev.GetErrorText());
            }
        } else {
            CExprEvaluator ev;
            try {
                out = FormatResult(ev.Evaluate(text, angle));
            } catch (const CExprEvaluator::Error&) {
                out = Utf16ToUtf8(ev.GetErrorText());
            }
        }
        std::fputs(out.c_str(), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}

// A line feed gets a carriage return put in front only when it has none. For example, "a\nb\r\n"
// becomes "a\r\nb\r\n". The i == 0 test keeps the lookback inside the string. The reserve adds
// room for about one inserted CR per 16 characters.
std::u16string WithCrLf(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) out += u'\r';
        out += text[i];
    }
    return out;
}

// Subfunction failures go to stderr, so stdout carries only the program's output and the closing
// error line.
void ReportToStderr(const char16_t* message) { std::fprintf(stderr, "%s\n", Utf16ToUtf8(message).c_str()); }

constexpr unsigned long long kDefaultMaxSteps = 10'000'000;

int RunProgram(const std::string& input, unsigned long long maxSteps) {
    // The reporter is set before the program loads or runs, so failures from either step reach
    // stderr.
    CSubFunctionCall::SetFailureReporter(ReportToStderr);
    CBasicInterpreter interp;
    // With 0, the step limit is left unset.
    if (maxSteps) interp.SetStepLimit(maxSteps);
    // A load failure prints in the same "error: " form as a run failure and also returns 1.
    if (!interp.LoadProgram(WithCrLf(Utf8ToUtf16(input)))) {
        std::fputs("error: Memory allocation failure!\n", stdout);
        return 1;
    }
    std::string error;
    try {
        interp.Run();
    } catch (const CBasicInterpreter::Error&) {
        error = Utf16ToUtf8(interp.GetErrorText());
    }
    // Whatever the program printed before failing is written first, so partial output comes before
    // the error line.
    const std::string output = Utf16ToUtf8(interp.GetOutputText());
    std::fwrite(output.data(), 1, output.size(), stdout);
    if (error.empty()) return 0;
    // An error always starts on a line of its own. For example, output ending "1.000000        "
    // gets a '\n' before "error: ".
    if (!output.empty() && output.back() != '\n') std::fputc('\n', stdout);
    std::printf("error: %s\n", error.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    cmdline::Parsed parsed;
    // A code from Parse ends the run with that code. This happens before StartDevice, so printing
    // the usage makes no device folder.
    if (std::optional<int> code = cmdline::Parse(kProgram, argc, argv, &parsed)) return *code;
    auto refuse = [](const char* what) {
        std::fprintf(stderr, "calc-eval: %s\nTry 'calc-eval --help' for more information.\n", what);
        return 2;
    };
    std::string mode = "fp", file;
    int angle = kAngleRadians, base = 10;
    // A program that never ends ("10 goto 10") still returns: about two
    // million loop iterations by default.
    unsigned long long maxSteps = kDefaultMaxSteps;
    if (const std::string* v = parsed.Value("mode")) {
        mode = *v;
        if (mode != "fp" && mode != "base" && mode != "basic") return refuse("--mode takes fp, base or basic");
    }
    if (const std::string* v = parsed.Value("angle")) {
        if (*v == "deg") angle = kAngleDegrees;
        else if (*v == "rad") angle = kAngleRadians;
        else if (*v == "grad") angle = kAngleGrads;
        else return refuse("--angle takes deg, rad or grad");
    }
    if (const std::string* v = parsed.Value("base")) {
        // Only these four spellings get through, so atoi never meets anything but a valid base.
        if (*v != "2" && *v != "8" && *v != "10" && *v != "16") return refuse("--base takes 2, 8, 10 or 16");
        base = std::atoi(v->c_str());
    }
    if (const std::string* v = parsed.Value("max-steps")) {
        // Digits only: a sign such as "-1" is refused rather than wrapped by strtoull, and errno
        // catches counts too large for unsigned long long.
        if (v->find_first_not_of("0123456789") != std::string::npos) return refuse("--max-steps takes a count");
        errno = 0;
        maxSteps = std::strtoull(v->c_str(), nullptr, 10);
        if (errno) return refuse("--max-steps takes a count");
    }
    if (!parsed.arguments.empty()) file = parsed.arguments[0];
    std::string deviceError;
    // Options are all checked before the device starts, so bad usage exits with 2 and touches no
    // device.
    if (!cmdline::StartDevice(parsed, &deviceError)) {
        std::fprintf(stderr, "calc-eval: %s\n", deviceError.c_str());
        return 2;
    }

    std::string input;
    // Without FILE, or with "-", all of standard input is read up to its end.
    if (file.empty() || file == "-") {
        input.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        // Binary mode keeps carriage returns, which each mode then handles itself.
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "calc-eval: cannot read %s\n", file.c_str());
            return 2;
        }
        input.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    if (mode == "basic") return RunProgram(input, maxSteps);
    return RunExpressions(input, mode == "base", angle, base);
}
