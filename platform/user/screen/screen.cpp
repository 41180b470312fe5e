#include "platform/user/screen/screen.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/gdi/surface.h"

namespace screen {
namespace {

// The pixels and the cairo surface over them. A device context references
// the surface it was made on, so one made before a resize draws harmlessly
// into the old pixels until it goes.
struct Frame {
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t{kDefaultWidth} * kDefaultHeight, 0xFFFFFF);
    cairo_surface_t* surface = nullptr;

    cairo_surface_t* Surface() {
        if (!surface)
            surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                          CAIRO_FORMAT_RGB24, width, height, width * 4);
        return surface;
    }
};

Frame& TheFrame() {
    static Frame* frame = new Frame;
    return *frame;
}

std::atomic<uint64_t> g_generation{1};

}  // namespace

int Width() { return TheFrame().width; }
int Height() { return TheFrame().height; }

SIZE Fitted(int width, int height) {
    width = std::clamp(width, kMinShortSide, kMaxSide);
    height = std::clamp(height, kMinShortSide, kMaxSide);
    // The longer side is at least kMinLongSide, whichever way the screen turns.
    if (width > height) width = std::max(width, kMinLongSide);
    else height = std::max(height, kMinLongSide);
    return SIZE{width, height};
}

bool Resize(int width, int height) {
    const SIZE size = Fitted(width, height);
    Frame& f = TheFrame();
    if (size.cx == f.width && size.cy == f.height) return false;
    if (f.surface) cairo_surface_flush(f.surface);
    std::vector<uint32_t> pixels(size_t(size.cx) * size_t(size.cy), 0xFFFFFF);
    const int keepWidth = std::min(f.width, int(size.cx)), keepHeight = std::min(f.height, int(size.cy));
    for (int y = 0; y < keepHeight; ++y)
        std::copy_n(f.pixels.begin() + ptrdiff_t(y) * f.width, keepWidth, pixels.begin() + ptrdiff_t(y) * size.cx);
    if (f.surface) {
        cairo_surface_finish(f.surface);  // DCs still holding it draw nowhere
        cairo_surface_destroy(f.surface);
        f.surface = nullptr;
    }
    f.pixels.swap(pixels);
    f.width = size.cx;
    f.height = size.cy;
    gdi::SetScreenSize(f.width, f.height);
    MarkChanged();
    return true;
}

uint32_t* Pixels() { return TheFrame().pixels.data(); }

cairo_surface_t* Surface() { return TheFrame().Surface(); }

void BeginDirect() { cairo_surface_flush(Surface()); }
void EndDirect() { cairo_surface_mark_dirty(Surface()); }

COLORREF Pixel(int x, int y) {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
    uint32_t p = Pixels()[size_t(y) * size_t(Width()) + size_t(x)];
    return RGB(BYTE(p >> 16), BYTE(p >> 8), BYTE(p));
}

void Clear(COLORREF color) {
    BeginDirect();
    uint32_t p = (uint32_t(GetRValue(color)) << 16) | (uint32_t(GetGValue(color)) << 8) | GetBValue(color);
    std::vector<uint32_t>& pixels = TheFrame().pixels;
    std::fill(pixels.begin(), pixels.end(), p);
    EndDirect();
    MarkChanged();
}

uint64_t Generation() { return g_generation.load(); }
void MarkChanged() { g_generation.fetch_add(1); }

bool SavePng(const std::string& path) {
    BeginDirect();
    return cairo_surface_write_to_png(Surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace screen
