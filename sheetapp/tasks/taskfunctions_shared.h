// What the task functions' groups share: the form every handler takes, and
// the small steps many of them make. The groups (taskfunctions_view,
// _cells, _dialogs, _launch) stand on it; the table that installs their
// handlers (taskfunctions.cpp) stands on them.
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
