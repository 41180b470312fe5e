// Device contexts: creation, state, selection, saving and clipping, and the
// raster target drawing goes through.
#include <cairo.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <utility>

#include "platform/gdi/objects.h"
#include "platform/gdi/raster.h"
#include "platform/gdi/surface.h"

namespace gdi::detail {

// A surface DC holds its own reference on the external surface, taken in CreateSurfaceDC, and
// releases it here. A memory DC draws on its bitmap's surface, which the bitmap keeps.
Dc::~Dc() {
    if (external) cairo_surface_destroy(external);
}

// A null result means there is nothing to draw on, as for a printer DC or a memory DC without a
// bitmap. DrawScope then leaves its pixel pointer null and draws nothing.
cairo_surface_t* Dc::Surface() const {
    if (type == DcType::Surface) return external;
    if (type == DcType::Memory && st.bitmap) return st.bitmap->surface;
    return nullptr;
}

// Bounds are in device pixels: the visible rectangle for a surface DC, the bitmap's size for a
// memory DC, the page for a printer, and empty for anything else.
RECT Dc::Bounds() const {
    if (type == DcType::Surface) return visible;
    if (type == DcType::Memory && st.bitmap) return RECT{0, 0, st.bitmap->width, st.bitmap->height};
    if (type == DcType::Printer && print) return RECT{0, 0, print->widthPx, print->heightPx};
    return RECT{0, 0, 0, 0};
}

// A negative width or height is clamped to 0, so an inverted rectangle gives an empty region. The
// caller owns the new region.
static cairo_region_t* RegionOf(const RECT& r) {
    cairo_rectangle_int_t c{r.left, r.top, r.right > r.left ? r.right - r.left : 0,
                            r.bottom > r.top ? r.bottom - r.top : 0};
    return cairo_region_create_rectangle(&c);
}

// The pointer-to-member lets one function serve every POINT setting; e.g. SetViewportOrgEx passes
// &DcState::viewport. A null old is allowed.
BOOL SwapPointSetting(HDC hdc, POINT DcState::*field, POINT value, LPPOINT old) {
    auto dc = FindDc(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->st.*field;
    dc->st.*field = value;
    return TRUE;
}

// Fails for an unknown DC or a null output pointer, leaving *out untouched.
BOOL ReadPointSetting(HDC hdc, POINT DcState::*field, LPPOINT out) {
    auto dc = FindDc(hdc);
    if (!dc || !out) return FALSE;
    *out = dc->st.*field;
    return TRUE;
}

// Gives the DC's bounds, narrowed by the visible region (surface DCs only) and by the selected
// clip, in device coordinates. Without either it is just the bounds. The caller must destroy the
// result.
cairo_region_t* EffectiveClipDevice(const Dc& dc) {
    cairo_region_t* r = RegionOf(dc.Bounds());
    if (dc.type == DcType::Surface && dc.visibleRgn) cairo_region_intersect(r, dc.visibleRgn.get());
    if (dc.st.clip) cairo_region_intersect(r, dc.st.clip.get());
    return r;
}

namespace {

// Narrows `box` to a region that is one rectangle or none; false for a
// region of several.
bool NarrowTo(const cairo_region_t* region, RECT& box) {
    // With no rectangles, r stays empty and the intersection below empties box.
    const int n = cairo_region_num_rectangles(region);
    if (n > 1) return false;
    RECT r{0, 0, 0, 0};
    if (n == 1) {
        cairo_rectangle_int_t c;
        cairo_region_get_rectangle(region, 0, &c);
        r = RECT{c.x, c.y, c.x + c.width, c.y + c.height};
    }
    // IntersectRect reports no overlap by returning false; box is then set to empty explicitly.
    if (!IntersectRect(&box, &box, &r)) box = RECT{0, 0, 0, 0};
    return true;
}

// The effective clip of `dc` when it is a single rectangle (or nothing).
bool SimpleClip(const Dc& dc, RECT& box) {
    // Inverted bounds are clamped to zero width or height, so the later intersections see an empty
    // box rather than a negative one.
    box = dc.Bounds();
    if (box.right < box.left) box.right = box.left;
    if (box.bottom < box.top) box.bottom = box.top;
    if (dc.type == DcType::Surface && dc.visibleRgn && !NarrowTo(dc.visibleRgn.get(), box)) return false;
    if (dc.st.clip && !NarrowTo(dc.st.clip.get(), box)) return false;
    return true;
}

}  // namespace

// DrawScope builds the raster target the drawing code writes to: a pixel pointer, a row stride,
// device size, the DC's origin in the surface, and the clip as surface-space rectangles.
DrawScope::DrawScope(Dc& dc) {
    t_.dc = &dc;
    cairo_surface_t* s = dc.Surface();
    if (!s) return;
    // A memory DC's bitmap is first brought up to date from its bits, then the surface is flushed,
    // before its pixels are read or written directly.
    if (dc.type == DcType::Memory && dc.st.bitmap) dc.st.bitmap->SyncFromBits();
    cairo_surface_flush(s);
    t_.surface = s;
    t_.px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    // A surface with no pixel data leaves px null, and the destructor then reports nothing.
    if (!t_.px) return;
    // Cairo gives the stride in bytes; dividing by 4 gives 32-bit pixels per row.
    t_.stride = cairo_image_surface_get_stride(s) / 4;
    t_.scale = gdi::SurfaceScale(s);
    t_.w = t_.scale.DeviceOf(cairo_image_surface_get_width(s));
    t_.h = t_.scale.DeviceOf(cairo_image_surface_get_height(s));
    // Only surface DCs sit at an offset in a shared surface; e.g. origin (0, 26) moves DC point
    // (5, 5) to surface pixel (5, 31).
    t_.ox = dc.type == DcType::Surface ? dc.origin.x : 0;
    t_.oy = dc.type == DcType::Surface ? dc.origin.y : 0;
    t_.mono = dc.Mono();
    t_.dirty = RECT{0, 0, 0, 0};
    // A clip of one rectangle (most drawing) is worked out without regions.
    RECT box;
    if (SimpleClip(dc, box)) {
        OffsetRect(&box, t_.ox, t_.oy);
        const RECT all{0, 0, t_.w, t_.h};
        // When the clip misses the surface entirely, the clip list stays empty and clipBox is
        // empty, so no pixel is drawn.
        if (IntersectRect(&box, &box, &all)) {
            t_.clip.push_back(box);
            t_.clipBox = box;
        } else {
            t_.clipBox = RECT{0, 0, 0, 0};
        }
        return;
    }
    // A clip of several rectangles is built as the full region, shifted by the origin and cut to
    // the surface, then copied out rectangle by rectangle. clipBox is set to its extents.
    cairo_region_t* r = EffectiveClipDevice(dc);
    cairo_region_translate(r, t_.ox, t_.oy);
    cairo_rectangle_int_t all{0, 0, t_.w, t_.h};
    cairo_region_intersect_rectangle(r, &all);
    int n = cairo_region_num_rectangles(r);
    t_.clip.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t c;
        cairo_region_get_rectangle(r, i, &c);
        t_.clip.push_back(RECT{c.x, c.y, c.x + c.width, c.y + c.height});
    }
    cairo_rectangle_int_t e;
    cairo_region_get_extents(r, &e);
    t_.clipBox = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
    cairo_region_destroy(r);
}

// Only the area that was drawn is reported: it is marked dirty in surface units, and for a memory
// DC it is copied back to the bitmap's bits.
DrawScope::~DrawScope() {
    if (!t_.px) return;
    if (!IsRectEmpty(&t_.dirty)) {
        const RECT d = t_.scale.Surface(t_.dirty);
        cairo_surface_mark_dirty_rectangle(t_.surface, d.left, d.top, d.right - d.left, d.bottom - d.top);
        Dc& dc = *t_.dc;
        if (dc.type == DcType::Memory && dc.st.bitmap) dc.st.bitmap->SyncToBits(t_.dirty);
    }
}

}  // namespace gdi::detail

using namespace gdi::detail;

namespace {

// A new DC state starts with the stock black pen, white brush and system font; any bitmap is set
// by the caller.
void InitState(DcState& s) {
    s.pen = std::static_pointer_cast<Pen>(Stock(BLACK_PEN));
    s.brush = std::static_pointer_cast<Brush>(Stock(WHITE_BRUSH));
    s.font = std::static_pointer_cast<Font>(Stock(SYSTEM_FONT));
}

// A single 1 x 1 monochrome stock bitmap, built and registered on first use, is shared by every
// new memory DC until another bitmap is selected.
std::shared_ptr<Bitmap> DefaultBitmap() {
    static std::shared_ptr<Bitmap> b = [] {
        auto bm = NewBitmap(1, 1, 1, true);
        bm->stock = true;
        Register(bm);
        return bm;
    }();
    return b;
}

// Logical -> device rectangle.
RECT ToDevice(const Dc& dc, int l, int t, int r, int b) {
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    return RECT{l + dc.st.viewport.x, t + dc.st.viewport.y, r + dc.st.viewport.x, b + dc.st.viewport.y};
}

// Classifies the effective clip by its rectangle count: none, one, or several.
int ClipType(const Dc& dc) {
    cairo_region_t* r = EffectiveClipDevice(dc);
    int n = cairo_region_num_rectangles(r);
    cairo_region_destroy(r);
    return n == 0 ? NULLREGION : (n == 1 ? SIMPLEREGION : COMPLEXREGION);
}

// A DC with no clip first gets one equal to its bounds. ExcludeClipRect on a fresh DC therefore
// subtracts from the whole area rather than from nothing.
void EnsureClip(Dc& dc) {
    if (!dc.st.clip) {
        RECT b = dc.Bounds();
        cairo_rectangle_int_t c{b.left, b.top, b.right - b.left, b.bottom - b.top};
        dc.st.clip.Reset(cairo_region_create_rectangle(&c));
    }
}

}  // namespace

// The argument is not used: every memory DC starts with the shared default bitmap.
HDC CreateCompatibleDC(HDC) {
    auto dc = std::make_shared<Dc>();
    dc->type = DcType::Memory;
    InitState(dc->st);
    dc->st.bitmap = DefaultBitmap();
    return reinterpret_cast<HDC>(Register(dc));
}

namespace gdi {

namespace {
// The screen size is 240 by 320 until SetScreenSize is called. Each value is read on its own, so
// during a change a reader may pair the new width with the old height.
std::atomic<int> g_screenWidth{240}, g_screenHeight{320};
}  // namespace

int ScreenWidth() { return g_screenWidth.load(std::memory_order_relaxed); }
int ScreenHeight() { return g_screenHeight.load(std::memory_order_relaxed); }
void SetScreenSize(int width, int height) {
    g_screenWidth.store(width, std::memory_order_relaxed);
    g_screenHeight.store(height, std::memory_order_relaxed);
}

// Only image surfaces are accepted, since DrawScope reads and writes their pixel data directly.
HDC CreateSurfaceDC(cairo_surface_t* surface, POINT origin, const RECT& visible) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
    auto dc = std::make_shared<Dc>();
    dc->type = DcType::Surface;
    InitState(dc->st);
    dc->external = cairo_surface_reference(surface);
    dc->origin = origin;
    dc->visible = visible;
    return reinterpret_cast<HDC>(Register(dc));
}

// The region is copied, so the caller keeps its HRGN; a null region removes the visible region. An
// unknown region returns FALSE after origin and visible have already been updated.
BOOL SetSurfaceDCPlacement(HDC hdc, POINT origin, const RECT& visible, HRGN visibleRgn) {
    auto dc = FindDc(hdc);
    if (!dc || dc->type != DcType::Surface) return FALSE;
    dc->origin = origin;
    dc->visible = visible;
    if (visibleRgn) {
        auto r = FindAs<Region>(visibleRgn, Kind::Region);
        if (!r) return FALSE;
        dc->visibleRgn.Reset(cairo_region_copy(r->rgn));
    } else {
        dc->visibleRgn.Reset(nullptr);
    }
    return TRUE;
}

}  // namespace gdi

BOOL DeleteDC(HDC hdc) {
    auto dc = FindDc(hdc);
    if (!dc) return FALSE;
    // A document still open is abandoned, as AbortDoc would.
    if (dc->type == DcType::Printer && dc->print && dc->print->inDoc) dc->print->Close(false);
    return Unregister(hdc) ? TRUE : FALSE;
}

int SaveDC(HDC hdc) {
    auto dc = FindDc(hdc);
    if (!dc) return 0;
    // The save stack holds at most 1000 states; beyond that SaveDC reports failure with 0.
    if (dc->saved.size() >= 1000) return 0;
    dc->saved.push_back(dc->st);
    return int(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int level) {
    auto dc = FindDc(hdc);
    if (!dc) return FALSE;
    int n = int(dc->saved.size());
    // A negative level counts back from the top: with 3 saved, -1 gives 3 (the latest) and -3
    // gives 1. A level of 0, or any level out of range, fails.
    int target = level < 0 ? n + level + 1 : level;  // the level to return to
    if (target < 1 || target > n) return FALSE;
    // A memory DC keeps the bitmap restored with its state.
    dc->st = dc->saved[size_t(target - 1)];
    // Returning to level k drops k and every level above it, so the next SaveDC returns k again.
    dc->saved.resize(size_t(target - 1));
    return TRUE;
}

// Returns the previously selected object's handle. For a region it returns the clip type from
// SelectClipRgn cast to a handle, and null for an unknown DC, an unknown object or an unsupported
// kind.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    auto dc = FindDc(hdc);
    auto o = Find(obj);
    if (!dc || !o) return nullptr;
    switch (o->kind) {
        case Kind::Pen: {
            HGDIOBJ old = reinterpret_cast<HGDIOBJ>(dc->st.pen->handle);
            dc->st.pen = std::static_pointer_cast<Pen>(o);
            return old;
        }
        case Kind::Brush: {
            HGDIOBJ old = reinterpret_cast<HGDIOBJ>(dc->st.brush->handle);
            dc->st.brush = std::static_pointer_cast<Brush>(o);
            return old;
        }
        case Kind::Font: {
            HGDIOBJ old = reinterpret_cast<HGDIOBJ>(dc->st.font->handle);
            dc->st.font = std::static_pointer_cast<Font>(o);
            return old;
        }
        case Kind::Bitmap: {
            // Only memory DCs take bitmaps; any other DC returns null and keeps its state.
            if (dc->type != DcType::Memory) return nullptr;
            HGDIOBJ old = reinterpret_cast<HGDIOBJ>(dc->st.bitmap->handle);
            // A DIB section's surface is brought up to date by the drawing
            // that needs it, not here: a picture only ever blitted from
            // never needs it.
            dc->st.bitmap = std::static_pointer_cast<Bitmap>(o);
            return old;
        }
        case Kind::Region: {
            int t = SelectClipRgn(hdc, reinterpret_cast<HRGN>(obj));
            return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(t));
        }
        default: return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    auto dc = FindDc(hdc);
    if (!dc) return nullptr;
    switch (type) {
        case OBJ_PEN: return reinterpret_cast<HGDIOBJ>(dc->st.pen->handle);
        case OBJ_BRUSH: return reinterpret_cast<HGDIOBJ>(dc->st.brush->handle);
        case OBJ_FONT: return reinterpret_cast<HGDIOBJ>(dc->st.font->handle);
        case OBJ_BITMAP: return dc->st.bitmap ? reinterpret_cast<HGDIOBJ>(dc->st.bitmap->handle) : nullptr;
        default: return nullptr;
    }
}

int GetDeviceCaps(HDC hdc, int index) {
    auto dc = FindDc(hdc);
    if (!dc) return 0;
    if (dc->type == DcType::Printer && dc->print) {
        const PrintJob& p = *dc->print;
        switch (index) {
            case TECHNOLOGY: return DT_RASPRINTER;
            case HORZRES:
            case PHYSICALWIDTH: return p.widthPx;
            case VERTRES:
            case PHYSICALHEIGHT: return p.heightPx;
            // Rounded millimetres, widthPx * 25.4 / dpi: 2480 pixels at 300 dpi gives (629920 +
            // 1500) / 3000 = 210.
            case HORZSIZE: return (p.widthPx * 254 + p.dpi * 5) / (p.dpi * 10);
            case VERTSIZE: return (p.heightPx * 254 + p.dpi * 5) / (p.dpi * 10);
            case LOGPIXELSX:
            case LOGPIXELSY: return p.dpi;
            case BITSPIXEL: return 24;
            case PLANES: return 1;
            case NUMCOLORS: return -1;
            case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT;
            case PHYSICALOFFSETX:
            case PHYSICALOFFSETY:  // the page's whole area is printable
            default: return 0;
        }
    }
    switch (index) {
        case TECHNOLOGY: return DT_RASDISPLAY;
        case HORZRES: return gdi::ScreenWidth();
        case VERTRES: return gdi::ScreenHeight();
        // E.g. 240 pixels gives (60960 + 480) / 960 = 64.
        case HORZSIZE: return (gdi::ScreenWidth() * 254 + 480) / 960;  // millimetres at 96 pixels per inch
        case VERTSIZE: return (gdi::ScreenHeight() * 254 + 480) / 960;
        case LOGPIXELSX:
        case LOGPIXELSY: return 96;
        case BITSPIXEL: return 16;
        case PLANES: return 1;
        case NUMCOLORS: return -1;
        case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT;
        default: return 0;
    }
}

namespace {

// One scalar setting of a DC: Set* returns the old value, or `bad` for an
// unknown DC or a value the setting refuses; Get* returns the value or `bad`.
template <class T>
T SwapSetting(HDC hdc, T DcState::*field, std::type_identity_t<T> value, std::type_identity_t<T> bad,
              bool valid = true) {
    // std::exchange stores the new value and returns the old one; an invalid value leaves the
    // state untouched. type_identity_t makes T come from the field alone, so a literal such as 0
    // converts to it.
    auto dc = FindDc(hdc);
    if (!dc || !valid) return bad;
    return std::exchange(dc->st.*field, value);
}

template <class T>
T ReadSetting(HDC hdc, T DcState::*field, std::type_identity_t<T> bad) {
    auto dc = FindDc(hdc);
    return dc ? dc->st.*field : bad;
}

}  // namespace

COLORREF SetTextColor(HDC hdc, COLORREF v) { return SwapSetting(hdc, &DcState::text, v, CLR_INVALID); }
COLORREF GetTextColor(HDC hdc) { return ReadSetting(hdc, &DcState::text, CLR_INVALID); }
COLORREF SetBkColor(HDC hdc, COLORREF v) { return SwapSetting(hdc, &DcState::bk, v, CLR_INVALID); }
COLORREF GetBkColor(HDC hdc) { return ReadSetting(hdc, &DcState::bk, CLR_INVALID); }
UINT SetTextAlign(HDC hdc, UINT v) { return SwapSetting(hdc, &DcState::align, v, GDI_ERROR); }
UINT GetTextAlign(HDC hdc) { return ReadSetting(hdc, &DcState::align, GDI_ERROR); }

// Only OPAQUE or TRANSPARENT is accepted; any other mode returns 0 and keeps the current one.
int SetBkMode(HDC hdc, int mode) {
    return SwapSetting(hdc, &DcState::bkMode, mode, 0, mode == OPAQUE || mode == TRANSPARENT);
}
int GetBkMode(HDC hdc) { return ReadSetting(hdc, &DcState::bkMode, 0); }
int SetROP2(HDC hdc, int rop2) {
    // Any value outside R2_BLACK..R2_WHITE returns 0 and keeps the current mode.
    return SwapSetting(hdc, &DcState::rop2, rop2, 0, rop2 >= R2_BLACK && rop2 <= R2_WHITE);
}
int GetROP2(HDC hdc) { return ReadSetting(hdc, &DcState::rop2, 0); }
int SetPolyFillMode(HDC hdc, int mode) {
    return SwapSetting(hdc, &DcState::fillMode, mode, 0, mode == ALTERNATE || mode == WINDING);
}
int GetPolyFillMode(HDC hdc) { return ReadSetting(hdc, &DcState::fillMode, 0); }

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    return SwapPointSetting(hdc, &DcState::viewport, POINT{x, y}, old);
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT out) { return ReadPointSetting(hdc, &DcState::viewport, out); }
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    return SwapPointSetting(hdc, &DcState::brushOrg, POINT{x, y}, old);
}
BOOL GetCurrentPositionEx(HDC hdc, LPPOINT out) { return ReadPointSetting(hdc, &DcState::cur, out); }

// The region is copied, and a null region removes the clip so the bounds apply. The result
// classifies the effective clip, including bounds and visible region, not the selected region
// alone.
int SelectClipRgn(HDC hdc, HRGN rgn) {
    auto dc = FindDc(hdc);
    if (!dc) return ERROR;
    if (!rgn) {
        dc->st.clip.Reset(nullptr);
    } else {
        auto r = FindAs<Region>(rgn, Kind::Region);
        if (!r) return ERROR;
        dc->st.clip.Reset(cairo_region_copy(r->rgn));
    }
    return ClipType(*dc);
}

namespace {

// Intersects the clip region with, or subtracts from it, a logical rectangle.
int CombineClipRect(HDC hdc, int l, int t, int r, int b,
                    cairo_status_t (*combine)(cairo_region_t*, const cairo_rectangle_int_t*)) {
    auto dc = FindDc(hdc);
    if (!dc) return ERROR;
    // The rectangle is moved into device coordinates, the space the clip region is kept in.
    RECT d = ToDevice(*dc, l, t, r, b);
    EnsureClip(*dc);
    cairo_rectangle_int_t c{d.left, d.top, d.right - d.left, d.bottom - d.top};
    combine(dc->st.clip.get(), &c);
    return ClipType(*dc);
}

}  // namespace

int IntersectClipRect(HDC hdc, int l, int t, int r, int b) {
    return CombineClipRect(hdc, l, t, r, b, cairo_region_intersect_rectangle);
}

int ExcludeClipRect(HDC hdc, int l, int t, int r, int b) {
    return CombineClipRect(hdc, l, t, r, b, cairo_region_subtract_rectangle);
}

// The extents are turned back into logical coordinates by subtracting the viewport origin; e.g.
// with viewport (10, 0), a device extent starting at x = 10 gives left = 0.
int GetClipBox(HDC hdc, LPRECT out) {
    auto dc = FindDc(hdc);
    if (!dc || !out) return ERROR;
    cairo_region_t* r = EffectiveClipDevice(*dc);
    int n = cairo_region_num_rectangles(r);
    cairo_rectangle_int_t e;
    cairo_region_get_extents(r, &e);
    cairo_region_destroy(r);
    if (n == 0) {
        *out = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    *out = RECT{e.x - dc->st.viewport.x, e.y - dc->st.viewport.y, e.x + e.width - dc->st.viewport.x,
                e.y + e.height - dc->st.viewport.y};
    return n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The given region's contents are replaced with a copy of the selected clip only, without bounds
// or visible region. Returns 0 when no clip is selected and -1 for an unknown DC or region.
int GetClipRgn(HDC hdc, HRGN rgn) {
    auto dc = FindDc(hdc);
    auto r = FindAs<Region>(rgn, Kind::Region);
    if (!dc || !r) return -1;
    if (!dc->st.clip) return 0;
    cairo_region_destroy(r->rgn);
    r->rgn = cairo_region_copy(dc->st.clip.get());
    return 1;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    auto dc = FindDc(hdc);
    if (!dc) return nullptr;
    // Like the handheld: a memory DC still holding its first bitmap makes
    // monochrome bitmaps. A colour one takes the scale of the pixels the DC
    // draws on, so that what is drawn in it reaches a magnified screen as
    // sharp as what is drawn there.
    bool mono = dc->Mono();
    // A colour bitmap takes the scale factor of the DC's surface; a monochrome one always uses 1.
    const double factor = mono ? 1 : gdi::SurfaceScale(dc->Surface()).factor;
    auto b = NewBitmap(width, height, mono ? 1 : 16, mono, factor);
    // Null when NewBitmap makes no bitmap; otherwise the new bitmap is registered and its handle
    // returned.
    return b ? reinterpret_cast<HBITMAP>(Register(b)) : nullptr;
}
