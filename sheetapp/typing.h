// Typing into cells: text becomes an undoable change of one cell, the
// editor opens on the active cell and follows the view, typed characters
// reach it.
#pragma once
#include <string>

#include "engine/cmdstream.h"
#include "engine/style.h"
#include "platform/base/types.h"

struct App;

// Enters text into a cell of the active sheet with `style` (normally a
// copy of the cell's effective style; a typed percentage or date may change
// its number format). 1 when the entry was made; 0 when it was refused, with
// the reason in the application error and nothing changed.
int CommitCellEntry(App& app, int column, int row, const std::u16string& text, CellStyle style);
// CommitCellEntry for the active cell with its effective style.
int EnterCellText(App& app, const std::u16string& text);
// The program that stores one cell: select its sheet and the selection the
// entry was made in, store the value with the style, recalculate, and refit
// the selected rows' heights when the style wraps text. Written for redo and
// undo alike.
void WriteCellEntryProgram(CommandStream& stream, int column, int row, int style, const CellValue& value, bool wrap);

// Opens the editor on the active cell with an initial text.
void BeginCellEdit(App& app, const std::u16string& text);
// After the view changed: places the in-cell editor, writes the pointed
// reference into it, or shows the active cell's text in the formula bar.
void SyncEditor(App& app);
// WM_CHAR of the main window.
void OnChar(App& app, WCHAR ch);
