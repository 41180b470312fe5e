/*
 * Moves the active cell, or the moving corner of the current selection, in response to the
 * navigation keys. MoveByKey turns away bare Shift and Ctrl and the case without a sheet.
 * MoveOrCollapse reads Shift, Ctrl and Alt from GetKeyState at the time of the call. Without Shift
 * it collapses the selection, then picks a target cell for the key. PreviousShown and NextShown
 * skip hidden columns or rows, going by their visible pixel size. Tab in a protected sheet instead
 * walks the used cells with a RangeIter to the nearest unlocked one.
 */
#include "sheetapp/grid/keys.h"

#include <algorithm>

#include "engine/model/rangeiter.h"
#include "engine/model/reference.h"
#include "engine/model/sheet.h"
#include "sheetapp/grid/protection.h"
#include "sheetapp/grid/selection.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/window/bookwindow.h"

namespace {

// GetKeyState sets the high bit of its result while the key is down, which makes the value
// negative.
bool KeyHeld(int key) { return GetKeyState(key) < 0; }

// A column or row counts as hidden when it has no visible pixels.
bool ColumnShown(const Worksheet& sheet, int column) { return SheetVisibleColumnPixels(sheet, column) > 0; }
bool RowShown(const Worksheet& sheet, int row) { return SheetVisibleRowPixels(sheet, row) > 0; }

// The shown column before `column`, passing hidden ones; when column 0 is
// reached hidden, the first shown column after it. -1 at column 0.
int PreviousShown(int index, bool (*shown)(const Worksheet&, int), const Worksheet& sheet, int last) {
    // Returns -1 at index 0; the lambda in MoveOrCollapse takes -1 as "do not move".
    if (index <= 0) return -1;
    int i = index - 1;
    while (i > 0 && !shown(sheet, i)) --i;
    // If the walk back ends on a hidden column 0, it turns round to the first shown one. Example:
    // with columns 0 to 2 hidden, stepping left from 3 reaches 0, then walks forward to 3 again,
    // so the cell stays put.
    if (!shown(sheet, i))
        while (i < last && !shown(sheet, i)) ++i;
    return i;
}

// The next shown one, at most `last`; -1 at `last`.
int NextShown(int index, bool (*shown)(const Worksheet&, int), const Worksheet& sheet, int last) {
    // The forward walk stops at last even when last is hidden, so last can be returned while
    // hidden.
    if (index >= last) return -1;
    int i = index + 1;
    while (i < last && !shown(sheet, i)) ++i;
    return i;
}

// Tab in a protected sheet: the next (or previous) cell holding a value or
// a style that is not locked.
void TabToUnlockedCell(View& view, bool back) {
    Worksheet& sheet = *ActiveSheetOf(BookOf(view));
    const PackedCell active = sheet.selection.active;
    CellRange whole;
    SetWholeSheetRange(whole);
    RangeIter it;
    RangeIterInit(it, &sheet, whole, false);
    CellRecord cell;
    if (back) {
        // The search starts one column before the active cell in its row and steps back through
        // used cells only. If no unlocked cell is found in either direction, nothing moves.
        RangeIterSeekBack(it, active.col - 1, active.row);
        while (RangeIterPrevUsed(it, cell))
            if (!SheetCellLocked(sheet, it.column, it.row)) return MoveActiveCell(view, it.column, it.row, 0, false);
    } else {
        RangeIterSeek(it, active.col + 1, active.row);
        while (RangeIterNextUsed(it, cell))
            if (!SheetCellLocked(sheet, it.column, it.row)) return MoveActiveCell(view, it.column, it.row, 0, false);
    }
}

// Without Shift the selection collapses first, whatever the key; then the
// key moves the active cell or, with Shift, the selection's moving corner.
void MoveOrCollapse(View& view, int key) {
    BookWindow& book = BookOf(view);
    const bool shift = KeyHeld(VK_SHIFT), ctrl = KeyHeld(VK_CONTROL), alt = KeyHeld(VK_MENU);
    Worksheet& sheet = *ActiveSheetOf(book);
    SheetSelection& sel = CurrentSelection(view);
    // With Shift the move extends the selection. A selection of whole rows also keeps rows, and
    // one of whole columns keeps columns; a whole-sheet selection can keep both.
    uint16_t flags = 0;
    if (shift) {
        flags = kSelectExtend;
        if (SpansAllColumns(sel.range)) flags = kSelectExtend | kSelectRows;
        if (IsWholeColumns(sel.range)) flags |= kSelectColumns;
    }
    // The collapse happens before any key check, so even a key that moves nothing, such as Alt,
    // collapses the selection when Shift is up.
    if (!shift) CollapseSelection(view, sel);
    const int column = sel.moving.col, row = sel.moving.row;
    // A negative coordinate, returned by PreviousShown or NextShown at the sheet's edge, skips the
    // move.
    auto moveTo = [&](int c, int r) {
        if (c >= 0 && r >= 0) MoveActiveCell(view, c, r, flags, false);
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
        case VK_HOME: return ctrl ? moveTo(0, 0) : moveTo(0, row);
        case VK_END:
            if (ctrl) {
                // Ctrl+End goes to the last row holding a value, then to that row's last value
                // column. Negative results are clamped to 0, so the target never leaves the sheet.
                int last = std::max(SheetLastValueRow(sheet, -1), 0);
                return moveTo(std::max(SheetRowLastValueColumn(sheet, last), 0), last);
            }
            return moveTo(std::max(SheetRowLastValueColumn(sheet, row), 0), row);
        case VK_PRIOR:
            // Alt+Page Up moves one screenful left, keeping one column of overlap. Example: from
            // column 20 with 10 columns visible, the target is 11, clamped at 0.
            if (alt) return moveTo(std::max(column - VisibleColumnCount(view, sheet.leftColumn) + 1, 0), row);
            return moveTo(column, std::max(row - VisibleRowCount(view, sheet.topRow) + 1, 0));
        case VK_NEXT:
            // Ctrl+Page Down returns without moving, though without Shift the selection has
            // already collapsed.
            if (ctrl) return;
            if (alt) return moveTo(std::min(column + VisibleColumnCount(view, sheet.leftColumn) - 1, kLastColumn), row);
            return moveTo(column, std::min(row + VisibleRowCount(view, sheet.topRow) - 1, kLastRow));
        case VK_TAB:
            // In a protected sheet, Tab goes to the next unlocked used cell and Shift+Tab to the
            // previous one, with no extend flags.
            if (IsProtected(book)) return TabToUnlockedCell(view, shift);
            if (ctrl) return;
            // The flags are cleared so Shift+Tab moves the active cell back rather than extending
            // the selection.
            flags = 0;
            if (shift) return moveTo(PreviousShown(column, ColumnShown, sheet, kLastColumn), row);
            return moveTo(NextShown(column, ColumnShown, sheet, kLastColumn), row);
        default: return;
    }
}

}  // namespace

bool MoveByKey(View& view, int key) {
    // Any other key, even one MoveOrCollapse ignores, returns true.
    if (key == VK_SHIFT || key == VK_CONTROL || !ActiveSheetOf(BookOf(view))) return false;
    MoveOrCollapse(view, key);
    return true;
}
