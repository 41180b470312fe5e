// The objects behind the drawing handles: pens, brushes, fonts, bitmaps,
// regions, icons and device contexts with their state, and the handle table
// that finds them. Drawing on them is raster.h's (pixels) and print_draw.h's
// (the printer's vectors); this header does not draw.
#pragma once
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/print_job.h"

namespace gdi::detail {

enum class Kind : uint8_t { Pen = 1, Brush, Font, Bitmap, Region, Icon, Dc };

struct Object {
    Kind kind;
    uintptr_t handle = 0;
    bool stock = false;
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
};

// Zeroed memory that is touched only where it is written. A large block
// (a picture's DIB bits) is a mapping of its own, backed by 2 MB pages where
// the kernel has them: a picture decoded into it takes a few page faults
// rather than one for every 4 KB.
class ZeroedBytes {
public:
    ZeroedBytes() = default;
    explicit ZeroedBytes(size_t size);  // get() is null when there is no memory
    ~ZeroedBytes();
    ZeroedBytes(const ZeroedBytes&) = delete;
    ZeroedBytes& operator=(const ZeroedBytes&) = delete;
    ZeroedBytes(ZeroedBytes&& other) noexcept;
    ZeroedBytes& operator=(ZeroedBytes&& other) noexcept;
    uint8_t* get() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    uint8_t* data_ = nullptr;
    void* mapping_ = nullptr;  // a large block's whole mapping, else null
    size_t mapped_ = 0;
};

struct Bitmap : Object {
    Bitmap() : Object(Kind::Bitmap) {}
    ~Bitmap() override;
    int width = 0;
    int height = 0;
    int bpp = 16;                        // what GetObject reports
    bool mono = false;                   // pixels are only black or white
    cairo_surface_t* surface = nullptr;  // RGB24, the pixels drawing works on
    // DIB sections: the caller-visible bits, which are the pixels' true
    // place between drawing calls. The surface is their copy only for
    // drawing into the bitmap (and for what needs a cairo surface): a blit
    // from a DIB section reads the bits themselves, so a picture decoded
    // into them reaches the screen without a second copy. The shadow is the
    // bits as last synced, so writes through the bits pointer are noticed
    // before the next drawing (empty: the bits were all zero).
    bool dib = false;
    bool bottomUp = true;
    int dibStride = 0;
    ZeroedBytes bits;
    size_t bitsSize = 0;
    std::vector<uint8_t> shadow;
    std::vector<RGBQUAD> table;
    uint32_t masks[3] = {0, 0, 0};
    BITMAPINFOHEADER header{};

    void SyncFromBits();             // when the bits changed since the last sync
    void SyncToBits(const RECT& r);  // after drawing into r (surface pixels)
    // Row y (from the top) of a DIB section's bits, columns [x0, x1), as
    // 0x00RRGGBB pixels into out: the pixels the surface holds once synced.
    void ReadBits(int y, int x0, int x1, uint32_t* out) const;
};

struct Pen : Object {
    Pen() : Object(Kind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
};

struct Brush : Object {
    Brush() : Object(Kind::Brush) {}
    int style = BS_SOLID;
    COLORREF colour = 0;
    // Pattern brushes keep a copy of the bitmap's pixels (GDI copies them too).
    int pw = 0, ph = 0;
    std::vector<uint32_t> pattern;
    bool patternMono = false;  // mono patterns take the DC's text and background colours
};

struct FontImpl;
struct Font : Object {
    Font() : Object(Kind::Font) {}
    LOGFONTW lf{};
    // The realised font for the current font mode, found on first use.
    std::shared_ptr<FontImpl> impl;
    int implMode = -1;
};

struct Region : Object {
    Region() : Object(Kind::Region) {}
    ~Region() override;
    cairo_region_t* rgn = nullptr;
};

struct Icon : Object {
    Icon() : Object(Kind::Icon) {}
    ~Icon() override;
    cairo_surface_t* surface = nullptr;  // ARGB32, premultiplied
    int width = 0, height = 0;
};

// A region that copies with the state it belongs to.
class Rgn {
public:
    Rgn() = default;
    explicit Rgn(cairo_region_t* r) : r_(r) {}
    Rgn(const Rgn& o) : r_(o.r_ ? cairo_region_copy(o.r_) : nullptr) {}
    Rgn& operator=(const Rgn& o) {
        if (this != &o) {
            Reset(o.r_ ? cairo_region_copy(o.r_) : nullptr);
        }
        return *this;
    }
    ~Rgn() { Reset(nullptr); }
    void Reset(cairo_region_t* r) {
        if (r_) cairo_region_destroy(r_);
        r_ = r;
    }
    cairo_region_t* get() const { return r_; }
    explicit operator bool() const { return r_ != nullptr; }

private:
    cairo_region_t* r_ = nullptr;
};

struct DcState {
    std::shared_ptr<Pen> pen;
    std::shared_ptr<Brush> brush;
    std::shared_ptr<Font> font;
    std::shared_ptr<Bitmap> bitmap;  // memory DCs
    COLORREF text = 0;
    COLORREF bk = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    UINT align = 0;
    int fillMode = ALTERNATE;
    POINT cur{0, 0};
    POINT viewport{0, 0};
    POINT brushOrg{0, 0};
    Rgn clip;  // device units; empty pointer = no clip region
};

enum class DcType { Memory, Surface, Printer };

struct Dc : Object {
    Dc() : Object(Kind::Dc) {}
    ~Dc() override;
    DcType type = DcType::Memory;
    DcState st;
    std::vector<DcState> saved;
    // Surface DCs.
    cairo_surface_t* external = nullptr;
    POINT origin{0, 0};
    RECT visible{0, 0, 0, 0};
    Rgn visibleRgn;
    // Printer DCs.
    std::unique_ptr<PrintJob> print;

    cairo_surface_t* Surface() const;
    bool Mono() const { return type == DcType::Memory && st.bitmap && st.bitmap->mono; }
    // Device-unit bounds drawing can reach (surface DC: visible; memory: the bitmap).
    RECT Bounds() const;
};

// ---- handle table

uintptr_t Register(std::shared_ptr<Object> obj);
std::shared_ptr<Object> Find(const void* handle);
bool Unregister(const void* handle);
template <class T>
std::shared_ptr<T> FindAs(const void* handle, Kind kind) {
    auto o = Find(handle);
    if (!o || o->kind != kind) return nullptr;
    return std::static_pointer_cast<T>(o);
}
inline std::shared_ptr<Dc> FindDc(HDC h) { return FindAs<Dc>(h, Kind::Dc); }
std::shared_ptr<Brush> BrushFromHandle(HBRUSH h);  // accepts (HBRUSH)(COLOR_x + 1)
std::shared_ptr<Object> Stock(int index);
template <class H>
H HandleOf(const Object& o) {
    return reinterpret_cast<H>(o.handle);
}
// A black bitmap of w x h device pixels, `scale` pixels of its surface to
// each (PixelScale); null for a size out of bounds.
std::shared_ptr<Bitmap> NewBitmap(int w, int h, int bpp, bool mono, double scale = 1);

// ---- system colours

COLORREF SysColour(int index);

// ---- device contexts (dc.cpp)

// The point settings of a DC (current position, origins): Swap replaces one,
// handing back the old value through `old` when given; Read copies it out.
// FALSE for an unknown DC (or, reading, no `out`).
BOOL SwapPointSetting(HDC hdc, POINT DcState::*field, POINT value, LPPOINT old);
BOOL ReadPointSetting(HDC hdc, POINT DcState::*field, LPPOINT out);
// Effective clip of dc in device units (null region = bounds only).
cairo_region_t* EffectiveClipDevice(const Dc& dc);

}  // namespace gdi::detail
