// Rewriting references when rows and columns are inserted or deleted and
// when a block of cells moves.
#include <string>

#include "command_fixture.h"
#include "engine/formula/functable.h"
#include "engine/edit/fill.h"
#include "engine/edit/refadjust.h"
#include "engine/model/session.h"

namespace {

// Adds nothing to CommandTest; each test relies on the workbook and selection helpers that fixture
// provides.
class RefAdjustTest : public CommandTest {};

// One insert or delete to check. movedTo differs from cell when the formula's own row or column
// shifts: deleting rows 1 to 2 carries a formula typed in B10 up to B8.
struct ShiftCase {
    const char* name;
    const char* cell;  // where the formula is typed
    const char16_t* formula;
    bool insert;
    bool columns;
    // Example: inserting columns 1 to 1 puts a new column where B was, so a reference to C1
    // becomes D1 and $D$2 becomes $E$2, while A1 stays in place.
    int first, last;      // rows (1-based) or columns (0-based)
    const char* movedTo;  // where the formula is afterwards
    const char16_t* expect;
};

// A reference into the deleted rows turns into !!Ref. A range that loses a row inside it shrinks
// instead, so A1:A10 becomes A1:A9. A reference pushed past the last row also becomes !!Ref, and
// so does one inside a deleted stretch that reaches far below it.
TEST_F(RefAdjustTest, InsertAndDeleteRewriteReferences) {
    const ShiftCase cases[] = {
        {"insert above the reference", "B1", u"=A5", true, false, 3, 4, "B1", u"=A7"},
        {"insert below the reference", "B1", u"=A5", true, false, 6, 7, "B1", u"=A5"},
        {"delete the referenced row", "B1", u"=A5", false, false, 4, 6, "B1", u"=!!Ref"},
        {"delete above both", "B10", u"=A5", false, false, 1, 2, "B8", u"=A3"},
        {"delete inside a range", "B20", u"=Sum(A1:A10)", false, false, 5, 5, "B19", u"=Sum(A1:A9)"},
        {"absolute reference", "B1", u"=$A$5", true, false, 3, 4, "B1", u"=$A$7"},
        {"formula moves, reference stays", "B10", u"=A2", true, false, 5, 6, "B12", u"=A2"},
        {"insert columns", "A1", u"=C1+$D$2", true, true, 1, 1, "A1", u"=D1+$E$2"},
        {"delete columns", "E1", u"=A1+C1", false, true, 1, 2, "C1", u"=A1+!!Ref"},
        {"pushed off the sheet", "A1", u"=B16384", true, false, 2, 2, "A1", u"=!!Ref"},
        {"deleted beyond the moved block", "A1", u"=A15000", false, false, 10000, 16000, "A1", u"=!!Ref"},
    };
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for every case, so rows or columns shifted in one case cannot move the cells of
        // the next.
        FreshWorkbook(3);
        Put(c.cell, c.formula);
        if (c.columns) SelectColumns(c.first, c.last);
        else SelectRows(c.first, c.last);
        if (c.insert) InsertRowsOrColumns(*ActiveSheet(), c.columns);
        else DeleteRowsOrColumns(*ActiveSheet(), c.columns);
        // Both sides are converted to UTF-8 so that a mismatch prints as readable text.
        EXPECT_EQ(Utf16ToUtf8(FormulaAt(c.movedTo)), Utf16ToUtf8(c.expect));
    }
}

// The formulas sit on another sheet while rows are inserted on the active sheet. Only the explicit
// Sheet1 reference follows the move. A bare A5 means the formula's own sheet, and the sheet range
// is left as written.
TEST_F(RefAdjustTest, OtherSheetsAndSheetRanges) {
    Worksheet* other = doc->sheets[1];
    Put("A1", u"=Sheet1!A5", other);
    Put("A2", u"=A5", other);
    Put("A3", u"=Sheet1:Sheet3!A5", other);
    SelectRows(3, 4);
    InsertRowsOrColumns(*ActiveSheet(), false);
    EXPECT_EQ(FormulaAt("A1", other), u"=Sheet1!A7");
    EXPECT_EQ(FormulaAt("A2", other), u"=A5");
    EXPECT_EQ(FormulaAt("A3", other), u"=Sheet1:Sheet3!A5");
}

// After the fill, B1 to B4 hold =A2 to =A5, each pointing one row down. Inserting rows 3 to 4
// moves B3 and B4 to B5 and B6, which keep the one-row offset. B2 stays in place, but its target
// A3 moves to A5, giving it a three-row offset that the shared program cannot express.
TEST_F(RefAdjustTest, SharedProgramIsUnsharedWhenOneCopyChanges) {
    Put("B1", u"=A2");
    SelectCells(1, 0, 1, 3);
    FillSelection(*ActiveSheet(), true, false);  // B2..B4 share B1's program
    auto program = [&](const char* cell) {
        int column, row;
        ParseA1(cell, column, row);
        return SheetGetCell(*sheet, column, row)->value.Formula()->program;
    };
    // This precondition must hold, or the unsharing checks below prove nothing.
    ASSERT_EQ(program("B1"), program("B4"));
    // Only B2 stays put with its reference in the rows that move.
    SelectRows(3, 4);
    InsertRowsOrColumns(*ActiveSheet(), false);
    EXPECT_EQ(FormulaAt("B1"), u"=A2");
    EXPECT_EQ(FormulaAt("B2"), u"=A5");
    EXPECT_EQ(FormulaAt("B5"), u"=A6");
    EXPECT_EQ(FormulaAt("B6"), u"=A7");
    EXPECT_NE(program("B2"), program("B1"));
    EXPECT_EQ(program("B1"), program("B6"));
}

// E2 pointed into the moved block and follows it to C2. E1 pointed at C2, which the block now
// covers, so its reference becomes !!Ref.
TEST_F(RefAdjustTest, MovedBlock) {
    Put("A1", u"1");
    Put("A2", u"2");
    Put("A3", u"3");
    Put("E1", u"=C2");
    Put("E2", u"=A2");
    // The block A1:A3 has been moved to C1:C3 (as a cut and paste does).
    for (int r = 0; r < 3; ++r) {
        // Each cell is copied before its source is cleared. Clearing first would leave nothing to
        // copy.
        CellRecord cell;
        SheetCopyCell(*sheet, 0, r, cell);
        SheetPutCell(*sheet, 2, r, cell, false);
        SheetPutCell(*sheet, 0, r, CellRecord{}, false);
    }
    AdjustRefsForShift(*ActiveSheet(), CellPos{0, 2, 0}, CellRange{0, 0, 2, 0}, 0, true);
    EXPECT_EQ(FormulaAt("E1"), u"=!!Ref");
    EXPECT_EQ(FormulaAt("E2"), u"=C2");
}

// With the destination on another sheet, the call leaves a reference into the block unchanged.
TEST_F(RefAdjustTest, BlockMovedToAnotherSheetAdjustsNothing) {
    Put("E2", u"=A2");
    AdjustRefsForShift(*ActiveSheet(), CellPos{0, 2, 1}, CellRange{0, 0, 2, 0}, 1, true);
    EXPECT_EQ(FormulaAt("E2"), u"=A2");
}

// Deleting rows 4 to 6 breaks B1 (=A5) but leaves C1 (=A1) as it was. Only changed formulas are
// journaled, so exactly one set-cell record is expected.
TEST_F(RefAdjustTest, JournalRecordsRestoreChangedFormulas) {
    Put("B1", u"=A5");
    Put("C1", u"=A1");
    CommandStream journal;
    SetUndoJournal(&journal);
    SelectRows(4, 6);
    DeleteRowsOrColumns(*ActiveSheet(), false);
    SetUndoJournal(nullptr);
    EXPECT_EQ(FormulaAt("B1"), u"=!!Ref");
    // One record for B1 (sheet, select sheet; column, row, style, value,
    // store); C1 did not change and has none.
    int stores = 0;
    // This counts the call tokens whose 16-bit operand, read right after the opcode byte, is the
    // set-cell command.
    ForEachToken(journal.buffer, journal.length, [&](uint32_t pos, uint8_t op) {
        if (op == kOpCall && le::ReadU16(journal.buffer + pos + 1) == kCmdSetCell) ++stores;
        return true;
    });
    EXPECT_EQ(stores, 1);
    // Running the journal puts the formula back.
    uint8_t* program = FinishCommandStream(journal);
    // Replaying the finished journal stores B1's old formula back, and the blob is then freed.
    RunBytecode(program, false, nullptr);
    FreeCodeBlob(program);
    EXPECT_EQ(FormulaAt("B1"), u"=A5");
}

// A16384 is on the last row, so inserting two rows pushes both it and A16383 off the sheet. The
// formula leaves the chain, which shortens it by one. A16384 then holds what was at A16382, which
// is empty.
TEST_F(RefAdjustTest, InsertedRowsHaveRecordsAndCellsPushedOffAreReleased) {
    Put("A16384", u"=1+1");
    Put("A16383", u"x");
    const int32_t formulas = RecalcChainLength(CurrentSession().chain);
    SelectRows(2, 3);
    InsertRowsOrColumns(*ActiveSheet(), false);
    EXPECT_EQ(RecalcChainLength(CurrentSession().chain), formulas - 1);
    // The inserted rows 2 and 3 (1-based) get row records at indexes 1 and 2, and the row count
    // stays at kRowCount.
    EXPECT_TRUE(HasRowRecord(*sheet, 1));
    EXPECT_TRUE(HasRowRecord(*sheet, 2));
    EXPECT_EQ(sheet->rows.size, kRowCount);
    EXPECT_EQ(ValueAt("A16384").Type(), kValueEmpty);
}

// Inserting before column A shifts B1 and its width to column C and pushes the IV1 cell off the
// row. The row still holds kColumnCount cells. Deleting columns A:B brings both the text and the
// width back to column A.
TEST_F(RefAdjustTest, ColumnInsertMovesCellsAndColumnInfo) {
    Put("B1", u"b");
    Put("IV1", u"last");
    SetColumnsWidth(sheet->columns, 1, 1, 4000);
    SelectColumns(0, 0);
    InsertRowsOrColumns(*ActiveSheet(), true);
    EXPECT_EQ(std::u16string(ValueText(ValueAt("C1"))), u"b");
    EXPECT_EQ(ColumnWidth(sheet->columns, 2), 4000);
    EXPECT_EQ(SheetRowCellCount(*sheet, 0), kColumnCount);
    EXPECT_EQ(ValueAt("IV1").Type(), kValueEmpty);
    SelectColumns(0, 1);
    DeleteRowsOrColumns(*ActiveSheet(), true);
    EXPECT_EQ(std::u16string(ValueText(ValueAt("A1"))), u"b");
    EXPECT_EQ(ColumnWidth(sheet->columns, 0), 4000);
}

}  // namespace
