// Rectangle and drawing routines the grid and its headers share.
#pragma once
#include "platform/gdi/gdi.h"
#include "platform/gdi/geometry.h"

void RectIntersect(RECT& out, const RECT& a, const RECT& b);
void RectUnion(RECT& out, const RECT& a, const RECT& b);
// Whether the intersection is not empty.
bool RectsOverlap(const RECT& a, const RECT& b);
void RectSet(RECT& rect, int left, int top, int right, int bottom);
bool RectContains(const RECT& rect, int x, int y);
inline int RectWidth(const RECT& rect) { return rect.right - rect.left; }
inline int RectHeight(const RECT& rect) { return rect.bottom - rect.top; }
// Shrinks by dx on the left and right and dy at the top and bottom.
void RectDeflate(RECT& rect, int dx, int dy);
void RectInvert(HDC device, const RECT& rect);
// Whether the point lies within d pixels of the outline: inside the
// rectangle grown by d and not inside it shrunk by d.
bool RectFrameHit(const RECT& rect, int x, int y, int d);

// A header cell: light grey, the text (when given) centred on one line, a
// black line along the right and the bottom edge.
void DrawHeaderBox(HDC device, const RECT& rect, const WCHAR* text);
// Copies bitmap resource `id` of the module to (x, y), or (x + 1, y + 1)
// with flag bit 0; nothing when the bitmap cannot be loaded.
void BlitBitmap(HDC device, HINSTANCE module, int x, int y, unsigned flags, int id);
