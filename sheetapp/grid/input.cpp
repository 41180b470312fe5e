#include "sheetapp/grid/input.h"

#include <algorithm>

#include "engine/text/cellinput.h"
#include "engine/text/valuetext.h"
#include "sheetapp/grid/drawutil.h"
#include "engine/model/rangeiter.h"
#include "engine/model/reference.h"
#include "engine/model/workbook.h"
#include "sheetapp/window/pen.h"
#include "sheetapp/grid/celltask.h"
#include "sheetapp/grid/filterbuttons.h"
#include "sheetapp/grid/formulabar.h"
#include "sheetapp/grid/formulabar_control.h"
#include "sheetapp/grid/keys.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/grid/paint.h"
#include "sheetapp/grid/protection.h"
#include "sheetapp/grid/selection.h"
#include "sheetapp/grid/cell_edit.h"
#include "sheetapp/grid/rowcolumn.h"
#include "sheetapp/window/refresh.h"
#include "sheetapp/window/tabbar.h"
#include "sheetapp/window/view.h"
#include "engine/edit/tasks.h"

namespace {

// F2: edit the active cell's text.
void EditActiveCell(View& view) {
    if (view.formulaBar.editing || view.point.on || CheckLockedCell(view) || ActiveCellHasTask(view)) return;
    const Worksheet& sheet = *ActiveSheetOf(view);
    std::u16string text;
    if (!IsActiveFormulaHidden(view)) {
        CellRecord cell;
        SheetCopyCell(sheet, sheet.selection.active.col, sheet.selection.active.row, cell);
        text = ValueToEditText(cell.value);
    }
    BeginCellEdit(view, text);
    FormulaBarSelect(view.formulaBar, 0, int(text.size()));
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
int ColumnBoundaryAt(const View& view, int x) {
    const int c1 = ColumnFromX(view, x - kColumnBoundarySlack), c2 = ColumnFromX(view, x + kColumnBoundarySlack);
    if (c1 == c2 || c2 <= 0 || c2 > kLastColumn) return -1;
    return c1 + 1 < c2 && ColumnFromX(view, x) > c1 ? c2 - 1 : c1;
}

int RowBoundaryAt(const View& view, int y) {
    const int r1 = RowFromY(view, y - kRowBoundarySlack), r2 = RowFromY(view, y + kRowBoundarySlack);
    if (r1 == r2 || r2 <= 0 || r2 > kLastRow) return -1;
    return r1 + 1 < r2 && RowFromY(view, y) > r1 ? r2 - 1 : r1;
}

// The fill handle: the small square at the selection frame's bottom-right.
bool InFillHandle(const RECT& frame, int x, int y) {
    return x >= frame.right - 2 && x < frame.right + 3 && y >= frame.bottom - 2 && y < frame.bottom + 3;
}

// The cell under the pen while it drags; beyond the window's top or left
// edge counts as just outside the grid there.
PackedCell CellUnderPen(const View& view, int x, int y) {
    if (x > kPenBeyondWindow) x = view.layout.gridRect.left - 1;
    if (y > kPenBeyondWindow) y = view.layout.gridRect.top - 1;
    return CellFromPoint(view, POINT{x, y});
}

// A resize line follows the pen beyond the window's edge too.
int SignedPenCoordinate(int v) { return v > kPenBeyondWindow ? int(int16_t(v)) : v; }

void ExtendByPen(View& view, int x, int y) {
    const PackedCell cell = CellUnderPen(view, x, y);
    SheetSelection& sel = CurrentSelection(view);
    const uint16_t gesture = view.selectGesture;
    if (((gesture & kSelectRows) && cell.row != sel.moving.row) ||
        ((gesture & kSelectColumns) && cell.col != sel.moving.col)) {
        SetSelection(view, cell.col, cell.row, sel, gesture, true);
    } else if (gesture == kSelectExtend && (cell.row != sel.moving.row || cell.col != sel.moving.col)) {
        SetSelection(view, cell.col, cell.row, sel, kSelectExtend, true);
    }
}

// The fill only grows to the right or downwards from the source; a pen
// both right of and below it fills right.
void FillDrag(View& view, PenState& pen, int x, int y) {
    const CellRange& source = pen.fillSource;
    const PackedCell cell = CellUnderPen(view, x, y);
    const PackedCell topLeft{uint16_t(source.row1), uint16_t(source.col1)};
    SheetSelection& sel = ActiveSheetOf(view)->selection;
    if (cell.row == topLeft.row && cell.col == topLeft.col) SelectRange(view, cell, cell, sel, kSelectExtend, true);
    else if (cell.col > source.col2)
        SelectRange(view, topLeft, PackedCell{uint16_t(source.row2), cell.col}, sel, kSelectExtend, true);
    else if (cell.row > source.row2)
        SelectRange(view, topLeft, PackedCell{cell.row, uint16_t(source.col2)}, sel, kSelectExtend, true);
}

void EndFillDrag(View& view, PenState& pen) {
    const CellRange& range = ActiveSheetOf(view)->selection.range;
    if (range.col2 > pen.fillSource.col2) FillRightCommand(view, true);
    else if (range.row2 > pen.fillSource.row2) FillDownCommand(view, true);
}

// The new width from the drag: a column dragged narrower than nothing is
// hidden. True when a command ran.
bool EndColumnResize(View& view, PenState& pen) {
    if (pen.resize.x == pen.resize.startX) return false;
    const Worksheet& sheet = *ActiveSheetOf(view);
    const int column = pen.resize.column;
    const int d = (pen.resize.x - pen.resize.startX) * 100 / sheet.zoom;
    const int old = IsColumnHidden(sheet.columns, column) ? 0 : ColumnWidth(sheet.columns, column);
    const double width = std::max(d * kWidthUnitsPerPixel + old, 0.0);
    if (width < 1) SetColumnsHiddenCommand(view, column, true, false);
    else SetColumnWidthCommand(view, column, int(width), false);
    return true;
}

bool EndRowResize(View& view, PenState& pen) {
    if (pen.resize.y == pen.resize.startY) return false;
    const Worksheet& sheet = *ActiveSheetOf(view);
    const int row = pen.resize.row;
    const int height = SheetVisibleRowPixels(sheet, row) + (pen.resize.y - pen.resize.startY) * 100 / sheet.zoom;
    if (height < 1) SetRowsHiddenCommand(view, row, true, false);
    else SetRowHeightCommand(view, row, height * kTwipsPerPixel, false);
    return true;
}

// A workbook task triggered by a tap on the cell ran.
bool TapTaskRan(View& view, int column, int row) {
    return view.doc->tasks && RunCellTriggerTask(*view.doc->tasks, column, row, true);
}

// A tap that selected one cell runs the workbook's tap task for it or else
// the cell's own task (on its icon, when it has one).
void RunTappedCellTask(View& view, int x, int y) {
    const Worksheet& sheet = *ActiveSheetOf(view);
    if (view.point.on || !IsSingleCell(sheet.selection.range)) return;
    const int column = sheet.selection.active.col, row = sheet.selection.active.row;
    if (TapTaskRan(view, column, row)) return;
    const std::u16string_view text = CellTextValue(*ActiveSheetOf(view), column, row);
    if (!HasTaskMarker(text) || (CellTaskIcon(text) >= 1 && !HitCellTaskIcon(view, POINT{x, y}))) return;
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
    if (view.doc->cellsFromFile) task.origin = kTaskFromFile;
    ExecTask(task);
}

}  // namespace

void OnKeyDown(View& view, int key) {
    if (MoveByKey(view, key) && key == VK_F2) EditActiveCell(view);
}

void OnChar(View& view, WCHAR ch) {
    FormulaBar& bar = view.formulaBar;
    if (ch > 31) {
        if (!bar.editing) {
            BeginCellEdit(view, std::u16string(1, ch));
            FormulaBarSelect(bar, 1, 1);
            bar.editMode = 0;
        } else if (bar.edit) {
            // The main window has the focus while pointing.
            PostMessageW(bar.edit, WM_CHAR, ch, 0);
        }
        return;
    }
    if (ch != u'\r') return;
    if (view.point.on) {
        CommitEdit(view, true);
        InvalidateView(view, kRedrawAll);
    } else {
        MoveAfterEnter(view);
    }
}

void OnLButtonDown(View& view, PenState& pen, uint32_t flags, int x, int y) {
    if (!ActiveSheetOf(view)) return;
    if (view.formulaBar.editing && !BeginPointMode(view) && !CommitEdit(view, false)) return;
    Worksheet& sheet = *ActiveSheetOf(view);
    pen.mouseCaptured = true;
    pen.lastPen.x = kNoPenPosition;
    SetTimer(view.hwndMain, kAutoScrollTimer, kAutoScrollMs, nullptr);
    SetCapture(view.hwndMain);
    const uint16_t extend = (flags & MK_SHIFT) ? kSelectExtend : 0;
    const POINT p{x, y};
    if (PtInRect(&view.layout.gridRect, p)) {
        const PackedCell cell = CellFromPoint(view, p);
        if (!RangeRect(view, sheet.selection.range, view.layout.selFrameRect)) sheet.redraw = kRedrawAll;
        if (const int column = view.point.on ? -1 : FilterButtonHitTest(view, p); column >= 0) {
            // The tap is the dialog's: the pen is let go before it opens.
            pen.mouseCaptured = false;
            KillTimer(view.hwndMain, kAutoScrollTimer);
            ReleaseCapture();
            view.calls.filterColumnCommand(column);
            return;
        }
        if (!view.point.on && !IsProtected(view) && InFillHandle(view.layout.selFrameRect, x, y)) {
            pen.mouseMode = 4;
            pen.fillSource = sheet.selection.range;
            return;
        }
        if (!view.point.on && RectFrameHit(view.layout.selFrameRect, x, y, 3)) {
            pen.mouseMode = 0;
        } else {
            pen.mouseMode = 1;
            SetSelection(view, cell.col, cell.row, CurrentSelection(view), extend, false);
        }
        view.selectGesture = 1;
    } else if (PtInRect(&view.layout.colHeaderRect, p)) {
        const int column = IsProtected(view) ? -1 : ColumnBoundaryAt(view, x);
        if (column >= 0) {
            pen.resize.column = int16_t(column);
            pen.mouseMode = 2;
            pen.resize.startX = pen.resize.x = x;
            pen.resize.oldX = -1;
            return;
        }
        pen.mouseMode = 1;
        SetSelection(view, ColumnFromX(view, x - kColumnBoundarySlack), RowFromY(view, y), CurrentSelection(view),
                     uint16_t(kSelectColumns | extend), false);
        view.selectGesture = kSelectColumns | kSelectExtend;
    } else if (PtInRect(&view.layout.rowHeaderRect, p)) {
        const int row = IsProtected(view) ? -1 : RowBoundaryAt(view, y);
        if (row >= 0) {
            pen.resize.row = int16_t(row);
            pen.mouseMode = 3;
            pen.resize.startY = pen.resize.y = y;
            pen.resize.oldY = -1;
            return;
        }
        pen.mouseMode = 1;
        SetSelection(view, ColumnFromX(view, x), RowFromY(view, y - kRowBoundarySlack), CurrentSelection(view),
                     uint16_t(kSelectRows | extend), false);
        view.selectGesture = kSelectRows | kSelectExtend;
    } else if (PtInRect(&view.layout.cornerRect, p)) {
        pen.mouseMode = 1;
        SetSelection(view, 0, 0, CurrentSelection(view), kSelectSheet, false);
        view.selectGesture = kSelectSheet | kSelectExtend;
    } else if (UiElementLButtonDown(*view.splitBox, flags, x, y)) {
        pen.mouseMode = 6;
    } else {
        UiElementLButtonDown(*view.tabBar, flags, x, y);
    }
}

void OnMouseMove(View& view, PenState& pen, uint32_t flags, int x, int y) {
    pen.lastPen.flags = flags;
    pen.lastPen.x = x;
    pen.lastPen.y = y;
    if (!pen.mouseCaptured || !ActiveSheetOf(view)) return;
    switch (pen.mouseMode) {
        case 1: return ExtendByPen(view, x, y);
        case 2:
            pen.resize.x = SignedPenCoordinate(x);
            InvalidateRect(view.hwndMain, &view.layout.clientRect, FALSE);
            return;
        case 3:
            pen.resize.y = SignedPenCoordinate(y);
            InvalidateRect(view.hwndMain, &view.layout.clientRect, FALSE);
            return;
        case 4: return FillDrag(view, pen, x, y);
        case 6:
            if (UiElement* element = UiElementUnderPen()) element->OnMouseMove(flags, x, y);
            return;
        default: return;
    }
}

void OnLButtonUp(View& view, PenState& pen, uint32_t flags, int x, int y) {
    const bool captured = pen.mouseCaptured != 0;
    pen.mouseCaptured = false;
    view.selectGesture = 0;
    KillTimer(view.hwndMain, kAutoScrollTimer);
    if (!captured) return;
    ReleaseCapture();
    // The mode ends before the command runs: its repaint is the grid's, not
    // the drag line's.
    const int mode = pen.mouseMode;
    pen.mouseMode = 0;
    if (!ActiveSheetOf(view)) return;
    switch (mode) {
        case 1:
            RunTappedCellTask(view, x, y);
            // A close that came while the task waited is carried out now.
            view.calls.afterTaskRun();
            break;
        case 2:
        case 3:
            if (mode == 2 ? EndColumnResize(view, pen) : EndRowResize(view, pen)) view.calls.updateCommandUI();
            // The drag line goes with a full repaint.
            InvalidateView(view, kRedrawAll);
            break;
        case 4:
            EndFillDrag(view, pen);
            view.calls.updateCommandUI();
            break;
        default: break;
    }
}

void OnLButtonDblClk(View& view, PenState& pen, uint32_t flags, int x, int y) {
    if (!ActiveSheetOf(view)) return;
    if (UiElement* element = UiElementUnderPen(); element && UiElementLButtonDblClk(*element, flags, x, y)) return;
    const POINT p{x, y};
    if (PtInRect(&view.layout.colHeaderRect, p)) {
        if (ColumnBoundaryAt(view, x) < 0 || IsProtected(view)) return;
        AutofitColumnCommand(view, pen.resize.column, false);
        view.calls.updateCommandUI();
        return;
    }
    if (PtInRect(&view.layout.rowHeaderRect, p)) {
        if (RowBoundaryAt(view, y) < 0 || IsProtected(view)) return;
        AutofitRowCommand(view, pen.resize.row, false);
        view.calls.updateCommandUI();
        return;
    }
    if (!PtInRect(&view.layout.gridRect, p) || view.formulaBar.editing) return;
    const Worksheet& sheet = *ActiveSheetOf(view);
    if (!view.point.on && TapTaskRan(view, sheet.selection.active.col, sheet.selection.active.row)) {
        view.calls.afterTaskRun();
        return;
    }
    // A cell task is not edited as text: its dialog opens.
    if (ActiveCellHasTask(view)) {
        view.calls.cellTaskCommand();
        return;
    }
    if (view.formulaBar.shown || CheckLockedCell(view)) return;
    std::u16string text;
    if (!IsActiveFormulaHidden(view)) {
        CellRecord cell;
        SheetCopyCell(sheet, sheet.selection.active.col, sheet.selection.active.row, cell);
        text = ValueToEditText(cell.value);
    }
    BeginCellEdit(view, text);
    FormulaBarSelect(view.formulaBar, 0, int(text.size()));
}

bool HitCellTaskIcon(const View& view, POINT point) {
    const Worksheet* sheet = ActiveSheetOf(view);
    if (!sheet || !PtInRect(&view.layout.gridRect, point)) return false;
    const PackedCell cell = CellFromPoint(view, point);
    if (!CellHasTask(*sheet, cell.col, cell.row)) return false;
    const int right = ColumnLeftX(view, cell.col, false) + ColumnsWidth(view, cell.col, cell.col + 1);
    const int top = RowTopY(view, cell.row, false);
    return right - kTaskIconSize <= point.x && point.x <= right && point.y <= top + kTaskIconSize;
}
