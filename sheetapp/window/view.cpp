#include "sheetapp/window/view.h"

#include "engine/model/reference.h"
#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "sheetapp/window/app.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/window/tabbar.h"
#include "sheetapp/window/uielement.h"

namespace {

// Scrolls `area` by (dx, dy) and invalidates the uncovered strip plus 5
// pixels, so fonts that overhang a cell edge are redrawn whole.
void ScrollArea(App& app, RECT area, int dx, int dy) {
    ScrollWindowEx(app.hwndMain, dx, dy, &area, &area, nullptr, nullptr, 0);
    RECT strip = area;
    if (dx > 0) strip.right = area.left + dx + 5;
    if (dx < 0) strip.left = area.right + dx - 5;
    if (dy > 0) strip.bottom = area.top + dy + 5;
    if (dy < 0) strip.top = area.bottom + dy - 5;
    InvalidateRect(app.hwndMain, &strip, FALSE);
}

// Pixel scrolling when only the left column or only the top row changed and
// the old and new positions overlap; otherwise the whole client area. False
// when the position did not change at all.
bool RefreshScrolled(App& app, Worksheet& sheet) {
    const bool headers = sheet.showHeaders && !app.fullScreen;
    const int left = sheet.leftColumn, oldLeft = sheet.leftColumnPainted;
    const int top = sheet.topRow, oldTop = sheet.topRowPainted;
    if (top == oldTop && left == oldLeft) return false;
    if (top == oldTop) {
        RECT area = app.layout.gridRect;
        if (headers) area.top = app.layout.colHeaderRect.top;
        if (sheet.columnsFrozen) area.left = ColumnLeftX(app, left, false);
        if (left < oldLeft && left + VisibleColumnCount(app, left) > oldLeft) {
            ScrollArea(app, area, ColumnsWidth(app, left, oldLeft), 0);
            return true;
        }
        if (left > oldLeft && oldLeft + VisibleColumnCount(app, oldLeft) > left) {
            ScrollArea(app, area, -ColumnsWidth(app, oldLeft, left), 0);
            return true;
        }
    } else if (left == oldLeft) {
        RECT area = app.layout.gridRect;
        if (headers) area.left = app.layout.rowHeaderRect.left;
        if (sheet.rowsFrozen) area.top = RowTopY(app, top, false);
        if (top < oldTop && top + VisibleRowCount(app, top) > oldTop) {
            ScrollArea(app, area, 0, RowsHeight(app, top, oldTop));
            return true;
        }
        if (top > oldTop && oldTop + VisibleRowCount(app, oldTop) > top) {
            ScrollArea(app, area, 0, -RowsHeight(app, oldTop, top));
            return true;
        }
    }
    InvalidateRect(app.hwndMain, &app.layout.clientRect, FALSE);
    return true;
}

void RefreshSelection(App& app, const Worksheet& sheet) {
    InvalidateRect(app.hwndMain, &app.layout.gridRect, FALSE);
    if (!sheet.showHeaders || app.fullScreen) return;
    const CellRange& now = sheet.selection.range;
    const CellRange& before = sheet.paintedRange;
    if (IsWholeColumns(now) || IsWholeColumns(before)) InvalidateRect(app.hwndMain, &app.layout.colHeaderRect, FALSE);
    if (SpansAllColumns(now) || SpansAllColumns(before)) InvalidateRect(app.hwndMain, &app.layout.rowHeaderRect, FALSE);
    if (IsWholeSheet(now) || IsWholeSheet(before)) InvalidateRect(app.hwndMain, &app.layout.cornerRect, FALSE);
}

}  // namespace

View::View() = default;
View::~View() = default;

Worksheet* ActiveSheetOf(const View& view) { return view.doc ? view.doc->activeSheet : nullptr; }

void BeginViewUpdate(App& app) { ++app.updateBatch; }

void EndViewUpdate(App& app) {
    if (app.updateBatch == 0) return;
    if (--app.updateBatch == 0) RefreshView(app);
}

void InvalidateViewNow(App& app, uint16_t flags) {
    if (Worksheet* sheet = ActiveSheetOf(app)) {
        if (flags == kRedrawAll)
            sheet->redraw = kRedrawAll;
        else
            sheet->redraw |= flags;
    }
    RefreshView(app);
}

void InvalidateView(App& app, uint16_t flags) {
    if (app.updateBatch > 0) {
        if (Worksheet* sheet = ActiveSheetOf(app)) {
            if (flags == kRedrawAll)
                sheet->redraw = kRedrawAll;
            else
                sheet->redraw |= flags;
        }
        return;
    }
    InvalidateViewNow(app, flags);
}

void RefreshView(App& app) {
    Worksheet* sheet = ActiveSheetOf(app);
    if (!sheet || !app.hwndMain) return;
    if (GetUpdateRect(app.hwndMain, nullptr, FALSE) || FitRowHeader(app)) sheet->redraw = kRedrawAll;
    if (sheet->redraw & kRedrawAll) {
        InvalidateRect(app.hwndMain, nullptr, FALSE);
    } else if (sheet->redraw & kRedrawScrolled) {
        // A selection that changed with the scroll is repainted with the
        // grid; a scroll that came back to where it was is no scroll.
        if (!RefreshScrolled(app, *sheet)) sheet->redraw &= uint16_t(~kRedrawScrolled);
        if (sheet->redraw & kRedrawSelection) RefreshSelection(app, *sheet);
    } else if (sheet->redraw & kRedrawSelection) {
        RefreshSelection(app, *sheet);
    } else {
        sheet->redraw = kRedrawAll;
        InvalidateRect(app.hwndMain, nullptr, FALSE);
    }
    UpdateWindow(app.hwndMain);
    app.calls.syncEditor(app);
}
