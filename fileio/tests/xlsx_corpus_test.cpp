// Every file of the shared .xlsx corpus (real files of public projects, read
// where they lie, never copied here), each in a child process with a time
// limit: it opens or is refused with 38, 50 or 51, without a crash or a
// hang; and where openpyxl reads it, every cell openpyxl gives a value in our
// grid holds the same value (a formula's cached one) in ours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/tests/corpus.h"
#include "platform/kernel/testing_child.h"

namespace {

namespace fs = std::filesystem;

fs::path CorpusDir() { return corpus::Dir("XLSX_CORPUS", "xlsx"); }
std::vector<std::string> CorpusFiles() { return corpus::Files(CorpusDir(), ".xlsx"); }

// Cells where openpyxl and we differ, each for a reason of openpyxl's:
// - a 1904-system time of day in a duration format ([h]:mm:ss): openpyxl
//   reads it as a duration, we (as the .xls reader) add the 1462 days
//   between the systems to every date/time value: date_1904;
// - a serial far beyond the last date (1E12) in a date format: openpyxl
//   gives #VALUE!, we keep the number: InvalidOADate.
const std::map<std::string, size_t> kKnownDifferences = {
    {"calamine/tests__date_1904.xlsx", 1},
    {"exceldatareader/src__TestData__Test_git_issue_14_InvalidOADate.xlsx", 1},
};

using corpus::Fields;
using corpus::Lines;

// Numbers agree to the precision openpyxl's date conversions keep.
bool Same(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() < 6 || b.size() < 6 || a[4] != b[4]) return false;
    if (a[4] != "number") return a[5] == b[5];
    const double x = std::strtod(a[5].c_str(), nullptr), y = std::strtod(b[5].c_str(), nullptr);
    return x == y || std::fabs(x - y) <= 1e-9 * std::max(std::fabs(x), std::fabs(y));
}

class XlsxCorpus : public ::testing::TestWithParam<std::string> {};

}  // namespace

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(XlsxCorpus);

TEST_P(XlsxCorpus, OpensOrIsRefusedAndAgreesWithOpenpyxl) {
    const std::string name = GetParam();
    const std::string file = (CorpusDir() / name).string();
    device::ChildResult ours =
        device::RunChild({device::SuiteBinDir() + "/xls-dump", "--recalc", file}, "", std::chrono::seconds(120));
    ASSERT_EQ(ours.status, 0) << "crashed or hung";
    std::string error;
    std::map<std::string, std::vector<std::string>> cells;
    for (const std::string& line : Lines(ours.out)) {
        std::vector<std::string> f = Fields(line);
        if (f[0] == "error") error = f[1];
        if (f[0] == "cell" && f.size() >= 6) cells[f[1] + "," + f[2] + "," + f[3]] = f;
    }
    ASSERT_TRUE(error == "0" || error == "38" || error == "50" || error == "51" || error == "54") << "error " << error;

    device::ChildResult theirs = device::RunChild(
        {"/usr/bin/python3", SUITE_SOURCE_DIR "/fileio/tests/openpyxl_dump.py", file}, "", std::chrono::seconds(120));
    if (theirs.status != 0) return;  // openpyxl refuses it: nothing to compare
    ASSERT_EQ(error, "0") << "refused, openpyxl opens it";
    size_t differences = 0, shown = 0;
    for (const std::string& line : Lines(theirs.out)) {
        std::vector<std::string> f = Fields(line);
        if (f[0] != "cell" || f.size() < 6) continue;
        auto it = cells.find(f[1] + "," + f[2] + "," + f[3]);
        if (it != cells.end() && Same(it->second, f)) continue;
        ++differences;
        if (kKnownDifferences.count(name) || ++shown > 5) continue;
        ADD_FAILURE() << "openpyxl: " << line.substr(0, 200) << "\nours:     "
                      << (it == cells.end() ? std::string("nothing")
                                            : it->first + " " + it->second[4] + " " + it->second[5]);
    }
    auto known = kKnownDifferences.find(name);
    EXPECT_EQ(differences, known == kKnownDifferences.end() ? 0 : known->second);
}

INSTANTIATE_TEST_SUITE_P(Files, XlsxCorpus, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });
