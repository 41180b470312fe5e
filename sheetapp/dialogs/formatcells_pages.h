// The Align, Font, Border and Protect pages of Format Cells: each page's
// entry points (filling the controls, answering them, writing the state on
// OK). Not for use outside the formatcells files.
#pragma once
#include "platform/user/user.h"
#include "sheetapp/dialogs/formatcells_run.h"

// Align, Font, Border and Protect.
void InitAlignPage(FormatCellsRun& run, HWND page);
void ApplyAlignPage(FormatCellsRun& run, HWND page);
void InitFontPage(FormatCellsRun& run, HWND page);
void FontPageCommand(FormatCellsRun& run, HWND page, int control, int code);
void ApplyFontPage(FormatCellsRun& run, HWND page);
void InitBorderPage(FormatCellsRun& run, HWND page);
void BorderPageCommand(FormatCellsRun& run, HWND page, int control, int code);
void ApplyBorderPage(FormatCellsRun& run, HWND page);
void InitProtectPage(FormatCellsRun& run, HWND page);
void ApplyProtectPage(FormatCellsRun& run, HWND page);
