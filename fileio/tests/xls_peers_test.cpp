// Our .xls files as other programs read them: Debian's python3-olefile and
// python3-xlrd, and Gnumeric's ssconvert, each only when it is installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/fileutil.h"
#include "excel_book.h"
#include "fileio/workbook_file.h"
#include "fileio/xls/xlswrite.h"
#include "fileio_fixture.h"
#include "platform/base/text.h"
#include "platform/kernel/testing_child.h"
#include "engine/model/session.h"

namespace {

// True when the path exists; nothing is run.
bool Installed(const char* path) { return std::filesystem::exists(path); }

// A module counts as present when python3 exists and running an import of it ends with status 0
// within 60 seconds.
bool PythonHas(const char* module) {
    if (!Installed("/usr/bin/python3")) return false;
    device::ChildResult r =
        device::RunChild({"/usr/bin/python3", "-c", std::string("import ") + module}, "", std::chrono::seconds(60));
    return r.status == 0;
}

// Splits on newlines and drops empty lines, so a trailing newline or a blank line adds no entry.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

// Prints up to 15 significant digits in %g form, so a value such as 0.1 prints as 0.1 rather than
// with binary noise.
std::string Number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// The format text a reader of the file sees for one of our formats: Excel's
// own for those we map onto its built-in formats, else the code we wrote.
std::string FormatText(const WorkbookDoc& doc, int own) {
    // A format whose XlsFormatIndex is one of the listed indices gets the code text the switch
    // pairs with that index. Any other index falls back to the workbook's own format code for own.
    switch (XlsFormatIndex(own)) {
        case 0: return "General";
        case 1: return "0";
        case 2: return "0.00";
        case 10: return "0.00%";
        case 49: return "@";
        default: return Utf16ToUtf8(NumberFormatToCode(doc.numberFormats[own]));
    }
}

class XlsPeersTest : public FileTest {
protected:
    // Saves the sample workbook and returns the file's path on this machine.
    std::string SaveSample() {
        // A book with no sheets is filled by excelbook::Build. Clearing the error first means the
        // check after the save sees only errors the save raised.
        WorkbookDoc* doc = NewBook(0);
        excelbook::Build(*doc);
        ClearAppError();
        WorkbookSave(*doc, u"\\peer.xls", kFileXls);
        EXPECT_EQ(AppErrorPending(), 0);
        return (device_.dir() / "peer.xls").string();
    }

    // What xlrd should report for the open workbook, in its order.
    std::vector<std::string> Expected() {
        const WorkbookDoc& doc = *CurrentSession().document;
        // The three fixed lines come first because, after filtering, the reader's lines are
        // compared in order and its streams, container and BIFF lines come ahead of any sheet.
        std::vector<std::string> out{"streams\t[['Book']]", "container\t3\t512\t1", "biff\t70"};
        for (int32_t i = 0; i < doc.sheets.size; ++i) {
            const Worksheet& s = *doc.sheets[i];
            out.push_back("sheet\t" + std::to_string(i) + "\t" + Utf16ToUtf8(s.name));
            for (int32_t r = 0; r < s.rows.size; ++r) {
                const RowRecord* rec = s.rows[r];
                if (!rec) continue;
                // Cells are walked by sheet, then row, then column from the row's first column,
                // which is the order the reader's lines must follow; empty cells are left out.
                for (int c = rec->firstColumn; c < rec->cells.size; ++c) {
                    const CellRecord& cell = rec->cells[c];
                    if (cell.value.IsEmpty()) continue;
                    // A formula contributes its cached result, not its text.
                    const CellValue& v = cell.value.Type() == kValueFormula ? cell.value.Formula()->result : cell.value;
                    const int style = SheetCellStyle(s, c, r);
                    std::string kind, value;
                    switch (v.Type()) {
                        case kValueNumber:
                        case kValueDate:
                            // For a number or a date, the kind comes from the cell's style, so a
                            // date value in a style whose kind is not date is reported as a
                            // number.
                            kind = StyleValueKind(doc, style) == kValueDate ? "date" : "number";
                            value = Number(v.Number());
                            break;
                        case kValueText:
                            kind = "text";
                            value = Utf16ToUtf8(ValueText(v));
                            break;
                        case kValueBool:
                            kind = "bool";
                            value = v.Bool() ? "1" : "0";
                            break;
                        case kValueError:
                            kind = "error";
                            value = std::to_string(v.ErrorCode());
                            break;
                        // Other value types add no line; continue here moves straight on to the
                        // next column.
                        default: continue;
                    }
                    // Each line holds sheet, row, column, kind, value and format text, separated
                    // by tabs.
                    out.push_back("cell\t" + std::to_string(i) + "\t" + std::to_string(r) + "\t" + std::to_string(c) +
                                  "\t" + kind + "\t" + value + "\t" +
                                  FormatText(doc, StyleNumberFormat(StyleAt(doc.styles, style))));
                }
            }
        }
        return out;
    }
};

TEST_F(XlsPeersTest, OlefileAndXlrdReadWhatWeWrote) {
    if (!PythonHas("olefile") || !PythonHas("xlrd")) GTEST_SKIP() << "python3-olefile or python3-xlrd not installed";
    const std::string path = SaveSample();
    device::ChildResult r = device::RunChild(
        {"/usr/bin/python3", SUITE_SOURCE_DIR "/fileio/tests/xls_peer_dump.py", path}, "", std::chrono::seconds(120));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> theirs = Lines(r.out);

    // Sheets and cells, the task sheet's texts included at the end.
    std::vector<std::string> cells;
    // Keeps the header lines, the sheet lines and the cells of every sheet except index 3, the
    // task sheet; its cells are checked one by one below.
    for (const std::string& line : theirs)
        if (line.rfind("streams", 0) == 0 || line.rfind("biff", 0) == 0 || line.rfind("container", 0) == 0 ||
            line.rfind("sheet", 0) == 0 || (line.rfind("cell\t", 0) == 0 && line.rfind("cell\t3\t", 0) != 0))
            cells.push_back(line);
    std::vector<std::string> expected = Expected();
    // The file holds one sheet more than the workbook walk covers, the task sheet at index 3, so
    // the workbook must have exactly three sheets for the lists to match.
    expected.push_back("sheet\t3\t#LumoData#");
    EXPECT_EQ(snapshot::Join(cells), snapshot::Join(expected));

    // has looks for an exact line anywhere in the reader's output, in any order.
    auto has = [&](const std::string& line) { return std::find(theirs.begin(), theirs.end(), line) != theirs.end(); };
    // The task sheet's first task: its name, trigger code and menu text.
    EXPECT_TRUE(has("cell\t3\t4\t0\ttext\tMenu task\tGeneral"));
    EXPECT_TRUE(has("cell\t3\t4\t1\ttext\tm.\tGeneral"));
    EXPECT_TRUE(has("cell\t3\t4\t2\ttext\tRun it\tGeneral"));
    // Column widths and hidden flags, row heights and hidden flags.
    EXPECT_TRUE(has("column\t0\t3\t3000\t0"));
    EXPECT_TRUE(has("column\t0\t5\t2300\t1"));
    EXPECT_TRUE(has("column\t0\t6\t2300\t1"));
    EXPECT_TRUE(has("row\t0\t5\t500\t0"));
    EXPECT_TRUE(has("row\t0\t6\t255\t1"));
}

TEST_F(XlsPeersTest, GnumericComputesTheSameResults) {
    if (!Installed("/usr/bin/ssconvert")) GTEST_SKIP() << "gnumeric's ssconvert not installed";
    const std::string path = SaveSample();
    const WorkbookDoc& doc = *CurrentSession().document;
    for (int32_t i = 0; i < doc.sheets.size; ++i) {
        const Worksheet& s = *doc.sheets[i];
        // Each sheet is exported alone, after ssconvert recalculates, as raw tab-separated text
        // without quoting, into a file of its own.
        const std::string out = (device_.dir() / ("sheet" + std::to_string(i) + ".txt")).string();
        device::ChildResult r = device::RunChild(
            {"/usr/bin/ssconvert", "--recalc", "--export-type=Gnumeric_stf:stf_assistant",
             "--export-options=sheet=\"" + Utf16ToUtf8(s.name) + "\" format=raw separator=\"\t\" quote=never eol=unix",
             path, out},
            "", std::chrono::seconds(120));
        ASSERT_EQ(r.status, 0) << r.out;
        std::ifstream in(out);
        std::vector<std::vector<std::string>> grid;
        // Grid row r is the sheet's row r, split on tabs. Where a line is shorter than a cell's
        // column, that field is read as empty below.
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> fields;
            std::istringstream fs(line);
            for (std::string f; std::getline(fs, f, '\t');) fields.push_back(f);
            grid.push_back(fields);
        }
        int formulas = 0;
        for (int32_t row = 0; row < s.rows.size; ++row) {
            const RowRecord* rec = s.rows[row];
            if (!rec) continue;
            for (int c = rec->firstColumn; c < rec->cells.size; ++c) {
                const CellRecord& cell = rec->cells[c];
                if (cell.value.Type() != kValueFormula) continue;
                const CellValue& v = cell.value.Formula()->result;
                const std::string at =
                    Utf16ToUtf8(s.name) + " row " + std::to_string(row) + " col " + std::to_string(c);
                // A formula on a row past the export's last line fails this sheet instead of
                // reading out of range.
                ASSERT_LT(size_t(row), grid.size()) << at;
                const std::string theirs = size_t(c) < grid[row].size() ? grid[row][c] : "";
                ++formulas;
                if (v.Type() == kValueNumber || v.Type() == kValueDate) {
                    char* end = nullptr;
                    const double d = std::strtod(theirs.c_str(), &end);
                    EXPECT_TRUE(end && end != theirs.c_str() && *end == 0) << at << ": '" << theirs << "'";
                    // The whole field must parse as a number with nothing left over. The tolerance
                    // is relative with a floor of 1: for 5000 it is 5e-6, and for 0.25 it stays
                    // 1e-9.
                    EXPECT_NEAR(d, v.Number(), 1e-9 * std::max(1.0, std::abs(v.Number()))) << at;
                } else if (v.Type() == kValueText) {
                    EXPECT_EQ(theirs, Utf16ToUtf8(ValueText(v))) << at;
                } else if (v.Type() == kValueError) {
                    // Only the leading # is compared, not the error's spelling.
                    EXPECT_EQ(theirs.substr(0, 1), "#") << at;
                } else if (v.Type() == kValueBool) {
                    EXPECT_EQ(theirs, v.Bool() ? "TRUE" : "FALSE") << at;
                }
            }
        }
        // The first sheet must hold more than five formulas, so the comparison cannot pass with
        // nothing checked.
        if (i == 0) {
            EXPECT_GT(formulas, 5);
        }
    }
}

}  // namespace
