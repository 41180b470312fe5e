// Running a program in tests: lines joined with CR LF, a step budget so a
// looping program ends, the output and the message (empty without error).
#pragma once
#include <initializer_list>
#include <string>

#include "calculator/engine/basic_interpreter.h"
#include "platform/base/text.h"

struct RunResult {
    std::string output;
    std::string error;
};

inline std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* l : lines) text += std::string(l) + "\r\n";
    return text;
}

inline RunResult RunText(const std::string& text, uint64_t stepLimit = 1000000) {
    CBasicInterpreter interp;
    interp.SetStepLimit(stepLimit);
    RunResult r;
    if (!interp.LoadProgram(Utf8ToUtf16(text))) {
        r.error = "load failed";
        return r;
    }
    try {
        interp.Run();
    } catch (const CBasicInterpreter::Error&) {
        r.error = Utf16ToUtf8(interp.GetErrorText());
    }
    r.output = Utf16ToUtf8(interp.GetOutputText());
    return r;
}

inline RunResult RunLines(std::initializer_list<const char*> lines) { return RunText(Lines(lines)); }
