// The printer's drawing: each primitive as vectors on the open PDF page. The
// geometry comes from the callers in draw.cpp and text.cpp, worked out by the
// same rules as the raster path, so a page matches the screen.
#include <cmath>

#include "platform/gdi/fonts.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/print_draw.h"
#include "platform/gdi/raster.h"

namespace gdi::detail {
namespace {

// The page's cairo context with the DC's clip set (after cairo_save), or null
// when no page is open; EndVector restores it.
cairo_t* BeginVector(Dc& dc) {
    // Gives null without touching the context when the DC has no print job, no open page or no
    // context, and each caller then draws nothing. A non-null result is owed one EndVector to
    // balance the cairo_save below.
    if (!dc.print || !dc.print->inPage || !dc.print->cr) return nullptr;
    cairo_t* cr = dc.print->cr;
    // The save brackets both the clip and any transform the drawing sets, so the restore in
    // EndVector hands the next primitive an untouched page context.
    cairo_save(cr);
    // Each rectangle of the DC's effective device clip becomes a subpath, and the one cairo_clip
    // then limits drawing to their union. The region this returns is destroyed here once its
    // rectangles are copied.
    cairo_region_t* r = EffectiveClipDevice(dc);
    int n = cairo_region_num_rectangles(r);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t c;
        cairo_region_get_rectangle(r, i, &c);
        cairo_rectangle(cr, c.x, c.y, c.width, c.height);
    }
    cairo_region_destroy(r);
    cairo_clip(cr);
    return cr;
}

void EndVector(Dc& dc) {
    if (dc.print && dc.print->cr) cairo_restore(dc.print->cr);
}

// Draws with `draw` on the page, when one is open.
template <typename Draw>
void OnPage(Dc& dc, Draw draw) {
    // A null context skips `draw` and EndVector together, so a save and a restore always come in
    // pairs.
    cairo_t* cr = BeginVector(dc);
    if (!cr) return;
    draw(cr);
    EndVector(dc);
}

// R2_NOP is the only binary raster operation that means nothing on paper; every other code prints
// the plain pen or brush colour.
bool Visible(int rop2) { return rop2 != R2_NOP; }

void AddFigure(cairo_t* cr, const Figure& s) {
    // Bounds are half-open, so l=10, r=20 gives a width of 10 printer pixels; an empty or inverted
    // figure adds no path.
    double w = s.r - s.l, h = s.b - s.t;
    if (w <= 0 || h <= 0) return;
    if (s.type == Figure::Ellipse) {
        cairo_save(cr);
        // A unit circle under this transform becomes the ellipse: bounds (0,0)-(40,20) give centre
        // (20,10) and scale (20,10). The restore keeps the path already built but drops the
        // stretch, so later fills are not distorted.
        cairo_translate(cr, s.l + w / 2, s.t + h / 2);
        cairo_scale(cr, w / 2, h / 2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
    } else if (s.type == Figure::Round && s.rx > 0 && s.ry > 0) {
        // Radii are clamped to half the size so opposite corners never overlap: rx=30 on a figure
        // 40 wide becomes 20.
        double rx = std::min(s.rx, w / 2), ry = std::min(s.ry, h / 2);
        cairo_save(cr);
        // A new subpath keeps the first corner arc from being joined by a line from any current
        // point.
        cairo_new_sub_path(cr);
        // Each row is one corner's centre and its start angle, going clockwise in cairo's y-down
        // space from the top right. Each arc turns a quarter circle, and cairo's joining lines
        // between the arcs form the straight edges.
        double corners[4][3] = {{s.r - rx, s.t + ry, -M_PI / 2},
                                {s.r - rx, s.b - ry, 0},
                                {s.l + rx, s.b - ry, M_PI / 2},
                                {s.l + rx, s.t + ry, M_PI}};
        for (auto& c : corners) {
            cairo_save(cr);
            cairo_translate(cr, c[0], c[1]);
            cairo_scale(cr, rx, ry);
            cairo_arc(cr, 0, 0, 1, c[2], c[2] + M_PI / 2);
            cairo_restore(cr);
        }
        cairo_close_path(cr);
        cairo_restore(cr);
    } else {
        cairo_rectangle(cr, s.l, s.t, w, h);
    }
}

}  // namespace

void PrintPolyline(Dc& dc, const std::vector<POINT>& pts, bool closed) {
    const Pen& pen = *dc.st.pen;
    // A chain needs at least two points; a null pen or R2_NOP prints nothing.
    if (pts.size() < 2 || pen.style == PS_NULL || !Visible(dc.st.rop2)) return;
    OnPage(dc, [&](cairo_t* cr) {
        SetSource(cr, pen.colour);
        // The width is in printer pixels, because one unit of the context is one printer pixel.
        // Pen styles other than dash and dot stroke solid.
        cairo_set_line_width(cr, pen.width);
        if (pen.style == PS_DASH) {
            double d[] = {18, 6};
            cairo_set_dash(cr, d, 2, 0);
        } else if (pen.style == PS_DOT) {
            double d[] = {3, 3};
            cairo_set_dash(cr, d, 2, 0);
        }
        // Through the pixel centres, as the raster pen walks them.
        cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
        for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
        if (closed) cairo_close_path(cr);
        cairo_stroke(cr);
    });
}

void PrintFigure(Dc& dc, const Figure& outer, const Figure& inner) {
    if (!Visible(dc.st.rop2)) return;
    const Pen& pen = *dc.st.pen;
    const Brush& brush = *dc.st.brush;
    OnPage(dc, [&](cairo_t* cr) {
        // The outline as the whole figure in the pen's colour, the interior over it.
        if (pen.style != PS_NULL) {
            AddFigure(cr, outer);
            SetSource(cr, pen.colour);
            // cairo_fill consumes the path, so the inner figure below is built afresh.
            cairo_fill(cr);
        }
        if (brush.style != BS_NULL) {
            AddFigure(cr, inner);
            SetSource(cr, brush.colour);
            cairo_fill(cr);
        }
    });
}

void PrintRect(Dc& dc, const RECT& d, COLORREF colour, int rop2) {
    if (IsRectEmpty(&d) || !Visible(rop2)) return;
    OnPage(dc, [&](cairo_t* cr) {
        SetSource(cr, colour);
        AddRect(cr, d);
        cairo_fill(cr);
    });
}

void PrintPattern(Dc& dc, const RECT& d, DWORD rop) {
    const Brush& brush = *dc.st.brush;
    // Only PATCOPY with a non-null brush, BLACKNESS and WHITENESS reach the page; any other
    // operation, such as PATINVERT or DSTINVERT, leaves it untouched.
    if (rop == PATCOPY && brush.style != BS_NULL) PrintRect(dc, d, brush.colour, R2_COPYPEN);
    else if (rop == BLACKNESS || rop == WHITENESS)
        PrintRect(dc, d, rop == BLACKNESS ? RGB(0, 0, 0) : RGB(255, 255, 255), R2_COPYPEN);
}

void PrintPolygon(Dc& dc, const std::vector<POINT>& pts) {
    const Brush& brush = *dc.st.brush;
    if (pts.size() < 3 || brush.style == BS_NULL || !Visible(dc.st.rop2)) return;
    OnPage(dc, [&](cairo_t* cr) {
        // WINDING maps to cairo's nonzero rule; any other mode fills even-odd.
        cairo_set_fill_rule(cr, dc.st.fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        // Unlike polylines, the vertices are not moved to pixel centres: the fill covers the area
        // bounded by the coordinates themselves.
        cairo_move_to(cr, pts[0].x, pts[0].y);
        for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x, pts[i].y);
        cairo_close_path(cr);
        SetSource(cr, brush.colour);
        cairo_fill(cr);
    });
}

void PrintImage(Dc& dc, cairo_surface_t* source, const RECT& d, int xs, int ys, int ws, int hs) {
    int w = d.right - d.left, h = d.bottom - d.top;
    if (!source || w <= 0 || h <= 0 || ws <= 0 || hs <= 0) return;
    OnPage(dc, [&](cairo_t* cr) {
        // The clip to d stops the stretched source from spilling past the destination.
        AddRect(cr, d);
        cairo_clip(cr);
        cairo_translate(cr, d.left, d.top);
        // A scaled surface (a bitmap made for a magnified screen) gives its
        // own pixels, `factor` of them to each device pixel.
        const double factor = gdi::SurfaceScale(source).factor;
        // For example, with d 200 wide, ws=50 and factor=2, each surface pixel spans 200/50/2=2
        // units, so the 100 surface pixels behind the 50 device pixels cover exactly 200. The
        // offset -xs*factor puts the part's first surface pixel at d's corner.
        cairo_scale(cr, double(w) / ws / factor, double(h) / hs / factor);
        cairo_set_source_surface(cr, source, -xs * factor, -ys * factor);
        // Nearest sampling keeps each source pixel a hard-edged block instead of blurring it.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
    });
}

void PrintIcon(Dc& dc, const Icon& icon, const RECT& d) {
    // Guards the division by the icon's size below.
    if (icon.width <= 0 || icon.height <= 0) return;
    OnPage(dc, [&](cairo_t* cr) {
        cairo_translate(cr, d.left, d.top);
        cairo_scale(cr, double(d.right - d.left) / icon.width, double(d.bottom - d.top) / icon.height);
        // Painting uses cairo's default OVER operator, so the icon blends by its alpha.
        cairo_set_source_surface(cr, icon.surface, 0, 0);
        cairo_paint(cr);
    });
}

void PrintText(Dc& dc, FontImpl& font, const Layout& layout, std::u16string_view text, int x, int baseline,
               const RECT* clip, const RECT* fill, const std::vector<RECT>& bars) {
    OnPage(dc, [&](cairo_t* cr) {
        // The background is filled before `clip` applies, so only the DC's clip limits it.
        if (fill && !IsRectEmpty(fill)) {
            SetSource(cr, dc.st.bk);
            AddRect(cr, *fill);
            cairo_fill(cr);
        }
        if (clip) {
            AddRect(cr, *clip);
            cairo_clip(cr);
        }
        SetSource(cr, dc.st.text);
        ShowLayout(cr, font, layout, text, x, baseline, true);
        // The bar rectangles are added as subpaths and filled once in the text colour; with no
        // bars, the fill draws nothing.
        for (const RECT& b : bars) AddRect(cr, b);
        cairo_fill(cr);
    });
}

}  // namespace gdi::detail
