#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "calculator/engine/subfunction.h"
#include "calculator/engine/tests/basic_test_util.h"
#include "platform/base/text.h"
#include "platform/kernel/testing.h"

namespace {

namespace fs = std::filesystem;

// A device with a subfunction folder; files are written as the calculator
// writes them: UTF-16LE, no byte-order mark.
class SubFunctions : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(Folder()); }

    fs::path Folder() const { return dev_.dir() / "Program Files" / "Numora"; }

    void WriteRaw(const std::string& fileName, const std::string& utf8) {
        std::u16string text = Utf8ToUtf16(utf8);
        std::ofstream out(Folder() / fileName, std::ios::binary);
        for (char16_t c : text) {
            out.put(char(c & 0xFF));
            out.put(char(c >> 8));
        }
    }

    // "/*" comment "*/" CR LF, then the program lines each ending in CR LF.
    void Write(const std::string& fileName, const std::string& comment, std::initializer_list<const char*> lines) {
        WriteRaw(fileName, "/*" + comment + "*/\r\n" + Lines(lines));
    }

    device::ScopedTempDevice dev_;
};

}  // namespace

TEST_F(SubFunctions, AreaOfACircle) {
    Write("area(r).txt", "circle", {"print pi*r*r"});
    RunResult r = RunLines({"x = area(2)", "print x"});
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, "12.566371\r\n");
    // Blanks inside the list and a PRINT that puts the call back and reads it again.
    EXPECT_EQ(RunLines({"print area( 2 )"}).output, "12.566371\r\n");
    // The result travels as printed text: six decimals of pi.
    EXPECT_EQ(RunLines({"print 2*area(1)+1"}).output, "7.283186\r\n");
}

// Under an output bound a subfunction keeps the start of what it prints, where
// its result is read.
TEST_F(SubFunctions, ABoundKeepsTheStartOfASubfunctionsOutput) {
    Write("count(n).txt", "", {"for i = 1 to n", "print i", "next"});
    CBasicInterpreter interp;
    interp.SetOutputLimit(100);
    ASSERT_TRUE(interp.LoadProgram(Utf8ToUtf16(Lines({"print count(5000)", "print count(3)"}))));
    interp.Run();
    EXPECT_EQ(Utf16ToUtf8(interp.GetOutputText()), "1.000000\r\n1.000000\r\n");
}

TEST_F(SubFunctions, ArgumentsBindToParametersByPlace) {
    Write("dist(x,y).txt", "", {"print sqrt(x*x+y*y)"});
    EXPECT_EQ(RunLines({"print dist(3,4)"}).output, "5.000000\r\n");
    EXPECT_EQ(RunLines({"print dist(3, 4)"}).output, "5.000000\r\n");
    EXPECT_EQ(RunLines({"print dist(1+2,2*2)"}).output, "5.000000\r\n");
    // Fewer arguments than parameters: the others read as 0.
    EXPECT_EQ(RunLines({"print dist(3)"}).output, "3.000000\r\n");
    // Arguments are evaluated by the callee: functions and pi work, the
    // caller's variables read as 0.
    EXPECT_EQ(RunLines({"print dist(sqrt(9),pi-pi+4)"}).output, "5.000000\r\n");
    EXPECT_EQ(RunLines({"a = 3", "b = 4", "print dist(a,b)"}).output, "0.000000\r\n");
}

TEST_F(SubFunctions, ResultIsTheParsedOutput) {
    Write("none(x).txt", "", {"y = 1"});
    Write("neg(x).txt", "", {"print -2"});
    Write("five(x).txt", "", {"print 5", "print 1"});
    Write("fivem(x).txt", "", {"print 5", "print -1"});
    Write("half(x).txt", "", {"print -3.5"});
    WriteRaw("bare(x).txt", "print 9\r\n");  // no comment line
    EXPECT_EQ(RunLines({"print none(1)"}).output, "0.000000\r\n");
    EXPECT_EQ(RunLines({"print neg(1)"}).output, "-2.000000\r\n");
    EXPECT_EQ(RunLines({"print five(1)"}).output, "5.000000\r\n");
    EXPECT_EQ(RunLines({"print fivem(1)"}).output, "-1.000000\r\n");
    EXPECT_EQ(RunLines({"print half(1)"}).output, "-3.500000\r\n");
    EXPECT_EQ(RunLines({"print bare(1)"}).output, "0.000000\r\n");
}

TEST_F(SubFunctions, LookupRules) {
    Write("area(r).txt", "circle", {"print pi*r*r"});
    // A blank before the parenthesis: area is a variable.
    RunResult r = RunLines({"x = area (2)", "print x"});
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, "0.000000\r\n");
    // Names are matched regardless of case.
    Write("Twice(N).txt", "", {"print 2*n"});
    EXPECT_EQ(RunLines({"print TWICE(4)"}).output, "8.000000\r\n");
    // No file: a variable followed by "(".
    EXPECT_EQ(RunLines({"print nofile(1)"}).error, "Syntax error");
    // A folder named like a subfunction is no subfunction.
    fs::create_directories(Folder() / "dir(x).txt");
    EXPECT_EQ(RunLines({"print dir(1)"}).error, "Syntax error");
}

TEST_F(SubFunctions, NestedCallsAndErrors) {
    Write("sq(x).txt", "", {"print x*x"});
    EXPECT_EQ(RunLines({"print sq(sq(3))"}).output, "81.000000\r\n");
    // An argument is text evaluated by the callee, so a variable of the
    // calling subfunction reads as 0 there.
    Write("quad(x).txt", "", {"print sq(sq(x))"});
    EXPECT_EQ(RunLines({"print quad(2)"}).output, "0.000000\r\n");

    Write("bad(x).txt", "", {"print 1/0"});
    RunResult r = RunLines({"print 1", "print bad(1)", "print 2"});
    EXPECT_EQ(r.error, "Can't Divide with zero");
    EXPECT_EQ(r.output, "1.000000\r\n");

    // A subfunction that calls itself ends after 24 nested calls.
    Write("loop(n).txt", "", {"print loop(n)"});
    EXPECT_EQ(RunLines({"print loop(1)"}).error, "Too many nested GOSUBs");

    // Exactly 24 nested subfunction runs are allowed.
    for (int i = 1; i <= 24; ++i) {
        std::string body = i < 24 ? "print f" + std::to_string(i + 1) + "(0)" : "print 7";
        Write("f" + std::to_string(i) + "(x).txt", "", {body.c_str()});
    }
    r = RunLines({"print f1(0)"});
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, "7.000000\r\n");
    Write("f0(x).txt", "", {"print f1(0)"});
    EXPECT_EQ(RunLines({"print f0(0)"}).error, "Too many nested GOSUBs");

    // The caller's watchdog also covers its subfunctions.
    Write("spin(x).txt", "", {"10 goto 10"});
    EXPECT_EQ(RunText("print spin(1)\r\n", 5000).error, "Program stopped");
}

TEST_F(SubFunctions, ArgumentListErrors) {
    Write("area(r).txt", "", {"print pi*r*r"});
    EXPECT_EQ(RunLines({"x = area(2", "print x"}).error, "Unbalanced Parenthese");
    EXPECT_EQ(RunText("x = area(2").error, "Unbalanced Parenthese");
    // The call's text is a token: at most 79 characters.
    EXPECT_EQ(RunLines({("x = area(" + std::string(80, '1') + ")").c_str()}).error, "Syntax error");
}

TEST_F(SubFunctions, NamesThatLeaveTheFolderAreRefused) {
    EXPECT_TRUE(IsValidSubFunctionName(u"area"));
    EXPECT_TRUE(IsValidSubFunctionName(u"area(r)"));
    for (const char16_t* bad : {u"", u"..", u"a..b", u"a\\b", u"a/b", u"a*", u"a?", u"c:x"})
        EXPECT_FALSE(IsValidSubFunctionName(bad)) << Utf16ToUtf8(bad);

    // A file one level up cannot be reached by a name with a separator.
    WriteRaw("../up(x).txt", "/**/\r\nprint 1\r\n");
    std::u16string fileName, text;
    EXPECT_FALSE(LoadSubFunctionFile(u"..\\up", &fileName, &text));
    EXPECT_FALSE(LoadSubFunctionFile(u"../up", &fileName, &text));
    EXPECT_EQ(RunLines({"print a\\..\\up(1)"}).error, "Syntax error");
}

TEST_F(SubFunctions, LoadSubFunctionFileReadsUtf16UpToNul) {
    WriteRaw("t(x).txt", "/*c*/\r\nprint 1\r\n");
    std::u16string fileName, text;
    ASSERT_TRUE(LoadSubFunctionFile(u"t", &fileName, &text));
    EXPECT_EQ(Utf16ToUtf8(fileName), "t(x).txt");
    EXPECT_EQ(Utf16ToUtf8(text), "/*c*/\r\nprint 1\r\n");

    // The text ends at the first NUL unit.
    std::ofstream out(Folder() / "z(x).txt", std::ios::binary);
    out.write("a\0b\0\0\0c\0d", 9);
    out.close();
    ASSERT_TRUE(LoadSubFunctionFile(u"z", &fileName, &text));
    EXPECT_EQ(Utf16ToUtf8(text), "ab");
    // The buffer is zero-filled beyond the file: an odd last byte reads as a
    // unit of its own.
    std::ofstream odd(Folder() / "odd(x).txt", std::ios::binary);
    odd.write("a\0b", 3);
    odd.close();
    ASSERT_TRUE(LoadSubFunctionFile(u"ODD", &fileName, &text));
    EXPECT_EQ(Utf16ToUtf8(text), "ab");
    EXPECT_FALSE(LoadSubFunctionFile(u"missing", &fileName, &text));
}

TEST(SubFunctionText, BodyAndComment) {
    struct {
        const char* text;
        const char* body;
        const char* comment;
    } cases[] = {
        {"/*circle*/\r\nprint pi*r*r\r\n", "print pi*r*r\r\n", "circle"},
        {"/**/\r\nprint 1", "print 1", ""},
        {"print 1\r\n", "", ""},               // no "*/"
        {"x */ y\r\nprint 2", "print 2", ""},  // no "/*" before "*/"
        {"/*a*/ trailing\r\nbody", "body", "a"},
        {"/*a*/", "", "a"},  // nothing after the marker line
        {"/*one*/\r\n/*two*/\r\n", "/*two*/\r\n", "one"},
    };
    for (const auto& c : cases) {
        std::u16string text = Utf8ToUtf16(c.text);
        EXPECT_EQ(Utf16ToUtf8(ExtractBody(text)), c.body) << c.text;
        EXPECT_EQ(Utf16ToUtf8(ExtractComment(text)), c.comment) << c.text;
    }
}

TEST(SubFunctionText, ParseResult) {
    struct {
        const char* text;
        double value;
    } cases[] = {
        {"", 0},
        {"5.000000\r\n1.000000", 5},
        {"5.000000\r\n-1.000000", -1},
        {"-3.500000", -3.5},
        {"abc", 0},
        {"x-2", -2},
        {" 5", 0},
        {"12.5", 12.5},
    };
    for (const auto& c : cases) EXPECT_EQ(CSubFunctionCall::ParseResult(Utf8ToUtf16(c.text)), c.value) << c.text;
}

TEST(SubFunctionCall, RunSubFunctionDirectly) {
    device::ScopedTempDevice dev;
    CSubFunctionCall call;
    EXPECT_EQ(call.RunSubFunction(u"print a*b\r\n", u"mul(6,7)", u"mul(a,b).txt", 2), 42);
    // Output shorter than a line break is parsed whole.
    EXPECT_EQ(call.RunSubFunction(u"", u"f()", u"f().txt", 1), 0);
    EXPECT_THROW(call.RunSubFunction(u"print 1/0\r\n", u"f(1)", u"f(x).txt", 1), CBasicInterpreter::Error);
}
