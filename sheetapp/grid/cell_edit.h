// Editing a cell: typed characters begin an edit or reach the open editor,
// the editor opens on the active cell and follows the view, an entry becomes
// an undoable change of one cell, and Enter then moves the active cell by the
// one rule (MoveAfterEnter).
#pragma once
#include <string>

#include "engine/model/style.h"
#include "platform/base/types.h"

struct View;

// Enters text into a cell of the active sheet with `style` (normally a
// copy of the cell's effective style; a typed percentage or date may change
// its number format). 1 when the entry was made; 0 when it was refused, with
// the reason in the application error and nothing changed.
int CommitCellEntry(View& view, int column, int row, const std::u16string& text, CellStyle style);
// CommitCellEntry for the active cell with its effective style.
int EnterCellText(View& view, const std::u16string& text);
// Opens the editor on the active cell with an initial text.
void BeginCellEdit(View& view, const std::u16string& text);
// After the view changed: places the in-cell editor, writes the pointed
// reference into it, or shows the active cell's text in the formula bar.
void SyncEditor(View& view);
// The one Enter rule: after an entry (typed, from the formula bar, picked
// from a list) the active cell moves as the Options say (moveEnter).
void MoveAfterEnter(View& view);
// WM_CHAR of the main window.
void OnChar(View& view, WCHAR ch);
// Undo (Ctrl+Z) and Redo (Ctrl+Y) without an open edit: run the history's
// entry below (at) its position; nothing at either end.
void UndoCommand(View& view);
void RedoCommand(View& view);
