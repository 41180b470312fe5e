// Subfunctions: stored BASIC programs that other programs call by name inside
// an expression, with arguments; the number a subfunction prints is its result.
// Their files, where they live and how they are found and read, are
// subfunction_files.h's.
#pragma once
#include <string>
#include <string_view>

#include "calculator/engine/subfunction_files.h"

class CBasicInterpreter;

// The program text after the first "*/", from just after the next line feed;
// empty without "*/" (a caller that wants the whole text then checks for it).
std::u16string ExtractBody(std::u16string_view text);
// The text between "/*" and the first "*/"; empty when either is missing.
std::u16string ExtractComment(std::u16string_view text);

class CSubFunctionCall {
public:
    CSubFunctionCall() = default;
    virtual ~CSubFunctionCall() = default;

    // Runs `body` in a fresh interpreter after a prologue that assigns each
    // argument text of `callText` to the parameter of the same place in
    // `fileName`, and returns ParseResult of what it printed. `caller`, when
    // given, is the interpreter whose expression holds the call: the run
    // nests one deeper and shares its watchdog. Errors of the run propagate
    // as CBasicInterpreter::Error.
    double RunSubFunction(const std::u16string& body, const std::u16string& callText, const std::u16string& fileName,
                          int argCount, const CBasicInterpreter* caller = nullptr);

    // The number in a subfunction's output: after the first "-" (negated)
    // when there is one, else from the start; digits, '.', digits.
    static double ParseResult(const std::u16string& text);

    // Called with "Memory allocation failure!" when a subfunction's program
    // cannot be loaded; the program shows it in a message box.
    using ReportFn = void (*)(const char16_t* message);
    static void SetFailureReporter(ReportFn fn);
    static ReportFn FailureReporter();
};
