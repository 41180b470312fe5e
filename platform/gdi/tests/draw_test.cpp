/*
 * Checks the GDI layer by drawing on Canvas memory DCs and reading the pixels straight from their
 * bitmaps, so each test pins down one rule. The rules covered are which edge pixels shapes and
 * lines cover, raster operations, clipping and saved DC state, coordinate origins, pens, brushes
 * and polygon fill modes. Further tests cover blits between DCs and DIB sections of every depth,
 * PNG files and resources, icons, stock objects, surface DCs over a shared framebuffer, and the
 * draw recorder. Where the exact colour is not the point, expected values are read back through
 * the same layer, such as a DIB's own pixels through its DC.
 */
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <set>
#include <span>
#include <vector>

#include "canvas.h"
#include "platform/kernel/testing.h"

using gdi::testing::DrawKind;

// Each case checks IntersectRect's answer, the rectangle it writes (all zeros when the two do not
// meet), and UnionRect, which skips an empty operand.
TEST(Geometry, RectangleHelpers) {
    struct Case {
        RECT a, b;
        bool intersects;
        RECT inter, uni;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, true, {5, 5, 10, 10}, {0, 0, 15, 15}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false, {0, 0, 0, 0}, {0, 0, 20, 10}},  // touching edges do not meet
        {{0, 0, 10, 10}, {0, 0, 0, 0}, false, {0, 0, 0, 0}, {0, 0, 10, 10}},     // empty is ignored by union
        {{2, 2, 4, 4}, {0, 0, 10, 10}, true, {2, 2, 4, 4}, {0, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        RECT r;
        // r is written even when the answer is false; the table expects {0,0,0,0} then.
        EXPECT_EQ(IntersectRect(&r, &c.a, &c.b) != 0, c.intersects);
        EXPECT_EQ(r, c.inter);
        UnionRect(&r, &c.a, &c.b);
        EXPECT_EQ(r, c.uni);
    }
    RECT r;
    SetRect(&r, 1, 2, 3, 4);
    OffsetRect(&r, 10, 20);
    EXPECT_EQ(r, (RECT{11, 22, 13, 24}));
    // InflateRect grows each side by the amounts given: {11,22,13,24} by (1,2) becomes
    // {10,20,14,26}.
    InflateRect(&r, 1, 2);
    EXPECT_EQ(r, (RECT{10, 20, 14, 26}));
    EXPECT_TRUE(PtInRect(&r, POINT{10, 20}));
    // (14,20) lies on the right edge, which PtInRect leaves out just as fills leave out the right
    // column.
    EXPECT_FALSE(PtInRect(&r, POINT{14, 20}));  // right edge excluded
    EXPECT_FALSE(IsRectEmpty(&r));
    SetRectEmpty(&r);
    EXPECT_TRUE(IsRectEmpty(&r));
    RECT c;
    CopyRect(&c, &r);
    EXPECT_TRUE(EqualRect(&c, &r));
}

// {0,0,10,10} paints columns and rows 0 to 9, 10 x 10 = 100 pixels.
TEST(PixelRules, FillRectCoversLeftTopButNotRightBottom) {
    Canvas cv;
    RECT r{0, 0, 10, 10};
    FillRect(cv.dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(cv.InkBox(), (RECT{0, 0, 10, 10}));
    EXPECT_EQ(cv.Count(kBlack), 100);
}

// With the default one-pixel black pen the outline takes the outermost ring of the box, right and
// bottom edges included inside it at column and row 9.
TEST(PixelRules, RectangleOutlinesWithOnePixelPen) {
    Canvas cv;
    HBRUSH red = CreateSolidBrush(kRed);
    HGDIOBJ old = SelectObject(cv.dc(), red);
    Rectangle(cv.dc(), 0, 0, 10, 10);
    SelectObject(cv.dc(), old);
    DeleteObject(red);
    EXPECT_EQ(cv.InkBox(), (RECT{0, 0, 10, 10}));
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(cv.At(i, 0), kBlack);
        EXPECT_EQ(cv.At(i, 9), kBlack);
        EXPECT_EQ(cv.At(0, i), kBlack);
        EXPECT_EQ(cv.At(9, i), kBlack);
    }
    EXPECT_EQ(cv.Count(kRed), 64);  // 1..8 inside
}

// Without a pen the brush alone draws, ending one pixel short on the right and bottom: ink
// {0,0,9,9}.
TEST(PixelRules, NullPenRectangleIsOnePixelSmaller) {
    Canvas cv;
    SelectObject(cv.dc(), GetStockObject(NULL_PEN));
    SelectObject(cv.dc(), GetStockObject(BLACK_BRUSH));
    Rectangle(cv.dc(), 0, 0, 10, 10);
    EXPECT_EQ(cv.InkBox(), (RECT{0, 0, 9, 9}));
}

// The line paints x 0..9; the end point (10,0) stays white but becomes the current position.
TEST(PixelRules, LineToLeavesOutItsEndPoint) {
    Canvas cv;
    MoveToEx(cv.dc(), 0, 0, nullptr);
    LineTo(cv.dc(), 10, 0);
    EXPECT_EQ(cv.InkBox(), (RECT{0, 0, 10, 1}));
    POINT p;
    GetCurrentPositionEx(cv.dc(), &p);
    EXPECT_EQ(p.x, 10);
    // Vertical and backwards too.
    cv.Clear(kWhite);
    // Upwards from y 20 to 10 paints rows 20 down to 11: the start is drawn and the end left out,
    // giving {5,11,6,21}.
    MoveToEx(cv.dc(), 5, 20, nullptr);
    LineTo(cv.dc(), 5, 10);
    EXPECT_EQ(cv.InkBox(), (RECT{5, 11, 6, 21}));
}

// At 45 degrees each step moves one pixel on both axes, so (0,0) to (10,10) paints (0,0)..(9,9),
// ten pixels.
TEST(PixelRules, DiagonalLineIsOnePixelPerStep) {
    Canvas cv;
    MoveToEx(cv.dc(), 0, 0, nullptr);
    LineTo(cv.dc(), 10, 10);
    EXPECT_EQ(cv.Count(kBlack), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(cv.At(i, i), kBlack);
}

// Blue fill and red outline on white: finding exactly these three colours means no edge pixel was
// blended.
TEST(PixelRules, ShapesAreNotAntialiased) {
    Canvas cv;
    HBRUSH blue = CreateSolidBrush(kBlue);
    HPEN red = CreatePen(PS_SOLID, 1, kRed);
    SelectObject(cv.dc(), blue);
    SelectObject(cv.dc(), red);
    Ellipse(cv.dc(), 3, 4, 50, 37);
    RoundRect(cv.dc(), 10, 40, 60, 62, 12, 12);
    POINT tri[] = {{2, 60}, {30, 45}, {20, 63}};
    Polygon(cv.dc(), tri, 3);
    // Stock objects go back in before blue and red are deleted.
    SelectObject(cv.dc(), GetStockObject(BLACK_PEN));
    SelectObject(cv.dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(blue);
    DeleteObject(red);
    std::set<COLORREF> colours;
    for (COLORREF c : cv.Pixels()) colours.insert(c);
    EXPECT_EQ(colours, (std::set<COLORREF>{kWhite, kRed, kBlue}));
    // The ellipse keeps within its bounding box, right and bottom excluded.
    Canvas e;
    // Drawn with the fresh canvas's default black pen and white brush.
    Ellipse(e.dc(), 3, 4, 50, 37);
    EXPECT_EQ(e.InkBox(), (RECT{3, 4, 50, 37}));
}

// With NULL_BRUSH only the outline is drawn; (0,15) and (39,15) are the outermost columns of the
// 40-wide box on its middle row, and (20,15) is the centre.
TEST(PixelRules, EllipseOutlineIsClosed) {
    Canvas cv;
    SelectObject(cv.dc(), GetStockObject(NULL_BRUSH));
    Ellipse(cv.dc(), 0, 0, 40, 30);
    // Every row of the ellipse has its outline pixels and nothing in between
    // on the middle row.
    for (int y = 0; y < 30; ++y) {
        int n = 0;
        for (int x = 0; x < 40; ++x) n += cv.At(x, y) == kBlack;
        EXPECT_GE(n, 1) << y;
    }
    EXPECT_EQ(cv.At(20, 15), kWhite);
    EXPECT_EQ(cv.At(0, 15), kBlack);
    EXPECT_EQ(cv.At(39, 15), kBlack);
}

TEST(Rops, DstInvertTwiceRestores) {
    Canvas cv;
    // Coloured dots at (i, i/2) on every third column give each channel something to invert; (5,5)
    // itself stays white.
    for (int i = 0; i < 64; i += 3) SetPixel(cv.dc(), i, i / 2, RGB(i * 3, 100, 255 - i));
    auto before = cv.Pixels();
    // Inverts every channel over the 40 x 30 box from (5,5): white there turns black, and a second
    // inversion must give back every earlier pixel, dots included.
    PatBlt(cv.dc(), 5, 5, 40, 30, DSTINVERT);
    EXPECT_EQ(cv.At(5, 5), kBlack);
    EXPECT_NE(cv.Pixels(), before);
    PatBlt(cv.dc(), 5, 5, 40, 30, DSTINVERT);
    EXPECT_EQ(cv.Pixels(), before);
    RECT all{0, 0, 64, 64};
    // InvertRect over the whole canvas is its own inverse too.
    InvertRect(cv.dc(), &all);
    InvertRect(cv.dc(), &all);
    EXPECT_EQ(cv.Pixels(), before);
}

TEST(Rops, XorPenLineTwiceRestores) {
    Canvas cv;
    // Green on the left half and white on the right, so each mix is checked over two backgrounds.
    RECT half{0, 0, 32, 64};
    HBRUSH b = CreateSolidBrush(RGB(10, 200, 30));
    FillRect(cv.dc(), &half, b);
    DeleteObject(b);
    auto before = cv.Pixels();
    HPEN grey = CreatePen(PS_SOLID, 1, RGB(127, 127, 127));
    SelectObject(cv.dc(), grey);
    // Each of these mix modes is its own inverse, so drawing the same line and rectangle twice
    // must give back the picture; the first pass must change something, or the final check would
    // pass with nothing drawn.
    for (int mode : {R2_XORPEN, R2_NOTXORPEN, R2_NOT}) {
        SetROP2(cv.dc(), mode);
        for (int pass = 0; pass < 2; ++pass) {
            MoveToEx(cv.dc(), 2, 3, nullptr);
            LineTo(cv.dc(), 60, 50);
            Rectangle(cv.dc(), 10, 10, 50, 40);  // the rubber band
            if (pass == 0) {
                EXPECT_NE(cv.Pixels(), before) << mode;
            }
        }
        EXPECT_EQ(cv.Pixels(), before) << mode;
    }
    // Copy mode and the stock pen go back before grey is deleted.
    SetROP2(cv.dc(), R2_COPYPEN);
    SelectObject(cv.dc(), GetStockObject(BLACK_PEN));
    DeleteObject(grey);
}

TEST(Rops, FocusRectTwiceRestores) {
    Canvas cv;
    auto before = cv.Pixels();
    RECT r{4, 4, 30, 20};
    // An ink box equal to r means the focus outline reaches columns 4 and 29 and rows 4 and 19; a
    // second call inverts it back.
    DrawFocusRect(cv.dc(), &r);
    EXPECT_NE(cv.Pixels(), before);
    EXPECT_EQ(cv.InkBox(), r);
    DrawFocusRect(cv.dc(), &r);
    EXPECT_EQ(cv.Pixels(), before);
}

TEST(Rops, PatBltOperations) {
    Canvas cv;
    HBRUSH b = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    SelectObject(cv.dc(), b);
    // PATCOPY paints the selected brush's colour.
    PatBlt(cv.dc(), 0, 0, 4, 4, PATCOPY);
    EXPECT_EQ(cv.At(3, 3), RGB(0x12, 0x34, 0x56));
    // PATINVERT XORs the brush with what is there; the same colour twice gives 0, black.
    PatBlt(cv.dc(), 0, 0, 4, 4, PATINVERT);
    EXPECT_EQ(cv.At(0, 0), kBlack);
    // WHITENESS and BLACKNESS ignore the brush: (1,1) ends white, (3,3) black.
    PatBlt(cv.dc(), 0, 0, 2, 2, WHITENESS);
    PatBlt(cv.dc(), 2, 2, 2, 2, BLACKNESS);
    EXPECT_EQ(cv.At(1, 1), kWhite);
    EXPECT_EQ(cv.At(3, 3), kBlack);
    // Negative sizes extend to the left and up.
    PatBlt(cv.dc(), 20, 20, -5, -5, BLACKNESS);
    // Width and height -5 from (20,20) cover x and y 15..19; with the ink left in the 4 x 4
    // corner, the box spans {0,0,20,20}.
    EXPECT_EQ(cv.InkBox(), (RECT{0, 0, 20, 20}));
    EXPECT_EQ(cv.At(15, 15), kBlack);
    SelectObject(cv.dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(b);
}

TEST(Clipping, ExcludeProtectsIntersectLimitsSaveRestoresBoth) {
    Canvas cv;
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RECT all{0, 0, 64, 64};
    // Restoring to this first level later puts back the state before any clipping.
    int saved = SaveDC(cv.dc());
    EXPECT_EQ(saved, 1);
    // A hole makes the clip more than one rectangle, hence COMPLEXREGION; the 10 x 10 hole keeps
    // 100 white pixels, with (10,10) and (19,19) inside it and (20,20) outside.
    EXPECT_EQ(ExcludeClipRect(cv.dc(), 10, 10, 20, 20), COMPLEXREGION);
    FillRect(cv.dc(), &all, black);
    EXPECT_EQ(cv.Count(kWhite), 100);
    EXPECT_EQ(cv.At(10, 10), kWhite);
    EXPECT_EQ(cv.At(19, 19), kWhite);
    EXPECT_EQ(cv.At(20, 20), kBlack);

    cv.Clear(kWhite);
    SaveDC(cv.dc());
    // The new rectangle does not touch the hole, so the clip is the single rectangle
    // {30,30,40,35}.
    EXPECT_EQ(IntersectClipRect(cv.dc(), 30, 30, 40, 35), SIMPLEREGION);
    RECT box;
    GetClipBox(cv.dc(), &box);
    EXPECT_EQ(box, (RECT{30, 30, 40, 35}));
    FillRect(cv.dc(), &all, black);
    EXPECT_EQ(cv.InkBox(), (RECT{30, 30, 40, 35}));

    cv.Clear(kWhite);  // clipped too: only the small rectangle turns white
    // -1 restores the latest save, level 2, dropping the intersection but keeping the exclusion.
    RestoreDC(cv.dc(), -1);
    FillRect(cv.dc(), &all, black);
    EXPECT_EQ(cv.Count(kWhite), 100);  // back to the exclusion alone

    // Level 1 removes the exclusion too and empties the stack of saved states.
    RestoreDC(cv.dc(), saved);
    cv.Clear(kWhite);
    EXPECT_EQ(cv.Count(kWhite), 64 * 64);
    GetClipBox(cv.dc(), &box);
    EXPECT_EQ(box, all);
    EXPECT_FALSE(RestoreDC(cv.dc(), -1));  // nothing saved any more
}

TEST(Clipping, RegionsCombineAndClip) {
    // a covers 0..10 and b 5..20 in both directions.
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    RECT rb{5, 5, 20, 20};
    HRGN b = CreateRectRgnIndirect(&rb);
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    // AND leaves the overlap {5,5,10,10}, one rectangle.
    EXPECT_EQ(CombineRgn(out, a, b, RGN_AND), SIMPLEREGION);
    RECT box;
    GetRgnBox(out, &box);
    EXPECT_EQ(box, (RECT{5, 5, 10, 10}));
    // OR is an L shape of two squares; (15,2), right of a and above b, is outside it.
    EXPECT_EQ(CombineRgn(out, a, b, RGN_OR), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(out, 15, 15));
    EXPECT_FALSE(PtInRegion(out, 15, 2));
    // DIFF removes the overlap from a; (7,7) lies in both, so it is out.
    EXPECT_EQ(CombineRgn(out, a, b, RGN_DIFF), COMPLEXREGION);
    EXPECT_FALSE(PtInRegion(out, 7, 7));
    // XOR drops the overlap (7,7) and keeps what only b holds, such as (12,12).
    EXPECT_EQ(CombineRgn(out, a, b, RGN_XOR), COMPLEXREGION);
    EXPECT_FALSE(PtInRegion(out, 7, 7));
    EXPECT_TRUE(PtInRegion(out, 12, 12));

    Canvas cv;
    // A rectangular region gives SIMPLEREGION, and the fill below lands only inside a.
    EXPECT_EQ(SelectClipRgn(cv.dc(), a), SIMPLEREGION);
    DeleteObject(a);  // the DC keeps its own copy
    RECT all{0, 0, 64, 64};
    FillRect(cv.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(cv.InkBox(), (RECT{0, 0, 10, 10}));
    // A null region removes the clip, so the clip box is the whole canvas again.
    SelectClipRgn(cv.dc(), nullptr);
    GetClipBox(cv.dc(), &box);
    EXPECT_EQ(box, all);
    DeleteObject(b);
    DeleteObject(out);
}

TEST(Coordinates, ViewportOriginMovesDrawingAndClip) {
    Canvas cv;
    // Logical (0,0) now lands on device (10,20): the fill shows at {10,20,15,25}, GetPixel takes
    // logical coordinates, and the clip box is the canvas in logical units, {0-10, 0-20, 64-10,
    // 64-20}.
    SetViewportOrgEx(cv.dc(), 10, 20, nullptr);
    RECT r{0, 0, 5, 5};
    FillRect(cv.dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(cv.InkBox(), (RECT{10, 20, 15, 25}));
    EXPECT_EQ(GetPixel(cv.dc(), 0, 0), kBlack);
    RECT box;
    GetClipBox(cv.dc(), &box);
    EXPECT_EQ(box, (RECT{-10, -20, 54, 44}));
}

TEST(Brushes, PatternBrushTilesFromTheBrushOrigin) {
    Canvas cv;
    // A 2 x 2 checkerboard, mono: 0 bits take the text colour, 1 bits the background.
    const uint8_t bits[] = {0x40, 0, 0x80, 0};
    // Each 1-bit row here takes two bytes: the top two bits of 0x40 are 01 for row 0, those of
    // 0x80 are 10 for row 1.
    HBITMAP pat = CreateBitmap(2, 2, 1, 1, bits);
    HBRUSH br = CreatePatternBrush(pat);
    DeleteObject(pat);  // the brush keeps a copy
    SetTextColor(cv.dc(), kRed);
    SetBkColor(cv.dc(), kBlue);
    RECT r{0, 0, 4, 4};
    FillRect(cv.dc(), &r, br);
    // From origin (0,0) pixel (x,y) takes pattern pixel (x mod 2, y mod 2): (0,0) is a 0 bit, red;
    // (1,0) a 1 bit, blue; (2,0) repeats (0,0).
    EXPECT_EQ(cv.At(0, 0), kRed);
    EXPECT_EQ(cv.At(1, 0), kBlue);
    EXPECT_EQ(cv.At(0, 1), kBlue);
    EXPECT_EQ(cv.At(1, 1), kRed);
    EXPECT_EQ(cv.At(2, 0), kRed);
    // Moving the brush origin to x 1 shifts the tiles, so (10,0) takes pattern column (10 - 1) mod
    // 2 = 1, blue.
    SetBrushOrgEx(cv.dc(), 1, 0, nullptr);
    RECT r2{10, 0, 12, 1};
    FillRect(cv.dc(), &r2, br);
    EXPECT_EQ(cv.At(10, 0), kBlue);
    DeleteObject(br);
}

TEST(Pens, DashedAndDottedAndWide) {
    Canvas cv;
    HPEN dash = CreatePen(PS_DASH, 1, kBlack);
    SelectObject(cv.dc(), dash);
    // TRANSPARENT leaves the gaps of styled lines as they were, white here, so only dashes count.
    SetBkMode(cv.dc(), TRANSPARENT);
    MoveToEx(cv.dc(), 0, 0, nullptr);
    LineTo(cv.dc(), 60, 0);
    int on = 0;
    for (int x = 0; x < 60; ++x) on += cv.At(x, 0) == kBlack;
    // Over 60 pixels a dashed line has both drawn and skipped pixels, more drawn than skipped.
    EXPECT_GT(on, 30);
    EXPECT_LT(on, 60);
    HPEN dot = CreatePen(PS_DOT, 1, kBlack);
    SelectObject(cv.dc(), dot);
    MoveToEx(cv.dc(), 0, 5, nullptr);
    LineTo(cv.dc(), 60, 5);
    on = 0;
    for (int x = 0; x < 60; ++x) on += cv.At(x, 5) == kBlack;
    // Dots alternate pixel by pixel: 30 of 60.
    EXPECT_EQ(on, 30);
    HPEN wide = CreatePen(PS_SOLID, 3, kRed);
    SelectObject(cv.dc(), wide);
    MoveToEx(cv.dc(), 10, 20, nullptr);
    LineTo(cv.dc(), 30, 20);
    // A 3-wide pen is centred on y 20, covering rows 19 to 21 but not 22.
    EXPECT_EQ(cv.At(15, 19), kRed);
    EXPECT_EQ(cv.At(15, 21), kRed);
    EXPECT_EQ(cv.At(15, 22), kWhite);
    SelectObject(cv.dc(), GetStockObject(BLACK_PEN));
    DeleteObject(dash);
    DeleteObject(dot);
    DeleteObject(wide);
}

TEST(Polygons, FillModes) {
    // A five-pointed star: its centre is inside only with the winding rule.
    POINT star[5];
    // Corners at -90 degrees plus i times 144 degrees on radius 28 around (32,32); joined in order
    // they draw a pentagram whose middle pentagon the outline winds around twice.
    for (int i = 0; i < 5; ++i) {
        double a = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
        star[i] = POINT{LONG(32 + 28 * std::cos(a)), LONG(32 + 28 * std::sin(a))};
    }
    Canvas cv;
    SelectObject(cv.dc(), GetStockObject(NULL_PEN));
    SelectObject(cv.dc(), GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(GetPolyFillMode(cv.dc()), ALTERNATE);
    Polygon(cv.dc(), star, 5);
    // ALTERNATE, the default, leaves the twice-wound centre empty while (32,10) in the top point
    // is filled; WINDING fills the centre too.
    EXPECT_EQ(cv.At(32, 32), kWhite);
    EXPECT_EQ(cv.At(32, 10), kBlack);
    SetPolyFillMode(cv.dc(), WINDING);
    Polygon(cv.dc(), star, 5);
    EXPECT_EQ(cv.At(32, 32), kBlack);
    // A rectangle as a polygon fills the same pixels as FillRect.
    Canvas r;
    SelectObject(r.dc(), GetStockObject(NULL_PEN));
    SelectObject(r.dc(), GetStockObject(BLACK_BRUSH));
    POINT box[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // With no pen, a polygon on FillRect's corners covers the same 100 pixels, right and bottom
    // excluded.
    Polygon(r.dc(), box, 4);
    EXPECT_EQ(r.InkBox(), (RECT{0, 0, 10, 10}));
    EXPECT_EQ(r.Count(kBlack), 100);
}

TEST(Polygons, TheFillMeetsTheOutline) {
    // Arrows drawn as a pen and brush of one colour: every row of each is one
    // solid run, whichever way it points and however steep its sides.
    const std::vector<std::vector<POINT>> arrows = {
        {{10, 10}, {18, 10}, {14, 14}},  // down, sides at 45 degrees
        {{10, 14}, {14, 10}, {18, 14}},  // up
        {{10, 10}, {16, 13}, {10, 16}},  // right, shallow sides
        {{16, 10}, {10, 13}, {16, 16}},  // left
        {{10, 10}, {30, 10}, {20, 30}},  // down, steep sides
    };
    for (const auto& arrow : arrows) {
        Canvas cv;
        SelectObject(cv.dc(), GetStockObject(BLACK_PEN));
        SelectObject(cv.dc(), GetStockObject(BLACK_BRUSH));
        Polygon(cv.dc(), arrow.data(), int(arrow.size()));
        // A gap between fill and outline would split a row into two runs.
        for (int y = 0; y < 64; ++y) {
            int runs = 0;
            for (int x = 0; x < 64; ++x)
                if (cv.At(x, y) == kBlack && (x == 0 || cv.At(x - 1, y) != kBlack)) ++runs;
            EXPECT_LE(runs, 1) << "row " << y << " of the arrow at " << arrow[0].x << "," << arrow[0].y;
        }
    }
}

TEST(Blits, CopyStretchAndInvert) {
    // src is red, 16 x 16, with one blue pixel at its top-left.
    Canvas src(16, 16, kRed), dst;
    SetPixel(src.dc(), 0, 0, kBlue);
    BitBlt(dst.dc(), 10, 10, 16, 16, src.dc(), 0, 0, SRCCOPY);
    // A 16 x 16 copy to (10,10) covers {10,10,26,26}, with the blue pixel at (10,10).
    EXPECT_EQ(dst.InkBox(), (RECT{10, 10, 26, 26}));
    EXPECT_EQ(dst.At(10, 10), kBlue);
    EXPECT_EQ(dst.At(11, 10), kRed);
    // Doubled, each source pixel covers 2 x 2: blue at 30..31, red from 32; (61,61) comes from
    // source (15,15).
    StretchBlt(dst.dc(), 30, 30, 32, 32, src.dc(), 0, 0, 16, 16, SRCCOPY);
    EXPECT_EQ(dst.At(31, 31), kBlue);
    EXPECT_EQ(dst.At(32, 31), kRed);
    EXPECT_EQ(dst.At(61, 61), kRed);
    // NOTSRCCOPY writes inverted red, RGB(0,255,255).
    BitBlt(dst.dc(), 10, 10, 16, 16, src.dc(), 0, 0, NOTSRCCOPY);
    EXPECT_EQ(dst.At(11, 10), RGB(0, 255, 255));
    BitBlt(dst.dc(), 10, 10, 16, 16, src.dc(), 0, 0, SRCINVERT);  // ~s ^ s = white
    EXPECT_EQ(dst.At(11, 10), kWhite);
    BitBlt(dst.dc(), 0, 0, 4, 4, nullptr, 0, 0, DSTINVERT);  // no source needed
    EXPECT_EQ(dst.At(0, 0), kBlack);
    HBRUSH b = CreateSolidBrush(RGB(0, 255, 0));
    SelectObject(dst.dc(), b);
    // Green and red share no channel, so the AND gives black.
    BitBlt(dst.dc(), 40, 0, 4, 4, src.dc(), 0, 0, MERGECOPY);  // pattern AND source
    EXPECT_EQ(dst.At(41, 1), kBlack);
    SelectObject(dst.dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(b);
}

TEST(Blits, ScrollWithinOneDc) {
    Canvas cv;
    RECT r{0, 0, 10, 10};
    FillRect(cv.dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Source 0..20 and destination 5..25 overlap; the 10 x 10 black square must land at 5..15 and
    // stop there, so copying may not reread pixels it has already written.
    BitBlt(cv.dc(), 5, 5, 20, 20, cv.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(cv.InkBox(), (RECT{0, 0, 15, 15}));
    EXPECT_EQ(cv.At(14, 14), kBlack);
    EXPECT_EQ(cv.At(16, 16), kWhite);
}

TEST(Blits, MonochromeMaskWithSrcAndThenSrcPaint) {
    // The picture: a blue square on red, where red is to be transparent.
    Canvas pic(8, 8, kRed);
    RECT inner{2, 2, 6, 6};
    HBRUSH blue = CreateSolidBrush(kBlue);
    FillRect(pic.dc(), &inner, blue);
    DeleteObject(blue);
    // Mask: blit colour -> mono; pixels of the source's background colour become white.
    HDC maskDc = CreateCompatibleDC(nullptr);
    // One bit per pixel, checked below, so the blit into it turns colour into mono.
    HBITMAP mask = CreateBitmap(8, 8, 1, 1, nullptr);
    BITMAP bm;
    GetObjectW(mask, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    // Colour to mono: pixels of pic's background colour, red, become white and the rest black, so
    // (0,0) is white and (3,3) black.
    SetBkColor(pic.dc(), kRed);
    BitBlt(maskDc, 0, 0, 8, 8, pic.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(maskDc, 0, 0), kWhite);
    EXPECT_EQ(GetPixel(maskDc, 3, 3), kBlack);
    // Turn the picture's transparent pixels black: picture AND NOT mask.
    SetBkColor(pic.dc(), kWhite);
    SetTextColor(pic.dc(), kBlack);
    BitBlt(pic.dc(), 0, 0, 8, 8, maskDc, 0, 0, 0x00220326);  // DSna
    EXPECT_EQ(pic.At(0, 0), kBlack);
    EXPECT_EQ(pic.At(3, 3), kBlue);

    // The mask ANDed onto green keeps green where the picture is transparent and cuts a black hole
    // elsewhere; ORing the blacked-out picture in adds nothing over green and fills the hole with
    // blue.
    Canvas dst(16, 16, RGB(0, 255, 0));
    BitBlt(dst.dc(), 4, 4, 8, 8, maskDc, 0, 0, SRCAND);
    BitBlt(dst.dc(), 4, 4, 8, 8, pic.dc(), 0, 0, SRCPAINT);
    // (4,4) and (10,10) show picture pixels (0,0) and (6,6), transparent; (7,7) and (9,9) show
    // (3,3) and (5,5), inside the blue square 2..5.
    EXPECT_EQ(dst.At(4, 4), RGB(0, 255, 0));  // transparent: background shows
    EXPECT_EQ(dst.At(7, 7), kBlue);           // opaque: the picture
    EXPECT_EQ(dst.At(9, 9), kBlue);
    EXPECT_EQ(dst.At(10, 10), RGB(0, 255, 0));
    SelectObject(maskDc, oldMask);
    DeleteObject(mask);
    DeleteDC(maskDc);
}

TEST(Blits, TransparentImageSkipsTheKeyColour) {
    Canvas pic(4, 4, kRed);
    SetPixel(pic.dc(), 1, 1, kBlue);
    Canvas dst(16, 16);
    // Stretched from 4 x 4 to 8 x 8, the blue pixel (1,1) covers 2..3 each way; every red pixel is
    // skipped, so only that 2 x 2 shows.
    TransparentImage(dst.dc(), 0, 0, 8, 8, pic.dc(), 0, 0, 4, 4, kRed);
    EXPECT_EQ(dst.InkBox(), (RECT{2, 2, 4, 4}));
    EXPECT_EQ(dst.At(2, 2), kBlue);
    // A bitmap handle works as the source too.
    TransparentImage(dst.dc(), 8, 8, 4, 4, pic.bitmap(), 0, 0, 4, 4, kBlue);
    // With blue as the key the red pixels draw, and source (1,1), which lands on (9,9), is
    // skipped, leaving white.
    EXPECT_EQ(dst.At(8, 8), kRed);
    EXPECT_EQ(dst.At(9, 9), kWhite);
}

namespace {

// The header of a DIB section of w x h (h < 0: top-down) at bpp, BI_RGB.
BITMAPINFOHEADER DibHeader(int w, int h, int bpp) {
    // Value-initialised, so every field not set here stays 0.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = w;
    header.biHeight = h;
    header.biPlanes = 1;
    header.biBitCount = WORD(bpp);
    header.biCompression = BI_RGB;
    return header;
}

}  // namespace

TEST(Bitmaps, FourBitDibSectionReadsBackItsIndexes) {
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[16];
    } info{};
    // 16 pixels at 4 bits make 8 bytes a row, already a multiple of four, so bmWidthBytes is 8.
    info.h = DibHeader(16, 4, 4);  // bottom-up
    info.h.biXPelsPerMeter = info.h.biYPelsPerMeter = 3780;
    const BYTE pal[16][3] = {{0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
                             {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
                             {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
                             {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
    // RGBQUAD holds blue, green, red, reserved, so each entry is written in reverse order.
    for (int i = 0; i < 16; ++i) info.colours[i] = RGBQUAD{pal[i][2], pal[i][1], pal[i][0], 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(dib);
    ASSERT_TRUE(bits);
    DIBSECTION ds;
    ASSERT_EQ(GetObjectW(dib, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 4);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 8);
    HGDIOBJ old = SelectObject(dc, dib);
    // Drawing stores palette indexes in the bits (top row is the last row stored).
    for (int i = 0; i < 16; ++i) SetPixel(dc, i, 0, RGB(pal[i][0], pal[i][1], pal[i][2]));
    // Row 0 of a bottom-up DIB is stored last, at byte 3 * 8; in each byte the left pixel is the
    // high nibble.
    const uint8_t* b = static_cast<const uint8_t*>(bits);
    for (int i = 0; i < 16; ++i) {
        int idx = (i & 1) ? (b[3 * 8 + i / 2] & 0x0F) : (b[3 * 8 + i / 2] >> 4);
        EXPECT_EQ(idx, i);
    }
    // A colour that is not in the table takes the nearest entry.
    SetPixel(dc, 0, 1, RGB(250, 5, 5));
    // Row 1 is stored at byte 2 * 8; (250,5,5) is nearest entry 12, (255,0,0).
    EXPECT_EQ(b[2 * 8] >> 4, 12);
    // Writing through the bits shows in the next drawing call.
    uint8_t* w = static_cast<uint8_t*>(bits);
    w[0] = 0x9A;  // bottom row, first two pixels: indexes 9 and 10
    // Entries 9 and 10 are (0,0,255) and (0,255,0), shown at y 3 because the first stored row is
    // the bottom one.
    EXPECT_EQ(GetPixel(dc, 0, 3), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 1, 3), RGB(0, 255, 0));
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
}

TEST(Bitmaps, DibSectionsOfEveryDepthKeepColours) {
    for (int bpp : {1, 8, 16, 24, 32}) {
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD colours[256];
        } info{};
        // Negative height: 5 x 3, top-down.
        info.h = DibHeader(5, -3, bpp);  // top-down
        info.colours[0] = RGBQUAD{0, 0, 0, 0};
        info.colours[1] = RGBQUAD{255, 255, 255, 0};
        info.colours[2] = RGBQUAD{0, 0, 255, 0};
        void* bits = nullptr;
        HBITMAP dib =
            CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_TRUE(dib) << bpp;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, dib);
        SetPixel(dc, 4, 2, kWhite);
        EXPECT_EQ(GetPixel(dc, 4, 2), kWhite) << bpp;
        // A fresh DIB section must read black at (0,0) at every depth.
        EXPECT_EQ(GetPixel(dc, 0, 0), kBlack) << bpp;
        if (bpp >= 8) {
            SetPixel(dc, 1, 1, kRed);
            EXPECT_EQ(GetPixel(dc, 1, 1), kRed) << bpp;
        }
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(dib);
    }
    // Bad headers are refused.
    BITMAPINFO bad{};
    bad.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bad.bmiHeader.biWidth = 4;
    bad.bmiHeader.biHeight = 4;
    bad.bmiHeader.biBitCount = 7;
    // 7 is no DIB depth, and a negative width is refused; neither call gives a handle.
    EXPECT_EQ(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
    bad.bmiHeader.biBitCount = 32;
    bad.bmiHeader.biWidth = -4;
    EXPECT_EQ(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

// 16-bit pixels written through the bits widen each field to 8 bits by
// repeating its high bits, in the screen's 5-6-5 layout and in 5-5-5.
TEST(Bitmaps, SixteenBitDibSectionsWidenTheirFields) {
    struct Case {
        DWORD masks[3];  // all zero: the 5-5-5 layout of BI_RGB
        uint16_t word;
        COLORREF shown;
    };
    // Worked case: 0x8410 in 5-6-5 has red 10000, green 100000, blue 10000; repeating their high
    // bits gives 10000100 = 132, 10000010 = 130 and 132. In 5-5-5, 0x4210 has three fields of
    // 10000, each 132.
    const Case cases[] = {
        {{0xF800, 0x07E0, 0x001F}, 0xF800, RGB(255, 0, 0)},
        {{0xF800, 0x07E0, 0x001F}, 0x07E0, RGB(0, 255, 0)},
        {{0xF800, 0x07E0, 0x001F}, 0x001F, RGB(0, 0, 255)},
        {{0xF800, 0x07E0, 0x001F}, 0x8410, RGB(132, 130, 132)},
        {{0xF800, 0x07E0, 0x001F}, 0x0000, RGB(0, 0, 0)},
        {{0, 0, 0}, 0x7C00, RGB(255, 0, 0)},
        {{0, 0, 0}, 0x4210, RGB(132, 132, 132)},
        {{0, 0, 0}, 0x7FFF, RGB(255, 255, 255)},
    };
    for (const Case& c : cases) {
        struct {
            BITMAPINFOHEADER h;
            DWORD masks[3];
        } info{};
        info.h = DibHeader(3, -2, 16);
        // BI_BITFIELDS only when masks are given; they sit right after the header.
        if (c.masks[0]) info.h.biCompression = BI_BITFIELDS;
        std::copy(std::begin(c.masks), std::end(c.masks), info.masks);
        void* bits = nullptr;
        HBITMAP dib =
            CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_TRUE(dib);
        // Three 2-byte pixels round up to an 8-byte stride; the middle pixel of row 1 is bytes 10
        // and 11, low byte first.
        auto* b = static_cast<uint8_t*>(bits);
        // Second row (stride 8), middle pixel.
        b[8 + 2] = uint8_t(c.word);
        b[8 + 3] = uint8_t(c.word >> 8);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, dib);
        EXPECT_EQ(GetPixel(dc, 1, 1), c.shown) << std::hex << c.word;
        // Bits not written read black.
        EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(dib);
    }
}

// A blit from a DIB section shows what its bits hold, in every layout and
// both row orders: when nothing has drawn on it yet, after its bits were
// written again through the pointer, and after drawing on it. Each blit is
// checked against the DIB's own pixels read back through its DC.
TEST(Bitmaps, ABlitFromADibSectionShowsItsBitsAsTheyAreNow) {
    struct Layout {
        int bpp;
        DWORD compression;
        DWORD masks[3];
    };
    // Every paletted depth, 16 bits with 5-6-5 masks and with the 5-5-5 default, 24 bits, and 32
    // bits by default and with red in the low byte.
    const Layout layouts[] = {
        {1, BI_RGB, {}},  {4, BI_RGB, {}},  {8, BI_RGB, {}},  {16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}},
        {16, BI_RGB, {}}, {24, BI_RGB, {}}, {32, BI_RGB, {}}, {32, BI_BITFIELDS, {0x0000FF, 0x00FF00, 0xFF0000}},
    };
    constexpr int kW = 7, kH = 5;
    // A colour no blit writes, marking pixels each blit must leave alone.
    constexpr COLORREF kUntouched = RGB(1, 2, 3);
    // Where each checked destination pixel takes its source pixel: the
    // source shown twice as large, its first column off the destination's
    // edge; a part of it at half size; and a rectangle reaching past its
    // corner (the part past it stays).
    auto blitAll = [](HDC to, HDC from) {
        RECT all{0, 0, 40, 12};
        HBRUSH marker = CreateSolidBrush(kUntouched);
        FillRect(to, &all, marker);
        DeleteObject(marker);
        // The marker fill comes first, so any pixel outside the three blits must still hold it.
        StretchBlt(to, -2, 0, 2 * kW, 2 * kH, from, 0, 0, kW, kH, SRCCOPY);
        StretchBlt(to, 20, 0, 3, 2, from, 1, 1, 6, 4, SRCCOPY);
        BitBlt(to, 30, 0, 4, 4, from, 5, 3, SRCCOPY);
    };
    auto sourceOf = [](int x, int y) -> POINT {
        // First blit: destination x -2..11 at twice the size, so visible x 0..11 take source
        // ((x+2)/2, y/2), x 0 taking column 1. Second: 6 x 4 from (1,1) halved to 3 x 2, each
        // pixel taking every second source pixel. Third: only source columns 5..6 and rows 3..4
        // exist in the 7 x 5 DIB, so only 30..31 x 0..1 change.
        if (x < 2 * kW - 2 && y < 2 * kH) return {(x + 2) / 2, y / 2};
        if (x >= 20 && x < 23 && y < 2) return {1 + 2 * (x - 20), 1 + 2 * y};
        if (x >= 30 && x < 32 && y < 2) return {5 + x - 30, 3 + y};
        return {-1, -1};
    };
    for (const Layout& layout : layouts)
        for (int rows : {kH, -kH}) {
            struct {
                BITMAPINFOHEADER h;
                RGBQUAD colours[256];
            } info{};
            info.h = DibHeader(kW, rows, layout.bpp);
            info.h.biCompression = layout.compression;
            // The masks go in the slot after the header where BI_BITFIELDS reads them; paletted
            // depths overwrite that slot with their table.
            std::memcpy(info.colours, layout.masks, sizeof layout.masks);
            // Varied entries, so distinct indexes show distinct colours.
            if (layout.bpp <= 8)
                for (int i = 0; i < 256; ++i)
                    info.colours[i] = RGBQUAD{BYTE(i * 7), BYTE(255 - i), BYTE(i * 13 + 5), 0};
            void* bits = nullptr;
            HBITMAP dib =
                CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
            ASSERT_TRUE(dib && bits) << layout.bpp;
            DIBSECTION ds{};
            ASSERT_EQ(GetObjectW(dib, sizeof ds, &ds), int(sizeof ds));
            // bmWidthBytes includes row padding, so this covers every stored byte of every row.
            const size_t size = size_t(ds.dsBm.bmWidthBytes) * kH;
            // A byte pattern keyed to seed, so each pass changes the bits.
            auto writeBits = [&](int seed) {
                for (size_t i = 0; i < size; ++i) static_cast<uint8_t*>(bits)[i] = uint8_t(i * 37 + size_t(seed));
            };
            HDC dibDc = CreateCompatibleDC(nullptr);
            HGDIOBJ oldDib = SelectObject(dibDc, dib);
            Canvas dst(40, 12);
            auto check = [&](const char* when) {
                blitAll(dst.dc(), dibDc);
                for (int y = 0; y < 12; ++y)
                    for (int x = 0; x < 40; ++x) {
                        const POINT p = sourceOf(x, y);
                        // Expected colours come from the DIB's own DC, so blits are compared with
                        // read-back without decoding any layout.
                        const COLORREF want = p.x < 0 ? kUntouched : GetPixel(dibDc, p.x, p.y);
                        ASSERT_EQ(dst.At(x, y), want)
                            << when << ", " << layout.bpp << " bits, rows " << rows << ", at " << x << "," << y;
                    }
            };
            // Blitted after writing through the pointer with nothing drawn yet, after rewriting
            // (where showing the old bits would fail), and after a fill through the DC.
            writeBits(11);
            check("bits written");
            writeBits(90);
            check("bits written again");
            RECT part{2, 1, 5, 3};
            HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
            FillRect(dibDc, &part, brush);
            DeleteObject(brush);
            check("drawn on");
            SelectObject(dibDc, oldDib);
            DeleteDC(dibDc);
            DeleteObject(dib);
        }
}

// A blit whose source overlaps its destination on the same bitmap (a
// scroll) moves what was there before, not pixels it has just written.
TEST(Bitmaps, ABlitOntoItsOwnBitmapMovesThePixelsAsTheyWere) {
    // Every channel is 0 or 255, values a 16-bit pixel gives back unchanged, as the 0xF800 case
    // above shows.
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0), RGB(0, 255, 255)};
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(6, 2, 1, 16, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int x = 0; x < 5; ++x) SetPixel(dc, x, 0, colours[x]);
    // Destination 1..5 overlaps source 0..4; copying in place from already moved pixels would
    // smear colours[0] along the row, so each pixel x + 1 must hold colours[x].
    ASSERT_TRUE(BitBlt(dc, 1, 0, 5, 1, dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(dc, 0, 0), colours[0]);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(GetPixel(dc, x + 1, 0), colours[x]) << x;
    // Stretched onto the row below: each pixel twice, from the moved row.
    ASSERT_TRUE(StretchBlt(dc, 0, 1, 6, 1, dc, 1, 0, 3, 1, SRCCOPY));
    // Source (1,0)..(3,0) now holds colours 0..2; stretched to 6 wide, each covers two pixels,
    // colours[x / 2].
    for (int x = 0; x < 6; ++x) EXPECT_EQ(GetPixel(dc, x, 1), colours[x / 2]) << x;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// A bitmap compatible with a fresh memory DC has one bit per pixel, which is why Canvas asks the
// screen DC instead.
TEST(Bitmaps, MemoryDcStartsMonochrome) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(dc, 4, 4);
    BITMAP bm;
    GetObjectW(b, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteObject(b);
    DeleteDC(dc);
}

namespace {

// A path in a folder of this test process's own. Several builds run their
// tests at once on one machine: a file of a fixed name in the shared
// temporary folder is then written by one run while another reads it.
std::string OwnTempPath(const std::string& name) {
    // Made once per process: mkdtemp replaces the X's with a unique name and creates the folder;
    // if it fails, the shared TempDir is used.
    static const std::string dir = [] {
        std::string tmpl = ::testing::TempDir() + "gdi-XXXXXX";
        const char* made = ::mkdtemp(tmpl.data());
        return made ? std::string(made) + "/" : ::testing::TempDir();
    }();
    return dir + name;
}

}  // namespace

TEST(Bitmaps, PngRoundTrip) {
    Canvas cv(8, 6);
    // In an 8-wide picture (1,2) is argb index 2 * 8 + 1 = 17; opaque (10,20,30) is 0xFF0A141E.
    SetPixel(cv.dc(), 1, 2, RGB(10, 20, 30));
    std::string path = OwnTempPath("gdi_roundtrip.png");
    ASSERT_TRUE(gdi::WritePng(cv.dc(), path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    // A 64 KiB buffer, shrunk to the count fread returns.
    std::vector<uint8_t> bytes(1 << 16);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    gdi::Image im;
    ASSERT_TRUE(gdi::DecodePng(bytes, &im));
    EXPECT_EQ(im.width, 8);
    EXPECT_EQ(im.height, 6);
    EXPECT_EQ(im.argb[2 * 8 + 1], 0xFF0A141Eu);
    HBITMAP b = gdi::CreateBitmapFromPng(bytes);
    ASSERT_TRUE(b);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, b);
    EXPECT_EQ(GetPixel(dc, 1, 2), RGB(10, 20, 30));
    DeleteDC(dc);
    DeleteObject(b);
    // Garbage and truncated input are refused, not crashed on.
    std::vector<uint8_t> junk(bytes.begin(), bytes.begin() + 40);
    // The first 40 bytes start like the PNG but stop short; three bytes are no PNG at all.
    EXPECT_FALSE(gdi::DecodePng(junk, &im));
    EXPECT_FALSE(gdi::DecodePng(std::vector<uint8_t>{1, 2, 3}, &im));
    EXPECT_EQ(gdi::CreateIconFromPng(junk), nullptr);
}

TEST(Icons, DrawnWithTheirAlpha) {
    HICON icon = LoadIconW(nullptr, IDI_HAND);
    ASSERT_TRUE(icon);
    EXPECT_EQ(gdi::IconSize(icon).cx, 32);
    Canvas cv;
    // Drawn at its 32 x 32 size from (4,4), so (4,4) is the icon's own corner.
    EXPECT_TRUE(DrawIcon(cv.dc(), 4, 4, icon));
    EXPECT_EQ(cv.At(4, 4), kWhite);  // transparent corner
    EXPECT_EQ(cv.At(20, 20), RGB(0xD0, 0, 0));
    // Scaled to 16 x 16 from (40,40), the ink ends at x 56, and (57,57) lies outside.
    EXPECT_TRUE(DrawIconEx(cv.dc(), 40, 40, icon, 16, 16, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(cv.InkBox().right, 56);
    EXPECT_EQ(cv.At(48, 48), RGB(0xD0, 0, 0));
    EXPECT_EQ(cv.At(57, 57), kWhite);
}

TEST(Objects, StockSelectGetObjectAndDelete) {
    Canvas cv;
    HPEN pen = CreatePen(PS_SOLID, 2, kRed);
    HGDIOBJ old = SelectObject(cv.dc(), pen);
    // A new DC holds the stock black pen, which SelectObject hands back.
    EXPECT_EQ(old, GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(cv.dc(), OBJ_PEN), pen);
    LOGPEN lp;
    EXPECT_EQ(GetObjectW(pen, sizeof lp, &lp), int(sizeof lp));
    EXPECT_EQ(lp.lopnWidth.x, 2);
    EXPECT_EQ(lp.lopnColor, kRed);
    // Deleting a selected pen leaves the DC drawing with it safely.
    DeleteObject(pen);
    MoveToEx(cv.dc(), 0, 10, nullptr);
    LineTo(cv.dc(), 10, 10);
    EXPECT_EQ(cv.At(5, 10), kRed);
    // The DC kept the deleted pen, and selecting the old one back returns its handle.
    EXPECT_EQ(SelectObject(cv.dc(), old), pen);
    EXPECT_FALSE(DeleteObject(pen));                         // already gone
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));  // stock objects stay
    EXPECT_EQ(SelectObject(cv.dc(), GetStockObject(WHITE_BRUSH)), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetObjectType(cv.dc()), DWORD(OBJ_MEMDC));
    // An unknown handle is refused with null.
    EXPECT_EQ(SelectObject(cv.dc(), reinterpret_cast<HGDIOBJ>(0x1234)), nullptr);
    LOGFONTW lf;
    EXPECT_EQ(GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf), int(sizeof lf));
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"Tahoma");
    EXPECT_TRUE(GetStockObject(SYSTEM_FONT));
    EXPECT_TRUE(GetStockObject(NULL_BRUSH));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), kWhite);
    // The index flag is accepted and ignored for the colour; GetSysColorBrush returns one handle
    // for each index.
    EXPECT_EQ(GetSysColor(COLOR_WINDOW | SYS_COLOR_INDEX_FLAG), kWhite);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
    EXPECT_EQ(GetSysColorBrush(COLOR_WINDOW), GetSysColorBrush(COLOR_WINDOW));
    // A system colour index + 1 works as a brush.
    RECT r{0, 0, 2, 2};
    // COLOR_HIGHLIGHT + 1 fills with the highlight colour, RGB(0,0,128).
    FillRect(cv.dc(), &r, reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1));
    EXPECT_EQ(cv.At(1, 1), RGB(0, 0, 128));
}

TEST(Objects, NothingLeaks) {
    // The canvas's DC and bitmap and the font must all be freed by the end of the block; the font
    // is deselected before it is deleted.
    size_t before = gdi::testing::LiveObjectCount();
    {
        Canvas cv;
        LOGFONTW lf{};
        HFONT f = CreateFontIndirectW(&lf);
        SelectObject(cv.dc(), f);
        SelectObject(cv.dc(), GetStockObject(SYSTEM_FONT));
        DeleteObject(f);
    }
    EXPECT_EQ(gdi::testing::LiveObjectCount(), before);
}

TEST(DeviceCaps, Screen) {
    Canvas cv;
    // The screen as surface.h gives it: 240 x 320, 16 bits, 96 dpi; physical sizes need only be
    // positive.
    EXPECT_EQ(GetDeviceCaps(cv.dc(), HORZRES), 240);
    EXPECT_EQ(GetDeviceCaps(cv.dc(), VERTRES), 320);
    EXPECT_EQ(GetDeviceCaps(cv.dc(), BITSPIXEL), 16);
    EXPECT_EQ(GetDeviceCaps(cv.dc(), PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(cv.dc(), LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(cv.dc(), LOGPIXELSY), 96);
    EXPECT_GT(GetDeviceCaps(cv.dc(), HORZSIZE), 0);
    EXPECT_GT(GetDeviceCaps(cv.dc(), VERTSIZE), 0);
}

TEST(SurfaceDc, DrawsIntoItsPartOfTheFramebuffer) {
    // A 240 x 320 RGB24 framebuffer, with one DC over all of it and one for a window.
    cairo_surface_t* fb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 240, 320);
    HDC whole = gdi::CreateSurfaceDC(fb, POINT{0, 0}, RECT{0, 0, 240, 320});
    RECT all{0, 0, 240, 320};
    FillRect(whole, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // A window at (20, 30), 100 x 50, whose right 20 pixels are covered.
    HDC win = gdi::CreateSurfaceDC(fb, POINT{20, 30}, RECT{0, 0, 80, 50});
    // Window (0,0) is framebuffer (20,30) and 80 of its 100 columns are visible, so the client
    // fill reaches framebuffer x 99 and leaves x 100 white; the clip box is the visible rect.
    RECT client{0, 0, 100, 50};
    FillRect(win, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetPixel(whole, 20, 30), kBlack);
    EXPECT_EQ(GetPixel(whole, 99, 79), kBlack);
    EXPECT_EQ(GetPixel(whole, 100, 30), kWhite);  // covered part untouched
    EXPECT_EQ(GetPixel(whole, 19, 30), kWhite);
    EXPECT_EQ(GetPixel(win, 0, 0), kBlack);
    RECT box;
    GetClipBox(win, &box);
    EXPECT_EQ(box, (RECT{0, 0, 80, 50}));
    // Moved, with a region for what is visible.
    HRGN vis = CreateRectRgn(0, 0, 10, 10);
    // With a region only its 10 x 10 is drawn, framebuffer 200..209 x 300..309, although the rect
    // covers the client; the region is copied, so vis may be deleted.
    gdi::SetSurfaceDCPlacement(win, POINT{200, 300}, RECT{0, 0, 100, 50}, vis);
    DeleteObject(vis);
    FillRect(win, &client, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    EXPECT_EQ(GetPixel(whole, 205, 305), RGB(128, 128, 128));
    EXPECT_EQ(GetPixel(whole, 215, 305), kWhite);
    std::string path = OwnTempPath("gdi_window.png");
    EXPECT_TRUE(gdi::WritePng(win, path));
    // Both DCs go before the framebuffer they reference is destroyed.
    DeleteDC(win);
    DeleteDC(whole);
    cairo_surface_destroy(fb);
}

TEST(Edges, RaisedAndSunkenUseSystemColours) {
    Canvas cv;
    RECT r{0, 0, 20, 20};
    // The raised edge is two pixels wide, so BF_ADJUST shrinks r by 2 each side to {2,2,18,18};
    // outer and inner rings take different colours at each corner, and BF_MIDDLE fills the rest
    // with the button face.
    DrawEdge(cv.dc(), &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
    EXPECT_EQ(r, (RECT{2, 2, 18, 18}));
    EXPECT_EQ(cv.At(0, 0), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(cv.At(1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(cv.At(19, 19), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(cv.At(18, 18), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(cv.At(10, 10), GetSysColor(COLOR_BTNFACE));
    RECT s{30, 30, 40, 40};
    // Sunken swaps the sides: shadow on the top-left outer ring, highlight on the bottom-right.
    DrawEdge(cv.dc(), &s, EDGE_SUNKEN, BF_RECT);
    EXPECT_EQ(cv.At(30, 30), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(cv.At(39, 39), GetSysColor(COLOR_BTNHIGHLIGHT));
}

TEST(Recorder, ListsFillsLinesInversionsAndBlits) {
    // Both canvases exist before the recorder, so their constructors' fills are not recorded and
    // the four calls below are the only records.
    Canvas cv, src(4, 4);
    gdi::testing::ScopedRecorder rec;
    RECT r{1, 2, 3, 4};
    FillRect(cv.dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    MoveToEx(cv.dc(), 0, 0, nullptr);
    LineTo(cv.dc(), 5, 0);
    InvertRect(cv.dc(), &r);
    BitBlt(cv.dc(), 10, 10, 4, 4, src.dc(), 0, 0, SRCCOPY);
    auto records = rec.Take();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].kind, DrawKind::Fill);
    EXPECT_EQ(records[0].rect, r);
    EXPECT_EQ(records[0].colour, kBlack);
    EXPECT_EQ(records[1].kind, DrawKind::Line);
    EXPECT_EQ(records[1].to.x, 5);
    EXPECT_EQ(records[2].kind, DrawKind::Invert);
    EXPECT_EQ(records[3].kind, DrawKind::Blit);
    // A blit record holds the destination rectangle, (10,10) plus 4 x 4.
    EXPECT_EQ(records[3].rect, (RECT{10, 10, 14, 14}));
    EXPECT_EQ(records[3].rop, SRCCOPY);
    EXPECT_EQ(records[0].hdc, cv.dc());
}

TEST(Robustness, HugeCoordinatesAndSizesStayBounded) {
    Canvas cv;
    // A line from x -2e9 to 2e9 crosses the 64-pixel canvas near y 10, so more than 60 of its
    // pixels must land.
    MoveToEx(cv.dc(), -2000000000, 10, nullptr);
    LineTo(cv.dc(), 2000000000, 11);  // crosses the canvas
    EXPECT_GT(cv.Count(kBlack), 60);
    MoveToEx(cv.dc(), 5, -2000000000, nullptr);
    LineTo(cv.dc(), 5, 2000000000);
    EXPECT_EQ(cv.At(5, 40), kBlack);
    // This ellipse need only return; the StretchBlt below reads a source reaching far past the 4 x
    // 4 bitmap and must still succeed.
    Ellipse(cv.dc(), -1000000000, -1000000000, 1000000000, 1000000000);
    Canvas src(4, 4, kRed);
    EXPECT_TRUE(StretchBlt(cv.dc(), 0, 0, 64, 64, src.dc(), -1000000, -1000000, 2000000, 2000000, SRCCOPY));
    // A 100000 x 100000 bitmap and a negative width are refused with null.
    EXPECT_EQ(CreateBitmap(100000, 100000, 1, 16, nullptr), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(cv.dc(), -5, 10), nullptr);
}

namespace {
// Filled by the test below before FakeResources is installed.
std::vector<uint8_t> pngBytes;
std::span<const uint8_t> FakeResources(HINSTANCE, LPCWSTR type, LPCWSTR name) {
    // Bitmap 132 and icon 7 exist; nothing else does.
    uintptr_t t = reinterpret_cast<uintptr_t>(type), n = reinterpret_cast<uintptr_t>(name);
    // 2 and 3 are the standard RT_BITMAP and RT_ICON type numbers; anything else gets an empty
    // span, which loads as not found.
    if ((t == 2 && n == 132) || (t == 3 && n == 7)) return pngBytes;
    return {};
}
}  // namespace

TEST(Resources, BitmapsAndIconsFromPngBytes) {
    Canvas pic(6, 4, kBlue);
    SetPixel(pic.dc(), 5, 3, kRed);
    std::string path = OwnTempPath("gdi_resource.png");
    // A 6 x 4 blue PNG with red at (5,3) serves as both resources.
    ASSERT_TRUE(gdi::WritePng(pic.bitmap(), path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    pngBytes.resize(1 << 16);
    pngBytes.resize(std::fread(pngBytes.data(), 1, pngBytes.size(), f));
    std::fclose(f);
    gdi::SetResourceBytesFinder(FakeResources);

    HBITMAP bm = LoadBitmapW(nullptr, MAKEINTRESOURCEW(132));
    ASSERT_TRUE(bm);
    BITMAP info;
    GetObjectW(bm, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 6);
    EXPECT_EQ(info.bmHeight, 4);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    EXPECT_EQ(GetPixel(dc, 5, 3), kRed);
    EXPECT_EQ(GetPixel(dc, 0, 0), kBlue);
    SelectObject(dc, old);
    DeleteObject(bm);
    // The finder has no bitmap 133.
    EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(133)), nullptr);

    HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(7));
    ASSERT_TRUE(icon);
    EXPECT_EQ(gdi::IconSize(icon).cx, 6);
    DestroyIcon(icon);
    // LoadImageW scales the icon to 12 x 8, and the bitmap below likewise.
    HANDLE scaled = LoadImageW(nullptr, MAKEINTRESOURCEW(7), IMAGE_ICON, 12, 8, 0);
    EXPECT_EQ(gdi::IconSize(static_cast<HICON>(scaled)).cx, 12);
    DestroyIcon(static_cast<HICON>(scaled));
    HANDLE big = LoadImageW(nullptr, MAKEINTRESOURCEW(132), IMAGE_BITMAP, 12, 8, 0);
    ASSERT_TRUE(big);
    GetObjectW(big, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 12);
    DeleteObject(big);
    // From a file, by its handheld path.
    device::ScopedTempDevice dev;
    // ScopedTempDevice gives a device root; the device path below finds "My Documents/Pic.png"
    // despite its different letter case.
    std::filesystem::copy_file(path, dev.dir() / "My Documents" / "Pic.png");
    HANDLE fromFile = LoadImageW(nullptr, u"\\my documents\\pic.PNG", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    ASSERT_TRUE(fromFile);
    SelectObject(dc, fromFile);
    EXPECT_EQ(GetPixel(dc, 5, 3), kRed);
    SelectObject(dc, old);
    DeleteObject(fromFile);
    EXPECT_EQ(LoadImageW(nullptr, u"\\My Documents\\none.png", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    // A path climbing out of the device root is refused like a missing file.
    EXPECT_EQ(LoadImageW(nullptr, u"\\..\\..\\etc\\passwd", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    DeleteDC(dc);
    // Without a finder, the bitmap that loaded earlier is not found.
    gdi::SetResourceBytesFinder(nullptr);
    EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(132)), nullptr);
}

// The module whose resources the next test loads.
HINSTANCE gditestResourceModule();

TEST(Resources, CompiledPicturesLoad) {
    // 300 is a 2 x 2 bitmap and "appicon" a 2-pixel-wide icon; 301 does not exist.
    HBITMAP bm = LoadBitmapW(gditestResourceModule(), MAKEINTRESOURCEW(300));
    ASSERT_TRUE(bm);
    BITMAP info;
    GetObjectW(bm, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 2);
    EXPECT_EQ(info.bmHeight, 2);
    DeleteObject(bm);
    HICON icon = LoadIconW(gditestResourceModule(), u"appicon");
    ASSERT_TRUE(icon);
    EXPECT_EQ(gdi::IconSize(icon).cx, 2);
    DestroyIcon(icon);
    EXPECT_EQ(LoadBitmapW(gditestResourceModule(), MAKEINTRESOURCEW(301)), nullptr);
}

TEST(PixelRules, RoundRectLeavesItsCornersOut) {
    Canvas cv;
    SelectObject(cv.dc(), GetStockObject(BLACK_BRUSH));
    // With 12 x 12 rounded corners the box's corner pixels stay white while the middles of its
    // edges are drawn; the ink still spans the full box.
    RoundRect(cv.dc(), 0, 0, 40, 30, 12, 12);
    EXPECT_EQ(cv.InkBox(), (RECT{0, 0, 40, 30}));
    EXPECT_EQ(cv.At(0, 0), kWhite);
    EXPECT_EQ(cv.At(39, 29), kWhite);
    EXPECT_EQ(cv.At(20, 0), kBlack);
    EXPECT_EQ(cv.At(0, 15), kBlack);
}

TEST(Clipping, RegionHelpersAndReadingTheClipBack) {
    HRGN r = CreateRectRgn(0, 0, 10, 10);
    // Moves {0,0,10,10} by (5,5) to {5,5,15,15}.
    EXPECT_EQ(OffsetRgn(r, 5, 5), SIMPLEREGION);
    RECT box;
    GetRgnBox(r, &box);
    EXPECT_EQ(box, (RECT{5, 5, 15, 15}));
    RECT probe{14, 14, 20, 20}, away{20, 20, 30, 30};
    // probe shares only pixel (14,14) with the region and counts as inside; away starts at 20,
    // past the right edge at 15.
    EXPECT_TRUE(RectInRegion(r, &probe));
    EXPECT_FALSE(RectInRegion(r, &away));
    SetRectRgn(r, 1, 2, 3, 4);
    GetRgnBox(r, &box);
    EXPECT_EQ(box, (RECT{1, 2, 3, 4}));
    Canvas cv;
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(cv.dc(), out), 0);  // no clip region yet
    IntersectClipRect(cv.dc(), 2, 2, 8, 8);
    // IntersectClipRect creates a clip region, so GetClipRgn now returns 1 and copies it into out.
    EXPECT_EQ(GetClipRgn(cv.dc(), out), 1);
    GetRgnBox(out, &box);
    EXPECT_EQ(box, (RECT{2, 2, 8, 8}));
    // Nothing left to draw into.
    EXPECT_EQ(ExcludeClipRect(cv.dc(), 0, 0, 64, 64), NULLREGION);
    EXPECT_EQ(GetClipBox(cv.dc(), &box), NULLREGION);
    DeleteObject(r);
    DeleteObject(out);
}
