// The task items of the Tasks menu: one item per menu-item task of the
// workbook, with the command id ID_TASK_FIRST_ITEM + its index in the task
// array, inserted before "Workbook Task..." and followed by a separator.
// Since the ids are array indexes, the items are taken out before anything
// changes the task array (the Workbook Task dialog, the workbook's end) and
// put in again afterwards.
#pragma once
#include "platform/user/user.h"

struct BookWindow;

// Tasks past this index get no item: their id would leave the range the
// main window dispatches.
constexpr int kTaskMenuItemsMax = 1001;

// Both do their work only in the matching state, so repeated calls are
// harmless; without a menu bar only the state changes.
void InsertTaskMenu(BookWindow& book);
void RemoveTaskMenu(BookWindow& book);
// True while the task items are in the menu.
bool TaskMenuInserted();
// The Tasks submenu: position 5 of the menu bar, else position 4.
HMENU TaskSubmenu(HMENU menuBar);
