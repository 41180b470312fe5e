/*
 * Maps between screen pixels and the active sheet's columns and rows, and places the main window's
 * parts. Every walk over the grid goes through Axis, which reads one direction of the sheet
 * (zoomed sizes, frozen pane, scroll position) and the grid rectangle from the view's layout, so
 * the public functions only choose columns or rows. ComputeLayout fills the rectangles those walks
 * read. FitRowHeader runs it again when the row header's needed width changes.
 */
#include "sheetapp/window/layout.h"

#include <algorithm>

#include "engine/model/reference.h"
#include "engine/model/workbook.h"
#include "sheetapp/window/tabbar.h"
#include "sheetapp/window/uielement.h"
#include "sheetapp/window/formulabarstate.h"
#include "sheetapp/window/view.h"

namespace {

// The size of every index past the sheet's end, so a walk in display order that runs off the sheet
// still passes the grid's end and stops.
constexpr int kBeyondSheet = 30000;

// One direction of the grid: columns along x or rows along y. Every walk of
// the geometry is written once over it.
struct Axis {
    const View& view;
    const Worksheet& sheet;
    bool columns;

    int Last() const { return columns ? kLastColumn : kLastRow; }
    // Past the sheet's end lies nothing but the rest of the grid: one
    // "column" (or row) wider than any grid.
    int Size(int i) const {
        if (i > Last()) return kBeyondSheet;
        int pixels = columns ? SheetVisibleColumnPixels(sheet, i) : SheetVisibleRowPixels(sheet, i);
        // Zoom is a truncated percentage: a 64-pixel column is 48 pixels at zoom 75 and 70 at zoom
        // 110.
        return pixels * sheet.zoom / 100;
    }
    bool Frozen() const { return columns ? sheet.columnsFrozen : sheet.rowsFrozen; }
    int FirstFrozen() const { return columns ? sheet.firstFrozenColumn : sheet.firstFrozenRow; }
    int LastFrozen() const { return columns ? sheet.lastFrozenColumn : sheet.lastFrozenRow; }
    int Scroll() const { return columns ? sheet.leftColumn : sheet.topRow; }
    int GridStart() const { return columns ? view.layout.gridRect.left : view.layout.gridRect.top; }
    int GridEnd() const { return columns ? view.layout.gridRect.right : view.layout.gridRect.bottom; }

    int FirstDisplayed() const { return Frozen() ? FirstFrozen() : Scroll(); }
    // The next index in display order; Last() + 1 past the end.
    int Next(int i) const { return Frozen() && i == LastFrozen() ? Scroll() : i + 1; }
    int SumSizes(int first, int last) const {  // first .. last - 1
        int total = 0;
        for (int i = first; i < last; ++i) total += Size(i);
        return total;
    }

    // A pixel on a boundary belongs to the index before it. Pixels before the grid walk back
    // through the indexes before the first displayed one and stop at 0, and pixels past the sheet
    // give Last(). Example: grid from x = 30, 64-pixel columns, left column 0 and no freeze: x =
    // 94 gives 0, x = 95 gives 1.
    int FromPixel(int x) const {
        int x0 = GridStart();
        int c = FirstDisplayed();
        if (x == x0) return c;
        if (x < x0) {
            for (int k = c - 1; k >= 0; --k) {
                x0 -= Size(k);
                if (x >= x0) return k;
            }
            return 0;
        }
        for (;;) {
            x0 += Size(c);
            if (x <= x0) return c;
            int next = Next(c);
            if (next > Last()) return Last();
            c = next;
        }
    }

    // Indexes before the first displayed one start left of the grid. A bounded walk returns as
    // soon as it passes the grid's end. An index hidden between the frozen pane and the scroll
    // position starts at the scroll position's edge when bounded and further back when unbounded.
    // Example: columns 0 and 1 frozen, 64 pixels each, grid from 30, left column 5: column 5
    // starts at 158, and column 3 starts at 158 bounded and at 30 unbounded.
    int Start(int k, bool unbounded) const {
        int x = GridStart();
        int c = FirstDisplayed();
        if (k < c) return x - SumSizes(k, c);
        while (c < k) {
            x += Size(c);
            if (!unbounded && x > GridEnd()) return x;
            if (Frozen() && c == LastFrozen()) {
                c = Scroll();
                if (k < c) return unbounded ? x - SumSizes(k, c) : x;
            } else {
                ++c;
            }
        }
        return x;
    }

    // Last() + 1 when the sheet ends inside the grid.
    int LastVisible() const {
        // An index counts when it starts at or before the grid's end, so a partly shown last one
        // is included. The walk breaks once it has stepped onto the index past the sheet.
        int x = GridStart();
        int c = FirstDisplayed();
        int previous = c;
        while (x <= GridEnd()) {
            x += Size(c);
            previous = c;
            if (c > Last()) break;
            c = Next(c);
        }
        return previous;
    }

    // The smallest first scrolling index from which index k ends inside the
    // grid, after the frozen pane; k itself when it is wider than that room.
    // The margin keeps the start of the next one in view too, where it fits.
    int LowestScrollShowing(int k, bool margin) const {
        // Room is the grid's extent less the frozen pane. Example without margin: room 300,
        // 64-pixel columns, k = 10: columns 9, 8 and 7 fit (256 pixels) and column 6 would make
        // 320, so the result is 7.
        int room = GridEnd() - GridStart();
        if (Frozen()) room -= SumSizes(FirstFrozen(), LastFrozen() + 1);
        int used = Size(k);
        if (margin && k < Last() && Size(k + 1) > 0 && used < room) ++used;
        int first = k;
        while (first > 0 && used + Size(first - 1) <= room) used += Size(--first);
        return first;
    }

    // The frozen pane's width is used up first. The walk then counts indexes from `from` that
    // start before the grid's end, a partly shown one included, never past Last().
    int VisibleCount(int from) const {
        int x = GridStart();
        const int end = GridEnd();
        if (Frozen())
            for (int c = FirstFrozen(); c <= LastFrozen() && x < end; ++c) x += Size(c);
        int count = 0;
        for (int c = from; c <= Last() && x < end; ++c) {
            x += Size(c);
            ++count;
        }
        return count;
    }
};

// Both need an active sheet, whose pointer is dereferenced without a check.
Axis Columns(const View& view) { return Axis{view, *ActiveSheetOf(view), true}; }
Axis Rows(const View& view) { return Axis{view, *ActiveSheetOf(view), false}; }

// The row header's width for rows shown from y = top to bottom: its zoomed
// width, or wider where the largest row number shown needs more room.
int RowHeaderWidth(const View& view, int top, int bottom) {
    const Axis rows = Rows(view);
    int y = top, row = rows.FirstDisplayed(), last = row;
    // The walk stops at the sheet's last row, so the row number measured is never past it.
    while (y < bottom && row <= kLastRow) {
        y += rows.Size(row);
        last = row;
        row = rows.Next(row);
    }
    constexpr int kNumberMargin = 4;
    return std::max(ZoomX(view, kRowHeaderWidth), view.calls.rowHeaderTextWidth(rows.sheet, last) + kNumberMargin);
}

}  // namespace

// At zoom 75 the 26-pixel row header becomes 19 (1950 / 100, truncated).
int ZoomX(const View& view, int n) {
    const Worksheet* sheet = ActiveSheetOf(view);
    return sheet ? n * sheet->zoom / 100 : n;
}

int ZoomY(const View& view, int n) { return ZoomX(view, n); }

void ComputeLayout(View& view, const RECT& client, bool keep) {
    const Worksheet* sheet = ActiveSheetOf(view);
    const bool headers = sheet && sheet->showHeaders && !view.fullScreen;
    // A full pass. The area below the visible command bands is taken, then the formula bar is
    // moved into its top kFormulaBarHeight pixels when it is shown. Outside full screen the scroll
    // bar strip is cut off on the right and bottom, and what remains is shared between the headers
    // and the grid.
    if (!keep) {
        view.layout.clientRect = client;
        RECT bands{};
        // The bands' client rectangle gives their height, used as an offset from the top of the
        // main window's client area.
        if (view.hwndBands && IsWindowVisible(view.hwndBands) && GetClientRect(view.hwndBands, &bands))
            view.layout.clientRect.top = bands.bottom;
        if (view.formulaBar.shown) {
            RECT bar{view.layout.clientRect.left, view.layout.clientRect.top, view.layout.clientRect.right,
                     view.layout.clientRect.top + kFormulaBarHeight};
            FormulaBarMove(view.formulaBar, bar);
            view.layout.clientRect.top += kFormulaBarHeight;
        }
        view.layout.viewRect = view.layout.clientRect;
        view.layout.cornerRect = view.layout.clientRect;
        if (!view.fullScreen) {
            view.layout.clientRect.right -= kScrollBarSize;
            view.layout.clientRect.bottom -= kScrollBarSize;
        }
        view.layout.colHeaderRect = view.layout.clientRect;
        view.layout.rowHeaderRect = view.layout.clientRect;
        const RECT& c = view.layout.clientRect;
        if (headers) {
            // The row header's width is measured over the rows shown below the column header at
            // the current zoom and scroll.
            const int h = ZoomY(view, kColumnHeaderHeight), w = RowHeaderWidth(view, c.top + h, c.bottom);
            view.layout.cornerRect = RECT{c.left, c.top, c.left + w, c.top + h};
            view.layout.colHeaderRect = RECT{c.left + w, c.top, c.right, c.top + h};
            view.layout.rowHeaderRect = RECT{c.left, c.top + h, c.left + w, c.bottom};
        } else {
            view.layout.cornerRect = RECT{c.left, c.top, c.left, c.top};
            view.layout.colHeaderRect = RECT{c.left, c.top, c.right, c.top};
            view.layout.rowHeaderRect = RECT{c.left, c.top, c.left, c.bottom};
        }
    }

    // Only the split box's left edge carries over between calls; the rest of the bottom strip is
    // rebuilt from viewRect.
    RECT& split = view.splitBox->bounds;
    const RECT& v = view.layout.viewRect;
    if (view.fullScreen) {
        split.right = split.left;
        AppLayout& l = view.layout;
        // Full screen gives the tabs and scroll bars empty rectangles. The grid takes the client
        // area, which was not shrunk for the strip.
        l.tabScrollRect = view.tabBar->bounds = l.bottomStripRect = l.hScrollRect = l.vScrollRect = RECT{};
        view.layout.gridRect = view.layout.clientRect;
        return;
    }
    const int s = v.bottom - kScrollBarSize;
    // Only a drag (keep) clamps the split box, between kSplitBoxMinLeft and kSplitBoxRightMargin
    // pixels from the view's right.
    if (keep) split.left = std::max<LONG>(std::min<LONG>(split.left, v.right - kSplitBoxRightMargin), kSplitBoxMinLeft);
    split = RECT{split.left, s, split.left + 4, v.bottom};
    // The tab scroller is 27 pixels wide from a pixel left of the view. The tabs run from its
    // right end to the 4-pixel split box, and the horizontal bar runs from there to the right.
    view.layout.tabScrollRect = RECT{v.left - 1, s, v.left + 26, v.bottom};
    // A new screen size lays the tabs out to it; the split box dragged
    // leaves them as the user scrolled them.
    const RECT tabs{v.left + 26, s, split.left, v.bottom};
    if (keep) view.tabBar->bounds = tabs;
    else SheetTabBarSetBounds(*view.tabBar, tabs);
    view.layout.hScrollRect = RECT{split.right, s, v.right, v.bottom};
    view.layout.vScrollRect = RECT{v.right - kScrollBarSize, v.top - 1, v.right, s + 1};
    view.layout.bottomStripRect = RECT{v.left - 1, s, v.right, v.bottom};
    view.layout.gridRect = view.layout.clientRect;
    if (headers) {
        // With keep, rowHeaderRect comes from the last full pass, so the grid's left edge moves
        // only with a full pass.
        view.layout.gridRect.left = view.layout.rowHeaderRect.right;
        view.layout.gridRect.top += ZoomY(view, kColumnHeaderHeight);
    }
}

bool FitRowHeader(View& view) {
    const Worksheet* sheet = ActiveSheetOf(view);
    if (!sheet || !sheet->showHeaders || view.fullScreen || !view.hwndMain) return false;
    const RECT& header = view.layout.rowHeaderRect;
    if (RowHeaderWidth(view, header.top, header.bottom) == header.right - header.left) return false;
    RECT client;
    // A full pass rebuilds the headers, grid and bottom strip around the new width; RefreshView
    // then repaints everything.
    GetClientRect(view.hwndMain, &client);
    ComputeLayout(view, client, false);
    return true;
}

int ColumnFromX(const View& view, int x) { return Columns(view).FromPixel(x); }
int RowFromY(const View& view, int y) { return Rows(view).FromPixel(y); }

PackedCell CellFromPoint(const View& view, POINT point) {
    return PackedCell{uint16_t(RowFromY(view, point.y)), uint16_t(ColumnFromX(view, point.x))};
}

int ColumnLeftX(const View& view, int column, bool unbounded) { return Columns(view).Start(column, unbounded); }
int RowTopY(const View& view, int row, bool unbounded) { return Rows(view).Start(row, unbounded); }

POINT CellTopLeft(const View& view, int column, int row) {
    return POINT{ColumnLeftX(view, column, false), RowTopY(view, row, false)};
}

int ColumnsWidth(const View& view, int first, int last) { return Columns(view).SumSizes(first, last); }
int RowsHeight(const View& view, int first, int last) { return Rows(view).SumSizes(first, last); }

bool IsCellVisible(const View& view, int column, int row) {
    POINT p = CellTopLeft(view, column, row);
    return p.x >= 0 && p.x <= view.layout.gridRect.right && p.y >= 0 && p.y <= view.layout.gridRect.bottom;
}

int LastVisibleColumn(const View& view) { return Columns(view).LastVisible(); }
int LastVisibleRow(const View& view) { return Rows(view).LastVisible(); }
int LowestLeftColumnShowing(const View& view, int column, bool margin) {
    return Columns(view).LowestScrollShowing(column, margin);
}
int LowestTopRowShowing(const View& view, int row, bool margin) { return Rows(view).LowestScrollShowing(row, margin); }
int VisibleColumnCount(const View& view, int from) { return Columns(view).VisibleCount(from); }
int VisibleRowCount(const View& view, int from) { return Rows(view).VisibleCount(from); }

CellRange VisibleRange(const View& view) {
    const Worksheet& sheet = *ActiveSheetOf(view);
    // Runs from the scroll position to the last row and column shown, even partly; these may be
    // one past the sheet's last.
    return CellRange{int16_t(sheet.topRow), int16_t(sheet.leftColumn), int16_t(LastVisibleRow(view)),
                     int16_t(LastVisibleColumn(view))};
}

CellRange VisibleRangeWithFrozen(const View& view) {
    const Worksheet& sheet = *ActiveSheetOf(view);
    CellRange r = VisibleRange(view);
    if (sheet.columnsFrozen) r.col1 = sheet.firstFrozenColumn;
    if (sheet.rowsFrozen) r.row1 = sheet.firstFrozenRow;
    return r;
}

CellRange FrozenCornerRange(const View& view) {
    const Worksheet& sheet = *ActiveSheetOf(view);
    // Clipped to what is shown, so a frozen pane wider than the grid ends at the last visible
    // index.
    return CellRange{sheet.firstFrozenRow, sheet.firstFrozenColumn,
                     int16_t(std::min<int>(sheet.lastFrozenRow, LastVisibleRow(view))),
                     int16_t(std::min<int>(sheet.lastFrozenColumn, LastVisibleColumn(view)))};
}

CellRange FrozenColumnsRange(const View& view) {
    const Worksheet& sheet = *ActiveSheetOf(view);
    return CellRange{int16_t(sheet.topRow), sheet.firstFrozenColumn, int16_t(LastVisibleRow(view)),
                     int16_t(std::min<int>(sheet.lastFrozenColumn, LastVisibleColumn(view)))};
}

CellRange FrozenRowsRange(const View& view) {
    const Worksheet& sheet = *ActiveSheetOf(view);
    return CellRange{sheet.firstFrozenRow, int16_t(sheet.leftColumn),
                     int16_t(std::min<int>(sheet.lastFrozenRow, LastVisibleRow(view))),
                     int16_t(LastVisibleColumn(view))};
}

int RangeRect(const View& view, const CellRange& range, RECT& out) {
    const RECT& g = view.layout.gridRect;
    // A range wholly outside what is shown gets a one-pixel rectangle 5 pixels above and left of
    // the grid.
    if (!RangesIntersect(range, VisibleRangeWithFrozen(view))) {
        out = RECT{g.left - 5, g.top - 5, g.left - 4, g.top - 4};
        return 0;
    }
    int left = ColumnLeftX(view, range.col1, false);
    if (left < g.left) left = g.left - 5;
    int top = RowTopY(view, range.row1, false);
    if (top < g.top) top = g.top - 5;
    // Right and bottom are where the next column or row begins, less one. Example: grid from 30,
    // 64-pixel columns, left column 0: columns 2 to 3 give left 158 and right 285.
    int right = ColumnLeftX(view, range.col2 + 1, false);
    if (right > g.right) right = g.right + 5;
    int bottom = RowTopY(view, range.row2 + 1, false);
    if (bottom > g.bottom) bottom = g.bottom + 5;
    out = RECT{left, top, right - 1, bottom - 1};
    return left <= right - 1 && top <= bottom - 1 ? 1 : 0;
}

CellRange RangeFromRect(const View& view, const RECT& rect) {
    // Each corner is mapped on its own, so a corner on a boundary takes the column or row before
    // it.
    return CellRange{int16_t(RowFromY(view, rect.top)), int16_t(ColumnFromX(view, rect.left)),
                     int16_t(RowFromY(view, rect.bottom)), int16_t(ColumnFromX(view, rect.right))};
}
