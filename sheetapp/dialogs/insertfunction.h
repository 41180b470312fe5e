// AutoSum and Insert Function: both put a function call into the cell
// editor, opening it on the active cell when no edit is open, and leave the
// caret where the arguments go. The Insert Function dialog lists the
// function table by category, or the most recently used functions; the task
// dialogs use it too, to list the task functions.
#pragma once
#include <cstdint>
#include <string>

#include "platform/user/user.h"

struct View;

// The dialog's category list: 0 all, 1 the most recently used (the task
// functions while it serves the task dialogs), then the table's categories.
constexpr int kCategoryAll = 0;
constexpr int kCategoryRecent = 1;
constexpr int kCategoryCount = 10;
// The argument help and the description, as the dialog shows them at most.
constexpr size_t kArgHelpMax = 60;
constexpr size_t kDescriptionMax = 300;

void AutoSumCommand(View& view);
// The dialog lists `usedFunctions` (usedfunctions.h: the App's, handed in)
// as the most recently used, and the function chosen goes first there.
void InsertFunctionCommand(View& view, int32_t* usedFunctions);
// For the task dialogs: the dialog over `owner` listing the task functions
// under "Task". 1 with the chosen id (-1 when the list was empty), 0 on
// Cancel.
int InsertFunctionDialog(HWND owner, int32_t* id);
// name + "(" + argument help + ")"; false for an id without a name.
bool FunctionArgHelp(int32_t id, std::u16string* text);
// Puts text into the editor (a function call here, a defined name for
// Insert Name): replacing the editor's selection when an edit is open (with
// "=" in front when equalsAtStart and the selection starts the text), else
// opening the editor with "=" + text; the caret goes `back` characters
// before the end of the text.
void PutTextIntoEditor(View& view, const std::u16string& text, int back, bool equalsAtStart);
