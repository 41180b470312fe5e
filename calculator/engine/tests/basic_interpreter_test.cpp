/*
 * Runs BASIC programs through CBasicInterpreter, mostly with RunText and RunLines from the test
 * utilities, and checks the printed text and the error each run ends with. The cases pin down
 * several things: PRINT formatting with six decimals and ";" padding, variables, FOR/NEXT, GOSUB,
 * labels, IF relations, and every message text with its code. They also cover the fixed table
 * sizes, the three ways a run is stopped (step limit, cancel flag, poll hook), the output bound
 * and program loading. Fixture tests each get their own empty temporary device, so no stored
 * subfunction file matches a name followed by "(".
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>

#include "calculator/engine/basic_interpreter.h"
#include "calculator/engine/tests/basic_test_util.h"
#include "platform/kernel/testing.h"

namespace {

// Names followed by "(" are looked up as subfunctions: keep every test on an
// empty device of its own.
class Basic : public ::testing::Test {
protected:
    // Built before each test body and destroyed after it, as every fixture member is.
    device::ScopedTempDevice dev_;
};

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The blanks that follow an eight-character number printed with ";".
const std::string kBlanks8(8, ' ');

}  // namespace

TEST_F(Basic, Print) {
    // After ";" an item is padded to the next multiple of eight columns: "a" gets seven blanks,
    // and "1.000000" gets eight. "-2^2" prints 4, so here the unary minus binds tighter than ^,
    // and "2^3^2" groups from the right. A negative that rounds to zero prints without a sign:
    // -0.0000004 gives 0.000000, while -0.0000006 gives -0.000001. "-1.5e3" prints -1.500000
    // because the number stops at "e".
    struct {
        std::string program;
        std::string output;
    } cases[] = {
        {Lines({"print 1+2"}), "3.000000\r\n"},
        {Lines({"print \"a\";\"b\""}), "a       b\r\n"},
        {Lines({"print 1;"}), "1.000000" + kBlanks8},
        {Lines({"print"}), "\r\n"},
        {Lines({"print 1;2"}), "1.000000" + kBlanks8 + "2.000000\r\n"},
        {Lines({"print \"abc\";1"}), "abc     1.000000\r\n"},
        {Lines({"print -2^2"}), "4.000000\r\n"},
        {Lines({"print 2^-2"}), "0.250000\r\n"},
        {Lines({"print 2^3^2"}), "512.000000\r\n"},
        {Lines({"print pi"}), "3.141593\r\n"},
        {Lines({"print sin(0)"}), "0.000000\r\n"},
        {Lines({"print -sin(pi)"}), "0.000000\r\n"},  // -1.2e-16: no "-0.000000"
        {Lines({"print 0*-1"}), "0.000000\r\n"},
        {Lines({"print -0.0000004"}), "0.000000\r\n"},
        {Lines({"print -0.0000006"}), "-0.000001\r\n"},
        {Lines({"print -1.5e3"}), "-1.500000\r\n"},
        {Lines({"print 10-2-3"}), "5.000000\r\n"},
        {Lines({"print 2*(3+4)%5"}), "4.000000\r\n"},
        {Lines({"print sqrt(16)+ln(1)+fabs(-1)+floor(2.5)+ceil(2.5)"}), "10.000000\r\n"},
        {"print 7", "7.000000\r\n"},  // no line break at the end of the text
        {"print 7;", "7.000000" + kBlanks8},
    };
    // Each case must end without an error and print exactly the given text, blanks and CR LF
    // included.
    for (const auto& c : cases) {
        RunResult r = RunText(c.program);
        EXPECT_EQ(r.error, "") << c.program;
        EXPECT_EQ(r.output, c.output) << c.program;
    }
}

TEST_F(Basic, NotANumberAndInfinityPrintAsTheCLibraryPrintsThem) {
    // volatile keeps sqrt(-1) and log(0) from being folded at compile time, so the expected text
    // is what the C library prints at run time.
    volatile double minusOne = -1, zero = 0;
    const std::string expected = Utf16ToUtf8(FormatW(u"%lf\r\n%lf\r\n", std::sqrt(minusOne), std::log(zero)));
    EXPECT_EQ(RunLines({"print sqrt(0-1)", "print ln(0)"}).output, expected);
    // 10^400 overflows to infinity, which prints as "inf".
    EXPECT_EQ(RunLines({"print 10^400"}).output, "inf\r\n");
}

TEST_F(Basic, VariablesAndAssignment) {
    EXPECT_EQ(RunLines({"x = 5", "print x"}).output, "5.000000\r\n");
    // An unset variable reads as 0; the next lines show that names ignore case, that two
    // assignments may share a line, and that a name may contain a dot.
    EXPECT_EQ(RunLines({"print y"}).output, "0.000000\r\n");
    EXPECT_EQ(RunLines({"X = 2", "print x"}).output, "2.000000\r\n");
    EXPECT_EQ(RunLines({"a = 1 b = 2", "print a+b"}).output, "3.000000\r\n");
    EXPECT_EQ(RunLines({"a = 7%3", "print a"}).output, "1.000000\r\n");
    EXPECT_EQ(RunLines({"a = 1", "a = a + 1", "print a"}).output, "2.000000\r\n");
    EXPECT_EQ(RunLines({"n1.x = 4", "print n1.x*2"}).output, "8.000000\r\n");
}

TEST_F(Basic, ForLoops) {
    // After the loop the variable keeps its last value, 3, not 4.
    RunResult r = RunLines({"for i = 1 to 3", "print i", "next", "print i"});
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, "1.000000\r\n2.000000\r\n3.000000\r\n3.000000\r\n");

    // An end below the start is an error, not a loop that never runs.
    EXPECT_EQ(RunLines({"for i = 3 to 1", "next"}).error, "The end point is bigger than start point");
    EXPECT_EQ(RunLines({"a = 1", "b = 2", "for i = 3 to 1", "next"}).error, "The end point is bigger than start point");
    EXPECT_EQ(RunLines({"next"}).error, "NEXT without FOR");

    // As the errors show, NEXT takes no variable, and the word after it starts a new statement
    // that lacks "=". The loop still runs first; "step" fails the same way.
    r = RunLines({"for i = 1 to 2", "print i", "next i"});
    EXPECT_EQ(r.output, "1.000000\r\n2.000000\r\n");
    EXPECT_EQ(r.error, "Equals sign exepected");

    EXPECT_EQ(RunLines({"for i = 1 to 5 step 2", "next"}).error, "Equals sign exepected");
    EXPECT_EQ(RunLines({"for i = 1 step 2"}).error, "TO expected");
    EXPECT_EQ(RunLines({"for 1 = 1 to 2"}).error, "Not a variable");

    r = RunLines({"for i = 1 to 2", "for j = 1 to 2", "print i*10+j", "next", "next"});
    EXPECT_EQ(r.output, "11.000000\r\n12.000000\r\n21.000000\r\n22.000000\r\n");
    // A start equal to the end runs the body once.
    EXPECT_EQ(RunLines({"for i = 2 to 2", "print i", "next"}).output, "2.000000\r\n");
    // The step is 1: the variable keeps its last value.
    EXPECT_EQ(RunLines({"for i = 1 to 2.5", "next", "print i"}).output, "2.000000\r\n");
}

TEST_F(Basic, ForLoopThatNeverRuns) {
    // A bound that is not a number skips the body up to its NEXT; the outer
    // loop still steps its own variable.
    RunResult r = RunLines({"for i = 1 to 2", "for j = 1 to sqrt(0-1)", "print 99", "next", "print i", "next"});
    EXPECT_EQ(r.error, "");
    // "print 99" never runs and i prints 1 and 2, so the skip stopped at the inner NEXT and the
    // outer one still ran.
    EXPECT_EQ(r.output, "1.000000\r\n2.000000\r\n");
    // Nested loops inside the skipped body are skipped whole.
    r = RunLines({"for j = 1 to sqrt(0-1)", "for k = 1 to 2", "print k", "next", "next", "print 5"});
    EXPECT_EQ(r.output, "5.000000\r\n");
    // Characters that start no token are skipped with the body.
    EXPECT_EQ(RunLines({"for j = 1 to sqrt(0-1)", "$ @", "next", "print 6"}).output, "6.000000\r\n");
    // Without a NEXT the run ends quietly.
    r = RunLines({"print 1", "for j = 1 to sqrt(0-1)", "print 2"});
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, "1.000000\r\n");
}

TEST_F(Basic, GosubAndReturn) {
    EXPECT_EQ(RunLines({"gosub 100", "print 2", "end", "100 print 1", "return"}).output, "1.000000\r\n2.000000\r\n");
    RunResult r =
        RunLines({"gosub 100", "print 3", "end", "100 gosub 200", "print 2", "return", "200 print 1", "return"});
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, "1.000000\r\n2.000000\r\n3.000000\r\n");
    EXPECT_EQ(RunLines({"return"}).error, "REUTRN without GOSUB");
    // "10 gosub 10" calls itself until the return stack is full.
    EXPECT_EQ(RunLines({"10 gosub 10"}).error, "Too many nested GOSUBs");

    // 24 pending returns are allowed, the 25th is not.
    auto chain = [](int depth) {
        // chain(3) builds "gosub 1", "print 0", "end", then "1 gosub 2", "2 gosub 3" and "3 print
        // 1", each with its return. The deepest level prints 1, and the main line prints 0 after
        // every return.
        std::string text = "gosub 1\r\nprint 0\r\nend\r\n";
        for (int i = 1; i <= depth; ++i) {
            text += std::to_string(i) + " ";
            text += i < depth ? "gosub " + std::to_string(i + 1) + "\r\nreturn\r\n" : "print 1\r\nreturn\r\n";
        }
        return text;
    };
    r = RunText(chain(24));
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, "1.000000\r\n0.000000\r\n");
    EXPECT_EQ(RunText(chain(25)).error, "Too many nested GOSUBs");
}

TEST_F(Basic, Labels) {
    EXPECT_EQ(RunLines({"goto 20"}).error, "Undefined label");
    RunResult r = RunLines({"10 print 1", "10 print 2"});
    EXPECT_EQ(r.error, "Duplicate label");
    EXPECT_EQ(r.output, "");  // found before anything runs
    EXPECT_EQ(RunLines({"goto 30", "print 1", "30 print 3"}).output, "3.000000\r\n");
    // Labels are texts: 010 is not 10.
    EXPECT_EQ(RunLines({"goto 10", "010 print 1"}).error, "Undefined label");
    // Only the first token of a line is a label.
    EXPECT_EQ(RunLines({"print 1", "goto 5", "x = 5 5"}).error, "Undefined label");
    // An empty first line does not hide the label of the second.
    EXPECT_EQ(RunLines({"", "10 x = x + 1", "if x < 3 then goto 10", "print x"}).output, "3.000000\r\n");
    // A goto without a target does not jump to an empty label slot.
    EXPECT_EQ(RunText("10 print 1\r\ngoto").error, "Undefined label");

    std::string hundred, hundredOne;
    // Labels 1 to 100 fill the table, so a 101st label is refused.
    for (int i = 1; i <= 100; ++i) hundred += std::to_string(i) + " x = " + std::to_string(i) + "\r\n";
    hundredOne = hundred + "101 print x\r\n";
    r = RunText(hundred + "print x\r\n");
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, "100.000000\r\n");
    EXPECT_EQ(RunText(hundredOne).error, "Label table full");
}

TEST_F(Basic, IfWithEveryRelation) {
    struct {
        const char* condition;
        bool holds;
    } cases[] = {
        {"2 >= 1", true},  {"1 >= 1", true},  {"0 >= 1", false}, {"2 => 1", true},  {"0 => 1", false},
        {"2 > 1", true},   {"1 > 1", false},  {"1 <= 1", true},  {"2 <= 1", false}, {"1 =< 2", true},
        {"3 =< 2", false}, {"1 < 2", true},   {"2 < 2", false},  {"2 = 2", true},   {"2 = 3", false},
        {"2 <> 3", true},  {"2 <> 2", false}, {"2 >< 3", true},  {"3 >< 3", false},
    };
    for (const auto& c : cases) {
        std::string program = std::string("if ") + c.condition + " then print 1\r\nprint 2\r\n";
        RunResult r = RunText(program);
        EXPECT_EQ(r.error, "") << c.condition;
        EXPECT_EQ(r.output, c.holds ? "1.000000\r\n2.000000\r\n" : "2.000000\r\n") << c.condition;
    }
    EXPECT_EQ(RunLines({"if 1 > 2 then print 1"}).output, "");
    EXPECT_EQ(RunLines({"if 1 < 2 print 1"}).error, "THEN expected");
    // IF needs a relation, so a bare value is a syntax error; after THEN, the rest of the line may
    // hold several statements.
    EXPECT_EQ(RunLines({"if 1 then print 1"}).error, "Syntax error");
    EXPECT_EQ(RunLines({"if 1+1 = 2 then x = 3 print x"}).output, "3.000000\r\n");
}

TEST_F(Basic, ExpressionErrors) {
    // The interpreter spells this message differently from the base evaluator's "Can't divide with
    // Zero".
    EXPECT_EQ(RunLines({"a = 1/0"}).error, "Can't Divide with zero");
    EXPECT_EQ(RunLines({"a = (1"}).error, "Unbalanced Parenthese");
    // "a =" ends with "No Expression present" when it closes the text, but with "Syntax error"
    // when another line follows.
    EXPECT_EQ(RunText("a =").error, "No Expression present");
    EXPECT_EQ(RunLines({"a =", "print 1"}).error, "Syntax error");
    // An unclosed string reports the parenthesis message, whether or not more lines follow.
    EXPECT_EQ(RunLines({"print \"abc", "print 1"}).error, "Unbalanced Parenthese");
    EXPECT_EQ(RunText("print \"abc").error, "Unbalanced Parenthese");
    EXPECT_EQ(RunLines({"print sin 0"}).error, "Need Parenthese");
    EXPECT_EQ(RunLines({"print sin(0"}).error, "Unbalanced Parenthese");
    EXPECT_EQ(RunLines({"print s(0)"}).error, "Syntax error");
    EXPECT_EQ(RunLines({"print 1,2"}).error, "Syntax error");
    EXPECT_EQ(RunLines({"print 1 2"}).error, "Syntax error");
    // The token after an expression is put back whole, a quoted one too.
    EXPECT_EQ(RunLines({"print 1 \"a\""}).error, "Syntax error");
    EXPECT_EQ(RunLines({"a = 5 +", "print 1"}).error, "Syntax error");
}

TEST_F(Basic, EndStopsTheRun) {
    RunResult r = RunLines({"print 1", "end", "print 2"});
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, "1.000000\r\n");
}

TEST_F(Basic, EveryMessageHasItsOwnSpelling) {
    std::string labels;
    // 101 labels overflow the label table, and 11 open FORs overflow the loop stack.
    for (int i = 1; i <= 101; ++i) labels += std::to_string(i) + " print\r\n";
    std::string fors;
    for (int i = 0; i < 11; ++i) fors += "for v" + std::to_string(i) + " = 1 to 2\r\n";
    struct {
        std::string program;
        const char* message;
    } cases[] = {
        {Lines({"print 1,2"}), "Syntax error"},
        {Lines({"a = (1"}), "Unbalanced Parenthese"},
        {"a =", "No Expression present"},
        {Lines({"a 5"}), "Equals sign exepected"},
        {Lines({"for 1 = 1 to 2"}), "Not a variable"},
        {labels, "Label table full"},
        {Lines({"10 print 1", "10 print 2"}), "Duplicate label"},
        {Lines({"goto 20"}), "Undefined label"},
        {Lines({"if 1 < 2 print 1"}), "THEN expected"},
        {Lines({"for i = 1 step 2"}), "TO expected"},
        {fors, "too many nested FOR loops"},
        {Lines({"next"}), "NEXT without FOR"},
        {Lines({"10 gosub 10"}), "Too many nested GOSUBs"},
        {Lines({"return"}), "REUTRN without GOSUB"},
        {Lines({"print sin 0"}), "Need Parenthese"},
        {Lines({"a = 1/0"}), "Can't Divide with zero"},
        {Lines({"for i = 3 to 1"}), "The end point is bigger than start point"},
    };
    // The cases are ordered by message code: case i's text must also be MessageText(i), so a new
    // message needs its case at the index of its code.
    for (int code = 0; code < int(std::size(cases)); ++code) {
        EXPECT_EQ(RunText(cases[code].program).error, cases[code].message) << cases[code].program;
        EXPECT_EQ(Utf16ToUtf8(CBasicInterpreter::MessageText(code)), cases[code].message);
    }
}

TEST_F(Basic, TablesRefuseInsteadOfOverrunning) {
    // Tokens: 79 characters fit, more do not.
    EXPECT_EQ(RunText("print \"" + std::string(79, 'q') + "\"").output, std::string(79, 'q') + "\r\n");
    EXPECT_EQ(RunText("print \"" + std::string(80, 'q') + "\"").error, "Syntax error");
    // Names and numbers of 200 characters fail like overlong strings.
    EXPECT_EQ(RunText(std::string(200, 'v') + " = 1").error, "Syntax error");
    EXPECT_EQ(RunText("print " + std::string(200, '7')).error, "Syntax error");
    EXPECT_EQ(RunText("print \"" + std::string(200, 'q') + "\"").error, "Syntax error");

    // Variable names: 19 characters fit.
    const std::string name19(19, 'n'), name20(20, 'n');
    // A 19-character name is stored and read back; a 20-character name is not a variable, in an
    // assignment or in a FOR.
    EXPECT_EQ(RunLines({(name19 + " = 4").c_str(), ("print " + name19).c_str()}).output, "4.000000\r\n");
    EXPECT_EQ(RunLines({(name20 + " = 4").c_str()}).error, "Not a variable");
    EXPECT_EQ(RunLines({("for " + name20 + " = 1 to 2").c_str()}).error, "Not a variable");

    // Twenty variables.
    std::string twenty;
    for (int i = 0; i < 20; ++i) twenty += "v" + std::to_string(i) + " = " + std::to_string(i) + "\r\n";
    // v0 to v19 fill the variable table, so a 21st name, w, is refused with "Not a variable".
    EXPECT_EQ(RunText(twenty + "print v19\r\n").output, "19.000000\r\n");
    EXPECT_EQ(RunText(twenty + "w = 1\r\n").error, "Not a variable");

    // Labels of at most 9 characters.
    EXPECT_EQ(RunLines({"goto 123456789", "123456789 print 1"}).output, "1.000000\r\n");
    // A ten-digit label is a syntax error.
    EXPECT_EQ(RunLines({"1234567890 print 1"}).error, "Syntax error");

    // Ten open FOR loops; the eleventh is refused.
    std::string ten, tenNext;
    for (int i = 0; i < 10; ++i) ten += "for v" + std::to_string(i) + " = 1 to 1\r\n";
    for (int i = 0; i < 10; ++i) tenNext += "next\r\n";
    // Ten nested loops from 1 to 1 each run once, and their ten NEXTs close them all.
    RunResult r = RunText(ten + "print 1\r\n" + tenNext);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, "1.000000\r\n");
    EXPECT_EQ(RunText(ten + "for w = 1 to 1\r\n").error, "too many nested FOR loops");
    // Jumping out of loops leaves them open; the tables still hold.
    EXPECT_EQ(RunLines({"10 for i = 1 to 3", "goto 10"}).error, "too many nested FOR loops");

    // Deep nesting ends in an error, not in a stack overflow.
    EXPECT_EQ(RunText("print " + Repeat("(", 50) + "1" + Repeat(")", 50)).output, "1.000000\r\n");
    EXPECT_EQ(RunText("print " + Repeat("(", 5000) + "1" + Repeat(")", 5000)).error, "Syntax error");
    // Nested calls and long ^ chains are refused with the same message as deep parentheses.
    EXPECT_EQ(RunText("print " + Repeat("sin(", 300) + "0" + Repeat(")", 300)).error, "Syntax error");
    EXPECT_EQ(RunText("print 1" + Repeat("^1", 3000)).error, "Syntax error");
}

TEST_F(Basic, CharactersThatStartNoToken) {
    EXPECT_EQ(RunLines({"$"}).error, "Syntax error");
    EXPECT_EQ(RunText("print 1\r\n\nprint 2").error, "Syntax error");  // a lone LF
    // With nothing readable after "=", the message is "No Expression present"; after an operator
    // it is "Syntax error".
    EXPECT_EQ(RunLines({"a = $"}).error, "No Expression present");
    EXPECT_EQ(RunLines({"a = 1 + $"}).error, "Syntax error");
    // Inside a skipped line nothing is tokenized.
    EXPECT_EQ(RunLines({"if 1 > 2 then $", "print 1"}).output, "1.000000\r\n");
}

TEST_F(Basic, ForLoopEndsWhereTheCounterStopsGrowing) {
    // From 2^53 on, adding 1 leaves the counter as it is: the loop ends there.
    RunResult r = RunLines({"for i = 9007199254740990 to 9007199254740999", "next", "print i"});
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, "9007199254740992.000000\r\n");
}

TEST_F(Basic, PollHookStopsTheRunAndItsSubfunctions) {
    struct Poll {
        int calls = 0;
        // Returns true on its third call. calls is 3 afterwards, so the interpreter stops on the
        // first true and polls no further.
        static bool Stop(void* self) { return ++static_cast<Poll*>(self)->calls == 3; }
    } poll;
    CBasicInterpreter interp;
    interp.SetPollHook(&Poll::Stop, &poll);
    ASSERT_TRUE(interp.LoadProgram(u"10 goto 10\r\n"));
    // A stop leaves Run as CBasicInterpreter::Error with the text "Program stopped".
    EXPECT_THROW(interp.Run(), CBasicInterpreter::Error);
    EXPECT_EQ(Utf16ToUtf8(interp.GetErrorText()), "Program stopped");
    EXPECT_EQ(poll.calls, 3);
    EXPECT_EQ(Utf16ToUtf8(interp.GetOutputText()), "");
}

TEST_F(Basic, WatchdogEndsEndlessPrograms) {
    // RunText's second argument ends the endless loop with the same message as a stop.
    RunResult r = RunText(Lines({"10 goto 10"}), 100000);
    EXPECT_EQ(r.error, "Program stopped");

    CBasicInterpreter interp;
    std::atomic<bool> cancel{true};
    // A cancel flag that is already set when Run starts still stops the run with "Program
    // stopped".
    interp.SetCancelFlag(&cancel);
    ASSERT_TRUE(interp.LoadProgram(u"10 print 1\r\ngoto 10\r\n"));
    EXPECT_THROW(interp.Run(), CBasicInterpreter::Error);
    EXPECT_EQ(Utf16ToUtf8(interp.GetErrorText()), "Program stopped");
}

// A loop that prints until it is stopped keeps only its newest output, in
// whole lines, within half again its bound; a line that never ends keeps
// its newest characters.
TEST_F(Basic, OutputKeepsTheNewestLinesWithinItsBound) {
    struct {
        const char16_t* program;
        const char* line;
    } cases[] = {{u"10 print 123456789\r\ngoto 10\r\n", "123456789.000000\r\n"},
                 {u"10 print 7;\r\ngoto 10\r\n", "7.000000"}};
    for (const auto& c : cases) {
        CBasicInterpreter interp;
        // 200000 steps end the endless loop, and an output limit of 1000 units must leave between
        // 900 and 1500 of them.
        interp.SetStepLimit(200000);
        interp.SetOutputLimit(1000);
        ASSERT_TRUE(interp.LoadProgram(c.program));
        EXPECT_THROW(interp.Run(), CBasicInterpreter::Error);
        const std::string output = Utf16ToUtf8(interp.GetOutputText());
        EXPECT_GE(output.size(), 900u);
        EXPECT_LE(output.size(), 1500u);
        EXPECT_NE(output.find(c.line), std::string::npos);
        if (std::string(c.line).back() == '\n') {
            // Each line "123456789.000000\r\n" is 18 characters, so a cut at whole lines starts at
            // a line's start and leaves a size divisible by 18.
            EXPECT_EQ(output.substr(0, 18), c.line);  // whole lines only
            EXPECT_EQ(output.size() % 18, 0u);
        }
    }
}

TEST_F(Basic, LoadProgramStopsAtNul) {
    std::u16string text = u"print 1\r\n";
    // The NUL unit ends the loaded text, so the second PRINT is never read.
    text.push_back(0);
    text += u"print 2\r\n";
    CBasicInterpreter interp;
    ASSERT_TRUE(interp.LoadProgram(text));
    interp.Run();
    EXPECT_EQ(Utf16ToUtf8(interp.GetOutputText()), "1.000000\r\n");
}

// Each position's token is scanned once and kept for the run: a variable
// read before it exists must be found once it does, and another program
// loaded into the same interpreter is read anew.
TEST_F(Basic, LinesRunAgainSeeTheCurrentState) {
    // The first pass prints the unset y as 0, and each later pass prints what the pass before
    // stored: 2, then 4.
    RunResult r = RunLines({"for i = 1 to 3", "print y", "y = i * 2", "next"});
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, "0.000000\r\n2.000000\r\n4.000000\r\n");

    CBasicInterpreter interp;
    ASSERT_TRUE(interp.LoadProgram(u"print 12\r\n"));
    interp.Run();
    ASSERT_TRUE(interp.LoadProgram(u"print 3+4\r\n"));
    interp.Run();
    // The output holds only the second program's line, not 12.000000 before it.
    EXPECT_EQ(Utf16ToUtf8(interp.GetOutputText()), "7.000000\r\n");
}

TEST(BasicNumbers, ParseNumberStopsAtFirstOtherCharacter) {
    // The number ends at "e", so "1.5e3" parses as 1.5.
    EXPECT_EQ(CBasicInterpreter::ParseNumber(u"1.5e3"), 1.5);
    EXPECT_EQ(CBasicInterpreter::ParseNumber(u"12"), 12);
    // Text without a leading digit parses as 0.
    EXPECT_EQ(CBasicInterpreter::ParseNumber(u"x"), 0);
    EXPECT_DOUBLE_EQ(CBasicInterpreter::ParseNumber(u"0.25"), 0.25);  // 25 times 0.1 squared
}
