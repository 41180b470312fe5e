/*
 * Tests of the main window's layout: how zoom scales pixel sizes, the rectangles of the window's
 * parts, conversion between pixels and cells with hidden and frozen columns, range rectangles, the
 * visible range, scroll limits, and the row header's width. The fixture changes sheet or app
 * fields directly, then calls Relayout where the layout depends on them. Positions are checked
 * against Width, the zoomed width of one column. The bool passed to ColumnLeftX chooses how
 * columns behind a frozen pane are placed.
 */
#include <gtest/gtest.h>

#include "lumo_fixture.h"
#include "platform/controls/commctrl.h"
#include "sheetapp/window/scrollbars.h"
#include "sheetapp/grid/selection.h"
#include "sheetapp/window/uielement.h"

namespace {

class LayoutTest : public LumoTest {
protected:
    // The column's sheet width in pixels, scaled by the zoom.
    int Width(int column) { return ZoomX(*app, SheetVisibleColumnPixels(Sheet(), column)); }
    void Relayout() {
        RECT client;
        GetClientRect(app->hwndMain, &client);
        // Passes false for the third argument. The dragging case below passes true, and only then
        // is the split box clamped.
        ComputeLayout(*app, client, false);
    }
    // -1 freezes nothing on that axis. A frozen pane always starts at column or row 0.
    void Freeze(int lastColumn, int lastRow) {
        Worksheet& s = Sheet();
        s.columnsFrozen = lastColumn >= 0;
        s.rowsFrozen = lastRow >= 0;
        s.firstFrozenColumn = 0;
        s.lastFrozenColumn = int16_t(lastColumn);
        s.firstFrozenRow = 0;
        s.lastFrozenRow = int16_t(lastRow);
    }
};

TEST_F(LayoutTest, ZoomTruncates) {
    struct Case {
        int zoom, n, expected;
    } cases[] = {{100, 26, 26}, {75, 26, 19}, {50, 26, 13}, {50, 63, 31}, {200, 14, 28}};
    for (const Case& c : cases) {
        Sheet().zoom = c.zoom;
        EXPECT_EQ(ZoomX(*app, c.n), c.expected) << c.zoom;
        EXPECT_EQ(ZoomY(*app, c.n), c.expected) << c.zoom;
    }
}

TEST_F(LayoutTest, PartsOfTheWindowAtStart) {
    const App& a = *app;
    // Below the command bands the formula bar takes 17 pixels; the scroll
    // bars 15, the headers 26 x 14.
    EXPECT_EQ(a.layout.viewRect.top, int(CommandBands_Height(a.hwndBands)) + kFormulaBarHeight);
    EXPECT_EQ(a.layout.clientRect.right, a.layout.viewRect.right - kScrollBarSize);
    EXPECT_EQ(a.layout.clientRect.bottom, a.layout.viewRect.bottom - kScrollBarSize);
    EXPECT_EQ(a.layout.gridRect.left, a.layout.clientRect.left + kRowHeaderWidth);
    EXPECT_EQ(a.layout.gridRect.top, a.layout.clientRect.top + kColumnHeaderHeight);
    EXPECT_EQ(a.layout.cornerRect.right, a.layout.gridRect.left);
    EXPECT_EQ(a.layout.vScrollRect.left, a.layout.viewRect.right - kScrollBarSize);
    EXPECT_EQ(a.layout.tabScrollRect.right - a.layout.tabScrollRect.left, 27);
    EXPECT_EQ(a.layout.bottomStripRect.top, a.layout.viewRect.bottom - kScrollBarSize);
    // The split box starts at two thirds of the width.
    EXPECT_EQ(a.splitBox->bounds.left, (a.layout.viewRect.right - a.layout.viewRect.left) * 2 / 3 + 1);
    EXPECT_EQ(a.layout.hScrollRect.left, a.splitBox->bounds.right);
}

TEST_F(LayoutTest, FullScreenGivesTheCellsEverything) {
    app->fullScreen = true;
    Relayout();
    EXPECT_TRUE(EqualRect(&app->layout.gridRect, &app->layout.clientRect));
    // With no vertical scroll bar, the client reaches the view's right edge.
    EXPECT_EQ(app->layout.clientRect.right, app->layout.viewRect.right);
    for (const RECT* r :
         {&app->layout.hScrollRect, &app->layout.vScrollRect, &app->layout.tabScrollRect, &app->layout.bottomStripRect})
        EXPECT_TRUE(IsRectEmpty(r));
    // Headers collapse to zero height and zero width.
    EXPECT_EQ(app->layout.colHeaderRect.bottom, app->layout.colHeaderRect.top);
    EXPECT_EQ(app->layout.rowHeaderRect.right, app->layout.rowHeaderRect.left);
}

TEST_F(LayoutTest, SplitBoxIsClampedWhileDragged) {
    RECT client;
    GetClientRect(app->hwndMain, &client);
    app->splitBox->bounds.left = 5;
    ComputeLayout(*app, client, true);
    // While dragging, the left edge is held between kSplitBoxMinLeft and kSplitBoxRightMargin
    // short of the view's right edge.
    EXPECT_EQ(app->splitBox->bounds.left, kSplitBoxMinLeft);
    app->splitBox->bounds.left = 10000;
    ComputeLayout(*app, client, true);
    EXPECT_EQ(app->splitBox->bounds.left, app->layout.viewRect.right - kSplitBoxRightMargin);
}

TEST_F(LayoutTest, PixelsToCells) {
    const int left = app->layout.gridRect.left, top = app->layout.gridRect.top;
    EXPECT_EQ(ColumnFromX(*app, left), 0);
    EXPECT_EQ(ColumnFromX(*app, left + Width(0)), 0);  // the boundary belongs to the left column
    EXPECT_EQ(ColumnFromX(*app, left + Width(0) + 1), 1);
    // Row 0 takes pixels top to top+17 here: the boundary pixel stays in the upper row, as with
    // columns.
    EXPECT_EQ(RowFromY(*app, top + 17), 0);
    EXPECT_EQ(RowFromY(*app, top + 18), 1);
    EXPECT_EQ(ColumnLeftX(*app, 2, false), left + Width(0) + Width(1));
    Sheet().leftColumn = 3;
    // With C as the left column, positions left of the grid map to columns scrolled away, and
    // their left edges go negative relative to the grid.
    EXPECT_EQ(ColumnFromX(*app, left - 1), 2);  // left of the grid: the columns scrolled away
    EXPECT_EQ(ColumnLeftX(*app, 1, false), left - Width(1) - Width(2));
}

TEST_F(LayoutTest, HiddenColumnsTakeNoPixels) {
    SetColumnsHidden(Sheet().columns, 1, 2, true);
    EXPECT_EQ(ColumnLeftX(*app, 3, false), app->layout.gridRect.left + Width(0));
    EXPECT_EQ(ColumnFromX(*app, app->layout.gridRect.left + Width(0) + 1), 3);
    // The end column is excluded: 0 to 4 counts A to D, and B and C are hidden, leaving A and D.
    EXPECT_EQ(ColumnsWidth(*app, 0, 4), Width(0) + Width(3));
}

TEST_F(LayoutTest, FrozenColumnsHideTheOnesBehindThem) {
    Freeze(1, -1);           // A:B frozen
    Sheet().leftColumn = 4;  // E
    const int eLeft = app->layout.gridRect.left + Width(0) + Width(1);
    // With false, a column hidden behind the pane reports the pane's edge. With true, it reports
    // its true position under the pane.
    EXPECT_EQ(ColumnLeftX(*app, 3, false), eLeft);  // D lies behind the pane
    EXPECT_EQ(ColumnLeftX(*app, 3, true), eLeft - Width(3));
    EXPECT_EQ(ColumnLeftX(*app, 4, false), eLeft);
    // No pixel of the grid maps to C or D, the columns under the pane.
    for (int x = app->layout.gridRect.left; x < app->layout.gridRect.right; ++x) {
        int c = ColumnFromX(*app, x);
        EXPECT_TRUE(c != 2 && c != 3) << x;
    }
    EXPECT_EQ(ColumnFromX(*app, eLeft + 1), 4);
}

TEST_F(LayoutTest, RangeRectangles) {
    RECT r;
    const RECT& g = app->layout.gridRect;
    EXPECT_EQ(RangeRect(*app, CellRange{0, 0, 0, 0}, r), 1);
    EXPECT_EQ(r.left, g.left);
    // Right and bottom are the last pixels inside, so width 64 gives right = left + 63.
    EXPECT_EQ(r.right, g.left + Width(0) - 1);
    EXPECT_EQ(r.bottom, g.top + 17 - 1);
    // A huge range ends 5 pixels beyond the grid on every side.
    Sheet().leftColumn = 2;
    Sheet().topRow = 2;
    ASSERT_EQ(RangeRect(*app, CellRange{0, 0, kLastRow, kLastColumn}, r), 1);
    // The clip leaves 5 pixels beyond the left and top, and 4 beyond the right and bottom, since
    // those are the last pixels inside.
    EXPECT_EQ(r.left, g.left - 5);
    EXPECT_EQ(r.top, g.top - 5);
    EXPECT_EQ(r.right, g.right + 4);
    EXPECT_EQ(r.bottom, g.bottom + 4);
    // Scrolled out of view: no rectangle.
    EXPECT_EQ(RangeRect(*app, CellRange{0, 0, 1, 1}, r), 0);
}

TEST_F(LayoutTest, VisibleRangeEndsWithTheLastPartlyVisibleCell) {
    CellRange v = VisibleRange(*app);
    EXPECT_EQ(v.col1, 0);
    EXPECT_EQ(v.row1, 0);
    // col2 is the last column starting at or before the grid's right edge, so it may show only in
    // part.
    EXPECT_GT(ColumnLeftX(*app, v.col2 + 1, true), app->layout.gridRect.right);
    EXPECT_LE(ColumnLeftX(*app, v.col2, false), app->layout.gridRect.right);
    Sheet().leftColumn = 254;
    // Scrolled to the sheet's end, the result is one past the last column.
    EXPECT_EQ(LastVisibleColumn(*app), kLastColumn + 1);  // the sheet ends inside the grid
}

TEST_F(LayoutTest, ScrollingStopsAtTheEdgesAndTheFrozenPane) {
    Sheet().leftColumn = kLastColumn;
    // Line right at the last column stays put.
    OnHScroll(*app, 1 /* line right */, 0, app->hwndHScroll);
    EXPECT_EQ(Sheet().leftColumn, kLastColumn);
    Freeze(2, -1);  // A:C
    Sheet().leftColumn = 3;
    // With A:C frozen and D at the left, line left does not move under the pane.
    OnHScroll(*app, 0 /* line left */, 0, app->hwndHScroll);
    EXPECT_EQ(Sheet().leftColumn, 3);
    // Page down moves the top row to the row LastVisibleRow gave before the scroll.
    const int page = LastVisibleRow(*app);
    OnVScroll(*app, 3 /* page down */, 0, app->hwndVScroll);
    EXPECT_EQ(Sheet().topRow, page);
}

}  // namespace

namespace {

// Every row number drawn lies inside the row header, whatever the zoom and
// however long the numbers shown; near the top the header keeps its width.
TEST_F(LayoutTest, TheRowHeaderFitsTheLargestRowNumberShown) {
    for (int zoom : {50, 75, 100, 150, 200}) {
        Sheet().zoom = zoom;
        Relayout();
        // Scrolls back to A1 before the header width is checked.
        SetTopLeft(*app, 0, 0);
        Repaint();
        // (The test font keeps its size at every zoom, so small zooms widen.)
        if (zoom >= 100) {
            EXPECT_EQ(app->layout.rowHeaderRect.right - app->layout.rowHeaderRect.left, ZoomX(*app, kRowHeaderWidth));
        }
        // Selecting a row far down brings longer row numbers into view.
        for (int row : {999, 9990, 16300}) {
            SetSelection(*app, 0, row, Sheet().selection, 0, false);
            gdi::testing::ScopedRecorder recorder;
            Repaint();
            int numbers = 0;
            for (const gdi::testing::DrawRecord& r : recorder.Take()) {
                // Text records that begin with a digit count as row numbers. Each must lie inside
                // the header, with its right edge strictly left of the header's.
                if (r.kind != gdi::testing::DrawKind::Text || r.text.empty() || r.text[0] < u'0' || r.text[0] > u'9')
                    continue;
                ++numbers;
                EXPECT_GE(r.rect.left, app->layout.rowHeaderRect.left)
                    << zoom << " " << std::string(r.text.begin(), r.text.end());
                EXPECT_LT(r.rect.right, app->layout.rowHeaderRect.right)
                    << zoom << " " << std::string(r.text.begin(), r.text.end());
            }
            EXPECT_GT(numbers, 0) << zoom;
            // The grid begins where the header ends, so a wider header moves the grid right.
            EXPECT_EQ(app->layout.gridRect.left, app->layout.rowHeaderRect.right);
            // The active cell stays wholly in view beside the wider header.
            EXPECT_GE(ColumnLeftX(*app, 0, false), app->layout.gridRect.left);
        }
    }
}

}  // namespace
