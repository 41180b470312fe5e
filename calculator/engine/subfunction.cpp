/*
 * Runs subfunctions, which are stored BASIC programs called by name inside an expression.
 * FindSubFunction reacts to a name followed by "(". It loads the matching file and keeps the
 * program body and the file name on the interpreter. CallSubFunction then passes them, with the
 * call text and argument count, to CSubFunctionCall::RunSubFunction. That builds a program whose
 * first lines assign each argument text to its parameter, runs it in a new interpreter set up from
 * the caller, and parses the printed text as the result. Load failures go to one reporter shared
 * by the whole process.
 */
#include "calculator/engine/subfunction.h"

#include <memory>
#include <new>
#include <vector>

#include "calculator/engine/basic_interpreter.h"
#include "platform/base/text.h"

namespace {

// Shared by every CSubFunctionCall and set through SetFailureReporter; while it is null, a failed
// load only yields 0.
CSubFunctionCall::ReportFn g_reportFailure = nullptr;

// The first `count` comma-separated items of `list`; missing ones are empty.
std::vector<std::u16string> SplitItems(std::u16string_view list, int count) {
    std::vector<std::u16string> items;
    size_t start = 0;
    for (int i = 0; i < count; ++i) {
        // Once the last item is taken, start is one past the end, so any further items are empty:
        // "a,b" with count 3 gives "a", "b", "". When start equals the size, substr still yields
        // one empty item, so "a," with count 2 gives "a", "".
        if (start > list.size()) {
            items.emplace_back();
            continue;
        }
        size_t comma = list.find(u',', start);
        if (comma == std::u16string_view::npos) comma = list.size();
        items.emplace_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

}  // namespace

std::u16string ExtractBody(std::u16string_view text) {
    const size_t close = text.find(u"*/");
    if (close == std::u16string_view::npos) return {};
    const size_t lf = text.find(u'\n', close + 2);
    if (lf == std::u16string_view::npos) return {};
    return std::u16string(text.substr(lf + 1));
}

std::u16string ExtractComment(std::u16string_view text) {
    const size_t close = text.find(u"*/");
    if (close == std::u16string_view::npos) return {};
    const size_t open = text.substr(0, close).find(u"/*");
    if (open == std::u16string_view::npos) return {};
    return std::u16string(text.substr(open + 2, close - open - 2));
}

void CSubFunctionCall::SetFailureReporter(ReportFn fn) { g_reportFailure = fn; }

CSubFunctionCall::ReportFn CSubFunctionCall::FailureReporter() { return g_reportFailure; }

double CSubFunctionCall::ParseResult(const std::u16string& text) {
    // For "-3.500000" the minus is at 0 and 3.5 is parsed from the next unit, giving -3.5. Any
    // minus, wherever it stands, makes the number be read from just after it.
    const size_t minus = text.find(u'-');
    if (minus == std::u16string::npos) return CBasicInterpreter::ParseNumber(text.c_str());
    return -CBasicInterpreter::ParseNumber(text.c_str() + minus + 1);
}

double CSubFunctionCall::RunSubFunction(const std::u16string& body, const std::u16string& callText,
                                        const std::u16string& fileName, int argCount, const CBasicInterpreter* caller) {
    // Parameter names: between the file name's first "(" and the next ")".
    std::u16string_view params;
    // For the file name "dist(x,y).txt" the parameter list is "x,y"; without a ")" it runs to the
    // end of the name.
    const size_t open = fileName.find(u'(');
    if (open != std::u16string::npos) {
        size_t close = fileName.find(u')', open + 1);
        if (close == std::u16string::npos) close = fileName.size();
        params = std::u16string_view(fileName).substr(open + 1, close - open - 1);
    }
    // Argument texts: after the call's first "(", without its last character.
    std::u16string_view args;
    // For "dist(3,4)" the argument list is "3,4"; the final unit is dropped whatever it is.
    const size_t callOpen = callText.find(u'(');
    if (callOpen != std::u16string::npos && callText.size() > callOpen + 1)
        args = std::u16string_view(callText).substr(callOpen + 1, callText.size() - callOpen - 2);

    std::unique_ptr<CBasicInterpreter> interp;
    bool loaded = false;
    try {
        // With argCount 2, "x,y" and "3,4", the prologue is "x  =  3\r\ny  =  4\r\n". A name or
        // value missing from either list becomes an empty item, so both vectors always hold
        // argCount entries.
        const std::vector<std::u16string> names = SplitItems(params, argCount);
        const std::vector<std::u16string> values = SplitItems(args, argCount);
        // The arguments go in as written and are evaluated by the callee.
        std::u16string program;
        for (int i = 0; i < argCount; ++i)
            program += FormatW(u"%s  =  %s\r\n", names[size_t(i)].c_str(), values[size_t(i)].c_str());
        program += body;
        interp = std::make_unique<CBasicInterpreter>();
        // The new interpreter takes over from the caller before loading, so by the header's
        // contract it shares the caller's watchdog and nests one deeper.
        if (caller) interp->InheritFrom(*caller);
        loaded = interp->LoadProgram(program);
    } catch (const std::bad_alloc&) {
        loaded = false;
    }
    if (!loaded) {
        if (g_reportFailure) g_reportFailure(u"Memory allocation failure!");
        return 0;
    }
    interp->Run();
    std::u16string output = interp->GetOutputText();
    // Cut the line break of the last PRINT, when there is room for one.
    if (output.size() >= 2) output.resize(output.size() - 2);
    return ParseResult(output);
}

// ---------------------------------------------------------------------------
// The interpreter's side of a call

bool CBasicInterpreter::FindSubFunction(const std::u16string& name) {
    // Only a name directly followed by "(" can be a subfunction; any other name, or a file that is
    // not found or not read, gives false.
    if (Peek() != u'(') return false;
    std::u16string fileName, text;
    if (!LoadSubFunctionFile(name, &fileName, &text)) return false;
    m_subFunctionBody = ExtractBody(text);
    m_subFunctionFile = std::move(fileName);
    return true;
}

double CBasicInterpreter::CallSubFunction() {
    // The depth is checked before anything runs, and the too-many-GOSUBs error ends the run at
    // that point.
    if (m_callDepth >= kMaxSubFunctionDepth) RaiseError(kTooManyGosubs);
    CSubFunctionCall call;
    try {
        // The body and file name come from FindSubFunction. The call text and argument count are
        // read from two other fields, which must be set before this call.
        return call.RunSubFunction(m_subFunctionBody, m_subFunctionCall, m_subFunctionFile, m_subFunctionArgCount,
                                   this);
    } catch (const Error& e) {
        // The callee's message ends this run too.
        RaiseError(e.code);
    }
}
