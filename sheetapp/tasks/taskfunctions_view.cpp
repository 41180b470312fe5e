// Task functions on the selection, the sheets and the view: they read and
// move the selection, the active sheet, the top-left cell, the zoom, frozen
// titles and full screen, make references, and draw a chart.
#include "sheetapp/tasks/taskfunctions_view.h"

#include <algorithm>

#include "engine/formula/functable.h"
#include "engine/formula/functions/args.h"
#include "engine/model/workbook.h"
#include "sheetapp/charts/chart.h"
#include "sheetapp/charts/chartdlg.h"
#include "sheetapp/grid/selection.h"
#include "sheetapp/tasks/taskfunctions_shared.h"
#include "sheetapp/window/fullscreen.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/window/refresh.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/view_editing.h"
#include "sheetapp/window/view_fullscreen.h"
#include "sheetapp/window/viewcommands.h"

namespace {

// Zoom takes any percentage in this range; outside it, the nearer end.
constexpr int32_t kTaskMinZoom = 10;
constexpr int32_t kTaskMaxZoom = 300;

// The one optional flag of a function: whether it was given.
bool PopFlagIfGiven(uint32_t& out) {
    if (EvalArgCount() < 1) return false;
    EvalPopBool(out);
    return true;
}

bool SheetIndexValid(View& view, int32_t number) { return number >= 1 && number <= BookOf(view).doc->sheets.size; }

// Pops the sheet number of CellRef and RangeRef when it was given; -1 when
// not, with kErrOutOfMemory pending when it names no sheet.
int32_t PopSheetNumber(View& view, int withSheet) {
    if (EvalArgCount() < withSheet) return -1;
    int32_t number = 0;
    EvalPopInt(number);
    if (!SheetIndexValid(view, number)) SetArgumentError();
    return number - 1;
}

void PopColumnRow(int32_t& column, int32_t& row) {
    EvalPopInt(row);
    EvalPopInt(column);
    if (column < 1 || column > kColumnCount || row < 1 || row > kRowCount) SetArgumentError();
    --column;
    --row;
}

// Pops the task's reference argument and makes its sheet the active one;
// false when it names no sheet of the workbook or the argument failed. The
// range is the reference as the evaluator resolved it, corners ordered:
// never a text read again, which could name another place.
bool GoToReferenceArgument(View& view, CellRange& range) {
    SheetRange ref;
    EvalPopRef3D(ref);
    if (!EvalFlushError()) return false;
    Worksheet* sheet = ReferenceSheet(view, ref);
    if (!sheet) return false;
    range = NormalizedRange(ref.range);
    ActivateTaskSheet(view, sheet->index);
    return true;
}

}  // namespace

void TaskSel(View& view) {
    const Worksheet& before = ActiveTaskSheet(view);
    SheetRange previous;
    previous.type = kValueAreaRef3D;
    previous.firstSheet = previous.lastSheet = uint8_t(before.index);
    previous.range = before.selection.range;
    EditingOf(view).selectionMoved = true;
    if (EvalArgCount() >= 1) {
        CellRange range;
        if (!GoToReferenceArgument(view, range)) return;
        MoveActiveCell(view, range.col1, range.row1, 0, false);
        MoveActiveCell(view, range.col2, range.row2, kSelectExtend, false);
    }
    CellValue v;
    v.SetSheets(kValueAreaRef3D, previous);
    EvalPushValue(v);
}

void TaskActiveCell(View& view) {
    const Worksheet& sheet = ActiveTaskSheet(view);
    PushSheetCell(sheet.index, sheet.selection.active.col, sheet.selection.active.row);
}

void TaskActiveSheet(View& view) {
    const int before = ActiveTaskSheet(view).index;
    EditingOf(view).selectionMoved = true;
    if (EvalArgCount() >= 1) {
        int32_t number = 0;
        EvalPopInt(number);
        if (!SheetIndexValid(view, number)) SetArgumentError();
        if (!EvalFlushError()) return;
        ActivateTaskSheet(view, number - 1);
    }
    EvalPushNumber(before + 1);
}

void TaskSheetsCount(View& view) { EvalPushNumber(BookOf(view).doc->sheets.size); }

void TaskSheetName(View& view) {
    int32_t number = 0;
    EvalPopInt(number);
    if (!SheetIndexValid(view, number)) SetArgumentError();
    if (!EvalFlushError()) return;
    EvalPushText(WorkbookSheet(*BookOf(view).doc, number - 1)->name);
}

void TaskTopLeftCell(View& view) {
    const Worksheet& before = ActiveTaskSheet(view);
    const int index = before.index, column = before.leftColumn, row = before.topRow;
    if (EvalArgCount() >= 1) {
        CellRange range;
        if (!GoToReferenceArgument(view, range)) return;
        SetTopLeft(view, range.col1, range.row1);
        InvalidateView(view, kRedrawAll);
    }
    PushSheetCell(index, column, row);
}

void TaskZoom(View& view) {
    const int32_t before = ActiveTaskSheet(view).zoom;
    if (EvalArgCount() >= 1) {
        int32_t zoom = 0;
        EvalPopInt(zoom);
        if (!EvalFlushError()) return;
        SetZoom(view, std::clamp(zoom, kTaskMinZoom, kTaskMaxZoom));
        ScrollActiveCellIntoView(view);
    }
    EvalPushNumber(before);
}

void TaskFreezeTitles(View& view) {
    const Worksheet& sheet = ActiveTaskSheet(view);
    const bool frozen = sheet.columnsFrozen || sheet.rowsFrozen;
    uint32_t on = 0;
    const bool given = PopFlagIfGiven(on);
    if (!EvalFlushError()) return;
    BringViewUpToDate(view);
    // Asked for the state the sheet is in already, nothing changes: freezing
    // again would freeze at the scrolled pane and lose the frozen one.
    if (!given) ToggleFreezeTitles(view, FreezeWanted::Toggle);
    else if ((on != 0) != frozen) ToggleFreezeTitles(view, on ? FreezeWanted::Freeze : FreezeWanted::Unfreeze);
    MarkWorkbookChanged(*BookOf(view).doc);
    EvalPushBool(frozen);
}

void TaskFullScreen(View& view) {
    const bool before = FullScreenOf(view).fullScreen != 0;
    uint32_t on = 0;
    const bool given = PopFlagIfGiven(on);
    if (!EvalFlushError()) return;
    if (given) {
        SetFullScreen(view, on != 0);
        ScrollActiveCellIntoView(view);
    }
    EvalPushBool(before);
}

void TaskCellRef(View& view) {
    const int32_t sheet = PopSheetNumber(view, 3);
    int32_t column = 0, row = 0;
    PopColumnRow(column, row);
    if (!EvalFlushError()) return;
    if (sheet < 0) {
        CellValue v;
        v.SetCell(PackedCell{uint16_t(row), uint16_t(column)});
        EvalPushValue(v);
        return;
    }
    PushSheetCell(sheet, column, row);
}

void TaskRangeRef(View& view) {
    const int32_t sheet = PopSheetNumber(view, 5);
    int32_t column2 = 0, row2 = 0, column1 = 0, row1 = 0;
    PopColumnRow(column2, row2);
    PopColumnRow(column1, row1);
    if (!EvalFlushError()) return;
    // The corners as given: a range is not ordered here.
    const CellRange range{int16_t(row1), int16_t(column1), int16_t(row2), int16_t(column2)};
    CellValue v;
    if (sheet < 0) {
        v.SetRange(range);
    } else {
        SheetRange r;
        r.type = kValueAreaRef3D;
        r.firstSheet = r.lastSheet = uint8_t(sheet);
        r.range = range;
        v.SetSheets(kValueAreaRef3D, r);
    }
    EvalPushValue(v);
}

void TaskReturn(View&) { EvalEndTaskRun(); }

void TaskChart(View& view) {
    Chart& chart = TheChart();
    ChartDefaults(chart);
    // The last argument is on top: where two set the same option, the one
    // given first is applied last and wins.
    for (int n = EvalArgCount(); n > 0; --n) {
        PoppedText option;
        ChartFromText(chart, option.View());
    }
    if (!EvalFlushError()) return;
    // The target cell stays as it is: a tapped cell task saves back into
    // its own cell. Errors are reported after the task.
    ChartCommand(view);
    PushEmpty();
}
