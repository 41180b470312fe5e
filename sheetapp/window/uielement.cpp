/*
 * Routes painting and pen taps to painted strip elements by testing each element's bounds. One
 * file-wide pointer remembers the element that took the last tap, so the moves of a drag can go to
 * it.
 */
#include "sheetapp/window/uielement.h"

namespace {

UiElement* g_underPen = nullptr;

bool Contains(const UiElement& element, int x, int y) {
    const POINT p{x, y};
    return PtInRect(&element.bounds, p) != 0;
}

}  // namespace

// Clearing the pointer keeps UiElementUnderPen from returning a destroyed element.
UiElement::~UiElement() {
    if (g_underPen == this) g_underPen = nullptr;
}

bool UiElementPaint(UiElement& element, HDC dc, const RECT& paint) {
    RECT common;
    if (!IntersectRect(&common, &element.bounds, &paint)) return false;
    // The element gets the whole paint rectangle, not only the part within its bounds.
    element.Paint(dc, paint);
    return true;
}

bool UiElementLButtonDown(UiElement& element, uint32_t flags, int x, int y) {
    if (!Contains(element, x, y)) return false;
    g_underPen = &element;
    element.OnLButtonDown(flags, x, y);
    return true;
}

bool UiElementLButtonDblClk(UiElement& element, uint32_t flags, int x, int y) {
    if (!Contains(element, x, y)) return false;
    element.OnLButtonDblClk(flags, x, y);
    return true;
}

UiElement* UiElementUnderPen() { return g_underPen; }

void SplitBox::Paint(HDC dc, const RECT&) {
    FillRect(dc, &bounds, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

// The drag moves the dividing edge; the layout keeps it between its limits
// and places the tabs and the scroll bar beside it.
void SplitBox::OnMouseMove(uint32_t, int x, int) {
    // The box's left edge lands 2 pixels left of the pen and its right edge stays put; an empty
    // moved_ is skipped.
    bounds.left = x - 2;
    if (moved_) moved_();
}
