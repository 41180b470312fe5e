// The printer's drawing, declared for the raster code that hands it each
// primitive (draw.cpp, text.cpp); print_draw.cpp draws them.
#pragma once
#include <cairo.h>

#include <string_view>
#include <vector>

#include "platform/gdi/gdi.h"

namespace gdi::detail {

// ---- The printer's drawing -------------------------------------------------
//
// One function per primitive: what the raster code draws pixel by pixel, the
// printer draws here as vectors on the open page, through the DC's clip, in
// device units (one unit a printer pixel). Each does nothing when no page is
// open. Paper has no raster operations: a pen or brush draws as a plain copy,
// except R2_NOP, which leaves the page alone.

struct Dc;
struct FontImpl;
struct Layout;
struct Icon;

// A figure's extent as the raster rules compute it: pixel bounds, half-open,
// and the corner radii of a rounded rectangle.
struct Figure {
    enum Type { Rect, Ellipse, Round } type = Rect;
    double l = 0, t = 0, r = 0, b = 0;
    double rx = 0, ry = 0;
};

// A chain of segments (closed: back to the first point) in the DC's pen.
void PrintPolyline(Dc& dc, const std::vector<POINT>& pts, bool closed);
// A figure: `outer` in the pen's colour (unless the pen is null), then
// `inner` in the brush's (unless the brush is null).
void PrintFigure(Dc& dc, const Figure& outer, const Figure& inner);
// A rectangle in one colour, drawn with raster operation rop2.
void PrintRect(Dc& dc, const RECT& d, COLORREF colour, int rop2);
// A pattern blit without a source: only the copies (PATCOPY, BLACKNESS,
// WHITENESS) mean anything on paper.
void PrintPattern(Dc& dc, const RECT& d, DWORD rop);
// A polygon filled with the DC's brush and fill mode.
void PrintPolygon(Dc& dc, const std::vector<POINT>& pts);
// The (xs, ys, ws, hs) part of `source` stretched over d, pixels kept sharp.
void PrintImage(Dc& dc, cairo_surface_t* source, const RECT& d, int xs, int ys, int ws, int hs);
// An icon over d, blended by its alpha.
void PrintIcon(Dc& dc, const Icon& icon, const RECT& d);
// A run of text with its baseline at (x, baseline): `fill` first in the
// background colour, then the glyphs (kept as text in the PDF) and the
// underline and strike-out `bars` in the text colour, all within `clip`.
void PrintText(Dc& dc, FontImpl& font, const Layout& layout, std::u16string_view text, int x, int baseline,
               const RECT* clip, const RECT* fill, const std::vector<RECT>& bars);

}  // namespace gdi::detail
