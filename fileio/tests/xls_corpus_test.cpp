// Every file of the shared .xls corpus (real files of public projects, read
// where they lie, never copied here), each in a child process with a time
// limit: it opens or is refused with 38 or 40, without a crash or a hang;
// where the common Python reader opens it, both read the same sheets and
// cells; and after one recalculation each formula whose functions we all have
// gives its cached result again.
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

fs::path CorpusDir() { return corpus::Dir("XLS_CORPUS", "xls"); }
std::vector<std::string> CorpusFiles() { return corpus::Files(CorpusDir(), ".xls"); }

// Files the Python reader opens and we refuse with 40: BIFF2-4 streams
// outside a compound file, and a fuzzed compound file whose master sector
// table the container library refuses.
const std::set<std::string> kRefusedOnPurpose = {
    "poi/testEXCEL_3.xls",
    "poi/testEXCEL_4.xls",
    "xlrd/biff4_no_format_no_window2.xls",
    "libxls/xls2csv_ole_read_MSAT_body_637.xls",
};

// Files where some recalculated formulas do not give their cached results,
// each for a reason of the engine rather than of the reading:
// - formulas or names using what we do not translate (unions, CHOOSE,
//   references into other workbooks, functions we lack) read as #N/A or lose
//   their program (#NAME?), and the cells built on them follow: 15228,
//   57231_MixedGasReport, StringContinueRecords, XRefCalc, external_name,
//   formula_test_names, namesdemo (which also compares a text with a number
//   by the engine's rule);
// - a whole range as a cell's value is #REF! in the engine, where Excel takes
//   the range's cell in the formula's row: profiles;
// - If returning an empty cell gives an empty value, not 0: testRVA;
// - the engine's calendar has no 29 February 1900, so Text shows the days
//   before March 1900 one day earlier than Excel: dates-leap-year-1900-xls.
const std::set<std::string> kFormulaDifferences = {
    // clang-format off
    "libxls/dates-leap-year-1900-xls.xls",
    "poi/15228.xls",         "poi/57231_MixedGasReport.xls", "poi/StringContinueRecords.xls",
    "poi/XRefCalc.xls",      "poi/external_name.xls",        "poi/testRVA.xls",
    "xlrd/formula_test_names.xls", "xlrd/namesdemo.xls",     "xlrd/profiles.xls",
    // clang-format on
};

using corpus::Fields;
using corpus::Lines;

bool SameResult(const std::string& kindA, const std::string& a, const std::string& kindB, const std::string& b) {
    if (kindA != kindB) return false;
    if (kindA != "number") return a == b;
    double x = std::strtod(a.c_str(), nullptr), y = std::strtod(b.c_str(), nullptr);
    return x == y || std::fabs(x - y) <= 1e-14 * std::max(std::fabs(x), std::fabs(y));  // 14 significant digits
}

class XlsCorpus : public ::testing::TestWithParam<std::string> {};

}  // namespace

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(XlsCorpus);

TEST_P(XlsCorpus, OpensOrIsRefusedAndAgreesWithXlrd) {
    const std::string name = GetParam();
    const std::string file = (CorpusDir() / name).string();
    device::ChildResult ours =
        device::RunChild({device::SuiteBinDir() + "/xls-dump", "--recalc", file}, "", std::chrono::seconds(120));
    ASSERT_EQ(ours.status, 0) << "crashed or hung";
    std::vector<std::string> lines = Lines(ours.out);
    std::string error;
    std::vector<std::string> cells;
    std::map<std::string, std::pair<std::string, std::string>> cached;
    std::vector<std::vector<std::string>> formulas;
    for (const std::string& line : lines) {
        std::vector<std::string> f = Fields(line);
        if (f[0] == "error") error = f[1];
        else if (f[0] == "formula") formulas.push_back(f);
        else cells.push_back(line);
        if (f[0] == "cell" && f.size() >= 6) cached[f[1] + "," + f[2] + "," + f[3]] = {f[4], f[5]};
    }
    ASSERT_TRUE(error == "0" || error == "38" || error == "40") << "error " << error;

    device::ChildResult theirs = device::RunChild(
        {"/usr/bin/python3", SUITE_SOURCE_DIR "/fileio/tests/xlrd_dump.py", file}, "", std::chrono::seconds(120));
    if (theirs.status == 0) {
        if (error != "0") {
            EXPECT_TRUE(kRefusedOnPurpose.count(name)) << "refused with " << error << ", the Python reader opens it";
        } else {
            std::vector<std::string> expected = Lines(theirs.out);
            EXPECT_EQ(cells.size(), expected.size());
            size_t shown = 0;
            for (size_t i = 0; i < std::min(cells.size(), expected.size()) && shown < 5; ++i) {
                if (cells[i] == expected[i]) continue;
                ADD_FAILURE() << "ours:   " << cells[i].substr(0, 200) << "\nxlrd:   " << expected[i].substr(0, 200);
                ++shown;
            }
        }
    }

    if (kFormulaDifferences.count(name)) return;
    size_t shown = 0;
    for (const auto& f : formulas) {
        // formula SHEET ROW COL TRANSLATED FUNCTIONS KIND VALUE
        if (f.size() < 7 || f[4] != "1" || f[5] != "1") continue;
        auto it = cached.find(f[1] + "," + f[2] + "," + f[3]);
        if (it == cached.end()) continue;
        const std::string value = f.size() > 7 ? f[7] : "";
        if (SameResult(it->second.first, it->second.second, f[6], value) || shown >= 5) continue;
        ADD_FAILURE() << "sheet " << f[1] << " row " << f[2] << " col " << f[3] << ": cached " << it->second.first
                      << " " << it->second.second << ", recalculated " << f[6] << " " << value;
        ++shown;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, XlsCorpus, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });
