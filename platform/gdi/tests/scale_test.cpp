// Surfaces drawn at a scale (a desktop window's resolution over the device's
// pixels): every drawing call but text gives exactly the scale-1 picture
// with each device pixel magnified to its block, and text is drawn at the
// surface's own resolution inside the same boxes.
#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

#include "canvas.h"

namespace {

// A white surface of w x h device pixels at a scale, with a DC over it.
class ScaledSurface {
public:
    // The surface is allocated at scale_.Edge of the device size, while the DC is given the device
    // rectangle, so drawing calls use device coordinates. It is filled white through that DC so
    // that pixels no scene touches compare equal between two surfaces, and read as 0xFFFFFF in the
    // text test.
    ScaledSurface(int w, int h, double factor) : w_(w), h_(h), scale_{factor} {
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, scale_.Edge(w), scale_.Edge(h));
        gdi::SetSurfaceScale(surface_, factor);
        dc_ = gdi::CreateSurfaceDC(surface_, POINT{0, 0}, RECT{0, 0, w, h});
        RECT all{0, 0, w, h};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~ScaledSurface() {
        DeleteDC(dc_);
        cairo_surface_destroy(surface_);
    }
    // Copying is deleted because the destructor frees the DC and the surface; a copy would free
    // them twice.
    ScaledSurface(const ScaledSurface&) = delete;
    ScaledSurface& operator=(const ScaledSurface&) = delete;

    HDC dc() const { return dc_; }
    const gdi::PixelScale& scale() const { return scale_; }
    // The surface's own width: the start of block w, which the tiling test shows is the end of the
    // last device pixel's block.
    int PixelWidth() const { return scale_.Edge(w_); }
    int PixelHeight() const { return scale_.Edge(h_); }
    // The surface's own pixel (px, py), 0x00RRGGBB.
    uint32_t At(int px, int py) const {
        // Cairo needs a flush before image data is read directly, so that drawing still pending
        // reaches memory; it runs on every read because callers draw between reads.
        cairo_surface_flush(surface_);
        const uint8_t* row =
            cairo_image_surface_get_data(surface_) + size_t(py) * size_t(cairo_image_surface_get_stride(surface_));
        // RGB24 keeps each pixel in a 32-bit word whose top byte is unused, so it is masked off;
        // rows are found through the stride, which may exceed four bytes per pixel.
        return reinterpret_cast<const uint32_t*>(row)[px] & 0xFFFFFF;
    }
    // The first surface pixel where this differs from `small` (scale 1) with
    // each device pixel magnified to its block; "" when none does.
    std::string FirstDifference(const ScaledSurface& small) const {
        // The scan goes row by row, so the reported pixel is the topmost, then leftmost, mismatch.
        // DeviceOf gives the device pixel whose block holds px, and `small` is read at those
        // device coordinates directly, since at scale 1 it has one pixel per device pixel.
        for (int py = 0; py < PixelHeight(); ++py)
            for (int px = 0; px < PixelWidth(); ++px) {
                const int x = scale_.DeviceOf(px), y = scale_.DeviceOf(py);
                if (At(px, py) != small.At(x, y))
                    return "pixel (" + std::to_string(px) + ", " + std::to_string(py) + ") of device pixel (" +
                           std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        return "";
    }
    // The file goes under the test framework's temporary directory; a later call with the same
    // name overwrites it.
    void Save(const std::string& name) const {
        cairo_surface_write_to_png(surface_, (::testing::TempDir() + name + ".png").c_str());
    }

private:
    // w_ and h_ are the device size; the surface's size in its own pixels is derived from them
    // through scale_.
    int w_, h_;
    gdi::PixelScale scale_;
    cairo_surface_t* surface_;
    HDC dc_;
};

// A 12 x 10 picture of its own in a memory DC (scale 1), to blit from.
struct Picture {
    // Each pixel's colour comes from its coordinates: red rises 20 per column (to 220), green 25
    // per row (to 225), and blue is full where x*y is odd. A blit that shifts, mirrors or
    // stretches wrongly therefore yields other colours. Only (0, 0) comes out exactly black.
    Picture() {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateBitmap(12, 10, 1, 16, nullptr);
        old = SelectObject(dc, bitmap);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) SetPixel(dc, x, y, RGB(20 * x, 25 * y, (x * y) % 2 ? 255 : 0));
    }
    ~Picture() {
        // The DC's previous bitmap goes back in before ours is deleted, so no deleted object stays
        // selected.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

using Scene = std::function<void(HDC)>;

// The pen is selected only around `draw`; the previous object is restored before the pen is
// deleted, so the DC never holds a deleted pen.
void WithPen(HDC dc, int style, int width, COLORREF colour, const std::function<void()>& draw) {
    HPEN pen = CreatePen(style, width, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    draw();
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Same pattern as WithPen, but the brush is passed in and deleted here. Callers therefore hand
// over a brush made for this one call.
void WithBrush(HDC dc, HBRUSH brush, const std::function<void()>& draw) {
    HGDIOBJ old = SelectObject(dc, brush);
    draw();
    SelectObject(dc, old);
    DeleteObject(brush);
}

HBRUSH CheckerBrush() {
    // Each row is a WORD because CreateBitmap expects scan lines aligned to 16 bits; an 8-pixel
    // monochrome row uses one byte of it.
    const WORD rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xCC, 0x33, 0xF0, 0x0F};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH brush = CreatePatternBrush(pattern);
    DeleteObject(pattern);
    return brush;
}

// A named scene: `draw` issues the same device-coordinate calls on whatever DC it gets, and `name`
// labels a failure.
struct Case {
    const char* name;
    Scene draw;
};

// Built once on first use; every scene stays inside the 48 x 40 device area the test gives it.
const std::vector<Case>& Scenes() {
    static const std::vector<Case> cases = {
        {"shapes with a pen and a brush",
         [](HDC dc) {
             // The solid brush fills while the pen already in the DC outlines, so both fills and
             // edges are compared.
             WithBrush(dc, CreateSolidBrush(kRed), [&] {
                 Rectangle(dc, 2, 3, 20, 15);
                 Ellipse(dc, 22, 2, 45, 19);
                 RoundRect(dc, 5, 20, 40, 38, 9, 7);
             });
         }},
        {"lines: one pixel, dashed, wide, diagonal",
         [](HDC dc) {
             WithPen(dc, PS_SOLID, 1, kBlue, [&] {
                 MoveToEx(dc, 1, 1, nullptr);
                 LineTo(dc, 47, 33);
                 LineTo(dc, 3, 39);
             });
             // The dots of a one-pixel dotted pen must fall on whole device pixels, each magnified
             // to its block.
             WithPen(dc, PS_DOT, 1, kBlack, [&] {
                 MoveToEx(dc, 0, 20, nullptr);
                 LineTo(dc, 48, 20);
             });
             // A 5-pixel pen drawn diagonally, so the edges of a wide line are compared too.
             WithPen(dc, PS_SOLID, 5, kRed, [&] {
                 MoveToEx(dc, 10, 30, nullptr);
                 LineTo(dc, 40, 8);
             });
         }},
        {"a polygon filled by winding, with a pattern brush",
         [](HDC dc) {
             // WINDING also fills the star's inner pentagon, which ALTERNATE would leave empty.
             SetPolyFillMode(dc, WINDING);
             // A monochrome pattern brush takes its colours from the DC's text and background
             // colours, so this sets one of the pattern's two colours.
             SetTextColor(dc, kBlue);
             const POINT star[] = {{24, 1}, {31, 38}, {2, 13}, {46, 13}, {17, 38}};
             WithBrush(dc, CheckerBrush(), [&] { Polygon(dc, star, 5); });
         }},
        {"raster operations: XOR pen, inversions, a pattern blit",
         [](HDC dc) {
             RECT fill{4, 4, 30, 30};
             FillRect(dc, &fill, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
             // With the XOR pen the line combines with what lies below, giving different colours
             // over the gray fill and over white. R2_COPYPEN is set back afterwards so later
             // drawing is not XOR-ed.
             SetROP2(dc, R2_XORPEN);
             WithPen(dc, PS_SOLID, 3, kRed, [&] {
                 MoveToEx(dc, 0, 10, nullptr);
                 LineTo(dc, 48, 25);
             });
             SetROP2(dc, R2_COPYPEN);
             RECT inv{10, 2, 44, 20};
             InvertRect(dc, &inv);
             // PATINVERT XORs the checker pattern into the destination, partly over the rectangle
             // just inverted.
             WithBrush(dc, CheckerBrush(), [&] { PatBlt(dc, 20, 15, 25, 20, PATINVERT); });
             RECT focus{3, 25, 37, 37};
             // DrawFocusRect draws its dotted frame by XOR, so its dots, like the dotted pen's,
             // must align to device pixels.
             DrawFocusRect(dc, &focus);
         }},
        {"blits from a picture: copied, combined, stretched, mirrored, keyed",
         [](HDC dc) {
             Picture p;
             BitBlt(dc, 1, 1, 12, 10, p.dc, 0, 0, SRCCOPY);
             // The XOR copy at (5, 5) overlaps the copy at (1, 1) over 8 x 6 device pixels, where
             // the picture combines with itself shifted.
             BitBlt(dc, 5, 5, 12, 10, p.dc, 0, 0, SRCINVERT);
             StretchBlt(dc, 15, 2, 30, 17, p.dc, 0, 0, 12, 10, SRCCOPY);
             // The negative width mirrors horizontally: the 9 x 7 part from (1, 1) runs right to
             // left from x 44 down to 24, ANDed with what is there.
             StretchBlt(dc, 44, 22, -20, 14, p.dc, 1, 1, 9, 7, SRCAND);
             // The key is black, and only the picture's (0, 0) is exactly RGB(0, 0, 0), so just
             // that one pixel is left out.
             TransparentImage(dc, 2, 25, 12, 10, p.dc, 0, 0, 12, 10, RGB(0, 0, 0));
         }},
        {"a blit of the surface onto itself, as scrolling does",
         [](HDC dc) {
             Picture p;
             // 12 x 10 stretched to 48 x 40 fills the whole device area with 4 x 4 blocks before
             // the self-blits.
             StretchBlt(dc, 0, 0, 48, 40, p.dc, 0, 0, 12, 10, SRCCOPY);
             // Source and destination are one DC and overlap, copying first down-right, then
             // up-left; both directions must give the scale-1 result at every scale.
             BitBlt(dc, 3, 7, 40, 30, dc, 0, 0, SRCCOPY);
             BitBlt(dc, 0, 0, 30, 20, dc, 5, 3, SRCCOPY);
         }},
        {"edges, frames, pixels and a clip",
         [](HDC dc) {
             RECT edge{2, 2, 30, 20};
             // BF_MIDDLE fills the inside as well as drawing the raised border.
             DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT | BF_MIDDLE);
             RECT frame{25, 15, 46, 38};
             FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
             for (int i = 0; i < 20; ++i) SetPixel(dc, 3 + i, 30 + (i % 7), RGB(10 * i, 0, 200));
             // The excluded band, x 10 to 20, cuts through the fill below, so the clip's edges
             // must fall on block boundaries.
             ExcludeClipRect(dc, 10, 10, 20, 36);
             RECT over{5, 22, 40, 34};
             FillRect(dc, &over, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
             SelectClipRgn(dc, nullptr);
         }},
        {"an icon, drawn at its size and larger",
         [](HDC dc) {
             gdi::Image image;
             image.width = image.height = 8;
             // Of the 64 ARGB pixels, every third (i % 3 == 0) is half-transparent red; the rest
             // are opaque green whose low blue bits rise with i. This makes both blending and
             // pixel order show.
             for (int i = 0; i < 64; ++i) image.argb.push_back(i % 3 ? 0xFF00A000u + uint32_t(i) : 0x80FF0000u);
             HICON icon = gdi::CreateIconFromImage(image);
             // Zero width and height draw the icon at its own 8 x 8; the second call stretches it
             // to 20 x 13.
             DrawIconEx(dc, 2, 2, icon, 0, 0, 0, nullptr, DI_NORMAL);
             DrawIconEx(dc, 14, 5, icon, 20, 13, 0, nullptr, DI_NORMAL);
             DestroyIcon(icon);
         }},
        {"a compatible bitmap drawn in and blitted back",
         [](HDC dc) {
             // The memory DC and its bitmap are made compatible with the scaled DC, so the bitmap
             // takes its scale, as CompatibleBitmapsTakeTheScaleOfTheirDc shows. Its ellipse must
             // also come back as the device picture magnified.
             HDC memory = CreateCompatibleDC(dc);
             HBITMAP bitmap = CreateCompatibleBitmap(dc, 30, 25);
             HGDIOBJ old = SelectObject(memory, bitmap);
             RECT all{0, 0, 30, 25};
             FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
             WithBrush(memory, CreateSolidBrush(kBlue), [&] { Ellipse(memory, 3, 3, 27, 22); });
             BitBlt(dc, 4, 6, 30, 25, memory, 0, 0, SRCCOPY);
             StretchBlt(dc, 30, 2, 15, 36, memory, 0, 0, 30, 25, SRCCOPY);
             SelectObject(memory, old);
             DeleteObject(bitmap);
             DeleteDC(memory);
         }},
    };
    return cases;
}

class AtScale : public ::testing::TestWithParam<double> {};

TEST_P(AtScale, EveryDrawingButTextIsTheDevicePictureMagnified) {
    const double factor = GetParam();
    for (const Case& c : Scenes()) {
        // Fresh surfaces for each scene, so no clip, ROP mode or colour carries from one scene
        // into the next.
        ScaledSurface small(48, 40, 1), large(48, 40, factor);
        c.draw(small.dc());
        c.draw(large.dc());
        const std::string difference = large.FirstDifference(small);
        EXPECT_EQ(difference, "") << c.name << " at " << factor;
        // Only the large surface is written, always under one name, so a later failing scene or
        // scale overwrites an earlier picture.
        if (!difference.empty()) large.Save("scaled");
    }
}

// The text at the surface's resolution: within the device box of its run
// (magnified), not the device picture magnified, and raster operations on
// it work on its own pixels (an inversion twice gives it back).
TEST_P(AtScale, TextIsDrawnAtTheSurfacesOwnResolution) {
    const double factor = GetParam();
    ScaledSurface small(60, 24, 1), large(60, 24, factor);
    for (const ScaledSurface* s : {&small, &large}) {
        SetBkMode(s->dc(), TRANSPARENT);
        // A transparent background means only glyph ink leaves white; 7 is the string's length in
        // UTF-16 units.
        ExtTextOutW(s->dc(), 3, 4, 0, nullptr, u"Rent 42", 7, nullptr);
    }
    SIZE extent{};
    // The extent is in device units; two extra pixels of width allow ink past the advance, and
    // Surface turns the device rectangle into the surface pixels it covers.
    GetTextExtentPoint32W(large.dc(), u"Rent 42", 7, &extent);
    const RECT box = large.scale().Surface(RECT{3, 4, 3 + extent.cx + 2, 4 + extent.cy});
    bool inked = false, finer = false;
    for (int py = 0; py < large.PixelHeight(); ++py)
        for (int px = 0; px < large.PixelWidth(); ++px) {
            const uint32_t p = large.At(px, py);
            // White is the background laid down by the constructor; any other value counts as ink.
            if (p == 0xFFFFFF) continue;
            inked = true;
            EXPECT_TRUE(px >= box.left && px < box.right && py >= box.top && py < box.bottom)
                << "ink at (" << px << ", " << py << ") outside the run's box";
            // A block whose pixels differ: drawn finer than the device's pixel.
            const int x = large.scale().DeviceOf(px), y = large.scale().DeviceOf(py);
            // (Edge(x), Edge(y)) is the top-left pixel of this pixel's block. A merely magnified
            // device pixel would make the block uniform, so one pixel differing from it proves
            // finer drawing.
            if (p != large.At(large.scale().Edge(x), large.scale().Edge(y))) finer = true;
        }
    EXPECT_TRUE(inked);
    EXPECT_TRUE(finer) << "the text is the device's pixels magnified";
    std::vector<uint32_t> before;
    for (int py = 0; py < large.PixelHeight(); ++py)
        for (int px = 0; px < large.PixelWidth(); ++px) before.push_back(large.At(px, py));
    // The run's rectangle holds the text drawn at (3, 4).
    RECT run{2, 3, 50, 20};
    InvertRect(large.dc(), &run);
    // (0, 0) lies outside the run and stays white, while device pixel (4, 4) is inside it, so
    // after one inversion they must differ.
    EXPECT_NE(large.At(0, 0), large.At(large.scale().Edge(4), large.scale().Edge(4)));
    InvertRect(large.dc(), &run);
    std::vector<uint32_t> after;
    for (int py = 0; py < large.PixelHeight(); ++py)
        for (int px = 0; px < large.PixelWidth(); ++px) after.push_back(large.At(px, py));
    EXPECT_EQ(before, after);
}

INSTANTIATE_TEST_SUITE_P(Scales, AtScale, ::testing::Values(2.0, 1.5, 3.0, 1.25));

TEST(PixelScale, DevicePixelsTileTheSurface) {
    for (double factor : {1.0, 1.25, 1.5, 2.0, 2.5, 3.0}) {
        const gdi::PixelScale s{factor};
        for (int i = 0; i < 500; ++i) {
            // Strictly rising edges give each device pixel at least one surface pixel. DeviceOf
            // returning i across [Edge(i), Edge(i+1)) makes it the inverse, so for the first 500
            // device pixels blocks neither overlap nor leave gaps.
            EXPECT_LT(s.Edge(i), s.Edge(i + 1)) << factor << " " << i;
            for (int p = s.Edge(i); p < s.Edge(i + 1); ++p) EXPECT_EQ(s.DeviceOf(p), i) << factor << " " << p;
        }
    }
}

// A bitmap made for a scaled surface's DC takes its scale; one for a memory
// DC's first bitmap is monochrome at scale 1; its picture written out is of
// the size the program asked for, and reads back as the device's pixels.
TEST(PixelScale, CompatibleBitmapsTakeTheScaleOfTheirDc) {
    ScaledSurface screen(40, 30, 2);
    HBITMAP colour = CreateCompatibleBitmap(screen.dc(), 10, 8);
    HDC memory = CreateCompatibleDC(screen.dc());
    HBITMAP mono = CreateCompatibleBitmap(memory, 10, 8);
    EXPECT_EQ(gdi::SurfaceScale(gdi::BitmapSurface(colour)).factor, 2.0);
    EXPECT_EQ(gdi::SurfaceScale(gdi::BitmapSurface(mono)).factor, 1.0);
    // At scale 2 the 10-pixel device width becomes 20 surface pixels, while GetObjectW still
    // reports the device size 10 x 8.
    EXPECT_EQ(cairo_image_surface_get_width(gdi::BitmapSurface(colour)), 20);
    BITMAP info{};
    GetObjectW(colour, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 10);
    EXPECT_EQ(info.bmHeight, 8);
    HGDIOBJ old = SelectObject(memory, colour);
    // Device pixel (3, 2) reads back red while its neighbour (4, 2) is still black, the colour the
    // new bitmap starts with, so one SetPixel fills exactly its own block.
    SetPixel(memory, 3, 2, kRed);
    EXPECT_EQ(GetPixel(memory, 3, 2), kRed);
    EXPECT_EQ(GetPixel(memory, 4, 2), kBlack);
    const std::string file = ::testing::TempDir() + "scaled-bitmap.png";
    ASSERT_TRUE(gdi::WritePng(memory, file));
    cairo_surface_t* written = cairo_image_surface_create_from_png(file.c_str());
    // The PNG has the device size 10 x 8, not the surface's 20-pixel width.
    EXPECT_EQ(cairo_image_surface_get_width(written), 10);
    EXPECT_EQ(cairo_image_surface_get_height(written), 8);
    cairo_surface_destroy(written);
    SelectObject(memory, old);
    DeleteObject(mono);
    DeleteObject(colour);
    DeleteDC(memory);
}

}  // namespace
