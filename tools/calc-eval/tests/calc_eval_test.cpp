// calc-eval as a child process, each run bounded in time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"

namespace {

namespace fs = std::filesystem;

using ToolResult = device::ChildResult;

// Each test gets its own temporary device, which is passed to every run with --device.
class CalcEval : public ::testing::Test {
protected:
    // Runs calc-eval with `args` on `input` given as a file (or on standard
    // input), against this test's device.
    ToolResult RunTool(const std::string& args, const std::string& input, bool viaStdin = false) {
        // The input is always written to a file. With viaStdin the file's path is not passed, and
        // RunChild is given that path for the child's standard input.
        const fs::path in = dev_.dir() / "input.txt";
        {
            std::ofstream out(in, std::ios::binary);
            out << input;
        }
        std::vector<std::string> argv{device::SuiteBinDir() + "/calc-eval", "--device", dev_.dir().string()};
        std::istringstream words(args);
        // Arguments are split on whitespace, so no option value here may contain a space.
        for (std::string word; words >> word;) argv.push_back(word);
        if (!viaStdin) argv.push_back(in.string());
        return device::RunChild(argv, viaStdin ? in.string() : "");
    }

    device::ScopedTempDevice dev_;
};

// Formats the same way the tool does, so expectations computed here compare text for text.
std::string CFormat(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

}  // namespace

TEST_F(CalcEval, FloatingPointLines) {
    // The blank line still yields a line ("Unexpected End"). "sin(90)\r\n" loses its CR. "(1"
    // reports its unbalanced parenthesis.
    ToolResult r = RunTool("--mode fp --angle deg", "1+2\n-2^2\n1/0\n\nsin(90)\r\n2^0.5\n(1\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "3\n-4\nCan't divide with Zero\nUnexpected End\n1\n1.4142135623731\nUnbalanced Parenthese\n");
    r = RunTool("--mode fp --angle grad", "cos(200)", true);
    EXPECT_EQ(r.out, "-1\n");
    // The default angle unit is radians, so the expected value is std::sin(90.0).
    r = RunTool("--mode fp", "sin(90)\n");
    EXPECT_EQ(r.out, CFormat(std::sin(90.0)) + "\n");
}

TEST_F(CalcEval, NotANumberAndInfinityAsTheCLibraryPrintsThem) {
    // volatile makes sqrt(-1) and log(0) run at run time, so the expected text is what this C
    // library prints for NaN and infinity.
    volatile double minusOne = -1, zero = 0;
    ToolResult r = RunTool("--mode fp", "sqrt(0-1)\nln(0)\n");
    EXPECT_EQ(r.out, CFormat(std::sqrt(minusOne)) + "\n" + CFormat(std::log(zero)) + "\n");
}

TEST_F(CalcEval, BaseLines) {
    // In base 16, FF+1 is 255+1 = 256. "[10]" makes 10 decimal. 7/2 keeps its fraction, 3.5.
    ToolResult r = RunTool("--mode base --base 16", "FF+1\nFFFFFFFF!\n10[10]\n7/2\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "256\nValue is out of range\n10\n3.5\n");
    // 101[2]*11[2] is 5*3 = 15.
    r = RunTool("--mode base", "101[2]*11[2]\n12[5]\n");
    EXPECT_EQ(r.out, "15\nSyntax error\n");
}

TEST_F(CalcEval, BasicProgram) {
    // print writes numbers with six decimals and ends a line with CR LF. The trailing ';' ends no
    // line, and the text comes out padded with spaces.
    ToolResult r = RunTool("--mode basic", "print 1\nprint \"a\";\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1.000000\r\na       ");
    // The run stops at the division, so "print 2" never runs and the status is 1.
    r = RunTool("--mode basic", "print 1\r\nprint 1/0\r\nprint 2\r\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "1.000000\r\nerror: Can't Divide with zero\n");
    // Output without a final newline gets one from the tool before the error line.
    r = RunTool("--mode basic", "print 1;\nreturn\n", true);
    EXPECT_EQ(r.out, "1.000000        \nerror: REUTRN without GOSUB\n");
}

TEST_F(CalcEval, SubfunctionsComeFromTheDevice) {
    // A subfunction is a file named after its call, placed in the device's program folder.
    const fs::path folder = dev_.dir() / "Program Files" / "Numora";
    fs::create_directories(folder);
    const std::u16string text = u"/*circle*/\r\nprint pi*r*r\r\n";
    std::ofstream out(folder / "area(r).txt", std::ios::binary);
    // Writes the text as UTF-16 little-endian, low byte first, one byte pair per code unit.
    for (char16_t c : text) out.put(char(c & 0xFF)).put(char(c >> 8));
    out.close();
    // area(2) runs pi*2*2, which prints as 12.566371.
    ToolResult r = RunTool("--mode basic", "x = area(2)\nprint x\n");
    EXPECT_EQ(r.out, "12.566371\r\n");
}

TEST_F(CalcEval, LimitsAndEndlessPrograms) {
    // The expression grows to 601 characters, "1" followed by 300 "+1". All three modes answer it
    // with a syntax error.
    std::string longExpr = "1";
    while (longExpr.size() < 600) longExpr += "+1";
    EXPECT_EQ(RunTool("--mode fp", longExpr + "\n").out, "Syntax error\n");
    EXPECT_EQ(RunTool("--mode base", longExpr + "\n").out, "Syntax error\n");
    EXPECT_EQ(RunTool("--mode basic", std::string(200, 'v') + " = 1\n").out, "error: Syntax error\n");

    // An endless loop hits the 100000-step limit and is reported as stopped, with status 1.
    ToolResult r = RunTool("--mode basic --max-steps 100000", "10 goto 10\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "error: Program stopped\n");
    // Without --max-steps a budget of ten million steps still ends it.
    r = RunTool("--mode basic", "10 goto 10\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "error: Program stopped\n");
    // With 0, no limit is set and the loop finishes, leaving i at 3.
    r = RunTool("--mode basic --max-steps 0", "for i = 1 to 3\nnext\nprint i\n");
    EXPECT_EQ(r.out, "3.000000\r\n");
}

TEST_F(CalcEval, HelpExplainsTheInput) {
    const std::filesystem::path fresh = dev_.dir() / "fresh";
    // Run directly, because RunTool would append an input file. The device folder named does not
    // exist beforehand.
    ToolResult r = device::RunChild({device::SuiteBinDir() + "/calc-eval", "--device", fresh.string(), "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(std::filesystem::exists(fresh));  // only the usage: no device folder made
    for (const char* part : {"Usage: calc-eval", "one expression a line", "BASIC program", "--max-steps=N"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << " in " << r.out;
}

// An unknown mode, a base outside 2, 8, 10 and 16 (checked even in fp mode) and an unknown option
// each exit with 2.
TEST_F(CalcEval, BadUsage) {
    EXPECT_EQ(RunTool("--mode nope", "").status, 2);
    EXPECT_EQ(RunTool("--mode fp --base 7", "").status, 2);
    EXPECT_EQ(RunTool("--mode fp --frobnicate", "").status, 2);
}
