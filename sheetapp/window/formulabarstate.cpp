/*
 * Lays out the formula bar's buttons and edit control inside a rectangle and moves their windows
 * there.
 */
#include "sheetapp/window/formulabarstate.h"

namespace {

constexpr int kLeftButtonWidth = 18;
constexpr int kQuickEntryWidth = 15;

void MoveTo(HWND window, const RECT& r) {
    if (window) MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

}  // namespace

RECT FormulaBarLayout(FormulaBar& bar, RECT b) {
    b.left -= 1;
    RECT* r[4];
    for (int i = 0; i < 4; ++i) r[i] = &bar.buttons[i].rect;
    *r[kAcceptButton] = RECT{b.left, b.top, b.left + kLeftButtonWidth, b.bottom};
    // Each button starts one pixel left of the previous one's right edge, so neighbours share a
    // border. With b.left 9, accept spans 9 to 27 and cancel 26 to 44.
    for (int i = kCancelButton; i <= kFunctionButton; ++i) {
        LONG left = r[i - 1]->right - 1;
        *r[i] = RECT{left, b.top, left + kLeftButtonWidth, b.bottom};
    }
    *r[kQuickEntryButton] = RECT{b.right - kQuickEntryWidth, b.top, b.right, b.bottom};
    // The edit runs from one pixel left of the function button's right edge to 14 pixels short of
    // the bar's right end.
    return RECT{r[kFunctionButton]->right - 1, b.top, b.right - 14, b.bottom};
}

void FormulaBarMove(FormulaBar& bar, const RECT& rect) {
    // An unchanged rectangle moves nothing.
    if (EqualRect(&rect, &bar.editorRect)) return;
    bar.editorRect = rect;
    RECT editRect = FormulaBarLayout(bar, rect);
    for (FormulaBarButton& b : bar.buttons) MoveTo(b.hwnd, b.rect);
    MoveTo(bar.edit, editRect);
}
