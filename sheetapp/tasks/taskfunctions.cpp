// The table that installs the task functions' handlers, each handing its
// function the parts installed with it. The functions themselves are in
// their groups: taskfunctions_view, _cells, _dialogs and _launch.
#include "sheetapp/tasks/taskfunctions.h"

#include "engine/formula/functable.h"
#include "engine/formula/functions/args.h"
#include "sheetapp/tasks/taskfunctions_cells.h"
#include "sheetapp/tasks/taskfunctions_dialogs.h"
#include "sheetapp/tasks/taskfunctions_launch.h"
#include "sheetapp/tasks/taskfunctions_shared.h"
#include "sheetapp/tasks/taskfunctions_view.h"
#include "sheetapp/window/bookwindow.h"

namespace {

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
    if (view && BookOf(*view).doc && ActiveSheetOf(BookOf(*view))) return view;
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

}  // namespace

void InstallTaskFunctions(View& view, FileState& files) {
    g_parts = InstalledParts{&view, &files};
    for (const Installed& f : kTaskFunctions) SetTaskFunctionHandler(f.id, f.handler);
}

void RemoveTaskFunctions() {
    for (const Installed& f : kTaskFunctions) SetTaskFunctionHandler(f.id, nullptr);
    g_parts = InstalledParts{};
}
