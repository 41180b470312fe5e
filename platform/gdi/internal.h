// Shared internals of the drawing library: objects behind the handles, DC
// state, and the pixel-level target drawing goes through.
#pragma once
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/print_job.h"
#include "platform/gdi/testing.h"

namespace gdi::detail {

enum class Kind : uint8_t { Pen = 1, Brush, Font, Bitmap, Region, Icon, Dc };

struct Object {
    Kind kind;
    uintptr_t handle = 0;
    bool stock = false;
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
};

// Paths and colours in a cairo context, in device units.
inline void SetSource(cairo_t* cr, COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}
inline void AddRect(cairo_t* cr, const RECT& r) {
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Pixels are cairo RGB24 words 0x00RRGGBB; COLORREF is 0x00BBGGRR.
inline uint32_t ToPixel(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF ToColour(uint32_t p) {
    return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

struct Bitmap : Object {
    Bitmap() : Object(Kind::Bitmap) {}
    ~Bitmap() override;
    int width = 0;
    int height = 0;
    int bpp = 16;       // what GetObject reports
    bool mono = false;  // pixels are only black or white
    cairo_surface_t* surface = nullptr;  // RGB24, the pixels drawing works on
    // DIB sections: the caller-visible bits, and a copy of them as last synced,
    // so writes through the bits pointer are noticed before the next drawing.
    bool dib = false;
    bool bottomUp = true;
    int dibStride = 0;
    std::vector<uint8_t> bits;
    std::vector<uint8_t> shadow;
    std::vector<RGBQUAD> table;
    uint32_t masks[3] = {0, 0, 0};
    BITMAPINFOHEADER header{};

    void SyncFromBits();              // when the bits changed since the last sync
    void SyncToBits(const RECT& r);   // after drawing into r (surface pixels)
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
// The point settings of a DC (current position, origins): Swap replaces one,
// handing back the old value through `old` when given; Read copies it out.
// FALSE for an unknown DC (or, reading, no `out`).
BOOL SwapPointSetting(HDC hdc, POINT DcState::*field, POINT value, LPPOINT old);
BOOL ReadPointSetting(HDC hdc, POINT DcState::*field, LPPOINT out);
std::shared_ptr<Brush> BrushFromHandle(HBRUSH h);  // accepts (HBRUSH)(COLOR_x + 1)
std::shared_ptr<Object> Stock(int index);
template <class H>
H HandleOf(const Object& o) {
    return reinterpret_cast<H>(o.handle);
}
std::shared_ptr<Bitmap> NewBitmap(int w, int h, int bpp, bool mono);

// ---- raster target: the surface pixels with the effective clip

struct Target {
    Dc* dc = nullptr;
    uint32_t* px = nullptr;
    int stride = 0;  // in pixels
    int w = 0, h = 0;
    int ox = 0, oy = 0;  // device -> surface offset
    std::vector<RECT> clip;  // surface pixels, disjoint
    RECT clipBox{0, 0, 0, 0};
    bool mono = false;
    RECT dirty{0, 0, 0, 0};
    cairo_surface_t* surface = nullptr;
};

// Prepares dc for drawing (DIB bits pulled in) and returns its target; the
// destructor of DrawScope marks the surface dirty and pushes DIB bits out.
class DrawScope {
public:
    explicit DrawScope(Dc& dc);
    ~DrawScope();
    DrawScope(const DrawScope&) = delete;
    DrawScope& operator=(const DrawScope&) = delete;
    Target& t() { return t_; }
    bool ok() const { return t_.px != nullptr; }

private:
    Target t_;
};

// Effective clip of dc in device units (null region = bounds only).
cairo_region_t* EffectiveClipDevice(const Dc& dc);

// A paint source for spans: solid colour, or a brush pattern, combined with
// the destination by a ROP2 code.
struct Ink {
    bool pattern = false;
    uint32_t colour = 0;
    const Brush* brush = nullptr;
    uint32_t fg = 0, bg = 0xFFFFFF;  // mono patterns
    int orgX = 0, orgY = 0;  // surface coords of the brush origin
    int rop2 = R2_COPYPEN;
    uint32_t At(int x, int y) const;
};

uint32_t MapColour(const Target& t, COLORREF c);  // mono targets: black or white
Ink BrushInk(Target& t, const Dc& dc, const Brush& brush, int rop2);
void Span(Target& t, int y, int x0, int x1, const Ink& ink);  // surface coords
// A device rectangle in surface pixels.
inline RECT ToSurface(const Target& t, const RECT& d) {
    return RECT{d.left + t.ox, d.top + t.oy, d.right + t.ox, d.bottom + t.oy};
}
// Spans every row of a device rectangle.
inline void FillDeviceRows(Target& t, const RECT& d, const Ink& ink) {
    for (int y = d.top; y < d.bottom; ++y) Span(t, y + t.oy, d.left + t.ox, d.right + t.ox, ink);
}
void Plot(Target& t, int x, int y, const Ink& ink);
void MarkDirty(Target& t, int x0, int y0, int x1, int y1);
uint32_t Rop2(int rop2, uint32_t p, uint32_t d);
uint32_t Rop3(DWORD rop, uint32_t p, uint32_t s, uint32_t d);

// ---- text (text.cpp)

std::shared_ptr<FontImpl> Realise(Font& font);

// ---- recorder

bool RecorderOn();
void Record(gdi::testing::DrawRecord rec);
inline RECT MakeRect(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

// ---- system colours
COLORREF SysColour(int index);

}  // namespace gdi::detail
