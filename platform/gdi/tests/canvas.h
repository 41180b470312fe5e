// A small white memory DC for drawing tests, with pixel helpers.
#pragma once
#include <cairo.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/testing.h"

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A memory DC of w x h (64 x 64 by default) filled with `fill`, whose bitmap the tests read pixel
// by pixel; each instance owns its DC and bitmap, so copying is deleted.
class Canvas {
public:
    explicit Canvas(int w = 64, int h = 64, COLORREF fill = kWhite) : w_(w), h_(h) {
        // The bitmap is made compatible with the screen DC, not the new memory DC, because a fresh
        // memory DC starts out monochrome (see MemoryDcStartsMonochrome) and the canvas must hold
        // colour.
        HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
        dc_ = CreateCompatibleDC(screen);
        bm_ = CreateCompatibleBitmap(screen, w, h);
        DeleteDC(screen);
        old_ = SelectObject(dc_, bm_);
        Clear(fill);
    }
    ~Canvas() {
        // The original bitmap goes back in first, so bm_ is no longer selected into dc_ when it is
        // deleted.
        SelectObject(dc_, old_);
        DeleteObject(bm_);
        DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bm_; }
    int w() const { return w_; }
    int h() const { return h_; }

    void Clear(COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        RECT r{0, 0, w_, h_};
        FillRect(dc_, &r, b);
        DeleteObject(b);
    }
    // Straight from the bitmap, whatever the DC's clip and origin.
    COLORREF At(int x, int y) const {
        // Reads the surface bytes directly, so neither the DC's clip nor its viewport origin
        // applies; x and y must lie inside the bitmap.
        cairo_surface_t* s = gdi::BitmapSurface(bm_);
        // cairo requires a flush before its image data is read directly, so that drawing done on
        // the surface has reached the bytes.
        cairo_surface_flush(s);
        // Rows are `stride` bytes apart, which may exceed 4 * width, so the row start comes from
        // the stride.
        const uint8_t* row = cairo_image_surface_get_data(s) + size_t(y) * size_t(cairo_image_surface_get_stride(s));
        // Each pixel is one native 32-bit word with red in bits 16-23, green 8-15 and blue 0-7,
        // the cairo RGB24/ARGB32 layout; any alpha byte is dropped.
        uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // Row-major: the pixel (x, y) is at index y * w + x.
    std::vector<COLORREF> Pixels() const {
        std::vector<COLORREF> v;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) v.push_back(At(x, y));
        return v;
    }
    // The smallest rectangle holding every pixel that is not `bg`.
    RECT InkBox(COLORREF bg = kWhite) const {
        // Starts inverted (left = w, right = 0) so the first ink pixel sets all four sides; one
        // ink pixel at (3,5) gives {3,5,4,6}. If no pixel differs from bg, right stays 0 and the
        // result is the empty rect.
        RECT r{w_, h_, 0, 0};
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                if (At(x, y) != bg) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        if (r.right == 0) r = RECT{0, 0, 0, 0};
        return r;
    }
    // Walks Pixels(), so each call reads every pixel once through At.
    int Count(COLORREF c) const {
        int n = 0;
        for (COLORREF p : Pixels()) n += p == c;
        return n;
    }
    // Saves a PNG under the test's temp dir, for looking at failures.
    void Save(const std::string& name) const { gdi::WritePng(bm_, ::testing::TempDir() + name + ".png"); }

private:
    int w_, h_;
    HDC dc_;
    HBITMAP bm_;
    HGDIOBJ old_;
};

// Lets EXPECT_EQ compare RECTs, and operator<< prints them as {left,top,right,bottom} in failure
// messages.
inline bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b); }
inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
    return os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}
