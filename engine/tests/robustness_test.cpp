// Properties over many generated inputs: whatever the compiler accepts, the
// validator accepts and formula-to-text gives back a text that compiles to the
// same bytes; no byte sequence makes the validator or the text conversion read
// outside a program.
#include <random>
#include <string>
#include <vector>

#include "compiler_fixture.h"
#include "engine/formula/formulatext.h"
#include "engine/model/names.h"
#include "engine/formula/validate.h"
#include "platform/base/endian.h"

namespace {

// This fixture adds one helper, Show, which turns compiled bytes back into formula text.
class RobustnessTest : public CompilerTest {
protected:
    // The bytes are wrapped in a blob with a 4-byte little-endian length prefix, then converted at
    // a default CellPos into a fixed buffer. The returned string is read up to the buffer's
    // terminator.
    std::u16string Show(const std::vector<uint8_t>& code) {
        std::vector<uint8_t> blob(4 + code.size());
        le::WriteU32(blob.data(), uint32_t(code.size()));
        std::copy(code.begin(), code.end(), blob.begin() + 4);
        FormulaTextState state;
        WCHAR out[kFormulaTextUnits];
        FormulaToText(state, blob.data(), CellPos{}, out);
        return out;
    }
};

// A random expression of the formula grammar.
std::u16string RandomExpression(std::mt19937& rng, int depth) {
    // Each entry here compiles on its own; "s""q" is a text with a doubled quote inside.
    static const char16_t* const kOperands[] = {
        u"1",          u"2.5",   u"A1",   u"$B$2",      u"C$3:$D4",
        u"\"s\"\"q\"", u"true",  u"!!NA", u"Sheet2!A1", u"'Sheet1:Sheet3'!A1:B2",
        u"10:30",      u"1/2/3", u"Pi()", u"!!Ref"};
    static const char16_t* const kOperators[] = {u"+", u"-", u"*", u"/",  u"^",  u"&",
                                                 u"=", u"<", u">", u"<=", u">=", u"<>"};
    static const char16_t* const kFunctions[] = {u"Sum", u"If", u"Max", u"Round", u"Left", u"Mid"};
    auto operand = [&]() -> std::u16string {
        // At depth 0 the pick is always 0, a plain operand, which bounds the recursion. Cases 1, 4
        // and 5 recurse with depth - 1, and cases 2 and 3 recurse with depth 0.
        unsigned pick = depth > 0 ? rng() % 8 : 0;
        switch (pick) {
            case 1: return u"(" + RandomExpression(rng, depth - 1) + u")";
            case 2: return u"-" + RandomExpression(rng, 0);
            case 3: return RandomExpression(rng, 0) + u"%";
            case 4:
            case 5: {
                // The argument count is 1 to 3 whatever the function, so some calls don't compile.
                // The tests skip those.
                std::u16string f = kFunctions[rng() % 6];
                int args = 1 + int(rng() % 3);
                std::u16string t = f + u"(";
                for (int i = 0; i < args; ++i) t += (i ? u"," : u"") + RandomExpression(rng, depth - 1);
                return t + u")";
            }
            default: return kOperands[rng() % (sizeof kOperands / sizeof kOperands[0])];
        }
    };
    std::u16string t = operand();
    // This appends 0 to 2 further operands, each joined by one of the twelve operators.
    int more = int(rng() % 3);
    for (int i = 0; i < more; ++i) t += std::u16string(kOperators[rng() % 12]) + operand();
    return t;
}

// A random statement list of the task language over the variables x and y.
std::u16string RandomStatements(std::mt19937& rng, int depth) {
    std::u16string t;
    int n = 1 + int(rng() % 3);
    for (int i = 0; i < n; ++i) {
        // At depth 0 only cases 0 and 1 occur, so no nested blocks are built.
        unsigned pick = depth > 0 ? rng() % 5 : rng() % 2;
        std::u16string e = RandomExpression(rng, 1);
        switch (pick) {
            case 0: t += u" x = " + e; break;
            case 1: t += u" MsgBox(y & " + e + u")"; break;
            case 2: {
                t += u" if x > " + e + u" then" + RandomStatements(rng, depth - 1);
                int elsifs = int(rng() % 3);
                for (int k = 0; k < elsifs; ++k) t += u" elsif y then" + RandomStatements(rng, depth - 1);
                if (rng() % 2) t += u" else" + RandomStatements(rng, depth - 1);
                t += u" end";
                break;
            }
            case 3: t += u" while x < 3 do x = x + 1" + RandomStatements(rng, depth - 1) + u" end"; break;
            default: t += u" y = If(x, " + e + u", 0)"; break;
        }
    }
    return t;
}

}  // namespace

// The variables are cleared after every compile so that each text starts from none. At least 150
// of the 500 texts must compile for the check to mean something.
TEST_F(RobustnessTest, CompiledTasksValidate) {
    std::mt19937 rng(4242);
    int compiled = 0;
    for (int i = 0; i < 500; ++i) {
        std::u16string text = u"x = 0 y = 0" + RandomStatements(rng, 3);
        Result r = Compile(text, true);
        ClearVariables(*doc->session, *doc->variables);
        if (r.error) continue;
        ++compiled;
        ProgramLimits limits;
        limits.kind = ProgramKind::Task;
        ASSERT_TRUE(ValidateProgram(r.code.data(), uint32_t(r.code.size()), limits)) << Utf16ToUtf8(text);
    }
    EXPECT_GT(compiled, 150);
}

TEST_F(RobustnessTest, CompiledFormulasValidateAndRoundTrip) {
    std::mt19937 rng(12345);
    int compiled = 0;
    for (int i = 0; i < 2000; ++i) {
        std::u16string text = u"=" + RandomExpression(rng, 3);
        // A slip of the pen. (Not a blank: "1/2 /3" divides twice, but its text
        // reads back as the date 1/2/3.)
        if (rng() % 5 == 0) text.insert(1 + rng() % text.size(), 1, u"(),+\"$"[rng() % 6]);
        Result r = Compile(text);
        if (r.error) continue;
        ++compiled;
        ProgramLimits limits;
        ASSERT_TRUE(ValidateProgram(r.code.data(), uint32_t(r.code.size()), limits)) << Utf16ToUtf8(text);
        std::u16string shown = Show(r.code);
        Result again = Compile(shown);
        ASSERT_EQ(again.error, 0) << Utf16ToUtf8(text) << " -> " << Utf16ToUtf8(shown);
        // Text literals get new string ids; the shapes and texts must agree.
        ASSERT_EQ(again.code.size(), r.code.size()) << Utf16ToUtf8(text) << " -> " << Utf16ToUtf8(shown);
        // The sizes already agree, so equal texts mean the ids are the only thing that differs.
        EXPECT_EQ(Show(again.code), shown);
    }
    EXPECT_GT(compiled, 1000);
}

// The opcodes run from 0 to 43, which may go past kLastOpcode; unknown opcodes get no operand
// bytes. Three operand bytes in four are 0 to 3, and the fourth is a full random byte. Three
// programs in four end with kOpEnd, and one in eight loses its last byte.
TEST_F(RobustnessTest, ArbitraryBytesAreRefusedOrHarmless) {
    std::mt19937 rng(777);
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        std::vector<uint8_t> code;
        int tokens = 1 + int(rng() % 12);
        for (int k = 0; k < tokens; ++k) {
            uint8_t op = uint8_t(rng() % 44);
            code.push_back(op);
            int n = op <= kLastOpcode ? OpcodeLength(op) : 0;
            for (int b = 0; b < n; ++b) code.push_back(uint8_t(rng() % 4 == 0 ? rng() : rng() % 4));
        }
        if (rng() % 4) code.push_back(kOpEnd);
        if (rng() % 8 == 0 && !code.empty()) code.pop_back();  // truncated
        // Each program is validated as both a cell program and a task program.
        for (ProgramKind kind : {ProgramKind::Cell, ProgramKind::Task}) {
            ProgramLimits limits;
            limits.kind = kind;
            if (ValidateProgram(code.data(), uint32_t(code.size()), limits)) ++accepted;
        }
        // Show runs whether or not validation accepted the program. Any app error it raises is
        // cleared before the next round.
        Show(code);  // must stay inside the program and the text area
        ClearAppError();
    }
    // Requiring at least one acceptance shows the test does more than exercise refusal.
    EXPECT_GT(accepted, 0);
}
