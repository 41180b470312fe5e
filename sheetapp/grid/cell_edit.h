// A cell's entry: text entered into a cell becomes an undoable change of
// that one cell, and Enter then moves the active cell by the one rule
// (MoveAfterEnter); undo and redo without an open edit. The editor the text
// is typed into is formulabar.h's, the keys that reach it input.h's.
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
// The one Enter rule: after an entry (typed, from the formula bar, picked
// from a list) the active cell moves as the Options say (moveEnter).
void MoveAfterEnter(View& view);
// Undo (Ctrl+Z) and Redo (Ctrl+Y) without an open edit: run the history's
// entry below (at) its position; nothing at either end.
void UndoCommand(View& view);
void RedoCommand(View& view);
