// The public .xlsx files that use the functions added for today's workbooks,
// read where they lie: with their formulas' stored values taken out, opened
// and recalculated here, every formula calling one of those functions gives
// the value Excel stored, but for the cells listed with their reasons.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "engine/formula/functable.h"
#include "engine/formula/recalc.h"
#include "engine/model/pool.h"
#include "engine/model/session.h"
#include "engine/model/workbook.h"
#include "fileio/tests/bare_xlsx.h"
#include "fileio/tests/corpus.h"
#include "fileio/tests/fileio_fixture.h"
#include "fileio/workbook_file.h"
#include "platform/base/text.h"
#include "platform/kernel/testing_child.h"

namespace {

namespace fs = std::filesystem;

// The files, and the cells ("sheet!A1") that keep another value, each with
// its reason.
struct CorpusFile {
    // The path is relative to the corpus folder. Keys in differences use the sheet name and A1
    // address the test builds for each formula cell.
    const char* path;
    std::map<std::string, const char*> differences;
};

const char* const kEmptyCell = "a reference to an empty cell gives an empty result here, as =C11 does; Excel shows 0";
const char* const kCalendar =
    "the engine's calendar has no 29 February 1900: days before March 1900 are one day earlier than Excel's";
const char* const kFormatLanguage =
    "dates and clock times show by the number-format engine's own patterns, which have no fractions of a second: "
    "Text shows the nearest it has";

// large_strings.xlsx calls Concatenate 397 times over texts of up to 32767
// units: reading its 57 MB takes most of half a minute here, the function
// nothing; its formulas are the one of Test_Encoding_Formula_Date_1520.
// openpyxl cannot read xlsx-stream-d-date-cell.xlsx's stored values.
const CorpusFile kFiles[] = {
    {"sheetjs/formula_stress_test.xlsx",
     {
         {"Lookup!B11", kEmptyCell},
     }},
    {"sheetjs/ErrorTypes.xlsx", {}},
    {"sheetjs/1904__1900.xlsx", {{"Sheet1!C1", kCalendar}, {"Sheet1!C2", kCalendar}}},
    {"sheetjs/1904__1904.xlsx", {}},
    {"sheetjs/issue2717__issue2717.xlsx",
     {
         {"precision!E2", kFormatLanguage},
         {"precision!E16", kCalendar},
         {"precision!E17", kCalendar},
         {"precision!E18", kCalendar},
         {"precision!E19", kCalendar},
         {"precision!E20", kCalendar},
         {"precision!E21", kCalendar},
         {"precision!E22", kCalendar},
     }},
    {"sheetjs/named_ranges_2011.xlsx", {}},
    {"calamine/tests__issues.xlsx", {}},
    {"exceldatareader/src__TestData__Test_Encoding_Formula_Date_1520.xlsx", {}},
};

// One cell's value as a kind ("empty", "text", "number", "bool" or "error") and its text. This is
// the common form for openpyxl's dump and the engine's results.
struct Seen {
    std::string kind, value;
};

bool Same(const Seen& a, const Seen& b) {
    auto empty = [](const Seen& s) { return s.kind == "empty" || (s.kind == "text" && s.value.empty()); };
    if (empty(a) || empty(b)) return empty(a) && empty(b);
    if (a.kind != b.kind) return false;
    if (a.kind != "number") return a.value == b.value;
    const double x = std::strtod(a.value.c_str(), nullptr), y = std::strtod(b.value.c_str(), nullptr);
    return std::fabs(x - y) <= 1e-12 * std::fmax(1, std::fmax(std::fabs(x), std::fabs(y)));
}

// Turns a zero-based column into letters in bijective base 26: 0 gives A and 25 gives Z. For 26, c
// becomes 27, its last letter is (27-1)%26, which gives A, and the remaining 1 gives another A, so
// the result is AA.
std::string ColumnName(int c) {
    std::string s;
    for (++c; c > 0; c = (c - 1) / 26) s.insert(s.begin(), char('A' + (c - 1) % 26));
    return s;
}

// Lets gtest show a parameter by its path instead of its bytes.
void PrintTo(const CorpusFile& file, std::ostream* out) { *out << file.path; }

class FunctionCorpusTest : public FileTest, public ::testing::WithParamInterface<CorpusFile> {};

TEST_P(FunctionCorpusTest, RecalculatesToWhatExcelStored) {
    const CorpusFile& file = GetParam();
    const fs::path dir = corpus::Dir("XLSX_CORPUS", "xlsx");
    if (dir.empty()) GTEST_SKIP() << "the .xlsx corpus is not beside the checkout";
    const std::string original = (dir / file.path).string();
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "python3-openpyxl reads Excel's stored values";

    // Excel's values, as openpyxl reads them from the file as it is.
    std::map<std::string, Seen> excel;
    // The dump runs with a 300-second limit. Fields 1 to 3 of each "cell" line, joined by commas,
    // form the key, which must match the sheet, row and column key the loop below builds from its
    // own indices.
    device::ChildResult dump =
        device::RunChild({"/usr/bin/python3", SUITE_SOURCE_DIR "/fileio/tests/openpyxl_dump.py", original}, "",
                         std::chrono::seconds(300));
    ASSERT_EQ(dump.status, 0) << dump.out;
    std::vector<std::string> sheetNames;
    for (const std::string& line : corpus::Lines(dump.out)) {
        const std::vector<std::string> f = corpus::Fields(line);
        if (f[0] == "sheet" && f.size() >= 3) sheetNames.push_back(f[2]);
        if (f[0] == "cell" && f.size() >= 6) excel[f[1] + "," + f[2] + "," + f[3]] = Seen{f[4], f[5]};
    }

    // The file without its formulas' values, opened and recalculated here.
    std::ifstream in(original, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    WriteBytes(u"\\bare.xlsx", WithoutFormulaValues(bytes.str()));
    ASSERT_TRUE(WorkbookOpen(u"\\bare.xlsx"));
    WorkbookDoc& doc = *CurrentSession().document;
    RecalcAll(CurrentSession());

    // checked counts the formulas compared, and listed gathers the listed cells actually reached.
    int checked = 0;
    std::set<std::string> listed;
    for (int32_t s = 0; s < doc.sheets.size; ++s) {
        const Worksheet& sheet = *doc.sheets[s];
        for (int32_t row = 0; row < sheet.rows.size; ++row) {
            const RowRecord* rec = sheet.rows[row];
            if (!rec) continue;
            for (int c = rec->firstColumn; c < rec->cells.size; ++c) {
                const CellValue& cell = rec->cells[c].value;
                // Only formula cells whose compiled program, looked up in the session's formula
                // pool, calls one of the added functions are compared.
                if (cell.Type() != kValueFormula || !cell.Formula()) continue;
                const auto* program = static_cast<const uint8_t*>(
                    PoolItem(CurrentSession().formulaPool, int32_t(cell.Formula()->program)));
                if (!CallsAddedFunction(program)) continue;
                // For row index 10 and column 1 on sheet Lookup, where reads "Lookup!B11", the
                // form kFiles uses.
                const std::string where = Utf16ToUtf8(sheet.name) + "!" + ColumnName(c) + std::to_string(row + 1);
                const CellValue& v = cell.Formula()->result;
                Seen ours{"empty", ""};
                char buf[40];
                switch (v.Type()) {
                    case kValueNumber:
                    case kValueDate:
                        // %.17g keeps enough digits to round-trip a double, and dates are compared
                        // as their numbers. Types not handled below stay empty.
                        std::snprintf(buf, sizeof buf, "%.17g", v.Number());
                        ours = {"number", buf};
                        break;
                    case kValueBool: ours = {"bool", v.Bool() ? "1" : "0"}; break;
                    case kValueError: ours = {"error", std::to_string(v.ErrorCode())}; break;
                    case kValueText: ours = {"text", Utf16ToUtf8(ValueText(v))}; break;
                    default: break;
                }
                const std::string key = std::to_string(s) + "," + std::to_string(row) + "," + std::to_string(c);
                // A cell absent from the dump counts as empty.
                const Seen stored = excel.count(key) ? excel[key] : Seen{"empty", ""};
                const auto known = file.differences.find(where);
                // A listed cell must still disagree. Once it matches, the test fails, so the list
                // cannot keep stale entries.
                if (known != file.differences.end()) {
                    listed.insert(where);
                    EXPECT_FALSE(Same(ours, stored)) << where << " agrees now: take it off the list";
                    continue;
                }
                EXPECT_TRUE(Same(ours, stored)) << file.path << " " << where << ": Excel stored " << stored.kind << " "
                                                << stored.value << ", here " << ours.kind << " " << ours.value;
                ++checked;
            }
        }
    }
    // Every listed cell must have been reached as a formula of an added function.
    for (const auto& [where, why] : file.differences)
        EXPECT_TRUE(listed.count(where)) << where << " is listed but no formula of an added function stands there";
    // At least one formula must be compared, so a file whose added-function formulas are no longer
    // found cannot pass with nothing checked.
    EXPECT_GT(checked, 0) << file.path;
    std::printf("%s: %d formulas of added functions as Excel stored them, %zu listed\n", file.path, checked,
                file.differences.size());
}

// Test names replace every character that is not a letter or digit with '_', so
// "sheetjs/ErrorTypes.xlsx" becomes sheetjs_ErrorTypes_xlsx.
INSTANTIATE_TEST_SUITE_P(Files, FunctionCorpusTest, ::testing::ValuesIn(kFiles),
                         [](const ::testing::TestParamInfo<CorpusFile>& info) {
                             std::string n = info.param.path;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
