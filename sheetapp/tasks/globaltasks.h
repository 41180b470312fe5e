// Global tasks: the tasks marked global live in the registry, under the
// settings key (HKEY_LOCAL_MACHINE "Software\Orvane\Lumo"), and every new or
// opened workbook gets them first in its task list.
//   "TasksLen"     REG_DWORD  length of "TasksGlobal" in UTF-16 units
//   "TasksGlobal"  REG_SZ     u16 count, then that many TaskBlocks
//                             (engine/edit/tasks.h), back to back
// "TasksGlobal" holds binary data under the text type; reading ignores the
// type.
#pragma once
#include <string>
#include <vector>

#include "platform/base/types.h"

struct WorkbookDoc;

// Appends the registry's global tasks, each with the global flag set, to
// the workbook's task list. Reading stops at the first block that does not
// lie whole within the data (or within "TasksLen"); the tasks before it are
// kept. Returns the error of opening the key, else that of closing it.
LONG LoadGlobalTasks(WorkbookDoc& doc);
// The TaskBlocks of the workbook's tasks whose global flag is set, each as
// its units, in list order.
std::vector<std::u16string> GlobalTaskBlocks(const WorkbookDoc& doc);
// Writes what changed from `before` to `after` (GlobalTaskBlocks taken before
// and after the user worked on the tasks) into the registry's global tasks:
// the blocks that went are taken out of the list as it stands now, the new
// ones added, in one registry transaction, so that the global tasks another
// running program saved meanwhile stay. Nothing is written when nothing
// changed. Registry failures write nothing and are not reported.
void SaveGlobalTaskChanges(const std::vector<std::u16string>& before, const std::vector<std::u16string>& after);
