// Image lists: pictures of one size kept side by side, drawn by index, for
// the toolbar, the command bar, the tab control and the list view. Part of
// the common controls (commctrl.h includes it); this header holds no control.
#pragma once
#include "platform/base/types.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/resource_templates.h"

struct ImageList;
using HIMAGELIST = ImageList*;
constexpr UINT ILC_MASK = 0x0001, ILC_COLOR = 0x0000, ILC_COLOR16 = 0x0010, ILC_COLOR24 = 0x0018, ILC_COLOR32 = 0x0020;
constexpr UINT ILD_NORMAL = 0x0000, ILD_TRANSPARENT = 0x0001, ILD_FOCUS = 0x0004, ILD_SELECTED = 0x0004,
               ILD_MASK = 0x0010;
constexpr COLORREF CLR_NONE = 0xFFFFFFFFu, CLR_DEFAULT = 0xFF000000u;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
// Adds the images of a strip (as many as its width holds); returns the first
// one's index, -1 on failure. `mask` (monochrome, white = transparent) may be null.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// The same with one colour standing for transparent.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask);
// Adds an icon's picture scaled to the list's image size; its index, or -1
// for a bad list or icon.
int ImageList_AddIcon(HIMAGELIST list, HICON icon);
// A strip from a resource (a PNG: its alpha decides what shows, unless a mask
// colour is given).
HIMAGELIST ImageList_LoadImageW(HINSTANCE instance, LPCWSTR name, int cx, int grow, COLORREF mask, UINT type,
                                UINT flags);
inline HIMAGELIST ImageList_LoadBitmapW(HINSTANCE instance, LPCWSTR name, int cx, int grow, COLORREF mask) {
    return ImageList_LoadImageW(instance, name, cx, grow, mask, 0, 0);
}
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
BOOL ImageList_Remove(HIMAGELIST list, int index);  // -1: all
