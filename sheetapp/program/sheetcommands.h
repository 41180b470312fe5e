// The menu and toolbar commands that reshape the sheet: row and column
// sizes and visibility, Bold, Italic and Underline, Sort, Insert and Delete
// Cells, Fill and Series, and Full Screen.
#pragma once
#include "platform/base/types.h"

struct App;

// Runs the command; false when the id is not one of these.
bool SheetCommand(App& app, UINT id);
