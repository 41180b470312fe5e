// The formula bar and cell editor: one edit control into which cell
// contents are typed. With the bar shown it lies in a 17-pixel strip under
// the command bands between the accept, cancel and insert-function buttons
// and the quick-entry button; with the bar hidden it is made over the active
// cell while an edit is open. The bar filters the control's keys, commits
// the typed text and inserts the references that pointing picks.
#pragma once
#include <cstdint>
#include <string>

#include "platform/user/control_defs.h"
#include "platform/user/user.h"
#include "sheetapp/window/formulabarstate.h"

struct View;

// Texts the editor takes (the control's buffer holds one more for the NUL);
// a formula is taken whole.
constexpr int kEditTextMax = 1023;

void FormulaBarCreateIfShown(View& view, const RECT& rect, HWND parent);
void FormulaBarCreateEditor(View& view, const RECT& rect, HWND parent);
void FormulaBarDestroyEditor(FormulaBar& bar);
void FormulaBarBeginEdit(View& view);
void FormulaBarEndEdit(View& view);

// Enters the editor's text into the active cell when it changed, ends the
// edit, runs the cell's new-value task and, with move, moves as Enter does.
// 1 when the edit was closed, 0 when the entry was refused and it stays open.
int CommitEdit(View& view, bool move);
bool CanPointAtCaret(FormulaBar& bar);
// Replaces the reference inserted last by text.
void InsertPointedText(FormulaBar& bar, const std::u16string& text);

// The control, each doing nothing without one.
void FormulaBarSetText(FormulaBar& bar, const std::u16string& text);
std::u16string FormulaBarText(const FormulaBar& bar);
void FormulaBarReplaceSelection(FormulaBar& bar, const std::u16string& text);
void FormulaBarSelect(FormulaBar& bar, int start, int end);
void FormulaBarGetSelection(const FormulaBar& bar, int* start, int* end);
void FormulaBarFocus(FormulaBar& bar);

// WM_DRAWITEM for one of the bar's buttons: the face, its edge, and the
// button's picture in the middle (moved by a pixel while pressed, faint while
// greyed). False for another control.
bool DrawFormulaBarButton(View& view, const DRAWITEMSTRUCT& item);
void FormulaBarCut(FormulaBar& bar);
void FormulaBarCopy(FormulaBar& bar);
void FormulaBarPaste(FormulaBar& bar);
void FormulaBarClear(FormulaBar& bar);
bool FormulaBarCanUndo(const FormulaBar& bar);
void FormulaBarUndo(FormulaBar& bar);
