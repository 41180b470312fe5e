#include "sheetapp/grid/input.h"

#include <algorithm>

#include "engine/text/cellinput.h"
#include "engine/text/valuetext.h"
#include "sheetapp/grid/drawutil.h"
#include "engine/model/rangeiter.h"
#include "engine/model/reference.h"
#include "engine/model/workbook.h"
#include "sheetapp/window/app.h"
#include "sheetapp/grid/celltask.h"
#include "sheetapp/grid/filterbuttons.h"
#include "sheetapp/grid/formulabar.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/grid/paint.h"
#include "sheetapp/grid/protection.h"
#include "sheetapp/grid/selection.h"
#include "sheetapp/grid/cell_edit.h"
#include "sheetapp/grid/rowcolumn.h"
#include "sheetapp/window/tabbar.h"
#include "sheetapp/window/view.h"
#include "engine/edit/tasks.h"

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
    Worksheet& sheet = *ActiveSheetOf(app);
    const PackedCell active = sheet.selection.active;
    CellRange whole;
    SetWholeSheetRange(whole);
    RangeIter it;
    RangeIterInit(it, &sheet, whole, false);
    CellRecord cell;
    if (back) {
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
    if (app.formulaBar.editing || app.point.on || CheckLockedCell(app) || ActiveCellHasTask(app)) return;
    const Worksheet& sheet = *ActiveSheetOf(app);
    std::u16string text;
    if (!IsActiveFormulaHidden(app)) {
        CellRecord cell;
        SheetCopyCell(sheet, sheet.selection.active.col, sheet.selection.active.row, cell);
        text = ValueToEditText(cell.value);
    }
    BeginCellEdit(app, text);
    FormulaBarSelect(app.formulaBar, 0, int(text.size()));
}

// How far from a header boundary a tap still grabs it.
constexpr int kColumnBoundarySlack = 4;
constexpr int kRowBoundarySlack = 3;
// Pixels to column width units (1/256 character) and to twips.
constexpr double kWidthUnitsPerPixel = 36.5;
constexpr int kTwipsPerPixel = 15;
// The task icon's square at a cell's top-right corner.
constexpr int kTaskIconSize = 16;
// A pen beyond the window's top or left edge comes as a coordinate above
// this (the message carries it as an unsigned word).
constexpr int kPenBeyondWindow = 30000;

// The column whose right boundary lies under x in the column header, or -1.
// With hidden columns at the boundary, a tap right of it means the last of
// them.
int ColumnBoundaryAt(const App& app, int x) {
    const int c1 = ColumnFromX(app, x - kColumnBoundarySlack), c2 = ColumnFromX(app, x + kColumnBoundarySlack);
    if (c1 == c2 || c2 <= 0 || c2 > kLastColumn) return -1;
    return c1 + 1 < c2 && ColumnFromX(app, x) > c1 ? c2 - 1 : c1;
}

int RowBoundaryAt(const App& app, int y) {
    const int r1 = RowFromY(app, y - kRowBoundarySlack), r2 = RowFromY(app, y + kRowBoundarySlack);
    if (r1 == r2 || r2 <= 0 || r2 > kLastRow) return -1;
    return r1 + 1 < r2 && RowFromY(app, y) > r1 ? r2 - 1 : r1;
}

// The fill handle: the small square at the selection frame's bottom-right.
bool InFillHandle(const RECT& frame, int x, int y) {
    return x >= frame.right - 2 && x < frame.right + 3 && y >= frame.bottom - 2 && y < frame.bottom + 3;
}

// The cell under the pen while it drags; beyond the window's top or left
// edge counts as just outside the grid there.
PackedCell CellUnderPen(const App& app, int x, int y) {
    if (x > kPenBeyondWindow) x = app.layout.gridRect.left - 1;
    if (y > kPenBeyondWindow) y = app.layout.gridRect.top - 1;
    return CellFromPoint(app, POINT{x, y});
}

// A resize line follows the pen beyond the window's edge too.
int SignedPenCoordinate(int v) { return v > kPenBeyondWindow ? int(int16_t(v)) : v; }

void ExtendByPen(App& app, int x, int y) {
    const PackedCell cell = CellUnderPen(app, x, y);
    SheetSelection& sel = CurrentSelection(app);
    const uint16_t gesture = app.selectGesture;
    if (((gesture & kSelectRows) && cell.row != sel.moving.row) ||
        ((gesture & kSelectColumns) && cell.col != sel.moving.col)) {
        SetSelection(app, cell.col, cell.row, sel, gesture, true);
    } else if (gesture == kSelectExtend && (cell.row != sel.moving.row || cell.col != sel.moving.col)) {
        SetSelection(app, cell.col, cell.row, sel, kSelectExtend, true);
    }
}

// The fill only grows to the right or downwards from the source; a pen
// both right of and below it fills right.
void FillDrag(App& app, int x, int y) {
    const CellRange& source = app.pen.fillSource;
    const PackedCell cell = CellUnderPen(app, x, y);
    const PackedCell topLeft{uint16_t(source.row1), uint16_t(source.col1)};
    SheetSelection& sel = ActiveSheetOf(app)->selection;
    if (cell.row == topLeft.row && cell.col == topLeft.col)
        SelectRange(app, cell, cell, sel, kSelectExtend, true);
    else if (cell.col > source.col2)
        SelectRange(app, topLeft, PackedCell{uint16_t(source.row2), cell.col}, sel, kSelectExtend, true);
    else if (cell.row > source.row2)
        SelectRange(app, topLeft, PackedCell{cell.row, uint16_t(source.col2)}, sel, kSelectExtend, true);
}

void EndFillDrag(App& app) {
    const CellRange& range = ActiveSheetOf(app)->selection.range;
    if (range.col2 > app.pen.fillSource.col2)
        FillRightCommand(app, true);
    else if (range.row2 > app.pen.fillSource.row2)
        FillDownCommand(app, true);
}

// The new width from the drag: a column dragged narrower than nothing is
// hidden. True when a command ran.
bool EndColumnResize(App& app) {
    if (app.pen.resize.x == app.pen.resize.startX) return false;
    const Worksheet& sheet = *ActiveSheetOf(app);
    const int column = app.pen.resize.column;
    const int d = (app.pen.resize.x - app.pen.resize.startX) * 100 / sheet.zoom;
    const int old = IsColumnHidden(sheet.columns, column) ? 0 : ColumnWidth(sheet.columns, column);
    const double width = std::max(d * kWidthUnitsPerPixel + old, 0.0);
    if (width < 1)
        SetColumnsHiddenCommand(app, column, true, false);
    else
        SetColumnWidthCommand(app, column, int(width), false);
    return true;
}

bool EndRowResize(App& app) {
    if (app.pen.resize.y == app.pen.resize.startY) return false;
    const Worksheet& sheet = *ActiveSheetOf(app);
    const int row = app.pen.resize.row;
    const int height = SheetVisibleRowPixels(sheet, row) + (app.pen.resize.y - app.pen.resize.startY) * 100 / sheet.zoom;
    if (height < 1)
        SetRowsHiddenCommand(app, row, true, false);
    else
        SetRowHeightCommand(app, row, height * kTwipsPerPixel, false);
    return true;
}

// A workbook task triggered by a tap on the cell ran.
bool TapTaskRan(App& app, int column, int row) {
    return app.doc->tasks && RunCellTriggerTask(*app.doc->tasks, column, row, true);
}

// A tap that selected one cell runs the workbook's tap task for it or else
// the cell's own task (on its icon, when it has one).
void RunTappedCellTask(App& app, int x, int y) {
    const Worksheet& sheet = *ActiveSheetOf(app);
    if (app.point.on || !IsSingleCell(sheet.selection.range)) return;
    const int column = sheet.selection.active.col, row = sheet.selection.active.row;
    if (TapTaskRan(app, column, row)) return;
    const std::u16string_view text = CellTextValue(*ActiveSheetOf(app), column, row);
    if (!HasTaskMarker(text) || (CellTaskIcon(text) >= 1 && !HitCellTaskIcon(app, POINT{x, y}))) return;
    // A copy: the task may change the cell it came from.
    std::u16string program = CellTaskProgram(text);
    TaskCellPos() = CellPos{int16_t(row), int16_t(column), int16_t(sheet.index)};
    WCHAR name[] = u"temp";
    TaskRec task;
    TaskRecInit(task);
    task.name = name;
    task.text = program.data();
    // A task in the text of an opened file's cell runs as the file's, with
    // the user's consent.
    if (app.doc->cellsFromFile) task.origin = kTaskFromFile;
    ExecTask(task);
}

}  // namespace

void OnKeyDown(App& app, int key) {
    if (key == VK_SHIFT || key == VK_CONTROL || !ActiveSheetOf(app)) return;
    const bool shift = KeyHeld(VK_SHIFT), ctrl = KeyHeld(VK_CONTROL), alt = KeyHeld(VK_MENU);
    Worksheet& sheet = *ActiveSheetOf(app);
    SheetSelection& sel = CurrentSelection(app);
    uint16_t flags = 0;
    if (shift) {
        flags = kSelectExtend;
        if (SpansAllColumns(sel.range)) flags = kSelectExtend | kSelectRows;
        if (IsWholeColumns(sel.range)) flags |= kSelectColumns;
    }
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
                int last = std::max(SheetLastValueRow(sheet, -1), 0);
                return moveTo(std::max(SheetRowLastValueColumn(sheet, last), 0), last);
            }
            return moveTo(std::max(SheetRowLastValueColumn(sheet, row), 0), row);
        case VK_PRIOR:
            if (alt) return moveTo(std::max(column - VisibleColumnCount(app, sheet.leftColumn) + 1, 0), row);
            return moveTo(column, std::max(row - VisibleRowCount(app, sheet.topRow) + 1, 0));
        case VK_NEXT:
            if (ctrl) return;
            if (alt)
                return moveTo(std::min(column + VisibleColumnCount(app, sheet.leftColumn) - 1, kLastColumn), row);
            return moveTo(column, std::min(row + VisibleRowCount(app, sheet.topRow) - 1, kLastRow));
        case VK_TAB:
            if (IsProtected(app)) return TabToUnlockedCell(app, shift);
            if (ctrl) return;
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
    if (!ActiveSheetOf(app)) return;
    if (app.formulaBar.editing && !BeginPointMode(app) && !CommitEdit(app, false)) return;
    Worksheet& sheet = *ActiveSheetOf(app);
    app.pen.mouseCaptured = true;
    app.pen.lastPen.x = kNoPenPosition;
    SetTimer(app.hwndMain, kAutoScrollTimer, kAutoScrollMs, nullptr);
    SetCapture(app.hwndMain);
    const uint16_t extend = (flags & MK_SHIFT) ? kSelectExtend : 0;
    const POINT p{x, y};
    if (PtInRect(&app.layout.gridRect, p)) {
        const PackedCell cell = CellFromPoint(app, p);
        if (!RangeRect(app, sheet.selection.range, app.layout.selFrameRect)) sheet.redraw = kRedrawAll;
        if (const int column = app.point.on ? -1 : FilterButtonHitTest(app, p); column >= 0) {
            // The tap is the dialog's: the pen is let go before it opens.
            app.pen.mouseCaptured = false;
            KillTimer(app.hwndMain, kAutoScrollTimer);
            ReleaseCapture();
            app.calls.filterColumnCommand(column);
            return;
        }
        if (!app.point.on && !IsProtected(app) && InFillHandle(app.layout.selFrameRect, x, y)) {
            app.pen.mouseMode = 4;
            app.pen.fillSource = sheet.selection.range;
            return;
        }
        if (!app.point.on && RectFrameHit(app.layout.selFrameRect, x, y, 3)) {
            app.pen.mouseMode = 0;
        } else {
            app.pen.mouseMode = 1;
            SetSelection(app, cell.col, cell.row, CurrentSelection(app), extend, false);
        }
        app.selectGesture = 1;
    } else if (PtInRect(&app.layout.colHeaderRect, p)) {
        const int column = IsProtected(app) ? -1 : ColumnBoundaryAt(app, x);
        if (column >= 0) {
            app.pen.resize.column = int16_t(column);
            app.pen.mouseMode = 2;
            app.pen.resize.startX = app.pen.resize.x = x;
            app.pen.resize.oldX = -1;
            return;
        }
        app.pen.mouseMode = 1;
        SetSelection(app, ColumnFromX(app, x - kColumnBoundarySlack), RowFromY(app, y), CurrentSelection(app),
                     uint16_t(kSelectColumns | extend), false);
        app.selectGesture = kSelectColumns | kSelectExtend;
    } else if (PtInRect(&app.layout.rowHeaderRect, p)) {
        const int row = IsProtected(app) ? -1 : RowBoundaryAt(app, y);
        if (row >= 0) {
            app.pen.resize.row = int16_t(row);
            app.pen.mouseMode = 3;
            app.pen.resize.startY = app.pen.resize.y = y;
            app.pen.resize.oldY = -1;
            return;
        }
        app.pen.mouseMode = 1;
        SetSelection(app, ColumnFromX(app, x), RowFromY(app, y - kRowBoundarySlack), CurrentSelection(app),
                     uint16_t(kSelectRows | extend), false);
        app.selectGesture = kSelectRows | kSelectExtend;
    } else if (PtInRect(&app.layout.cornerRect, p)) {
        app.pen.mouseMode = 1;
        SetSelection(app, 0, 0, CurrentSelection(app), kSelectSheet, false);
        app.selectGesture = kSelectSheet | kSelectExtend;
    } else if (UiElementLButtonDown(*app.splitBox, flags, x, y)) {
        app.pen.mouseMode = 6;
    } else {
        UiElementLButtonDown(*app.tabBar, flags, x, y);
    }
}

void OnMouseMove(App& app, uint32_t flags, int x, int y) {
    app.pen.lastPen.flags = flags;
    app.pen.lastPen.x = x;
    app.pen.lastPen.y = y;
    if (!app.pen.mouseCaptured || !ActiveSheetOf(app)) return;
    switch (app.pen.mouseMode) {
        case 1:
            return ExtendByPen(app, x, y);
        case 2:
            app.pen.resize.x = SignedPenCoordinate(x);
            InvalidateRect(app.hwndMain, &app.layout.clientRect, FALSE);
            return;
        case 3:
            app.pen.resize.y = SignedPenCoordinate(y);
            InvalidateRect(app.hwndMain, &app.layout.clientRect, FALSE);
            return;
        case 4:
            return FillDrag(app, x, y);
        case 6:
            if (UiElement* element = UiElementUnderPen()) element->OnMouseMove(flags, x, y);
            return;
        default:
            return;
    }
}

void OnLButtonUp(App& app, uint32_t flags, int x, int y) {
    const bool captured = app.pen.mouseCaptured != 0;
    app.pen.mouseCaptured = false;
    app.selectGesture = 0;
    KillTimer(app.hwndMain, kAutoScrollTimer);
    if (!captured) return;
    ReleaseCapture();
    // The mode ends before the command runs: its repaint is the grid's, not
    // the drag line's.
    const int mode = app.pen.mouseMode;
    app.pen.mouseMode = 0;
    if (!ActiveSheetOf(app)) return;
    switch (mode) {
        case 1:
            RunTappedCellTask(app, x, y);
            // A close that came while the task waited is carried out now.
            app.calls.afterTaskRun();
            break;
        case 2:
        case 3:
            if (mode == 2 ? EndColumnResize(app) : EndRowResize(app)) app.calls.updateCommandUI();
            // The drag line goes with a full repaint.
            InvalidateView(app, kRedrawAll);
            break;
        case 4:
            EndFillDrag(app);
            app.calls.updateCommandUI();
            break;
        default:
            break;
    }
}

void OnLButtonDblClk(App& app, uint32_t flags, int x, int y) {
    if (!ActiveSheetOf(app)) return;
    if (UiElement* element = UiElementUnderPen(); element && UiElementLButtonDblClk(*element, flags, x, y)) return;
    const POINT p{x, y};
    if (PtInRect(&app.layout.colHeaderRect, p)) {
        if (ColumnBoundaryAt(app, x) < 0 || IsProtected(app)) return;
        AutofitColumnCommand(app, app.pen.resize.column, false);
        app.calls.updateCommandUI();
        return;
    }
    if (PtInRect(&app.layout.rowHeaderRect, p)) {
        if (RowBoundaryAt(app, y) < 0 || IsProtected(app)) return;
        AutofitRowCommand(app, app.pen.resize.row, false);
        app.calls.updateCommandUI();
        return;
    }
    if (!PtInRect(&app.layout.gridRect, p) || app.formulaBar.editing) return;
    const Worksheet& sheet = *ActiveSheetOf(app);
    if (!app.point.on && TapTaskRan(app, sheet.selection.active.col, sheet.selection.active.row)) {
        app.calls.afterTaskRun();
        return;
    }
    // A cell task is not edited as text: its dialog opens.
    if (ActiveCellHasTask(app)) {
        app.calls.cellTaskCommand();
        return;
    }
    if (app.formulaBar.shown || CheckLockedCell(app)) return;
    std::u16string text;
    if (!IsActiveFormulaHidden(app)) {
        CellRecord cell;
        SheetCopyCell(sheet, sheet.selection.active.col, sheet.selection.active.row, cell);
        text = ValueToEditText(cell.value);
    }
    BeginCellEdit(app, text);
    FormulaBarSelect(app.formulaBar, 0, int(text.size()));
}

bool HitCellTaskIcon(const App& app, POINT point) {
    const Worksheet* sheet = ActiveSheetOf(app);
    if (!sheet || !PtInRect(&app.layout.gridRect, point)) return false;
    const PackedCell cell = CellFromPoint(app, point);
    if (!CellHasTask(*sheet, cell.col, cell.row)) return false;
    const int right = ColumnLeftX(app, cell.col, false) + ColumnsWidth(app, cell.col, cell.col + 1);
    const int top = RowTopY(app, cell.row, false);
    return right - kTaskIconSize <= point.x && point.x <= right && point.y <= top + kTaskIconSize;
}
