// The formula bar's edit control as a text box: its text, its selection and
// caret, the focus, the clipboard commands and the reference that pointing
// inserted last, each doing nothing without a control. It knows nothing of
// cells or of the view: the editor that opens on the active cell, commits
// and points is formulabar.h's.
#pragma once
#include <string>

#include "sheetapp/window/formulabarstate.h"

// Texts the editor takes (the control's buffer holds one more for the NUL);
// a formula is taken whole.
constexpr int kEditTextMax = 1023;

// The control, its buttons and its font go.
void FormulaBarDestroyEditor(FormulaBar& bar);

void FormulaBarSetText(FormulaBar& bar, const std::u16string& text);
std::u16string FormulaBarText(const FormulaBar& bar);
void FormulaBarReplaceSelection(FormulaBar& bar, const std::u16string& text);
void FormulaBarSelect(FormulaBar& bar, int start, int end);
void FormulaBarGetSelection(const FormulaBar& bar, int* start, int* end);
void FormulaBarFocus(FormulaBar& bar);
void FormulaBarCut(FormulaBar& bar);
void FormulaBarCopy(FormulaBar& bar);
void FormulaBarPaste(FormulaBar& bar);
void FormulaBarClear(FormulaBar& bar);
bool FormulaBarCanUndo(const FormulaBar& bar);
void FormulaBarUndo(FormulaBar& bar);

// Whether a reference may be inserted at the caret (after an operator, an
// opening parenthesis or the list separator of a formula); remembers the
// selection as the place the reference goes.
bool CanPointAtCaret(FormulaBar& bar);
// Replaces the reference inserted last by text.
void InsertPointedText(FormulaBar& bar, const std::u16string& text);
