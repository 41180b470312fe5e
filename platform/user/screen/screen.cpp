/*
 * Keeps the process framebuffer in one Frame, made on first use and never freed: its size in
 * device units, its pixel scale, the pixel words and a cairo surface made lazily over them. Resize
 * and SetScale replace the pixels and drop the surface first, so the next Surface() call wraps the
 * new buffer. Direct writers (Clear, Fill, Lay) bracket their work with BeginDirect and EndDirect,
 * so cairo's pending drawing lands first and cairo learns of the change afterwards. Generation is
 * a counter the back ends compare to decide when to present again.
 */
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
// into the old pixels until it goes. The size is read on any thread; a
// resize replaces the pixels and the surface under the window tree's lock
// (user::ChangeScreenSize), which the painting of windows holds.
struct Frame {
    std::atomic<int> width = kDefaultWidth;  // device pixels
    std::atomic<int> height = kDefaultHeight;
    gdi::PixelScale scale;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t{kDefaultWidth} * kDefaultHeight, 0xFFFFFF);
    cairo_surface_t* surface = nullptr;

    int PixelWidth() const { return scale.Edge(width); }
    int PixelHeight() const { return scale.Edge(height); }

    cairo_surface_t* Surface() {
        if (!surface) {
            // The stride is PixelWidth() * 4 bytes, one uint32_t per pixel, matching the rows of
            // `pixels`.
            surface =
                cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_RGB24,
                                                    PixelWidth(), PixelHeight(), PixelWidth() * 4);
            gdi::SetSurfaceScale(surface, scale.factor);
        }
        return surface;
    }

    // Lets go of the surface: DCs still holding it draw nowhere.
    void DropSurface() {
        if (!surface) return;
        // Finishing before destroying detaches the surface from the pixel memory, so a DC that
        // still references it draws nowhere instead of into a freed buffer.
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
        surface = nullptr;
    }
};

Frame& TheFrame() {
    // Never deleted, so the frame is still there for calls made during static destruction.
    static Frame* frame = new Frame;
    return *frame;
}

std::atomic<uint64_t> g_generation{1};

// Calls f(row, x0, x1) for the frame's pixel rows and columns of the device
// rectangle r within the screen and within `clip`.
template <class F>
void ForEachRun(const RECT& r, const std::vector<RECT>& clip, F f) {
    Frame& frame = TheFrame();
    const RECT all = Bounds();
    for (const RECT& c : clip) {
        RECT part;
        // The second intersection keeps the part on the screen; a clip rectangle that misses
        // either is skipped.
        if (!IntersectRect(&part, &r, &c) || !IntersectRect(&part, &part, &all)) continue;
        // The device rectangle becomes the surface pixels it covers, which the row and column
        // loops walk.
        const RECT p = frame.scale.Surface(part);
        for (int y = p.top; y < p.bottom; ++y)
            f(frame.pixels.data() + size_t(y) * size_t(frame.PixelWidth()), y, int(p.left), int(p.right));
    }
}

}  // namespace

int Width() { return TheFrame().width; }
int Height() { return TheFrame().height; }
int PixelWidth() { return TheFrame().PixelWidth(); }
int PixelHeight() { return TheFrame().PixelHeight(); }
gdi::PixelScale Scale() { return TheFrame().scale; }

SIZE Fitted(int width, int height) {
    // Example: Fitted(300, 200) clamps to 300 x 240; width is the longer side, so it rises to 320,
    // giving 320 x 240. Fitted(100, 5000) gives 240 x 4096.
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
    // Compared in device units after fitting, so asking for the current size changes nothing and
    // bumps no generation.
    if (size.cx == f.width && size.cy == f.height) return false;
    // Flushing lands cairo's pending drawing in the old pixels before they are copied.
    if (f.surface) cairo_surface_flush(f.surface);
    const int oldPixelWidth = f.PixelWidth(), oldPixelHeight = f.PixelHeight();
    const int pixelWidth = f.scale.Edge(size.cx), pixelHeight = f.scale.Edge(size.cy);
    std::vector<uint32_t> pixels(size_t(pixelWidth) * size_t(pixelHeight), 0xFFFFFF);
    // Only the overlapping top-left block is copied, row by row, because the old and new rows have
    // different strides.
    const int keepWidth = std::min(oldPixelWidth, pixelWidth), keepHeight = std::min(oldPixelHeight, pixelHeight);
    for (int y = 0; y < keepHeight; ++y)
        std::copy_n(f.pixels.begin() + ptrdiff_t(y) * oldPixelWidth, keepWidth,
                    pixels.begin() + ptrdiff_t(y) * pixelWidth);
    // The surface goes while the old pixels still exist; the old vector is freed only when
    // `pixels` leaves scope after the swap.
    f.DropSurface();
    f.pixels.swap(pixels);
    f.width = size.cx;
    f.height = size.cy;
    gdi::SetScreenSize(f.width, f.height);
    MarkChanged();
    return true;
}

void SetScale(double factor) {
    Frame& f = TheFrame();
    // Factors below 1 and the current factor are ignored. Unlike Resize, the contents are not
    // kept: the new buffer is all white.
    if (factor < 1 || factor == f.scale.factor) return;
    f.DropSurface();
    f.scale = gdi::PixelScale{factor};
    f.pixels.assign(size_t(f.PixelWidth()) * size_t(f.PixelHeight()), 0xFFFFFF);
    MarkChanged();
}

uint32_t* Pixels() { return TheFrame().pixels.data(); }

cairo_surface_t* Surface() { return TheFrame().Surface(); }

void BeginDirect() { cairo_surface_flush(Surface()); }
void EndDirect() { cairo_surface_mark_dirty(Surface()); }

COLORREF Pixel(int x, int y) {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
    const gdi::PixelScale scale = Scale();
    // Picks the middle surface pixel of those covering device pixel x. For example, if Edge gives
    // 6 and 8 for x and x + 1, px is (6 + 8 - 1) / 2 = 6.
    const int px = (scale.Edge(x) + scale.Edge(x + 1) - 1) / 2, py = (scale.Edge(y) + scale.Edge(y + 1) - 1) / 2;
    uint32_t p = Pixels()[size_t(py) * size_t(PixelWidth()) + size_t(px)];
    return RGB(BYTE(p >> 16), BYTE(p >> 8), BYTE(p));
}

void Clear(COLORREF color) {
    BeginDirect();
    // COLORREF keeps red in its low byte; the pixel word wants 0x00RRGGBB, so the channels are
    // repacked.
    uint32_t p = (uint32_t(GetRValue(color)) << 16) | (uint32_t(GetGValue(color)) << 8) | GetBValue(color);
    std::vector<uint32_t>& pixels = TheFrame().pixels;
    std::fill(pixels.begin(), pixels.end(), p);
    EndDirect();
    MarkChanged();
}

void Fill(const RECT& place, uint32_t rgb, const std::vector<RECT>& clip) {
    BeginDirect();
    ForEachRun(place, clip, [&](uint32_t* row, int, int x0, int x1) { std::fill(row + x0, row + x1, rgb); });
    EndDirect();
}

void Lay(const RECT& place, const uint32_t* argb, const std::vector<RECT>& clip) {
    const gdi::PixelScale scale = Scale();
    const int width = place.right - place.left;
    BeginDirect();
    ForEachRun(place, clip, [&](uint32_t* row, int y, int x0, int x1) {
        // `argb` holds one entry per device pixel, `width` per row; each surface pixel is mapped
        // back to its device pixel with DeviceOf.
        const uint32_t* from = argb + size_t(scale.DeviceOf(y) - place.top) * size_t(width);
        for (int x = x0; x < x1; ++x) {
            const uint32_t src = from[scale.DeviceOf(x) - place.left], a = src >> 24, dst = row[x];
            uint32_t out = 0;
            // Premultiplied source-over per channel: src + dst * (255 - a) / 255, rounded and
            // capped at 255. For example, src 64, a 128, dst 255 gives 64 + 32512 / 255 = 64 + 127
            // = 191. The top byte of the result stays 0.
            for (int sh = 0; sh <= 16; sh += 8)
                out |= std::min<uint32_t>(255, ((src >> sh) & 0xFF) + (((dst >> sh) & 0xFF) * (255 - a) + 127) / 255)
                       << sh;
            row[x] = out;
        }
    });
    EndDirect();
}

uint64_t Generation() { return g_generation.load(); }
void MarkChanged() { g_generation.fetch_add(1); }

bool SavePng(const std::string& path) {
    // Flushes first so drawing cairo still holds is in the file.
    BeginDirect();
    return cairo_surface_write_to_png(Surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace screen
