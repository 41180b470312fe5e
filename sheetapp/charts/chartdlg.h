// The Chart window: the chart of the selection filling the main window,
// redrawn from the cells whenever it is painted, with its type list, Chart
// Options, a copy of the picture to the clipboard, a tap that names the item
// under the pen, and, when asked for in Chart Options, the chart written
// into a cell as a cell task that brings it back when tapped.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

struct View;

// Menu command: no target cell (on the active sheet), then ChartCommand.
void ChartMenuCommand(View& view);
// Checks the selection (errors are reported after the command) and runs the
// Chart window modally over the main window.
void ChartCommand(View& view);

// The chart is written into TaskCellPos() when the Chart window closes.
uint32_t& SaveChartToCell();
// The next painting of the picture also copies it to the clipboard.
uint32_t& CopyChartRequested();
// The tap's text box; a top of kNoChartTip means none.
constexpr LONG kNoChartTip = -999;
RECT& ChartTipRect();

// Writes TheChart() into the target cell as a cell task (undoable); the
// target's sheet is activated when it is not the active one.
void SaveChartIntoCell(View& view);
// Puts the chart, drawn at the picture zoom's share of the rectangle's
// size, on the clipboard as a 16-colour device-independent bitmap.
void CopyChartToClipboard(View& view, HWND dialog, const RECT& rect);

// The Chart dialog and its Options, handed the view (RunDialog).
BOOL ChartDlgProc(HWND dialog, UINT msg, WPARAM w, LPARAM l);
BOOL ChartOptionsDlgProc(HWND dialog, UINT msg, WPARAM w, LPARAM l);
