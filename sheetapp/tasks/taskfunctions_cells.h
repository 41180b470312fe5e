// The task functions that work on the cells, rows and columns of the active
// sheet.
#pragma once

struct View;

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
