// The raster target: a DC's surface pixels with its effective clip, and the
// spans and pixels drawn on them through binary and ternary raster
// operations. What to draw is the callers' (draw.cpp, text.cpp); the DC
// behind the target is objects.h's.
#pragma once
#include <cairo.h>

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/surface.h"

namespace gdi::detail {

// Paths and colours in a cairo context, in device units.
inline void SetSource(cairo_t* cr, COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}
inline void AddRect(cairo_t* cr, const RECT& r) {
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Pixels are cairo RGB24 words 0x00RRGGBB; COLORREF is 0x00BBGGRR.
inline uint32_t ToPixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF ToColour(uint32_t p) { return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16); }

// What drawing works in: the surface's device pixels ("surface coordinates":
// a DC's device coordinates moved by its origin). The pixel memory behind
// them is the surface's own, `scale` of it to each device pixel; only the
// routines here and the blits read and write that memory.
struct Target {
    Dc* dc = nullptr;
    uint32_t* px = nullptr;  // the surface's pixels
    int stride = 0;          // in pixels
    int w = 0, h = 0;        // in device pixels
    PixelScale scale;
    int ox = 0, oy = 0;      // device -> surface offset
    std::vector<RECT> clip;  // surface coordinates, disjoint
    RECT clipBox{0, 0, 0, 0};
    bool mono = false;
    RECT dirty{0, 0, 0, 0};  // surface coordinates
    cairo_surface_t* surface = nullptr;

    uint32_t* Row(int pixelRow) const { return px + size_t(pixelRow) * size_t(stride); }
};

// Prepares dc for drawing (DIB bits pulled in) and returns its target; the
// destructor of DrawScope marks the surface dirty and pushes DIB bits out.
class DrawScope {
public:
    explicit DrawScope(Dc& dc);
    ~DrawScope();
    DrawScope(const DrawScope&) = delete;
    DrawScope& operator=(const DrawScope&) = delete;
    Target& t() { return t_; }
    bool ok() const { return t_.px != nullptr; }

private:
    Target t_;
};

// A paint source for spans: solid colour, or a brush pattern, combined with
// the destination by a ROP2 code.
struct Ink {
    bool pattern = false;
    uint32_t colour = 0;
    const Brush* brush = nullptr;
    uint32_t fg = 0, bg = 0xFFFFFF;  // mono patterns
    int orgX = 0, orgY = 0;          // surface coords of the brush origin
    int rop2 = R2_COPYPEN;
    uint32_t At(int x, int y) const;
};

uint32_t MapColour(const Target& t, COLORREF c);  // mono targets: black or white
Ink BrushInk(Target& t, const Dc& dc, const Brush& brush, int rop2);
void Span(Target& t, int y, int x0, int x1, const Ink& ink);  // surface coords
// A device rectangle in surface pixels.
inline RECT ToSurface(const Target& t, const RECT& d) {
    return RECT{d.left + t.ox, d.top + t.oy, d.right + t.ox, d.bottom + t.oy};
}
// Spans every row of a device rectangle.
inline void FillDeviceRows(Target& t, const RECT& d, const Ink& ink) {
    for (int y = d.top; y < d.bottom; ++y) Span(t, y + t.oy, d.left + t.ox, d.right + t.ox, ink);
}
void Plot(Target& t, int x, int y, const Ink& ink);
void MarkDirty(Target& t, int x0, int y0, int x1, int y1);
uint32_t Rop2(int rop2, uint32_t p, uint32_t d);
uint32_t Rop3(DWORD rop, uint32_t p, uint32_t s, uint32_t d);

}  // namespace gdi::detail
