// The formula bar's state, which the App holds and the layout moves: its
// edit control, its four buttons and where they lie. The bar's behaviour
// (typing, committing, pointing) is the grid's (sheetapp/grid/formulabar.h).
#pragma once
#include <cstdint>

#include "platform/user/user.h"

struct FormulaBarButton {
    RECT rect{};
    HWND hwnd = nullptr;
};

enum FormulaBarButtonIndex { kAcceptButton = 0, kCancelButton = 1, kFunctionButton = 2, kQuickEntryButton = 3 };

struct FormulaBar {
    // 1: the edit began on an existing text (Left and Right move the caret);
    // 0: it began with a typed character (Left and Right leave the editor).
    uint32_t editMode = 1;
    uint32_t editing = 0;
    uint32_t shown = 1;
    RECT editorRect{};
    HWND edit = nullptr;
    // The reference text pointing inserted last.
    uint32_t insertedLength = 0;
    uint32_t insertedStart = 0;
    WNDPROC previousProc = nullptr;
    FormulaBarButton buttons[4];
    // The in-cell editor's font (the cell's, zoomed); deleted with the editor.
    HFONT font = nullptr;
};

inline void FormulaBarInit(FormulaBar& bar) { bar = FormulaBar{}; }
// Places the four buttons and returns the edit control's rectangle.
RECT FormulaBarLayout(FormulaBar& bar, RECT b);
// Moves the buttons and the control when the bar's bottom edge changed.
void FormulaBarMove(FormulaBar& bar, const RECT& rect);
