/*
 * Paints the bottom strip's drawn parts. An element whose bounds miss the paint rectangle is
 * skipped, and the split box draws itself as a light gray box with a black outline.
 */
#include "sheetapp/uielement.h"

bool UiElementPaint(UiElement& element, HDC dc, const RECT& paint) {
    RECT common;
    if (!IntersectRect(&common, &element.bounds, &paint)) return false;
    element.Paint(dc, paint);
    return true;
}

void SplitBox::Paint(HDC dc, const RECT&) {
    FillRect(dc, &bounds, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}
