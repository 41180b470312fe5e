// What the task functions' groups share: the form every handler takes, and
// the small steps many of them make. Each group's handlers are listed here
// for the table that installs them (taskfunctions.cpp).
#pragma once
#include <cstdint>

#include "engine/formula/evaluator.h"
#include "engine/model/value.h"

struct App;
struct Worksheet;

// Every handler works on the running program: it is called only while a
// task runs, with the App, its workbook and an active sheet there. It pops
// its arguments and pushes one result as the function table's contract says.
using TaskFunction = void (*)(App& app);

// The active sheet (there always is one while a task runs).
Worksheet& ActiveTaskSheet(App& app);
// Repaints what changed now, in spite of the task's held-back repaints:
// before a dialog or a message box comes up over the grid.
void BringViewUpToDate(App& app);
// Pushes the empty value: the result of a function that gives none.
void PushEmpty();
// An argument out of its range: the function's result is the value error.
void SetArgumentError();
// The sheet a reference's first sheet names; null, with #REF! pushed as
// the function's result, when the workbook has no such sheet.
Worksheet* ReferenceSheet(App& app, const SheetRange& ref);
// A range with its corners ordered and inside the grid.
CellRange NormalizedRange(const CellRange& range);
// Makes sheet `index` active with its tab, scroll bars and a full repaint,
// and the sheet the task's references without a sheet point to.
void ActivateTaskSheet(App& app, int index);
// Pushes a reference to one cell of a sheet (type 8).
void PushSheetCell(int sheet, int column, int row);

// Selection, sheets and view (taskfunctions.cpp).
void TaskSel(App& app);
void TaskActiveCell(App& app);
void TaskActiveSheet(App& app);
void TaskSheetsCount(App& app);
void TaskSheetName(App& app);
void TaskTopLeftCell(App& app);
void TaskZoom(App& app);
void TaskFreezeTitles(App& app);
void TaskFullScreen(App& app);
void TaskCellRef(App& app);
void TaskRangeRef(App& app);
void TaskReturn(App& app);
void TaskChart(App& app);

// Cells, rows and columns of the active sheet (taskfunctions_cells.cpp).
void TaskSet(App& app);
void TaskCellTask(App& app);
void TaskClear(App& app);
void TaskClearFormat(App& app);
void TaskFormatPainter(App& app);
void TaskInsertCells(App& app);
void TaskDeleteCells(App& app);
void TaskCopy(App& app);
void TaskPaste(App& app);
void TaskSort(App& app);
void TaskFilter(App& app);
void TaskLastRow(App& app);
void TaskLastCol(App& app);
void TaskRowHide(App& app);
void TaskColHide(App& app);
void TaskRowHeight(App& app);
void TaskColWidth(App& app);
void TaskModified(App& app);

// Dialogs and messages (taskfunctions_dialogs.cpp).
void TaskMsgBox(App& app);
void TaskYesNoBox(App& app);
void TaskInputBox(App& app);
void TaskListBox(App& app);
void TaskListBox2(App& app);
void TaskFileBox(App& app);
void TaskFindDialog(App& app);

// Sounds and programs (taskfunctions_launch.cpp).
void TaskPlaySound(App& app);
void TaskRunApp(App& app);
void TaskIBrowser(App& app);
