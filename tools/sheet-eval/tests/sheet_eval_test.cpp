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

// Each test gets its own temporary device folder, dev_. Every Run in that test writes its input to
// the same input.txt there and starts sheet-eval on it, bounded at 60 seconds.
class SheetEval : public ::testing::Test {
protected:
    // args is split on whitespace, so "--save book.lu" becomes two arguments and no single
    // argument can hold a space. With viaStdin the file is fed as standard input and not named.
    // stderrTo sets whether the child's standard error ends up in the result's out.
    ToolResult Run(const std::string& input, const std::string& args = "", bool viaStdin = false,
                   device::ChildStderr stderrTo = device::ChildStderr::Test) {
        const fs::path in = dev_.dir() / "input.txt";
        {
            // The inner scope closes the stream, so the whole input is on disk before the child
            // starts.
            std::ofstream out(in, std::ios::binary);
            out << input;
        }
        // --device comes first. Any options from args follow it, and the input path, when one is
        // given, comes last.
        std::vector<std::string> argv{device::SuiteBinDir() + "/sheet-eval", "--device", dev_.dir().string()};
        std::istringstream words(args);
        for (std::string word; words >> word;) argv.push_back(word);
        if (!viaStdin) argv.push_back(in.string());
        return device::RunChild(argv, viaStdin ? in.string() : "", std::chrono::seconds(60), stderrTo);
    }
    // A run whose complaints are its output.
    ToolResult RunForErrors(const std::string& args) { return Run("", args, false, device::ChildStderr::Output); }

    // One folder serves every Run in a test, so a workbook saved by one run can be opened by the
    // next. Relative names such as bad.lu resolve inside it.
    device::ScopedTempDevice dev_;
};

// Output follows the grid, row by row and left to right within a row, not the order of entry: B1
// prints before A2. The comment line and the blank line give no cell, and the date prints as its
// serial, 44190.
TEST_F(SheetEval, ValuesAndKinds) {
    ToolResult r =
        Run("# kinds\n"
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

// 0^0 is expected to be a Num error. -2^2 is expected to be 4, so the minus applies before the
// power. An empty cell equals another empty cell, and a date plus one stays a date.
TEST_F(SheetEval, OperatorEdges) {
    ToolResult r =
        Run("A1: =0^0\n"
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

// B1 is entered before the A1 it reads, and A1 before Sheet2!A1, yet each value comes out right.
// Sheet2's A1:A3 is its own range, so B2 is its 1 plus Sheet1!B1's 6, giving 7. Sheet1's cells
// print without a prefix and before Sheet2's.
TEST_F(SheetEval, RecalculationOrderAndSheets) {
    ToolResult r =
        Run("B1: =A1+1\n"
            "A1: =Sheet2!A1*5\n"
            "Sheet2!A1: 1\n"
            "Sheet2!B2: =Sum(A1:A3)+Sheet1!B1\n");
    EXPECT_EQ(r.out,
              "A1\tnumber\t5\n"
              "B1\tnumber\t6\n"
              "Sheet2!A1\tnumber\t1\n"
              "Sheet2!B2\tnumber\t7\n");
}

// Var of three consecutive numbers near 1e9 is expected to be exactly 1, the same as for 1, 2 and
// 3. Fact(200) lies beyond the largest double, hence its Num error.
TEST_F(SheetEval, FunctionEdges) {
    ToolResult r =
        Run("A1: =Round(-2.5, 0)\n"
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

// The input is read from standard input here. A formula that fails to compile prints a
// compile-error line with a number and a message, and the run still goes on to A3 and ends with
// status 0.
TEST_F(SheetEval, CompileErrorsDoNotStopTheRun) {
    ToolResult r =
        Run("A1: =1+\n"
            "A2: =Sum()\n"
            "A3: 7\n",
            "", true);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "A1\tcompile-error\t1\tUnexpected end of formula\n"
              "A2\tcompile-error\t17\tFew arguments\n"
              "A3\tnumber\t7\n");
}

// --display adds the formatted text as a fourth field. The entry 50% is kept as 0.5 and shown as
// 50.00%, and 1/3 has 16 digits in its value but 14 in its display.
TEST_F(SheetEval, DisplayColumn) {
    ToolResult r =
        Run("A1: 12/25/2020\n"
            "A2: 50%\n"
            "A3: =1/3\n",
            "--display");
    EXPECT_EQ(r.out,
              "A1\tdate\t44190\t12/25/20\n"
              "A2\tnumber\t0.5\t50.00%\n"
              "A3\tnumber\t0.3333333333333333\t0.33333333333333\n");
}

// Unreadable lines give the run status 1 but do not stop the lines after them, so A1 is still
// printed. An unknown option or a bad --locale value gives status 2.
TEST_F(SheetEval, BadLinesAndUsage) {
    ToolResult r = Run("nonsense\nZZ1: 3\nA1: 1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "A1\tnumber\t1\n");
    EXPECT_EQ(Run("", "--bogus").status, 2);
    EXPECT_EQ(Run("", "--locale x").status, 2);
}

TEST_F(SheetEval, LargeSheetsPrintInRowOrder) {
    // Thousands of rows are printed a part at a time, the parts made side by
    // side: the lines must come out as one walk over the rows would give
    // them, gaps, texts, errors and the second sheet's prefix included.
    std::string input, expected, second;
    for (int row = 1; row <= 3000; ++row) {
        if (row % 5 == 0) continue;  // rows without cells between the others
        const std::string r = std::to_string(row);
        input += "A" + r + ": " + r + "\nC" + r + ": t" + r + "\n";
        expected += "A" + r + "\tnumber\t" + r + "\nC" + r + "\ttext\tt" + r + "\n";
        // Every seventh kept row also gets an error in AB, which prints after C because AB is the
        // further column. Row 35 is skipped by the gap rule and adds nothing.
        if (row % 7 == 0) {
            input += "AB" + r + ": =1/0\n";
            expected += "AB" + r + "\terror\t!!Div0\n";
        }
        // Every third row puts a cell on the quoted sheet 'My sheet'. Its lines go into second
        // because that sheet prints after all of Sheet1. For example, row 3 gives 'My sheet'!B3
        // with 6.
        if (row % 3 == 0) {
            input += "'My sheet'!B" + r + ": =Sheet1!A" + r + "*2\n";
            second += "'My sheet'!B" + r + "\tnumber\t" + std::to_string(2 * row) + "\n";
        }
    }
    ToolResult r = Run(input);
    EXPECT_EQ(r.status, 0);
    // EXPECT_TRUE keeps a failure's message to the first 400 characters instead of printing both
    // whole strings.
    EXPECT_TRUE(r.out == expected + second) << r.out.substr(0, 400);
}

TEST_F(SheetEval, AnOutputThatCannotBeWrittenIsAnError) {
    const fs::path in = dev_.dir() / "entries.txt";
    std::ofstream(in) << "A1: 1\n";
    // exec makes the shell become sheet-eval, so the status seen is the tool's own. Writes to
    // /dev/full always fail, so the output cannot be written.
    const std::string command = "exec " + device::SuiteBinDir() + "/sheet-eval --device " + dev_.dir().string() + " " +
                                in.string() + " >/dev/full";
    ToolResult r =
        device::RunChild({"/bin/sh", "-c", command}, "", std::chrono::seconds(60), device::ChildStderr::Output);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("cannot write the output"), std::string::npos) << r.out;
}

TEST_F(SheetEval, HelpExplainsTheInput) {
    const std::filesystem::path fresh = dev_.dir() / "fresh";
    // The device path names a folder not yet made, so the check below can tell whether --help
    // created it.
    ToolResult r = device::RunChild({device::SuiteBinDir() + "/sheet-eval", "--device", fresh.string(), "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(std::filesystem::exists(fresh));  // only the usage: no device folder made
    for (const char* part : {"Usage: sheet-eval", "REF: TEXT", "REF<TAB>KIND<TAB>VALUE", "--locale=N"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << " in " << r.out;
}

TEST_F(SheetEval, AFormulaOfAShapeMetBeforeIsStoredAsEveryOther) {
    // After B1, every "=<left>*2" and "=<left>/0" but the first is of a shape
    // met before: what it makes of the cell is what a formula compiled anew
    // makes of it. B2 keeps the percent format its earlier entry gave it; B3
    // replaces the formula it held.
    ToolResult r =
        Run("A1: 1\nA2: 2\nA3: 3\n"
            "B1: =A1*2\nB2: 50%\nB2: =A2*2\nB3: =A1\nB3: =A3*2\nC1: =B1*2\n"
            "Sheet2!B1: =A1*2\nC3: =B3/0\nD3: =C3/0\nD3: =C3/0\n",
            "--display --formulas");
    EXPECT_EQ(r.status, 0);
    // Sheet2!B1 reads Sheet2's empty A1, so it is 0. The repeated D3 entry still leaves one line,
    // and --formulas adds the formula text after the display field.
    EXPECT_EQ(r.out,
              "A1\tnumber\t1\t1\n"
              "B1\tnumber\t2\t2\t=A1*2\n"
              "C1\tnumber\t4\t4\t=B1*2\n"
              "A2\tnumber\t2\t2\n"
              "B2\tnumber\t4\t400.00%\t=A2*2\n"
              "A3\tnumber\t3\t3\n"
              "B3\tnumber\t6\t6\t=A3*2\n"
              "C3\terror\t!!Div0\t!!Div0\t=B3/0\n"
              "D3\terror\t!!Div0\t!!Div0\t=C3/0\n"
              "Sheet2!B1\tnumber\t0\t0\t=A1*2\n");
}

TEST_F(SheetEval, CommaDecimalLocale) {
    // Under 1049 the entry 1,5 is read as the number 1.5, while the printed value still uses a
    // point.
    ToolResult r = Run("A1: 1,5\nA2: =A1*2\n", "--locale 1049");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "A1\tnumber\t1.5\nA2\tnumber\t3\n");
}

// Only the suite's locales are taken; any other number is refused before
// anything is made, as a malformed option is.
TEST_F(SheetEval, LocalesOutsideTheSuiteAreRefused) {
    struct Case {
        const char* locale;
        int status;
        const char* out;
    } cases[] = {
        {"1033", 0, "A1\ttext\t1,5\n"},
        {"1049", 0, "A1\tnumber\t1.5\n"},
        {"1042", 0, "A1\ttext\t1,5\n"},
        {"1031", 2, "sheet-eval: --locale 1031 is not a locale of the suite; it has 1033, 1049, 1042\n"},
        {"1024", 2, nullptr},  // the user's default is no locale of its own
        {"2048", 2, nullptr},
        {"0", 2, nullptr},
        {"1049x", 2, nullptr},
    };
    for (const Case& c : cases) {
        // Each case gets its own device folder, named by its locale, so the existence check below
        // sees only this run. The input file is rewritten in dev_ for each case.
        const fs::path fresh = dev_.dir() / (std::string("fresh-") + c.locale);
        const fs::path in = dev_.dir() / "input.txt";
        std::ofstream(in, std::ios::binary) << "A1: 1,5\n";
        ToolResult r = device::RunChild(
            {device::SuiteBinDir() + "/sheet-eval", "--device", fresh.string(), "--locale", c.locale, in.string()}, "",
            std::chrono::seconds(60), c.status ? device::ChildStderr::Output : device::ChildStderr::Test);
        EXPECT_EQ(r.status, c.status) << c.locale << ": " << r.out;
        if (c.out) {
            EXPECT_EQ(r.out, c.out) << c.locale;
        }
        // The folder exists exactly when the locale was taken, because a refusal comes before the
        // device is made.
        EXPECT_EQ(fs::exists(fresh), c.status == 0) << c.locale;
    }
}

TEST_F(SheetEval, SaveAndOpenWorkbooks) {
    // book.lu is a relative name, so it is saved in the shared device folder, where the next Run
    // opens it.
    ToolResult r = Run("A1: 5\nB1: =A1*2\nSheet2!A1: words\n", "--save book.lu");
    ASSERT_EQ(r.status, 0);
    const std::string expected = "A1\tnumber\t5\nB1\tnumber\t10\nSheet2!A1\ttext\twords\n";
    EXPECT_EQ(r.out, expected);
    // Entries after an open go into the opened workbook.
    r = Run("C1: =B1+1\n", "--open book.lu");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "A1\tnumber\t5\nB1\tnumber\t10\nC1\tnumber\t11\nSheet2!A1\ttext\twords\n");

    // With a password: the right one opens, a wrong or missing one gives 45.
    ASSERT_EQ(Run("A1: 7\n", "--save locked.lu --password s3cret").status, 0);
    // Passwords are compared with case: S3cret is refused with error 45 and status 3, and so is an
    // open with no password.
    r = RunForErrors("--open locked.lu --password S3cret");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "sheet-eval: error 45: The password is incorrect.\n");
    r = RunForErrors("--open locked.lu");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "sheet-eval: error 45: The password is incorrect.\n");
    r = Run("", "--open locked.lu --password s3cret");
    EXPECT_EQ(r.out, "A1\tnumber\t7\n");

    // A damaged file and a missing one.
    {
        std::ofstream bad(dev_.dir() / "bad.lu", std::ios::binary);
        bad << "not a workbook";
    }
    // Content that is not a workbook gives error 12, and a name with no file gives error 11.
    r = RunForErrors("--open bad.lu");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "sheet-eval: error 12: File is not in Lumo format\n");
    r = RunForErrors("--open none.lu");
    EXPECT_EQ(r.out, "sheet-eval: error 11: File open error\n");
}

TEST_F(SheetEval, SaveAndOpenExcelAndPocketExcel) {
    // Each format must bring back the value of the cross-sheet text formula, words!, and let a new
    // formula read A1. Saving with a password is refused with status 3 in all three formats.
    for (const char* name : {"book.xls", "book.pxl", "book.xlsx"}) {
        ToolResult r = Run("A1: 5\nB1: =Sheet2!A1&\"!\"\nSheet2!A1: words\n", std::string("--save ") + name);
        ASSERT_EQ(r.status, 0) << name;
        r = Run("C1: =A1+1\n", std::string("--open ") + name);
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.out, "A1\tnumber\t5\nB1\ttext\twords!\nC1\tnumber\t6\nSheet2!A1\ttext\twords\n") << name;
        // Only the native format keeps a password.
        r = RunForErrors(std::string("--save locked-") + name + " --password s3cret");
        EXPECT_EQ(r.status, 3) << name;
    }
}

// Saved where some functions have no name (.xls, .pxl), the formulas that
// became values are told on standard error by their cells: the first few and
// how many more, as Lumo asks before such a save. A format that keeps them
// all says nothing.
TEST_F(SheetEval, SavingFormulasAsValuesNamesTheirCells) {
    // B2, C7 and 'Q1 sales'!A1 use functions the .xls and .pxl formats cannot keep, while C8's Sum
    // is kept, so three cells are named. The notes give every cell its sheet, Sheet1 included, and
    // quote a sheet name that has a space.
    const std::string cells =
        "A1: 1\n"
        "B2: =IfError(1/0,2)\n"
        "C7: =Sumifs(A1:A1,A1:A1,\">0\")\n"
        "C8: =Sum(A1:A3)\n"
        "'Q1 sales'!A1: =XLookup(1,A1:A2,A1:A2)\n";
    struct Case {
        std::string input;
        const char* name;
        std::string told;
    };
    // Two more such cells make five, so the note lists three and ends with "and 2 more".
    const std::string more = cells + "'Q1 sales'!B1: =IfError(1,2)\n'Q1 sales'!B2: =IfError(1,2)\n";
    const Case cases[] = {
        {cells, "v.xls",
         "sheet-eval: note: 3 formulas became values (the format cannot keep them): Sheet1!B2, Sheet1!C7, 'Q1 "
         "sales'!A1\n"},
        {cells, "v.pxl",
         "sheet-eval: note: 3 formulas became values (the format cannot keep them): Sheet1!B2, Sheet1!C7, 'Q1 "
         "sales'!A1\n"},
        {more, "w.xls",
         "sheet-eval: note: 5 formulas became values (the format cannot keep them): Sheet1!B2, Sheet1!C7, 'Q1 "
         "sales'!A1 and 2 more\n"},
        {"A1: =IfError(1/0,2)\n", "one.xls",
         "sheet-eval: note: 1 formula became its value (the format cannot keep it): Sheet1!A1\n"},
        {cells, "v.xlsx", ""},
        {cells, "v.lu", ""},
    };
    for (const Case& c : cases) {
        ToolResult r = Run(c.input, std::string("--save ") + c.name, false, device::ChildStderr::Output);
        EXPECT_EQ(r.status, 0) << c.name;
        std::string told;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("sheet-eval: ", 0) == 0) told += line + "\n";
        EXPECT_EQ(told, c.told) << c.name;
    }
}

TEST_F(SheetEval, OpenCommaSeparatedText) {
    {
        std::ofstream csv(dev_.dir() / "data.csv", std::ios::binary);
        // A quoted field keeps its comma, =2 stays a text and not a formula, and lines end in CR
        // LF. B2, entered after the open, adds the file's 1 and 3.5.
        csv << "1,\"a,b\",=2\r\n3.5\r\n";
    }
    ToolResult r = Run("B2: =A1+A2\n", "--open data.csv");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "A1\tnumber\t1\nB1\ttext\ta,b\nC1\ttext\t=2\nA2\tnumber\t3.5\nB2\tnumber\t4.5\n");
}

}  // namespace

TEST_F(SheetEval, CommandsAdjustReferences) {
    const std::string cells =
        "B1: =A5\n"
        "A5: 5\n"
        "B20: =Sum(A1:A10)\n"
        "A1: 1\n"
        "Sheet2!A1: =Sheet1:Sheet2!A5\n";
    // Inserting two rows at row 3 moves A5 to A7 and B20 to B22. Sum(A1:A10) grows to A1:A12
    // because the insertion falls inside it. The 3-D reference on Sheet2 keeps its text and is
    // !!Ref in every run.
    ToolResult inserted = Run(cells + "! insert-rows 3 2\n", "--formulas");
    EXPECT_EQ(inserted.status, 0);
    EXPECT_EQ(inserted.out,
              "A1\tnumber\t1\n"
              "B1\tnumber\t5\t=A7\n"
              "A7\tnumber\t5\n"
              "B22\tnumber\t6\t=Sum(A1:A12)\n"
              "Sheet2!A1\terror\t!!Ref\t=Sheet1:Sheet2!A5\n");
    // Deleting rows 4 to 6 removes A5, so B1 becomes =!!Ref. B20 moves to B17 and its range
    // shrinks to A1:A7, leaving only A1's 1 to sum.
    ToolResult deleted = Run(cells + "! delete-rows 4 3\n", "--formulas");
    EXPECT_EQ(deleted.out,
              "A1\tnumber\t1\n"
              "B1\terror\t!!Ref\t=!!Ref\n"
              "B17\tnumber\t1\t=Sum(A1:A7)\n"
              "Sheet2!A1\terror\t!!Ref\t=Sheet1:Sheet2!A5\n");
    ToolResult one = Run("B20: =Sum(A1:A10)\nA1: 2\n! delete-rows 5 1\n", "--formulas");
    EXPECT_EQ(one.out, "A1\tnumber\t2\nB19\tnumber\t2\t=Sum(A1:A9)\n");
    // Two columns inserted at B move C1 to E1 and B1 to D1. Deleting A then removes A1, so the
    // formula, now in D1, reads =!!Ref+C1, and C1 holds B1's old 2.
    ToolResult columns = Run("C1: =A1+B1\nA1: 1\nB1: 2\n! insert-columns B 2\n! delete-columns A 1\n", "--formulas");
    EXPECT_EQ(columns.out,
              "C1\tnumber\t2\n"
              "D1\terror\t!!Ref\t=!!Ref+C1\n");
}

TEST_F(SheetEval, CommandsUndoAndRedo) {
    const std::string cells =
        "A1: 3\n"
        "A2: 1\n"
        "A3: 2\n"
        "B1: =A1*10\n";
    // Sorting A1:A3 moves the values but not B1, whose =A1*10 then reads the new 1.
    ToolResult sorted = Run(cells + "! sort A1:A3 A asc\n");
    EXPECT_EQ(sorted.out, "A1\tnumber\t1\nB1\tnumber\t10\nA2\tnumber\t2\nA3\tnumber\t3\n");
    ToolResult undone = Run(cells + "! sort A1:B3 A desc header\n! undo\n");
    EXPECT_EQ(undone.out, "A1\tnumber\t3\nB1\tnumber\t30\nA2\tnumber\t1\nA3\tnumber\t2\n");
    // Filling down copies row 1 with its formula moved for each row, giving =A2*10 and =A3*10.
    // Undo followed by redo must give the fill back.
    ToolResult redone = Run(cells + "! fill-down A1:B3\n! undo\n! redo\n", "--formulas");
    EXPECT_EQ(redone.out,
              "A1\tnumber\t3\nB1\tnumber\t30\t=A1*10\n"
              "A2\tnumber\t3\nB2\tnumber\t30\t=A2*10\n"
              "A3\tnumber\t3\nB3\tnumber\t30\t=A3*10\n");
    ToolResult cleared =
        Run(cells + "! fill-right A1:C1\n! clear-contents B1:B1\n! clear-all A2:A3\n! clear-formats C1\n");
    EXPECT_EQ(cleared.out, "A1\tnumber\t3\nC1\tnumber\t3\n");
}

TEST_F(SheetEval, BadCommandsAreReportedAndTheRunGoesOn) {
    // The unknown name, row 0 and a sort key in column C, outside A1:A2, are each reported, giving
    // status 1. The delete and its undo still run, so A1 is back.
    ToolResult r = Run("A1: 1\n! bogus\n! insert-rows 0 1\n! sort A1:A2 C asc\n! delete-rows 1 1\n! undo\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "A1\tnumber\t1\n");  // the good delete ran, and its undo
    // A RANGE or AT with text after its reference is refused whole, not read
    // as the reference it begins with.
    r = Run("A1: 1\nB2: 2\n! clear-all A1:A1:B2\n! clear-contents A1junk\n! delete-rows Sheet1!A1!1 1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "A1\tnumber\t1\nB2\tnumber\t2\n");
}

// A line break, tab or backslash in a text would break the line-per-cell
// output: they are written escaped, and --help says so.
TEST_F(SheetEval, TextsWithLineBreaksTabsAndBackslashesStayOnTheirLine) {
    // The formula joins a line feed, a backslash, a tab and a carriage return into A1. In both the
    // value and the display field they print as backslash n, two backslashes, backslash t and
    // backslash r.
    ToolResult r = Run("A1: =\"a\"&CHAR(10)&\"b\\c\"&CHAR(9)&\"d\"&CHAR(13)\nA2: plain\n", "--display");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "A1\ttext\ta\\nb\\\\c\\td\\r\ta\\nb\\\\c\\td\\r\nA2\ttext\tplain\tplain\n");
    r = Run("A1: =\"b\\c\"\n", "--formulas");
    EXPECT_EQ(r.out, "A1\ttext\tb\\\\c\t=\"b\\\\c\"\n");
    r = device::RunChild({device::SuiteBinDir() + "/sheet-eval", "--help"});
    EXPECT_NE(r.out.find("\\\\, \\n, \\r and \\t"), std::string::npos) << r.out;
}

// A path whose folder neither this computer nor the device has: the message
// says so and where the device is, instead of a bare creation error.
TEST_F(SheetEval, AFolderMissingOnTheComputerAndTheDeviceIsNamed) {
    for (const char* option : {"--save", "--open"}) {
        // An absolute path whose folder is missing gives status 3 for both options. The message
        // writes the folder with backslashes and names the device folder.
        ToolResult r = RunForErrors(std::string(option) + " /home/nobody-here/book.lu");
        EXPECT_EQ(r.status, 3) << option;
        EXPECT_EQ(r.out, "sheet-eval: no folder \\home\\nobody-here on this computer, nor on the device (" +
                             dev_.dir().string() + ")\n")
            << option;
    }
    // A folder that is there still works, by either separator.
    std::filesystem::create_directories(dev_.dir() / "Saved");
    // A path from the root, written with either separator, resolves inside the device folder, as
    // the existence checks show.
    EXPECT_EQ(Run("A1: 1\n", "--save /Saved/b.lu").status, 0);
    EXPECT_EQ(Run("A1: 1\n", "--save \\Saved\\c.lu").status, 0);
    EXPECT_TRUE(std::filesystem::exists(dev_.dir() / "Saved" / "b.lu"));
    EXPECT_TRUE(std::filesystem::exists(dev_.dir() / "Saved" / "c.lu"));
}

namespace {

// The functions added for today's workbooks follow a changed input: a
// workbook saved with its formulas, opened again with one amount changed.
TEST_F(SheetEval, AddedFunctionsFollowAChangedInput) {
    // The workbook is named by its full path on this computer, not by a name inside the device.
    const std::string book = (dev_.dir() / "added.lu").string();
    ToolResult first =
        Run("A1: apple\nA2: avocado\nA3: banana\nB1: 10\nB2: 20\nB3: 30\n"
            "C1: =Sumifs(B1:B3,A1:A3,\"a*\")\nC2: =Text(B1,\"0.00\")\nC3: =IfError(1/(B1-10),\"none\")\n"
            "C4: =Indirect(\"B\"&1)\nC5: =Sum(Offset(B1,0,0,2,1))\nC6: =XLookup(10,B1:B3,A1:A3)\n"
            "C7: =Median(B1:B3)\nC8: =EDate(B1,1)\n",
            "--save " + book);
    ASSERT_EQ(first.status, 0) << first.out;
    // Before the change, a* matches apple and avocado, so C1 is 10 + 20 = 30. B1 - 10 is zero, so
    // IfError gives none.
    EXPECT_NE(first.out.find("C1\tnumber\t30\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("C3\ttext\tnone\n"), std::string::npos) << first.out;
    ToolResult second = Run("B1: 25\n", "--open " + book);
    ASSERT_EQ(second.status, 0) << second.out;
    // With B1 at 25, Sumifs gives 25 + 20 = 45 and IfError gives 1/15. Offset sums B1:B2 to 45,
    // and the XLookup for 10 now finds nothing. The median of 25, 20 and 30 is 25, and EDate adds
    // one month to the serial 25, giving 56.
    for (const char* line :
         {"C1\tnumber\t45\n", "C2\ttext\t25.00\n", "C3\tnumber\t0.06666666666666667\n", "C4\tnumber\t25\n",
          "C5\tnumber\t45\n", "C6\terror\t!!NA\n", "C7\tnumber\t25\n", "C8\tdate\t56\n"})
        EXPECT_NE(second.out.find(line), std::string::npos) << line << "in\n" << second.out;
}

}  // namespace
