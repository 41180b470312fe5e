#include "sheetapp/grid/selection.h"

#include <algorithm>

#include "engine/model/reference.h"
#include "engine/model/workbook.h"
#include "sheetapp/window/app.h"
#include "sheetapp/window/tabbar.h"
#include "sheetapp/grid/formulabar.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/window/scrollbars.h"
#include "sheetapp/window/view.h"

namespace {

PackedCell Cell(int column, int row) {
    return PackedCell{uint16_t(std::clamp(row, 0, kLastRow)), uint16_t(std::clamp(column, 0, kLastColumn))};
}

}  // namespace

SheetSelection& CurrentSelection(App& app) {
    return app.point.on ? app.point.range : ActiveSheetOf(app)->selection;
}

void SetSelection(App& app, int column, int row, SheetSelection& sel, uint16_t flags, bool margin) {
    const PackedCell cell = Cell(column, row);
    const Worksheet& sheet = *ActiveSheetOf(app);
    if (flags == 0) {
        sel.active = cell;
        SelectRange(app, cell, cell, sel, flags, margin);
    } else if ((flags & kSelectSheet) == kSelectSheet) {
        sel.active = PackedCell{uint16_t(sheet.topRow), uint16_t(sheet.leftColumn)};
        SelectRange(app, PackedCell{0, 0}, PackedCell{kLastRow, kLastColumn}, sel, flags, margin);
    } else if (flags & kSelectRows) {
        sel.active.col = uint16_t(sheet.leftColumn);
        if (!(flags & kSelectExtend)) sel.active.row = cell.row;
        SelectRange(app, PackedCell{sel.active.row, 0}, PackedCell{cell.row, kLastColumn}, sel, flags, margin);
    } else if (flags & kSelectColumns) {
        sel.active.row = uint16_t(sheet.topRow);
        if (!(flags & kSelectExtend)) sel.active.col = cell.col;
        SelectRange(app, PackedCell{0, sel.active.col}, PackedCell{kLastRow, cell.col}, sel, flags, margin);
    } else {
        SelectRange(app, sel.active, cell, sel, flags, margin);
    }
}

void SelectRange(App& app, PackedCell anchor, PackedCell moving, SheetSelection& sel, uint16_t flags, bool margin) {
    app.selectGesture = flags;
    sel.anchor = Cell(anchor.col, anchor.row);
    sel.moving = Cell(moving.col, moving.row);
    NormalizeSelection(sel);
    PackedCell target = sel.moving;
    if (flags == 0 || (flags & kSelectSheet) == kSelectSheet)
        target = sel.active;
    else if (flags & kSelectRows)
        target = PackedCell{sel.moving.row, sel.active.col};
    else if (flags & kSelectColumns)
        target = PackedCell{sel.active.row, sel.moving.col};
    InvalidateView(app, kRedrawSelection);
    ScrollIntoView(app, target.col, target.row, margin);
}

void MoveActiveCell(App& app, int column, int row, uint16_t flags, bool margin) {
    const Worksheet& sheet = *ActiveSheetOf(app);
    if (sheet.columnsFrozen) column = std::max<int>(column, sheet.firstFrozenColumn);
    if (sheet.rowsFrozen) row = std::max<int>(row, sheet.firstFrozenRow);
    SetSelection(app, column, row, CurrentSelection(app), flags, margin);
}

void CollapseSelection(App& app, SheetSelection& sel) {
    // Select the active cell alone without scrolling to it.
    app.selectGesture = 0;
    sel.anchor = sel.moving = sel.active;
    NormalizeSelection(sel);
    InvalidateView(app, kRedrawSelection);
}

void ScrollIntoView(App& app, int column, int row, bool margin) {
    Worksheet& sheet = *ActiveSheetOf(app);
    // Measured from the cell itself, so that it ends inside the grid whatever
    // the sizes of the cells before it: a partly shown cell is not in view.
    int lowestTop = LowestTopRowShowing(app, row, margin);
    if (sheet.rowsFrozen) lowestTop = std::max(lowestTop, sheet.lastFrozenRow + 1);
    int top = std::max(std::min(sheet.topRow, row), lowestTop);
    while (top < kLastRow && SheetVisibleRowPixels(sheet, top) == 0) ++top;
    // The rows decide the row header's width, and so the columns' room.
    const int oldTop = sheet.topRow;
    sheet.topRow = top;
    if (FitRowHeader(app)) sheet.redraw = kRedrawAll;
    sheet.topRow = oldTop;
    int lowestLeft = LowestLeftColumnShowing(app, column, margin);
    if (sheet.columnsFrozen) lowestLeft = std::max(lowestLeft, sheet.lastFrozenColumn + 1);
    int left = std::max(std::min(sheet.leftColumn, column), lowestLeft);
    while (left < kLastColumn && SheetVisibleColumnPixels(sheet, left) == 0) ++left;
    SetTopLeft(app, left, top);
}

void ScrollActiveCellIntoView(App& app) {
    if (!ActiveSheetOf(app)) return;
    const PackedCell active = CurrentSelection(app).active;
    ScrollIntoView(app, active.col, active.row, false);
}

void SetTopLeft(App& app, int column, int row) {
    Worksheet& sheet = *ActiveSheetOf(app);
    if (column == sheet.leftColumn && row == sheet.topRow) return;
    SetHorzScrollPos(app, column);
    SetVertScrollPos(app, row);
    sheet.leftColumn = column;
    sheet.topRow = row;
    InvalidateView(app, kRedrawScrolled);
}

bool BeginPointMode(App& app) {
    if (app.point.on) return true;
    if (!app.formulaBar.editing || !CanPointAtCaret(app.formulaBar)) return false;
    Worksheet& sheet = *ActiveSheetOf(app);
    app.point.sheet = &sheet;
    app.point.savedLeft = sheet.leftColumn;
    app.point.savedTop = sheet.topRow;
    app.point.range.active = app.point.range.anchor = app.point.range.moving = sheet.selection.active;
    NormalizeSelection(app.point.range);
    app.point.previousRange.range.col1 = -1;
    app.point.on = true;
    return true;
}

void EndPointMode(App& app) {
    if (!app.point.on) return;
    app.point.on = false;
    if (app.point.sheet && app.doc) {
        WorkbookSetActiveSheet(*app.doc, app.point.sheet);
        SheetTabBarSelectTab(*app.tabBar, app.point.sheet->index, true);
        app.point.sheet->leftColumn = app.point.savedLeft;
        app.point.sheet->topRow = app.point.savedTop;
        SyncScrollBars(app);
    }
    InvalidateView(app, kRedrawAll);
    FormulaBarFocus(app.formulaBar);
}
