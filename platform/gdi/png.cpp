// PNG in and out: decoding resource pictures into bitmaps and icons, and
// writing any DC or bitmap as a PNG file.
#include <png.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unordered_map>

#include "platform/base/text.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/device.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/paths.h"

using namespace gdi::detail;

namespace gdi {

// Fails early on a missing 8-byte PNG signature, then lets libpng's simplified API read the
// header. Sizes of zero or above 8192 on either side are refused. The image is decoded as BGRA
// bytes and each pixel is packed into a little-endian word, 0xAARRGGBB with straight alpha, which
// the callers below multiply by alpha themselves. On any failure out is left untouched; it is
// replaced only after a full decode.
bool DecodePng(std::span<const uint8_t> bytes, Image* out) {
    if (!out || bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return false;
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return false;
    // Pictures on a handheld screen are small; refuse absurd sizes outright.
    if (img.width == 0 || img.height == 0 || img.width > 8192 || img.height > 8192) {
        png_image_free(&img);
        return false;
    }
    img.format = PNG_FORMAT_BGRA;  // little-endian words 0xAARRGGBB
    std::vector<uint8_t> buf(PNG_IMAGE_SIZE(img));
    // A row stride of 0 asks libpng for tightly packed rows, which the i * 4 indexing below relies
    // on.
    if (!png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr)) {
        png_image_free(&img);
        return false;
    }
    Image im;
    im.width = int(img.width);
    im.height = int(img.height);
    im.argb.resize(size_t(im.width) * size_t(im.height));
    for (size_t i = 0; i < im.argb.size(); ++i) {
        const uint8_t* p = &buf[i * 4];
        im.argb[i] = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
    *out = std::move(im);
    return true;
}

// The bitmap is made at the picture's size and scale 1, so the loop can write the surface one
// pixel per image pixel. The surface is flushed before its memory is written and marked dirty
// afterwards, so cairo picks up the direct writes.
HBITMAP CreateBitmapFromPng(std::span<const uint8_t> bytes) {
    Image im;
    if (!DecodePng(bytes, &im)) return nullptr;
    auto b = NewBitmap(im.width, im.height, 16, false);
    if (!b) return nullptr;
    cairo_surface_flush(b->surface);
    uint32_t* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(b->surface));
    // Cairo's stride is in bytes; RGB24 keeps 4 bytes per pixel, so dividing by 4 gives the stride
    // in pixels.
    int stride = cairo_image_surface_get_stride(b->surface) / 4;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            uint32_t v = im.argb[size_t(y) * size_t(im.width) + size_t(x)];
            uint32_t a = v >> 24, out = 0;
            // Bitmaps have no alpha: what is transparent shows white.
            for (int sh = 0; sh <= 16; sh += 8) {
                uint32_t c = (v >> sh) & 0xFF;
                // Each channel is blended over white with rounding. For example, c = 200 and a =
                // 128 give (25600 + 32385 + 127) / 255 = 227. With a = 255 the channel is kept as
                // it is; with a = 0 it becomes 255.
                out |= ((c * a + 255 * (255 - a) + 127) / 255) << sh;
            }
            px[size_t(y) * size_t(stride) + size_t(x)] = out;
        }
    cairo_surface_mark_dirty(b->surface);
    return reinterpret_cast<HBITMAP>(Register(b));
}

// A width or height of zero or less takes the image's own size; either above 1024 is refused.
// Pixels are sampled nearest-neighbour and premultiplied into the ARGB32 surface. For example, a
// 48-wide image drawn 32 wide maps x = 31 to 31 * 48 / 32 = 46. The products are computed in 64
// bits so that x * width cannot overflow an int.
HICON CreateIconFromImage(const Image& im, int cx, int cy) {
    if (im.width <= 0 || im.height <= 0 || im.argb.size() != size_t(im.width) * size_t(im.height)) return nullptr;
    if (cx <= 0) cx = im.width;
    if (cy <= 0) cy = im.height;
    if (cx > 1024 || cy > 1024) return nullptr;
    auto icon = std::make_shared<Icon>();
    icon->width = cx;
    icon->height = cy;
    icon->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cx, cy);
    if (cairo_surface_status(icon->surface) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_surface_flush(icon->surface);
    uint32_t* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(icon->surface));
    int stride = cairo_image_surface_get_stride(icon->surface) / 4;
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x) {
            int sx = int(int64_t(x) * im.width / cx), sy = int(int64_t(y) * im.height / cy);
            uint32_t v = im.argb[size_t(sy) * size_t(im.width) + size_t(sx)];
            uint32_t a = v >> 24, out = a << 24;
            for (int sh = 0; sh <= 16; sh += 8) out |= ((((v >> sh) & 0xFF) * a + 127) / 255) << sh;
            px[size_t(y) * size_t(stride) + size_t(x)] = out;
        }
    cairo_surface_mark_dirty(icon->surface);
    return reinterpret_cast<HICON>(Register(icon));
}

HICON CreateIconFromPng(std::span<const uint8_t> bytes, int cx, int cy) {
    Image im;
    if (!DecodePng(bytes, &im)) return nullptr;
    return CreateIconFromImage(im, cx, cy);
}

// Gives {0, 0} for a handle that is unknown or is not an icon.
SIZE IconSize(HICON icon) {
    auto i = FindAs<Icon>(icon, Kind::Icon);
    return i ? SIZE{i->width, i->height} : SIZE{0, 0};
}

// Resamples the icon's stored surface nearest-neighbour to cx by cy, into packed rows. The pixels
// stay premultiplied ARGB, as the surface holds them. Any earlier contents of out are discarded.
bool IconPixels(HICON icon, int cx, int cy, std::vector<uint32_t>* out) {
    auto i = FindAs<Icon>(icon, Kind::Icon);
    if (!i || !out || cx <= 0 || cy <= 0 || cx > 1024 || cy > 1024 || i->width <= 0 || i->height <= 0) return false;
    cairo_surface_flush(i->surface);
    const uint32_t* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(i->surface));
    int stride = cairo_image_surface_get_stride(i->surface) / 4;
    out->assign(size_t(cx) * size_t(cy), 0);
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x) {
            int sx = int(int64_t(x) * i->width / cx), sy = int(int64_t(y) * i->height / cy);
            (*out)[size_t(y) * size_t(cx) + size_t(x)] = px[size_t(sy) * size_t(stride) + size_t(sx)];
        }
    return true;
}

namespace {
// Null means the compiled resources are used. The value is atomic, so SetResourceBytesFinder can
// swap it while other threads load.
std::atomic<ResourceBytesFinder> finder{nullptr};

bool WriteSurface(cairo_surface_t* s, const std::string& path) {
    return cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// The platform's own icons (module null): a plain coloured disc each.
HICON StockIcon(uintptr_t id) {
    // The mutex guards the cache, so each id's disc is built once and the same handle is returned
    // to every caller.
    static std::mutex m;
    static std::unordered_map<uintptr_t, HICON> icons;
    std::lock_guard lock(m);
    auto it = icons.find(id);
    if (it != icons.end()) return it->second;
    Image im;
    im.width = im.height = 32;
    im.argb.assign(size_t{32} * 32, 0);
    uint32_t colour = id == 32513 ? 0xFFD00000 : id == 32515 ? 0xFFF0C000 : id == 32512 ? 0xFF808080 : 0xFF0040C0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if ((x - 15.5) * (x - 15.5) + (y - 15.5) * (y - 15.5) <= 15 * 15)
                im.argb[size_t(y) * 32 + size_t(x)] = colour;
    HICON h = CreateIconFromImage(im, 0, 0);
    // The cached handle is shared by every caller, so it is flagged as a stock object.
    if (auto o = Find(h)) o->stock = true;
    icons.emplace(id, h);
    return h;
}

// IDI_APPLICATION .. IDI_ASTERISK without a module.
bool IsSystemIcon(HINSTANCE module, LPCWSTR name) {
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    return !module && IS_INTRESOURCE(name) && id >= 32512 && id <= 32516;
}

// Returns empty when the file cannot be opened, its size is unknown or zero, it is larger than 64
// MB (64 << 20 bytes), or the read comes up short.
std::vector<uint8_t> ReadFileBytes(LPCWSTR name) {
    // Picture files are handheld paths, read through the device's files:
    // they resolve inside the device root or a mapped folder (case-
    // insensitively, never leaving it, whatever is swapped meanwhile).
    HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    const uint64_t size = (uint64_t(high) << 32) | low;
    std::vector<uint8_t> bytes;
    // A size whose low word happens to equal INVALID_FILE_SIZE is refused too.
    if (low != INVALID_FILE_SIZE && size > 0 && size <= (64u << 20)) {
        bytes.resize(size_t(size));
        DWORD read = 0;
        if (!ReadFile(file, bytes.data(), DWORD(size), &read, nullptr) || read != size) bytes.clear();
    }
    CloseHandle(file);
    return bytes;
}

// The resource type is passed as an integer id through MAKEINTRESOURCEW.
std::span<const uint8_t> FindBytes(HINSTANCE module, UINT type, LPCWSTR name) {
    // Tests may stand in for the compiled resources.
    if (ResourceBytesFinder f = finder.load()) return f(module, MAKEINTRESOURCEW(type), name);
    return FindResourceBytes(module, MAKEINTRESOURCEW(type), name);
}
}  // namespace

void SetResourceBytesFinder(ResourceBytesFinder f) { finder = f; }

namespace {

// The device pixels of part of a scaled surface (each block's middle pixel)
// as a surface of its own at scale 1; null for an empty part.
cairo_surface_t* DevicePixels(cairo_surface_t* surface, const RECT& part) {
    // Each output pixel takes the surface pixel in the middle of its block. For example, a block
    // with edges 4 and 7 gives (4 + 7 - 1) / 2 = 5.
    const PixelScale scale = SurfaceScale(surface);
    const int w = part.right - part.left, h = part.bottom - part.top;
    if (w <= 0 || h <= 0) return nullptr;
    cairo_surface_flush(surface);
    const auto* in = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
    const int inStride = cairo_image_surface_get_stride(surface) / 4;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(out));
    const int outStride = cairo_image_surface_get_stride(out) / 4;
    auto middle = [&](int i) { return (scale.Edge(i) + scale.Edge(i + 1) - 1) / 2; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[size_t(y) * size_t(outStride) + size_t(x)] =
                in[size_t(middle(part.top + y)) * size_t(inStride) + size_t(middle(part.left + x))];
    cairo_surface_mark_dirty(out);
    return out;
}

// A bitmap as the program drew it, of its own size.
bool WriteBitmap(Bitmap& b, const std::string& path) {
    // Syncing first brings writes made through a DIB section's bits pointer into the surface. At
    // scale 1 the surface is written as it is; otherwise it is reduced to one pixel per device
    // pixel.
    b.SyncFromBits();
    if (SurfaceScale(b.surface).One()) return WriteSurface(b.surface, path);
    cairo_surface_t* copy = DevicePixels(b.surface, RECT{0, 0, b.width, b.height});
    const bool ok = copy && WriteSurface(copy, path);
    if (copy) cairo_surface_destroy(copy);
    return ok;
}

}  // namespace

bool WritePng(HBITMAP bitmap, const std::string& path) {
    // Returns false for a handle that is unknown or is not a bitmap.
    auto b = FindAs<Bitmap>(bitmap, Kind::Bitmap);
    return b && WriteBitmap(*b, path);
}

// A memory DC writes its selected bitmap. A surface DC writes its visible rectangle, shifted by
// its origin and clipped to the surface's device size. Printer DCs, memory DCs with no bitmap, and
// an empty intersection all give false.
bool WritePng(HDC hdc, const std::string& path) {
    auto dc = FindDc(hdc);
    if (!dc) return false;
    if (dc->type == DcType::Memory && dc->st.bitmap) return WriteBitmap(*dc->st.bitmap, path);
    if (dc->type != DcType::Surface || !dc->external) return false;
    RECT v = dc->visible;
    OffsetRect(&v, dc->origin.x, dc->origin.y);
    const PixelScale scale = SurfaceScale(dc->external);
    RECT all{0, 0, scale.DeviceOf(cairo_image_surface_get_width(dc->external)),
             scale.DeviceOf(cairo_image_surface_get_height(dc->external))};
    if (!IntersectRect(&v, &v, &all)) return false;
    if (!scale.One()) {
        cairo_surface_t* copy = DevicePixels(dc->external, v);
        const bool ok = copy && WriteSurface(copy, path);
        if (copy) cairo_surface_destroy(copy);
        return ok;
    }
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, v.right - v.left, v.bottom - v.top);
    cairo_t* cr = cairo_create(out);
    // The offset puts the visible rectangle's corner at the copy's (0, 0).
    cairo_set_source_surface(cr, dc->external, -v.left, -v.top);
    cairo_paint(cr);
    cairo_destroy(cr);
    bool ok = WriteSurface(out, path);
    cairo_surface_destroy(out);
    return ok;
}

}  // namespace gdi

// Integer resource types under which bitmap and icon pictures are looked up; both are stored as
// PNG bytes.
#define RT_BITMAP_ID 2
#define RT_ICON_ID 3

HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name) {
    if (!name) return nullptr;
    auto bytes = gdi::FindBytes(module, RT_BITMAP_ID, name);
    if (bytes.empty()) return nullptr;
    return gdi::CreateBitmapFromPng(bytes);
}

// The system icon ids are answered with the stock discs before any resource lookup.
HICON LoadIconW(HINSTANCE module, LPCWSTR name) {
    if (!name) return nullptr;
    if (gdi::IsSystemIcon(module, name)) return gdi::StockIcon(reinterpret_cast<uintptr_t>(name));
    auto bytes = gdi::FindBytes(module, RT_ICON_ID, name);
    if (bytes.empty()) return nullptr;
    return gdi::CreateIconFromPng(bytes);
}

// Bytes come from a file when LR_LOADFROMFILE is set (this needs a string name), or otherwise from
// the resources. Cursors are loaded exactly as icons are. For icons, cx and cy of zero keep the
// picture's own size.
HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
    if (!name || (type != IMAGE_BITMAP && type != IMAGE_ICON && type != IMAGE_CURSOR)) return nullptr;
    std::vector<uint8_t> owned;
    std::span<const uint8_t> bytes;
    if (flags & LR_LOADFROMFILE) {
        if (IS_INTRESOURCE(name)) return nullptr;
        // The span points into owned, so owned must live until the bytes have been decoded.
        owned = gdi::ReadFileBytes(name);
        bytes = owned;
    } else if (type == IMAGE_BITMAP) {
        bytes = gdi::FindBytes(module, RT_BITMAP_ID, name);
    } else {
        if (gdi::IsSystemIcon(module, name)) return gdi::StockIcon(reinterpret_cast<uintptr_t>(name));
        bytes = gdi::FindBytes(module, RT_ICON_ID, name);
    }
    if (bytes.empty()) return nullptr;
    if (type == IMAGE_BITMAP) {
        HBITMAP b = gdi::CreateBitmapFromPng(bytes);
        if (!b || (cx <= 0 && cy <= 0)) return b;
        // Scaled to the size asked for.
        BITMAP bm{};
        GetObjectW(b, sizeof bm, &bm);
        // Each side that is not given keeps the source size, so the aspect ratio is not preserved.
        // For example, cx = 64 and cy = 0 on a 32 by 20 picture give 64 by 20.
        int w = cx > 0 ? cx : bm.bmWidth, h = cy > 0 ? cy : bm.bmHeight;
        HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
        HBITMAP scaled = CreateBitmap(w, h, 1, 16, nullptr);
        HGDIOBJ o1 = SelectObject(src, b), o2 = SelectObject(dst, scaled);
        StretchBlt(dst, 0, 0, w, h, src, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
        // The previous selections are restored before the DCs are deleted. Only then is the
        // unscaled bitmap deleted, leaving the scaled copy as the result.
        SelectObject(src, o1);
        SelectObject(dst, o2);
        DeleteDC(src);
        DeleteDC(dst);
        DeleteObject(b);
        return scaled;
    }
    return gdi::CreateIconFromPng(bytes, cx, cy);
}
