// Sheet and workbook protection as the editing entry points see it.
#pragma once

struct App;

// The workbook or the active sheet is protected.
bool IsProtected(const App& app);
// True (after telling the user "Locked cell") when protection guards the
// active cell; the editing entry points then do nothing.
bool CheckLockedCell(App& app);
// Protection is on and the active cell's formula is hidden.
bool IsActiveFormulaHidden(const App& app);
