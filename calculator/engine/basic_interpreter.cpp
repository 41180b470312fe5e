/*
 * Runs a small BASIC dialect over text loaded by LoadProgram. Run first records the numeric
 * labels, then runs statements one by one. Each token comes from GetToken, which caches scanned
 * tokens by their start position in m_scannedAt, so loops and jumps rescan nothing. Keywords
 * dispatch to statement methods that share the position, the FOR and GOSUB stacks and the variable
 * table. Expressions pass through the recursive levels Level2 to Level6, and subfunction calls go
 * to CallSubFunction. Output gathers in Emit, and every error stores its message and throws Error.
 */
#include "calculator/engine/basic_interpreter.h"

#include <cmath>
#include <new>

#include "calculator/engine/calc_math.h"
#include "platform/base/text.h"

namespace {

// Indexed by the error code, so the order must match kSyntaxError through kStopped, the last
// entry.
const char16_t* const kMessages[] = {
    u"Syntax error",
    u"Unbalanced Parenthese",
    u"No Expression present",
    u"Equals sign exepected",
    u"Not a variable",
    u"Label table full",
    u"Duplicate label",
    u"Undefined label",
    u"THEN expected",
    u"TO expected",
    u"too many nested FOR loops",
    u"NEXT without FOR",
    u"Too many nested GOSUBs",
    u"REUTRN without GOSUB",
    u"Need Parenthese",
    u"Can't Divide with zero",
    u"The end point is bigger than start point",
    u"Program stopped",
};

struct NamedCode {
    const char16_t* name;
    int code;
};

// Names are compared with the lowercased token text, so keywords match in any case.
const NamedCode kKeywords[] = {
    {u"print", CBasicInterpreter::kPrint},   {u"if", CBasicInterpreter::kIf},
    {u"then", CBasicInterpreter::kThen},     {u"goto", CBasicInterpreter::kGoto},
    {u"for", CBasicInterpreter::kFor},       {u"next", CBasicInterpreter::kNext},
    {u"to", CBasicInterpreter::kTo},         {u"gosub", CBasicInterpreter::kGosub},
    {u"return", CBasicInterpreter::kReturn}, {u"end", CBasicInterpreter::kEnd},
};

// These codes feed ApplyFunction. Code 29 is not listed, and "ln" (30) reaches ApplyFunction's
// default branch, the natural log.
const NamedCode kFunctions[] = {
    {u"sin", 14},  {u"cos", 15},   {u"tan", 16},  {u"asin", 17}, {u"acos", 18}, {u"atan", 19},
    {u"sinh", 20}, {u"cosh", 21},  {u"tanh", 22}, {u"exp", 23},  {u"log", 24},  {u"sqrt", 25},
    {u"ceil", 26}, {u"floor", 27}, {u"fabs", 28}, {u"ln", 30},
};

constexpr double kPiValue = 3.14159265358979;

// Ends a number or a name: "x1+2" splits at '+' into "x1". '.' is not a delimiter, so "3.5" stays
// one token.
bool IsDelimiter(char16_t c) {
    if (c == 0 || c == u'\t' || c == u'\r') return true;
    for (const char16_t* d = u" ;,+-<>/*%^=()"; *d; ++d)
        if (c == *d) return true;
    return false;
}

bool IsWhite(char16_t c) { return c == u' ' || c == u'\t'; }

double ApplyFunction(int code, double x) {
    switch (code) {
        case 14: return std::sin(x);
        case 15: return std::cos(x);
        case 16: return std::tan(x);
        case 17: return std::asin(x);
        case 18: return std::acos(x);
        case 19: return std::atan(x);
        case 20: return std::sinh(x);
        case 21: return std::cosh(x);
        case 22: return std::tanh(x);
        case 23: return std::exp(x);
        // A base-10 logarithm, so log(1000) = 3.
        case 24: return std::log(x) / std::log(10.0);
        case 25: return std::sqrt(x);
        case 26: return std::ceil(x);
        case 27: return std::floor(x);
        case 28: return std::fabs(x);
        default: return std::log(x);
    }
}

// Copies a name into a fixed slot; the caller has checked its length.
void CopyName(char16_t* dst, std::u16string_view src) {
    src.copy(dst, src.size());
    dst[src.size()] = 0;
}

// Counts the recursion of the expression levels.
class NestingGuard {
public:
    // Each expression level entered adds one. Past kMaxNesting the expression is refused as a
    // syntax error, which bounds recursion on input such as deeply nested parentheses.
    NestingGuard(CBasicInterpreter& interp, int& nesting) : m_nesting(nesting) {
        if (++m_nesting > CBasicInterpreter::kMaxNesting) interp.RaiseError(CBasicInterpreter::kSyntaxError);
    }
    ~NestingGuard() { --m_nesting; }

private:
    int& m_nesting;
};

}  // namespace

// Maps a code to its text the same way RaiseError does, without throwing.
const char16_t* CBasicInterpreter::MessageText(int code) {
    if (code < 0 || code > kStopped) code = kSyntaxError;
    return kMessages[code];
}

void CBasicInterpreter::RaiseError(int code) {
    if (code < 0 || code > kStopped) code = kSyntaxError;
    m_errorMessage = kMessages[code];
    throw Error{code};
}

double CBasicInterpreter::ParseNumber(const char16_t* text) { return calc::ParseDecimalDigits(text); }

// A nested interpreter counts one call deeper and shares the caller's run control, so step limit,
// cancel, poll and output limit apply across calls.
void CBasicInterpreter::InheritFrom(const CBasicInterpreter& caller) {
    m_callDepth = caller.m_callDepth + 1;
    m_pControl = caller.m_pControl;
}

// Clears the run state and keeps the text up to its first NUL. The labels are found later, by Run.
bool CBasicInterpreter::LoadProgram(std::u16string_view text) {
    m_keyword = 0;
    m_tokenType = kNone;
    m_forDepth = 0;
    m_gosubDepth = 0;
    m_token = {};
    m_scannedToken = nullptr;
    m_output.clear();
    m_stopped = false;
    size_t length = 0;
    while (length < text.size() && text[length] != 0) ++length;
    m_scanned.clear();
    try {
        m_program.assign(text.substr(0, length));
        // One cache slot per position, plus one for the end, so the end-of-text token is cached
        // too.
        m_scannedAt.assign(length + 1, nullptr);
    } catch (const std::bad_alloc&) {
        m_program.clear();
        m_scannedAt.clear();
        return false;
    }
    m_position = m_tokenStart = 0;
    return true;
}

// ---------------------------------------------------------------------------
// Tokens

void CBasicInterpreter::AppendToken(char16_t c) {
    // Keeps a token below kTokenSize characters.
    if (m_scanText.size() >= size_t(kTokenSize - 1)) RaiseError(kSyntaxError);
    m_scanText.push_back(c);
}

bool CBasicInterpreter::TokenIs(char16_t c) const {
    return m_tokenType == kDelimiter && m_token.size() == 1 && m_token[0] == c;
}

int CBasicInterpreter::GetToken() {
    const size_t from = m_position;
    // A token already scanned at this position is restored whole from the cache: text, span, type,
    // keyword and number.
    if (from < m_scannedAt.size() && m_scannedAt[from]) {
        ScannedToken& t = *m_scannedAt[from];
        m_scannedToken = &t;
        m_token = t.text;
        m_tokenStart = t.start;
        m_position = t.end;
        m_tokenType = t.type;
        m_keyword = t.keyword;
        m_tokenNumber = t.number;
        return m_tokenType;
    }
    m_tokenNumber = 0;
    const bool keep = ScanToken();
    // The number is parsed once here and cached with the token, so a loop body does not parse it
    // again.
    if (m_tokenType == kNumber) m_tokenNumber = ParseNumber(m_scanText.c_str());
    // A token whose scan looked up a subfunction is not cached, so the lookup runs again on every
    // pass.
    if (keep && from < m_scannedAt.size()) {
        m_scanned.push_back({m_scanText, m_tokenStart, m_position, m_tokenType, m_keyword, m_tokenNumber, -1});
        m_scannedToken = m_scannedAt[from] = &m_scanned.back();
        m_token = m_scannedToken->text;
    } else {
        m_scannedToken = nullptr;
        m_token = m_scanText;
    }
    return m_tokenType;
}

// Reads the token at the position into m_scanText, m_tokenType and
// m_keyword; false when it must not be kept (a subfunction was looked up).
bool CBasicInterpreter::ScanToken() {
    m_scanText.clear();
    m_keyword = 0;
    m_tokenType = kNone;
    while (IsWhite(Peek())) ++m_position;
    m_tokenStart = m_position;

    const char16_t c = Peek();
    if (c == 0) {
        m_tokenType = kDelimiter;
        m_keyword = kEndOfText;
        return true;
    }
    // "\r" alone and "\r\n" both make one end-of-line token, which already steps past the '\n'.
    if (c == u'\r') {
        ++m_position;
        if (Peek() == u'\n') ++m_position;
        m_scanText = u"\r\n";
        m_tokenType = kDelimiter;
        m_keyword = kEndOfLine;
        return true;
    }
    for (const char16_t* d = u"+-*^/%;(),"; *d; ++d) {
        if (c == *d) {
            AppendToken(c);
            ++m_position;
            m_tokenType = kDelimiter;
            return true;
        }
    }
    if (c == u'=' || c == u'<' || c == u'>') {
        AppendToken(c);
        ++m_position;
        const char16_t n = Peek();
        auto pair = [&](int type) {
            AppendToken(n);
            ++m_position;
            m_tokenType = type;
        };
        // Reversed pairs are accepted: "=<" means "<=", "=>" means ">=", and "><" means "<>".
        if (c == u'=') {
            if (n == u'<') pair(kLessEqual);
            else if (n == u'>') pair(kGreaterEqual);
            else m_tokenType = kEqual;
        } else if (c == u'<') {
            if (n == u'=') pair(kLessEqual);
            else if (n == u'>') pair(kNotEqual);
            else m_tokenType = kLess;
        } else {
            if (n == u'=') pair(kGreaterEqual);
            else if (n == u'<') pair(kNotEqual);
            else m_tokenType = kGreater;
        }
        return true;
    }
    // The quotes are not part of the token text. A string must close on its own line, and an
    // unclosed one reports Unbalanced Parenthese.
    if (c == u'"') {
        ++m_position;
        while (Peek() != u'"') {
            if (Peek() == 0 || Peek() == u'\r') RaiseError(kUnbalancedParenthese);
            AppendToken(Peek());
            ++m_position;
        }
        ++m_position;
        m_tokenType = kQuotedString;
        return true;
    }
    // Reads up to the next delimiter, so characters after the digits, as in "1.5" or "12ab", stay
    // in the text handed to ParseNumber.
    if (c >= u'0' && c <= u'9') {
        while (!IsDelimiter(Peek())) {
            AppendToken(Peek());
            ++m_position;
        }
        m_tokenType = kNumber;
        return true;
    }
    // Names are lowercased, so "PRINT" and "Print" both give the print keyword. "pi" is tested
    // before the keywords and functions.
    if (IsAlpha16(c)) {
        while (!IsDelimiter(Peek())) {
            AppendToken(ToLower16(Peek()));
            ++m_position;
        }
        if (m_scanText == u"pi") {
            m_tokenType = kPi;
            return true;
        }
        for (const NamedCode& k : kKeywords) {
            if (m_scanText == k.name) {
                m_tokenType = kKeyword;
                m_keyword = k.code;
                return true;
            }
        }
        for (const NamedCode& f : kFunctions) {
            if (m_scanText == f.name) {
                m_tokenType = kFunctionName;
                m_keyword = f.code;
                return true;
            }
        }
        // Only a '(' right after the name counts, since a blank would have ended the name first.
        // With no subfunction of that name, the token is a variable and the position stays at the
        // '('.
        if (Peek() == u'(') {
            if (FindSubFunction(m_scanText)) ReadArgumentList();
            else m_tokenType = kVariable;
            return false;
        }
        m_tokenType = kVariable;
        return true;
    }
    // Starts no token; the position stays.
    return true;
}

// The argument list of a subfunction call: the token text grows to the
// name, "(", the arguments separated by commas, ")".
void CBasicInterpreter::ReadArgumentList() {
    while (IsWhite(Peek())) ++m_position;
    if (Peek() != u'(') RaiseError(kNeedParenthese);
    AppendToken(u'(');
    ++m_position;
    int args = 0;
    int level = 0;
    for (;;) {
        while (IsWhite(Peek())) ++m_position;
        // Text is copied as written, except for blanks before each argument: "f( 1 , 2)" becomes
        // "f(1 ,2)".
        for (;;) {
            const char16_t c = Peek();
            // The list must close on its own line.
            if (c == 0 || c == u'\r') RaiseError(kUnbalancedParenthese);
            if (c == u',') break;
            if (c == u'(') {
                ++level;
            } else if (c == u')') {
                if (level == 0) break;
                --level;
            }
            AppendToken(c);
            ++m_position;
        }
        // The count is one more than the commas read, so "f()" counts one empty argument.
        ++args;
        while (IsWhite(Peek())) ++m_position;
        if (Peek() != u',') break;
        AppendToken(u',');
        ++m_position;
    }
    if (Peek() != u')') RaiseError(kUnbalancedParenthese);
    AppendToken(u')');
    ++m_position;
    // The call text and argument count stay in these members for the call made when Primitive
    // meets this token.
    m_subFunctionCall = m_scanText;
    m_subFunctionArgCount = args;
    m_tokenType = kSubFunctionCall;
    m_keyword = 0;
}

// Moves past the next '\n', or stops at the end of the text.
void CBasicInterpreter::FindEndOfLine() {
    while (Peek() != 0 && Peek() != u'\n') ++m_position;
    if (Peek() == u'\n') ++m_position;
}

// ---------------------------------------------------------------------------
// Labels and the statement loop

void CBasicInterpreter::ScanLabels() {
    m_labelCount = 0;
    // Label scanning moves the shared position, so it is saved here and restored at the end.
    const size_t saved = m_position;
    m_position = 0;
    // Every line alike, the first one too: its first token, when a number,
    // is the line's label.
    for (;;) {
        GetToken();
        if (m_tokenType == kDelimiter && m_keyword == kEndOfText) break;
        if (m_tokenType == kNumber) {
            // The same number leading two lines reports Duplicate label.
            if (FindLabel(m_token) >= 0) RaiseError(kDuplicateLabel);
            if (m_labelCount >= kLabelSlots) RaiseError(kLabelTableFull);
            if (m_token.size() >= size_t(kLabelSize)) RaiseError(kSyntaxError);
            Label& label = m_labels[m_labelCount++];
            CopyName(label.text, m_token);
            // The label points just past its number, so GOTO 10 resumes with that line's first
            // statement.
            label.position = m_position;
        }
        // An end-of-line token has already moved onto the next line, and calling FindEndOfLine
        // would skip that line too.
        if (!(m_tokenType == kDelimiter && m_keyword == kEndOfLine)) FindEndOfLine();
    }
    m_position = saved;
}

int CBasicInterpreter::FindLabel(std::u16string_view text) const {
    for (int i = 0; i < m_labelCount; ++i)
        if (text == m_labels[i].text) return i;
    return -1;
}

// Counts each statement. A nonzero stepLimit that is passed, a set cancel flag, or poll returning
// true all stop the run with Program stopped. For example, stepLimit 1000 stops at step 1001, and
// poll is asked every kPollSteps steps.
void CBasicInterpreter::CountStep() {
    RunControl& c = *m_pControl;
    ++c.steps;
    if ((c.stepLimit != 0 && c.steps > c.stepLimit) || (c.cancel && c.cancel->load(std::memory_order_relaxed)))
        RaiseError(kStopped);
    if (c.poll && c.steps % kPollSteps == 0 && c.poll(c.pollContext)) RaiseError(kStopped);
}

void CBasicInterpreter::Run() {
    ScanLabels();
    while (!m_stopped) {
        CountStep();
        GetToken();
        // A statement that starts with a variable is an assignment. The token is put back so
        // Assignment reads the name again, from the cache.
        if (m_tokenType == kVariable) {
            PutBack();
            Assignment();
            continue;
        }
        if (m_tokenType == kNone) RaiseError(kSyntaxError);  // it would never be passed
        if (m_tokenType == kDelimiter && m_keyword == kEndOfText) break;
        // Other tokens are passed over, such as line ends and the numbers that serve as labels.
        if (m_tokenType != kKeyword) continue;
        switch (m_keyword) {
            case kPrint: Print(); break;
            case kIf: If(); break;
            case kFor: For(); break;
            case kNext: Next(); break;
            case kGoto: Goto(); break;
            case kGosub: Gosub(); break;
            case kReturn: Return(); break;
            case kEnd: m_stopped = true; break;
            default: break;  // then, to
        }
    }
}

// ---------------------------------------------------------------------------
// Statements

int CBasicInterpreter::FindVariable(std::u16string_view name) const {
    for (int i = 0; i < m_variableCount; ++i)
        if (name == m_variables[i].name) return i;
    return -1;
}

int CBasicInterpreter::CreateVariable(std::u16string_view name) {
    // Both a full table and a name of kNameSize or more characters report Not a variable.
    if (m_variableCount >= kVariableSlots || name.size() >= size_t(kNameSize)) RaiseError(kNotAVariable);
    Variable& v = m_variables[m_variableCount];
    CopyName(v.name, name);
    v.value = 0;
    return m_variableCount++;
}

// The current variable token's slot, or -1 while the variable does not
// exist. Variables are never removed, so a slot once found is kept with the
// token.
int CBasicInterpreter::VariableOfToken() {
    if (m_scannedToken && m_scannedToken->variable >= 0) return m_scannedToken->variable;
    const int index = FindVariable(m_token);
    if (m_scannedToken) m_scannedToken->variable = index;
    return index;
}

void CBasicInterpreter::Assignment() {
    GetToken();
    const int existing = VariableOfToken();
    // Only a new variable needs its name after the expression is read.
    std::u16string name;
    if (existing < 0) name = m_token;
    GetToken();
    if (m_tokenType != kEqual) RaiseError(kEqualsExpected);
    double value;
    GetExpression(value);
    // The variable is made only after its expression is read, so "x = x + 1" on a new x reads x as
    // 0 and stores 1.
    const int index = existing >= 0 ? existing : CreateVariable(name);
    m_variables[index].value = value;
}

void CBasicInterpreter::Print() {
    int column = 0;
    bool lastSemicolon = false;
    for (;;) {
        GetToken();
        if (m_tokenType == kDelimiter && (m_keyword == kEndOfLine || m_keyword == kEndOfText)) break;
        lastSemicolon = false;
        std::u16string item;
        if (m_tokenType == kQuotedString) {
            item = m_token;
            GetToken();
        } else {
            PutBack();
            double value;
            GetExpression(value);
            GetToken();
            // "%lf" prints six decimals, so 2.5 prints as "2.500000".
            item = FormatW(u"%lf", value);
            // A value that rounds to nothing at six decimals (-0, -1e-9, or
            // sin(pi) a hair below zero) prints as zero, without a sign.
            if (item == u"-0.000000") item = u"0.000000";
        }
        Emit(item);
        column += int(item.size());
        if (TokenIs(u';')) {
            // Tab stops every 8 columns: after "2.500000" (8 characters) a ';' adds 8 blanks, and
            // after "abc" it adds 5.
            const int blanks = 8 - column % 8;
            Emit(std::u16string(size_t(blanks), u' '));
            column += blanks;
            lastSemicolon = true;
            continue;
        }
        if (m_tokenType == kDelimiter && (m_keyword == kEndOfLine || m_keyword == kEndOfText)) break;
        RaiseError(kSyntaxError);
    }
    // A trailing ';' leaves the line open, so the next PRINT continues it.
    if (!lastSemicolon) Emit(u"\r\n");
}

void CBasicInterpreter::Emit(std::u16string_view text) {
    const size_t limit = m_pControl->outputLimit;
    // A zero limit keeps all the output.
    if (limit == 0) {
        m_output += text;
        return;
    }
    if (m_callDepth > 0) {
        // A subfunction's number is read from the start of what it printed.
        if (m_output.size() < limit) m_output += text.substr(0, limit - m_output.size());
        return;
    }
    m_output += text;
    // Trimmed once it is half as long again as the bound, so the copying
    // costs a constant per character printed.
    if (m_output.size() <= limit + limit / 2) return;
    const size_t excess = m_output.size() - limit;
    // The cut ends at the first line break at or after the excess, so only whole lines leave. For
    // example, with limit 100 and 151 characters, the excess is 51 and the search starts at index
    // 50. Without such a break, exactly 51 characters go.
    const size_t lineFeed = m_output.find(u'\n', excess - 1);
    const size_t cut = lineFeed != std::u16string::npos && lineFeed + 1 < m_output.size() ? lineFeed + 1 : excess;
    m_output.erase(0, cut);
}

void CBasicInterpreter::If() {
    double a, b;
    GetExpression(a);
    GetToken();
    // The relation token types must form one range from kGreaterEqual to kNotEqual for this test.
    if (m_tokenType < kGreaterEqual || m_tokenType > kNotEqual) RaiseError(kSyntaxError);
    const int relation = m_tokenType;
    GetExpression(b);
    bool holds = false;
    switch (relation) {
        case kGreaterEqual: holds = a >= b; break;
        case kGreater: holds = a > b; break;
        case kLessEqual: holds = a <= b; break;
        case kLess: holds = a < b; break;
        case kEqual: holds = a == b; break;
        default: holds = a != b; break;
    }
    if (holds) {
        GetToken();
        if (m_tokenType != kKeyword || m_keyword != kThen) RaiseError(kThenExpected);
        // The rest of the line runs as further statements.
    } else {
        // A false condition skips the rest of the line, THEN included.
        FindEndOfLine();
    }
}

void CBasicInterpreter::For() {
    GetToken();
    if (m_token.empty() || !IsAlpha16(m_token[0])) RaiseError(kNotAVariable);
    if (m_token.size() >= size_t(kNameSize)) RaiseError(kNotAVariable);
    if (m_loopNameDepth >= kLoopNameSlots) RaiseError(kTooManyFor);
    // The loop name is pushed before its variable exists, and -1 marks a slot that is not yet
    // known.
    const int loop = m_loopNameDepth++;
    CopyName(m_loopNames[loop], m_token);
    m_loopVariables[loop] = -1;

    int index = FindVariable(m_token);
    if (index < 0) index = CreateVariable(m_token);
    m_loopVariables[loop] = index;
    GetToken();
    if (m_tokenType != kEqual) RaiseError(kEqualsExpected);
    double start;
    GetExpression(start);
    m_variables[index].value = start;
    GetToken();
    if (m_tokenType != kKeyword || m_keyword != kTo) RaiseError(kToExpected);
    double end;
    GetExpression(end);

    // A reversed range is an error, so FOR i = 5 TO 1 reports the end-point message.
    if (end < start) RaiseError(kEndBeforeStart);
    if (end >= start) {
        if (m_forDepth >= kForSlots) RaiseError(kTooManyFor);
        // The saved position lies just past the end expression, so each NEXT jumps back to the
        // first statement after the header.
        m_forStack[m_forDepth++] = {end, m_position};
        return;
    }
    // A bound that is not a number: the body is skipped up to its NEXT. The
    // loop never opened, so its name leaves the stack again, or an outer
    // NEXT would step this variable.
    --m_loopNameDepth;
    int open = 1;
    while (open > 0) {
        GetToken();
        if (m_tokenType == kDelimiter && m_keyword == kEndOfText) {
            // No NEXT follows: the run ends as at the end of the text.
            m_stopped = true;
            return;
        }
        // Skipped text is not run, so a character that starts no token is
        // stepped over rather than reported.
        if (m_tokenType == kNone) ++m_position;
        else if (m_tokenType == kKeyword && m_keyword == kFor) ++open;
        else if (m_tokenType == kKeyword && m_keyword == kNext) --open;
    }
}

void CBasicInterpreter::Next() {
    if (m_forDepth == 0 || m_loopNameDepth == 0) RaiseError(kNextWithoutFor);
    // The entry is popped here and pushed back below only when the loop goes on.
    const ForEntry entry = m_forStack[--m_forDepth];
    // The slot For found; a name left by a run that failed before making
    // its variable is looked up again.
    const int loop = m_loopNameDepth - 1;
    const int index = m_loopVariables[loop] >= 0 ? m_loopVariables[loop] : FindVariable(m_loopNames[loop]);
    if (index < 0) RaiseError(kNotAVariable);
    double& value = m_variables[index].value;
    const double before = value;
    value += 1;
    // From 2^53 on adding 1 no longer changes the counter: the loop is done
    // there rather than never.
    if (value > entry.end || value == before) {
        --m_loopNameDepth;
        value = before;
    } else {
        m_forStack[m_forDepth++] = entry;
        m_position = entry.position;
    }
}

void CBasicInterpreter::Goto() {
    GetToken();
    // Labels are compared as text, so "GOTO 010" does not find label "10".
    const int label = FindLabel(m_token);
    if (label < 0) RaiseError(kUndefinedLabel);
    m_position = m_labels[label].position;
}

void CBasicInterpreter::Gosub() {
    GetToken();
    // Slot 0 is never used, because the depth is incremented before the store. That leaves room
    // for kReturnSlots - 1 pending returns.
    if (m_gosubDepth >= kReturnSlots - 1) RaiseError(kTooManyGosubs);
    // The saved position lies just past the label token, so RETURN resumes after the GOSUB
    // statement.
    m_returns[++m_gosubDepth] = m_position;
    const int label = FindLabel(m_token);
    if (label < 0) RaiseError(kUndefinedLabel);
    m_position = m_labels[label].position;
}

void CBasicInterpreter::Return() {
    if (m_gosubDepth == 0) RaiseError(kReturnWithoutGosub);
    m_position = m_returns[m_gosubDepth--];
}

// ---------------------------------------------------------------------------
// Expressions

void CBasicInterpreter::GetExpression(double& result) {
    GetToken();
    // An empty token text, as at the end of the text, reports No Expression present.
    if (m_token.empty()) RaiseError(kNoExpression);
    Level2(result);
    // The token that ended the expression is put back, so the caller reads it next.
    PutBack();
}

void CBasicInterpreter::Level2(double& result) {
    NestingGuard guard(*this, m_nesting);
    Level3(result);
    // Left to right: 8-3-2 gives 3.
    while (TokenIs(u'+') || TokenIs(u'-')) {
        const char16_t op = m_token[0];
        GetToken();
        double hold;
        Level3(hold);
        result = Combine(op, result, hold);
    }
}

void CBasicInterpreter::Level3(double& result) {
    Level4(result);
    // Left to right: 8/4*2 gives 4. '%' uses calc::Remainder.
    while (TokenIs(u'*') || TokenIs(u'/') || TokenIs(u'%')) {
        const char16_t op = m_token[0];
        GetToken();
        double hold;
        Level4(hold);
        result = Combine(op, result, hold);
    }
}

void CBasicInterpreter::Level4(double& result) {
    Level5(result);
    // The right side recurses into Level4, so '^' groups right: 2^3^2 = 2^9 = 512.
    if (TokenIs(u'^')) {
        GetToken();
        double hold;
        NestingGuard guard(*this, m_nesting);
        Level4(hold);
        result = Combine(u'^', result, hold);
    }
}

void CBasicInterpreter::Level5(double& result) {
    char16_t sign = 0;
    if (TokenIs(u'+') || TokenIs(u'-')) {
        sign = m_token[0];
        GetToken();
    }
    Level6(result);
    // The sign applies before '^', so -2^2 gives 4.
    if (sign == u'-') result = -result;
}

void CBasicInterpreter::Level6(double& result) {
    if (TokenIs(u'(')) {
        GetToken();
        Level2(result);
        if (!TokenIs(u')')) RaiseError(kUnbalancedParenthese);
        GetToken();
    } else if (m_tokenType == kFunctionName) {
        const int code = m_keyword;
        GetToken();
        // A function name must be followed by '(', and "sin 1" reports Need Parenthese.
        if (!TokenIs(u'(')) RaiseError(kNeedParenthese);
        GetToken();
        Level2(result);
        if (!TokenIs(u')')) RaiseError(kUnbalancedParenthese);
        // The standard functions work in radians: sin(pi/2) = 1.
        result = ApplyFunction(code, result);
        GetToken();
    } else {
        Primitive(result);
    }
}

void CBasicInterpreter::Primitive(double& result) {
    switch (m_tokenType) {
        case kVariable: {
            if (!IsAlpha16(m_token[0])) RaiseError(kNotAVariable);
            const int index = VariableOfToken();
            // A variable never assigned reads as 0.
            result = index >= 0 ? m_variables[index].value : 0;
            break;
        }
        case kNumber: result = m_tokenNumber; break;
        case kPi: result = kPiValue; break;
        case kSubFunctionCall: result = CallSubFunction(); break;
        default: RaiseError(kSyntaxError);
    }
    // Each primitive reads one token ahead, which the calling levels test as the next operator.
    GetToken();
}

double CBasicInterpreter::Combine(char16_t op, double a, double b) {
    switch (op) {
        case u'+': return a + b;
        case u'-': return a - b;
        case u'*': return a * b;
        case u'/':
            // Only division checks for zero. '%' leaves that case to calc::Remainder.
            if (b == 0) RaiseError(kDivideByZero);
            return a / b;
        case u'%': return calc::Remainder(a, b);
        // '^' and any other operator character use pow.
        default: return std::pow(a, b);
    }
}
