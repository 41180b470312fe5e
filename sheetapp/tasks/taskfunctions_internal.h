// What the task functions' groups share: the form every handler takes, and
// the small steps many of them make. Each group's handlers are listed here
// for the table that installs them (taskfunctions.cpp).
#pragma once
#include <cstdint>

#include "engine/formula/evaluator.h"
#include "engine/model/value.h"

struct FileState;
struct View;
struct Worksheet;

// Every handler works on the running program: it is called only while a
// task runs, with the view, its workbook and an active sheet there (the file
// box also with the file state, whose folder its dialog opens in). It pops
// its arguments and pushes one result as the function table's contract says.
using TaskFunction = void (*)(View& view);

// The active sheet (there always is one while a task runs).
Worksheet& ActiveTaskSheet(View& view);
// Repaints what changed now, in spite of the task's held-back repaints:
// before a dialog or a message box comes up over the grid.
void BringViewUpToDate(View& view);
// Pushes the empty value: the result of a function that gives none.
void PushEmpty();
// An argument out of its range: the function's result is the value error.
void SetArgumentError();
// The sheet a reference's first sheet names; null, with #REF! pushed as
// the function's result, when the workbook has no such sheet.
Worksheet* ReferenceSheet(View& view, const SheetRange& ref);
// A range with its corners ordered and inside the grid.
CellRange NormalizedRange(const CellRange& range);
// Makes sheet `index` active with its tab, scroll bars and a full repaint,
// and the sheet the task's references without a sheet point to.
void ActivateTaskSheet(View& view, int index);
// Pushes a reference to one cell of a sheet (type 8).
void PushSheetCell(int sheet, int column, int row);

// Selection, sheets and view (taskfunctions.cpp).
void TaskSel(View& view);
void TaskActiveCell(View& view);
void TaskActiveSheet(View& view);
void TaskSheetsCount(View& view);
void TaskSheetName(View& view);
void TaskTopLeftCell(View& view);
void TaskZoom(View& view);
void TaskFreezeTitles(View& view);
void TaskFullScreen(View& view);
void TaskCellRef(View& view);
void TaskRangeRef(View& view);
void TaskReturn(View& view);
void TaskChart(View& view);

// Cells, rows and columns of the active sheet (taskfunctions_cells.cpp).
void TaskSet(View& view);
void TaskCellTask(View& view);
void TaskClear(View& view);
void TaskClearFormat(View& view);
void TaskFormatPainter(View& view);
void TaskInsertCells(View& view);
void TaskDeleteCells(View& view);
void TaskCopy(View& view);
void TaskPaste(View& view);
void TaskSort(View& view);
void TaskFilter(View& view);
void TaskLastRow(View& view);
void TaskLastCol(View& view);
void TaskRowHide(View& view);
void TaskColHide(View& view);
void TaskRowHeight(View& view);
void TaskColWidth(View& view);
void TaskModified(View& view);

// Dialogs and messages (taskfunctions_dialogs.cpp).
void TaskMsgBox(View& view);
void TaskYesNoBox(View& view);
void TaskInputBox(View& view);
void TaskListBox(View& view);
void TaskListBox2(View& view);
void TaskFileBox(View& view, FileState& files);
void TaskFindDialog(View& view);

// Sounds and programs (taskfunctions_launch.cpp).
void TaskPlaySound(View& view);
void TaskRunApp(View& view);
void TaskIBrowser(View& view);
