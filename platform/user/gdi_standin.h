// STAND-IN, to be replaced by platform/gdi when it lands: the geometry records,
// handle types and the few drawing calls the window manager itself needs
// (background erase, test programs). Only this header and gdi_standin.cpp
// change when the real drawing library arrives.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/base/types.h"

struct RECT {
    LONG left, top, right, bottom;
};
struct POINT {
    LONG x, y;
};
struct SIZE {
    LONG cx, cy;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;

struct HDC__;
using HDC = HDC__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
struct HMENU__;
using HMENU = HMENU__*;
struct HGDIOBJ__;
using HGDIOBJ = HGDIOBJ__*;

BOOL SetRect(LPRECT r, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT r);
BOOL IsRectEmpty(const RECT* r);
BOOL PtInRect(const RECT* r, POINT p);
BOOL OffsetRect(LPRECT r, int dx, int dy);
BOOL InflateRect(LPRECT r, int dx, int dy);
BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b);
BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL CopyRect(LPRECT out, const RECT* in);

// Colour brushes: a solid brush stands for its colour. System colour brushes
// (COLOR_WINDOW + 1 etc. as class backgrounds) resolve through GetSysColor.
HBRUSH CreateSolidBrush(COLORREF color);
BOOL DeleteObject(HGDIOBJ obj);
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);
constexpr int COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2, COLOR_MENU = 4,
              COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6, COLOR_MENUTEXT = 7, COLOR_WINDOWTEXT = 8,
              COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16,
              COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18, COLOR_BTNHIGHLIGHT = 20, COLOR_3DDKSHADOW = 21,
              COLOR_3DLIGHT = 22, COLOR_STATIC = 25, COLOR_STATICTEXT = 26;
HGDIOBJ GetStockObject(int id);
constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
              NULL_BRUSH = 5, HOLLOW_BRUSH = 5;

int FillRect(HDC dc, const RECT* r, HBRUSH brush);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);

namespace gdi_standin {

// A device context over a part of the process framebuffer: an origin in
// screen pixels and the screen rectangles it may touch.
HDC CreateScreenDC(POINT origin, std::vector<RECT> clip);
void DestroyScreenDC(HDC dc);
// The colour a brush paints, or false for the hollow brush / unknown handles.
bool BrushColor(HBRUSH brush, COLORREF* color);

}  // namespace gdi_standin
