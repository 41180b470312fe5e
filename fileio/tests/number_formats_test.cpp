// Number formats of other programs' files: each shows as its code says, and
// every writer gives the code back as it came; the 1904 date system is kept.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/session.h"
#include "engine/model/sheet.h"
#include "engine/model/style.h"
#include "engine/model/workbook.h"
#include "engine/text/formatcode.h"
#include "engine/text/valuetext.h"
#include "fileio/fileformats.h"
#include "fileio/tests/fileio_fixture.h"
#include "fileio/tests/xlsx_package.h"
#include "fileio/workbook_file.h"
#include "platform/base/text.h"
#include "platform/kernel/testing_child.h"

namespace {

// A code the format fields cannot say, a value in it and what that shows.
struct FormatCase {
    const char* code;  // as the XML attribute holds it
    // The same code after XML unescaping, with &quot; turned into a plain quote: what CodeOf must
    // return and what openpyxl must report.
    const char16_t* text;
    double value;
    // What SheetCellText gives for value. [h]:mm:ss counts elapsed hours, so 1.75 days shows as
    // 42:00:00, and the trailing comma of #,##0, divides by a thousand, so 1234.5678 shows as 1K.
    const char16_t* shown;
};
// Case i gets custom format id 164 + i, the first id the xlsx format leaves to a workbook's own
// codes, and its value goes to cell A(i+1).
const FormatCase kCases[] = {
    {"0.00E+00", u"0.00E+00", 1234.5678, u"1.23E+03"},
    {"# ?/?", u"# ?/?", 1.5, u"1 1/2"},
    {"0000", u"0000", 42, u"0042"},
    {"[h]:mm:ss", u"[h]:mm:ss", 1.75, u"42:00:00"},
    {"#,##0,&quot;K&quot;", u"#,##0,\"K\"", 1234.5678, u"1K"},
    {"#,##0;[Red]\\-#,##0", u"#,##0;[Red]\\-#,##0", -1234, u"-1,234"},
    {"0.0;[Blue]\\(0.0\\);&quot;zero&quot;", u"0.0;[Blue]\\(0.0\\);\"zero\"", 0, u"zero"},
};
// Sets the numFmts count and the number of rows ExpectCases reads. Plus one, it is the style index
// of the first built-in-format cell.
constexpr int kCaseCount = int(std::size(kCases));

// Builds the test package and writes it into the device directory. The static readers look only at
// the current session's first sheet.
class NumberFormatsTest : public FileTest {
protected:
    // A package of one sheet: column A holds each case's value in its format.
    static XlsxBook CasesBook() {
        XlsxBook book;
        // xfs starts with the default style at index 0, so case i's style lands at index i + 1,
        // the s attribute its cell uses.
        std::string formats, xfs = "<xf numFmtId=\"0\"/>", rows;
        for (int i = 0; i < kCaseCount; ++i) {
            const std::string id = std::to_string(164 + i);
            formats += "<numFmt numFmtId=\"" + id + "\" formatCode=\"" + kCases[i].code + "\"/>";
            xfs += "<xf numFmtId=\"" + id + "\" applyNumberFormat=\"1\"/>";
            // std::to_string writes the double with six decimals, for example 1234.567800, which
            // parses back to the same value.
            rows += "<row r=\"" + std::to_string(i + 1) + "\"><c r=\"A" + std::to_string(i + 1) + "\" s=\"" +
                    std::to_string(i + 1) + "\"><v>" + std::to_string(kCases[i].value) + "</v></c></row>";
        }
        // Excel's own scientific and elapsed-time formats, used without a
        // definition of their own.
        xfs += "<xf numFmtId=\"11\" applyNumberFormat=\"1\"/><xf numFmtId=\"46\" applyNumberFormat=\"1\"/>";
        // Row 20 uses the two styles just added, at indexes kCaseCount + 1 and kCaseCount + 2.
        // Shown and CodeOf count rows from zero, so it is read back as row 19.
        rows += "<row r=\"20\"><c r=\"A20\" s=\"" + std::to_string(kCaseCount + 1) +
                "\"><v>0.000123</v></c><c r=\"B20\" s=\"" + std::to_string(kCaseCount + 2) + "\"><v>2.5</v></c></row>";
        // The cellXfs count is kCaseCount + 3: the default style, one per case and the two
        // built-in ones.
        book.styles = "<numFmts count=\"" + std::to_string(kCaseCount) + "\">" + formats +
                      "</numFmts><fonts count=\"1\"><font/></fonts><cellXfs count=\"" + std::to_string(kCaseCount + 3) +
                      "\">" + xfs + "</cellXfs>";
        book.sheets = {{"Formats", "<sheetData>" + rows + "</sheetData>"}};
        return book;
    }
    void Put(const XlsxBook& book, const char* name) {
        // The zipped parts go into the device directory, where the tests open the file by a
        // backslash and the same name.
        const std::vector<uint8_t> bytes = book.Zip();
        std::ofstream(device_.dir() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Column and row are zero-based. The text is what the sheet displays through the cell's number
    // format.
    static std::u16string Shown(int column, int row) {
        WCHAR out[kCellTextMax];
        SheetCellText(*CurrentSession().document->sheets[0], column, row, out);
        return out;
    }
    static std::u16string CodeOf(int column, int row) {
        const WorkbookDoc& doc = *CurrentSession().document;
        CellValue v;
        int style = 0;
        SheetCellResultAndStyle(*doc.sheets[0], column, row, v, style);
        const int format = StyleNumberFormat(StyleAt(doc.styles, style));
        // The cell's style gives a number format index. An index outside the workbook's table
        // yields an empty string, so a lost format fails the comparison instead of indexing past
        // the table.
        return doc.numberFormats.InRange(format) ? NumberFormatToCode(doc.numberFormats[format]) : u"";
    }
    // Each case shows and keeps its code in the open workbook.
    static void ExpectCases() {
        for (int i = 0; i < kCaseCount; ++i) {
            EXPECT_EQ(Shown(0, i), kCases[i].shown) << kCases[i].code;
            EXPECT_EQ(CodeOf(0, i), kCases[i].text) << kCases[i].code;
        }
        // No definition of ids 11 and 46 was written, so the reader must supply the built-in
        // codes: 0.000123 becomes 1.23E-04, and 2.5 days becomes 60 elapsed hours.
        EXPECT_EQ(Shown(0, 19), u"1.23E-04");
        EXPECT_EQ(Shown(1, 19), u"60:00:00");
        EXPECT_EQ(CodeOf(0, 19), u"0.00E+00");
        EXPECT_EQ(CodeOf(1, 19), u"[h]:mm:ss");
    }
};

TEST_F(NumberFormatsTest, CodesShowAsTheySayAndEveryWriterKeepsThem) {
    Put(CasesBook(), "formats.xlsx");
    OpenNotes notes;
    ASSERT_TRUE(WorkbookOpen(u"\\formats.xlsx", &notes)) << AppErrorPending();
    // Zero means the display understood every code, the built-in ones included.
    EXPECT_EQ(notes.excel.formatsShownAsGeneral, 0);
    ExpectCases();
    for (const char16_t* path : {u"\\formats-out.xlsx", u"\\formats-out.xls", u"\\formats-out.lu"}) {
        SCOPED_TRACE(Utf16ToUtf8(path));
        // Each pass reopens the source first, so every writer saves the workbook as read from xlsx
        // and not the previous pass's output.
        ASSERT_TRUE(WorkbookOpen(u"\\formats.xlsx")) << AppErrorPending();
        ASSERT_TRUE(WorkbookSave(*CurrentSession().document, path, FileKindOfPath(path))) << AppErrorPending();
        ASSERT_TRUE(WorkbookOpen(path)) << AppErrorPending();
        ExpectCases();
    }
}

// openpyxl reads the codes of our .xlsx as the source file had them.
TEST_F(NumberFormatsTest, OpenpyxlReadsTheCodesWeSaved) {
    // A python3 without openpyxl skips the test instead of failing it.
    if (device::RunChild({"/usr/bin/python3", "-c", "import openpyxl"}, "", std::chrono::seconds(60)).status != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    Put(CasesBook(), "formats.xlsx");
    ASSERT_TRUE(WorkbookOpen(u"\\formats.xlsx")) << AppErrorPending();
    ASSERT_TRUE(WorkbookSave(*CurrentSession().document, u"\\peer.xlsx", kFileXlsx));
    // Prints the number_format of A1 to A7, then A20 and B20, one per line, in the order expected
    // is built.
    const char* script =
        "import sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
        "for r in list(range(1, 8)) + [20]:\n"
        "    sys.stdout.write(ws.cell(r, 1).number_format + '\\n')\n"
        "sys.stdout.write(ws.cell(20, 2).number_format + '\\n')\n";
    device::ChildResult theirs = device::RunChild(
        {"/usr/bin/python3", "-c", script, (device_.dir() / "peer.xlsx").string()}, "", std::chrono::seconds(60));
    ASSERT_EQ(theirs.status, 0) << theirs.out;
    std::string expected;
    for (const FormatCase& c : kCases) expected += Utf16ToUtf8(c.text) + "\n";
    // The built-in ids 11 and 46 must come out as the codes the reader showed for them.
    expected += "0.00E+00\n[h]:mm:ss\n";
    EXPECT_EQ(theirs.out, expected);
}

// A file of many formats, each given twice under two ids: each is kept once
// (the reading looks formats up by hash, not along the workbook's list).
TEST_F(NumberFormatsTest, ManyFormatsAreEachKeptOnce) {
    constexpr int kFormats = 8000;
    // Each code is 0.00 followed by a quoted literal, so code(i) shows 1.5 as 1.50 u<i>. Ids run
    // from 164 to 164 + 15999, and the second copy starts at 164 + kFormats.
    auto code = [](int i) { return "0.00&quot; u" + std::to_string(i) + "&quot;"; };
    std::string formats;
    for (int copy = 0; copy < 2; ++copy)
        for (int i = 0; i < kFormats; ++i)
            formats += "<numFmt numFmtId=\"" + std::to_string(164 + copy * kFormats + i) + "\" formatCode=\"" +
                       code(i) + "\"/>";
    // Cells in the first and the last format, each under both its ids.
    const int ids[] = {164, 164 + kFormats, 164 + kFormats - 1, 164 + 2 * kFormats - 1};
    // Style k + 1 uses ids[k], and the cell in column A + k points at it.
    std::string xfs = "<xf numFmtId=\"0\"/>", cells;
    for (int k = 0; k < 4; ++k) {
        xfs += "<xf numFmtId=\"" + std::to_string(ids[k]) + "\" applyNumberFormat=\"1\"/>";
        cells += "<c r=\"" + std::string(1, char('A' + k)) + "1\" s=\"" + std::to_string(k + 1) + "\"><v>1.5</v></c>";
    }
    XlsxBook book;
    book.styles = "<numFmts count=\"" + std::to_string(2 * kFormats) + "\">" + formats +
                  "</numFmts><fonts count=\"1\"><font/></fonts><cellXfs count=\"5\">" + xfs + "</cellXfs>";
    book.sheets = {{"Formats", "<sheetData><row r=\"1\">" + cells + "</row></sheetData>"}};
    Put(book, "many.xlsx");
    ASSERT_TRUE(WorkbookOpen(u"\\many.xlsx")) << AppErrorPending();
    // The 16000 definitions must leave only kFormats entries after the built-in ones, one per
    // distinct code.
    EXPECT_EQ(CurrentSession().document->numberFormats.size, kLastBuiltInFormat + 1 + kFormats);
    const std::u16string last = u" u" + Utf8ToUtf16(std::to_string(kFormats - 1));
    // Columns A and B use the first code under its two ids and show 1.50 u0. Columns C and D use
    // the last code, u7999.
    const std::u16string shown[] = {u"1.50 u0", u"1.50 u0", u"1.50" + last, u"1.50" + last};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Shown(k, 0), shown[k]) << ids[k];
}

// A code the display cannot show is shown in General, counted on opening,
// and written back all the same.
TEST_F(NumberFormatsTest, WhatCannotBeShownIsToldAndKept) {
    XlsxBook book;
    book.styles =
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"[DBNum1]0.0\"/></numFmts>"
        "<fonts count=\"1\"><font/></fonts><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs>";
    book.sheets = {{"S", "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>2.25</v></c></row></sheetData>"}};
    Put(book, "odd.xlsx");
    OpenNotes notes;
    ASSERT_TRUE(WorkbookOpen(u"\\odd.xlsx", &notes)) << AppErrorPending();
    // The [DBNum1] code is the only custom format, and it is counted as shown in General.
    EXPECT_EQ(notes.excel.formatsShownAsGeneral, 1);
    // In General, 2.25 displays as itself; the stored code plays no part in what is shown.
    EXPECT_EQ(Shown(0, 0), u"2.25");
    ASSERT_TRUE(WorkbookSave(*CurrentSession().document, u"\\odd.lu", kFileNative));
    ASSERT_TRUE(WorkbookOpen(u"\\odd.lu")) << AppErrorPending();
    // The native file keeps the code even though the display could not use it.
    EXPECT_EQ(CodeOf(0, 0), u"[DBNum1]0.0");
}

// A workbook of the 1904 date system gives every file its system back, with
// its dates where they were.
TEST_F(NumberFormatsTest, The1904DateSystemIsKept) {
    XlsxBook book;
    // date1904 in workbookPr selects the 1904 date system for the whole workbook.
    book.workbookExtra = "<workbookPr date1904=\"1\"/>";
    book.styles =
        "<fonts count=\"1\"><font/></fonts><cellXfs count=\"2\"><xf numFmtId=\"0\"/>"
        "<xf numFmtId=\"14\" applyNumberFormat=\"1\"/></cellXfs>";
    book.sheets = {{"S",
                    "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>45000</v></c>"
                    "<c r=\"B1\"><v>45000</v></c></row></sheetData>"}};
    Put(book, "1904.xlsx");
    ASSERT_TRUE(WorkbookOpen(u"\\1904.xlsx")) << AppErrorPending();
    // A1 carries built-in date format 14 and must read as a date numbered 45000 + k1904DateOffset.
    // B1 has no format and must stay exactly 45000, so only dates are shifted.
    auto expect = [](const char* where) {
        const WorkbookDoc& doc = *CurrentSession().document;
        EXPECT_TRUE(doc.date1904) << where;
        CellValue date, number;
        int style = 0;
        SheetCellResultAndStyle(*doc.sheets[0], 0, 0, date, style);
        SheetCellResultAndStyle(*doc.sheets[0], 1, 0, number, style);
        EXPECT_EQ(date.Type(), kValueDate) << where;
        EXPECT_EQ(date.Number(), 45000 + k1904DateOffset) << where;
        EXPECT_EQ(number.Number(), 45000) << where;
    };
    expect("read");
    // Every writer must record the system, so reading back applies the same shift and returns the
    // same numbers.
    for (const char16_t* path : {u"\\1904-out.xlsx", u"\\1904-out.xls", u"\\1904-out.lu"}) {
        ASSERT_TRUE(WorkbookOpen(u"\\1904.xlsx")) << AppErrorPending();
        ASSERT_TRUE(WorkbookSave(*CurrentSession().document, path, FileKindOfPath(path))) << AppErrorPending();
        ASSERT_TRUE(WorkbookOpen(path)) << AppErrorPending();
        expect(Utf16ToUtf8(path).c_str());
    }
    if (device::RunChild({"/usr/bin/python3", "-c", "import openpyxl"}, "", std::chrono::seconds(60)).status != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    // Reads the xlsx writer's output: the epoch year must be 1904, A1 must be the date 45000 days
    // after that epoch, and B1 must stay a plain number.
    const char* script =
        "import sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "print(wb.epoch.year, wb.worksheets[0]['A1'].value.date(), wb.worksheets[0]['B1'].value)\n";
    device::ChildResult theirs = device::RunChild(
        {"/usr/bin/python3", "-c", script, (device_.dir() / "1904-out.xlsx").string()}, "", std::chrono::seconds(60));
    ASSERT_EQ(theirs.status, 0) << theirs.out;
    EXPECT_EQ(theirs.out, "1904 2027-03-16 45000\n");
}

}  // namespace
