// The caption button's face and the solid triangle.
#include "platform/user/painting/pictures.h"

#include "platform/user/queue/control_defs.h"

void user::PaintCaptionButton(HDC dc, const RECT& rect, int hit, bool pressed) {
    RECT r = rect;
    FillRect(dc, &r, GetSysColorBrush(pressed ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    COLORREF ink = pressed ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0);
    if (hit == HTCLOSE) {
        // A cross of two-pixel strokes.
        HPEN pen = CreatePen(PS_SOLID, 1, ink);
        HGDIOBJ old = SelectObject(dc, pen);
        // Keeps the cross off the frame. For a 16-pixel-wide button, inset is 16/4+1 = 5.
        int inset = (r.right - r.left) / 4 + 1;
        // Two passes, one pixel apart, thicken each diagonal to two pixels. The second diagonal
        // runs from top-right to bottom-left, shifted left by one.
        for (int d = 0; d < 2; ++d) {
            MoveToEx(dc, r.left + inset + d, r.top + inset, nullptr);
            LineTo(dc, r.right - inset + d, r.bottom - inset);
            MoveToEx(dc, r.right - inset - 1 + d, r.top + inset, nullptr);
            LineTo(dc, r.left + inset - 1 + d, r.bottom - inset);
        }
        // The old pen is put back before the new one is deleted, so the DC never holds a deleted
        // pen.
        SelectObject(dc, old);
        DeleteObject(pen);
        return;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ink);
    // Any hit other than HTCLOSE and HTOKBUTTON draws "?".
    DrawTextW(dc, hit == HTOKBUTTON ? u"ok" : u"?", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void user::FillTriangle(HDC dc, const POINT (&corners)[3], COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    // A pen of the fill colour makes Polygon's outline match the inside.
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Polygon(dc, corners, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}
