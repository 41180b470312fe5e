/*
 * Keeps the active sheet's selection and its scroll position. SetSelection turns a cell and
 * selection flags into anchor and moving corners. SelectRange clamps and normalizes those corners,
 * redraws, and scrolls the target cell into view. ScrollIntoView works out the new top row and
 * left column, and SetTopLeft applies them to the sheet and the scroll bars. While a formula is
 * being typed, BeginPointMode and EndPointMode switch CurrentSelection to the view's own pointing
 * range and back, saving and restoring the sheet and scroll position the edit began on.
 */
#include "sheetapp/grid/selection.h"

#include <algorithm>

#include "engine/model/reference.h"
#include "engine/model/workbook.h"
#include "sheetapp/window/refresh.h"
#include "sheetapp/window/tabbar.h"
#include "sheetapp/grid/formulabar_control.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/window/scrollbars.h"
#include "sheetapp/window/view.h"

namespace {

// PackedCell holds the row first and the column second. Both are clamped into the grid, so
// out-of-range input lands on the nearest edge.
PackedCell Cell(int column, int row) {
    return PackedCell{uint16_t(std::clamp(row, 0, kLastRow)), uint16_t(std::clamp(column, 0, kLastColumn))};
}

}  // namespace

SheetSelection& CurrentSelection(View& view) {
    return view.point.on ? view.point.range : ActiveSheetOf(view)->selection;
}

void SetSelection(View& view, int column, int row, SheetSelection& sel, uint16_t flags, bool margin) {
    const PackedCell cell = Cell(column, row);
    const Worksheet& sheet = *ActiveSheetOf(view);
    // No flags: the cell becomes the active cell and a one-cell range.
    if (flags == 0) {
        sel.active = cell;
        SelectRange(view, cell, cell, sel, flags, margin);
    } else if ((flags & kSelectSheet) == kSelectSheet) {
        // The whole-sheet case has both row and column bits set, so it must be tested before
        // either single bit. The active cell moves to the top-left shown cell.
        sel.active = PackedCell{uint16_t(sheet.topRow), uint16_t(sheet.leftColumn)};
        SelectRange(view, PackedCell{0, 0}, PackedCell{kLastRow, kLastColumn}, sel, flags, margin);
    } else if (flags & kSelectRows) {
        sel.active.col = uint16_t(sheet.leftColumn);
        if (!(flags & kSelectExtend)) sel.active.row = cell.row;
        // The active column becomes the left shown column. With extend, the active row stays as
        // the anchor. For example, active row 5 and a Shift click on row 9 select rows 5 to 9
        // across every column.
        SelectRange(view, PackedCell{sel.active.row, 0}, PackedCell{cell.row, kLastColumn}, sel, flags, margin);
    } else if (flags & kSelectColumns) {
        sel.active.row = uint16_t(sheet.topRow);
        if (!(flags & kSelectExtend)) sel.active.col = cell.col;
        SelectRange(view, PackedCell{0, sel.active.col}, PackedCell{kLastRow, cell.col}, sel, flags, margin);
    } else {
        // Extend alone: the range runs from the unchanged active cell to the given cell.
        SelectRange(view, sel.active, cell, sel, flags, margin);
    }
}

void SelectRange(View& view, PackedCell anchor, PackedCell moving, SheetSelection& sel, uint16_t flags, bool margin) {
    view.selectGesture = flags;
    sel.anchor = Cell(anchor.col, anchor.row);
    sel.moving = Cell(moving.col, moving.row);
    NormalizeSelection(sel);
    PackedCell target = sel.moving;
    // The scroll target follows the gesture. A single cell or the whole sheet scrolls to the
    // active cell. Whole rows keep the active column so the view does not jump sideways, and whole
    // columns keep the active row.
    if (flags == 0 || (flags & kSelectSheet) == kSelectSheet) target = sel.active;
    else if (flags & kSelectRows) target = PackedCell{sel.moving.row, sel.active.col};
    else if (flags & kSelectColumns) target = PackedCell{sel.active.row, sel.moving.col};
    InvalidateView(view, kRedrawSelection);
    ScrollIntoView(view, target.col, target.row, margin);
}

void MoveActiveCell(View& view, int column, int row, uint16_t flags, bool margin) {
    const Worksheet& sheet = *ActiveSheetOf(view);
    if (sheet.columnsFrozen) column = std::max<int>(column, sheet.firstFrozenColumn);
    if (sheet.rowsFrozen) row = std::max<int>(row, sheet.firstFrozenRow);
    SetSelection(view, column, row, CurrentSelection(view), flags, margin);
}

void CollapseSelection(View& view, SheetSelection& sel) {
    // Select the active cell alone without scrolling to it.
    view.selectGesture = 0;
    sel.anchor = sel.moving = sel.active;
    NormalizeSelection(sel);
    InvalidateView(view, kRedrawSelection);
}

void ScrollIntoView(View& view, int column, int row, bool margin) {
    Worksheet& sheet = *ActiveSheetOf(view);
    // Measured from the cell itself, so that it ends inside the grid whatever
    // the sizes of the cells before it: a partly shown cell is not in view.
    int lowestTop = LowestTopRowShowing(view, row, margin);
    // With frozen rows, the scrolled area can never start at or above the last frozen row.
    if (sheet.rowsFrozen) lowestTop = std::max(lowestTop, sheet.lastFrozenRow + 1);
    // Scrolls up to the row when it lies above the current top, otherwise only as far down as
    // needed. For example, top 10, target row 40 and lowestTop 25 give a new top of 25.
    int top = std::max(std::min(sheet.topRow, row), lowestTop);
    while (top < kLastRow && SheetVisibleRowPixels(sheet, top) == 0) ++top;
    // The rows decide the row header's width, and so the columns' room.
    const int oldTop = sheet.topRow;
    sheet.topRow = top;
    // Sets topRow only long enough to measure the row header at the new top. A change in header
    // width needs a full redraw. The restore on the next line keeps SetTopLeft's
    // unchanged-position test meaningful.
    if (FitRowHeader(view)) sheet.redraw = kRedrawAll;
    sheet.topRow = oldTop;
    int lowestLeft = LowestLeftColumnShowing(view, column, margin);
    if (sheet.columnsFrozen) lowestLeft = std::max(lowestLeft, sheet.lastFrozenColumn + 1);
    int left = std::max(std::min(sheet.leftColumn, column), lowestLeft);
    while (left < kLastColumn && SheetVisibleColumnPixels(sheet, left) == 0) ++left;
    SetTopLeft(view, left, top);
}

void ScrollActiveCellIntoView(View& view) {
    if (!ActiveSheetOf(view)) return;
    const PackedCell active = CurrentSelection(view).active;
    ScrollIntoView(view, active.col, active.row, false);
}

// Does nothing, not even an invalidate, when the position is unchanged. Otherwise the scroll bars
// move before the sheet's fields change.
void SetTopLeft(View& view, int column, int row) {
    Worksheet& sheet = *ActiveSheetOf(view);
    if (column == sheet.leftColumn && row == sheet.topRow) return;
    SetHorzScrollPos(view, column);
    SetVertScrollPos(view, row);
    sheet.leftColumn = column;
    sheet.topRow = row;
    InvalidateView(view, kRedrawScrolled);
}

bool BeginPointMode(View& view) {
    if (view.point.on) return true;
    // Pointing only starts during an open edit whose caret can take a reference. Otherwise it
    // returns false and nothing changes.
    if (!view.formulaBar.editing || !CanPointAtCaret(view.formulaBar)) return false;
    Worksheet& sheet = *ActiveSheetOf(view);
    view.point.sheet = &sheet;
    view.point.savedLeft = sheet.leftColumn;
    view.point.savedTop = sheet.topRow;
    view.point.range.active = view.point.range.anchor = view.point.range.moving = sheet.selection.active;
    NormalizeSelection(view.point.range);
    // Column -1 lies outside the clamped grid, so no earlier pointed range exists yet.
    view.point.previousRange.range.col1 = -1;
    view.point.on = true;
    return true;
}

void EndPointMode(View& view) {
    if (!view.point.on) return;
    view.point.on = false;
    if (view.point.sheet && view.doc) {
        // Pointing may have switched sheets, so the starting sheet, its tab and its scroll
        // position are brought back before the full redraw.
        WorkbookSetActiveSheet(*view.doc, view.point.sheet);
        SheetTabBarSelectTab(*view.tabBar, view.point.sheet->index, true);
        view.point.sheet->leftColumn = view.point.savedLeft;
        view.point.sheet->topRow = view.point.savedTop;
        SyncScrollBars(view);
    }
    InvalidateView(view, kRedrawAll);
    FormulaBarFocus(view.formulaBar);
}
