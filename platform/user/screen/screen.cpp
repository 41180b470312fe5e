#include "platform/user/screen/screen.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>

namespace screen {
namespace {
constexpr size_t kPixelCount = size_t{kWidth} * kHeight;
uint32_t* Buffer() {
    static uint32_t* pixels = [] {
        auto* p = new uint32_t[kPixelCount];
        std::fill(p, p + kPixelCount, 0xFFFFFF);
        return p;
    }();
    return pixels;
}
std::atomic<uint64_t> g_generation{1};
}  // namespace

uint32_t* Pixels() { return Buffer(); }

cairo_surface_t* Surface() {
    static cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(Buffer()), CAIRO_FORMAT_RGB24, kWidth, kHeight, kWidth * 4);
    return surface;
}

void BeginDirect() { cairo_surface_flush(Surface()); }
void EndDirect() { cairo_surface_mark_dirty(Surface()); }

COLORREF Pixel(int x, int y) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
    uint32_t p = Buffer()[y * kWidth + x];
    return RGB(BYTE(p >> 16), BYTE(p >> 8), BYTE(p));
}

void Clear(COLORREF color) {
    BeginDirect();
    uint32_t p = (uint32_t(GetRValue(color)) << 16) | (uint32_t(GetGValue(color)) << 8) | GetBValue(color);
    std::fill(Buffer(), Buffer() + kPixelCount, p);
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
