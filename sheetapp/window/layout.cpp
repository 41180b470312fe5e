#include "sheetapp/window/layout.h"

#include <algorithm>

#include "engine/model/reference.h"
#include "engine/model/workbook.h"
#include "platform/user/control_defs.h"
#include "sheetapp/window/app.h"
#include "sheetapp/window/tabbar.h"
#include "sheetapp/window/uielement.h"
#include "sheetapp/window/formulabarstate.h"
#include "sheetapp/window/scrollbars.h"
#include "sheetapp/window/view.h"

namespace {

constexpr int kBeyondSheet = 30000;

// One direction of the grid: columns along x or rows along y. Every walk of
// the geometry is written once over it.
struct Axis {
    const App& app;
    const Worksheet& sheet;
    bool columns;

    int Last() const { return columns ? kLastColumn : kLastRow; }
    // Past the sheet's end lies nothing but the rest of the grid: one
    // "column" (or row) wider than any grid.
    int Size(int i) const {
        if (i > Last()) return kBeyondSheet;
        int pixels = columns ? SheetVisibleColumnPixels(sheet, i) : SheetVisibleRowPixels(sheet, i);
        return pixels * sheet.zoom / 100;
    }
    bool Frozen() const { return columns ? sheet.columnsFrozen : sheet.rowsFrozen; }
    int FirstFrozen() const { return columns ? sheet.firstFrozenColumn : sheet.firstFrozenRow; }
    int LastFrozen() const { return columns ? sheet.lastFrozenColumn : sheet.lastFrozenRow; }
    int Scroll() const { return columns ? sheet.leftColumn : sheet.topRow; }
    int GridStart() const { return columns ? app.layout.gridRect.left : app.layout.gridRect.top; }
    int GridEnd() const { return columns ? app.layout.gridRect.right : app.layout.gridRect.bottom; }

    int FirstDisplayed() const { return Frozen() ? FirstFrozen() : Scroll(); }
    // The next index in display order; Last() + 1 past the end.
    int Next(int i) const { return Frozen() && i == LastFrozen() ? Scroll() : i + 1; }
    int SumSizes(int first, int last) const {  // first .. last - 1
        int total = 0;
        for (int i = first; i < last; ++i) total += Size(i);
        return total;
    }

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
        int room = GridEnd() - GridStart();
        if (Frozen()) room -= SumSizes(FirstFrozen(), LastFrozen() + 1);
        int used = Size(k);
        if (margin && k < Last() && Size(k + 1) > 0 && used < room) ++used;
        int first = k;
        while (first > 0 && used + Size(first - 1) <= room) used += Size(--first);
        return first;
    }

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

Axis Columns(const App& app) { return Axis{app, *ActiveSheetOf(app), true}; }
Axis Rows(const App& app) { return Axis{app, *ActiveSheetOf(app), false}; }

// The row header's width for rows shown from y = top to bottom: its zoomed
// width, or wider where the largest row number shown needs more room.
int RowHeaderWidth(const App& app, int top, int bottom) {
    const Axis rows = Rows(app);
    int y = top, row = rows.FirstDisplayed(), last = row;
    while (y < bottom && row <= kLastRow) {
        y += rows.Size(row);
        last = row;
        row = rows.Next(row);
    }
    constexpr int kNumberMargin = 4;
    return std::max(ZoomX(app, kRowHeaderWidth), app.calls.rowHeaderTextWidth(rows.sheet, last) + kNumberMargin);
}

// The new first column (or row) a scroll bar code asks for; -1 for none.
int ScrollTarget(int code, int position, int current, int page, int last) {
    int target;
    switch (code) {
        case SB_LINEUP: target = current - 1; break;
        case SB_LINEDOWN: target = current + 1; break;
        case SB_PAGEUP: target = current - page; break;
        case SB_PAGEDOWN: target = current + page; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: target = position; break;
        case SB_TOP: target = 0; break;
        case SB_BOTTOM: target = last; break;
        default: return -1;
    }
    return std::clamp(target, 0, last);
}

}  // namespace

int ZoomX(const App& app, int n) {
    const Worksheet* sheet = ActiveSheetOf(app);
    return sheet ? n * sheet->zoom / 100 : n;
}

int ZoomY(const App& app, int n) { return ZoomX(app, n); }

void ComputeLayout(App& app, const RECT& client, bool keep) {
    const Worksheet* sheet = ActiveSheetOf(app);
    const bool headers = sheet && sheet->showHeaders && !app.fullScreen;
    if (!keep) {
        app.layout.clientRect = client;
        RECT bands{};
        if (app.hwndBands && IsWindowVisible(app.hwndBands) && GetClientRect(app.hwndBands, &bands)) app.layout.clientRect.top = bands.bottom;
        if (app.formulaBar.shown) {
            RECT bar{app.layout.clientRect.left, app.layout.clientRect.top, app.layout.clientRect.right,
                     app.layout.clientRect.top + kFormulaBarHeight};
            FormulaBarMove(app.formulaBar, bar);
            app.layout.clientRect.top += kFormulaBarHeight;
        }
        app.layout.viewRect = app.layout.clientRect;
        app.layout.cornerRect = app.layout.clientRect;
        if (!app.fullScreen) {
            app.layout.clientRect.right -= kScrollBarSize;
            app.layout.clientRect.bottom -= kScrollBarSize;
        }
        app.layout.colHeaderRect = app.layout.clientRect;
        app.layout.rowHeaderRect = app.layout.clientRect;
        const RECT& c = app.layout.clientRect;
        if (headers) {
            const int h = ZoomY(app, kColumnHeaderHeight), w = RowHeaderWidth(app, c.top + h, c.bottom);
            app.layout.cornerRect = RECT{c.left, c.top, c.left + w, c.top + h};
            app.layout.colHeaderRect = RECT{c.left + w, c.top, c.right, c.top + h};
            app.layout.rowHeaderRect = RECT{c.left, c.top + h, c.left + w, c.bottom};
        } else {
            app.layout.cornerRect = RECT{c.left, c.top, c.left, c.top};
            app.layout.colHeaderRect = RECT{c.left, c.top, c.right, c.top};
            app.layout.rowHeaderRect = RECT{c.left, c.top, c.left, c.bottom};
        }
    }

    RECT& split = app.splitBox->bounds;
    const RECT& v = app.layout.viewRect;
    if (app.fullScreen) {
        split.right = split.left;
        app.layout.tabScrollRect = app.tabBar->bounds = app.layout.bottomStripRect = app.layout.hScrollRect = app.layout.vScrollRect = RECT{};
        app.layout.gridRect = app.layout.clientRect;
        return;
    }
    const int s = v.bottom - kScrollBarSize;
    if (keep) split.left = std::max<LONG>(std::min<LONG>(split.left, v.right - kSplitBoxRightMargin), kSplitBoxMinLeft);
    split = RECT{split.left, s, split.left + 4, v.bottom};
    app.layout.tabScrollRect = RECT{v.left - 1, s, v.left + 26, v.bottom};
    app.tabBar->bounds = RECT{v.left + 26, s, split.left, v.bottom};
    app.layout.hScrollRect = RECT{split.right, s, v.right, v.bottom};
    app.layout.vScrollRect = RECT{v.right - kScrollBarSize, v.top - 1, v.right, s + 1};
    app.layout.bottomStripRect = RECT{v.left - 1, s, v.right, v.bottom};
    app.layout.gridRect = app.layout.clientRect;
    if (headers) {
        app.layout.gridRect.left = app.layout.rowHeaderRect.right;
        app.layout.gridRect.top += ZoomY(app, kColumnHeaderHeight);
    }
}

bool FitRowHeader(App& app) {
    const Worksheet* sheet = ActiveSheetOf(app);
    if (!sheet || !sheet->showHeaders || app.fullScreen || !app.hwndMain) return false;
    const RECT& header = app.layout.rowHeaderRect;
    if (RowHeaderWidth(app, header.top, header.bottom) == header.right - header.left) return false;
    RECT client;
    GetClientRect(app.hwndMain, &client);
    ComputeLayout(app, client, false);
    return true;
}

int ColumnFromX(const App& app, int x) { return Columns(app).FromPixel(x); }
int RowFromY(const App& app, int y) { return Rows(app).FromPixel(y); }

PackedCell CellFromPoint(const App& app, POINT point) {
    return PackedCell{uint16_t(RowFromY(app, point.y)), uint16_t(ColumnFromX(app, point.x))};
}

int ColumnLeftX(const App& app, int column, bool unbounded) { return Columns(app).Start(column, unbounded); }
int RowTopY(const App& app, int row, bool unbounded) { return Rows(app).Start(row, unbounded); }

POINT CellTopLeft(const App& app, int column, int row) {
    return POINT{ColumnLeftX(app, column, false), RowTopY(app, row, false)};
}

int ColumnsWidth(const App& app, int first, int last) { return Columns(app).SumSizes(first, last); }
int RowsHeight(const App& app, int first, int last) { return Rows(app).SumSizes(first, last); }

bool IsCellVisible(const App& app, int column, int row) {
    POINT p = CellTopLeft(app, column, row);
    return p.x >= 0 && p.x <= app.layout.gridRect.right && p.y >= 0 && p.y <= app.layout.gridRect.bottom;
}

int LastVisibleColumn(const App& app) { return Columns(app).LastVisible(); }
int LastVisibleRow(const App& app) { return Rows(app).LastVisible(); }
int LowestLeftColumnShowing(const App& app, int column, bool margin) {
    return Columns(app).LowestScrollShowing(column, margin);
}
int LowestTopRowShowing(const App& app, int row, bool margin) { return Rows(app).LowestScrollShowing(row, margin); }
int VisibleColumnCount(const App& app, int from) { return Columns(app).VisibleCount(from); }
int VisibleRowCount(const App& app, int from) { return Rows(app).VisibleCount(from); }

CellRange VisibleRange(const App& app) {
    const Worksheet& sheet = *ActiveSheetOf(app);
    return CellRange{int16_t(sheet.topRow), int16_t(sheet.leftColumn), int16_t(LastVisibleRow(app)),
                     int16_t(LastVisibleColumn(app))};
}

CellRange VisibleRangeWithFrozen(const App& app) {
    const Worksheet& sheet = *ActiveSheetOf(app);
    CellRange r = VisibleRange(app);
    if (sheet.columnsFrozen) r.col1 = sheet.firstFrozenColumn;
    if (sheet.rowsFrozen) r.row1 = sheet.firstFrozenRow;
    return r;
}

CellRange FrozenCornerRange(const App& app) {
    const Worksheet& sheet = *ActiveSheetOf(app);
    return CellRange{sheet.firstFrozenRow, sheet.firstFrozenColumn,
                     int16_t(std::min<int>(sheet.lastFrozenRow, LastVisibleRow(app))),
                     int16_t(std::min<int>(sheet.lastFrozenColumn, LastVisibleColumn(app)))};
}

CellRange FrozenColumnsRange(const App& app) {
    const Worksheet& sheet = *ActiveSheetOf(app);
    return CellRange{int16_t(sheet.topRow), sheet.firstFrozenColumn, int16_t(LastVisibleRow(app)),
                     int16_t(std::min<int>(sheet.lastFrozenColumn, LastVisibleColumn(app)))};
}

CellRange FrozenRowsRange(const App& app) {
    const Worksheet& sheet = *ActiveSheetOf(app);
    return CellRange{sheet.firstFrozenRow, int16_t(sheet.leftColumn),
                     int16_t(std::min<int>(sheet.lastFrozenRow, LastVisibleRow(app))),
                     int16_t(LastVisibleColumn(app))};
}

int RangeRect(const App& app, const CellRange& range, RECT& out) {
    const RECT& g = app.layout.gridRect;
    if (!RangesIntersect(range, VisibleRangeWithFrozen(app))) {
        out = RECT{g.left - 5, g.top - 5, g.left - 4, g.top - 4};
        return 0;
    }
    int left = ColumnLeftX(app, range.col1, false);
    if (left < g.left) left = g.left - 5;
    int top = RowTopY(app, range.row1, false);
    if (top < g.top) top = g.top - 5;
    int right = ColumnLeftX(app, range.col2 + 1, false);
    if (right > g.right) right = g.right + 5;
    int bottom = RowTopY(app, range.row2 + 1, false);
    if (bottom > g.bottom) bottom = g.bottom + 5;
    out = RECT{left, top, right - 1, bottom - 1};
    return left <= right - 1 && top <= bottom - 1 ? 1 : 0;
}

CellRange RangeFromRect(const App& app, const RECT& rect) {
    return CellRange{int16_t(RowFromY(app, rect.top)), int16_t(ColumnFromX(app, rect.left)),
                     int16_t(RowFromY(app, rect.bottom)), int16_t(ColumnFromX(app, rect.right))};
}

void OnHScroll(App& app, int code, int position, HWND control) {
    if (control && control == app.hwndTabScroll) return SheetTabBarScroll(*app.tabBar, code, position);
    Worksheet* sheet = ActiveSheetOf(app);
    if (!sheet || control != app.hwndHScroll) return;
    const int left = sheet->leftColumn;
    int target = ScrollTarget(code, position, left, LastVisibleColumn(app) - left, kLastColumn);
    if (target < 0 || target == left) return;
    if (sheet->columnsFrozen) target = std::max(target, sheet->lastFrozenColumn + 1);
    app.calls.beginPointMode(app);
    SetHorzScrollPos(app, target);
    sheet->leftColumn = target;
    InvalidateView(app, kRedrawScrolled);
}

void OnVScroll(App& app, int code, int position, HWND control) {
    Worksheet* sheet = ActiveSheetOf(app);
    if (!sheet || control != app.hwndVScroll) return;
    const int top = sheet->topRow;
    int target = ScrollTarget(code, position, top, LastVisibleRow(app) - top, kLastRow);
    if (target < 0 || target == top) return;
    if (sheet->rowsFrozen) target = std::max(target, sheet->lastFrozenRow + 1);
    app.calls.beginPointMode(app);
    SetVertScrollPos(app, target);
    sheet->topRow = target;
    InvalidateView(app, kRedrawScrolled);
}

void SyncScrollBars(App& app) {
    const Worksheet* sheet = ActiveSheetOf(app);
    if (!sheet) return;
    SetHorzScrollPos(app, sheet->leftColumn);
    SetVertScrollPos(app, sheet->topRow);
}
