// The formula bar and cell editor: one edit control into which cell
// contents are typed. With the bar shown it lies in a 17-pixel strip under
// the command bands between the accept, cancel and insert-function buttons
// and the quick-entry button; with the bar hidden it is made over the active
// cell while an edit is open. The editor opens on the active cell and
// follows the view; the bar filters the control's keys, commits the typed
// text (cell_edit.h) and inserts the references that pointing picks. The
// control itself, as a text box, is formulabar_control.h's.
#pragma once
#include <cstdint>
#include <string>

#include "platform/user/control_defs.h"
#include "platform/user/user.h"
#include "sheetapp/window/formulabarstate.h"

struct View;

void FormulaBarCreateIfShown(View& view, const RECT& rect, HWND parent);
void FormulaBarCreateEditor(View& view, const RECT& rect, HWND parent);
void FormulaBarBeginEdit(View& view);
void FormulaBarEndEdit(View& view);
// Opens the editor on the active cell with an initial text.
void BeginCellEdit(View& view, const std::u16string& text);
// After the view changed: places the in-cell editor, writes the pointed
// reference into it, or shows the active cell's text in the formula bar.
void SyncEditor(View& view);

// Enters the editor's text into the active cell when it changed, ends the
// edit, runs the cell's new-value task and, with move, moves as Enter does.
// 1 when the edit was closed, 0 when the entry was refused and it stays open.
int CommitEdit(View& view, bool move);

// WM_DRAWITEM for one of the bar's buttons: the face, its edge, and the
// button's picture in the middle (moved by a pixel while pressed, faint while
// greyed). False for another control.
bool DrawFormulaBarButton(View& view, const DRAWITEMSTRUCT& item);
