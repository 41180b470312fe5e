/*
 * Tests the view commands and Clear. Zoom is set on every sheet and marks the workbook modified
 * without an undo entry. Freezing titles uses the view's top-left corner and the active cell.
 * Every kind of clear is undone and redone byte for byte. Saved writes the workbook with
 * SaveNative into a memory stream and copies the bytes, so two states are compared as whole native
 * files rather than cell by cell. Go moves the selection to a single cell.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/edit/clearing.h"
#include "engine/edit/undo.h"
#include "fileio/native/native.h"
#include "fileio/streams/stream.h"
#include "lumo_fixture.h"
#include "sheetapp/grid/clear.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/grid/selection.h"
#include "sheetapp/dialogs/sheets.h"
#include "sheetapp/grid/cell_edit.h"
#include "sheetapp/window/viewcommands.h"
#include "engine/model/session.h"

namespace {

class ViewCommandsTest : public LumoTest {
protected:
    void Go(int column, int row) { SetSelection(*app, column, row, Sheet().selection, 0, false); }
    // The workbook as the native writer saves it.
    std::vector<uint8_t> Saved() {
        MemoryStream stream;
        SaveContext context;
        context.stream = &stream;
        SaveNative(*app->doc, context);
        // The bytes are copied out before MemoryStreamFree releases the stream.
        std::vector<uint8_t> bytes(stream.Data(), stream.Data() + stream.length);
        MemoryStreamFree(stream);
        return bytes;
    }
};

TEST_F(ViewCommandsTest, ZoomAppliesToEverySheet) {
    // A second sheet makes the every-sheet check meaningful. Resetting modified shows that the
    // zoom alone sets it.
    harness.Command(ID_INSERT_WORKSHEET);
    app->doc->modified = 0;
    harness.Command(ID_VIEW_ZOOM80);
    for (int32_t i = 0; i < app->doc->sheets.size; ++i) EXPECT_EQ(app->doc->sheets[i]->zoom, 80) << i;
    EXPECT_EQ(app->doc->modified, 1u);
    EXPECT_EQ(UndoDescription(UndoHistoryOf(CurrentSession())), nullptr);  // not undoable
}

TEST_F(ViewCommandsTest, FreezeKeepsWhatLiesLeftOfAndAboveTheActiveCell) {
    struct Case {
        int left, top, column, row;
        bool columns, rows;
        int firstColumn, lastColumn, firstRow, lastRow;
    } cases[] = {
        {0, 0, 0, 0, false, false, 0, 0, 0, 0},  // at the view's corner: nothing
        {0, 0, 2, 4, true, true, 0, 1, 0, 3},    // C5 from A1: A:B and 1:4
        {1, 0, 1, 3, false, true, 0, 0, 0, 2},   // at the left edge: rows only
        {3, 10, 5, 10, true, false, 3, 4, 0, 0},
    };
    for (const Case& c : cases) {
        Worksheet& sheet = Sheet();
        sheet.leftColumn = c.left;
        sheet.topRow = c.top;
        Go(c.column, c.row);
        ToggleFreezeTitles(*app);
        EXPECT_EQ(bool(sheet.columnsFrozen), c.columns) << c.column << "," << c.row;
        EXPECT_EQ(bool(sheet.rowsFrozen), c.rows) << c.column << "," << c.row;
        if (c.columns) {
            EXPECT_EQ(sheet.firstFrozenColumn, c.firstColumn);
            EXPECT_EQ(sheet.lastFrozenColumn, c.lastColumn);
            EXPECT_EQ(sheet.leftColumn, c.column);
        }
        if (c.rows) {
            EXPECT_EQ(sheet.firstFrozenRow, c.firstRow);
            EXPECT_EQ(sheet.lastFrozenRow, c.lastRow);
            EXPECT_EQ(sheet.topRow, c.row);
        }
        // Unfreezing goes back to the panes' first column and row.
        if (c.columns || c.rows) ToggleFreezeTitles(*app);
        EXPECT_FALSE(sheet.columnsFrozen || sheet.rowsFrozen);
        EXPECT_EQ(sheet.leftColumn, c.left);
        EXPECT_EQ(sheet.topRow, c.top);
    }
}

TEST_F(ViewCommandsTest, TheMenuOffersUnfreezeWhileFrozen) {
    Go(2, 4);
    harness.Command(ID_VIEW_FREEZE);
    EXPECT_TRUE(Sheet().columnsFrozen && Sheet().rowsFrozen);
    EXPECT_EQ(app->doc->modified, 1u);
    harness.Command(ID_VIEW_FREEZE);
    EXPECT_FALSE(Sheet().columnsFrozen || Sheet().rowsFrozen);
}

TEST_F(ViewCommandsTest, EveryClearIsUndoneAndRedoneExactly) {
    for (int kind : {kClearAll, kClearContents, kClearFormats}) {
        Go(0, 0);
        EnterCellText(*app, u"7");
        Go(0, 1);
        EnterCellText(*app, u"=A1*2");
        Go(1, 0);
        EnterCellText(*app, u"12%");
        // Selects the block holding A1 = 7, A2 = A1*2 and B1 = 12%.
        Select(0, 0, 1, 1);
        const std::vector<uint8_t> before = Saved();
        ClearCommand(*app, kind);
        const std::vector<uint8_t> after = Saved();
        EXPECT_NE(after, before) << kind;
        EXPECT_EQ(std::u16string(UndoDescription(UndoHistoryOf(CurrentSession()))), u"Clear");
        harness.Command(ID_EDIT_UNDO);
        EXPECT_EQ(Saved(), before) << kind;
        harness.Command(ID_EDIT_REDO);
        EXPECT_EQ(Saved(), after) << kind;
        // The last undo puts the cells back, so each kind starts from the same workbook and the
        // checks after the loop still find the values.
        harness.Command(ID_EDIT_UNDO);
    }
    // Contents leave the percent format, formats leave the values.
    Select(0, 0, 1, 1);
    ClearCommand(*app, kClearFormats);
    // Clearing formats keeps B1's 0.12 and A2's 7*2 = 14.
    EXPECT_DOUBLE_EQ(Value(1, 0)->Number(), 0.12);
    EXPECT_DOUBLE_EQ(Value(0, 1)->Number(), 14);
}

TEST_F(ViewCommandsTest, NothingIsClearedUnderProtection) {
    Go(0, 0);
    EnterCellText(*app, u"5");
    // The flag is set directly on the sheet, and the clear then leaves the 5 in place.
    Sheet().protectedFlag = 1;
    ClearCommand(*app, kClearContents);  // as the Delete key's accelerator sends it
    EXPECT_DOUBLE_EQ(Value(0, 0)->Number(), 5);
}

}  // namespace
