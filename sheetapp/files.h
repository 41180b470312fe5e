// The workbook as a whole: made new (with a fresh private heap and pools)
// and closed. Exactly one workbook is open from the creation of the main
// window to the end of the program.
#pragma once

struct App;

// Destroys the open workbook and empties the pools.
void CloseWorkbook(App& app);
// Replaces the workbook by a new one of n sheets (0 leaves it for a file
// reader to fill); returns WorkbookNew's result, 0 when the workbook could
// not be made.
int NewWorkbook(App& app, int sheets);
