// .xlsx between us and Gnumeric, whose ssconvert is an independent writer and
// reader of the format: it reads our file to the values we hold, and we read
// the file it writes to the same values. Skipped where ssconvert is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/session.h"
#include "engine/model/workbook.h"
#include "fileio/fileformats.h"
#include "fileio/tests/excel_book.h"
#include "fileio/tests/fileio_fixture.h"
#include "fileio/workbook_file.h"
#include "platform/base/text.h"
#include "platform/kernel/testing_child.h"

namespace {

constexpr char kSsconvert[] = "/usr/bin/ssconvert";

// One line per cell that holds something: sheet, row, column and the value
// (a formula's result), numbers with 15 significant digits.
std::vector<std::string> Values(const WorkbookDoc& doc) {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < doc.sheets.size; ++i) {
        const Worksheet& s = *doc.sheets[i];
        for (int32_t row = 0; row < s.rows.size; ++row) {
            const RowRecord* rec = s.rows[row];
            if (!rec) continue;
            for (int c = rec->firstColumn; c < rec->cells.size; ++c) {
                const CellValue* v = &rec->cells[c].value;
                if (v->Type() == kValueFormula) v = &v->Formula()->result;
                std::string text;
                switch (v->Type()) {
                    case kValueNumber:
                    case kValueDate: {
                        char buf[40];
                        std::snprintf(buf, sizeof buf, "%.15g", v->Number());
                        text = buf;
                        break;
                    }
                    case kValueText: text = "'" + Utf16ToUtf8(ValueText(*v)); break;
                    case kValueBool: text = v->Bool() ? "TRUE" : "FALSE"; break;
                    case kValueError: text = "#"; break;
                    default: continue;
                }
                lines.push_back(Utf16ToUtf8(s.name) + "!" + std::to_string(row) + "," + std::to_string(c) + " " + text);
            }
        }
    }
    return lines;
}

class XlsxGnumericTest : public FileTest {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kSsconvert)) GTEST_SKIP() << "gnumeric's ssconvert is not installed";
        FileTest::SetUp();
    }

    // Our workbook covering the model's features, saved as .xlsx; its values.
    std::vector<std::string> SaveOurs(const char16_t* name) {
        WorkbookDoc* doc = NewBook(0);
        excelbook::Build(*doc);
        EXPECT_TRUE(WorkbookSave(*doc, name, kFileXlsx));
        EXPECT_EQ(AppErrorPending(), 0);
        return Values(*doc);
    }

    std::string Host(const char* name) { return (device_.dir() / name).string(); }
};

// ssconvert reads our .xlsx, recalculates it and prints each sheet's values
// raw: every value we hold is there.
TEST_F(XlsxGnumericTest, GnumericReadsOurFileToTheSameValues) {
    const std::vector<std::string> ours = SaveOurs(u"\\ours.xlsx");
    ASSERT_GT(ours.size(), 10u);
    const WorkbookDoc& doc = *CurrentSession().document;
    std::vector<std::string> theirs;
    for (int32_t i = 0; i < doc.sheets.size; ++i) {
        const std::string sheet = Utf16ToUtf8(doc.sheets[i]->name);
        const std::string out = Host(("sheet" + std::to_string(i) + ".txt").c_str());
        device::ChildResult r = device::RunChild(
            {kSsconvert, "--recalc", "--export-type=Gnumeric_stf:stf_assistant",
             "--export-options=sheet=\"" + sheet + "\" format=raw separator=\"\t\" quote=never eol=unix",
             Host("ours.xlsx"), out},
            "", std::chrono::seconds(120));
        ASSERT_EQ(r.status, 0) << r.out;
        // The export starts at the sheet's first used row and column.
        const Worksheet& ws = *doc.sheets[i];
        int firstRow = -1, firstCol = kLastColumn;
        for (int32_t row = 0; row < ws.rows.size; ++row)
            if (const RowRecord* rec = ws.rows[row]; rec && rec->firstColumn < rec->cells.size) {
                if (firstRow < 0) firstRow = row;
                firstCol = std::min<int>(firstCol, rec->firstColumn);
            }
        std::ifstream in(out);
        int row = std::max(firstRow, 0);
        for (std::string line; std::getline(in, line); ++row) {
            std::istringstream fields(line);
            int col = firstCol;
            for (std::string f; std::getline(fields, f, '\t'); ++col) {
                if (f.empty()) continue;
                char* end = nullptr;
                const double d = std::strtod(f.c_str(), &end);
                std::string text;
                if (f[0] == '#') {
                    text = "#";
                } else if (f == "TRUE" || f == "FALSE") {
                    text = f;
                } else if (end && *end == 0 && std::isfinite(d)) {
                    char buf[40];
                    std::snprintf(buf, sizeof buf, "%.15g", d);
                    text = buf;
                } else {
                    text = "'" + f;
                }
                theirs.push_back(sheet + "!" + std::to_string(row) + "," + std::to_string(col) + " " + text);
            }
        }
    }
    // A text that reads as a number prints as one: compare what remains.
    for (std::string& line : theirs)
        if (std::find(ours.begin(), ours.end(), line) == ours.end()) {
            const size_t space = line.find(' ');
            const std::string asText = line.substr(0, space + 1) + "'" + line.substr(space + 1);
            if (std::find(ours.begin(), ours.end(), asText) != ours.end()) line = asText;
        }
    std::vector<std::string> sortedOurs = ours, sortedTheirs = theirs;
    std::sort(sortedOurs.begin(), sortedOurs.end());
    std::sort(sortedTheirs.begin(), sortedTheirs.end());
    EXPECT_EQ(snapshot::Join(sortedTheirs), snapshot::Join(sortedOurs));
}

// The .xlsx that ssconvert writes from ours opens here, recalculated, to the
// values we saved.
TEST_F(XlsxGnumericTest, WeReadGnumericsFileToTheSameValues) {
    std::vector<std::string> ours = SaveOurs(u"\\ours.xlsx");
    device::ChildResult r =
        device::RunChild({kSsconvert, "--export-type=Gnumeric_Excel:xlsx2", Host("ours.xlsx"), Host("theirs.xlsx")}, "",
                         std::chrono::seconds(120));
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(WorkbookOpen(u"\\theirs.xlsx")) << AppErrorPending();
    RecalcAll(CurrentSession());
    std::vector<std::string> theirs = Values(*CurrentSession().document);
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(snapshot::Join(theirs), snapshot::Join(ours));
}

}  // namespace
