/*
 * Tests the BIFF writer. Each test builds a workbook in the current session, then saves it: either
 * through SaveXls into a memory stream, or through WorkbookSave to a file. It then splits the
 * bytes into records and checks the XF, ROW, FONT, PANE, FORMULA, LABEL and task-sheet records, or
 * reopens the saved file and compares. Stream clears any pending error before saving and expects
 * none afterwards, so every helper built on it fails a test whose save raises one. Substream cuts
 * the flat record list at BOF records: index 0 is the globals, and 1 onward are the sheets in
 * order.
 */
#include "fileio/xls/xlswrite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/bytecode.h"
#include "engine/model/fileutil.h"
#include "excel_book.h"
#include "fileio/native/native.h"
#include "fileio/streams/stream.h"
#include "fileio/xls/tasksheet.h"
#include "fileio/workbook_file.h"
#include "fileio_fixture.h"
#include "platform/base/endian.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/storage/storage.h"
#include "records_fixture.h"
#include "engine/model/session.h"

namespace {

// The record types the tests pick out of the stream by FileRecord::type.
constexpr uint16_t kBof = 0x809, kEof = 0x0A, kFont = 0x31, kXf = 0xE0, kBoundSheet = 0x85, kLabel = 0x204,
                   kRow = 0x208, kPane = 0x41, kFormula = 0x06, kString = 0x207;

class XlsWriteTest : public FileTest {
protected:
    // The BIFF stream SaveXls writes for the open workbook.
    std::string Stream() {
        MemoryStream stream;
        SaveContext context;
        context.stream = &stream;
        ClearAppError();
        SaveXls(*CurrentSession().document, context);
        EXPECT_EQ(AppErrorPending(), 0);
        // The bytes are copied into the string before MemoryStreamFree, because the result must
        // outlive the stream.
        std::string bytes(reinterpret_cast<const char*>(stream.Data()), stream.length);
        MemoryStreamFree(stream);
        return bytes;
    }
    std::vector<FileRecord> Records() { return SplitRecords(Stream()); }

    // The records of sheet substream n (0 = the globals).
    static std::vector<FileRecord> Substream(const std::vector<FileRecord>& all, int n) {
        std::vector<FileRecord> out;
        // at starts at -1 so the first BOF makes it 0. For BOF,X,EOF,BOF,Y,EOF and n=1, the result
        // is BOF,Y,EOF.
        int at = -1;
        for (const FileRecord& r : all) {
            if (r.type == kBof) ++at;
            if (at == n) out.push_back(r);
            // Breaking at this substream's EOF keeps out anything between it and the next BOF.
            if (at == n && r.type == kEof) break;
        }
        return out;
    }
    static std::vector<std::string> BoundSheetNames(const std::vector<FileRecord>& all) {
        std::vector<std::string> names;
        // The name length is byte 6 of the data and the name starts at byte 7, so "Sheet1" has 6
        // at byte 6 and fills bytes 7 to 12.
        for (const FileRecord& r : all)
            if (r.type == kBoundSheet) names.push_back(r.data.substr(7, uint8_t(r.data[6])));
        return names;
    }
    // Returns the word at data offset 4 of the first record of that type (the cell's XF; row and
    // column sit at 0 and 2), or -1 when there is none.
    static int XfOfFirstCell(const std::vector<FileRecord>& sheet, uint16_t type) {
        for (const FileRecord& r : sheet)
            if (r.type == type) return le::ReadU16(r.data.data() + 4);
        return -1;
    }
};

TEST_F(XlsWriteTest, ANewWorkbookGetsTheSixteenDefaultXfsAndStyleOneIsXfSixteen) {
    WorkbookDoc* doc = NewBook(1);
    const int bold = excelbook::MakeStyle(*doc, [](CellStyle& s) { s.w[2] = 1; });
    ASSERT_EQ(bold, 1);
    excelbook::Put(*doc->sheets[0], 0, 0, u"1", bold);
    excelbook::Put(*doc->sheets[0], 1, 0, u"2", 0);
    std::vector<FileRecord> all = Records();
    std::vector<FileRecord> globals = Substream(all, 0);
    // Sixteen default XFs come first, then one for style 1. The bold cell is expected to carry XF
    // 16 and the unstyled cell XF 0.
    ASSERT_EQ(CountRecords(globals, kXf), 16 + 1);
    const size_t first = FindRecord(globals, kXf);
    EXPECT_EQ(le::ReadU16(globals[first].data.data() + 4), 0xFFF5);       // a style XF
    EXPECT_EQ(le::ReadU16(globals[first + 15].data.data() + 4), 0x0001);  // the default cell XF
    EXPECT_EQ(le::ReadU16(globals[first + 16].data.data()), 1);           // style 1: its font
    std::vector<FileRecord> sheet = Substream(all, 1);
    // Put takes column then row, so the two records of this type found in order are the cells at
    // rows 0 and 1.
    size_t n = FindRecord(sheet, 0x203);
    ASSERT_NE(n, std::string::npos);
    EXPECT_EQ(le::ReadU16(sheet[n].data.data() + 4), 16);
    n = FindRecord(sheet, 0x203, n + 1);
    ASSERT_NE(n, std::string::npos);
    EXPECT_EQ(le::ReadU16(sheet[n].data.data() + 4), 0);
}

TEST_F(XlsWriteTest, AWorkbookWithExcelsStandardXfsKeepsItsStylesFromXfZero) {
    WorkbookDoc* doc = NewBook(1);
    // Nineteen styles follow style 0, making 20: styles 1 to 14 get 0xFFF5 in word 3 and styles 15
    // to 19 get 1. With these present, no sixteen defaults are prepended, so there are 20 XFs and
    // style 17 stays XF 17.
    for (int i = 1; i < 20; ++i) {
        CellStyle s = doc->styles[0];
        s.w[3] = i < 15 ? 0xFFF5 : 1;
        s.w[8] = 0;
        s.w[0] = uint16_t(i);  // distinct
        ArraySetAtGrow(doc->styles, doc->styles.size, s);
    }
    excelbook::Put(*doc->sheets[0], 0, 0, u"1", 17);
    std::vector<FileRecord> all = Records();
    std::vector<FileRecord> globals = Substream(all, 0);
    EXPECT_EQ(CountRecords(globals, kXf), 20);
    EXPECT_EQ(le::ReadU16(globals[FindRecord(globals, kXf)].data.data() + 4), 0xFFF5);
    EXPECT_EQ(XfOfFirstCell(Substream(all, 1), 0x203), 17);
}

TEST_F(XlsWriteTest, FormattedRowsAreWrittenOnlyNearTheValues) {
    WorkbookDoc* doc = NewBook(1);
    Worksheet& s = *doc->sheets[0];
    excelbook::Put(s, 0, 10, u"1");
    // Rows 210 and 510 get custom heights; only 210 is expected with value row 10, so a formatted
    // row 200 past the last value is kept and one 500 past is not.
    SheetSetRowHeight(s, 10 + 200, 400, true);
    SheetSetRowHeight(s, 10 + 500, 400, true);
    std::vector<FileRecord> sheet = Substream(Records(), 1);
    std::vector<int> rows;
    for (const FileRecord& r : sheet)
        if (r.type == kRow) rows.push_back(le::ReadU16(r.data.data()));
    EXPECT_EQ(rows, (std::vector<int>{10, 210}));
    // The row record says what the file says: 0x100 always, 0x80 with a style.
    const FileRecord& row = sheet[FindRecord(sheet, kRow)];
    // The word at data offset 12 holds the flags. Masking with 0x180 keeps 0x100 and 0x80, and row
    // 10 has no style, so only 0x100 remains.
    EXPECT_EQ(le::ReadU16(row.data.data() + 12) & 0x180, 0x100);
}

TEST_F(XlsWriteTest, TasksGoIntoALastTaskSheetInPiecesOf250) {
    WorkbookDoc* doc = NewBook(3);
    // A 600-character text is expected as pieces of 250, 250 and 100 in column 5, rows 4 to 6. The
    // name "Long" appears as 4 characters at row 4, column 0.
    AddTask(*doc->tasks, u"Long", std::u16string(600, u'q').c_str());
    std::vector<FileRecord> all = Records();
    EXPECT_EQ(BoundSheetNames(all), (std::vector<std::string>{"Sheet1", "Sheet2", "Sheet3", "#LumoData#"}));
    // The task sheet is substream 4, after the globals and three sheets.
    std::vector<FileRecord> tasks = Substream(all, 4);
    std::vector<std::string> cells;
    for (const FileRecord& r : tasks) {
        if (r.type != kLabel) continue;
        // The LABEL length is read at data offset 6; each entry reads "row,column length".
        const uint16_t n = le::ReadU16(r.data.data() + 6);
        cells.push_back(std::to_string(le::ReadU16(r.data.data())) + "," +
                        std::to_string(le::ReadU16(r.data.data() + 2)) + " " + std::to_string(n));
    }
    EXPECT_EQ(cells, (std::vector<std::string>{"0,0 60", "4,0 4", "4,1 2", "4,5 250", "5,5 250", "6,5 100"}));

    // A workbook whose tasks are all global has no task sheet.
    (*doc->tasks)[0].global = 1;
    // With its only task global, the book has no fourth bound sheet.
    EXPECT_EQ(BoundSheetNames(Records()).size(), 3u);
}

TEST_F(XlsWriteTest, SheetPositionsNameTheirBofRecords) {
    NewBook(2);
    const std::string bytes = Stream();
    std::vector<FileRecord> all = SplitRecords(bytes);
    int sheets = 0;
    for (const FileRecord& r : all) {
        if (r.type != kBoundSheet) continue;
        // A BOUNDSHEET's first four bytes are the stream offset of its sheet's BOF. at+6 skips the
        // 4-byte record header and the first data word to reach the second, which is expected to
        // be 0x10.
        const uint32_t at = le::ReadU32(r.data.data());
        ASSERT_LT(at + 6, bytes.size());
        EXPECT_EQ(le::ReadU16(bytes.data() + at), kBof);
        EXPECT_EQ(le::ReadU16(bytes.data() + at + 6), 0x10);
        ++sheets;
    }
    EXPECT_EQ(sheets, 2);
}

TEST_F(XlsWriteTest, TheFifthFontIsLeftOutAndFrozenPanesCountRowsAndColumns) {
    WorkbookDoc* doc = NewBook(1);
    ASSERT_EQ(doc->fonts.size, 6);
    Worksheet& s = *doc->sheets[0];
    s.rowsFrozen = 1;
    // Frozen rows 10 to 11 give a count of 2 (11-10+1) and 12 as the first row below them, which
    // are the second and third words of the expected PANE.
    s.firstFrozenRow = 10;
    s.lastFrozenRow = 11;
    std::vector<FileRecord> all = Records();
    EXPECT_EQ(CountRecords(Substream(all, 0), kFont), 5);
    std::vector<FileRecord> sheet = Substream(all, 1);
    const size_t pane = FindRecord(sheet, kPane);
    ASSERT_NE(pane, std::string::npos);
    EXPECT_EQ(sheet[pane].data, U16Bytes(0) + U16Bytes(2) + U16Bytes(12) + U16Bytes(0) + std::string("\x02\0", 2));
}

// A formula BIFF cannot express is written as its value (a formula of =#N/A
// would lose it on the next recalculation), and counted before the save.
TEST_F(XlsWriteTest, FormulasBiffCannotSayAreSavedAsTheirValues) {
    WorkbookDoc* doc = NewBook(1);
    Worksheet& s = *doc->sheets[0];
    excelbook::Put(s, 0, 0, u"=Upper(\"a\")");
    excelbook::Put(s, 1, 0, u"=A1");
    // Recalculation caches A1's text result "A", which is what the value written for B1 comes
    // from.
    RecalcAll(CurrentSession());
    // A reference to a deleted cell: BIFF5 has no token for it.
    CellRecord* cell = SheetGetCell(s, 1, 0);
    ASSERT_TRUE(cell && cell->value.Type() == kValueFormula);
    auto* program =
        static_cast<uint8_t*>(PoolItem(CurrentSession().formulaPool, int32_t(cell->value.Formula()->program)));
    ASSERT_EQ(CodeBlobCode(program)[0], kOpCell);
    // B1's program is patched in place so its first opcode is a deleted-cell reference, which
    // BIFF5 cannot express.
    CodeBlobCode(program)[0] = kOpDeletedCell;
    std::vector<FileRecord> sheet = Substream(Records(), 1);
    size_t f = FindRecord(sheet, kFormula);
    ASSERT_NE(f, std::string::npos);
    // A text result: the marker, then the text in a STRING record.
    EXPECT_EQ(le::ReadU16(sheet[f].data.data() + 12), 0xFFFF);
    EXPECT_EQ(sheet[f + 1].type, kString);
    EXPECT_EQ(sheet[f + 1].data, U16Bytes(1) + "A");
    // Only A1 stays a formula; B1 is written as a LABEL.
    EXPECT_EQ(FindRecord(sheet, kFormula, f + 1), std::string::npos);
    const size_t label = FindRecord(sheet, kLabel, f + 1);
    ASSERT_NE(label, std::string::npos);
    EXPECT_EQ(sheet[label].data.substr(0, 4), U16Bytes(0) + U16Bytes(1));  // row 1, column B
    EXPECT_EQ(sheet[label].data.substr(6), U16Bytes(1) + "A");
    EXPECT_EQ(XlsFormulasAsValues(*doc), 1);
}

// A cell that holds a value but no style of its own takes the style that
// applies to it (its row's, else its column's) instead of being left out.
TEST_F(XlsWriteTest, AValueWithoutAStyleOfItsOwnIsWrittenWithTheStyleThatApplies) {
    // The same check runs for both extensions; FileKindOfPath picks the format from each path.
    for (const char* file : {"\\own.xls", "\\own.pxl"}) {
        const std::u16string path = Utf8ToUtf16(file);
        NewBook(1);
        Worksheet& sheet = *CurrentSession().document->sheets[0];
        const int bold = excelbook::MakeStyle(*CurrentSession().document, [](CellStyle& st) { st.w[2] = 1; });
        // Style -1 leaves the cell at column 1, row 2 without a style of its own, while its row
        // gets the bold style.
        excelbook::Put(sheet, 1, 2, u"42", -1);
        SheetGetRow(sheet, 2)->style = int16_t(bold);
        WorkbookSave(*CurrentSession().document, path.c_str(), FileKindOfPath(path.c_str()));
        ASSERT_EQ(AppErrorPending(), 0) << file;
        ASSERT_TRUE(WorkbookOpen(path.c_str())) << file;
        const Worksheet& back = *CurrentSession().document->sheets[0];
        CellValue v;
        SheetCellResult(back, 1, 2, v);
        EXPECT_EQ(v.Type(), kValueNumber) << file;
        EXPECT_EQ(v.Number(), 42.0) << file;
        // After reopening, the cell's style must use font 1, the bold style's font.
        EXPECT_EQ(StyleFont(StyleAt(CurrentSession().document->styles, SheetCellStyle(back, 1, 2))), 1) << file;
    }
}

TEST_F(XlsWriteTest, RoundTripKeepsValuesFormulasStylesLayoutTasksAndProtection) {
    WorkbookDoc* doc = NewBook(0);
    excelbook::Build(*doc);
    const std::vector<std::string> before = excelbook::View(*doc);
    ASSERT_EQ(AppErrorPending(), 0);
    // These counts make sure the built book really has names and formulas before the comparison
    // means anything.
    ASSERT_EQ(excelbook::Count(before, "name "), 2);
    ASSERT_EQ(excelbook::Count(before, "formula "), 10);
    WorkbookSave(*doc, u"\\book.xls", kFileXls);
    ASSERT_EQ(AppErrorPending(), 0);
    ASSERT_TRUE(WorkbookOpen(u"\\book.xls")) << AppErrorPending();
    EXPECT_EQ(snapshot::Join(excelbook::View(*CurrentSession().document)), snapshot::Join(before));
    // The tasks came from a file: they run only with the user's consent.
    for (int32_t i = 0; i < CurrentSession().document->tasks->size; ++i)
        EXPECT_EQ((*CurrentSession().document->tasks)[i].origin, kTaskFromFile);
}

TEST_F(XlsWriteTest, TheCompoundFileHoldsOneStreamNamedBook) {
    NewBook(1);
    WorkbookSave(*CurrentSession().document, u"\\one.xls", kFileXls);
    ASSERT_EQ(AppErrorPending(), 0);
    IStorage* storage = nullptr;
    // The compound file must have no "Workbook" stream and must open a "Book" stream.
    ASSERT_EQ(StgOpenStorage(u"\\one.xls", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage), S_OK);
    IStream* stream = nullptr;
    EXPECT_EQ(storage->OpenStream(u"Workbook", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream),
              STG_E_FILENOTFOUND);
    ASSERT_EQ(storage->OpenStream(u"Book", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream), S_OK);
    stream->Release();
    storage->Release();
}

TEST_F(XlsWriteTest, AFailedSaveKeepsTheOldFileAndLeavesNothingElse) {
    NewBook(1);
    WriteBytes(u"\\keep.xls", "old bytes");
    // Every write fails with the given code. A full disk must map to kErrDiskFull and any other
    // write failure to kErrFileWrite.
    for (DWORD failure : {DWORD(ERROR_WRITE_FAULT), DWORD(ERROR_DISK_FULL)}) {
        files::SetWriteHook([&](HANDLE, DWORD) { return failure; });
        ClearAppError();
        WorkbookSave(*CurrentSession().document, u"\\keep.xls", kFileXls);
        // The hook is cleared right after the save so that later saves in this test are not
        // failed.
        files::SetWriteHook({});
        EXPECT_EQ(AppErrorPending(), failure == ERROR_DISK_FULL ? kErrDiskFull : kErrFileWrite);
        EXPECT_EQ(ReadBytes(u"\\keep.xls"), "old bytes");
        WIN32_FIND_DATAW found;
        // Any temporary would match "keep.xls.~*"; none may remain after the failed save.
        EXPECT_EQ(FindFirstFileW(u"\\keep.xls.~*", &found), INVALID_HANDLE_VALUE) << "no temporary stays";
    }
    // No folder is made for an Excel file.
    ClearAppError();
    // The folder does not exist, and the save must fail with kErrFileOpen instead of creating it.
    WorkbookSave(*CurrentSession().document, u"\\missing\\x.xls", kFileXls);
    EXPECT_EQ(AppErrorPending(), kErrFileOpen);
    ClearAppError();
}

}  // namespace
