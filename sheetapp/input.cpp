/*
 * Turns keys and mouse input on the grid into selection moves, scrolling and cell edits. OnKeyDown
 * builds selection flags from Shift and from whether the selection covers whole rows or columns.
 * It collapses the selection when Shift is up, then moves the selection's moving corner by the key
 * through MoveActiveCell. A button press picks the grid, a header or the corner, starts mouse
 * capture and the autoscroll timer, and records a gesture. Mouse moves then extend the selection
 * with that gesture until the button comes up. F2 and a double click open the active cell's text
 * for editing.
 */
#include "sheetapp/input.h"

#include <algorithm>

#include "engine/cellinput.h"
#include "engine/valuetext.h"
#include "engine/drawutil.h"
#include "engine/rangeiter.h"
#include "engine/reference.h"
#include "engine/workbook.h"
#include "sheetapp/app.h"
#include "sheetapp/celltask.h"
#include "sheetapp/formulabar.h"
#include "sheetapp/layout.h"
#include "sheetapp/paint.h"
#include "sheetapp/protection.h"
#include "sheetapp/selection.h"
#include "sheetapp/typing.h"
#include "sheetapp/view.h"

namespace {

bool KeyHeld(int key) { return GetKeyState(key) < 0; }

bool ColumnShown(const Worksheet& sheet, int column) { return SheetVisibleColumnPixels(sheet, column) > 0; }
bool RowShown(const Worksheet& sheet, int row) { return SheetVisibleRowPixels(sheet, row) > 0; }

// The shown column before `column`, passing hidden ones; when column 0 is
// reached hidden, the first shown column after it. -1 at column 0.
int PreviousShown(int index, bool (*shown)(const Worksheet&, int), const Worksheet& sheet, int last) {
    if (index <= 0) return -1;
    int i = index - 1;
    while (i > 0 && !shown(sheet, i)) --i;
    if (!shown(sheet, i))
        while (i < last && !shown(sheet, i)) ++i;
    return i;
}

// The next shown one, at most `last`; -1 at `last`.
int NextShown(int index, bool (*shown)(const Worksheet&, int), const Worksheet& sheet, int last) {
    if (index >= last) return -1;
    int i = index + 1;
    while (i < last && !shown(sheet, i)) ++i;
    return i;
}

// Tab in a protected sheet: the next (or previous) cell holding a value or
// a style that is not locked.
void TabToUnlockedCell(App& app, bool back) {
    Worksheet& sheet = *AppActiveSheet(app);
    const PackedCell active = sheet.selection.active;
    CellRange whole;
    SetWholeSheetRange(whole);
    RangeIter it;
    RangeIterInit(it, &sheet, whole, false);
    CellRecord cell;
    if (back) {
        // Starts just beside the active cell, so the active cell itself is never found. When no
        // further unlocked used cell exists, the active cell stays where it is, with no wrap.
        RangeIterSeekBack(it, active.col - 1, active.row);
        while (RangeIterPrevUsed(it, cell))
            if (!SheetCellLocked(sheet, it.column, it.row)) return MoveActiveCell(app, it.column, it.row, 0, false);
    } else {
        RangeIterSeek(it, active.col + 1, active.row);
        while (RangeIterNextUsed(it, cell))
            if (!SheetCellLocked(sheet, it.column, it.row)) return MoveActiveCell(app, it.column, it.row, 0, false);
    }
}

// F2: edit the active cell's text.
void EditActiveCell(App& app) {
    // Ignored during an edit, while pointing, on a locked cell, or when the active cell has a
    // task.
    if (app.formulaBar.editing || app.pointing || CheckLockedCell(app) || ActiveCellHasTask(app)) return;
    const Worksheet& sheet = *AppActiveSheet(app);
    std::u16string text;
    // A hidden formula opens an empty edit instead of showing the formula text.
    if (!IsActiveFormulaHidden(app)) {
        CellRecord cell;
        SheetCopyCell(sheet, sheet.selection.active.col, sheet.selection.active.row, cell);
        text = ValueToEditText(cell.value);
    }
    BeginCellEdit(app, text);
    // Selects the whole text, so typing replaces it.
    FormulaBarSelect(app.formulaBar, 0, int(text.size()));
}

}  // namespace

void OnKeyDown(App& app, int key) {
    // Shift or Control pressed alone only changes the state read below, and moves nothing.
    if (key == VK_SHIFT || key == VK_CONTROL || !AppActiveSheet(app)) return;
    const bool shift = KeyHeld(VK_SHIFT), ctrl = KeyHeld(VK_CONTROL), alt = KeyHeld(VK_MENU);
    Worksheet& sheet = *AppActiveSheet(app);
    SheetSelection& sel = CurrentSelection(app);
    uint16_t flags = 0;
    if (shift) {
        flags = kSelectExtend;
        // Whole rows extend as rows, and whole columns add the column bit. A selection that is
        // both becomes kSelectSheet plus extend.
        if (SpansAllColumns(sel.range)) flags = kSelectExtend | kSelectRows;
        if (IsWholeColumns(sel.range)) flags |= kSelectColumns;
    }
    // Without Shift the selection shrinks to the active cell first, so every move starts from one
    // cell. With Shift, moves start from the moving corner so the range grows or shrinks from that
    // edge.
    if (!shift) CollapseSelection(app, sel);
    const int column = sel.moving.col, row = sel.moving.row;
    auto moveTo = [&](int c, int r) {
        if (c >= 0 && r >= 0) MoveActiveCell(app, c, r, flags, false);
    };
    switch (key) {
        case VK_LEFT:
            if (ctrl) return moveTo(SheetDataEdgeLeft(sheet, column, row), row);
            return moveTo(PreviousShown(column, ColumnShown, sheet, kLastColumn), row);
        case VK_RIGHT:
            if (ctrl) return moveTo(SheetDataEdgeRight(sheet, column, row), row);
            return moveTo(NextShown(column, ColumnShown, sheet, kLastColumn), row);
        case VK_UP:
            if (ctrl) return moveTo(column, SheetDataEdgeUp(sheet, column, row));
            return moveTo(column, PreviousShown(row, RowShown, sheet, kLastRow));
        case VK_DOWN:
            if (ctrl) return moveTo(column, SheetDataEdgeDown(sheet, column, row));
            return moveTo(column, NextShown(row, RowShown, sheet, kLastRow));
        case VK_HOME:
            return ctrl ? moveTo(0, 0) : moveTo(0, row);
        case VK_END:
            if (ctrl) {
                // Ctrl+End goes to the last value row, then to that row's last value column. Each
                // falls back to 0 on an empty sheet.
                int last = std::max(SheetLastValueRow(sheet, -1), 0);
                return moveTo(std::max(SheetRowLastValueColumn(sheet, last), 0), last);
            }
            return moveTo(std::max(SheetRowLastValueColumn(sheet, row), 0), row);
        case VK_PRIOR:
            if (alt) return moveTo(std::max(column - VisibleColumnCount(app, sheet.leftColumn) + 1, 0), row);
            // Pages by one fewer than the rows shown from the top row. For example, 20 shown rows
            // move row 50 to row 31. Alt pages by columns instead.
            return moveTo(column, std::max(row - VisibleRowCount(app, sheet.topRow) + 1, 0));
        case VK_NEXT:
            if (ctrl) return;
            if (alt)
                return moveTo(std::min(column + VisibleColumnCount(app, sheet.leftColumn) - 1, kLastColumn), row);
            return moveTo(column, std::min(row + VisibleRowCount(app, sheet.topRow) - 1, kLastRow));
        case VK_TAB:
            // In a protected sheet Tab jumps between unlocked used cells, with or without Ctrl.
            if (IsProtected(app)) return TabToUnlockedCell(app, shift);
            if (ctrl) return;
            // Clears the extend flags so that Shift+Tab moves one cell back instead of extending.
            flags = 0;
            if (shift) return moveTo(PreviousShown(column, ColumnShown, sheet, kLastColumn), row);
            return moveTo(NextShown(column, ColumnShown, sheet, kLastColumn), row);
        case VK_F2:
            return EditActiveCell(app);
        default:
            return;
    }
}

void OnLButtonDown(App& app, uint32_t flags, int x, int y) {
    if (!AppActiveSheet(app)) return;
    // A click during an edit first tries to start pointing. If that fails the edit is committed,
    // and a failed commit drops the click.
    if (app.formulaBar.editing && !BeginPointMode(app) && !CommitEdit(app, false)) return;
    Worksheet& sheet = *AppActiveSheet(app);
    // Capture and the autoscroll timer start on every click, even one outside all four areas.
    // OnLButtonUp stops both.
    app.mouseCaptured = 1;
    app.lastPen.x = kNoPenPosition;
    SetTimer(app.hwndMain, kAutoScrollTimer, kAutoScrollMs, nullptr);
    SetCapture(app.hwndMain);
    const bool shift = (flags & MK_SHIFT) != 0;
    const POINT p{x, y};
    if (PtInRect(&app.gridRect, p)) {
        const PackedCell cell = CellFromPoint(app, p);
        if (!RangeRect(app, sheet.selection.range, app.selFrameRect)) sheet.redraw = kRedrawAll;
        // A click on the selection's frame sets mouse mode 0, which OnMouseMove ignores, instead
        // of starting a new selection.
        if (!app.pointing && RectFrameHit(app.selFrameRect, x, y, 3)) {
            app.mouseMode = 0;
        } else {
            app.mouseMode = 1;
            SetSelection(app, cell.col, cell.row, CurrentSelection(app), shift ? kSelectExtend : 0, false);
        }
        // Set after SetSelection has overwritten it, so that dragging from here extends the
        // selection.
        app.selectGesture = 1;
    } else if (PtInRect(&app.colHeaderRect, p)) {
        app.mouseMode = 1;
        SetSelection(app, ColumnFromX(app, x - 4), RowFromY(app, y), CurrentSelection(app),
                     uint16_t(kSelectColumns | (shift ? kSelectExtend : 0)), false);
        // The extend bit makes a header drag extend from the clicked row or column.
        app.selectGesture = kSelectColumns | kSelectExtend;
    } else if (PtInRect(&app.rowHeaderRect, p)) {
        app.mouseMode = 1;
        SetSelection(app, ColumnFromX(app, x), RowFromY(app, y - 3), CurrentSelection(app),
                     uint16_t(kSelectRows | (shift ? kSelectExtend : 0)), false);
        app.selectGesture = kSelectRows | kSelectExtend;
    } else if (PtInRect(&app.cornerRect, p)) {
        app.mouseMode = 1;
        SetSelection(app, 0, 0, CurrentSelection(app), kSelectSheet, false);
        app.selectGesture = kSelectSheet | kSelectExtend;
    }
}

void OnMouseMove(App& app, uint32_t flags, int x, int y) {
    app.lastPen.flags = flags;
    app.lastPen.x = x;
    app.lastPen.y = y;
    // The pen position is stored even when nothing is captured. Selection only follows it during a
    // drag in mouse mode 1.
    if (!app.mouseCaptured || app.mouseMode != 1 || !AppActiveSheet(app)) return;
    // A pen above the window comes as a large y.
    if (y > 30000) y = app.gridRect.top - 1;
    const PackedCell cell = CellFromPoint(app, POINT{x, y});
    SheetSelection& sel = CurrentSelection(app);
    const uint16_t gesture = app.selectGesture;
    // Row and column gestures redo the selection only when the moving corner's row or column
    // changes. This includes the whole-sheet gesture, whose row bit is set.
    if (((gesture & kSelectRows) && cell.row != sel.moving.row) ||
        ((gesture & kSelectColumns) && cell.col != sel.moving.col)) {
        SetSelection(app, cell.col, cell.row, sel, gesture, true);
    } else if (gesture == kSelectExtend && (cell.row != sel.moving.row || cell.col != sel.moving.col)) {
        SetSelection(app, cell.col, cell.row, sel, kSelectExtend, true);
    }
}

void OnLButtonUp(App& app, uint32_t flags, int x, int y) {
    // The gesture and the timer are cleared on every release, but only a captured press releases
    // the capture.
    const bool captured = app.mouseCaptured != 0;
    app.mouseCaptured = 0;
    app.selectGesture = 0;
    KillTimer(app.hwndMain, kAutoScrollTimer);
    if (!captured) return;
    ReleaseCapture();
    app.mouseMode = 0;
}

void OnLButtonDblClk(App& app, uint32_t flags, int x, int y) {
    if (!AppActiveSheet(app) || !PtInRect(&app.gridRect, POINT{x, y})) return;
    if (app.formulaBar.editing || ActiveCellHasTask(app)) return;
    // With the formula bar shown, a double click does not open an edit. Otherwise it works like F2
    // on the active cell.
    if (app.formulaBar.shown || CheckLockedCell(app)) return;
    const Worksheet& sheet = *AppActiveSheet(app);
    std::u16string text;
    if (!IsActiveFormulaHidden(app)) {
        CellRecord cell;
        SheetCopyCell(sheet, sheet.selection.active.col, sheet.selection.active.row, cell);
        text = ValueToEditText(cell.value);
    }
    BeginCellEdit(app, text);
    FormulaBarSelect(app.formulaBar, 0, int(text.size()));
}
