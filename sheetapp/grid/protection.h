// Sheet and workbook protection: an editing guard. The flags only make the
// program refuse edits (no password is asked to switch them); the workbook
// password that enciphers the file is a separate thing (passworddialogs.h).
#pragma once

struct BookWindow;

// The workbook or the active sheet is protected.
bool IsProtected(const BookWindow& book);
// True (after telling the user "Locked cell") when protection guards the
// active cell; the editing entry points then do nothing.
bool CheckLockedCell(BookWindow& book);
// Protection is on and the active cell's formula is hidden.
bool IsActiveFormulaHidden(const BookWindow& book);

// Protect Sheet and Protect Workbook: switch the flag; switching it on
// clears the undo history, so that no undo reaches behind the guard.
void ToggleProtectSheet(BookWindow& book);
void ToggleProtectWorkbook(BookWindow& book);
