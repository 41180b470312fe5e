// The picture holder: decoding each format through the 1024-byte callback,
// failures that leave an empty holder, drawing unstretched, stretched and
// from an offset, the shared memory context, and rotation by the
// single-precision formula.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gallery/pictures/masked_bitmap.h"
#include "gallery/pictures/offscreen_dc.h"
#include "gallery/pictures/picture.h"
#include "gallery/tests/gallery_fixture.h"
#include "platform/base/text.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/user/user.h"

HINSTANCE gallerytestResourceModule();

namespace gallery_test {
namespace {

using namespace imaging::testing;

// Each test gets a memory context to load with and a 200 by 120 canvas compatible with the
// display. The canvas is filled white, so a white pixel afterwards is one nothing drew on.
class PictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen.Attach(::CreateCompatibleDC(nullptr));
        canvas.Attach(::CreateCompatibleDC(nullptr));
        HDC display = ::GetDC(nullptr);
        canvasBitmap = ::CreateCompatibleBitmap(display, 200, 120);
        ::ReleaseDC(nullptr, display);
        // The canvas's first bitmap is kept so TearDown can select it back before deleting
        // canvasBitmap, which GDI will not delete while it is selected.
        oldCanvas = ::SelectObject(canvas, canvasBitmap);
        canvas.FillSolidRect(0, 0, 200, 120, RGB(255, 255, 255));
    }
    void TearDown() override {
        ::SelectObject(canvas, oldCanvas);
        ::DeleteObject(canvasBitmap);
        canvas.DeleteDC();
        screen.DeleteDC();
        // Loading creates the shared memory context. Releasing it lets the next test start without
        // one, as EveryHolderDrawsThroughTheOneSharedContext expects.
        ReleaseSharedMemoryDC();
    }
    COLORREF At(int x, int y) { return ::GetPixel(canvas, x, y); }

    device::ScopedTempDevice device;
    CDC screen;
    CDC canvas;
    HBITMAP canvasBitmap = nullptr;
    HGDIOBJ oldCanvas = nullptr;
};

// A picture of one colour that 5-6-5 bits keep exactly.
Bytes SolidPng(int width, int height) {
    return EncodePng(Paint(width, height, [](int, int) { return 0xFFFF0000u; }), false, false);
}

// Compares a COLORREF with a 0xAARRGGBB value channel by channel, ignoring alpha. Each channel may
// differ by up to tolerance.
bool Near(COLORREF a, uint32_t argb, int tolerance) {
    auto close = [&](int p, int q) { return std::abs(p - q) <= tolerance; };
    return close(GetRValue(a), int(argb >> 16 & 0xFF)) && close(GetGValue(a), int(argb >> 8 & 0xFF)) &&
           close(GetBValue(a), int(argb & 0xFF));
}

// PNG, JPEG and BMP of the same 37 by 21 gradient must decode to that size and match it at the
// corners and centre, within each case's tolerance. The GIF is checked exactly at the first pixel
// of its first three four-column bands.
TEST_F(PictureTest, EachFormatDecodesToItsSizeAndPixels) {
    struct Case {
        const char16_t* path;
        Bytes bytes;
        int tolerance;  // 5-6-5 bits, and JPEG's loss
    };
    const Case cases[] = {
        {u"\\a.png", PngOf(37, 21), 8},
        {u"\\a.jpg", JpegOf(37, 21), 24},
        {u"\\a.bmp", BmpOf(37, 21), 8},
    };
    const Picture expected = Gradient(37, 21);
    for (const Case& c : cases) {
        PutFile(c.path, c.bytes);
        CPicture picture;
        ASSERT_TRUE(picture.LoadFromFile(&screen, c.path)) << Utf16ToUtf8(c.path);
        EXPECT_EQ(picture.GetWidth(), 37);
        EXPECT_EQ(picture.GetHeight(), 21);
        picture.Draw(&canvas, 0, 0, -1, -1);
        for (auto [x, y] : {std::pair{0, 0}, {36, 0}, {18, 10}, {36, 20}})
            EXPECT_TRUE(Near(At(x, y), expected.At(x, y), c.tolerance)) << Utf16ToUtf8(c.path) << " " << x << "," << y;
    }
    PutFile(u"\\a.gif", GifOf(16, 8));
    CPicture gif;
    ASSERT_TRUE(gif.LoadFromFile(&screen, u"\\a.gif"));
    EXPECT_EQ(gif.GetWidth(), 16);
    EXPECT_EQ(gif.GetHeight(), 8);
    gif.Draw(&canvas, 0, 0, -1, -1);
    EXPECT_EQ(At(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(At(4, 0), RGB(255, 0, 0));
    EXPECT_EQ(At(8, 0), RGB(0, 255, 0));
}

// Each failure leaves width, height and bitmap empty. Draw on the empty holder still returns true
// but paints nothing, which the canvas, still white after all three, shows. Rotate refuses with
// false.
TEST_F(PictureTest, WhatDoesNotDecodeLeavesAnEmptyHolderThatDrawsNothing) {
    // A TIFF's header, a JPEG cut inside its header (one cut inside its rows
    // shows what it holds), and no file at all.
    PutFile(u"\\a.tif", Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0});
    Bytes jpeg = JpegOf(64, 64);
    jpeg.resize(120);
    PutFile(u"\\cut.jpg", jpeg);
    for (const char16_t* path : {u"\\a.tif", u"\\cut.jpg", u"\\missing.jpg"}) {
        CRotatingPicture picture;
        EXPECT_FALSE(picture.LoadFromFile(&screen, path)) << Utf16ToUtf8(path);
        EXPECT_EQ(picture.GetWidth(), 0);
        EXPECT_EQ(picture.GetHeight(), 0);
        EXPECT_EQ(picture.GetBitmap(), nullptr);
        EXPECT_TRUE(picture.Draw(&canvas, 0, 0, -1, -1));
        EXPECT_FALSE(picture.Rotate(1.5707963267948966));
    }
    EXPECT_EQ(At(0, 0), RGB(255, 255, 255));
}

// A failed load empties a holder that already held a picture: the 60 by 14 PANEL is gone after
// MISSING fails.
TEST_F(PictureTest, APictureInTheResourcesDecodesAndAMissingOneLeavesTheHolderEmpty) {
    CPicture picture;
    ASSERT_TRUE(picture.LoadFromResource(&screen, gallerytestResourceModule(), u"PANEL"));
    EXPECT_EQ(picture.GetWidth(), 60);
    EXPECT_EQ(picture.GetHeight(), 14);
    EXPECT_FALSE(picture.LoadFromResource(&screen, gallerytestResourceModule(), u"MISSING"));
    EXPECT_EQ(picture.GetWidth(), 0);
}

TEST_F(PictureTest, ALoadedHolderLoadedAgainHoldsOnlyTheNewPicture) {
    PutFile(u"\\a.png", PngOf(10, 10));
    PutFile(u"\\b.png", PngOf(20, 5));
    CPicture picture;
    ASSERT_TRUE(picture.LoadFromFile(&screen, u"\\a.png"));
    ASSERT_TRUE(picture.LoadFromFile(&screen, u"\\b.png"));
    EXPECT_EQ(picture.GetWidth(), 20);
    EXPECT_FALSE(picture.LoadFromFile(&screen, u"\\missing.png"));
    EXPECT_EQ(picture.GetWidth(), 0);
}

// The handle travels as the LPARAM. Each call returns how many bytes it put in the buffer, and 0
// at the end. With a 1024-byte buffer, 2500 bytes arrive as 1024, 1024 and 452, then 0. The i * 7
// pattern makes a piece out of order show up in the comparison.
TEST_F(PictureTest, ReadCallbackDeliversTheFileInPiecesAndNothingForABadHandle) {
    Bytes bytes(2500);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
    PutFile(u"\\data.bin", bytes);
    HANDLE file = CreateFileW(u"\\data.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    BYTE buffer[CPicture::kReadBufferBytes];
    Bytes got;
    for (DWORD n; (n = ReadFileCallback(buffer, sizeof buffer, reinterpret_cast<LPARAM>(file))) != 0;)
        got.insert(got.end(), buffer, buffer + n);
    CloseHandle(file);
    EXPECT_EQ(got, bytes);
    // An invalid handle yields 0, which ends a reading loop at once.
    EXPECT_EQ(ReadFileCallback(buffer, sizeof buffer, reinterpret_cast<LPARAM>(INVALID_HANDLE_VALUE)), 0u);
}

// Width and height of -1 draw unstretched, so the 100 by 50 red picture at (10, 20) covers x 10 to
// 109 and y 20 to 69, and each edge is checked from both sides. A size of 50 by 25 stretches the
// picture over x 0 to 49 and y 0 to 24.
TEST_F(PictureTest, DrawsUnstretchedStretchedAndFromAnOffset) {
    PutFile(u"\\red.png", SolidPng(100, 50));
    CPicture picture;
    ASSERT_TRUE(picture.LoadFromFile(&screen, u"\\red.png"));
    const COLORREF red = RGB(255, 0, 0), white = RGB(255, 255, 255);

    EXPECT_TRUE(picture.Draw(&canvas, 10, 20, -1, -1));
    EXPECT_EQ(At(10, 20), red);
    EXPECT_EQ(At(109, 69), red);
    EXPECT_EQ(At(9, 20), white);
    EXPECT_EQ(At(110, 69), white);
    EXPECT_EQ(At(109, 70), white);

    canvas.FillSolidRect(0, 0, 200, 120, white);
    EXPECT_TRUE(picture.Draw(&canvas, 0, 0, 50, 25));
    EXPECT_EQ(At(49, 24), red);
    EXPECT_EQ(At(50, 24), white);
    EXPECT_EQ(At(49, 25), white);

    // The rotating holder's unstretched form takes (x, y) as a place in the picture.
    PutFile(u"\\grad.png", PngOf(100, 50));
    CRotatingPicture rotating;
    ASSERT_TRUE(rotating.LoadFromFile(&screen, u"\\grad.png"));
    CDC source;
    source.Attach(::CreateCompatibleDC(nullptr));
    // The expected colours are read from the holder's own bitmap, so the check compares against
    // its stored pixels, whatever the display format made of the gradient.
    HGDIOBJ old = ::SelectObject(source, rotating.GetBitmap());
    const COLORREF at3040 = ::GetPixel(source, 30, 40);
    const COLORREF at9949 = ::GetPixel(source, 99, 49);
    ::SelectObject(source, old);
    source.DeleteDC();
    canvas.FillSolidRect(0, 0, 200, 120, white);
    // Drawn at the canvas origin from offset (30, 40), canvas (0, 0) is picture (30, 40), and
    // canvas (69, 9) is picture (99, 49), its last pixel.
    EXPECT_TRUE(rotating.Draw(&canvas, 30, 40, -1, -1));
    EXPECT_EQ(At(0, 0), at3040);
    EXPECT_EQ(At(69, 9), at9949);
}

// No shared context exists before the first load. The first load creates it, and a load through
// another context reuses it. The second holder still draws: its 8 by 8 red at (50, 50) reaches
// (57, 57).
TEST_F(PictureTest, EveryHolderDrawsThroughTheOneSharedContext) {
    PutFile(u"\\red.png", SolidPng(8, 8));
    EXPECT_EQ(SharedMemoryDC().GetSafeHdc(), nullptr);
    CPicture first;
    ASSERT_TRUE(first.LoadFromFile(&screen, u"\\red.png"));
    const HDC shared = SharedMemoryDC().GetSafeHdc();
    ASSERT_NE(shared, nullptr);
    CDC other;
    other.Attach(::CreateCompatibleDC(nullptr));
    CPicture second;
    ASSERT_TRUE(second.LoadFromFile(&other, u"\\red.png"));
    EXPECT_EQ(SharedMemoryDC().GetSafeHdc(), shared);
    second.Draw(&canvas, 50, 50, -1, -1);
    EXPECT_EQ(At(57, 57), RGB(255, 0, 0));
    other.DeleteDC();
}

// The turned picture by the formula itself, pixel by pixel from the bits.
struct Bits {
    // Holds a DIB section's size, bytes per pixel, row stride and bits. bottomUp is set when
    // biHeight is positive, the usual bottom-up layout.
    int width, height, bytesPerPixel, stride;
    const BYTE* base;
    bool bottomUp;
    // Maps a top-down row to its stored row, so y = 0 of a bottom-up bitmap is the last row in
    // memory.
    const BYTE* At(int x, int y) const {
        return base + size_t(bottomUp ? height - 1 - y : y) * size_t(stride) + size_t(x) * size_t(bytesPerPixel);
    }
};
Bits BitsOf(HBITMAP bitmap) {
    DIBSECTION ds{};
    ::GetObjectW(bitmap, sizeof ds, &ds);
    // clang-format off
    return Bits{ds.dsBm.bmWidth, ds.dsBm.bmHeight, ds.dsBm.bmBitsPixel / 8, ds.dsBm.bmWidthBytes,
                static_cast<const BYTE*>(ds.dsBm.bmBits), ds.dsBmih.biHeight > 0};
    // clang-format on
}

// The pixels of a bitmap, a pixel's bytes each, rows top-down.
std::vector<std::vector<BYTE>> PixelsOf(HBITMAP bitmap) {
    // Pixels come out row after row from the top, so pixel (x, y) sits at index y * width + x.
    const Bits b = BitsOf(bitmap);
    std::vector<std::vector<BYTE>> out;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) out.emplace_back(b.At(x, y), b.At(x, y) + b.bytesPerPixel);
    return out;
}

// A quarter turn makes the 32 by 24 bitmap 24 by 32, and target (x, y) takes source column y, row
// 23 - x; target (0, 0) is source (0, 23). Three more quarter turns must give back the very same
// bytes. The 640 by 480 JPEG checks sizes only.
TEST_F(PictureTest, AQuarterTurnMovesEveryPixelAndFourGiveThePictureBack) {
    PutFile(u"\\grid.bmp", BmpOf(32, 24));
    CRotatingPicture picture;
    ASSERT_TRUE(picture.LoadFromFile(&screen, u"\\grid.bmp"));
    const auto source = PixelsOf(picture.GetBitmap());
    ASSERT_TRUE(picture.Rotate(1.5707963267948966));
    EXPECT_EQ(picture.GetWidth(), 24);
    EXPECT_EQ(picture.GetHeight(), 32);
    // Clockwise: the source's left column is the top row, read bottom up.
    const auto turned = PixelsOf(picture.GetBitmap());
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(turned[size_t(y * 24 + x)], source[size_t((23 - x) * 32 + y)]) << x << "," << y;
    for (int turn = 0; turn < 3; ++turn) ASSERT_TRUE(picture.Rotate(1.5707963267948966));
    EXPECT_EQ(PixelsOf(picture.GetBitmap()), source);

    PutFile(u"\\wide.jpg", JpegOf(640, 480));
    CRotatingPicture wide;
    ASSERT_TRUE(wide.LoadFromFile(&screen, u"\\wide.jpg"));
    ASSERT_TRUE(wide.Rotate(1.5707963267948966));
    EXPECT_EQ(wide.GetWidth(), 480);
    EXPECT_EQ(wide.GetHeight(), 640);
}

// Any other angle: every target pixel takes the source pixel the
// single-precision formula names, white where it names none.
TEST_F(PictureTest, OtherAnglesGiveTheFormulasPixels) {
    PutFile(u"\\small.bmp", BmpOf(6, 4));
    CRotatingPicture picture;
    ASSERT_TRUE(picture.LoadFromFile(&screen, u"\\small.bmp"));
    const Bits before = BitsOf(picture.GetBitmap());
    const auto source = PixelsOf(picture.GetBitmap());
    const double angle = 0.5235987755982988;  // pi/6
    ASSERT_TRUE(picture.Rotate(angle));
    // The angle becomes a float first, and cos and sin of that float are kept as floats, so the
    // single-precision results are reproduced.
    const float a = float(angle), c = float(std::cos(double(a))), s = float(std::sin(double(a)));
    const float fw = 6, fh = 4;
    // These are the turned corners of the 6 by 4 picture, truncated to int. At pi/6, c is about
    // 0.866 and s is 0.5, so xs is 0, -2, 3, 5 and ys is 0, 3, 6, 3.
    const int xs[] = {0, int(-fh * s), int(fw * c - fh * s), int(fw * c)};
    const int ys[] = {0, int(fh * c), int(fw * s + fh * c), int(fw * s)};
    // The minimum is taken over all four corners but the maximum over the three away from the
    // origin, which gives 7 by 6 here.
    const int minx = *std::min_element(xs, xs + 4), miny = *std::min_element(ys, ys + 4);
    const int maxx = *std::max_element(xs + 1, xs + 4), maxy = *std::max_element(ys + 1, ys + 4);
    ASSERT_EQ(picture.GetWidth(), maxx - minx);
    ASSERT_EQ(picture.GetHeight(), maxy - miny);
    const auto turned = PixelsOf(picture.GetBitmap());
    // White is every byte 0xFF, as many bytes as the bitmap has per pixel.
    const std::vector<BYTE> white(size_t(before.bytesPerPixel), 0xFF);
    for (int y = miny; y < maxy; ++y)
        for (int x = minx; x < maxx; ++x) {
            // Each target pixel maps back through the inverse turn, truncated toward zero. (0, 0)
            // names source (0, 0). (-2, 0) gives sx = int(-1.73) = -1, which is outside, so that
            // pixel must be white.
            const int sx = int(float(x) * c + float(y) * s), sy = int(float(y) * c - float(x) * s);
            const bool inside = sx >= 0 && sx < 6 && sy >= 0 && sy < 4;
            EXPECT_EQ(turned[size_t((y - miny) * (maxx - minx) + (x - minx))],
                      inside ? source[size_t(sy * 6 + sx)] : white)
                << x << "," << y;
        }
}

// Drawing goes to the offscreen context, and the canvas stays white at (6, 6) until the object is
// destroyed at the closing brace. Then the clip box, here the whole 200 by 120 canvas, is copied
// back at once.
TEST_F(PictureTest, OffscreenDrawingReachesTheTargetOnlyWhenClosed) {
    {
        // The whole clip box is copied back: its users paint all of it.
        COffscreenDC off(&canvas);
        off.FillSolidRect(0, 0, 200, 120, RGB(0, 255, 0));
        off.FillSolidRect(5, 5, 10, 10, RGB(0, 0, 255));
        EXPECT_EQ(At(6, 6), RGB(255, 255, 255));
    }
    EXPECT_EQ(At(6, 6), RGB(0, 0, 255));
    EXPECT_EQ(At(15, 15), RGB(0, 255, 0));
    EXPECT_EQ(At(199, 119), RGB(0, 255, 0));
}

// Four pixels alternate black and red, and red is the transparent colour. The mask is black where
// the picture shows and white where it is transparent, while the image keeps the red pixel's own
// colour.
TEST_F(PictureTest, TheMaskSeparatesTheTransparentColour) {
    PutFile(u"\\mask.bmp",
            EncodeBmp(Paint(4, 1, [](int x, int) { return x % 2 ? 0xFFFF0000u : 0xFF000000u; }), 24, false));
    CPicture picture;
    ASSERT_TRUE(picture.LoadFromFile(&screen, u"\\mask.bmp"));
    CMaskedBitmap masked(picture.GetBitmap(), 4, 1, RGB(255, 0, 0));
    CDC dc;
    dc.Attach(::CreateCompatibleDC(nullptr));
    HGDIOBJ old = ::SelectObject(dc, masked.GetMask());
    EXPECT_EQ(::GetPixel(dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(::GetPixel(dc, 1, 0), RGB(255, 255, 255));
    ::SelectObject(dc, masked.GetImage());
    EXPECT_EQ(::GetPixel(dc, 1, 0), RGB(255, 0, 0));
    ::SelectObject(dc, old);
    dc.DeleteDC();
}

}  // namespace
}  // namespace gallery_test
