// Lines, shapes, fills, inversions, blits, pixels and icons. Raster DCs draw
// pixel by pixel with GDI's rules, here; a printer DC hands the same geometry
// to its vector counterpart in print_draw.cpp.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>

#include "platform/gdi/objects.h"
#include "platform/gdi/print_draw.h"
#include "platform/gdi/raster.h"
#include "platform/gdi/recorder.h"

using namespace gdi::detail;
using gdi::PixelScale;
using gdi::testing::DrawKind;
using gdi::testing::DrawRecord;

namespace {

// ------------------------------------------------------------- recording

void RecordShape(DrawKind kind, const Dc& dc, const char* call, RECT r, COLORREF colour, DWORD rop) {
    if (!RecorderOn()) return;
    DrawRecord rec{};
    rec.kind = kind;
    rec.hdc = reinterpret_cast<HDC>(dc.handle);
    rec.call = call;
    rec.rect = r;
    rec.colour = colour;
    rec.rop = rop;
    Record(std::move(rec));
}

void RecordLine(const Dc& dc, const char* call, POINT a, POINT b, COLORREF colour, int rop2) {
    if (!RecorderOn()) return;
    DrawRecord rec{};
    rec.kind = DrawKind::Line;
    rec.hdc = reinterpret_cast<HDC>(dc.handle);
    rec.call = call;
    rec.from = a;
    rec.to = b;
    // The record's rectangle is the bounding box of both end points, one pixel wider and taller
    // because right and bottom are exclusive: a line from (5,2) to (1,7) records {1,2,6,8}.
    rec.rect = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
    rec.colour = colour;
    // The rop2 code goes into the same DWORD field that shape records use for ternary raster
    // operations.
    rec.rop = DWORD(rop2);
    Record(std::move(rec));
}

// ------------------------------------------------------------- pens and lines

struct PenPainter {
    Target& t;
    Ink ink;
    Ink gap;
    bool drawGaps = false;
    int style = PS_SOLID;
    int width = 1;
    int counter = 0;                        // position in the dash pattern, carried along a polyline
    std::vector<std::pair<int, int>> disc;  // a wide pen's rows, relative to its left edge

    // The pen ink and the gap ink both take the DC's current rop2. Gaps use the background colour
    // and are drawn only when the background mode is OPAQUE.
    PenPainter(Target& target, const Dc& dc, const Pen& pen) : t(target) {
        ink.colour = MapColour(t, pen.colour);
        ink.rop2 = dc.st.rop2;
        gap.colour = MapColour(t, dc.st.bk);
        gap.rop2 = dc.st.rop2;
        drawGaps = dc.st.bkMode == OPAQUE;
        style = pen.style;
        width = pen.width;
    }

    // On advances the counter on every call, whether or not the dot is then drawn, so the pattern
    // keeps its phase across gaps. PS_DASH is on for 18 of every 24 steps and PS_DOT for 3 of
    // every 6; any other style is on at every step.
    bool On() {
        int c = counter++;
        switch (style) {
            case PS_DASH: return c % 24 < 18;
            case PS_DOT: return c % 6 < 3;
            default: return true;
        }
    }

    void Dot(int x, int y) {
        bool on = On();
        if (!on && !drawGaps) return;
        const Ink& k = on ? ink : gap;
        if (width <= 1) {
            Plot(t, x, y, k);
        } else {
            // Wide pens are round, as the handheld's geometric pens are.
            if (disc.empty()) {
                // The disc is built on the first wide dot and reused after that. For each of width
                // rows, yc is the row centre measured from the disc centre r, half is the chord's
                // half-width, and a and b are the first covered column and one past the last.
                // Example with width 4: r is 2, row 0 has yc -1.5 and half about 1.32, so a =
                // ceil(0.18) = 1 and b = ceil(2.82) = 3, covering columns 1 and 2.
                double r = width / 2.0;
                for (int dy = 0; dy < width; ++dy) {
                    double yc = dy + 0.5 - r;
                    double half = std::sqrt(std::max(0.0, r * r - yc * yc));
                    int a = int(std::ceil(r - half - 0.5)), b = int(std::ceil(r + half - 0.5));
                    // A row whose chord rounds to nothing still gets one pixel at column width/2,
                    // so no row of the disc is empty.
                    if (b <= a) a = width / 2, b = a + 1;
                    disc.emplace_back(a, b);
                }
            }
            // The disc's top-left corner sits at (x - width/2, y - width/2), and each row's span
            // is offset from its left edge.
            int x0 = x - width / 2, y0 = y - width / 2;
            for (int dy = 0; dy < width; ++dy)
                Span(t, y0 + dy, x0 + disc[size_t(dy)].first, x0 + disc[size_t(dy)].second, k);
        }
    }

    // Device coordinates in surface space; the end point is not drawn.
    void Segment(int x0, int y0, int x1, int y1) {
        if (style == PS_NULL) return;
        // Nothing to do when the line misses the clip; a very long line is
        // cut down to the clip first so the walk stays short.
        int m = width + 2;
        RECT box{t.clipBox.left - m, t.clipBox.top - m, t.clipBox.right + m, t.clipBox.bottom + m};
        if (std::max(x0, x1) < box.left || std::min(x0, x1) >= box.right || std::max(y0, y1) < box.top ||
            std::min(y0, y1) >= box.bottom)
            return;
        // The cut applies only when the Manhattan length exceeds four times the surface's width
        // plus height, plus 64. The length is summed in 64 bits so that coordinates near the int
        // limits do not overflow. Shorter lines are walked in full.
        if (int64_t(std::abs(int64_t(x1) - x0)) + std::abs(int64_t(y1) - y0) > 4 * int64_t(t.w + t.h) + 64) {
            double ta = 0, tb = 1, fx = x0, fy = y0, ddx = double(x1) - x0, ddy = double(y1) - y0;
            // Each call is one Liang–Barsky step. p is the line's direction against one box edge
            // and q is the start's distance inside that edge. Entering edges (p < 0) raise ta and
            // leaving edges lower tb; once ta passes tb the line misses the box. A line parallel
            // to an edge survives only if it starts on the inside.
            auto clip = [&](double p, double q) {
                if (p == 0) return q >= 0;
                double r = q / p;
                if (p < 0) {
                    if (r > tb) return false;
                    ta = std::max(ta, r);
                } else {
                    if (r < ta) return false;
                    tb = std::min(tb, r);
                }
                return true;
            };
            if (!clip(-ddx, fx - box.left) || !clip(ddx, box.right - fx) || !clip(-ddy, fy - box.top) ||
                !clip(ddy, box.bottom - fy))
                return;
            // The clipped ends are rounded to whole pixels, so the walk may differ by a pixel from
            // the unclipped line. The dash counter does not count the pixels that were cut off.
            int nx0 = int(std::lround(fx + ta * ddx)), ny0 = int(std::lround(fy + ta * ddy));
            int nx1 = int(std::lround(fx + tb * ddx)), ny1 = int(std::lround(fy + tb * ddy));
            x0 = nx0, y0 = ny0, x1 = nx1, y1 = ny1;
        }
        int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
        int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        // A solid thin horizontal line becomes one span that includes the start and leaves out the
        // end. For example, a line from 10 to 3 covers columns 4 to 10.
        if (dy == 0 && width <= 1 && style == PS_SOLID) {  // the common case, as one span
            if (x0 < x1) Span(t, y0, x0, x1, ink);
            else if (x1 < x0) Span(t, y0, x1 + 1, x0 + 1, ink);
            return;
        }
        // The vertical case is first clamped to the clip box's rows and then plotted pixel by
        // pixel. Like the span, it includes the start point and leaves out the end.
        if (dx == 0 && width <= 1 && style == PS_SOLID) {
            int a = y0 < y1 ? y0 : y1 + 1, b = y0 < y1 ? y1 : y0 + 1;
            a = std::max(a, int(t.clipBox.top));
            b = std::min(b, int(t.clipBox.bottom));
            for (int y = a; y < b; ++y) Plot(t, x0, y, ink);
            return;
        }
        // This is a Bresenham walk for any direction: err balances dx against dy, so each step
        // moves in x, in y or in both. The end point is never drawn. limit caps the loop at dx +
        // dy + 1 steps, the most such a walk can take.
        int err = dx - dy;
        int x = x0, y = y0;
        long limit = long(dx) + long(dy) + 1;
        while (!(x == x1 && y == y1) && limit-- > 0) {
            Dot(x, y);
            int e2 = 2 * err;
            if (e2 > -dy) {
                err -= dy;
                x += sx;
            }
            if (e2 < dx) {
                err += dx;
                y += sy;
            }
        }
    }
};

// Draws a chain of segments (device units), optionally closed.
void StrokePath(Dc& dc, const char* call, const std::vector<POINT>& pts, bool closed) {
    const Pen& pen = *dc.st.pen;
    if (pts.size() < 2) return;
    size_t n = closed ? pts.size() : pts.size() - 1;
    // Every segment is recorded, even for a null pen or a printer DC, so the recorder sees the
    // call whatever gets drawn. For a closed path the last segment runs from the final point back
    // to the first.
    for (size_t i = 0; i < n; ++i) RecordLine(dc, call, pts[i], pts[(i + 1) % pts.size()], pen.colour, dc.st.rop2);
    if (pen.style == PS_NULL) return;
    // Printer DCs receive the device points unchanged, and styling and width are left to the
    // vector path.
    if (dc.type == DcType::Printer) return PrintPolyline(dc, pts, closed);
    // The records above remain even when the scope fails and nothing is drawn. t.ox and t.oy move
    // device coordinates to surface coordinates.
    DrawScope scope(dc);
    if (!scope.ok()) return;
    Target& t = scope.t();
    // One painter serves the whole chain, so the dash counter carries over each joint. A joint is
    // drawn once, as the end of one segment and the start of the next; the final point of an open
    // path is not drawn.
    PenPainter painter(t, dc, pen);
    for (size_t i = 0; i < n; ++i) {
        const POINT& a = pts[i];
        const POINT& b = pts[(i + 1) % pts.size()];
        painter.Segment(a.x + t.ox, a.y + t.oy, b.x + t.ox, b.y + t.oy);
    }
}

// ------------------------------------------------------------- shapes as spans

// A convex shape, described by the pixels it covers on each row.
struct Shape : Figure {
    // Row gives the half-open column range [x0, x1) that the figure covers on row y, sampled at
    // the row's centre y + 0.5. An ellipse insets each side by rx2(1 - sqrt(1 - dy²)). A round
    // rectangle insets only within ry of its top or bottom, by the same formula for its corner
    // ellipse. Example: l 0, r 10 and inset 2.3 give x0 = ceil(1.8) = 2 and x1 = ceil(7.2) = 8.
    bool Row(int y, int& x0, int& x1) const {
        double yc = y + 0.5;
        // An empty or inverted box covers no row.
        if (yc < t || yc >= b || r <= l) return false;
        double inset = 0;
        if (type == Ellipse) {
            double cy = (t + b) / 2, ry2 = (b - t) / 2, rx2 = (r - l) / 2;
            double dy = (yc - cy) / ry2;
            if (dy * dy > 1) return false;
            inset = rx2 - rx2 * std::sqrt(1 - dy * dy);
        } else if (type == Round && rx > 0 && ry > 0) {
            double dy = 0;
            if (yc < t + ry) dy = (t + ry - yc) / ry;
            else if (yc > b - ry) dy = (yc - (b - ry)) / ry;
            // The max keeps the argument of sqrt from going below zero.
            if (dy > 0) inset = rx - rx * std::sqrt(std::max(0.0, 1 - dy * dy));
        }
        x0 = int(std::ceil(l + inset - 0.5));
        x1 = int(std::ceil(r - inset - 0.5));
        return x1 > x0;
    }

    // Inset shrinks the box by w on every side and the corner radii by w, stopping at zero.
    // DrawShape uses it to find the interior left inside a pen of width w.
    Shape Inset(double w) const {
        Shape s = *this;
        s.l += w;
        s.t += w;
        s.r -= w;
        s.b -= w;
        s.rx = std::max(0.0, rx - w);
        s.ry = std::max(0.0, ry - w);
        return s;
    }
};

// Fills the interior with the brush and the outline with the pen, the GDI way:
// the figure covers left..right-1 and top..bottom-1.
void DrawShape(Dc& dc, const char* call, Shape::Type type, RECT d, double ew, double eh) {
    // Swapped corners are put in order first, so Rectangle(10,10,0,0) draws the same as
    // Rectangle(0,0,10,10).
    if (d.right < d.left) std::swap(d.left, d.right);
    if (d.bottom < d.top) std::swap(d.top, d.bottom);
    const Pen& pen = *dc.st.pen;
    const Brush& brush = *dc.st.brush;
    bool nullPen = pen.style == PS_NULL;
    // w is the pen width counted into the outline; a null pen counts none, so inner then equals
    // outer.
    int w = nullPen ? 0 : pen.width;
    Shape outer;
    outer.type = type;
    outer.rx = ew / 2;
    outer.ry = eh / 2;
    if (nullPen) {
        // Without a pen the figure is one pixel smaller.
        outer.l = d.left, outer.t = d.top, outer.r = d.right - 1, outer.b = d.bottom - 1;
    } else if (pen.style == PS_INSIDEFRAME || w <= 1) {
        // Thin pens and PS_INSIDEFRAME keep the outline within the caller's rectangle.
        outer.l = d.left, outer.t = d.top, outer.r = d.right, outer.b = d.bottom;
    } else {
        // A wide pen straddles the edge in whole pixels, w / 2 of them outside the top left.
        const int outside = w / 2;
        // Example with w 3, left 10 and right 20: outside is 1, so outer covers columns 9 to 20
        // and the interior, inset by 3, covers 12 to 17. The pen's three pixels on each side then
        // centre on columns 10 and 19.
        outer.l = d.left - outside, outer.t = d.top - outside;
        outer.r = d.right - 1 - outside + w, outer.b = d.bottom - 1 - outside + w;
    }
    Shape inner = nullPen ? outer : outer.Inset(w);
    // The frame is recorded with the caller's rectangle. The fill, recorded only when a brush is
    // set, uses the interior truncated to whole numbers.
    RecordShape(DrawKind::Frame, dc, call, d, pen.colour, DWORD(dc.st.rop2));
    if (brush.style != BS_NULL)
        RecordShape(DrawKind::Fill, dc, call, RECT{LONG(inner.l), LONG(inner.t), LONG(inner.r), LONG(inner.b)},
                    brush.colour, DWORD(dc.st.rop2));

    // Printers receive both figures in device units, before the surface offset is added.
    if (dc.type == DcType::Printer) return PrintFigure(dc, outer, inner);

    DrawScope scope(dc);
    if (!scope.ok()) return;
    Target& t = scope.t();
    Shape o = outer, in = inner;
    o.l += t.ox, o.r += t.ox, o.t += t.oy, o.b += t.oy;
    in.l += t.ox, in.r += t.ox, in.t += t.oy, in.b += t.oy;
    Ink fill = BrushInk(t, dc, brush, dc.st.rop2);
    PenPainter pp(t, dc, pen);
    // Rows run across the outer figure's bounds, clipped to the clip box's rows; Row then skips
    // any row the figure does not reach.
    int y0 = int(std::max<double>(std::floor(o.t), t.clipBox.top));
    int y1 = int(std::min<double>(std::ceil(o.b), t.clipBox.bottom));
    for (int y = y0; y < y1; ++y) {
        int a0, a1, b0, b1;
        if (!o.Row(y, a0, a1)) continue;
        bool hasInner = in.Row(y, b0, b1);
        if (nullPen) {
            if (brush.style != BS_NULL) Span(t, y, a0, a1, fill);
            continue;
        }
        // A row with no interior is all pen, as in the pen's top and bottom bands or a figure
        // thinner than 2w. Setting b0 = b1 = a1 makes the left pen span cover a0..a1 and leaves
        // the right one empty.
        if (!hasInner) {
            b0 = b1 = a1;
        }
        // The spans [a0,b0), [b0,b1) and [b1,a1) do not overlap, so each pixel is touched once.
        // This matters for rop2 modes such as XOR.
        if (brush.style != BS_NULL && hasInner) Span(t, y, b0, b1, fill);
        if (pen.style == PS_SOLID || pen.style == PS_INSIDEFRAME) {
            Span(t, y, a0, b0, pp.ink);
            Span(t, y, b1, a1, pp.ink);
        } else {
            // Styled outlines: dash by position so the pattern runs round the shape.
            for (int x = a0; x < b0; ++x) {
                // Setting counter to x + y before each dot dashes by position rather than by path
                // length, so the pattern does not depend on where the outline starts. The
                // increment inside On is discarded by the next assignment.
                pp.counter = x + y;
                pp.Dot(x, y);
            }
            for (int x = b1; x < a1; ++x) {
                pp.counter = x + y;
                pp.Dot(x, y);
            }
        }
    }
}

// ------------------------------------------------------------- rectangles and ROPs

void FillDeviceRect(Dc& dc, RECT d, const Brush& brush, int rop2) {
    // Empty rectangles and null brushes draw nothing, on printers as well.
    if (IsRectEmpty(&d) || brush.style == BS_NULL) return;
    if (dc.type == DcType::Printer) return PrintRect(dc, d, brush.colour, rop2);
    DrawScope scope(dc);
    if (!scope.ok()) return;
    Target& t = scope.t();
    Ink ink = BrushInk(t, dc, brush, rop2);
    FillDeviceRows(t, d, ink);
}

// A pattern blit (no source) over the device rectangle d.
void PatternRop(Dc& dc, RECT d, DWORD rop) {
    // The source operand of Rop3 is always 0 here; only the brush and the destination take part.
    if (IsRectEmpty(&d)) return;
    const Brush& brush = *dc.st.brush;
    if (dc.type == DcType::Printer) return PrintPattern(dc, d, rop);
    DrawScope scope(dc);
    if (!scope.ok()) return;
    Target& t = scope.t();
    // The ink is built with R2_COPYPEN because the ternary rop, not rop2, decides how pattern and
    // destination combine.
    Ink ink = BrushInk(t, dc, brush, R2_COPYPEN);
    bool nullBrush = brush.style == BS_NULL;
    RECT s = ToSurface(t, d);
    const PixelScale& scale = t.scale;
    // Each clip rectangle is handled separately. scale.Surface widens each clipped part in device
    // pixels to whole blocks of surface pixels.
    for (const RECT& c : t.clip) {
        RECT r;
        if (!IntersectRect(&r, &s, &c)) continue;
        // The rectangle's own pixels: a scaled surface's blocks, whole.
        const RECT p = scale.Surface(r);
        // Three cases share the solid path: inversion ignores the brush, a solid brush has one
        // colour, and a null brush counts as pattern 0.
        if (rop == DSTINVERT || !ink.pattern || nullBrush) {
            const uint32_t colour = nullBrush ? 0 : ink.colour;
            for (int y = p.top; y < p.bottom; ++y) {
                uint32_t* row = t.Row(y);
                if (rop == DSTINVERT) {  // the selection's inversion: keep it quick
                    // Only the low 24 bits are kept, so the top byte of every written pixel ends
                    // up zero.
                    for (int x = p.left; x < p.right; ++x) row[x] = ~row[x] & 0xFFFFFF;
                } else if (rop == PATCOPY) {  // gridlines and borders, many a screen
                    std::fill(row + p.left, row + p.right, colour & 0xFFFFFF);
                } else {
                    for (int x = p.left; x < p.right; ++x) row[x] = Rop3(rop, colour, 0, row[x] & 0xFFFFFF);
                }
            }
        } else {
            // A pattern goes by device pixels.
            for (int y = r.top; y < r.bottom; ++y)
                for (int py = scale.Edge(y), pyEnd = scale.Edge(y + 1); py < pyEnd; ++py) {
                    // With a patterned brush, each device pixel (x, y) is looked up in the pattern
                    // once and then written to every surface pixel of its block. This keeps the
                    // pattern aligned to device pixels at any scale; scale.Edge(n) is the surface
                    // position where device pixel n begins.
                    uint32_t* row = t.Row(py);
                    for (int x = r.left; x < r.right; ++x) {
                        const uint32_t pattern = ink.At(x, y);
                        for (int px = scale.Edge(x), pxEnd = scale.Edge(x + 1); px < pxEnd; ++px)
                            row[px] = Rop3(rop, pattern, 0, row[px] & 0xFFFFFF);
                    }
                }
        }
        // Dirty areas are marked in device pixels, one per clip part.
        MarkDirty(t, r.left, r.top, r.right, r.bottom);
    }
}

// Logical adds the viewport offset to reach device coordinates, and applies no scaling.
RECT Logical(const Dc& dc, const RECT& r) {
    return RECT{r.left + dc.st.viewport.x, r.top + dc.st.viewport.y, r.right + dc.st.viewport.x,
                r.bottom + dc.st.viewport.y};
}

// ------------------------------------------------------------- polygons

void FillPolygon(Dc& dc, const std::vector<POINT>& pts) {
    const Brush& brush = *dc.st.brush;
    if (brush.style == BS_NULL || pts.size() < 3) return;
    // The bounds start from the first point rather than zero, so that all-negative coordinates are
    // handled.
    LONG minY = pts[0].y, maxY = pts[0].y, minX = pts[0].x, maxX = pts[0].x;
    for (auto& p : pts) {
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    }
    // The recorded fill box is the points' extent with no extra pixel, unlike line records.
    RecordShape(DrawKind::Fill, dc, "Polygon", RECT{minX, minY, maxX, maxY}, brush.colour, DWORD(dc.st.rop2));
    if (dc.type == DcType::Printer) return PrintPolygon(dc, pts);
    DrawScope scope(dc);
    if (!scope.ok()) return;
    Target& t = scope.t();
    Ink ink = BrushInk(t, dc, brush, dc.st.rop2);
    // y1 is exclusive, so the row of the lowest vertex is not filled and is left to the outline.
    int y0 = std::max<int>(minY + t.oy, t.clipBox.top), y1 = std::min<int>(maxY + t.oy, t.clipBox.bottom);
    std::vector<std::pair<double, int>> xs;
    // Integer coordinates name pixels, as for lines: a pixel is inside when
    // it lies on or right of a left edge and left of a right edge (the bottom
    // row and right edge are the outline's). Sampling between pixels instead
    // left a one-pixel gap inside the outline of edges that run down leftward.
    for (int y = y0; y < y1; ++y) {
        // yc converts the scan row back to device coordinates so it can be tested against the
        // untranslated points.
        double yc = y - t.oy;
        xs.clear();
        for (size_t i = 0; i < pts.size(); ++i) {
            const POINT& a = pts[i];
            const POINT& b = pts[(i + 1) % pts.size()];
            // Horizontal edges never cross a scan row and are skipped. Every other edge counts
            // from its upper end inclusive to its lower end exclusive, so where one edge ends and
            // the next continues the vertex is counted once. dir is +1 for an edge running down
            // and -1 for one running up.
            if (a.y == b.y) continue;
            double ya = a.y, yb = b.y;
            int dir = yb > ya ? 1 : -1;
            if (yc < std::min(ya, yb) || yc >= std::max(ya, yb)) continue;
            double x = a.x + (yc - ya) * double(b.x - a.x) / (yb - ya);
            xs.emplace_back(x, dir);
        }
        // Sorting orders the crossings from left to right.
        std::sort(xs.begin(), xs.end());
        int wind = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            wind += xs[i].second;
            // Under WINDING a gap is inside while the running sum of directions is non-zero; in
            // alternate mode every other gap is inside, starting with the first. Two nested
            // squares traced the same way give sums 1, 2 and 1 across, so WINDING fills the hole
            // that alternate mode leaves empty.
            bool inside = dc.st.fillMode == WINDING ? wind != 0 : (i % 2) == 0;
            if (!inside) continue;
            // Both ends round up, so a pixel is inside when it is at or right of the left crossing
            // and left of the right one. For example, crossings at 2.0 and 5.3 fill columns 2 to
            // 5.
            int a = int(std::ceil(xs[i].first)), b = int(std::ceil(xs[i + 1].first));
            Span(t, y, a + t.ox, b + t.ox, ink);
        }
    }
}

// Whether the surface pixel (x, y) lies in the target's clip.
bool InClip(const Target& t, int x, int y) {
    // Each clip rectangle is tested in turn, and an empty clip list contains no pixel.
    for (const RECT& c : t.clip)
        if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) return true;
    return false;
}

std::vector<POINT> ToDevicePoints(const Dc& dc, const POINT* pts, int count) {
    std::vector<POINT> v(static_cast<size_t>(count));
    // Both callers have already checked that count is at least 2, so the size cast receives a
    // positive count.
    for (int i = 0; i < count; ++i) v[size_t(i)] = POINT{pts[i].x + dc.st.viewport.x, pts[i].y + dc.st.viewport.y};
    return v;
}

}  // namespace

// ====================================================================== API

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) { return SwapPointSetting(hdc, &DcState::cur, POINT{x, y}, old); }

BOOL LineTo(HDC hdc, int x, int y) {
    auto dc = FindDc(hdc);
    if (!dc) return FALSE;
    // The current position is kept in logical units and offset only for drawing. It moves to (x,
    // y) even when nothing is drawn because of a null pen or a failed scope.
    POINT a{dc->st.cur.x + dc->st.viewport.x, dc->st.cur.y + dc->st.viewport.y};
    POINT b{x + dc->st.viewport.x, y + dc->st.viewport.y};
    StrokePath(*dc, "LineTo", {a, b}, false);
    dc->st.cur = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
    auto dc = FindDc(hdc);
    // Fewer than two points draws nothing and returns FALSE.
    if (!dc || !points || count < 2) return FALSE;
    StrokePath(*dc, "Polyline", ToDevicePoints(*dc, points, count), false);
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
    auto dc = FindDc(hdc);
    // Two points are accepted here. The fill needs three and does nothing, but the closed stroke
    // still draws the segment out and back.
    if (!dc || !points || count < 2) return FALSE;
    auto pts = ToDevicePoints(*dc, points, count);
    // The fill comes first, so the outline is drawn over the fill's edge pixels.
    FillPolygon(*dc, pts);
    StrokePath(*dc, "Polygon", pts, true);
    return TRUE;
}

BOOL Rectangle(HDC hdc, int l, int t, int r, int b) {
    auto dc = FindDc(hdc);
    if (!dc) return FALSE;
    DrawShape(*dc, "Rectangle", Shape::Rect, Logical(*dc, RECT{l, t, r, b}), 0, 0);
    return TRUE;
}

BOOL RoundRect(HDC hdc, int l, int t, int r, int b, int ew, int eh) {
    auto dc = FindDc(hdc);
    if (!dc) return FALSE;
    // Negative corner sizes are taken by magnitude, and DrawShape halves them into radii.
    DrawShape(*dc, "RoundRect", Shape::Round, Logical(*dc, RECT{l, t, r, b}), std::abs(ew), std::abs(eh));
    return TRUE;
}

BOOL Ellipse(HDC hdc, int l, int t, int r, int b) {
    auto dc = FindDc(hdc);
    if (!dc) return FALSE;
    DrawShape(*dc, "Ellipse", Shape::Ellipse, Logical(*dc, RECT{l, t, r, b}), 0, 0);
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rc, HBRUSH hbr) {
    auto dc = FindDc(hdc);
    auto brush = BrushFromHandle(hbr);
    if (!dc || !rc || !brush) return 0;
    RECT d = Logical(*dc, *rc);
    // The call is recorded as PATCOPY and always fills with R2_COPYPEN, whatever the DC's rop2. It
    // returns 1 even for an empty rectangle.
    RecordShape(DrawKind::Fill, *dc, "FillRect", d, brush->colour, PATCOPY);
    FillDeviceRect(*dc, d, *brush, R2_COPYPEN);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rc, HBRUSH hbr) {
    auto dc = FindDc(hdc);
    auto brush = BrushFromHandle(hbr);
    if (!dc || !rc || !brush) return 0;
    RECT d = Logical(*dc, *rc);
    // An empty rectangle succeeds with no drawing and no record.
    if (IsRectEmpty(&d)) return 1;
    RecordShape(DrawKind::Frame, *dc, "FrameRect", d, brush->colour, PATCOPY);
    // The top and bottom strips run the full width, while the left and right strips cover only the
    // rows between them, so the side strips do not redraw the corners.
    FillDeviceRect(*dc, RECT{d.left, d.top, d.right, d.top + 1}, *brush, R2_COPYPEN);
    FillDeviceRect(*dc, RECT{d.left, d.bottom - 1, d.right, d.bottom}, *brush, R2_COPYPEN);
    FillDeviceRect(*dc, RECT{d.left, d.top + 1, d.left + 1, d.bottom - 1}, *brush, R2_COPYPEN);
    FillDeviceRect(*dc, RECT{d.right - 1, d.top + 1, d.right, d.bottom - 1}, *brush, R2_COPYPEN);
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rc) {
    auto dc = FindDc(hdc);
    if (!dc || !rc) return FALSE;
    RECT d = Logical(*dc, *rc);
    RecordShape(DrawKind::Invert, *dc, "InvertRect", d, 0, DSTINVERT);
    // PatternRop's DSTINVERT path does not use the brush.
    PatternRop(*dc, d, DSTINVERT);
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rc) {
    auto dc = FindDc(hdc);
    if (!dc || !rc) return FALSE;
    RECT d = Logical(*dc, *rc);
    if (IsRectEmpty(&d)) return TRUE;
    RecordShape(DrawKind::Invert, *dc, "DrawFocusRect", d, 0, PATINVERT);
    if (dc->type == DcType::Printer) return TRUE;
    DrawScope scope(*dc);
    if (!scope.ok()) return TRUE;
    Target& t = scope.t();
    // Every other pixel of the border is inverted, so drawing twice restores it.
    Ink ink;
    // XOR with white inverts all colour bits of each dot.
    ink.colour = 0xFFFFFF;
    ink.rop2 = R2_XORPEN;
    auto dot = [&](int x, int y) {
        // The checkerboard follows device-coordinate parity, and dots are placed through the
        // surface offset.
        if (((x + y) & 1) == 0) Plot(t, x + t.ox, y + t.oy, ink);
    };
    for (int x = d.left; x < d.right; ++x) {
        dot(x, d.top);
        // The far row and far column are drawn only when they differ from the near ones, so a
        // rectangle one pixel thin is not XORed twice, which would cancel out.
        if (d.bottom - 1 > d.top) dot(x, d.bottom - 1);
    }
    for (int y = d.top + 1; y < d.bottom - 1; ++y) {
        dot(d.left, y);
        if (d.right - 1 > d.left) dot(d.right - 1, y);
    }
    return TRUE;
}

BOOL DrawEdge(HDC hdc, LPRECT rc, UINT edge, UINT flags) {
    auto dc = FindDc(hdc);
    if (!dc || !rc) return FALSE;
    RECT r = *rc;
    // The edge flags are recorded in the rop field.
    RecordShape(DrawKind::Frame, *dc, "DrawEdge", Logical(*dc, r), 0, edge);
    // Each border line is a one-pixel solid fill with a temporary brush in the border colour. r
    // stays in logical units until this point.
    auto line = [&](const RECT& lr, COLORREF c) {
        Brush b;
        b.colour = c;
        FillDeviceRect(*dc, Logical(*dc, lr), b, R2_COPYPEN);
    };
    // Outer then inner border, each as top-left and bottom-right colours.
    struct Pass {
        UINT raised, sunken;
        int tlRaised, brRaised, tlSunken, brSunken;
    } passes[2] = {
        {BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT},
        {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
    };
    // A pass draws when either of its bits is set, and raised wins when both are. r shrinks by one
    // pixel on each side drawn, so the inner pass lands inside the outer one; once r is empty, no
    // further border is drawn.
    for (const Pass& p : passes) {
        if (!(edge & (p.raised | p.sunken))) continue;
        if (IsRectEmpty(&r)) break;
        bool raised = edge & p.raised;
        COLORREF tl = SysColour(raised ? p.tlRaised : p.tlSunken);
        COLORREF br = SysColour(raised ? p.brRaised : p.brSunken);
        // BF_MONO takes precedence over BF_FLAT; either one makes all four sides a single colour.
        if (flags & BF_MONO) tl = br = SysColour(COLOR_WINDOWFRAME);
        else if (flags & BF_FLAT) tl = br = SysColour(COLOR_BTNSHADOW);
        // The bottom and right lines are drawn last, so the bottom-right colour wins at the
        // top-right and bottom-left corners.
        if (flags & BF_TOP) line(RECT{r.left, r.top, r.right, r.top + 1}, tl);
        if (flags & BF_LEFT) line(RECT{r.left, r.top, r.left + 1, r.bottom}, tl);
        if (flags & BF_BOTTOM) line(RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
        if (flags & BF_RIGHT) line(RECT{r.right - 1, r.top, r.right, r.bottom}, br);
        if (flags & BF_LEFT) ++r.left;
        if (flags & BF_TOP) ++r.top;
        if (flags & BF_RIGHT) --r.right;
        if (flags & BF_BOTTOM) --r.bottom;
    }
    // The middle fills what remains inside the borders; BF_FLAT switches its colour from button
    // face to window.
    if ((flags & BF_MIDDLE) && !IsRectEmpty(&r)) line(r, SysColour((flags & BF_FLAT) ? COLOR_WINDOW : COLOR_BTNFACE));
    // BF_ADJUST hands back the rectangle inside the drawn borders, in the caller's logical units.
    if (flags & BF_ADJUST) *rc = r;
    return TRUE;
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    auto dc = FindDc(hdc);
    if (!dc) return FALSE;
    // Negative sizes are turned around so the rectangle covers the same pixels: x 10 with w -4
    // covers 6 to 9.
    if (w < 0) x += w, w = -w;
    if (h < 0) y += h, h = -h;
    RECT d = Logical(*dc, RECT{x, y, x + w, y + h});
    bool invert = rop == DSTINVERT || rop == PATINVERT;
    // The brush colour is recorded even for DSTINVERT, which does not use it.
    RecordShape(invert ? DrawKind::Invert : DrawKind::Fill, *dc, "PatBlt", d, dc->st.brush->colour, rop);
    PatternRop(*dc, d, rop);
    return TRUE;
}

namespace {

// Where blit source pixels come from: a DC's surface or a bitmap's, or a DIB
// section's bits read in place, row by row as the blit reaches them.
struct Source {
    const uint32_t* px = nullptr;  // the surface's pixels
    int stride = 0;                // in pixels
    int w = 0, h = 0;              // in device pixels
    PixelScale scale;              // of a DIB section: 1
    int ox = 0, oy = 0;            // device -> surface offset
    bool mono = false;
    COLORREF bk = 0xFFFFFF;  // the source DC's background, for colour -> mono
    cairo_surface_t* surface = nullptr;
    Bitmap* dib = nullptr;  // set: px and surface are null
};

bool SourceFromSurface(cairo_surface_t* s, Source& src) {
    if (!s) return false;
    // The flush finishes any pending cairo drawing before the pixels are read directly. The stride
    // is divided by 4 to count 32-bit pixels.
    cairo_surface_flush(s);
    src.surface = s;
    src.px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s));
    src.stride = cairo_image_surface_get_stride(s) / 4;
    src.scale = gdi::SurfaceScale(s);
    // Width and height are converted from surface pixels to device pixels through the surface's
    // scale.
    src.w = src.scale.DeviceOf(cairo_image_surface_get_width(s));
    src.h = src.scale.DeviceOf(cairo_image_surface_get_height(s));
    return src.px != nullptr;
}

bool SourceFromBitmap(Bitmap& bm, Source& src) {
    src.mono = bm.mono;
    // A plain bitmap is read through its cairo surface. A DIB section leaves px and surface unset
    // and is read row by row in Blit.
    if (!bm.dib) return SourceFromSurface(bm.surface, src);
    src.dib = &bm;
    src.w = bm.width;
    src.h = bm.height;
    return true;
}

bool SourceFromDc(Dc& dc, Source& src) {
    if (dc.type == DcType::Memory && dc.st.bitmap) {
        if (!SourceFromBitmap(*dc.st.bitmap, src)) return false;
    } else if (!SourceFromSurface(dc.Surface(), src)) {
        return false;
    }
    // Only a Surface DC adds its origin, while every DC adds its viewport, so logical source
    // coordinates reach the right device pixels. mono and bk are then taken from the DC, replacing
    // what the bitmap set.
    if (dc.type == DcType::Surface) src.ox = dc.origin.x, src.oy = dc.origin.y;
    src.ox += dc.st.viewport.x;
    src.oy += dc.st.viewport.y;
    src.mono = dc.Mono();
    src.bk = dc.st.bk;
    return true;
}

// The truth table is in bits 16 to 23, indexed by pattern·4 + source·2 + destination. i ^ 2 flips
// only the source bit, so any differing pair means the rop reads the source. PATCOPY's table 0xF0
// gives the same result for either source bit; SRCCOPY's 0xCC does not.
bool NeedsSource(DWORD rop) {
    uint32_t t = (rop >> 16) & 0xFF;
    // Does the truth table depend on the source bit?
    for (int i = 0; i < 8; ++i)
        if (((t >> i) & 1) != ((t >> (i ^ 2)) & 1)) return true;
    return false;
}

struct BlitArgs {
    int x, y, w, h;      // destination, logical
    int xs, ys, ws, hs;  // source, logical
    DWORD rop;
    bool transparent = false;
    uint32_t key = 0;  // transparent colour as a source pixel
};

// The core of BitBlt, StretchBlt and TransparentImage (nearest-neighbour scaling).
BOOL Blit(Dc& dst, Source* src, const BlitArgs& a, const char* call) {
    // A negative destination or source size moves its start back and toggles a mirror flag. Two
    // negative sizes on the same axis cancel: w -5 with ws -5 copies unmirrored.
    int x = a.x, y = a.y, w = a.w, h = a.h, ws = a.ws, hs = a.hs, xs = a.xs, ys = a.ys;
    bool flipX = false, flipY = false;
    if (w < 0) x += w, w = -w, flipX = !flipX;
    if (h < 0) y += h, h = -h, flipY = !flipY;
    if (ws < 0) xs += ws, ws = -ws, flipX = !flipX;
    if (hs < 0) ys += hs, hs = -hs, flipY = !flipY;
    // A zero destination returns before recording; a zero source is recorded but draws nothing.
    if (w == 0 || h == 0) return TRUE;
    RECT d = Logical(dst, RECT{x, y, x + w, y + h});
    RecordShape(DrawKind::Blit, dst, call, d, 0, a.rop);
    if (src && (ws == 0 || hs == 0)) return TRUE;

    // The printer path reads the source's cairo surface, so a DIB section's bits are synced to it
    // first.
    if (dst.type == DcType::Printer) {
        if (src && src->dib) {
            src->dib->SyncFromBits();
            src->surface = src->dib->surface;
        }
        if (src) PrintImage(dst, src->surface, d, xs + src->ox, ys + src->oy, ws, hs);
        else PrintPattern(dst, d, a.rop);
        return TRUE;
    }

    // Only the part of the source rectangle that lies on the source surface.
    // A source that is the destination itself (scrolling) is copied first;
    // any other is read in place, so a large picture stretched small is not
    // copied whole. A DIB section's bits are read in place too: drawing into
    // the destination changes them only once the drawing is done.
    DrawScope scope(dst);
    if (!scope.ok()) return TRUE;
    Target& t = scope.t();
    RECT s = ToSurface(t, d);
    RECT want{0, 0, 0, 0};  // the source rectangle on the source, device pixels
    RECT have{0, 0, 0, 0};  // in source-rectangle coordinates
    std::vector<uint32_t> copy;
    const uint32_t* from = nullptr;  // source pixels, fromLeft and fromTop being (0, 0)
    int fromLeft = 0, fromTop = 0;
    size_t fromStride = 0;
    if (src) {
        // want is the source rectangle in the source's device pixels. have is the part of it that
        // lies on the source, shifted so that want's top-left is (0, 0). Example: want {-3,0,7,10}
        // on a source 5 pixels wide gives have {3,0,8,10}.
        want = RECT{xs + src->ox, ys + src->oy, xs + src->ox + ws, ys + src->oy + hs};
        RECT surf{0, 0, src->w, src->h};
        if (IntersectRect(&have, &want, &surf)) {
            OffsetRect(&have, -want.left, -want.top);
            if (src->dib) {
                // Rows are converted as they are reached, below.
            } else if (src->surface == dst.Surface()) {
                // Only what lands inside the clip is copied: a page scrolled
                // by all but a row moves that row, not the page.
                RECT landing;
                // The narrowing to the landing area applies only to an unmirrored copy at the same
                // size, where source and destination pixels match one to one. If nothing lands in
                // the clip box, the blit ends here.
                if (!flipX && !flipY && w == ws && h == hs && IntersectRect(&landing, &s, &t.clipBox)) {
                    OffsetRect(&landing, -s.left, -s.top);
                    if (!IntersectRect(&have, &have, &landing)) return TRUE;
                }
                RECT part = have;
                OffsetRect(&part, want.left, want.top);
                // The copy is taken in surface pixels. fromLeft and fromTop record its origin, so
                // later lookups in source surface coordinates still index into it.
                const RECT q = src->scale.Surface(part);
                const int qw = q.right - q.left;
                copy.resize(size_t(qw) * size_t(q.bottom - q.top));
                for (int j = q.top; j < q.bottom; ++j)
                    std::copy_n(src->px + size_t(j) * size_t(src->stride) + size_t(q.left), qw,
                                copy.data() + size_t(j - q.top) * size_t(qw));
                from = copy.data();
                fromLeft = q.left;
                fromTop = q.top;
                fromStride = size_t(qw);
            } else {
                // Any other source is read in place, with its origin at (0, 0).
                from = src->px;
                fromStride = size_t(src->stride);
            }
        }
    }
    Ink pat = BrushInk(t, dst, *dst.st.brush, R2_COPYPEN);
    bool nullBrush = dst.st.brush->style == BS_NULL;
    // Mono <-> colour conversions, as GDI does them.
    uint32_t monoBlack = MapColour(t, dst.st.text), monoWhite = MapColour(t, dst.st.bk);
    uint32_t srcBk = src ? ToPixel(src->bk) : 0;
    const bool toMono = src && !src->mono && t.mono, fromMono = src && src->mono && !t.mono;
    // plainCopy skips the pattern and Rop3 for a straight SRCCOPY with no key and no mono
    // conversion.
    const bool plainCopy = src && a.rop == SRCCOPY && !a.transparent && !toMono && !fromMono;
    const PixelScale& scale = t.scale;
    const PixelScale sourceScale = src ? src->scale : PixelScale{};
    // The source pixel of a destination pixel p along one axis: the device
    // pixel of the stretched source rectangle under p's device pixel, and
    // within a scaled source's block the pixel at p's place in its own
    // block. -1 off the source. At scale 1 both: the nearest-neighbour
    // stretch of device pixels.
    auto sourceOf = [&](int p, int start, int length, int sourceStart, int sourceLength, int lo, int hi, bool flip) {
        // Example at scale 1 with length 10 and sourceLength 5: destination offset 7 reads source
        // pixel 7·5/10 = 3, and when mirrored it reads 5 - 1 - 3 = 1.
        const int x = scale.DeviceOf(p);
        const int block = scale.Edge(x + 1) - scale.Edge(x);
        int within = p - scale.Edge(x);
        // The product is taken in 64 bits so that large sizes do not overflow.
        int si = int(int64_t(x - start) * sourceLength / length);
        if (flip) si = sourceLength - 1 - si, within = block - 1 - within;
        if (si < lo || si >= hi) return -1;
        const int sd = sourceStart + si;
        const int sourceBlock = sourceScale.Edge(sd + 1) - sourceScale.Edge(sd);
        // Within a scaled block, the nearest sub-pixel is taken at each centre. With a destination
        // block of 2 and a source block of 3, within 0 gives 3/4 = 0 and within 1 gives 9/4 = 2.
        return sourceScale.Edge(sd) + int(int64_t(2 * within + 1) * sourceBlock / (int64_t(2) * block));
    };
    std::vector<int> columns, rows;  // source pixel of each destination column and row; -1 none
    std::vector<uint32_t> line;      // a DIB section's row, columns [lo, hi)
    for (const RECT& c : t.clip) {
        RECT r;
        if (!IntersectRect(&r, &s, &c)) continue;
        const RECT p = scale.Surface(r);
        // lo and hi bound the source columns that this clip part reads, so a DIB row is converted
        // only across that range.
        int lo = INT_MAX, hi = INT_MIN;  // the source columns read
        if (src) {
            columns.resize(size_t(p.right - p.left));
            for (int px = p.left; px < p.right; ++px) {
                const int sc = sourceOf(px, s.left, w, want.left, ws, have.left, have.right, flipX);
                columns[size_t(px - p.left)] = sc;
                if (sc >= 0) lo = std::min(lo, sc), hi = std::max(hi, sc + 1);
            }
            rows.resize(size_t(p.bottom - p.top));
            for (int py = p.top; py < p.bottom; ++py)
                rows[size_t(py - p.top)] = sourceOf(py, s.top, h, want.top, hs, have.top, have.bottom, flipY);
            // When no destination column maps onto the source, this clip part is left untouched.
            if (lo >= hi) continue;  // nothing of the source lands here: the destination stays
            if (src->dib) line.resize(size_t(hi - lo));
        }
        int lineRow = -1;  // the source row in line
        for (int py = p.top; py < p.bottom; ++py) {
            // The source row, rowPx[sc - rowLeft] being column sc.
            const uint32_t* rowPx = nullptr;
            int rowLeft = 0;
            if (src) {
                const int sr = rows[size_t(py - p.top)];
                // Outside the source surface: the destination stays.
                if (sr < 0) continue;
                if (src->dib) {
                    // A DIB row is converted again only when the source row changes, so a row
                    // stretched over many destination rows is read once.
                    if (sr != lineRow) src->dib->ReadBits(sr, lo, hi, line.data());
                    lineRow = sr;
                    rowPx = line.data();
                    rowLeft = lo;
                } else {
                    rowPx = from + size_t(sr - fromTop) * fromStride;
                    rowLeft = fromLeft;
                }
            }
            uint32_t* row = t.Row(py);
            if (plainCopy) {
                for (int px = p.left; px < p.right; ++px) {
                    const int sc = columns[size_t(px - p.left)];
                    if (sc >= 0) row[px] = rowPx[sc - rowLeft] & 0xFFFFFF;
                }
                continue;
            }
            const int y = scale.DeviceOf(py);
            for (int px = p.left; px < p.right; ++px) {
                uint32_t sv = 0;
                if (src) {
                    const int sc = columns[size_t(px - p.left)];
                    if (sc < 0) continue;
                    sv = rowPx[sc - rowLeft] & 0xFFFFFF;
                    // The key is compared with the raw source pixel before any mono conversion,
                    // and keyed pixels leave the destination as it is.
                    if (a.transparent && sv == a.key) continue;
                    if (fromMono) sv = sv ? monoWhite : monoBlack;
                    else if (toMono) sv = sv == srcBk ? 0xFFFFFF : 0;
                }
                // The pattern is indexed by device pixel, as in PatternRop; a null brush
                // contributes 0.
                uint32_t pv = nullBrush ? 0 : pat.At(scale.DeviceOf(px), y);
                row[px] = Rop3(a.rop, pv, sv, row[px] & 0xFFFFFF);
            }
        }
        MarkDirty(t, r.left, r.top, r.right, r.bottom);
    }
    return TRUE;
}

}  // namespace

BOOL BitBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, DWORD rop) {
    // BitBlt is StretchBlt with equal sizes, and equal sizes are recorded under the name BitBlt.
    return StretchBlt(hdst, x, y, w, h, hsrc, xs, ys, w, h, rop);
}

BOOL StretchBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs, DWORD rop) {
    auto dst = FindDc(hdst);
    if (!dst) return FALSE;
    BlitArgs a{x, y, w, h, xs, ys, ws, hs, rop};
    // When the rop ignores the source, hsrc is never looked up or checked.
    if (!NeedsSource(rop)) return Blit(*dst, nullptr, a, "BitBlt");
    auto srcDc = FindDc(hsrc);
    if (!srcDc) return FALSE;
    Source src;
    if (!SourceFromDc(*srcDc, src)) return FALSE;
    return Blit(*dst, &src, a, w == ws && h == hs ? "BitBlt" : "StretchBlt");
}

BOOL TransparentImage(HDC hdst, int x, int y, int w, int h, HANDLE hsrc, int xs, int ys, int ws, int hs,
                      COLORREF transparent) {
    auto dst = FindDc(hdst);
    // The source may be a DC or a bitmap; any other kind of object fails.
    auto o = Find(hsrc);
    if (!dst || !o) return FALSE;
    Source src;
    if (o->kind == Kind::Dc) {
        if (!SourceFromDc(static_cast<Dc&>(*o), src)) return FALSE;
    } else if (o->kind == Kind::Bitmap) {
        if (!SourceFromBitmap(static_cast<Bitmap&>(*o), src)) return FALSE;
    } else {
        return FALSE;
    }
    BlitArgs a{x, y, w, h, xs, ys, ws, hs, SRCCOPY};
    a.transparent = true;
    // The key goes through ToPixel so it can be compared with surface pixels directly.
    a.key = ToPixel(transparent & 0xFFFFFF);
    return Blit(*dst, &src, a, "TransparentImage");
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour) {
    auto dc = FindDc(hdc);
    if (!dc) return CLR_INVALID;
    POINT d{x + dc->st.viewport.x, y + dc->st.viewport.y};
    RecordShape(DrawKind::Pixel, *dc, "SetPixel", RECT{d.x, d.y, d.x + 1, d.y + 1}, colour, R2_COPYPEN);
    // On a printer the pixel becomes a one-pixel filled rectangle, and the requested colour is
    // returned unmapped.
    if (dc->type == DcType::Printer) {
        Brush b;
        b.colour = colour;
        FillDeviceRect(*dc, RECT{d.x, d.y, d.x + 1, d.y + 1}, b, R2_COPYPEN);
        return colour & 0xFFFFFF;
    }
    DrawScope scope(*dc);
    if (!scope.ok()) return CLR_INVALID;
    Target& t = scope.t();
    int sx = d.x + t.ox, sy = d.y + t.oy;
    // A pixel outside the clip returns CLR_INVALID without drawing. Otherwise the colour returned
    // is the one actually written after MapColour.
    if (!InClip(t, sx, sy)) return CLR_INVALID;
    Ink ink;
    ink.colour = MapColour(t, colour);
    Plot(t, sx, sy, ink);
    return ToColour(ink.colour);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    auto dc = FindDc(hdc);
    if (!dc || dc->type == DcType::Printer) return CLR_INVALID;
    DrawScope scope(*dc);
    if (!scope.ok()) return CLR_INVALID;
    Target& t = scope.t();
    int sx = x + dc->st.viewport.x + t.ox, sy = y + dc->st.viewport.y + t.oy;
    if (!InClip(t, sx, sy)) return CLR_INVALID;
    // A scaled surface's block is read at its middle.
    const int px = (t.scale.Edge(sx) + t.scale.Edge(sx + 1) - 1) / 2;
    const int py = (t.scale.Edge(sy) + t.scale.Edge(sy + 1) - 1) / 2;
    return ToColour(t.Row(py)[px] & 0xFFFFFF);
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) { return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

BOOL DrawIconEx(HDC hdc, int x, int y, HICON hicon, int cx, int cy, UINT, HBRUSH flicker, UINT flags) {
    auto dc = FindDc(hdc);
    auto icon = FindAs<Icon>(hicon, Kind::Icon);
    if (!dc || !icon) return FALSE;
    // A size of zero or less falls back to the icon's own size.
    if (cx <= 0) cx = icon->width;
    if (cy <= 0) cy = icon->height;
    if (flicker) {
        RECT r{x, y, x + cx, y + cy};
        // The flicker brush first fills the whole icon rectangle through FillRect, using logical
        // coordinates, and FillRect adds its own record.
        FillRect(hdc, &r, flicker);
    }
    RECT d = Logical(*dc, RECT{x, y, x + cx, y + cy});
    RecordShape(DrawKind::Blit, *dc, "DrawIconEx", d, 0, SRCCOPY);
    // Without DI_IMAGE or DI_MASK, only the record and any flicker fill take place.
    if (!(flags & DI_IMAGE) && !(flags & DI_MASK)) return TRUE;
    if (dc->type == DcType::Printer) {
        PrintIcon(*dc, *icon, d);
        return TRUE;
    }
    DrawScope scope(*dc);
    if (!scope.ok()) return TRUE;
    Target& t = scope.t();
    // Pending drawing on the icon's surface is flushed before its pixels are read directly.
    cairo_surface_flush(icon->surface);
    const uint32_t* ipx = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(icon->surface));
    int istride = cairo_image_surface_get_stride(icon->surface) / 4;
    // maskOnly holds when DI_MASK is set without DI_IMAGE. Pixels with alpha of at least 128 then
    // become black, and the rest stay as they are.
    bool maskOnly = (flags & DI_NORMAL) == DI_MASK;
    RECT s = ToSurface(t, d);
    const PixelScale& scale = t.scale;
    std::vector<int> iconColumn;  // of each surface column of the part drawn
    for (const RECT& c : t.clip) {
        RECT r;
        if (!IntersectRect(&r, &s, &c)) continue;
        const RECT p = scale.Surface(r);
        iconColumn.resize(size_t(p.right - p.left));
        for (int px = p.left; px < p.right; ++px)
            iconColumn[size_t(px - p.left)] = int(int64_t(scale.DeviceOf(px) - s.left) * icon->width / cx);
        for (int py = p.top; py < p.bottom; ++py) {
            int sy = int(int64_t(scale.DeviceOf(py) - s.top) * icon->height / cy);
            uint32_t* row = t.Row(py);
            for (int px = p.left; px < p.right; ++px) {
                int sx = iconColumn[size_t(px - p.left)];
                uint32_t v = ipx[size_t(sy) * size_t(istride) + size_t(sx)];
                uint32_t alpha = v >> 24;
                if (maskOnly) {
                    if (alpha >= 128) row[px] = 0;
                    continue;
                }
                if (alpha == 0) continue;
                uint32_t dpx = row[px];
                uint32_t out = 0;
                for (int sh = 0; sh <= 16; sh += 8) {
                    uint32_t sc = (v >> sh) & 0xFF, dcl = (dpx >> sh) & 0xFF;
                    // Source channels are added unscaled, over the destination scaled by 255 -
                    // alpha, as premultiplied colour blends; each result is rounded and capped at
                    // 255. Example: alpha 128, icon channel 100 and destination 200 give 100 +
                    // (200·127 + 127)/255 = 200.
                    uint32_t o = sc + (dcl * (255 - alpha) + 127) / 255;
                    out |= std::min<uint32_t>(o, 255) << sh;
                }
                // On a mono target the blended colour is mapped again through MapColour.
                row[px] = t.mono ? MapColour(t, ToColour(out)) : out;
            }
        }
        MarkDirty(t, r.left, r.top, r.right, r.bottom);
    }
    return TRUE;
}
