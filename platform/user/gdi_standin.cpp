// STAND-IN, replaced by platform/gdi when it lands (see gdi_standin.h).
#include "platform/user/gdi_standin.h"

#include <algorithm>

#include "platform/user/screen.h"

// Every coordinate is shifted by `origin`. Drawing lands only inside the `clip` rectangles, so an
// empty list draws nothing.
struct HDC__ {
    POINT origin;
    std::vector<RECT> clip;
};
// `hollow` makes `BrushColor` report no colour. `stock` marks brushes held in static arrays, which
// `DeleteObject` does not free.
struct HBRUSH__ {
    COLORREF color;
    bool hollow;
    bool stock;
};

BOOL SetRect(LPRECT r, int left, int top, int right, int bottom) {
    if (!r) return FALSE;
    *r = RECT{left, top, right, bottom};
    return TRUE;
}
BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
// A null pointer, or a zero or negative width or height, counts as empty; {5,5,5,9} is empty.
BOOL IsRectEmpty(const RECT* r) { return !r || r->left >= r->right || r->top >= r->bottom; }
// Right and bottom edges are exclusive: in {0,0,10,10}, (9,9) is inside and (10,5) is not.
BOOL PtInRect(const RECT* r, POINT p) {
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL OffsetRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}
// Each side moves, so the width grows by 2*dx: {10,10,20,20} with dx=2 becomes {8,8,22,22}.
BOOL InflateRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}
// The overlap takes the larger left and top and the smaller right and bottom. {0,0,10,10} and
// {5,5,20,20} give {5,5,10,10}. With no overlap, `out` is zeroed and the result is FALSE.
BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (r.left >= r.right || r.top >= r.bottom) {
        SetRectEmpty(out);
        return FALSE;
    }
    *out = r;
    return TRUE;
}
BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b) {
    // An empty input is ignored, so a union with an empty rectangle copies the other one. The
    // result is TRUE only when that copy is non-empty.
    if (IsRectEmpty(a)) {
        *out = *b;
    } else if (IsRectEmpty(b)) {
        *out = *a;
    } else {
        *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    }
    return !IsRectEmpty(out);
}
BOOL EqualRect(const RECT* a, const RECT* b) {
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
BOOL CopyRect(LPRECT out, const RECT* in) {
    if (!out || !in) return FALSE;
    *out = *in;
    return TRUE;
}

HBRUSH CreateSolidBrush(COLORREF color) { return new HBRUSH__{color, false, false}; }

BOOL DeleteObject(HGDIOBJ obj) {
    auto* b = reinterpret_cast<HBRUSH__*>(obj);
    // Values below 0x10000 are not dereferenced, and stock or system colour brushes are left
    // alone. Anything else is deleted as a `CreateSolidBrush` brush. Either way the result is
    // TRUE.
    if (reinterpret_cast<uintptr_t>(obj) < 0x10000 || b->stock) return TRUE;
    delete b;
    return TRUE;
}

DWORD GetSysColor(int index) {
    switch (index) {
        case COLOR_WINDOW: case COLOR_BTNHIGHLIGHT: case COLOR_HIGHLIGHTTEXT: case COLOR_MENU:
        case COLOR_BACKGROUND: return RGB(255, 255, 255);
        case COLOR_WINDOWTEXT: case COLOR_BTNTEXT: case COLOR_MENUTEXT: case COLOR_WINDOWFRAME:
        case COLOR_STATICTEXT: case COLOR_3DDKSHADOW: return RGB(0, 0, 0);
        case COLOR_HIGHLIGHT: case COLOR_ACTIVECAPTION: return RGB(0, 0, 128);
        case COLOR_BTNFACE: case COLOR_STATIC: case COLOR_SCROLLBAR: case COLOR_3DLIGHT: return RGB(192, 192, 192);
        case COLOR_BTNSHADOW: case COLOR_GRAYTEXT: return RGB(128, 128, 128);
        // Indices not listed, including valid ones such as 3, come out white.
        default: return RGB(255, 255, 255);
    }
}

HBRUSH GetSysColorBrush(int index) {
    // One static slot per index 0..31, refilled on each call so it follows `GetSysColor`. The slot
    // is marked stock, and an index outside that range falls back to `COLOR_WINDOW`.
    static HBRUSH__ brushes[32];
    if (index < 0 || index >= 32) index = COLOR_WINDOW;
    brushes[index] = HBRUSH__{GetSysColor(index), false, true};
    return &brushes[index];
}

HGDIOBJ GetStockObject(int id) {
    // Order matches `WHITE_BRUSH` through `HOLLOW_BRUSH`; entry 5 is the hollow brush.
    static HBRUSH__ stock[6] = {{RGB(255, 255, 255), false, true}, {RGB(192, 192, 192), false, true},
                                {RGB(128, 128, 128), false, true}, {RGB(64, 64, 64), false, true},
                                {RGB(0, 0, 0), false, true},       {0, true, true}};
    if (id < 0 || id > 5) return nullptr;
    return reinterpret_cast<HGDIOBJ>(&stock[id]);
}

namespace gdi_standin {

HDC CreateScreenDC(POINT origin, std::vector<RECT> clip) { return new HDC__{origin, std::move(clip)}; }
void DestroyScreenDC(HDC dc) { delete dc; }

bool BrushColor(HBRUSH brush, COLORREF* color) {
    uintptr_t v = reinterpret_cast<uintptr_t>(brush);
    if (!brush) return false;
    if (v <= 32) {  // a class background given as system colour index + 1
        *color = GetSysColor(int(v) - 1);
        return true;
    }
    if (brush->hollow) return false;
    *color = brush->color;
    return true;
}

}  // namespace gdi_standin

static void FillScreen(HDC dc, RECT r, COLORREF color) {
    OffsetRect(&r, dc->origin.x, dc->origin.y);
    // Packs the channels as 0x00RRGGBB, so RGB(255,0,0) becomes 0x00FF0000.
    uint32_t p = (uint32_t(GetRValue(color)) << 16) | (uint32_t(GetGValue(color)) << 8) | GetBValue(color);
    uint32_t* px = screen::Pixels();
    for (const RECT& c : dc->clip) {
        RECT i;
        if (!IntersectRect(&i, &r, &c)) continue;
        // Pixels are written without bounds checks, so clip rectangles must lie within
        // `screen::kWidth` and the screen height. Overlapping clip rectangles paint the same
        // pixels twice.
        for (int y = i.top; y < i.bottom; ++y)
            for (int x = i.left; x < i.right; ++x) px[y * screen::kWidth + x] = p;
    }
}

int FillRect(HDC dc, const RECT* r, HBRUSH brush) {
    COLORREF color;
    // Returns 0 and draws nothing for a null dc or rectangle, or for the hollow brush.
    if (!dc || !r || !gdi_standin::BrushColor(brush, &color)) return 0;
    FillScreen(dc, *r, color);
    return 1;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
    if (!dc) return COLORREF(-1);
    FillScreen(dc, RECT{x, y, x + 1, y + 1}, color);
    // Returns the requested colour even when clipping left the pixel untouched.
    return color;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    if (!dc) return COLORREF(-1);
    // Reads the framebuffer at the origin-shifted point without consulting the clip list.
    return screen::Pixel(x + dc->origin.x, y + dc->origin.y);
}
