#include "sheetapp/tasks/taskfunctions.h"

#include <algorithm>

#include "engine/formula/functable.h"
#include "engine/formula/functions/args.h"
#include "engine/model/workbook.h"
#include "sheetapp/window/app.h"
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

// The engine calls a handler with nothing; this finds the App for it. A task
// runs only in a workbook of the App, so there is always one: without it
// (never while the App installs the handlers) the arguments go and the
// value error is the result, so the stack stays as the contract wants.
template <TaskFunction F>
void Handler() {
    App* app = TheApp();
    if (!app || !app->doc || !ActiveSheetOf(*app)) {
        EvalDrop(EvalArgCount());
        EvalPushError(kValueErrValue);
        return;
    }
    F(*app);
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

bool SheetIndexValid(App& app, int32_t number) { return number >= 1 && number <= app.doc->sheets.size; }

// Pops the sheet number of CellRef and RangeRef when it was given; -1 when
// not, with kErrOutOfMemory pending when it names no sheet.
int32_t PopSheetNumber(App& app, int withSheet) {
    if (EvalArgCount() < withSheet) return -1;
    int32_t number = 0;
    EvalPopInt(number);
    if (!SheetIndexValid(app, number)) SetArgumentError();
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

void InstallTaskFunctions() {
    for (const Installed& f : kTaskFunctions) SetTaskFunctionHandler(f.id, f.handler);
}

void RemoveTaskFunctions() {
    for (const Installed& f : kTaskFunctions) SetTaskFunctionHandler(f.id, nullptr);
}

// ---- What the groups share -----------------------------------------------------

Worksheet& ActiveTaskSheet(App& app) { return *ActiveSheetOf(app); }

void BringViewUpToDate(App& app) { InvalidateViewNow(app, 0); }

void PushEmpty() { EvalPushValue(CellValue{}); }

void SetArgumentError() { SetPendingError(kValueErrValue); }

Worksheet* ReferenceSheet(App& app, const SheetRange& ref) {
    Worksheet* sheet = WorkbookSheet(*app.doc, FirstSheetOf(ref));
    if (!sheet) EvalPushError(kValueErrRef);
    return sheet;
}

CellRange NormalizedRange(const CellRange& r) {
    auto row = [](int v) { return int16_t(std::clamp(v, 0, kLastRow)); };
    auto column = [](int v) { return int16_t(std::clamp(v, 0, kLastColumn)); };
    return CellRange{row(std::min(r.row1, r.row2)), column(std::min(r.col1, r.col2)), row(std::max(r.row1, r.row2)),
                     column(std::max(r.col1, r.col2))};
}

void ActivateTaskSheet(App& app, int index) {
    if (ActiveSheetOf(app)->index != index) {
        ActivateSheet(*app.doc, index);
        SyncScrollBars(app);
    }
    InvalidateView(app, kRedrawAll);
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

void TaskSel(App& app) {
    const Worksheet& before = ActiveTaskSheet(app);
    SheetRange previous;
    previous.type = kValueAreaRef3D;
    previous.firstSheet = previous.lastSheet = uint8_t(before.index);
    previous.range = before.selection.range;
    app.selectionMoved = true;
    if (EvalArgCount() >= 1) {
        SheetRange ref;
        EvalPopRef3D(ref);
        if (!EvalFlushError()) return;
        Worksheet* sheet = ReferenceSheet(app, ref);
        if (!sheet) return;
        // The reference as the evaluator resolved it, corners ordered: never
        // a text read again, which could name another place.
        const CellRange range = NormalizedRange(ref.range);
        ActivateTaskSheet(app, sheet->index);
        MoveActiveCell(app, range.col1, range.row1, 0, false);
        MoveActiveCell(app, range.col2, range.row2, kSelectExtend, false);
    }
    CellValue v;
    v.SetSheets(kValueAreaRef3D, previous);
    EvalPushValue(v);
}

void TaskActiveCell(App& app) {
    const Worksheet& sheet = ActiveTaskSheet(app);
    PushSheetCell(sheet.index, sheet.selection.active.col, sheet.selection.active.row);
}

void TaskActiveSheet(App& app) {
    const int before = ActiveTaskSheet(app).index;
    app.selectionMoved = true;
    if (EvalArgCount() >= 1) {
        int32_t number = 0;
        EvalPopInt(number);
        if (!SheetIndexValid(app, number)) SetArgumentError();
        if (!EvalFlushError()) return;
        ActivateTaskSheet(app, number - 1);
    }
    EvalPushNumber(before + 1);
}

void TaskSheetsCount(App& app) { EvalPushNumber(app.doc->sheets.size); }

void TaskSheetName(App& app) {
    int32_t number = 0;
    EvalPopInt(number);
    if (!SheetIndexValid(app, number)) SetArgumentError();
    if (!EvalFlushError()) return;
    EvalPushText(WorkbookSheet(*app.doc, number - 1)->name);
}

void TaskTopLeftCell(App& app) {
    const Worksheet& before = ActiveTaskSheet(app);
    const int index = before.index, column = before.leftColumn, row = before.topRow;
    if (EvalArgCount() >= 1) {
        SheetRange ref;
        EvalPopRef3D(ref);
        if (!EvalFlushError()) return;
        Worksheet* sheet = ReferenceSheet(app, ref);
        if (!sheet) return;
        const CellRange range = NormalizedRange(ref.range);
        ActivateTaskSheet(app, sheet->index);
        SetTopLeft(app, range.col1, range.row1);
        InvalidateView(app, kRedrawAll);
    }
    PushSheetCell(index, column, row);
}

void TaskZoom(App& app) {
    const int32_t before = ActiveTaskSheet(app).zoom;
    if (EvalArgCount() >= 1) {
        int32_t zoom = 0;
        EvalPopInt(zoom);
        if (!EvalFlushError()) return;
        SetZoom(app, std::clamp(zoom, kTaskMinZoom, kTaskMaxZoom));
        ScrollActiveCellIntoView(app);
    }
    EvalPushNumber(before);
}

void TaskFreezeTitles(App& app) {
    const Worksheet& sheet = ActiveTaskSheet(app);
    const bool frozen = sheet.columnsFrozen || sheet.rowsFrozen;
    uint32_t on = 0;
    const bool given = PopFlagIfGiven(on);
    if (!EvalFlushError()) return;
    BringViewUpToDate(app);
    // Asked for the state the sheet is in already, nothing changes: freezing
    // again would freeze at the scrolled pane and lose the frozen one.
    if (!given)
        ToggleFreezeTitles(app, FreezeWanted::Toggle);
    else if ((on != 0) != frozen)
        ToggleFreezeTitles(app, on ? FreezeWanted::Freeze : FreezeWanted::Unfreeze);
    MarkWorkbookChanged(*app.doc);
    EvalPushBool(frozen);
}

void TaskFullScreen(App& app) {
    const bool before = app.fullScreen != 0;
    uint32_t on = 0;
    const bool given = PopFlagIfGiven(on);
    if (!EvalFlushError()) return;
    if (given) {
        SetFullScreen(app, on != 0);
        ScrollActiveCellIntoView(app);
    }
    EvalPushBool(before);
}

void TaskCellRef(App& app) {
    const int32_t sheet = PopSheetNumber(app, 3);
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

void TaskRangeRef(App& app) {
    const int32_t sheet = PopSheetNumber(app, 5);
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

void TaskReturn(App&) { EvalEndTaskRun(); }

void TaskChart(App& app) {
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
    ChartCommand(app);
    PushEmpty();
}
