// The Sheets dialog (list, new, rename, delete) and the Insert Worksheet
// command: the workbook's sheets as the user adds, names and removes them,
// with the tab bar kept in step.
#pragma once
#include "platform/user/user.h"

struct View;

// The Sheets dialog's longest label text.
constexpr int kSheetLabelMax = 40;

// Format, Sheets...: the dialog, then menus, scroll bars and view follow the
// sheet it left active.
void SheetsCommand(View& view);
// Insert, Worksheet: a new sheet with the next default name, appended and
// made active.
void InsertSheetCommand(View& view);
// A label text as it becomes a sheet name: at most 40 characters, trailing
// spaces dropped (empty: no name).
std::u16string SheetLabelToName(const WCHAR* text);
