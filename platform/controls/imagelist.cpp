// Image lists: pictures of one size kept side by side, drawn by index. Each
// picture is kept as a bitmap in which a key colour stands for transparent,
// beside a greyed copy for disabled buttons.
#include <algorithm>
#include <vector>

#include "platform/controls/imagelist.h"
#include "platform/controls/images.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/resource.h"
#include "platform/user/user.h"

// The object behind HIMAGELIST. The normal and greyed vectors grow and shrink together, so index i
// names the same picture in both.
struct ImageList {
    int cx = 16;
    int cy = 16;
    // One row of pictures each: normal and greyed.
    std::vector<HBITMAP> normal;
    std::vector<HBITMAP> greyed;
};

namespace controls {

namespace {

// Never drawn: what stands for transparent inside the stored pictures.
constexpr COLORREF kKey = RGB(255, 0, 254);

// A picture from straight-alpha pixels: half-transparent or more becomes
// the key colour.
HBITMAP MakePicture(const std::vector<uint32_t>& argb, int cx, int cy, bool grey) {
    // The bitmap matches the screen's format, and the screen DC is released before any drawing.
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, cx, cy);
    ReleaseDC(nullptr, screen);
    if (!bitmap) return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x) {
            // The pixels are read row by row, so argb must hold cx * cy words.
            uint32_t p = argb[size_t(y) * size_t(cx) + size_t(x)];
            COLORREF c = kKey;
            // Alpha of 128 or more shows; anything fainter becomes the key colour.
            if ((p >> 24) >= 128) {
                int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
                if (grey) {
                    // Disabled: dark strokes become the shadow grey, light ones vanish.
                    int lum = (r * 3 + g * 6 + b) / 10;
                    c = lum < 160 ? GetSysColor(COLOR_GRAYTEXT) : kKey;
                } else {
                    c = RGB(r, g, b);
                    // A real pixel that equals the key colour is moved one step in blue so it is
                    // still drawn.
                    if (c == kKey) c = RGB(255, 0, 255);
                }
            }
            SetPixel(dc, x, y, c);
        }
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

}  // namespace

int AddPixels(HIMAGELIST list, const std::vector<uint32_t>& argb, int width, int height) {
    // Every picture must come from a strip with exactly width * height words.
    if (!list || width <= 0 || height <= 0 || argb.size() != size_t(width) * size_t(height)) return -1;
    int first = int(list->normal.size());
    // Only whole pictures are taken. For example, width 50 with cx 16 gives 3 pictures, and the
    // last 2 columns are ignored.
    int count = width / list->cx;
    for (int i = 0; i < count; ++i) {
        std::vector<uint32_t> one(size_t(list->cx) * size_t(list->cy), 0);
        // Strip rows past cy are ignored. Rows missing below a shorter strip stay 0 and end up as
        // the key colour.
        for (int y = 0; y < std::min(height, list->cy); ++y)
            for (int x = 0; x < list->cx; ++x)
                one[size_t(y) * size_t(list->cx) + size_t(x)] =
                    argb[size_t(y) * size_t(width) + size_t(i * list->cx + x)];
        // A failed MakePicture still pushes its null, keeping both vectors aligned; DrawImage then
        // returns false for that index.
        list->normal.push_back(MakePicture(one, list->cx, list->cy, false));
        list->greyed.push_back(MakePicture(one, list->cx, list->cy, true));
    }
    // The result is -1 when the strip is narrower than one picture.
    return count > 0 ? first : -1;
}

int AddPngResource(HIMAGELIST list, HINSTANCE instance, LPCWSTR name) {
    // The resource is read as bytes and must decode as a PNG.
    std::span<const BYTE> bytes = FindResourceBytes(instance, RT_BITMAP, name);
    gdi::Image image;
    if (bytes.empty() || !gdi::DecodePng(bytes, &image)) return -1;
    return AddPixels(list, image.argb, image.width, image.height);
}

bool DrawImage(HIMAGELIST list, int index, HDC dc, int x, int y, bool disabled) {
    if (!list || index < 0 || size_t(index) >= list->normal.size()) return false;
    HBITMAP picture = (disabled ? list->greyed : list->normal)[size_t(index)];
    // TransparentImage leaves out every pixel of the key colour.
    return picture && TransparentImage(dc, x, y, list->cx, list->cy, picture, 0, 0, list->cx, list->cy, kKey);
}

}  // namespace controls

namespace {

// The pixels of a bitmap as straight-alpha words; `transparent` (unless
// CLR_NONE) and the white of a mask become fully transparent.
std::vector<uint32_t> Pixels(HBITMAP image, HBITMAP mask, COLORREF transparent, int* width, int* height) {
    BITMAP bm{};
    // On failure the sizes stay 0, so AddPixels refuses the empty vector.
    if (!GetObjectW(image, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return {};
    *width = bm.bmWidth;
    *height = bm.bmHeight;
    std::vector<uint32_t> out(size_t(bm.bmWidth) * size_t(bm.bmHeight));
    HDC dc = CreateCompatibleDC(nullptr);
    HDC maskDc = mask ? CreateCompatibleDC(nullptr) : nullptr;
    HGDIOBJ old = SelectObject(dc, image);
    HGDIOBJ oldMask = maskDc ? SelectObject(maskDc, mask) : nullptr;
    for (int y = 0; y < bm.bmHeight; ++y)
        for (int x = 0; x < bm.bmWidth; ++x) {
            COLORREF c = GetPixel(dc, x, y);
            // A pixel is cleared by the colour key or by white in the mask; every other pixel
            // becomes fully opaque.
            bool clear = (transparent != CLR_NONE && c == transparent) ||
                         (maskDc && GetPixel(maskDc, x, y) == RGB(255, 255, 255));
            out[size_t(y) * size_t(bm.bmWidth) + size_t(x)] =
                clear ? 0 : 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
        }
    SelectObject(dc, old);
    DeleteDC(dc);
    if (maskDc) {
        SelectObject(maskDc, oldMask);
        DeleteDC(maskDc);
    }
    return out;
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT, int, int) {
    // Each picture side must be 1 to 256. The flags, initial count and growth are not used.
    if (cx <= 0 || cy <= 0 || cx > 256 || cy > 256) return nullptr;
    auto* list = new ImageList;
    list->cx = cx;
    list->cy = cy;
    return list;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
    if (!list) return FALSE;
    // Every stored bitmap is deleted before the list itself.
    ImageList_Remove(list, -1);
    delete list;
    return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
    int w = 0, h = 0;
    std::vector<uint32_t> px = Pixels(image, mask, CLR_NONE, &w, &h);
    return controls::AddPixels(list, px, w, h);
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask) {
    int w = 0, h = 0;
    std::vector<uint32_t> px = Pixels(image, nullptr, mask, &w, &h);
    return controls::AddPixels(list, px, w, h);
}

int ImageList_AddIcon(HIMAGELIST list, HICON icon) {
    std::vector<uint32_t> px;
    if (!list || !gdi::IconPixels(icon, list->cx, list->cy, &px)) return -1;
    // The icon's words are premultiplied; the list keeps straight alpha.
    for (uint32_t& p : px) {
        // Fully clear and fully opaque words need no change.
        uint32_t a = p >> 24;
        if (a == 0 || a == 255) continue;
        // Undoes the premultiplying. For example, with alpha 128, a channel of 64 becomes 64 * 255
        // / 128 = 127. The min keeps rounding from passing 255.
        auto straight = [&](int shift) { return std::min<uint32_t>(255, ((p >> shift) & 0xFF) * 255 / a) << shift; };
        p = (a << 24) | straight(16) | straight(8) | straight(0);
    }
    return controls::AddPixels(list, px, list->cx, list->cy);
}

HIMAGELIST ImageList_LoadImageW(HINSTANCE instance, LPCWSTR name, int cx, int grow, COLORREF mask, UINT, UINT) {
    std::span<const BYTE> bytes = FindResourceBytes(instance, RT_BITMAP, name);
    gdi::Image image;
    if (bytes.empty() || !gdi::DecodePng(bytes, &image)) return nullptr;
    // The PNG's height becomes the picture height. A cx of 0 or less makes Create fail.
    HIMAGELIST list = ImageList_Create(cx, image.height, ILC_MASK, 0, grow);
    if (!list) return nullptr;
    // Only the RGB bits are compared. Matching pixels get alpha 0; CLR_NONE and CLR_DEFAULT keep
    // the PNG's own alpha.
    if (mask != CLR_NONE && mask != CLR_DEFAULT)
        for (uint32_t& p : image.argb)
            if ((p & 0xFFFFFFu) ==
                ((uint32_t(GetRValue(mask)) << 16) | (uint32_t(GetGValue(mask)) << 8) | GetBValue(mask)))
                p = 0;
    // The list is returned even when the strip yielded no picture.
    controls::AddPixels(list, image.argb, image.width, image.height);
    return list;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT) {
    // The style is ignored, and the normal picture is always drawn.
    return controls::DrawImage(list, index, dc, x, y, false);
}

int ImageList_GetImageCount(HIMAGELIST list) { return list ? int(list->normal.size()) : 0; }

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
    if (!list) return FALSE;
    if (cx) *cx = list->cx;
    if (cy) *cy = list->cy;
    return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
    if (!list) return FALSE;
    auto drop = [&](size_t i) {
        if (list->normal[i]) DeleteObject(list->normal[i]);
        if (list->greyed[i]) DeleteObject(list->greyed[i]);
    };
    if (index < 0) {
        for (size_t i = 0; i < list->normal.size(); ++i) drop(i);
        list->normal.clear();
        list->greyed.clear();
        return TRUE;
    }
    if (size_t(index) >= list->normal.size()) return FALSE;
    // Pictures after the removed one move down by one index.
    drop(size_t(index));
    list->normal.erase(list->normal.begin() + index);
    list->greyed.erase(list->greyed.begin() + index);
    return TRUE;
}
