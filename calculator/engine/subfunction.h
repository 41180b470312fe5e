// Subfunctions: stored BASIC programs that other programs call by name inside
// an expression, with arguments; the number a subfunction prints is its result.
//
// A subfunction lives in "\Program Files\Numora\" as name + ".txt", the name
// carrying its parameter list (area(r).txt, dist(x,y).txt). Its content is
// "/*" comment "*/" CR LF and the program text, in UTF-16LE without a
// byte-order mark.
#pragma once
#include <string>
#include <string_view>

class CBasicInterpreter;

// The handheld folder of the subfunction files, with its trailing separator.
inline constexpr const char16_t* kSubFunctionFolder = u"\\Program Files\\Numora\\";

// The program text after the first "*/", from just after the next line feed;
// empty without "*/" (a caller that wants the whole text then checks for it).
std::u16string ExtractBody(std::u16string_view text);
// The text between "/*" and the first "*/"; empty when either is missing.
std::u16string ExtractComment(std::u16string_view text);

// A name that can stand for a file of the subfunction folder: not empty, no
// path separator, no "..", no wildcard. Anything else is refused as a file
// that cannot be opened.
bool IsValidSubFunctionName(std::u16string_view name);

// Finds the first file of the subfunction folder whose name is `name`, "(",
// anything, ".txt" (case-insensitively) and reads it whole: its UTF-16 text
// up to the first NUL. False when there is none or it cannot be read.
// Reads a subfunction file (a handheld path) whole: its UTF-16LE text up to
// the first NUL unit. Files above 1 MB are refused like unreadable ones.
bool ReadSubFunctionFile(const std::u16string& path, std::u16string* text);

bool LoadSubFunctionFile(std::u16string_view name, std::u16string* fileName, std::u16string* text);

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
    double RunSubFunction(const std::u16string& body, const std::u16string& callText,
                          const std::u16string& fileName, int argCount,
                          const CBasicInterpreter* caller = nullptr);

    // The number in a subfunction's output: after the first "-" (negated)
    // when there is one, else from the start; digits, '.', digits.
    static double ParseResult(const std::u16string& text);

    // Called with "Memory allocation failure!" when a subfunction's program
    // cannot be loaded; the program shows it in a message box.
    using ReportFn = void (*)(const char16_t* message);
    static void SetFailureReporter(ReportFn fn);
    static ReportFn FailureReporter();
};
