/*
 * Tests of moving around the sheet: arrow keys, taps, drags, the wheel, zooms and the input panel,
 * each checked through the active cell, the selection range and the grid's scroll position. A
 * shared check asserts that the active cell's rectangle, taken from ColumnLeftX, RowTopY and the
 * column and row sizes, lies inside the layout's gridRect under every combination of zoom, frozen
 * panes and panel. PenDragTest adds pen drags on header boundaries, the fill handle and the split
 * box, checked through widths, heights, hidden flags, cell texts and the undo history. CellRange
 * is written first row, first column, last row, last column throughout.
 */
#include <gtest/gtest.h>

#include "lumo_fixture.h"
#include <functional>
#include <string>

#include "platform/user/sip.h"
#include "sheetapp/dialogs/find.h"
#include "sheetapp/grid/input.h"
#include "sheetapp/program/mainwnd.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/grid/selection.h"
#include "sheetapp/grid/cell_edit.h"
#include "sheetapp/window/uielement.h"
#include "sheetapp/window/tabbar.h"
#include "engine/edit/undo.h"
#include "engine/edit/editcommands.h"
#include "engine/model/session.h"

namespace {

// Active reads the selection's active cell. Go sets a single-cell selection without extending, so
// every case starts from a plain cell.
class InputTest : public LumoTest {
protected:
    PackedCell Active() { return Sheet().selection.active; }
    void Go(int column, int row) { SetSelection(*app, column, row, Sheet().selection, 0, false); }
    // The middle of a cell on the screen.
    POINT Centre(int column, int row) {
        return POINT{ColumnLeftX(*app, column, false) + 10, RowTopY(*app, row, false) + 8};
    }
};

// Each case names a start cell, one key and the cell expected after it. Left and Up from A1, Right
// at column 255 and Down at kLastRow all stay put. Home goes to column 0 of the same row, and
// Ctrl+Home goes to A1.
TEST_F(InputTest, ArrowKeysStopAtTheEdgesOfTheSheet) {
    struct Case {
        int column, row;
        const char* key;
        int toColumn, toRow;
    } cases[] = {
        {0, 0, "Left", 0, 0}, {0, 0, "Up", 0, 0},        {0, 0, "Right", 1, 0},
        {0, 0, "Down", 0, 1}, {255, 3, "Right", 255, 3}, {4, kLastRow, "Down", 4, kLastRow},
        {5, 5, "Home", 0, 5}, {5, 5, "Ctrl+Home", 0, 0},
    };
    for (const Case& c : cases) {
        Go(c.column, c.row);
        ASSERT_TRUE(harness.Key(c.key));
        EXPECT_EQ(Active().col, c.toColumn) << c.key << " from " << c.column;
        EXPECT_EQ(Active().row, c.toRow) << c.key << " from " << c.row;
    }
}

// With columns 0 and 1 hidden, Left from C1 finds no shown column and stays on column 2. Once
// column 0 is shown again, Left reaches it, and Right from it passes over the still hidden column
// 1.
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

// Shift+Right then Shift+Down from B2 grow the range to rows 1–2 and columns 1–2, with B2 still
// active.
TEST_F(InputTest, ShiftExtendsAndWholeRowsStayWhole) {
    Go(1, 1);
    harness.Key("Shift+Right");
    harness.Key("Shift+Down");
    EXPECT_TRUE(RangesEqual(Sheet().selection.range, CellRange{1, 1, 2, 2}));
    EXPECT_EQ(Active().col, 1);
    // kSelectRows makes all of row 3 the selection. Shift+Down keeps it whole, covering rows 3–4
    // across every column.
    SetSelection(*app, 0, 3, Sheet().selection, kSelectRows, false);
    harness.Key("Shift+Down");
    EXPECT_TRUE(RangesEqual(Sheet().selection.range, CellRange{3, 0, 4, kLastColumn}));
    harness.Key("Right");  // without Shift: back to one cell
    EXPECT_TRUE(IsSingleCell(Sheet().selection.range));
}

// Starting one row above LastVisibleRow, two Downs go past it, so topRow must leave 0 and the new
// active row must be visible.
TEST_F(InputTest, DownScrollsTheActiveCellIntoView) {
    const int last = LastVisibleRow(*app);
    Go(0, last - 1);
    harness.Key("Down");
    harness.Key("Down");
    EXPECT_GT(Sheet().topRow, 0);
    EXPECT_TRUE(IsCellVisible(*app, 0, Active().row));
}

// Every way of moving leaves the active cell wholly inside the grid: not
// under the tabs, not behind the scroll bar, whatever the zoom, the frozen
// pane or the input panel.
TEST_F(InputTest, TheActiveCellEndsWhollyInView) {
    // An entry at column 10, row 16000 gives Ctrl+End and Go To a far target.
    Enter(10, 16000, u"x");
    // Each move is named so a failure message says which move and which setting broke the rule.
    struct Move {
        const char* name;
        std::function<void()> run;
    } moves[] = {
        {"20 Downs",
         [&] {
             for (int i = 0; i < 20; ++i) harness.Key("Down");
         }},
        {"a column typed with Enter",
         [&] {
             for (int i = 0; i < 20; ++i) {
                 harness.Type(u"7");
                 harness.Key("Enter");
             }
         }},
        {"Right past the edge",
         [&] {
             for (int i = 0; i < 12; ++i) harness.Key("Right");
         }},
        {"Go To K16000", [&] { ASSERT_TRUE(GoToReference(*app, u"K16000")); }},
        {"Ctrl+End", [&] { harness.Key("Ctrl+End"); }},
    };
    struct Setting {
        int zoom;
        bool frozen, panel;
    } settings[] = {{100, false, false}, {200, false, false}, {50, false, false},
                    {100, true, false},  {100, false, true},  {75, true, true}};
    // Every setting is applied first, then every move runs from the same start.
    for (const Setting& setting : settings) {
        // The panel is shown or hidden and messages pumped before the zoom changes, and
        // RelayoutMainWindow recomputes gridRect for both.
        SipShowIM(setting.panel ? SIPF_ON : SIPF_OFF);
        harness.PumpUntilIdle();
        Sheet().zoom = setting.zoom;
        RelayoutMainWindow(*app);
        for (const Move& move : moves) {
            // Frozen panes hold columns through 1 and rows through 2. Those runs start and scroll
            // to C4, the first cell after the panes, while the others start at A1.
            Sheet().columnsFrozen = Sheet().rowsFrozen = setting.frozen;
            Sheet().lastFrozenColumn = 1;
            Sheet().lastFrozenRow = 2;
            SetTopLeft(*app, setting.frozen ? 2 : 0, setting.frozen ? 3 : 0);
            Go(setting.frozen ? 2 : 0, setting.frozen ? 3 : 0);
            move.run();
            harness.PumpUntilIdle();
            const int column = Active().col, row = Active().row;
            // The cell's left and top, and those plus its width and height, must fall within
            // gridRect on all four sides.
            const int left = ColumnLeftX(*app, column, false), top = RowTopY(*app, row, false);
            const RECT& grid = app->layout.gridRect;
            const std::string where = std::string(move.name) + " at zoom " + std::to_string(setting.zoom) +
                                      (setting.frozen ? " frozen" : "") + (setting.panel ? " with the panel" : "");
            EXPECT_GE(left, grid.left) << where;
            EXPECT_GE(top, grid.top) << where;
            EXPECT_LE(left + ColumnsWidth(*app, column, column + 1), grid.right) << where;
            EXPECT_LE(top + RowsHeight(*app, row, row + 1), grid.bottom) << where;
        }
    }
}

// A larger zoom shows fewer cells: the active cell, at the bottom right of
// what a small zoom showed, is scrolled wholly into view again, by the menu's
// zooms, the Zoom dialog and leaving full screen, with the input panel up or
// down and with frozen panes.
TEST_F(InputTest, AZoomKeepsTheActiveCellWhollyInView) {
    // Before each change the zoom is set to 70% and the active cell to one before the last visible
    // column and row, so a larger zoom would push it out of view unless the grid scrolls.
    struct Change {
        const char* name;
        std::function<void()> run;
    } changes[] = {
        {"Zoom 100%", [&] { Run(ID_VIEW_ZOOM100); }},
        // (A frozen column and the active one, both at 200%, are wider than
        // the grid: 120% still fits them side by side.)
        {"the Zoom dialog at 120%",
         [&] {
             // Run passes each handler the dialog it opens. This one types 120 into the zoom value
             // and presses OK.
             Run(ID_VIEW_ZOOMCUSTOM, {[](HWND zoom) {
                     SetDlgItemTextW(zoom, IDC_ZOOM_VALUE, u"120");
                     Click(zoom, IDOK);
                 }});
         }},
        {"leaving full screen",
         [&] {
             // Full screen is entered, the active cell moved near the far corner of the larger
             // grid, and full screen left, so the smaller grid must scroll to reach it.
             Run(ID_VIEW_FULLSCREEN);
             Go(LastVisibleColumn(*app) - 1, LastVisibleRow(*app) - 1);
             Run(ID_VIEW_FULLSCREEN);
         }},
    };
    for (const bool panel : {false, true}) {
        for (const bool frozen : {false, true}) {
            SipShowIM(panel ? SIPF_ON : SIPF_OFF);
            harness.PumpUntilIdle();
            for (const Change& change : changes) {
                // When frozen, only the first row and column are held, and the grid's top left is
                // set to B2.
                Sheet().columnsFrozen = Sheet().rowsFrozen = frozen;
                Sheet().firstFrozenColumn = Sheet().firstFrozenRow = 0;
                Sheet().lastFrozenColumn = Sheet().lastFrozenRow = 0;
                Run(ID_VIEW_ZOOM70);
                SetTopLeft(*app, frozen ? 1 : 0, frozen ? 1 : 0);
                Go(LastVisibleColumn(*app) - 1, LastVisibleRow(*app) - 1);
                change.run();
                const int column = Active().col, row = Active().row;
                const int left = ColumnLeftX(*app, column, false), top = RowTopY(*app, row, false);
                const RECT& grid = app->layout.gridRect;
                const std::string where =
                    std::string(change.name) + (panel ? " with the panel" : "") + (frozen ? " frozen" : "");
                EXPECT_GE(left, grid.left) << where;
                EXPECT_GE(top, grid.top) << where;
                EXPECT_LE(left + ColumnsWidth(*app, column, column + 1), grid.right) << where;
                EXPECT_LE(top + RowsHeight(*app, row, row + 1), grid.bottom) << where;
            }
        }
    }
    // Hides the panel again so it stays down after this test.
    SipShowIM(SIPF_OFF);
    harness.PumpUntilIdle();
}

// The input panel coming up over the active cell scrolls it above the panel.
TEST_F(InputTest, ThePanelComingUpKeepsTheActiveCellInView) {
    // With the panel down and topRow 0, the active cell is one row above the last visible one. The
    // panel coming up shrinks the grid, so topRow must grow until that row's bottom is at or above
    // the grid's bottom.
    SipShowIM(SIPF_OFF);
    harness.PumpUntilIdle();
    const int last = LastVisibleRow(*app);
    Go(0, last - 1);
    ASSERT_EQ(Sheet().topRow, 0);
    SipShowIM(SIPF_ON);
    harness.PumpUntilIdle();
    EXPECT_GT(Sheet().topRow, 0);
    EXPECT_LE(RowTopY(*app, last - 1, false) + RowsHeight(*app, last - 1, last), app->layout.gridRect.bottom);
    SipShowIM(SIPF_OFF);
    harness.PumpUntilIdle();
}

// The desktop wheel over the grid scrolls it three rows a notch, up and down.
TEST_F(InputTest, TheWheelScrollsTheGrid) {
    // From topRow 0, two notches give 6 and one notch back gives 3. The final call with true
    // scrolls sideways, moving leftColumn from 0 to 3.
    const POINT p = Centre(1, 3);
    user::InjectWheel(p.x, p.y, 2, false);
    harness.PumpUntilIdle();
    EXPECT_EQ(Sheet().topRow, 6);
    user::InjectWheel(p.x, p.y, -1, false);
    harness.PumpUntilIdle();
    EXPECT_EQ(Sheet().topRow, 3);
    user::InjectWheel(p.x, p.y, 1, true);
    harness.PumpUntilIdle();
    EXPECT_EQ(Sheet().leftColumn, 3);
}

// A tap on a cell selects it. A tap on column C's header selects every row of it, one on row 5's
// header selects every column, and one on the corner selects the whole sheet.
TEST_F(InputTest, TapsSelectCellsHeadersAndTheSheet) {
    POINT b3 = Centre(1, 2);
    harness.Tap(b3.x, b3.y);
    EXPECT_EQ(Active().col, 1);
    EXPECT_EQ(Active().row, 2);
    harness.Tap(ColumnLeftX(*app, 2, false) + 20, app->layout.colHeaderRect.top + 5);
    EXPECT_TRUE(RangesEqual(Sheet().selection.range, CellRange{0, 2, kLastRow, 2}));
    harness.Tap(app->layout.rowHeaderRect.left + 5, RowTopY(*app, 4, false) + 8);
    EXPECT_TRUE(RangesEqual(Sheet().selection.range, CellRange{4, 0, 4, kLastColumn}));
    harness.Tap(app->layout.cornerRect.left + 5, app->layout.cornerRect.top + 5);
    EXPECT_TRUE(IsWholeSheet(Sheet().selection.range));
}

// A box disables the main window: neither the grid nor the scroll bar (a
// child window) behind it hears the pen.
TEST_F(InputTest, WhileABoxIsUpTapsBehindItSelectAndScrollNothing) {
    // The page-down point is 20 pixels above the bottom of the vertical scroll bar. Uninstalling
    // the test hooks lets MessageBoxW run its own modal loop, in which the WhenIdle actions tap B3
    // and the bar and then press Enter to close the box. Afterwards the active cell and topRow are
    // still where they started.
    const POINT b3 = Centre(1, 2);
    RECT bar{};
    GetWindowRect(app->hwndVScroll, &bar);
    const POINT pageDown{(bar.left + bar.right) / 2, bar.bottom - 20};
    user::testhooks::Uninstall();  // the real box, with its own loop
    harness.WhenIdle([&] {
        for (const POINT p : {b3, pageDown}) {
            user::InjectPenDown(p.x, p.y);
            user::InjectPenUp(p.x, p.y);
        }
        harness.WhenIdle([] { display::PressKey("Enter"); });
    });
    MessageBoxW(app->hwndMain, u"?", u"Lumo", MB_OK);
    user::testhooks::Install();
    harness.PumpUntilIdle();
    EXPECT_EQ(Active().col, 0);
    EXPECT_EQ(Active().row, 0);
    EXPECT_EQ(Sheet().topRow, 0);
}

// A drag from A1 to C4 selects rows 0–3 and columns 0–2, and the drag's start stays the active
// cell.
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

// moveEnter 0 leaves the active cell at B2, 1 moves it right to C2, and 2 moves it down to B3.
// OnChar with '\r' gives the Enter key's path.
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

// Pen drags on header boundaries, the fill handle and the split box.
class PenDragTest : public InputTest {
protected:
    // Points 5 pixels inside the column and row header strips, away from their outer edges.
    int HeaderY() { return app->layout.colHeaderRect.top + 5; }
    int HeaderX() { return app->layout.rowHeaderRect.left + 5; }
    // The boundary right of a column, and below a row.
    int ColumnEdge(int column) { return ColumnLeftX(*app, column + 1, false); }
    int RowEdge(int row) { return RowTopY(*app, row + 1, false); }
    int Width(int column) { return ColumnWidth(Sheet().columns, column); }
    // Advancing the harness clock first keeps each drag's pen-down apart in time from the previous
    // pen action. Two taps with no advance between them, as in the autofit test, count as a double
    // tap.
    void DragApart(int x1, int y1, int x2, int y2) {
        harness.Advance(1000);
        harness.Drag(x1, y1, x2, y2);
    }
};

// A 20-pixel drag right on B's right edge adds int(20 * 36.5) to its width. Undo then runs twice:
// first it shows the column again, then it restores the start width.
TEST_F(PenDragTest, ColumnBoundaryDragsResizeOrHide) {
    const int start = Width(1);
    DragApart(ColumnEdge(1), HeaderY(), ColumnEdge(1) + 20, HeaderY());
    EXPECT_EQ(Width(1), int(20 * 36.5 + start));
    EXPECT_FALSE(IsColumnHidden(Sheet().columns, 1));
    // Left past the column's own width: hidden.
    DragApart(ColumnEdge(1), HeaderY(), ColumnEdge(1) - 200, HeaderY());
    EXPECT_TRUE(IsColumnHidden(Sheet().columns, 1)) << Width(1);
    UndoRun(UndoHistoryOf(CurrentSession()));
    EXPECT_FALSE(IsColumnHidden(Sheet().columns, 1));
    UndoRun(UndoHistoryOf(CurrentSession()));
    EXPECT_EQ(Width(1), start);
}

// With C and D hidden, B's right edge is also where the hidden columns end. Grabbing 2 pixels
// right of it and dragging 10 shows D at int(10 * 36.5), while C stays hidden.
TEST_F(PenDragTest, RightOfHiddenColumnsTheLastHiddenOneIsResized) {
    SetColumnsHidden(Sheet().columns, 2, 3, true);
    Repaint();
    const int edge = ColumnEdge(1);  // B's right edge, where E begins
    DragApart(edge + 2, HeaderY(), edge + 12, HeaderY());
    EXPECT_FALSE(IsColumnHidden(Sheet().columns, 3));
    EXPECT_EQ(Width(3), int(10 * 36.5));
    EXPECT_TRUE(IsColumnHidden(Sheet().columns, 2));
}

// Rows 2–6 are selected whole. Dragging row 4's bottom edge 10 pixels down gives all five the new
// height, above 255, and row 7 keeps 255.
TEST_F(PenDragTest, ARowBoundaryDragCarriesTheSelectedWholeRows) {
    SetSelection(*app, 0, 2, Sheet().selection, kSelectRows, false);
    SetSelection(*app, 0, 6, Sheet().selection, kSelectRows | kSelectExtend, false);
    DragApart(HeaderX(), RowEdge(4), HeaderX(), RowEdge(4) + 10);
    const int height = SheetRowHeight(Sheet(), 4);
    EXPECT_GT(height, 255);
    for (int row = 2; row <= 6; ++row) EXPECT_EQ(SheetRowHeight(Sheet(), row), height) << row;
    EXPECT_EQ(SheetRowHeight(Sheet(), 7), 255);
    // Outside the selected rows only the dragged row changes.
    DragApart(HeaderX(), RowEdge(0), HeaderX(), RowEdge(0) + 4);
    EXPECT_GT(SheetRowHeight(Sheet(), 0), 255);
    EXPECT_EQ(SheetRowHeight(Sheet(), 1), 255);
}

// A1 holds 7, and the fill handle is the selection frame's bottom right corner. Dragging it to C3,
// more across than down, fills B1 and C1 but not A2, and selects A1:C1.
TEST_F(PenDragTest, TheFillHandleFillsRightWhenDraggedDownAndRight) {
    EnterCellText(*app, u"7");
    Go(0, 0);
    Repaint();
    const POINT handle{app->layout.selFrameRect.right, app->layout.selFrameRect.bottom};
    const POINT c3 = Centre(2, 2);
    DragApart(handle.x, handle.y, c3.x, c3.y);
    EXPECT_EQ(CellText(1, 0), u"7");
    EXPECT_EQ(CellText(2, 0), u"7");
    EXPECT_EQ(CellText(0, 1), u"");
    EXPECT_TRUE(RangesEqual(Sheet().selection.range, CellRange{0, 0, 0, 2}));
    // Straight down fills down.
    Go(0, 0);
    Repaint();
    const POINT a3 = Centre(0, 2);
    DragApart(app->layout.selFrameRect.right, app->layout.selFrameRect.bottom, a3.x, a3.y);
    EXPECT_EQ(CellText(0, 2), u"7");
}

// Dragging the split box left to x 0 stops it at kSplitBoxMinLeft, where the tab bar then ends.
// Dragging it right to 239 stops it kSplitBoxRightMargin short of viewRect's right, with the
// horizontal scroll bar starting at its right edge.
TEST_F(PenDragTest, TheSplitBoxStopsAtItsLimits) {
    const RECT box = app->splitBox->bounds;
    const int y = box.top + 5;
    DragApart(box.left + 2, y, 0, y);
    EXPECT_EQ(app->splitBox->bounds.left, kSplitBoxMinLeft);
    EXPECT_EQ(app->tabBar->bounds.right, kSplitBoxMinLeft);
    DragApart(kSplitBoxMinLeft + 2, y, 239, y);
    EXPECT_EQ(app->splitBox->bounds.left, app->layout.viewRect.right - kSplitBoxRightMargin);
    EXPECT_EQ(app->layout.hScrollRect.left, app->splitBox->bounds.right);
}

// Two taps on A's right boundary with no time between them make a double tap. It widens A to fit
// its text, and the latest undo entry is named "Column Width".
TEST_F(PenDragTest, ADoubleTapOnABoundaryAutofits) {
    EnterCellText(*app, u"A rather long text for one column");
    const int start = Width(0);
    harness.Advance(1000);
    harness.Tap(ColumnEdge(0), HeaderY());
    harness.Tap(ColumnEdge(0), HeaderY());
    EXPECT_GT(Width(0), start);
    EXPECT_EQ(std::u16string(UndoDescription(UndoHistoryOf(CurrentSession()))), u"Column Width");
}

}  // namespace
