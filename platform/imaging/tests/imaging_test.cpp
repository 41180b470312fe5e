// The picture decoder: each format read to the exact pixels written, the
// scaling to the caller's limits, transparency, the record's checks, and
// damaged, truncated and oversized pictures refused without a bitmap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "platform/base/endian.h"
#include "platform/imaging/imgdecmp.h"
#include "platform/imaging/tests/encoders.h"
#include "platform/kernel/fault.h"

#include <zlib.h>

namespace {

using namespace imaging::testing;
namespace fs = std::filesystem;

// The picture's bytes handed out at most `chunk` at a time.
struct Feed {
    const Bytes* bytes = nullptr;
    size_t at = 0;
    size_t chunk = 1 << 30;
    size_t calls = 0;
};

DWORD ReadFeed(LPBYTE out, DWORD count, LPARAM user) {
    Feed& feed = *reinterpret_cast<Feed*>(user);
    ++feed.calls;
    const size_t n = std::min({size_t(count), feed.chunk, feed.bytes->size() - feed.at});
    if (n) std::memcpy(out, feed.bytes->data() + feed.at, n);
    feed.at += n;
    return DWORD(n);
}

struct Options {
    int maxWidth = 240;
    int maxHeight = 320;
    int scale = 100;
    int bitDepth = 24;
    COLORREF transparent = kKeepTransparency;
    size_t chunk = 1 << 30;
    DWORD bufferSize = 16384;
    bool middleRowOnly = false;  // a large result: pixels holds its middle row alone
};

struct Decoded {
    HRESULT result = E_FAIL;
    HBITMAP bitmap = nullptr;
    int width = 0;
    int height = 0;
    int bitsPixel = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top-down
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

Decoded Decode(const Bytes& bytes, const Options& o = {}) {
    Feed feed{&bytes, 0, o.chunk};
    std::vector<BYTE> buffer(o.bufferSize, 0);
    Decoded d;
    ImageDecodeParams p{};
    p.size = sizeof p;
    p.buffer = buffer.data();
    p.bufferSize = o.bufferSize;
    p.bitmapOut = &d.bitmap;
    p.bitDepth = o.bitDepth;
    p.userValue = reinterpret_cast<LPARAM>(&feed);
    p.scale = o.scale;
    p.maxWidth = o.maxWidth;
    p.maxHeight = o.maxHeight;
    p.readProc = ReadFeed;
    p.transparentColour = o.transparent;
    d.result = DecompressImageIndirect(&p);
    if (!d.bitmap) return d;
    BITMAP bm{};
    GetObjectW(d.bitmap, sizeof bm, &bm);
    d.width = bm.bmWidth;
    d.height = bm.bmHeight;
    d.bitsPixel = bm.bmBitsPixel;
    DIBSECTION dib{};
    GetObjectW(d.bitmap, sizeof dib, &dib);
    if (d.bitsPixel >= 24) {
        // Straight from the bits (rows top-down): reading a large picture
        // pixel by pixel through a DC would take long.
        const auto* bits = static_cast<const uint8_t*>(dib.dsBm.bmBits);
        const int bytes = d.bitsPixel / 8;
        for (int y = o.middleRowOnly ? d.height / 2 : 0; y < (o.middleRowOnly ? d.height / 2 + 1 : d.height); ++y)
            for (int x = 0; x < d.width; ++x) {
                const uint8_t* p = bits + size_t(y) * size_t(dib.dsBm.bmWidthBytes) + size_t(x) * size_t(bytes);
                d.pixels.push_back(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
            }
    } else {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, d.bitmap);
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x) {
                const COLORREF c = GetPixel(dc, x, y);
                d.pixels.push_back(uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c));
            }
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    DeleteObject(d.bitmap);
    return d;
}

Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Four colours in quarters, with a mark in one corner that shows the rows'
// and columns' order.
Picture Quarters(int width, int height) {
    return Paint(width, height, [=](int x, int y) -> uint32_t {
        if (x == 0 && y == 0) return 0xFF000000;
        const bool right = x >= width / 2, bottom = y >= height / 2;
        return bottom ? (right ? 0xFFFFFF00 : 0xFF0000FF) : (right ? 0xFF00FF00 : 0xFFFF0000);
    });
}

// The picture in every format, each at the depths and forms it has, with the
// largest difference a pixel may show (JPEG is lossy).
struct Sample {
    std::string name;
    Bytes bytes;
    int tolerance;
};

std::vector<Sample> Samples(const Picture& p) {
    std::vector<Sample> s;
    s.push_back({"png", EncodePng(p, false, false), 0});
    s.push_back({"png-alpha", EncodePng(p, true, false), 0});
    s.push_back({"png-interlaced", EncodePng(p, false, true), 0});
    s.push_back({"jpeg", EncodeJpeg(p, false, false), 40});
    s.push_back({"jpeg-progressive", EncodeJpeg(p, true, false), 40});
    s.push_back({"bmp-4", EncodeBmp(p, 4, false), 0});
    s.push_back({"bmp-8", EncodeBmp(p, 8, true), 0});
    s.push_back({"bmp-24", EncodeBmp(p, 24, false), 0});
    s.push_back({"bmp-32", EncodeBmp(p, 32, true), 0});
    GifPicture g{p.width, p.height, {}, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0, 0, 0}};
    for (uint32_t c : p.argb)
        g.indexes.push_back(uint8_t(std::find(g.palette.begin(), g.palette.end(), c & 0xFFFFFF) - g.palette.begin()));
    s.push_back({"gif", EncodeGif(g), 0});
    g.interlaced = true;
    s.push_back({"gif-interlaced", EncodeGif(g), 0});
    return s;
}

int Difference(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

TEST(ImagingTest, EachFormatGivesThePixelsWritten) {
    const Picture p = Quarters(16, 16);
    for (const Sample& s : Samples(p)) {
        SCOPED_TRACE(s.name);
        const Decoded d = Decode(s.bytes);
        ASSERT_EQ(d.result, S_OK);
        ASSERT_EQ(d.width, 16);
        ASSERT_EQ(d.height, 16);
        EXPECT_EQ(d.bitsPixel, 24);
        // JPEG blurs the one-pixel mark: its 8 x 8 block is left out.
        for (int y = 0; y < 16; ++y)
            for (int x = s.tolerance && y < 8 ? 8 : 0; x < 16; ++x)
                ASSERT_LE(Difference(d.At(x, y), p.At(x, y) & 0xFFFFFF), s.tolerance) << x << "," << y;
    }
}

// Where the stored pixel (x, y) of a w x h picture stands once the photo's
// EXIF orientation is applied, worked out from the tag's meaning.
std::pair<int, int> Upright(int orientation, int x, int y, int w, int h) {
    switch (orientation) {
        case 2: return {w - 1 - x, y};          // mirrored left to right
        case 3: return {w - 1 - x, h - 1 - y};  // a half turn
        case 4: return {x, h - 1 - y};          // mirrored top to bottom
        case 5: return {y, x};                  // along the main diagonal
        case 6: return {h - 1 - y, x};          // a quarter turn clockwise
        case 7: return {h - 1 - y, w - 1 - x};  // along the other diagonal
        case 8: return {y, w - 1 - x};          // a quarter turn anticlockwise
        default: return {x, y};
    }
}

// A photo comes out upright, as its EXIF orientation says: every one of the
// eight, in a JPEG's EXIF segment and a PNG's eXIf chunk, either byte order,
// at its own size, and reduced to the caller's limits, which hold for the
// picture upright (a portrait photo stored on its side fits a portrait box).
TEST(ImagingTest, PhotosComeOutUprightAsTheirOrientationSays) {
    const int w = 24, h = 16;
    const Picture p = Quarters(w, h);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (const bool big : {false, true}) {
            for (const Sample& s :
                 {Sample{"png", EncodePng(p, false, false), 0}, Sample{"png-interlaced", EncodePng(p, false, true), 0},
                  Sample{"jpeg", EncodeJpeg(p, false, false), 40}}) {
                SCOPED_TRACE(s.name + " orientation " + std::to_string(orientation) + (big ? " MM" : " II"));
                const Bytes bytes = WithExifOrientation(s.bytes, orientation, big);
                const bool turned = orientation >= 5;
                const Decoded d = Decode(bytes);
                ASSERT_EQ(d.result, S_OK);
                ASSERT_EQ(d.width, turned ? h : w);
                ASSERT_EQ(d.height, turned ? w : h);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        if (s.tolerance && x < 8 && y < 8) continue;  // JPEG blurs the one-pixel mark
                        const auto [ux, uy] = Upright(orientation, x, y, w, h);
                        ASSERT_LE(Difference(d.At(ux, uy), p.At(x, y) & 0xFFFFFF), s.tolerance) << x << "," << y;
                    }
                if (s.tolerance == 0) {
                    const auto [mx, my] = Upright(orientation, 0, 0, w, h);
                    EXPECT_EQ(d.At(mx, my), 0u);  // the corner mark, exactly
                }
                // Limits of 8 x 12: upright, a turned photo is 16 x 24 and
                // fits at 8 x 12; one kept as stored, 24 x 16, at 8 x 5.
                const Decoded small = Decode(bytes, Options{.maxWidth = 8, .maxHeight = 12});
                ASSERT_EQ(small.result, S_OK);
                EXPECT_EQ(small.width, 8);
                EXPECT_EQ(small.height, turned ? 12 : 5);
                // The quarter the stored top-left quarter went to is red.
                const auto [qx, qy] = Upright(orientation, w / 4, h / 4, w, h);
                const int sx = qx * small.width / (turned ? h : w), sy = qy * small.height / (turned ? w : h);
                EXPECT_LE(Difference(small.At(sx, sy), 0xFF0000), s.tolerance) << sx << "," << sy;
            }
        }
    }
}

// An orientation that does not read is taken as upright: a value outside 1
// to 8, another type, a directory or an entry beyond the block, a bad
// byte-order mark. Never read outside the block (the sanitizers watch).
TEST(ImagingTest, AnExifBlockThatDoesNotReadLeavesThePhotoAsStored) {
    const Picture p = Quarters(12, 8);
    const Bytes jpeg = EncodeJpeg(p, false, false);
    const Bytes six = WithExifOrientation(jpeg, 6);
    // The TIFF structure starts 10 bytes in: FF D8, FF E1, the length, "Exif\0\0".
    const size_t tiff = 2 + 4 + 6;
    const size_t entry = tiff + 8 + 2 + 12;  // the second entry, the orientation
    std::vector<std::pair<std::string, Bytes>> cases;
    auto with = [&](const std::string& name, size_t at, std::initializer_list<uint8_t> values) {
        Bytes b = six;
        std::copy(values.begin(), values.end(), b.begin() + long(at));
        cases.emplace_back(name, b);
    };
    with("value 9", entry + 8, {9, 0});
    with("value 0", entry + 8, {0, 0});
    with("a long", entry + 2, {4, 0});
    with("two values", entry + 4, {2, 0, 0, 0});
    with("directory beyond the block", tiff + 4, {0xF0, 0xFF, 0, 0});
    with("directory at the block's last byte", tiff + 4, {0x31, 0, 0, 0});
    with("no byte order", tiff, {'X', 'X'});
    with("not 42", tiff + 2, {43, 0});
    with("not Exif", 6, {'E', 'x', 'i', 'F'});
    for (const auto& [name, bytes] : cases) {
        const Decoded d = Decode(bytes);
        EXPECT_EQ(d.result, S_OK) << name;
        EXPECT_EQ(d.width, 12) << name;
        EXPECT_EQ(d.height, 8) << name;
    }
    // A count beyond the block: the entries that are there are read.
    Bytes many = six;
    many[tiff + 8] = many[tiff + 9] = 0xFF;
    EXPECT_EQ(Decode(many).width, 8);
    // Every prefix of the block, the segment's length cut to match.
    for (size_t n = 0; n < six.size() - jpeg.size(); ++n) {
        Bytes cut(six.begin(), six.begin() + long(tiff + n));
        const size_t length = cut.size() - 4;
        cut[4] = uint8_t(length >> 8);
        cut[5] = uint8_t(length);
        cut.insert(cut.end(), jpeg.begin() + 2, jpeg.end());
        const Decoded d = Decode(cut);
        ASSERT_EQ(d.result, S_OK) << n;
    }
}

TEST(ImagingTest, ReadsThroughAnyChunkSizeAndASmallBuffer) {
    const Picture p = Quarters(8, 6);
    for (const Sample& s : Samples(p)) {
        SCOPED_TRACE(s.name);
        const Decoded whole = Decode(s.bytes);
        Options o;
        o.chunk = 1;
        o.bufferSize = 64;
        const Decoded bytewise = Decode(s.bytes, o);
        ASSERT_EQ(bytewise.result, S_OK);
        EXPECT_EQ(bytewise.pixels, whole.pixels);
    }
}

TEST(ImagingTest, SmallBmpDepthsAndXbm) {
    const Picture twoColours = Paint(13, 3, [](int x, int y) -> uint32_t { return (x + y) % 3 ? 0xFFFFFF : 0; });
    const Picture fourColours = Paint(7, 5, [](int x, int y) -> uint32_t {
        static const uint32_t kColours[4] = {0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF};
        return kColours[(x + 2 * y) % 4];
    });
    const struct {
        const char* name;
        Bytes bytes;
        const Picture* picture;
    } cases[] = {
        {"bmp-1", EncodeBmp(twoColours, 1, false), &twoColours},
        {"bmp-2 (.2bp)", EncodeBmp(fourColours, 2, false), &fourColours},
        {"xbm", Of(EncodeXbm(twoColours, "tick")), &twoColours},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = Decode(c.bytes);
        ASSERT_EQ(d.result, S_OK);
        ASSERT_EQ(d.width, c.picture->width);
        ASSERT_EQ(d.height, c.picture->height);
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x) ASSERT_EQ(d.At(x, y), c.picture->At(x, y) & 0xFFFFFF) << x << "," << y;
    }
    // 16 bits keep five bits a channel.
    const Picture grey = Paint(3, 2, [](int, int) -> uint32_t { return 0x808080; });
    const Decoded d16 = Decode(EncodeBmp(grey, 16, false));
    ASSERT_EQ(d16.result, S_OK);
    EXPECT_LE(Difference(d16.At(2, 1), 0x808080), 8);
}

TEST(ImagingTest, LargerPicturesShrinkToTheLimitsKeepingTheirShape) {
    const struct {
        int width, height, maxWidth, maxHeight, scale, wantWidth, wantHeight;
    } cases[] = {
        {480, 100, 240, 320, 100, 240, 50},   // too wide: the width fits
        {100, 960, 240, 320, 100, 33, 320},   // too tall: the height fits
        {300, 400, 240, 320, 100, 240, 320},  // both, in proportion
        {120, 80, 240, 320, 100, 120, 80},    // smaller: as it is
        {120, 80, 240, 320, 50, 60, 40},      // scaled
        {120, 80, 240, 320, 300, 240, 160},   // scaled up, then fitted
        {1000, 1, 240, 320, 100, 240, 1},     // at least a pixel a side
        {500, 500, 0, 0, 100, 500, 500},      // no limits
        {500, 500, 100, 0, 100, 100, 100},    // a width limit only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " scale " << c.scale);
        Options o;
        o.maxWidth = c.maxWidth;
        o.maxHeight = c.maxHeight;
        o.scale = c.scale;
        const Decoded d = Decode(EncodeBmp(Quarters(c.width, c.height), 24, false), o);
        ASSERT_EQ(d.result, S_OK);
        EXPECT_EQ(d.width, c.wantWidth);
        EXPECT_EQ(d.height, c.wantHeight);
    }
}

TEST(ImagingTest, ShrinkingAveragesAndGrowingRepeats) {
    // A black and white checkerboard halved is mid-grey all over.
    const Picture board = Paint(8, 8, [](int x, int y) -> uint32_t { return (x + y) % 2 ? 0xFFFFFF : 0; });
    Options half;
    half.maxWidth = 4;
    half.maxHeight = 4;
    const Decoded d = Decode(EncodeBmp(board, 1, false), half);
    ASSERT_EQ(d.result, S_OK);
    ASSERT_EQ(d.width, 4);
    for (uint32_t p : d.pixels) EXPECT_LE(Difference(p, 0x808080), 1);
    // The quarters survive a reduction to an odd size, and a doubling, with
    // the rows stored either way up.
    for (bool topDown : {true, false})
        for (int scale : {37, 200}) {
            SCOPED_TRACE(::testing::Message() << "scale " << scale << (topDown ? " top-down" : " bottom-up"));
            Options o;
            o.scale = scale;
            o.maxWidth = o.maxHeight = 0;
            const Decoded q = Decode(EncodeBmp(Quarters(40, 20), 24, topDown), o);
            ASSERT_EQ(q.result, S_OK);
            // The black mark top left: repeated, or darkening the red it is
            // averaged with.
            if (scale > 100) EXPECT_EQ(q.At(0, 0), 0x000000u);
            else EXPECT_LT(q.At(0, 0), 0xFF0000u);
            EXPECT_EQ(q.At(q.width - 1, 0), 0x00FF00u);
            EXPECT_EQ(q.At(0, q.height - 1), 0x0000FFu);
            EXPECT_EQ(q.At(q.width - 1, q.height - 1), 0xFFFF00u);
        }
}

TEST(ImagingTest, JpegsFarLargerThanAskedAreReducedWhileDecoding) {
    const Picture p = Quarters(640, 480);
    Options o;
    o.maxWidth = 80;
    o.maxHeight = 80;
    const Decoded d = Decode(EncodeJpeg(p, false, false), o);
    ASSERT_EQ(d.result, S_OK);
    EXPECT_EQ(d.width, 80);
    EXPECT_EQ(d.height, 60);
    EXPECT_LE(Difference(d.At(70, 5), 0x00FF00), 40);
    EXPECT_LE(Difference(d.At(5, 55), 0x0000FF), 40);
    const Decoded grey = Decode(EncodeJpeg(p, true, true), o);
    ASSERT_EQ(grey.result, S_OK);
    EXPECT_EQ(grey.At(70, 5) >> 16, grey.At(70, 5) & 0xFF);  // grey stays grey
}

TEST(ImagingTest, TransparencyShowsTheGivenColourOrThePicturesOwn) {
    // PNG: the left half transparent, the right half half-transparent blue.
    const Picture png = Paint(4, 2, [](int x, int) -> uint32_t { return x < 2 ? 0x00000000 : 0x800000FF; });
    const Bytes pngBytes = EncodePng(png, true, false);
    Options red;
    red.transparent = RGB(255, 0, 0);
    const Decoded overRed = Decode(pngBytes, red);
    ASSERT_EQ(overRed.result, S_OK);
    EXPECT_EQ(overRed.At(0, 0), 0xFF0000u);
    EXPECT_LE(Difference(overRed.At(3, 1), 0x7F0080), 1);
    const Decoded kept = Decode(pngBytes);
    EXPECT_EQ(kept.At(0, 0), 0xFFFFFFu);  // nothing of its own to show: white

    // GIF: index 1 transparent; the image covers only part of its screen.
    GifPicture g{2, 1, {0, 1}, {0x112233, 0x445566}};
    g.screenWidth = 3;
    g.screenHeight = 2;
    g.transparent = 1;
    g.background = 0;
    const Bytes gifBytes = EncodeGif(g);
    const Decoded gifRed = Decode(gifBytes, red);
    ASSERT_EQ(gifRed.result, S_OK);
    ASSERT_EQ(gifRed.width, 3);
    EXPECT_EQ(gifRed.At(0, 0), 0x112233u);
    EXPECT_EQ(gifRed.At(1, 0), 0xFF0000u);
    EXPECT_EQ(gifRed.At(2, 1), 0xFF0000u);  // uncovered
    const Decoded gifOwn = Decode(gifBytes);
    EXPECT_EQ(gifOwn.At(1, 0), 0x445566u);
    EXPECT_EQ(gifOwn.At(2, 1), 0x112233u);  // the screen's background colour
}

TEST(ImagingTest, TheBitmapHasTheDepthAskedFor) {
    const Bytes bytes = EncodeBmp(Quarters(4, 4), 24, false);
    for (int depth : {1, 8, 16, 24, 32}) {
        Options o;
        o.bitDepth = depth;
        const Decoded d = Decode(bytes, o);
        ASSERT_EQ(d.result, S_OK);
        EXPECT_EQ(d.bitsPixel, depth <= 16 ? 16 : depth);
        EXPECT_EQ(d.At(3, 3), 0xFFFF00u);  // pure colours survive 5-6-5
    }
}

TEST(ImagingTest, ARecordNotFilledInIsRefused) {
    const Bytes bytes = EncodeBmp(Quarters(4, 4), 24, false);
    Feed feed{&bytes};
    BYTE buffer[256];
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
    auto good = [&] {
        ImageDecodeParams p{};
        p.size = sizeof p;
        p.buffer = buffer;
        p.bufferSize = sizeof buffer;
        p.bitmapOut = &bitmap;
        p.bitDepth = 24;
        p.userValue = reinterpret_cast<LPARAM>(&feed);
        p.scale = 100;
        p.readProc = ReadFeed;
        p.transparentColour = kKeepTransparency;
        return p;
    };
    const std::vector<std::function<void(ImageDecodeParams&)>> spoilers = {
        [](ImageDecodeParams& p) { p.size = 60; },
        [](ImageDecodeParams& p) { p.buffer = nullptr; },
        [](ImageDecodeParams& p) { p.bufferSize = 8; },
        [](ImageDecodeParams& p) { p.bytesInBuffer = p.bufferSize + 1; },
        [](ImageDecodeParams& p) { p.bitmapOut = nullptr; },
        [](ImageDecodeParams& p) { p.readProc = nullptr; },
        [](ImageDecodeParams& p) { p.scale = 0; },
        [](ImageDecodeParams& p) { p.bitDepth = 0; },
        [](ImageDecodeParams& p) { p.bitDepth = 48; },
    };
    for (size_t i = 0; i < spoilers.size(); ++i) {
        ImageDecodeParams p = good();
        spoilers[i](p);
        EXPECT_EQ(DecompressImageIndirect(&p), E_INVALIDARG) << i;
    }
    EXPECT_EQ(DecompressImageIndirect(nullptr), E_INVALIDARG);
    ImageDecodeParams p = good();
    ASSERT_EQ(DecompressImageIndirect(&p), S_OK);
    DeleteObject(bitmap);
}

TEST(ImagingTest, BytesAlreadyInTheBufferAreReadFirst) {
    const Bytes bytes = EncodeGif(GifPicture{2, 2, {0, 1, 1, 0}, {0x000000, 0xFFFFFF}});
    Feed feed{&bytes, 10};  // the rest after the first ten
    std::vector<BYTE> buffer(1024);
    std::memcpy(buffer.data(), bytes.data(), 10);
    HBITMAP bitmap = nullptr;
    ImageDecodeParams p{};
    p.size = sizeof p;
    p.buffer = buffer.data();
    p.bufferSize = 1024;
    p.bytesInBuffer = 10;
    p.bitmapOut = &bitmap;
    p.bitDepth = 24;
    p.userValue = reinterpret_cast<LPARAM>(&feed);
    p.scale = 100;
    p.readProc = ReadFeed;
    p.transparentColour = kKeepTransparency;
    ASSERT_EQ(DecompressImageIndirect(&p), S_OK);
    DeleteObject(bitmap);
}

// A callback that claims more than it was asked for is not believed.
DWORD Boastful(LPBYTE out, DWORD count, LPARAM user) {
    Feed& feed = *reinterpret_cast<Feed*>(user);
    const size_t n = std::min(size_t(count), feed.bytes->size() - feed.at);
    if (n) std::memcpy(out, feed.bytes->data() + feed.at, n);
    feed.at += n;
    return n ? count + 4096 : 0;
}

// Endless zeros after the bytes given.
DWORD Endless(LPBYTE out, DWORD count, LPARAM user) {
    Feed& feed = *reinterpret_cast<Feed*>(user);
    ++feed.calls;
    const size_t n = std::min(size_t(count), feed.bytes->size() - std::min(feed.at, feed.bytes->size()));
    if (n) std::memcpy(out, feed.bytes->data() + std::min(feed.at, feed.bytes->size()), n);
    std::memset(out + n, 0, count - n);
    feed.at += count;
    return count;
}

HRESULT DecodeWith(const Bytes& bytes, ImageReadProc read, Feed* feed) {
    feed->bytes = &bytes;
    std::vector<BYTE> buffer(16384);
    HBITMAP bitmap = nullptr;
    ImageDecodeParams p{};
    p.size = sizeof p;
    p.buffer = buffer.data();
    p.bufferSize = DWORD(buffer.size());
    p.bitmapOut = &bitmap;
    p.bitDepth = 24;
    p.userValue = reinterpret_cast<LPARAM>(feed);
    p.scale = 100;
    p.maxWidth = 240;
    p.maxHeight = 320;
    p.readProc = read;
    p.transparentColour = kKeepTransparency;
    const HRESULT hr = DecompressImageIndirect(&p);
    if (bitmap) DeleteObject(bitmap);
    EXPECT_EQ(bitmap != nullptr, hr == S_OK);
    return hr;
}

TEST(ImagingTest, ACallbackIsNeverBelievedBeyondTheBufferNorReadForever) {
    Feed boast;
    EXPECT_EQ(DecodeWith(EncodeBmp(Quarters(30, 30), 24, false), Boastful, &boast), S_OK);
    // Pixels far beyond a file that never ends: reading stops at the bound.
    Bytes farAway = EncodeBmp(Quarters(2, 2), 24, false);
    le::WriteU32(&farAway[10], 0xFFFFFFF0u);
    Feed endless;
    EXPECT_EQ(DecodeWith(farAway, Endless, &endless), E_FAIL);
    EXPECT_LE(uint64_t(endless.calls) * 16384, kImageMaxInputBytes + 16384);
    // An XBM whose header never reaches its brace.
    Feed text;
    EXPECT_EQ(DecodeWith(Of("#define a_width 8\n"), Endless, &text), E_FAIL);
    EXPECT_LT(text.calls, 10u);
}

// Every proper prefix of every sample is refused, with nothing returned;
// but a JPEG whose rows have begun gives what it holds, told incomplete.
TEST(ImagingTest, TruncatedPicturesAreRefused) {
    const Picture p = Quarters(9, 7);
    std::vector<Sample> samples = Samples(p);
    samples.push_back(
        {"bmp-1", EncodeBmp(Paint(9, 7, [](int x, int) -> uint32_t { return x % 2 ? 0xFFFFFF : 0; }), 1, false), 0});
    samples.push_back({"xbm", Of(EncodeXbm(p, "q")), 0});
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.name);
        ASSERT_EQ(Decode(s.bytes).result, S_OK);
        // An XBM cut inside its last value ("0" of "0x00") still reads: its
        // prefixes must fail up to the blank before that value.
        size_t longest = s.bytes.size();
        if (s.name == "xbm")
            longest = size_t(std::find(s.bytes.rbegin(), s.bytes.rend(), ',').base() - s.bytes.begin()) + 2;
        for (size_t n = 0; n < longest; ++n) {
            const Bytes prefix(s.bytes.begin(), s.bytes.begin() + long(n));
            const Decoded d = Decode(prefix);
            // A PNG or GIF may keep a trailer the picture does not need.
            if (d.result == S_OK &&
                (s.name.rfind("png", 0) == 0 || s.name.rfind("gif", 0) == 0 || s.name.rfind("jpeg", 0) == 0) &&
                n >= s.bytes.size() - 16)
                continue;
            if (s.name.rfind("jpeg", 0) == 0 && d.result == kImageIncomplete) {
                ASSERT_EQ(d.width, 9);
                ASSERT_EQ(d.height, 7);
                continue;
            }
            ASSERT_EQ(d.result, E_FAIL) << n << " of " << s.bytes.size();
            ASSERT_EQ(d.bitmap, nullptr);
        }
    }
}

// A photo with a colour profile is shown in sRGB, as the screen's colours
// are: the reddest red of sRGB, stored in an Adobe RGB photo as 218, 0, 0,
// comes out red again; without the profile the stored values show; a
// profile that does not read leaves them as stored.
TEST(ImagingTest, AJpegsColourProfileIsTurnedIntoSrgb) {
    const Picture red = Paint(16, 16, [](int, int) -> uint32_t { return 0xFFDA0000; });
    const Bytes jpeg = EncodeJpeg(red, false, false);
    const Bytes profile = AdobeRgbProfile();
    ASSERT_GT(profile.size(), 100u);
    const Decoded plain = Decode(jpeg);
    ASSERT_EQ(plain.result, S_OK);
    EXPECT_LE(Difference(plain.At(8, 8), 0xDA0000), 6);
    const Decoded converted = Decode(WithIccProfile(jpeg, profile));
    ASSERT_EQ(converted.result, S_OK);
    EXPECT_LE(Difference(converted.At(8, 8), 0xFF0000), 12) << std::hex << converted.At(8, 8);
    Bytes damaged = profile;
    std::fill(damaged.begin() + 40, damaged.end(), 0xEE);
    const Decoded unread = Decode(WithIccProfile(jpeg, damaged));
    ASSERT_EQ(unread.result, S_OK);
    EXPECT_LE(Difference(unread.At(8, 8), 0xDA0000), 6);
}

// A JPEG whose copy broke off shows its top as far as it came, the rest
// grey, told incomplete (ImageMagick shows it so too); cut inside its
// header, it is refused.
TEST(ImagingTest, AJpegCutShortGivesItsTopRows) {
    // Red above, blue below, with a grain that makes the rows' data the
    // most of the file.
    const Picture p = Paint(64, 64, [](int x, int y) -> uint32_t {
        const uint32_t grain = uint32_t((x * 7 + y * 13) % 5) * 6;
        return y < 32 ? 0xFFE00000 | grain << 8 | grain : 0xFF0000E0 | grain << 16 | grain << 8;
    });
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const Bytes whole = EncodeJpeg(p, progressive, false);
        // Within the last scan's data (a progressive picture's scans each
        // open with their own tables: one cut inside those is damaged).
        const Bytes cut(whole.begin(), whole.end() - 40);
        const Decoded d = Decode(cut);
        ASSERT_EQ(d.result, kImageIncomplete);
        ASSERT_EQ(d.width, 64);
        ASSERT_EQ(d.height, 64);
        EXPECT_LE(Difference(d.At(32, 8), 0xE00000), 60);  // the top, red
        const Bytes header(whole.begin(), whole.begin() + 100);
        EXPECT_EQ(Decode(header).result, E_FAIL);
        EXPECT_EQ(Decode(header).bitmap, nullptr);
    }
}

// Formats known by their first bytes and not read say so: a phone's HEIC
// photo, AVIF, TIFF, WebP; a file of other bytes is simply not read.
TEST(ImagingTest, FormatsNotReadAreToldByName) {
    auto bytes = [](std::initializer_list<uint8_t> head) {
        Bytes b(head);
        b.resize(200, 0);
        return b;
    };
    const struct {
        Bytes bytes;
        const char16_t* name;
    } cases[] = {
        {bytes({0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0}), u"HEIC"},
        {bytes({0, 0, 0, 0x1C, 'f', 't', 'y', 'p', 'm', 'i', 'f', '1', 0, 0, 0, 0}), u"HEIC"},
        {bytes({0, 0, 0, 0x20, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f', 0, 0, 0, 0}), u"AVIF"},
        {bytes({'I', 'I', '*', 0, 8, 0, 0, 0}), u"TIFF"},
        {bytes({'M', 'M', 0, '*', 0, 0, 0, 8}), u"TIFF"},
        {bytes({'R', 'I', 'F', 'F', 0x40, 0, 0, 0, 'W', 'E', 'B', 'P'}), u"WebP"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImageFormatNotReadOf(c.bytes), std::u16string_view(c.name));
        const Decoded d = Decode(c.bytes);
        EXPECT_EQ(d.result, kImageFormatNotRead);
        EXPECT_EQ(d.bitmap, nullptr);
    }
    const Bytes text = Of("Quarterly figures, not a picture at all\n");
    EXPECT_TRUE(ImageFormatNotReadOf(text).empty());
    EXPECT_EQ(Decode(text).result, E_FAIL);
    EXPECT_TRUE(ImageFormatNotReadOf(Bytes{'I', 'I'}).empty());
}

// Bytes changed at random: never a crash or an overrun (the sanitizers
// watch), and a bitmap exactly when the result is S_OK.
TEST(ImagingTest, DamagedPicturesNeverCrash) {
    std::mt19937 random(7);
    const Picture p = Quarters(12, 10);
    std::vector<Sample> samples = Samples(p);
    samples.push_back({"xbm", Of(EncodeXbm(p, "q")), 0});
    samples.push_back(
        {"bmp-2", EncodeBmp(Paint(5, 3, [](int x, int) -> uint32_t { return (x % 4) * 0x303030; }), 2, false), 0});
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.name);
        for (int round = 0; round < 150; ++round) {
            Bytes damaged = s.bytes;
            const int changes = 1 + int(random() % 4);
            for (int i = 0; i < changes; ++i) damaged[random() % damaged.size()] = uint8_t(random());
            const Decoded d = Decode(damaged);
            ASSERT_TRUE(d.result == S_OK || d.result == E_FAIL || d.result == kImageTooLarge ||
                        d.result == kImageIncomplete || d.result == kImageFormatNotRead);
        }
    }
}

// Headers that promise what no file should get: each is refused before
// anything is allocated for it, those of sizes beyond the decoder's bounds
// as too large.
TEST(ImagingTest, DamagedHeadersOfEachFormatAreRefused) {
    Bytes bmpHuge = EncodeBmp(Quarters(2, 2), 24, false);
    le::WriteU32(&bmpHuge[18], 100000);
    Bytes bmpTall = EncodeBmp(Quarters(2, 2), 24, false);
    le::WriteU32(&bmpTall[22], 0x80000000u);
    Bytes bmpRle = EncodeBmp(Quarters(2, 2), 24, false);
    le::WriteU32(&bmpRle[30], 1);  // RLE8, which 24 bits cannot have
    Bytes bmpDepth = EncodeBmp(Quarters(2, 2), 24, false);
    le::WriteU16(&bmpDepth[28], 7);
    Bytes bmpOffset = EncodeBmp(Quarters(2, 2), 8, false);
    le::WriteU32(&bmpOffset[10], 20);  // inside the headers
    Bytes pngHuge = EncodePng(Quarters(2, 2), false, false);
    le::WriteU32(&pngHuge[16], 0x00010000u);  // width 65536 (the CRC no longer fits either)
    GifPicture g{2, 2, {0, 1, 1, 0}, {0x000000, 0xFFFFFF}};
    g.screenWidth = 2;
    Bytes gifHuge = EncodeGif(g);
    gifHuge[6] = 0xFF, gifHuge[7] = 0xFF, gifHuge[8] = 0xFF, gifHuge[9] = 0xFF;  // screen 65535 x 65535
    Bytes gifNoPalette = EncodeGif(g);
    gifNoPalette[10] &= 0x7F;  // no global colour table: the table's bytes now read as records
    Bytes jpegHuge = EncodeJpeg(Quarters(16, 16), false, false);
    for (size_t i = 0; i + 8 < jpegHuge.size(); ++i)
        if (jpegHuge[i] == 0xFF && jpegHuge[i + 1] == 0xC0) {  // start of frame: height, width
            jpegHuge[i + 5] = 0xFF, jpegHuge[i + 6] = 0xF0, jpegHuge[i + 7] = 0xFF, jpegHuge[i + 8] = 0xF0;
            break;
        }
    const struct {
        const char* name;
        Bytes bytes;
        HRESULT result = E_FAIL;
    } cases[] = {
        {"bmp wider than allowed", bmpHuge, kImageTooLarge},
        {"bmp of the most negative height", bmpTall, kImageTooLarge},
        {"bmp of 24 bits run-length coded", bmpRle},
        {"bmp of 7 bits", bmpDepth},
        {"bmp pixels inside its header", bmpOffset},
        {"png wider than allowed", pngHuge},
        {"gif screen beyond the bound", gifHuge, kImageTooLarge},
        {"gif without colour table", gifNoPalette},
        {"jpeg of 65520 x 65520", jpegHuge, kImageTooLarge},
        {"xbm value beyond a byte", Of("#define a_width 8\n#define a_height 1\nstatic char a_bits[] = { 0x1ff };")},
        {"xbm without size", Of("#define a_height 1\nstatic char a_bits[] = { 0x01 };")},
        {"xbm of 16-bit words", Of("#define a_width 8\n#define a_height 1\nstatic short a_bits[] = { 0x01 };")},
        {"xbm unfinished comment", Of("/* #define a_width 8")},
        {"empty", Bytes{}},
        {"unknown", Of("hello")},
    };
    for (const auto& c : cases) {
        const Decoded d = Decode(c.bytes);
        EXPECT_EQ(d.result, c.result) << c.name;
        EXPECT_EQ(d.bitmap, nullptr) << c.name;
    }
}

// A BMP of `width` x `height` with a 40-byte header, a colour table of
// `palette` and `pixels` after it as they stand, compressed as `compression`
// says (1 RLE8, 2 RLE4).
Bytes BmpWith(int width, int height, int bits, uint32_t compression, const std::vector<uint32_t>& palette,
              const Bytes& pixels) {
    const uint32_t offset = 14 + 40 + uint32_t(palette.size()) * 4;
    Bytes out(offset, 0);
    out[0] = 'B', out[1] = 'M';
    le::WriteU32(&out[10], offset);
    le::WriteU32(&out[14], 40);
    le::WriteU32(&out[18], uint32_t(width));
    le::WriteU32(&out[22], uint32_t(height));
    le::WriteU16(&out[26], 1);
    le::WriteU16(&out[28], uint16_t(bits));
    le::WriteU32(&out[30], compression);
    le::WriteU32(&out[46], uint32_t(palette.size()));
    for (size_t i = 0; i < palette.size(); ++i) le::WriteU32(&out[54 + 4 * i], palette[i]);
    out.insert(out.end(), pixels.begin(), pixels.end());
    le::WriteU32(&out[2], uint32_t(out.size()));
    return out;
}

// Run-length coded rows, bottom first: runs, literal runs, the end of a line,
// a delta that leaves pixels out (they show the table's first colour) and
// the end of the picture; a run that leaves its row or the picture, coded
// rows stored top first, and a stream without its end are refused.
TEST(ImagingTest, RunLengthCodedBmpsDecodeWithTheirDeltas) {
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF};
    const uint32_t k = 0x000000, r = 0xFF0000, g = 0x00FF00, b = 0x0000FF, y = 0xFFFF00, c = 0x00FFFF;
    const struct {
        const char* name;
        int bits;
        Bytes codes;
        std::vector<uint32_t> want;  // rows top-down, 4 x 3
    } good[] = {
        {"rle8",
         8,
         {2, 1, 2, 2, 0, 0,  // bottom row: r r g g
          0, 2, 1, 1,        // right 1, up 1: the middle row left out
          0, 3, 3, 4, 5, 0,  // top row from x 1: a literal run b y c, padded
          0, 1},
         {k, b, y, c, k, k, k, k, r, r, g, g}},
        {"rle4",
         4,
         {4, 0x12, 0, 0,              // bottom row: r g r g
          0, 3, 0x34, 0x50, 1, 0x50,  // middle: literal b y c, then one c
          0, 1},                      // the top row left out by the end
         {k, k, k, k, b, y, c, c, r, g, r, g}},
    };
    for (const auto& t : good) {
        SCOPED_TRACE(t.name);
        const Decoded d = Decode(BmpWith(4, 3, t.bits, t.bits == 8 ? 1 : 2, palette, t.codes));
        ASSERT_EQ(d.result, S_OK);
        EXPECT_EQ(d.pixels, t.want);
    }
    const struct {
        const char* name;
        int bits;
        int height;
        Bytes codes;
    } bad[] = {
        {"a run beyond its row", 8, 3, {5, 1, 0, 1}},
        {"a literal run beyond its row", 8, 3, {2, 1, 0, 3, 1, 1, 1, 0, 0, 1}},
        {"a delta beyond the picture", 8, 3, {0, 2, 0, 3, 0, 1}},
        {"a line beyond the picture", 8, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"no end", 8, 3, {2, 1, 0, 0}},
        {"an index beyond the table", 8, 3, {2, 9, 0, 1}},
        {"rows top first", 8, -3, {2, 1, 0, 1}},
        {"rle4 run beyond its row", 4, 3, {5, 0x11, 0, 1}},
    };
    for (const auto& t : bad)
        EXPECT_EQ(Decode(BmpWith(4, t.height, t.bits, t.bits == 8 ? 1 : 2, palette, t.codes)).result, E_FAIL) << t.name;
}

// The same picture with the OS/2 headers: 1.x (12 bytes, 16-bit sizes,
// 3-byte colours) and 2.x of 16 and of 64 bytes (4-byte colours).
TEST(ImagingTest, Os2HeadersAreRead) {
    const Picture p = Quarters(6, 4);
    const Bytes windows = EncodeBmp(p, 8, false);
    const uint32_t colours = le::ReadU32(&windows[46]);
    const Bytes table(windows.begin() + 54, windows.begin() + 54 + 4 * colours);
    const Bytes pixels(windows.begin() + 54 + 4 * colours, windows.end());
    auto os2 = [&](uint32_t headerBytes) {
        const uint32_t entry = headerBytes == 12 ? 3 : 4;
        Bytes out(14 + headerBytes, 0);
        out[0] = 'B', out[1] = 'M';
        le::WriteU32(&out[14], headerBytes);
        if (headerBytes == 12) {
            le::WriteU16(&out[18], 6), le::WriteU16(&out[20], 4), le::WriteU16(&out[22], 1), le::WriteU16(&out[24], 8);
        } else {
            le::WriteU32(&out[18], 6), le::WriteU32(&out[22], 4), le::WriteU16(&out[26], 1), le::WriteU16(&out[28], 8);
        }
        // Core files list every colour the depth allows.
        const uint32_t entries = headerBytes == 12 ? 256 : colours;
        if (headerBytes == 64) le::WriteU32(&out[46], colours);
        for (uint32_t i = 0; i < entries; ++i)
            out.insert(out.end(), table.begin() + 4 * std::min(i, colours - 1),
                       table.begin() + 4 * std::min(i, colours - 1) + entry);
        le::WriteU32(&out[10], uint32_t(out.size()));
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    };
    const Decoded want = Decode(windows);
    ASSERT_EQ(want.result, S_OK);
    for (uint32_t headerBytes : {12u, 16u, 64u}) {
        const Decoded d = Decode(os2(headerBytes));
        ASSERT_EQ(d.result, S_OK) << headerBytes;
        EXPECT_EQ(d.pixels, want.pixels) << headerBytes;
    }
    EXPECT_EQ(Decode(os2(66)).result, E_FAIL);  // no header is 66 bytes long
}

// The picture's size written into its header, the bytes left as they were.
Bytes Declaring(Bytes bytes, const char* format, uint32_t width, uint32_t height) {
    if (std::string(format) == "bmp") {
        le::WriteU32(&bytes[18], width);
        le::WriteU32(&bytes[22], height);
    } else if (std::string(format) == "png") {
        for (int i = 0; i < 4; ++i)
            bytes[16 + i] = uint8_t(width >> (24 - 8 * i)), bytes[20 + i] = uint8_t(height >> (24 - 8 * i));
        const uLong crc = crc32(0, &bytes[12], 17);
        for (int i = 0; i < 4; ++i) bytes[29 + i] = uint8_t(crc >> (24 - 8 * i));
    } else if (std::string(format) == "gif") {
        // The image descriptor follows the global colour table.
        const size_t at = 13 + 3 * (size_t(2) << (bytes[10] & 7));
        EXPECT_EQ(bytes[at], 0x2C);
        le::WriteU16(&bytes[at + 5], uint16_t(width));
        le::WriteU16(&bytes[at + 7], uint16_t(height));
        le::WriteU16(&bytes[6], uint16_t(width));
        le::WriteU16(&bytes[8], uint16_t(height));
    } else {
        for (size_t i = 0; i + 8 < bytes.size(); ++i)
            if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {  // start of frame: height, width
                bytes[i + 5] = uint8_t(height >> 8), bytes[i + 6] = uint8_t(height);
                bytes[i + 7] = uint8_t(width >> 8), bytes[i + 8] = uint8_t(width);
                break;
            }
    }
    return bytes;
}

// A header that declares a picture its bytes cannot hold (3000 x 3000, over
// the data of 16 x 16) is refused before any bitmap is made for it: with the
// bitmap's fault point armed, the decoder fails as refusing, not as out of
// memory. A picture whose bytes are all there does get that far.
TEST(ImagingTest, HeadersPromisingMoreThanTheirBytesAreRefusedBeforeAnythingIsMade) {
    const Picture p = Quarters(16, 16);
    GifPicture g{16, 16, {}, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0, 0, 0}};
    for (uint32_t c : p.argb)
        g.indexes.push_back(uint8_t(std::find(g.palette.begin(), g.palette.end(), c & 0xFFFFFF) - g.palette.begin()));
    const struct {
        const char* format;
        Bytes bytes;
    } cases[] = {
        {"bmp", EncodeBmp(p, 24, false)},      {"png", EncodePng(p, false, false)},
        {"png", EncodePng(p, false, true)},    {"gif", EncodeGif(g)},
        {"jpeg", EncodeJpeg(p, false, false)}, {"jpeg", EncodeJpeg(p, true, false)},
    };
    fault::Arm("image-bitmap");
    Options any;
    any.maxWidth = any.maxHeight = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(Decode(c.bytes, any).result, E_OUTOFMEMORY) << c.format;
        EXPECT_EQ(Decode(Declaring(c.bytes, c.format, 3000, 3000), any).result, E_FAIL) << c.format;
    }
    fault::Clear();
}

// An interlaced PNG asked for at an eighth of its size is made from its
// first pass alone (every eighth pixel each way), so only that is kept.
TEST(ImagingTest, AnInterlacedPngAskedSmallKeepsOnlyTheGridItNeeds) {
    const Picture dots =
        Paint(64, 32, [](int x, int y) -> uint32_t { return x % 8 || y % 8 ? 0xFF0000FF : 0xFFFF0000; });
    Options eighth;
    eighth.maxWidth = 8;
    eighth.maxHeight = 4;
    const Decoded d = Decode(EncodePng(dots, false, true), eighth);
    ASSERT_EQ(d.result, S_OK);
    ASSERT_EQ(d.width, 8);
    for (uint32_t px : d.pixels) EXPECT_EQ(px, 0xFF0000u);
    const Decoded whole = Decode(EncodePng(dots, false, true), Options{.maxWidth = 0, .maxHeight = 0});
    ASSERT_EQ(whole.result, S_OK);
    EXPECT_EQ(whole.At(8, 8), 0xFF0000u);
    EXPECT_EQ(whole.At(9, 8), 0x0000FFu);
}

// Red on the left half, blue on the right: a large picture that costs
// little to write and shows, once reduced, that its columns kept their order.
Picture Halves(int width, int height) {
    return Procedural(width, height, [width](int, uint32_t* row) {
        std::fill(row, row + width / 2, 0xFFFF0000u);
        std::fill(row + width / 2, row + width, 0xFF0000FFu);
    });
}

// Each format; or (many: a picture of many pixels, which the other
// formats would read row by row as they read a wide one) a JPEG alone.
std::vector<Sample> LargeSamples(int width, int height, bool many) {
    const Picture p = Halves(width, height);
    std::vector<Sample> s;
    s.push_back({"jpeg", EncodeJpeg(p, false, false), 40});
    if (many) return s;
    s.push_back({"png", EncodePng(p, false, false), 0});
    s.push_back({"png-interlaced", EncodePng(p, false, true), 0});
    s.push_back({"bmp-24", EncodeBmp(p, 24, false), 0});
    GifPicture g{width, height, {}, {0xFF0000, 0x0000FF}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) g.indexes.push_back(x < width / 2 ? 0 : 1);
    s.push_back({"gif", EncodeGif(g), 0});
    return s;
}

// A picture larger than a bitmap may be (wider than 16384, or more than
// 2^25 pixels) is read row by row into 1/2, 1/3, ... of the size asked for,
// the first that fits: never refused for that, as the screen, a thumbnail
// or no limit at all ask for it.
TEST(ImagingTest, PicturesBeyondTheBitmapBoundsAreReducedAsTheyAreRead) {
    const struct {
        int width, height;
        int maxWidth, maxHeight;
        int wantWidth, wantHeight;
    } cases[] = {
        {20000, 8, 0, 0, 10000, 4},          // a panorama, no limit: half of it
        {20000, 8, 10000, 10000, 10000, 4},  // the gallery's view: its own limit is enough
        {20000, 8, 60, 70, 60, 1},           // a thumbnail
        {6000, 6000, 0, 0, 3000, 3000},      // 36 million pixels: half
        {6000, 6000, 60, 70, 60, 60},
    };
    const std::vector<Sample> wide = LargeSamples(20000, 8, false), many = LargeSamples(6000, 6000, true);
    for (const auto& c : cases) {
        for (const Sample& s : c.width == 20000 ? wide : many) {
            SCOPED_TRACE(s.name + " " + std::to_string(c.width) + " x " + std::to_string(c.height) + " into " +
                         std::to_string(c.maxWidth) + " x " + std::to_string(c.maxHeight));
            Options o;
            o.maxWidth = c.maxWidth;
            o.maxHeight = c.maxHeight;
            o.middleRowOnly = true;
            const Decoded d = Decode(s.bytes, o);
            ASSERT_EQ(d.result, S_OK);
            ASSERT_EQ(d.width, c.wantWidth);
            ASSERT_EQ(d.height, c.wantHeight);
            EXPECT_LE(Difference(d.pixels[size_t(d.width / 4)], 0xFF0000), s.tolerance);
            EXPECT_LE(Difference(d.pixels[size_t(d.width * 3 / 4)], 0x0000FF), s.tolerance);
        }
    }
}

// What is refused for its size alone says so (kImageTooLarge), before
// anything is made for it: a side beyond 65535, more than 2^26 pixels (as
// the header declares them: nothing more is read), a progressive JPEG whose
// coefficients would not fit the decoder's working memory.
TEST(ImagingTest, PicturesTooLargeToReadAreRefusedAsSuch) {
    const Picture small = Quarters(16, 16);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"png 70000 wide", EncodePng(Halves(70000, 2), false, false)},
        {"png declared 12000 x 12000", Declaring(EncodePng(small, false, false), "png", 12000, 12000)},
        {"bmp declared 12000 x 12000", Declaring(EncodeBmp(small, 24, false), "bmp", 12000, 12000)},
        {"progressive jpeg of 12 million pixels in full colour", EncodeJpeg(Halves(4000, 3000), true, false)},
    };
    fault::Arm("image-bitmap");
    for (const auto& c : cases) {
        const Decoded d = Decode(c.bytes, Options{.maxWidth = 60, .maxHeight = 70});
        EXPECT_EQ(d.result, kImageTooLarge) << c.name;
        EXPECT_EQ(d.bitmap, nullptr) << c.name;
    }
    fault::Clear();
}

// The committed fixtures: the good ones decode to their size, the damaged
// ones are refused.
TEST(ImagingTest, FixtureFilesDecodeOrAreRefused) {
    const fs::path dir(IMAGING_FIXTURES_DIR);
    int seen = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string name = e.path().filename().string();
        const bool damaged = name.find("damaged") != std::string::npos || name.find("truncated") != std::string::npos;
        // Their sizes are declared beyond the bounds: a screen of 65535 x
        // 65535, a width of 2^31 - 1.
        const bool tooLarge = name == "damaged-screen.gif" || name == "damaged-width.bmp";
        // The truncated JPEGs end inside a marker (the first scan's header,
        // a later scan's Huffman tables): damaged, not merely cut short.
        const Decoded d = Decode(bytes);
        EXPECT_EQ(d.result, tooLarge ? kImageTooLarge : damaged ? E_FAIL : S_OK) << name;
        if (!damaged) {
            EXPECT_EQ(d.width, 24) << name;
        }
        ++seen;
    }
    EXPECT_GE(seen, 10);
}

}  // namespace
