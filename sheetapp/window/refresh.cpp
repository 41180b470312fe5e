/*
 * Turns the active sheet's redraw flags into window updates. An invalidation either marks the
 * flags and waits for the outermost batch to end, or goes straight to RefreshView. RefreshView
 * then scrolls pixels, invalidates the selection and headers, or invalidates everything, paints at
 * once and calls syncEditor. The scroll path compares the sheet's scroll position with the one it
 * last painted.
 */
#include "sheetapp/window/refresh.h"

#include "engine/model/reference.h"
#include "engine/model/sheet.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/window/view.h"

namespace {

// Scrolls `area` by (dx, dy) and invalidates the uncovered strip plus 5
// pixels, so fonts that overhang a cell edge are redrawn whole.
void ScrollArea(View& view, RECT area, int dx, int dy) {
    ScrollWindowEx(view.hwndMain, dx, dy, &area, &area, nullptr, nullptr, 0);
    RECT strip = area;
    if (dx > 0) strip.right = area.left + dx + 5;
    if (dx < 0) strip.left = area.right + dx - 5;
    if (dy > 0) strip.bottom = area.top + dy + 5;
    if (dy < 0) strip.top = area.bottom + dy - 5;
    InvalidateRect(view.hwndMain, &strip, FALSE);
}

// Pixel scrolling when only the left column or only the top row changed and
// the old and new positions overlap; otherwise the whole client area. False
// when the position did not change at all.
bool RefreshScrolled(View& view, Worksheet& sheet) {
    const bool headers = sheet.showHeaders && !view.fullScreen;
    const int left = sheet.leftColumn, oldLeft = sheet.leftColumnPainted;
    const int top = sheet.topRow, oldTop = sheet.topRowPainted;
    if (top == oldTop && left == oldLeft) return false;
    if (top == oldTop) {
        RECT area = view.layout.gridRect;
        if (headers) area.top = view.layout.colHeaderRect.top;
        // With frozen columns only the part right of the pane moves, starting at the left column's
        // edge.
        if (sheet.columnsFrozen) area.left = ColumnLeftX(view, left, false);
        // Pixels are reused only when the old left column is still among those shown from the new
        // one. Example: old 5, new 3, 10 columns shown from 3: the content moves right by the
        // width of columns 3 and 4.
        if (left < oldLeft && left + VisibleColumnCount(view, left) > oldLeft) {
            ScrollArea(view, area, ColumnsWidth(view, left, oldLeft), 0);
            return true;
        }
        if (left > oldLeft && oldLeft + VisibleColumnCount(view, oldLeft) > left) {
            ScrollArea(view, area, -ColumnsWidth(view, oldLeft, left), 0);
            return true;
        }
    } else if (left == oldLeft) {
        RECT area = view.layout.gridRect;
        if (headers) area.left = view.layout.rowHeaderRect.left;
        if (sheet.rowsFrozen) area.top = RowTopY(view, top, false);
        if (top < oldTop && top + VisibleRowCount(view, top) > oldTop) {
            ScrollArea(view, area, 0, RowsHeight(view, top, oldTop));
            return true;
        }
        if (top > oldTop && oldTop + VisibleRowCount(view, oldTop) > top) {
            ScrollArea(view, area, 0, -RowsHeight(view, oldTop, top));
            return true;
        }
    }
    // Both directions changed, or the move is too far for the old and new views to overlap.
    InvalidateRect(view.hwndMain, &view.layout.clientRect, FALSE);
    return true;
}

void RefreshSelection(View& view, const Worksheet& sheet) {
    InvalidateRect(view.hwndMain, &view.layout.gridRect, FALSE);
    if (!sheet.showHeaders || view.fullScreen) return;
    const CellRange& now = sheet.selection.range;
    const CellRange& before = sheet.paintedRange;
    // Each header is invalidated when either the current or the last painted selection passes its
    // test, so a highlight drawn before is also removed.
    if (IsWholeColumns(now) || IsWholeColumns(before)) InvalidateRect(view.hwndMain, &view.layout.colHeaderRect, FALSE);
    if (SpansAllColumns(now) || SpansAllColumns(before))
        InvalidateRect(view.hwndMain, &view.layout.rowHeaderRect, FALSE);
    if (IsWholeSheet(now) || IsWholeSheet(before)) InvalidateRect(view.hwndMain, &view.layout.cornerRect, FALSE);
}

}  // namespace

void BeginViewUpdate(View& view) { ++view.updateBatch; }

void EndViewUpdate(View& view) {
    // An end without a matching begin is ignored.
    if (view.updateBatch == 0) return;
    if (--view.updateBatch == 0) RefreshView(view);
}

void InvalidateViewNow(View& view, uint16_t flags) {
    if (Worksheet* sheet = ActiveSheetOf(view)) {
        if (flags == kRedrawAll) sheet->redraw = kRedrawAll;
        else sheet->redraw |= flags;
    }
    RefreshView(view);
}

void InvalidateView(View& view, uint16_t flags) {
    // Inside a batch only the flags are marked; the refresh in EndViewUpdate acts on them.
    if (view.updateBatch > 0) {
        if (Worksheet* sheet = ActiveSheetOf(view)) {
            if (flags == kRedrawAll) sheet->redraw = kRedrawAll;
            else sheet->redraw |= flags;
        }
        return;
    }
    InvalidateViewNow(view, flags);
}

void RefreshView(View& view) {
    Worksheet* sheet = ActiveSheetOf(view);
    if (!sheet || !view.hwndMain) return;
    // A pending update region, or a row header that changed width, means a full repaint.
    if (GetUpdateRect(view.hwndMain, nullptr, FALSE) || FitRowHeader(view)) sheet->redraw = kRedrawAll;
    if (sheet->redraw & kRedrawAll) {
        InvalidateRect(view.hwndMain, nullptr, FALSE);
    } else if (sheet->redraw & kRedrawScrolled) {
        // A selection that changed with the scroll is repainted with the
        // grid; a scroll that came back to where it was is no scroll.
        if (!RefreshScrolled(view, *sheet)) sheet->redraw &= uint16_t(~kRedrawScrolled);
        if (sheet->redraw & kRedrawSelection) RefreshSelection(view, *sheet);
    } else if (sheet->redraw & kRedrawSelection) {
        RefreshSelection(view, *sheet);
    } else {
        // No known flag is set, so everything is repainted.
        sheet->redraw = kRedrawAll;
        InvalidateRect(view.hwndMain, nullptr, FALSE);
    }
    UpdateWindow(view.hwndMain);
    view.calls.syncEditor();
}
