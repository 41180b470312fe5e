/*
 * Wraps the GDI rectangle calls so callers pass RECT references instead of pointers. It also adds
 * the few drawing steps that the grid and its headers repeat: inverting an area, painting a header
 * box and copying a bitmap resource. No routine keeps any state between calls.
 */
#include "sheetapp/grid/drawutil.h"

void RectIntersect(RECT& out, const RECT& a, const RECT& b) { IntersectRect(&out, &a, &b); }
void RectUnion(RECT& out, const RECT& a, const RECT& b) { UnionRect(&out, &a, &b); }

bool RectsOverlap(const RECT& a, const RECT& b) {
    RECT r;
    // IntersectRect returns zero when the rectangles do not meet, so the intersection itself is
    // thrown away.
    return IntersectRect(&r, &a, &b) != FALSE;
}

void RectSet(RECT& rect, int left, int top, int right, int bottom) { SetRect(&rect, left, top, right, bottom); }

bool RectContains(const RECT& rect, int x, int y) { return PtInRect(&rect, POINT{x, y}) != FALSE; }

// Negative amounts make InflateRect shrink: with dx 2, a rectangle spanning 10 to 30 becomes 12 to
// 28.
void RectDeflate(RECT& rect, int dx, int dy) { InflateRect(&rect, -dx, -dy); }

void RectInvert(HDC device, const RECT& rect) {
    // DSTINVERT uses no brush, so drawing the same rectangle twice restores its pixels.
    PatBlt(device, rect.left, rect.top, RectWidth(rect), RectHeight(rect), DSTINVERT);
}

bool RectFrameHit(const RECT& rect, int x, int y, int d) {
    RECT outer = rect, inner = rect;
    InflateRect(&outer, d, d);
    InflateRect(&inner, -d, -d);
    // PtInRect counts the left and top edges but not the right and bottom. With d 3 and a
    // rectangle spanning 10 to 50, x 12 hits and x 13 does not.
    return RectContains(outer, x, y) && !RectContains(inner, x, y);
}

void DrawHeaderBox(HDC device, const RECT& rect, const WCHAR* text) {
    FillRect(device, &rect, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    SetBkMode(device, TRANSPARENT);
    if (text) {
        RECT box = rect;
        DrawTextW(device, text, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // The two edge lines are filled after the text, so a label as wide as the box cannot paint
    // over them.
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RECT right{rect.right - 1, rect.top, rect.right, rect.bottom};
    RECT bottom{rect.left, rect.bottom - 1, rect.right, rect.bottom};
    FillRect(device, &right, black);
    FillRect(device, &bottom, black);
}

void BlitBitmap(HDC device, HINSTANCE module, int x, int y, unsigned flags, int id) {
    HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(id));
    if (!bitmap) return;
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    HDC memory = CreateCompatibleDC(device);
    if (memory) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        // Flag bit 0 shifts the picture one pixel right and down, which the formula bar uses for a
        // pressed button.
        int offset = (flags & 1) ? 1 : 0;
        BitBlt(device, x + offset, y + offset, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
        // The old object goes back into the memory DC before DeleteDC, and the bitmap is deleted
        // only once it is no longer selected.
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    DeleteObject(bitmap);
}
