#include "sheetapp/tasks/taskfunctions.h"

#include <algorithm>

#include "engine/formula/functable.h"
#include "engine/formula/functions/args.h"
#include "engine/model/workbook.h"
#include "sheetapp/charts/chart.h"
#include "sheetapp/charts/chartdlg.h"
#include "sheetapp/window/fullscreen.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/grid/selection.h"
#include "sheetapp/tasks/taskfunctions_internal.h"
#include "sheetapp/window/view.h"
#include "sheetapp/window/viewcommands.h"

namespace {

// Zoom takes any percentage in this range; outside it, the nearer end.
constexpr int32_t kTaskMinZoom = 10;
constexpr int32_t kTaskMaxZoom = 300;

// The parts the task functions work on, handed in when they are installed.
struct InstalledParts {
    View* view = nullptr;
    FileState* files = nullptr;
};
InstalledParts g_parts;

// The engine calls a handler with nothing; the handler hands its function
// the parts installed with it. A task runs only in a workbook of the view,
// so there is always one: without it (never while the program installs the
// handlers) the arguments go and the value error is the result, so the
// stack stays as the contract wants.
View* TaskView() {
    View* view = g_parts.view;
    if (view && view->doc && ActiveSheetOf(*view)) return view;
    EvalDrop(EvalArgCount());
    EvalPushError(kValueErrValue);
    return nullptr;
}

template <TaskFunction F>
void Handler() {
    if (View* view = TaskView()) F(*view);
}

// A function that also opens a file dialog is handed the file state too.
template <void (*F)(View&, FileState&)>
void Handler() {
    if (View* view = TaskView()) F(*view, *g_parts.files);
}

struct Installed {
    int32_t id;
    FunctionHandler handler;
};

// ShowPicture is the picture pop-up's (installed with it).
constexpr Installed kTaskFunctions[] = {
    {kFnChart, Handler<TaskChart>},
    {kFnZoom, Handler<TaskZoom>},
    {kFnSel, Handler<TaskSel>},
    {kFnMsgBox, Handler<TaskMsgBox>},
    {kFnYesNoBox, Handler<TaskYesNoBox>},
    {kFnSort, Handler<TaskSort>},
    {kFnSet, Handler<TaskSet>},
    {kFnCellRef, Handler<TaskCellRef>},
    {kFnRangeRef, Handler<TaskRangeRef>},
    {kFnActiveCell, Handler<TaskActiveCell>},
    {kFnSheetsCount, Handler<TaskSheetsCount>},
    {kFnActiveSheet, Handler<TaskActiveSheet>},
    {kFnFreezeTitles, Handler<TaskFreezeTitles>},
    {kFnFindDialog, Handler<TaskFindDialog>},
    {kFnLastRow, Handler<TaskLastRow>},
    {kFnLastCol, Handler<TaskLastCol>},
    {kFnRowHide, Handler<TaskRowHide>},
    {kFnColHide, Handler<TaskColHide>},
    {kFnRowHeight, Handler<TaskRowHeight>},
    {kFnColWidth, Handler<TaskColWidth>},
    {kFnModified, Handler<TaskModified>},
    {kFnInsertCells, Handler<TaskInsertCells>},
    {kFnDeleteCells, Handler<TaskDeleteCells>},
    {kFnClear, Handler<TaskClear>},
    {kFnInputBox, Handler<TaskInputBox>},
    {kFnListBox, Handler<TaskListBox>},
    {kFnReturn, Handler<TaskReturn>},
    {kFnFullScreen, Handler<TaskFullScreen>},
    {kFnFilter, Handler<TaskFilter>},
    {kFnFormatPainter, Handler<TaskFormatPainter>},
    {kFnSheetName, Handler<TaskSheetName>},
    {kFnTopLeftCell, Handler<TaskTopLeftCell>},
    {kFnPlaySound, Handler<TaskPlaySound>},
    {kFnFileBox, Handler<TaskFileBox>},
    {kFnRunApp, Handler<TaskRunApp>},
    {kFnListBox2, Handler<TaskListBox2>},
    {kFnClearFormat, Handler<TaskClearFormat>},
    {kFnCellTask, Handler<TaskCellTask>},
    {kFnCopy, Handler<TaskCopy>},
    {kFnPaste, Handler<TaskPaste>},
    {kFnIBrowser, Handler<TaskIBrowser>},
};

// The one optional flag of a function: whether it was given.
bool PopFlagIfGiven(uint32_t& out) {
    if (EvalArgCount() < 1) return false;
    EvalPopBool(out);
    return true;
}

bool SheetIndexValid(View& view, int32_t number) { return number >= 1 && number <= view.doc->sheets.size; }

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

}  // namespace

void InstallTaskFunctions(View& view, FileState& files) {
    g_parts = InstalledParts{&view, &files};
    for (const Installed& f : kTaskFunctions) SetTaskFunctionHandler(f.id, f.handler);
}

void RemoveTaskFunctions() {
    for (const Installed& f : kTaskFunctions) SetTaskFunctionHandler(f.id, nullptr);
    g_parts = InstalledParts{};
}

// ---- What the groups share -----------------------------------------------------

Worksheet& ActiveTaskSheet(View& view) { return *ActiveSheetOf(view); }

void BringViewUpToDate(View& view) { InvalidateViewNow(view, 0); }

void PushEmpty() { EvalPushValue(CellValue{}); }

void SetArgumentError() { SetPendingError(kValueErrValue); }

Worksheet* ReferenceSheet(View& view, const SheetRange& ref) {
    Worksheet* sheet = WorkbookSheet(*view.doc, FirstSheetOf(ref));
    if (!sheet) EvalPushError(kValueErrRef);
    return sheet;
}

CellRange NormalizedRange(const CellRange& r) {
    auto row = [](int v) { return int16_t(std::clamp(v, 0, kLastRow)); };
    auto column = [](int v) { return int16_t(std::clamp(v, 0, kLastColumn)); };
    return CellRange{row(std::min(r.row1, r.row2)), column(std::min(r.col1, r.col2)), row(std::max(r.row1, r.row2)),
                     column(std::max(r.col1, r.col2))};
}

void ActivateTaskSheet(View& view, int index) {
    if (ActiveSheetOf(view)->index != index) {
        ActivateSheet(*view.doc, index);
        SyncScrollBars(view);
    }
    InvalidateView(view, kRedrawAll);
    TheEvalState().current.sheet = int16_t(index);
}

void PushSheetCell(int sheet, int column, int row) {
    SheetRange r;
    r.type = kValueCellRef3D;
    r.firstSheet = r.lastSheet = uint8_t(sheet);
    r.range = CellRange{int16_t(row), int16_t(column), int16_t(row), int16_t(column)};
    CellValue v;
    v.SetSheets(kValueCellRef3D, r);
    EvalPushValue(v);
}

// ---- Selection, sheets and view -----------------------------------------------

void TaskSel(View& view) {
    const Worksheet& before = ActiveTaskSheet(view);
    SheetRange previous;
    previous.type = kValueAreaRef3D;
    previous.firstSheet = previous.lastSheet = uint8_t(before.index);
    previous.range = before.selection.range;
    view.selectionMoved = true;
    if (EvalArgCount() >= 1) {
        SheetRange ref;
        EvalPopRef3D(ref);
        if (!EvalFlushError()) return;
        Worksheet* sheet = ReferenceSheet(view, ref);
        if (!sheet) return;
        // The reference as the evaluator resolved it, corners ordered: never
        // a text read again, which could name another place.
        const CellRange range = NormalizedRange(ref.range);
        ActivateTaskSheet(view, sheet->index);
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
    view.selectionMoved = true;
    if (EvalArgCount() >= 1) {
        int32_t number = 0;
        EvalPopInt(number);
        if (!SheetIndexValid(view, number)) SetArgumentError();
        if (!EvalFlushError()) return;
        ActivateTaskSheet(view, number - 1);
    }
    EvalPushNumber(before + 1);
}

void TaskSheetsCount(View& view) { EvalPushNumber(view.doc->sheets.size); }

void TaskSheetName(View& view) {
    int32_t number = 0;
    EvalPopInt(number);
    if (!SheetIndexValid(view, number)) SetArgumentError();
    if (!EvalFlushError()) return;
    EvalPushText(WorkbookSheet(*view.doc, number - 1)->name);
}

void TaskTopLeftCell(View& view) {
    const Worksheet& before = ActiveTaskSheet(view);
    const int index = before.index, column = before.leftColumn, row = before.topRow;
    if (EvalArgCount() >= 1) {
        SheetRange ref;
        EvalPopRef3D(ref);
        if (!EvalFlushError()) return;
        Worksheet* sheet = ReferenceSheet(view, ref);
        if (!sheet) return;
        const CellRange range = NormalizedRange(ref.range);
        ActivateTaskSheet(view, sheet->index);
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
    if (!given)
        ToggleFreezeTitles(view, FreezeWanted::Toggle);
    else if ((on != 0) != frozen)
        ToggleFreezeTitles(view, on ? FreezeWanted::Freeze : FreezeWanted::Unfreeze);
    MarkWorkbookChanged(*view.doc);
    EvalPushBool(frozen);
}

void TaskFullScreen(View& view) {
    const bool before = view.fullScreen != 0;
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
