#include <map>
#include <vector>

#include "engine/model/bytecode.h"
#include "engine/formula/cmdstream.h"
#include "engine/formula/functable.h"
#include "platform/base/endian.h"
#include "sheet_fixture.h"

using CommandRecordTest = SheetTest;

namespace {

// Call records of a program by id, and the op-4 operands in order.
struct Walk {
    std::map<int, int> calls;
    std::vector<int> smalls;
    std::vector<CellValue> values;
};

Walk WalkProgram(const uint8_t* blob) {
    Walk w;
    const uint8_t* code = CodeBlobCode(blob);
    ForEachToken(code, CodeBlobLength(blob), [&](uint32_t pos, uint8_t op) {
        if (op == kOpCall) ++w.calls[le::ReadU16(code + pos + 1)];
        if (op == kOpSmallInt) w.smalls.push_back(le::ReadU16(code + pos + 1));
        if (op == kOpValue) {
            CellValue v;
            v.Read(code + pos + 1);
            w.values.push_back(v);
        }
        return true;
    });
    return w;
}

}  // namespace

TEST_F(CommandRecordTest, SelectionRecordRestoresSheetAndRange) {
    WorkbookSetActiveSheet(*doc, doc->sheets[2]);
    CommandStream s;
    CellRange r{4, 1, 9, 3};
    WriteSelectionRecord(s, &r);
    uint8_t* blob = FinishCommandStream(s);
    Walk w = WalkProgram(blob);
    EXPECT_EQ(w.smalls, (std::vector<int>{2, 1, 3, 4, 9}));
    EXPECT_EQ(w.calls[kCmdSelectSheet], 1);
    EXPECT_EQ(w.calls[kCmdSelectRange], 1);
    FreeCodeBlob(blob);
}

TEST_F(CommandRecordTest, SnapshotOfCellsWritesNoColumnRecords) {
    PutNumber(1, 1, 5);
    PutText(2, 2, u"x");
    PutFormula(*sheet, 1, 3, 7);
    PutNumber(9, 9, 1);  // outside the selection
    SheetGetRow(*sheet, 2)->height = 300;
    sheet->selection.range = CellRange{0, 0, 5, 3};
    CommandStream s;
    WriteSelectionSnapshot(s);
    uint8_t* blob = FinishCommandStream(s);
    ASSERT_NE(blob, nullptr);
    Walk w = WalkProgram(blob);
    EXPECT_EQ(w.calls[kCmdClearSelection], 1);
    EXPECT_EQ(w.calls[kCmdRowRecord], 3);  // rows 1, 2 and 3 have records
    EXPECT_EQ(w.calls[kCmdColumnRecord], 0);
    EXPECT_EQ(w.calls[kCmdSetCell], 3);
    ASSERT_EQ(w.values.size(), 3u);
    // After the selection (5) and the row records (3 x 4): column, row, style of each cell.
    ASSERT_EQ(w.smalls.size(), 5u + 12 + 9);
    EXPECT_EQ(std::vector<int>(w.smalls.begin() + 17, w.smalls.end()),
              (std::vector<int>{1, 1, 0xFFFF, 2, 2, 0xFFFF, 1, 3, 0xFFFF}));
    // The formula's copy has a record of its own.
    ASSERT_EQ(w.values[2].Type(), kValueFormula);
    EXPECT_NE(w.values[2].Formula(), SheetGetCell(*sheet, 1, 3)->value.Formula());
    FreeCodeBlob(blob);  // releases the copies: the text's reference and the record
}

TEST_F(CommandRecordTest, SnapshotOfWholeColumnsStopsAtTheLastColumnInfo) {
    ColumnInfo info;
    info.width = 3000;
    SetColumnsInfo(sheet->columns, 2, 2, info);  // the table now holds columns 0..2
    sheet->selection.range = CellRange{0, 1, kLastRow, 6};
    CommandStream s;
    WriteSelectionSnapshot(s);
    uint8_t* blob = FinishCommandStream(s);
    Walk w = WalkProgram(blob);
    EXPECT_EQ(w.calls[kCmdColumnRecord], sheet->columns.columns.size - 1);
    FreeCodeBlob(blob);
}
