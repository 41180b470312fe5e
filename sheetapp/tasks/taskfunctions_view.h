// The task functions that read and move the selection, the active sheet and
// the view, and make references and charts.
#pragma once

struct View;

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
