#include <gtest/gtest.h>

#include "lumo_fixture.h"
#include "sheetapp/input.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/selection.h"
#include "sheetapp/typing.h"

namespace {

class InputTest : public LumoTest {
protected:
    PackedCell Active() { return Sheet().selection.active; }
    void Go(int column, int row) { SetSelection(*app, column, row, Sheet().selection, 0, false); }
    // The middle of a cell on the screen.
    POINT Centre(int column, int row) {
        return POINT{ColumnLeftX(*app, column, false) + 10, RowTopY(*app, row, false) + 8};
    }
};

TEST_F(InputTest, ArrowKeysStopAtTheEdgesOfTheSheet) {
    struct Case {
        int column, row;
        const char* key;
        int toColumn, toRow;
    } cases[] = {
        {0, 0, "Left", 0, 0},           {0, 0, "Up", 0, 0},
        {0, 0, "Right", 1, 0},          {0, 0, "Down", 0, 1},
        {255, 3, "Right", 255, 3},      {4, kLastRow, "Down", 4, kLastRow},
        {5, 5, "Home", 0, 5},           {5, 5, "Ctrl+Home", 0, 0},
    };
    for (const Case& c : cases) {
        Go(c.column, c.row);
        ASSERT_TRUE(harness.Key(c.key));
        EXPECT_EQ(Active().col, c.toColumn) << c.key << " from " << c.column;
        EXPECT_EQ(Active().row, c.toRow) << c.key << " from " << c.row;
    }
}

TEST_F(InputTest, MovesPassOverHiddenColumns) {
    SetColumnsHidden(Sheet().columns, 0, 1, true);
    Go(2, 0);
    harness.Key("Left");
    EXPECT_EQ(Active().col, 2);  // column 0 is reached hidden: back to the first shown one
    SetColumnsHidden(Sheet().columns, 0, 0, false);
    harness.Key("Left");
    EXPECT_EQ(Active().col, 0);
    harness.Key("Right");
    EXPECT_EQ(Active().col, 2);
}

TEST_F(InputTest, ShiftExtendsAndWholeRowsStayWhole) {
    Go(1, 1);
    harness.Key("Shift+Right");
    harness.Key("Shift+Down");
    EXPECT_TRUE(RangesEqual(Sheet().selection.range, CellRange{1, 1, 2, 2}));
    EXPECT_EQ(Active().col, 1);
    SetSelection(*app, 0, 3, Sheet().selection, kSelectRows, false);
    harness.Key("Shift+Down");
    EXPECT_TRUE(RangesEqual(Sheet().selection.range, CellRange{3, 0, 4, kLastColumn}));
    harness.Key("Right");  // without Shift: back to one cell
    EXPECT_TRUE(IsSingleCell(Sheet().selection.range));
}

TEST_F(InputTest, DownScrollsTheActiveCellIntoView) {
    const int last = LastVisibleRow(*app);
    Go(0, last - 1);
    harness.Key("Down");
    harness.Key("Down");
    EXPECT_GT(Sheet().topRow, 0);
    EXPECT_TRUE(IsCellVisible(*app, 0, Active().row));
}

TEST_F(InputTest, TapsSelectCellsHeadersAndTheSheet) {
    POINT b3 = Centre(1, 2);
    harness.Tap(b3.x, b3.y);
    EXPECT_EQ(Active().col, 1);
    EXPECT_EQ(Active().row, 2);
    harness.Tap(ColumnLeftX(*app, 2, false) + 20, app->colHeaderRect.top + 5);
    EXPECT_TRUE(RangesEqual(Sheet().selection.range, CellRange{0, 2, kLastRow, 2}));
    harness.Tap(app->rowHeaderRect.left + 5, RowTopY(*app, 4, false) + 8);
    EXPECT_TRUE(RangesEqual(Sheet().selection.range, CellRange{4, 0, 4, kLastColumn}));
    harness.Tap(app->cornerRect.left + 5, app->cornerRect.top + 5);
    EXPECT_TRUE(IsWholeSheet(Sheet().selection.range));
}

TEST_F(InputTest, DraggingSelectsARange) {
    POINT from = Centre(0, 0), to = Centre(2, 3);
    harness.Drag(from.x, from.y, to.x, to.y);
    EXPECT_TRUE(RangesEqual(Sheet().selection.range, CellRange{0, 0, 3, 2}));
    EXPECT_EQ(Active().col, 0);
}

TEST_F(InputTest, SelectAllTakesTheWholeSheet) {
    harness.Command(ID_EDIT_SELECTALL);
    EXPECT_TRUE(IsWholeSheet(Sheet().selection.range));
}

TEST_F(InputTest, EnterMovesAsTheSettingSays) {
    struct Case {
        int moveEnter, column, row;
    } cases[] = {{0, 1, 1}, {1, 2, 1}, {2, 1, 2}};
    for (const Case& c : cases) {
        app->moveEnter = c.moveEnter;
        Go(1, 1);
        OnChar(*app, u'\r');
        EXPECT_EQ(Active().col, c.column) << c.moveEnter;
        EXPECT_EQ(Active().row, c.row) << c.moveEnter;
    }
}

}  // namespace
