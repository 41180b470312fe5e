// Pixel work on a target: spans and pixels through the clip, with binary and
// ternary raster operations applied to the surface's own pixels.
#include <algorithm>

#include "platform/gdi/raster.h"

namespace gdi::detail {

// The pen pixel p and the destination d combine bitwise, so each colour channel is handled alike.
// Unknown codes act as a copy of the pen.
uint32_t Rop2(int rop2, uint32_t p, uint32_t d) {
    uint32_t r;
    switch (rop2) {
        case R2_BLACK: r = 0; break;
        case R2_NOTMERGEPEN: r = ~(p | d); break;
        case R2_MASKNOTPEN: r = ~p & d; break;
        case R2_NOTCOPYPEN: r = ~p; break;
        case R2_MASKPENNOT: r = p & ~d; break;
        case R2_NOT: r = ~d; break;
        case R2_XORPEN: r = p ^ d; break;
        case R2_NOTMASKPEN: r = ~(p & d); break;
        case R2_MASKPEN: r = p & d; break;
        case R2_NOTXORPEN: r = ~(p ^ d); break;
        case R2_NOP: r = d; break;
        case R2_MERGENOTPEN: r = ~p | d; break;
        case R2_MERGEPENNOT: r = p | ~d; break;
        case R2_MERGEPEN: r = p | d; break;
        case R2_WHITE: r = 0xFFFFFF; break;
        default: r = p; break;
    }
    // The mask drops the high byte that ~ sets: R2_NOT on 0x00FF0000 gives 0xFF00FFFF, which is
    // stored as 0x0000FFFF.
    return r & 0xFFFFFF;
}

// The operation's third byte is its truth table, indexed by pattern (bit 2),
// source (bit 1) and destination (bit 0).
uint32_t Rop3(DWORD rop, uint32_t p, uint32_t s, uint32_t d) {
    // Common codes are answered directly; any other code falls through to the general table below.
    switch (rop) {
        case SRCCOPY: return s & 0xFFFFFF;
        case SRCAND: return s & d & 0xFFFFFF;
        case SRCPAINT: return (s | d) & 0xFFFFFF;
        case SRCINVERT: return (s ^ d) & 0xFFFFFF;
        case NOTSRCCOPY: return ~s & 0xFFFFFF;
        case MERGECOPY: return p & s & 0xFFFFFF;
        case PATCOPY: return p & 0xFFFFFF;
        case PATINVERT: return (p ^ d) & 0xFFFFFF;
        case DSTINVERT: return ~d & 0xFFFFFF;
        case BLACKNESS: return 0;
        case WHITENESS: return 0xFFFFFF;
        default: break;
    }
    // Each set bit i adds the minterm of the three inputs for i. For example, a table of 0xF0 sets
    // i=4..7, all with the pattern bit, and their union is just p.
    uint32_t table = (rop >> 16) & 0xFF, r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((table >> i) & 1)) continue;
        uint32_t term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        r |= term;
    }
    return r & 0xFFFFFF;
}

uint32_t MapColour(const Target& t, COLORREF c) {
    uint32_t p = ToPixel(c & 0xFFFFFF);
    if (!t.mono) return p;
    int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    // Mono targets threshold the channel sum: (200,100,90) sums to 390 >= 384 and becomes white,
    // while (128,128,127) sums to 383 and becomes black.
    return (r + g + b) >= 3 * 128 ? 0xFFFFFF : 0;
}

uint32_t Ink::At(int x, int y) const {
    if (!pattern) return colour;
    // The tile repeats from the brush origin. Since C++ % keeps the dividend's sign, negatives are
    // moved into range: -3 with pw=8 becomes 5.
    int px = (x - orgX) % brush->pw, py = (y - orgY) % brush->ph;
    if (px < 0) px += brush->pw;
    if (py < 0) py += brush->ph;
    uint32_t v = brush->pattern[size_t(py) * size_t(brush->pw) + size_t(px)];
    // In mono patterns a nonzero cell takes the background colour and a zero cell the text colour.
    if (brush->patternMono) return v ? bg : fg;
    return v;
}

Ink BrushInk(Target& t, const Dc& dc, const Brush& brush, int rop2) {
    Ink ink;
    ink.rop2 = rop2;
    // A BS_PATTERN brush with no pattern data falls back to its solid colour.
    if (brush.style == BS_PATTERN && !brush.pattern.empty()) {
        ink.pattern = true;
        ink.brush = &brush;
        ink.fg = MapColour(t, dc.st.text);
        ink.bg = MapColour(t, dc.st.bk);
        // The origin is moved into surface coordinates so At's offsets match the x and y given by
        // Span.
        ink.orgX = dc.st.brushOrg.x + t.ox;
        ink.orgY = dc.st.brushOrg.y + t.oy;
    } else {
        ink.colour = MapColour(t, brush.colour);
    }
    return ink;
}

void MarkDirty(Target& t, int x0, int y0, int x1, int y1) {
    RECT r{x0, y0, x1, y1};
    UnionRect(&t.dirty, &t.dirty, &r);
}

namespace {

// One device row's pixels [a, b) of a scaled target: each device pixel's
// block takes the ink's colour for that pixel.
void ScaledSpan(Target& t, int y, int a, int b, const Ink& ink) {
    // Device pixel x covers surface memory columns [Edge(x), Edge(x+1)), and rows work the same
    // way.
    const int x0 = t.scale.Edge(a), x1 = t.scale.Edge(b);
    for (int py = t.scale.Edge(y), end = t.scale.Edge(y + 1); py < end; ++py) {
        uint32_t* row = t.Row(py);
        if (!ink.pattern && ink.rop2 == R2_COPYPEN) {
            std::fill(row + x0, row + x1, ink.colour);
        } else if (!ink.pattern) {
            for (int x = x0; x < x1; ++x) row[x] = Rop2(ink.rop2, ink.colour, row[x] & 0xFFFFFF);
        } else {
            // A pattern is looked up once per device pixel and repeated over that pixel's block,
            // so its cells follow device pixels and not the scaled memory.
            for (int x = a; x < b; ++x) {
                const uint32_t p = ink.At(x, y);
                for (int q = t.scale.Edge(x), qe = t.scale.Edge(x + 1); q < qe; ++q)
                    row[q] = Rop2(ink.rop2, p, row[q] & 0xFFFFFF);
            }
        }
    }
}

}  // namespace

void Span(Target& t, int y, int x0, int x1, const Ink& ink) {
    // Clip rectangles are disjoint, so each pixel is written at most once; an XOR applied twice
    // would cancel itself out.
    if (x1 <= x0 || y < t.clipBox.top || y >= t.clipBox.bottom) return;
    for (const RECT& c : t.clip) {
        if (y < c.top || y >= c.bottom) continue;
        int a = std::max(x0, int(c.left)), b = std::min(x1, int(c.right));
        if (a >= b) continue;
        if (!t.scale.One()) {
            ScaledSpan(t, y, a, b, ink);
            // Dirty is kept in device-sized surface coordinates, not in the scaled memory.
            MarkDirty(t, a, y, b, y + 1);
            continue;
        }
        uint32_t* row = t.px + size_t(y) * size_t(t.stride);
        // A solid copy fills the row directly and skips Rop2 for each pixel.
        if (!ink.pattern && ink.rop2 == R2_COPYPEN) {
            std::fill(row + a, row + b, ink.colour);
        } else if (!ink.pattern) {
            for (int x = a; x < b; ++x) row[x] = Rop2(ink.rop2, ink.colour, row[x] & 0xFFFFFF);
        } else {
            for (int x = a; x < b; ++x) row[x] = Rop2(ink.rop2, ink.At(x, y), row[x] & 0xFFFFFF);
        }
        MarkDirty(t, a, y, b, y + 1);
    }
}

void Plot(Target& t, int x, int y, const Ink& ink) {
    // The clip box rejects a point outside every rectangle at once; being disjoint, at most one
    // rectangle can hold it.
    if (x < t.clipBox.left || x >= t.clipBox.right || y < t.clipBox.top || y >= t.clipBox.bottom) return;
    for (const RECT& c : t.clip) {
        if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
            if (!t.scale.One()) {
                ScaledSpan(t, y, x, x + 1, ink);
            } else {
                uint32_t& d = t.px[size_t(y) * size_t(t.stride) + size_t(x)];
                d = Rop2(ink.rop2, ink.At(x, y), d & 0xFFFFFF);
            }
            MarkDirty(t, x, y, x + 1, y + 1);
            return;
        }
    }
}

}  // namespace gdi::detail
