// The interpreter of the Programming mode's small line-oriented BASIC: PRINT,
// IF ... THEN, FOR ... TO / NEXT, GOTO, GOSUB / RETURN, END and assignments,
// with numeric variables, the scientific functions and calls of stored
// subfunctions inside expressions.
//
// One interpreter runs one program: LoadProgram, Run, then read the output
// text. A failure stores one of the interpreter's messages and throws
// CBasicInterpreter::Error, its recovery point; the caller that started the
// run catches it and reads GetErrorText. An error inside a subfunction ends
// the whole run with that subfunction's message.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

class CBasicInterpreter {
public:
    enum ErrorCode {
        kSyntaxError = 0,
        kUnbalancedParenthese = 1,
        kNoExpression = 2,
        kEqualsExpected = 3,
        kNotAVariable = 4,
        kLabelTableFull = 5,
        kDuplicateLabel = 6,
        kUndefinedLabel = 7,
        kThenExpected = 8,
        kToExpected = 9,
        kTooManyFor = 10,
        kNextWithoutFor = 11,
        kTooManyGosubs = 12,
        kReturnWithoutGosub = 13,
        kNeedParenthese = 14,
        kDivideByZero = 15,
        kEndBeforeStart = 16,
        // Only when the caller set a step limit or a cancel flag.
        kStopped = 17,
    };
    struct Error {
        int code;
    };

    // Token types, as GetToken returns them.
    enum TokenType {
        kNone = 0,       // a character that starts no token
        kDelimiter = 1,  // + - * ^ / % ; ( ) , and the ends of line and text
        kVariable = 2,
        kNumber = 3,
        kKeyword = 4,
        kQuotedString = 6,
        kFunctionName = 7,
        kPi = 29,
        kGreaterEqual = 31,
        kGreater = 32,
        kLessEqual = 33,
        kLess = 34,
        kEqual = 35,
        kNotEqual = 36,
        kSubFunctionCall = 40,
    };
    // Keyword codes of delimiters and keywords.
    enum Code {
        kEndOfLine = 9,
        kEndOfText = 10,
        kPrint = 111,
        kIf = 112,
        kThen = 113,
        kFor = 114,
        kNext = 115,
        kTo = 116,
        kGoto = 117,
        kGosub = 118,
        kReturn = 119,
        kEnd = 120,
    };

    // Fixed tables; going beyond them raises a message instead of writing past.
    static constexpr int kReturnSlots = 25;  // slot 0 unused: 24 pending returns
    static constexpr int kTokenSize = 80;    // including the terminator
    static constexpr int kForSlots = 25;
    static constexpr int kLabelSlots = 100;
    static constexpr int kLabelSize = 10;  // including the terminator
    static constexpr int kVariableSlots = 20;
    static constexpr int kNameSize = 20;  // including the terminator
    static constexpr int kLoopNameSlots = 10;
    static constexpr int kMaxSubFunctionDepth = 24;
    // Parentheses, function calls and '^' chains recurse on the machine stack.
    static constexpr int kMaxNesting = 100;

    CBasicInterpreter() = default;
    virtual ~CBasicInterpreter() = default;
    CBasicInterpreter(const CBasicInterpreter&) = delete;
    CBasicInterpreter& operator=(const CBasicInterpreter&) = delete;

    // Copies the program (up to its first NUL) and resets the run state; false
    // when the copy cannot be made.
    bool LoadProgram(std::u16string_view text);
    // Scans the labels, then runs statements until the end of the text or END.
    void Run();
    const std::u16string& GetOutputText() const { return m_output; }
    std::u16string GetErrorText() const { return m_errorMessage; }
    [[noreturn]] void RaiseError(int code);
    static const char16_t* MessageText(int code);

    // A watchdog for callers that must not wait forever (tests, harnesses):
    // the run ends with kStopped after `steps` statements, or when *flag
    // becomes true. Subfunction runs share their caller's budget.
    void SetStepLimit(uint64_t steps) { m_control.stepLimit = steps; }
    void SetCancelFlag(const std::atomic<bool>* flag) { m_control.cancel = flag; }
    // A program's own check for a stop (a window looking for a tap, say),
    // called every kPollSteps statements of the run and its subfunctions;
    // true ends the run with kStopped. The engine itself knows no windows.
    using PollFn = bool (*)(void* context);
    static constexpr uint64_t kPollSteps = 4096;
    void SetPollHook(PollFn poll, void* context) {
        m_control.poll = poll;
        m_control.pollContext = context;
    }
    // A bound on the output text a run keeps, in characters (0: none). Once
    // the text is half as long again as the bound, the run drops its oldest
    // lines down to the bound, as a terminal does (a line longer than the
    // bound loses its oldest characters). Its subfunctions keep the first
    // characters they print instead, up to the bound: their result is read
    // from the start.
    void SetOutputLimit(size_t chars) { m_control.outputLimit = chars; }

    // Subfunctions. FindSubFunction looks the name (the current token, which
    // must be followed directly by "(") up in the subfunction folder and
    // keeps the body and file name; CallSubFunction runs the subfunction the
    // latest call token named.
    bool FindSubFunction(const std::u16string& name);
    double CallSubFunction();

    // Digits, '.', digits, as the evaluator reads them; stops at anything else.
    static double ParseNumber(const char16_t* text);

private:
    friend class CSubFunctionCall;

    struct RunControl {
        uint64_t stepLimit = 0;  // 0: none
        uint64_t steps = 0;
        const std::atomic<bool>* cancel = nullptr;
        PollFn poll = nullptr;
        void* pollContext = nullptr;
        size_t outputLimit = 0;  // 0: none
    };
    struct ForEntry {
        double end;
        size_t position;
    };
    struct Label {
        char16_t text[kLabelSize];
        size_t position;
    };
    struct Variable {
        char16_t name[kNameSize];
        double value;
    };
    // A token as scanning found it. The text does not change during a run, so
    // a position always yields the same token: it is scanned once and kept.
    // Subfunction calls are never kept, their file is looked up each time.
    struct ScannedToken {
        std::u16string text;
        size_t start;  // after the white space before it
        size_t end;
        int type;
        int keyword;
        double number;  // a kNumber's value
        int variable;   // a kVariable's slot once it exists, else -1
    };

    // A subfunction's interpreter counts its nesting and shares the watchdog.
    void InheritFrom(const CBasicInterpreter& caller);

    int GetToken();
    bool ScanToken();
    void PutBack() { m_position = m_tokenStart; }
    void AppendToken(char16_t c);
    void ReadArgumentList();
    bool AtEnd() const { return m_program[m_position] == 0; }
    char16_t Peek() const { return m_program[m_position]; }
    bool TokenIs(char16_t c) const;
    void FindEndOfLine();

    void ScanLabels();
    int FindLabel(std::u16string_view text) const;
    void CountStep();

    int FindVariable(std::u16string_view name) const;
    int CreateVariable(std::u16string_view name);
    int VariableOfToken();
    void Assignment();
    void Print();
    void If();
    void For();
    void Next();
    void Goto();
    void Gosub();
    void Return();
    // Appends to the output text within the output limit.
    void Emit(std::u16string_view text);

    void GetExpression(double& result);
    void Level2(double& result);
    void Level3(double& result);
    void Level4(double& result);
    void Level5(double& result);
    void Level6(double& result);
    void Primitive(double& result);
    double Combine(char16_t op, double a, double b);

    size_t m_returns[kReturnSlots] = {};
    int m_keyword = 0;
    int m_tokenType = kNone;
    int m_forDepth = 0;
    int m_gosubDepth = 0;
    // The current token's text: a scanned token's, or m_scanText for one
    // that is not kept.
    std::u16string_view m_token;
    double m_tokenNumber = 0;
    ScannedToken* m_scannedToken = nullptr;  // the current token when kept
    std::u16string m_scanText;
    // Kept tokens, and by text position the token scanned there (null: not
    // yet). A deque, so tokens stay where m_scannedAt and m_token look.
    std::deque<ScannedToken> m_scanned;
    std::vector<ScannedToken*> m_scannedAt;
    size_t m_position = 0;
    size_t m_tokenStart = 0;
    std::u16string m_output;
    std::u16string m_errorMessage;
    std::u16string m_subFunctionBody;
    ForEntry m_forStack[kForSlots] = {};
    Label m_labels[kLabelSlots] = {};
    int m_labelCount = 0;
    Variable m_variables[kVariableSlots] = {};
    std::u16string m_subFunctionCall;
    int m_subFunctionArgCount = 0;
    std::u16string m_subFunctionFile;
    char16_t m_loopNames[kLoopNameSlots][kNameSize] = {};
    int m_loopVariables[kLoopNameSlots] = {};  // each name's slot; -1 when not made yet
    int m_loopNameDepth = 0;
    int m_variableCount = 0;

    std::u16string m_program;
    bool m_stopped = false;
    int m_nesting = 0;
    int m_callDepth = 0;
    RunControl m_control;
    RunControl* m_pControl = &m_control;
};
