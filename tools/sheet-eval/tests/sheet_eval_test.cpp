// sheet-eval as a child process, each run bounded in time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"

namespace {

namespace fs = std::filesystem;

using ToolResult = device::ChildResult;

class SheetEval : public ::testing::Test {
protected:
    ToolResult Run(const std::string& input, const std::string& args = "", bool viaStdin = false) {
        const fs::path in = dev_.dir() / "input.txt";
        {
            std::ofstream out(in, std::ios::binary);
            out << input;
        }
        std::vector<std::string> argv{device::SuiteBinDir() + "/sheet-eval", "--device", dev_.dir().string()};
        std::istringstream words(args);
        for (std::string word; words >> word;) argv.push_back(word);
        if (!viaStdin) argv.push_back(in.string());
        return device::RunChild(argv, viaStdin ? in.string() : "");
    }

    device::ScopedTempDevice dev_;
};

TEST_F(SheetEval, ValuesAndKinds) {
    ToolResult r = Run(
        "# kinds\n"
        "A1: 5\n"
        "A2: hello\n"
        "A3: TRUE\n"
        "\n"
        "A4: =1/0\n"
        "B1: =A1*2+0.1\n"
        "C1: 12/25/2020\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "A1\tnumber\t5\n"
              "B1\tnumber\t10.1\n"
              "C1\tdate\t44190\n"
              "A2\ttext\thello\n"
              "A3\tbool\tTRUE\n"
              "A4\terror\t!!Div0\n");
}

TEST_F(SheetEval, OperatorEdges) {
    ToolResult r = Run(
        "A1: =0^0\n"
        "A2: =-2^2\n"
        "A3: =-5%\n"
        "A4: =B9=C9\n"
        "A5: =C1+1\n"
        "C1: 1/2/2020\n");
    EXPECT_EQ(r.out,
              "A1\terror\t!!Num\n"
              "C1\tdate\t43832\n"
              "A2\tnumber\t4\n"
              "A3\tnumber\t-0.05\n"
              "A4\tbool\tTRUE\n"
              "A5\tdate\t43833\n");
}

TEST_F(SheetEval, RecalculationOrderAndSheets) {
    ToolResult r = Run(
        "B1: =A1+1\n"
        "A1: =Sheet2!A1*5\n"
        "Sheet2!A1: 1\n"
        "Sheet2!B2: =Sum(A1:A3)+Sheet1!B1\n");
    EXPECT_EQ(r.out,
              "A1\tnumber\t5\n"
              "B1\tnumber\t6\n"
              "Sheet2!A1\tnumber\t1\n"
              "Sheet2!B2\tnumber\t7\n");
}

TEST_F(SheetEval, FunctionEdges) {
    ToolResult r = Run(
        "A1: =Round(-2.5, 0)\n"
        "A2: =RoundUp(2.000000000005, 1)\n"
        "A3: =Even(-1.5)\n"
        "A4: =Odd(0)\n"
        "A5: =Mod(-1, 3)\n"
        "A6: =Fact(200)\n"
        "A7: =Floor(0, 1)\n"
        "A8: =Ceiling(-5, 2)\n"
        "A9: =Var(1000000001, 1000000002, 1000000003)\n");
    EXPECT_EQ(r.out,
              "A1\tnumber\t-2\n"
              "A2\tnumber\t2.1\n"
              "A3\tnumber\t-2\n"
              "A4\tnumber\t1\n"
              "A5\tnumber\t2\n"
              "A6\terror\t!!Num\n"
              "A7\terror\t!!Num\n"
              "A8\terror\t!!Val\n"
              "A9\tnumber\t1\n");
}

TEST_F(SheetEval, CompileErrorsDoNotStopTheRun) {
    ToolResult r = Run(
        "A1: =1+\n"
        "A2: =Sum()\n"
        "A3: 7\n",
        "", true);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "A1\tcompile-error\t1\tUnexpected end of formula\n"
              "A2\tcompile-error\t17\tFew arguments\n"
              "A3\tnumber\t7\n");
}

TEST_F(SheetEval, DisplayColumn) {
    ToolResult r = Run(
        "A1: 12/25/2020\n"
        "A2: 50%\n"
        "A3: =1/3\n",
        "--display");
    EXPECT_EQ(r.out,
              "A1\tdate\t44190\t12/25/20\n"
              "A2\tnumber\t0.5\t50.00%\n"
              "A3\tnumber\t0.3333333333333333\t0.33333333333333\n");
}

TEST_F(SheetEval, BadLinesAndUsage) {
    ToolResult r = Run("nonsense\nZZ1: 3\nA1: 1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "A1\tnumber\t1\n");
    EXPECT_EQ(Run("", "--bogus").status, 2);
    EXPECT_EQ(Run("", "--locale x").status, 2);
}

TEST_F(SheetEval, HelpExplainsTheInput) {
    ToolResult r = device::RunChild({device::SuiteBinDir() + "/sheet-eval", "--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* part : {"usage: sheet-eval", "REF: TEXT", "REF<TAB>KIND<TAB>VALUE", "--locale N"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << " in " << r.out;
}

TEST_F(SheetEval, CommaDecimalLocale) {
    ToolResult r = Run("A1: 1,5\nA2: =A1*2\n", "--locale 1049");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "A1\tnumber\t1.5\nA2\tnumber\t3\n");
}

}  // namespace
