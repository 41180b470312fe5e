// The workbook as a whole: made new (with a fresh private heap and pools)
// and closed. Exactly one workbook is open from the creation of the main
// window to the end of the program.
#pragma once
#include <string>

struct App;

// Destroys the open workbook and empties the pools.
void CloseWorkbook(App& app);
// Replaces the workbook by a new one of n sheets (0 leaves it for a file
// reader to fill); returns WorkbookNew's result, 0 when the workbook could
// not be made.
int NewWorkbook(App& app, int sheets);
// Opens a workbook file in place of the open one and rebuilds the view; a
// file that is refused leaves the open workbook, with the error pending.
bool OpenWorkbook(App& app, const std::u16string& path);
// Whether the workbook may be replaced or destroyed now: not while a task
// runs, since the task's program and the cells it works on belong to it.
bool WorkbookMayBeReplaced(const App& app);
// After a task run started by the program: a close that came while the task
// ran is carried out now.
void AfterTaskRun(App& app);
