// Global tasks: the tasks marked global live in the registry, under the
// settings key (HKEY_LOCAL_MACHINE "Software\Orvane\Lumo"), and every new or
// opened workbook gets them first in its task list.
//   "TasksLen"     REG_DWORD  length of "TasksGlobal" in UTF-16 units
//   "TasksGlobal"  REG_SZ     u16 count, then that many TaskBlocks
//                             (engine/tasks.h), back to back
// "TasksGlobal" holds binary data under the text type; reading ignores the
// type.
#pragma once
#include "platform/base/types.h"

struct WorkbookDoc;

// Appends the registry's global tasks, each with the global flag set, to
// the workbook's task list. Reading stops at the first block that does not
// lie whole within the data (or within "TasksLen"); the tasks before it are
// kept. Returns the error of opening the key, else that of closing it.
LONG LoadGlobalTasks(WorkbookDoc& doc);
// Replaces the registry's global tasks by the workbook's tasks whose global
// flag is set. Registry failures write nothing and are not reported.
void SaveGlobalTasks(const WorkbookDoc& doc);
