// Worksheet functions given hostile arguments through sheet-eval (built with
// the sanitizers in CI): huge and negative counts, 1e308, texts of 1023
// units, whole-sheet ranges. Every formula ends with a value or an error;
// nothing crashes or hangs.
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

// Each entry becomes one cell in column K, in order: the first at K1, the next at K2. The
// arguments lean on cells the test fills: B1 holds a text of 1023 units, A1:IV16384 runs from A1
// to IV16384, which holds 5, and C1 is entered empty. Column K lies inside A1:IV16384, so the
// whole-sheet ranges also take in these formula cells.
const char* const kFormulas[] = {
    // Text counts and positions.
    // clang-format off
    "=Rept(\"x\", 2147483647)", "=Rept(\"ab\", 1e308)", "=Rept(\"ab\", -1e308)", "=Rept(\"\", 1e9)",
    "=Left(B1, 1e308)", "=Left(B1, -1e308)", "=Right(B1, 1e308)", "=Mid(B1, 1e308, 1e308)",
    "=Mid(B1, -1e308, 5)", "=Mid(B1, 1000, 2147483647)", "=Replace(B1, 1e308, 1e308, B1)",
    "=Replace(B1, 1, 1e308, B1)", "=Replace(B1, 1, -1, \"x\")", "=Replace(B1, 2147483647, 2147483647, \"x\")",
    "=Substitute(B1, \"a\", B1, 1e9)", "=Substitute(B1, \"\", \"xy\", 1023)", "=Substitute(B1, \"\", \"x\", 1e308)",
    "=Find(\"a\", B1, 1e308)", "=Find(B1, B1, -1e308)", "=Char(1e308)", "=Char(-1e308)", "=Char(65536)",
    "=Code(B1)", "=Len(B1&B1&B1)", "=Upper(B1)&Lower(B1)", "=Proper(B1)", "=Exact(B1, B1)", "=Value(B1)",
    "=T(B1)", "=N(B1)",
    // clang-format on
    // References at and beyond the sheet's edges.
    // clang-format off
    "=Index(A1:IV16384, 16384, 256)", "=Index(A1:IV16384, 1e308, 1e308)", "=Index(A1:C3, -1e308, 1)",
    "=Index(A1:IV16384, 1, 1, 1e308)", "=Sum(Index(A1:IV16384, 16384, 256))", "=Rows(A1:IV16384)*Columns(A1:IV16384)",
    "=VLookup(1, A1:IV16384, 256)", "=VLookup(1, A1:IV16384, 1e308)", "=VLookup(B1, A1:IV16384, 2, FALSE)",
    "=HLookup(1, A1:IV16384, 16384)", "=HLookup(\"zz\", A1:IV16384, 16384, TRUE)", "=Match(1, A1:IV16384)", "=Match(1, A1:IV16384, -1)",
    "=Match(B1, A1:IV16384, 0)", "=Row(IV16384)", "=Column(A1:IV16384)",
    "=Countif(A1:IV16384, \"\")", "=Countif(A1:IV16384, C1)", "=Sumif(A1:IV16384, \">0\", A1:IV16384)", "=Sumif(A1:IV16384, A1, IV16384)",
    "=Countif(A1:IV16384, \">=\"&B1)", "=Dsum(A1:IV16384, 1e308, A1:IV16384)", "=Dsum(A1:IV16384, -1e308, A1:A2)",
    "=Dget(A1:C16384, 1, A1:C16384)", "=Dcount(A1:C3, 256, A1:B2)", "=Dcounta(A1:IV16384, \"x\", A1:IV16384)", "=Dstdev(A1:A16384, 1, A1:A16384)",
    // clang-format on
    // Dates and times far out.
    // clang-format off
    "=Date(1e308, 1e308, 1e308)", "=Date(-1e308, -1e308, -1e308)", "=Time(-1e308, 1e308, -1e308)",
    "=Weekday(1e308, 1e308)", "=Weekday(-1e308)", "=Year(1e308)", "=Day(-1e308)", "=Hour(2958465.99999)",
    "=Datevalue(B1)", "=Timevalue(B1)",
    // clang-format on
    // Financial iterations and loops.
    // clang-format off
    "=Ddb(1e308, 0, 1e308, 1e308)", "=Ddb(1000, 0, 1e12, 1e12)", "=Ddb(1e308, 1e-308, 1e308, 1e307, 1e308)",
    "=Syd(1e308, 0, 1e308, 1e308)", "=Sln(1e308, -1e308, 1e-308)", "=Rate(1e308, 1, 1)", "=Rate(1, 1e308, -1e308)",
    "=Nper(1e308, 1, 1)", "=Pmt(1e308, 1e308, 1e308)", "=Fv(-1, 1e308, 1, 1)", "=IPmt(1e308, 1e308, 1e308, 1)",
    "=PPmt(0.1, -1e308, 1e308, 1e308, 1e308, 1)", "=Npv(1e308, A1:IV16384)", "=Npv(-1e308, A1:IV16384)", "=Irr(A1:IV16384)",
    "=Irr(A1:IV16384, 1e308)", "=Irr(A1:IV16384, -1)",
    // clang-format on
    // The mended math edges.
    // clang-format off
    "=Round(2.5, 1e308)", "=Round(2.5, -1e308)", "=RoundUp(2.5, 2147483647)", "=RoundDown(2.5, -2147483647)",
    "=Trunc(2.5, 1e308)", "=Combin(1e308, 5e307)", "=Permut(1e308, 1e308)", "=Combin(2147483647, 1000000)",
    "=Mod(1e308, 1e-308)", "=Floor(1e308, 1e-308)", "=Ceiling(-1e308, -1e-308)", "=Average(1e308, 1e308, A1:IV16384)",
    // clang-format on
    "=Fact(1e308)",
};

TEST(SheetEvalHostile, FunctionsEndWithAValueOrAnError) {
    device::ScopedTempDevice device;
    std::ostringstream input;
    // Numbers in A1 and A2, the long text in B1, an empty entry in C1, a number at the far corner
    // IV16384 and a text in A3 give the whole-sheet ranges numbers, text and blanks to walk over.
    input << "A1: 1\nA2: 2\nB1: " << std::string(1023, 'a') << "\nC1: \nIV16384: 5\nA3: x\n";
    int row = 1;
    for (const char* formula : kFormulas) input << 'K' << row++ << ": " << formula << '\n';
    const fs::path in = device.dir() / "hostile.txt";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the child reads it.
    std::ofstream(in, std::ios::binary) << input.str();
    device::ChildResult r =
        device::RunChild({device::SuiteBinDir() + "/sheet-eval", "--device", device.dir().string(), in.string()});
    // Any nonzero status stops the test here and prints what the tool wrote.
    ASSERT_EQ(r.status, 0) << r.out;
    int results = 0;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // Only lines that begin with K are formula results. rfind at position 0 tests just that
        // prefix, so the lines for A1, B1, IV16384 and the other filled cells are skipped.
        if (line.rfind('K', 0) != 0) continue;
        ++results;
        // The kind is the field between the first and second tab. For "K1", a tab, "error", a tab
        // and a value, the tabs sit at 2 and 8, which gives substr(3, 5), "error". A line with no
        // tab wraps npos + 1 to 0 and yields the whole line, which then fails the check below.
        const std::string kind =
            line.substr(line.find('\t') + 1, line.find('\t', line.find('\t') + 1) - line.find('\t') - 1);
        // compile-error is not in this list, so a formula the tool cannot compile also fails here.
        EXPECT_TRUE(kind == "number" || kind == "date" || kind == "text" || kind == "bool" || kind == "error" ||
                    kind == "empty")
            << line;
    }
    // Matching the count catches a formula whose line is missing, which the loop alone would not
    // notice.
    EXPECT_EQ(results, int(std::size(kFormulas)));
}

}  // namespace
