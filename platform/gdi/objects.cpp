// The handle table, stock objects and the objects behind pens, brushes,
// bitmaps (with DIB sections) and regions.
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/base/endian.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/testing.h"

namespace gdi::detail {
namespace {

// One function-local mutex guards every access to the handle table. Being a static inside a
// function, it exists by the time any caller needs it, whatever order files are initialised in.
std::mutex& TableMutex() {
    static std::mutex m;
    return m;
}
// Handles are serial numbers, never reused, so a stale handle finds nothing.
struct Table {
    std::unordered_map<uintptr_t, std::shared_ptr<Object>> objects;
    // Handles start at 0x10000 and step by 4, so the first three are 0x10000, 0x10004 and 0x10008.
    // Every handle is nonzero and far above 64, so none can be mistaken for the system-colour
    // values 1..64 that BrushFromHandle accepts.
    uintptr_t next = 0x10000;
    // Counts the stock objects registered, so LiveObjectCount can leave them out of its total.
    size_t stockCount = 0;
};
Table& GetTable() {
    static Table* t = new Table;  // lives to the end; DCs may be freed during exit
    return *t;
}

}  // namespace

uintptr_t Register(std::shared_ptr<Object> obj) {
    std::lock_guard lock(TableMutex());
    Table& t = GetTable();
    // The handle is written into the object before it is moved into the map, so Find can hand back
    // an object that already knows its own handle. Registering the same object twice would give it
    // a second handle and overwrite the first in obj->handle.
    uintptr_t h = t.next;
    t.next += 4;
    obj->handle = h;
    if (obj->stock) ++t.stockCount;
    t.objects.emplace(h, std::move(obj));
    return h;
}

std::shared_ptr<Object> Find(const void* handle) {
    // A null handle returns without taking the lock. The shared_ptr copy returned keeps the object
    // alive after the lock drops, even if another thread unregisters it meanwhile.
    if (!handle) return nullptr;
    std::lock_guard lock(TableMutex());
    Table& t = GetTable();
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

bool Unregister(const void* handle) {
    // DCs and objects alike; stock objects stay.
    std::shared_ptr<Object> keep;  // released outside the lock
    // keep is declared before the lock_guard, so it is destroyed after the lock is released. The
    // object's destructor, which may destroy cairo resources or a Dc, therefore runs while the
    // table is unlocked.
    std::lock_guard lock(TableMutex());
    Table& t = GetTable();
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    // Stock objects are refused here, so they stay in the table for good. DeleteObject treats them
    // as already handled and returns TRUE.
    if (it == t.objects.end() || it->second->stock) return false;
    keep = std::move(it->second);
    t.objects.erase(it);
    return true;
}

// ------------------------------------------------------------- system colours

COLORREF SysColour(int index) {
    // Clearing the flag bit lets both plain and flagged indices reach the same entry of the
    // 27-entry table (indices 0..26).
    index &= ~SYS_COLOR_INDEX_FLAG;
    // The handheld's scheme: white windows, grey 3-D parts, navy selection.
    static const COLORREF colours[] = {
        RGB(192, 192, 192),  // scroll bar
        RGB(0, 128, 128),    // background
        RGB(0, 0, 128),      // active caption
        RGB(128, 128, 128),  // inactive caption
        RGB(255, 255, 255),  // menu
        RGB(255, 255, 255),  // window
        RGB(0, 0, 0),        // window frame
        RGB(0, 0, 0),        // menu text
        RGB(0, 0, 0),        // window text
        RGB(255, 255, 255),  // caption text
        RGB(192, 192, 192),  // active border
        RGB(192, 192, 192),  // inactive border
        RGB(128, 128, 128),  // app workspace
        RGB(0, 0, 128),      // highlight
        RGB(255, 255, 255),  // highlight text
        RGB(192, 192, 192),  // button face
        RGB(128, 128, 128),  // button shadow
        RGB(128, 128, 128),  // grey text
        RGB(0, 0, 0),        // button text
        RGB(192, 192, 192),  // inactive caption text
        RGB(255, 255, 255),  // button highlight
        RGB(0, 0, 0),        // 3-D dark shadow
        RGB(224, 224, 224),  // 3-D light
        RGB(0, 0, 0),        // info text
        RGB(255, 255, 225),  // info background
        RGB(192, 192, 192),  // static
        RGB(0, 0, 0),        // static text
    };
    // Anything outside 0..26 gives 0, which is black. For example, index 27 or -1 returns
    // RGB(0,0,0).
    if (index < 0 || index >= int(ARRAYSIZE(colours))) return 0;
    return colours[index];
}

// ------------------------------------------------------------------- bitmaps

namespace {
// 2 MiB, the size of a huge page. Blocks at least this big are mapped rather than taken from the
// heap.
constexpr size_t kHugePage = size_t(2) << 20;
}  // namespace

ZeroedBytes::ZeroedBytes(size_t size) {
    if (size < kHugePage) {
        // calloc hands back zeroed memory. A size of 0 still allocates one byte, so an empty
        // request yields a non-null block.
        data_ = static_cast<uint8_t*>(std::calloc(size ? size : 1, 1));
        return;
    }
    // Mapped a huge page larger, so that the block can start on a boundary
    // of one; new anonymous pages are zero.
    const size_t length = (size + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
    void* at = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // On failure nothing is recorded and data_ is left unset here. CreateDIBSection tests the
    // block and fails in that case.
    if (at == MAP_FAILED) return;
    mapping_ = at;
    mapped_ = length;
    // kHugePage is a power of two, so adding kHugePage-1 and masking off the low bits rounds the
    // address up to the next 2 MiB boundary.
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(at) + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    data_ = reinterpret_cast<uint8_t*>(aligned);
    // The advice covers only the rounded size starting from data_, which lies inside the mapping.
    // It is a hint, and its result is not checked.
    madvise(data_, length - kHugePage, MADV_HUGEPAGE);
}

ZeroedBytes::~ZeroedBytes() {
    // The mapping is released from its original start and full length, not from data_. Heap blocks
    // go to free instead, which does nothing on null.
    if (mapping_) munmap(mapping_, mapped_);
    else std::free(data_);
}

// The source is left holding nothing, so its destructor frees nothing twice.
ZeroedBytes::ZeroedBytes(ZeroedBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)) {}

// What this held goes with `other`, to be freed there.
ZeroedBytes& ZeroedBytes::operator=(ZeroedBytes&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(mapping_, other.mapping_);
    std::swap(mapped_, other.mapped_);
    return *this;
}

Bitmap::~Bitmap() {
    if (surface) cairo_surface_destroy(surface);
}

std::shared_ptr<Bitmap> NewBitmap(int w, int h, int bpp, bool mono) {
    // Bounded so a bad size fails instead of exhausting memory.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || int64_t(w) * h > (int64_t(1) << 25)) return nullptr;
    auto b = std::make_shared<Bitmap>();
    b->width = w;
    b->height = h;
    // bpp is only recorded, for what callers read back. The surface itself is always RGB24.
    b->bpp = bpp;
    b->mono = mono;
    // New bitmaps are black, like the handheld's (mono: black too): cairo
    // makes image surfaces zeroed, without touching a large one's memory.
    b->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    // On failure the Bitmap is dropped, and its destructor destroys the failed surface.
    if (cairo_surface_status(b->surface) != CAIRO_STATUS_SUCCESS) return nullptr;
    return b;
}

namespace {

// Counts trailing zero bits, with 0 for an empty mask. For 0x07E0 it returns 5.
int MaskShift(uint32_t m) {
    int s = 0;
    if (!m) return 0;
    while (!(m & 1)) {
        m >>= 1;
        ++s;
    }
    return s;
}
// Counts the run of ones starting at the lowest set bit. 0x07E0 gives 6. A mask with gaps counts
// only its lowest run.
int MaskBits(uint32_t m) {
    m >>= MaskShift(m);
    int n = 0;
    while (m & 1) {
        m >>= 1;
        ++n;
    }
    return n;
}

// A pixel layout's three colour masks (red, green, blue) with where each
// field sits and how wide it is, worked out once per conversion rather than
// once per pixel.
struct Channels {
    explicit Channels(const uint32_t masks[3]) {
        for (int c = 0; c < 3; ++c) {
            mask[c] = masks[c];
            shift[c] = MaskShift(masks[c]);
            bits[c] = MaskBits(masks[c]);
        }
    }
    // A field widened to 8 bits, its high bits repeated into the low ones.
    static uint32_t Expand(uint32_t v, int n) {
        if (n <= 0) return 0;
        if (n >= 8) return v >> (n - 8);
        const uint32_t r = v << (8 - n);
        return r | (r >> n);
    }
    // 0x00RRGGBB of a pixel in this layout, and back.
    uint32_t Read(uint32_t v) const {
        // Mask 0 (red) lands in bits 16..23, green in 8..15 and blue in 0..7.
        return Expand((v & mask[0]) >> shift[0], bits[0]) << 16 | Expand((v & mask[1]) >> shift[1], bits[1]) << 8 |
               Expand((v & mask[2]) >> shift[2], bits[2]);
    }
    bool Is565() const { return mask[0] == 0xF800 && mask[1] == 0x07E0 && mask[2] == 0x001F; }
    // Each channel is cut to its field width by dropping low bits, then placed and masked. Red
    // 0xFF in a 5-bit field at shift 11 gives 0xF800.
    uint32_t Write(uint32_t px) const {
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            uint32_t v = (px >> (16 - 8 * c)) & 0xFF;
            if (bits[c] < 8) v >>= (8 - bits[c]);
            out |= (v << shift[c]) & mask[c];
        }
        return out;
    }
    uint32_t mask[3];
    int shift[3];
    int bits[3];
};

}  // namespace

// Picks the palette entry with the smallest squared RGB distance. On ties the earliest entry wins,
// because only a strictly smaller distance replaces the best. The search stops at an exact match.
// An empty table gives index 0. The lastPx/lastIdx pair caches the previous answer, so a run of
// one colour costs a single comparison.
static uint8_t NearestIndex(const std::vector<RGBQUAD>& table, uint32_t px, uint32_t& lastPx, uint8_t& lastIdx) {
    if (px == lastPx) return lastIdx;
    int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
    int best = 0;
    long bestD = -1;
    for (size_t i = 0; i < table.size(); ++i) {
        long dr = r - table[i].rgbRed, dg = g - table[i].rgbGreen, db = b - table[i].rgbBlue;
        long d = dr * dr + dg * dg + db * db;
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = int(i);
            if (d == 0) break;
        }
    }
    lastPx = px;
    lastIdx = uint8_t(best);
    return lastIdx;
}

// Each row converted whole, the layout chosen once per row rather than per
// pixel: a large picture's rows go through here when it is blitted.
void Bitmap::ReadBits(int y, int x0, int x1, uint32_t* out) const {
    // Bottom-up DIBs store the last row first. With height 100, y = 0 reads stored row 99.
    const uint8_t* row = bits.get() + size_t(bottomUp ? height - 1 - y : y) * size_t(dibStride);
    const int n = x1 - x0;
    auto colourOf = [&](size_t idx) -> uint32_t {
        // A palette shorter than the index range reads out-of-range indices as black. This happens
        // when biClrUsed cut the table short.
        if (idx >= table.size()) return 0;
        const RGBQUAD& q = table[idx];
        return (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
    };
    const Channels channels(masks);
    switch (bpp) {
        case 1:
            // The leftmost pixel is the high bit of each byte. For x = 10 this reads byte 1, bit
            // 5.
            for (int i = 0, x = x0; i < n; ++i, ++x) out[i] = colourOf((row[x >> 3] >> (7 - (x & 7))) & 1);
            break;
        case 4:
            for (int i = 0, x = x0; i < n; ++i, ++x)
                out[i] = colourOf((x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4));
            break;
        case 8:
            for (int i = 0; i < n; ++i) out[i] = colourOf(row[x0 + i]);
            break;
        case 16:
            row += 2 * size_t(x0);
            if (channels.Is565()) {
                // The screen's own layout, the one pictures are decoded to:
                // fixed shifts the compiler can turn into vector code.
                for (int i = 0; i < n; ++i, row += 2) {
                    const uint32_t v = uint32_t(row[0]) | (uint32_t(row[1]) << 8);
                    const uint32_t r = v >> 11, g = (v >> 5) & 0x3F, b = v & 0x1F;
                    // This is the same widening Expand does for 5- and 6-bit fields. For example,
                    // 0xFFFF reads as 0xFFFFFF.
                    out[i] = ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | (b << 3) | (b >> 2);
                }
            } else {
                for (int i = 0; i < n; ++i, row += 2)
                    out[i] = channels.Read(uint32_t(row[0]) | (uint32_t(row[1]) << 8));
            }
            break;
        case 24:
            row += 3 * size_t(x0);
            // 24-bit rows are stored blue, green, red and do not use the masks.
            for (int i = 0; i < n; ++i, row += 3) out[i] = (uint32_t(row[2]) << 16) | (uint32_t(row[1]) << 8) | row[0];
            break;
        case 32:
            row += 4 * size_t(x0);
            // The four bytes are read as a little-endian word before the masks pick out each
            // channel.
            for (int i = 0; i < n; ++i, row += 4)
                out[i] = channels.Read(uint32_t(row[0]) | (uint32_t(row[1]) << 8) | (uint32_t(row[2]) << 16) |
                                       (uint32_t(row[3]) << 24));
            break;
    }
}

void Bitmap::SyncFromBits() {
    // Only DIB sections have caller-visible bits. Other bitmaps live in the surface alone.
    if (!dib) return;
    const uint8_t* b = bits.get();
    // An empty shadow stands for bits that were all zero at the last sync. Either way, every call
    // scans all bitsSize bytes.
    const bool unchanged = shadow.empty() ? std::all_of(b, b + bitsSize, [](uint8_t v) { return v == 0; })
                                          : std::memcmp(b, shadow.data(), bitsSize) == 0;
    if (unchanged) return;
    // cairo needs a flush before its pixel data is written directly, and a mark_dirty afterwards.
    cairo_surface_flush(surface);
    uint32_t* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    // Any change reconverts the whole picture, not just the rows that changed.
    for (int y = 0; y < height; ++y) ReadBits(y, 0, width, px + size_t(y) * size_t(stride));
    cairo_surface_mark_dirty(surface);
    // The shadow becomes a copy of the bits, so the next call sees no change until the caller
    // writes again.
    shadow.assign(b, b + bitsSize);
}

void Bitmap::SyncToBits(const RECT& r0) {
    if (!dib) return;
    RECT all{0, 0, width, height}, r;
    // r is clipped to the bitmap first. If nothing is left inside it, nothing is written.
    if (!IntersectRect(&r, &r0, &all)) return;
    // The shadow grows from empty to the zeros it stood for, so rows can be copied into it below.
    if (shadow.size() != bitsSize) shadow.assign(bitsSize, 0);  // it stood for zero bits
    cairo_surface_flush(surface);
    uint32_t* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
    int stride = cairo_image_surface_get_stride(surface) / 4;
    // A pixel masked to 24 bits never equals 0xFFFFFFFF, so the first pixel always searches the
    // palette.
    uint32_t lastPx = 0xFFFFFFFF;
    uint8_t lastIdx = 0;
    const Channels channels(masks);
    for (int y = r.top; y < r.bottom; ++y) {
        size_t rowOff = size_t(bottomUp ? height - 1 - y : y) * size_t(dibStride);
        uint8_t* row = bits.get() + rowOff;
        uint32_t* in = px + size_t(y) * size_t(stride);
        switch (bpp) {
            case 1:
                for (int x = r.left; x < r.right; ++x) {
                    uint8_t i = NearestIndex(table, in[x] & 0xFFFFFF, lastPx, lastIdx);
                    uint8_t bit = uint8_t(0x80 >> (x & 7));
                    // Any nonzero palette index sets the bit, and index 0 clears it.
                    row[x >> 3] = i ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
                }
                break;
            case 4:
                for (int x = r.left; x < r.right; ++x) {
                    // The & 0x0F keeps the index within one nibble.
                    uint8_t i = NearestIndex(table, in[x] & 0xFFFFFF, lastPx, lastIdx) & 0x0F;
                    uint8_t& b = row[x >> 1];
                    b = (x & 1) ? uint8_t((b & 0xF0) | i) : uint8_t((b & 0x0F) | (i << 4));
                }
                break;
            case 8:
                for (int x = r.left; x < r.right; ++x) row[x] = NearestIndex(table, in[x] & 0xFFFFFF, lastPx, lastIdx);
                break;
            case 16:
                for (int x = r.left; x < r.right; ++x) {
                    uint8_t* to = row + 2 * size_t(x);
                    // 16-bit pixels are stored low byte first.
                    uint32_t w = channels.Write(in[x] & 0xFFFFFF);
                    to[0] = uint8_t(w);
                    to[1] = uint8_t(w >> 8);
                }
                break;
            case 24:
                for (int x = r.left; x < r.right; ++x) {
                    uint8_t* to = row + 3 * size_t(x);
                    uint32_t p = in[x];
                    to[0] = uint8_t(p);
                    to[1] = uint8_t(p >> 8);
                    to[2] = uint8_t(p >> 16);
                }
                break;
            case 32:
                for (int x = r.left; x < r.right; ++x) {
                    uint8_t* to = row + 4 * size_t(x);
                    uint32_t w = channels.Write(in[x] & 0xFFFFFF);
                    to[0] = uint8_t(w);
                    to[1] = uint8_t(w >> 8);
                    to[2] = uint8_t(w >> 16);
                    to[3] = uint8_t(w >> 24);
                }
                break;
        }
        // The whole stored row goes into the shadow, so for this row SyncFromBits finds the bits
        // and shadow equal.
        std::memcpy(shadow.data() + rowOff, row, size_t(dibStride));
        // What the bits could not hold (a colour between a palette's, or
        // finer than 5-6-5) is dropped from the surface too, so that reading
        // the pixels back and blitting them show the same.
        ReadBits(y, r.left, r.right, in + r.left);
    }
    // Only the converted rectangle is reported to cairo as changed.
    cairo_surface_mark_dirty_rectangle(surface, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

Region::~Region() {
    if (rgn) cairo_region_destroy(rgn);
}

Icon::~Icon() {
    if (surface) cairo_surface_destroy(surface);
}

// -------------------------------------------------------------- stock objects

std::shared_ptr<Object> Stock(int index) {
    // There are 18 slots. The ones not filled below stay null, so Stock and GetStockObject return
    // null for those indices.
    static std::shared_ptr<Object> stock[18];
    static std::once_flag once;
    // call_once builds and registers the stock set exactly once, even with several threads calling
    // in.
    std::call_once(once, [] {
        auto brush = [](COLORREF c, int style = BS_SOLID) {
            auto b = std::make_shared<Brush>();
            b->colour = c;
            b->style = style;
            b->stock = true;
            return b;
        };
        auto pen = [](COLORREF c, int style = PS_SOLID) {
            auto p = std::make_shared<Pen>();
            p->colour = c;
            p->style = style;
            p->stock = true;
            return p;
        };
        auto font = [](const char16_t* face, int height, int weight) {
            auto f = std::make_shared<Font>();
            f->lf.lfHeight = height;
            f->lf.lfWeight = weight;
            f->lf.lfCharSet = DEFAULT_CHARSET;
            f->lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
            // The face name is copied until a NUL or LF_FACESIZE-1 characters. lf was
            // value-initialised, so the name stays terminated.
            for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) f->lf.lfFaceName[i] = face[i];
            f->stock = true;
            return f;
        };
        stock[WHITE_BRUSH] = brush(RGB(255, 255, 255));
        stock[LTGRAY_BRUSH] = brush(RGB(192, 192, 192));
        stock[GRAY_BRUSH] = brush(RGB(128, 128, 128));
        stock[DKGRAY_BRUSH] = brush(RGB(64, 64, 64));
        stock[BLACK_BRUSH] = brush(RGB(0, 0, 0));
        stock[NULL_BRUSH] = brush(0, BS_NULL);
        stock[WHITE_PEN] = pen(RGB(255, 255, 255));
        stock[BLACK_PEN] = pen(RGB(0, 0, 0));
        stock[NULL_PEN] = pen(0, PS_NULL);
        stock[SYSTEM_FONT] = font(u"System", -13, FW_BOLD);
        stock[DEFAULT_GUI_FONT] = font(u"Tahoma", -11, FW_NORMAL);
        // Registration gives each object its handle. The stock flag set above raises stockCount
        // and keeps them from being unregistered.
        for (auto& s : stock)
            if (s) Register(s);
    });
    // The range check comes after call_once, so even an invalid index builds the table.
    if (index < 0 || index >= 18) return nullptr;
    return stock[index];
}

std::shared_ptr<Brush> BrushFromHandle(HBRUSH h) {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    // Values 1..64 get a fresh, unregistered brush on each call, held only through the returned
    // shared_ptr. Values 28..64 map past the colour table and give black. Registered handles start
    // at 0x10000, so they never fall in this range.
    if (v >= 1 && v <= 64) {
        // A system colour index + 1, as window classes and FillRect accept.
        auto b = std::make_shared<Brush>();
        b->colour = SysColour(int(v - 1));
        return b;
    }
    return FindAs<Brush>(h, Kind::Brush);
}

}  // namespace gdi::detail

using namespace gdi::detail;

// ====================================================================== API

HGDIOBJ GetStockObject(int index) {
    auto o = Stock(index);
    return o ? reinterpret_cast<HGDIOBJ>(o->handle) : nullptr;
}

DWORD GetSysColor(int index) { return SysColour(index); }

HBRUSH GetSysColorBrush(int index) {
    // The cache has its own mutex. Register takes the table mutex while m is held, so the lock
    // order is always m, then the table.
    static std::mutex m;
    static std::unordered_map<int, HBRUSH> brushes;
    index &= ~SYS_COLOR_INDEX_FLAG;
    // Only 0..26 are valid once the flag is cleared. Repeated calls for one index return the same
    // registered handle.
    if (index < 0 || index > 26) return nullptr;
    std::lock_guard lock(m);
    auto it = brushes.find(index);
    if (it != brushes.end()) return it->second;
    auto b = std::make_shared<Brush>();
    b->colour = SysColour(index);
    b->stock = true;  // deleting it does nothing, as on the handheld
    HBRUSH h = reinterpret_cast<HBRUSH>(Register(b));
    brushes.emplace(index, h);
    return h;
}

HPEN CreatePen(int style, int width, COLORREF colour) {
    auto p = std::make_shared<Pen>();
    // Styles other than dash, dot, null and inside-frame become solid.
    p->style = (style == PS_DASH || style == PS_DOT || style == PS_NULL || style == PS_INSIDEFRAME) ? style : PS_SOLID;
    // Width is clamped to 1..1000, so 0 or -5 become 1 and 5000 becomes 1000.
    p->width = width < 1 ? 1 : (width > 1000 ? 1000 : width);
    // Styled lines are one pixel wide, as on the handheld.
    if (p->style == PS_DASH || p->style == PS_DOT) p->width = 1;
    // The top byte of the COLORREF is dropped.
    p->colour = colour & 0xFFFFFF;
    return reinterpret_cast<HPEN>(Register(p));
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
    if (!lp) return nullptr;
    // Only lopnWidth.x is used as the width.
    return CreatePen(int(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    auto b = std::make_shared<Brush>();
    b->colour = colour & 0xFFFFFF;
    return reinterpret_cast<HBRUSH>(Register(b));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    auto bm = FindAs<Bitmap>(bitmap, Kind::Bitmap);
    if (!bm) return nullptr;
    // The caller's DIB writes are pulled into the surface first, so the pattern shows the latest
    // bits.
    bm->SyncFromBits();
    auto b = std::make_shared<Brush>();
    b->style = BS_PATTERN;
    b->pw = bm->width;
    b->ph = bm->height;
    b->patternMono = bm->mono;
    b->pattern.resize(size_t(bm->width) * size_t(bm->height));
    cairo_surface_flush(bm->surface);
    const uint8_t* data = cairo_image_surface_get_data(bm->surface);
    int stride = cairo_image_surface_get_stride(bm->surface);
    // Each row is copied separately because cairo's stride can exceed width*4. Later changes to
    // the bitmap do not reach the brush.
    for (int y = 0; y < bm->height; ++y)
        std::memcpy(&b->pattern[size_t(y) * size_t(bm->width)], data + size_t(y) * size_t(stride),
                    size_t(bm->width) * 4);
    // The unused top byte of each RGB24 word is cleared.
    for (auto& p : b->pattern) p &= 0xFFFFFF;
    return reinterpret_cast<HBRUSH>(Register(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb) return nullptr;
    if (lb->lbStyle == BS_NULL) {
        auto b = std::make_shared<Brush>();
        b->style = BS_NULL;
        return reinterpret_cast<HBRUSH>(Register(b));
    }
    // For pattern brushes lbHatch carries the bitmap handle. Any other style, apart from null,
    // becomes a solid brush of lbColor.
    if (lb->lbStyle == BS_PATTERN) return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    return CreateSolidBrush(lb->lbColor);
}

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
    if (!lf) return nullptr;
    auto f = std::make_shared<Font>();
    f->lf = *lf;
    // Termination is forced even if the caller's name fills the whole array.
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return reinterpret_cast<HFONT>(Register(f));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    // A one-bit layout makes a mono bitmap. Every other layout becomes a 16-bit bitmap, whatever
    // depth the source bits have.
    bool mono = planes * bitsPerPixel == 1;
    auto b = NewBitmap(width, height, mono ? 1 : 16, mono);
    if (!b) return nullptr;
    if (bits) {
        cairo_surface_flush(b->surface);
        uint32_t* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(b->surface));
        int stride = cairo_image_surface_get_stride(b->surface) / 4;
        const uint8_t* src = static_cast<const uint8_t*>(bits);
        if (mono) {
            // Rows are padded to 16 bits; a set bit is white.
            size_t rowBytes = size_t((width + 15) / 16) * 2;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    px[size_t(y) * size_t(stride) + size_t(x)] =
                        ((src[size_t(y) * rowBytes + size_t(x >> 3)] >> (7 - (x & 7))) & 1) ? 0xFFFFFF : 0;
        } else if (planes * bitsPerPixel == 32 || planes * bitsPerPixel == 24) {
            size_t bpp = planes * bitsPerPixel / 8;
            // Rows are padded to an even length. Width 3 at 24 bits is 9 bytes, padded to 10.
            size_t rowBytes = (size_t(width) * bpp + 1) & ~size_t(1);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const uint8_t* p = src + size_t(y) * rowBytes + size_t(x) * bpp;
                    px[size_t(y) * size_t(stride) + size_t(x)] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
                }
        } else if (planes * bitsPerPixel == 16) {
            size_t rowBytes = size_t(width) * 2;
            const uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
            const Channels channels(masks);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const uint8_t* p = src + size_t(y) * rowBytes + size_t(x) * 2;
                    px[size_t(y) * size_t(stride) + size_t(x)] = channels.Read(uint32_t(p[0]) | (uint32_t(p[1]) << 8));
                }
        }
        cairo_surface_mark_dirty(b->surface);
    }
    return reinterpret_cast<HBITMAP>(Register(b));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bitsOut, HANDLE, DWORD) {
    // *bitsOut is cleared first, so every failure leaves it null. It is set only when creation
    // succeeds.
    if (bitsOut) *bitsOut = nullptr;
    if (!info || usage != DIB_RGB_COLORS) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int bpp = h.biBitCount;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 1024) return nullptr;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32))) return nullptr;
    // Refused because negating INT32_MIN overflows. Other negative heights mean top-down rows.
    if (h.biHeight == INT32_MIN) return nullptr;
    int w = h.biWidth, ht = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    auto b = NewBitmap(w, ht, bpp, false);
    if (!b) return nullptr;
    b->dib = true;
    b->bottomUp = h.biHeight > 0;
    b->header = h;
    // Rows are padded to 32 bits. For example, width 10 at 24 bits is 240 bits, giving (271/32)*4
    // = 32 bytes.
    b->dibStride = ((w * bpp + 31) / 32) * 4;
    // The colour table (or masks) follows the header; read it through bytes.
    const uint8_t* after = reinterpret_cast<const uint8_t*>(info) + h.biSize;
    if (bpp <= 8) {
        // The count comes from biClrUsed, or 2^bpp when that is 0, and is capped at 2^bpp. At 8
        // bits a biClrUsed of 300 becomes 256.
        size_t n = h.biClrUsed ? h.biClrUsed : (size_t(1) << bpp);
        if (n > (size_t(1) << bpp)) n = size_t(1) << bpp;
        b->table.resize(n);
        std::memcpy(b->table.data(), after, n * sizeof(RGBQUAD));
        b->mono = false;
    } else if (h.biCompression == BI_BITFIELDS) {
        for (size_t i = 0; i < 3; ++i) b->masks[i] = le::ReadU32(after + 4 * i);
    } else if (bpp == 16) {
        b->masks[0] = 0x7C00;
        b->masks[1] = 0x03E0;
        b->masks[2] = 0x001F;
    } else {
        b->masks[0] = 0xFF0000;
        b->masks[1] = 0x00FF00;
        b->masks[2] = 0x0000FF;
    }
    b->bitsSize = size_t(b->dibStride) * size_t(ht);
    b->bits = ZeroedBytes(b->bitsSize);
    if (!b->bits) return nullptr;
    if (bpp > 8) {
        // Zero bits are black in every mask layout, as the new surface is:
        // the empty shadow stands for them, so a picture the caller decodes
        // into the bits costs no copy of them before its first use.
    } else {
        // A palette's entry 0 need not be black, so zero bits cannot be assumed to match the black
        // surface. A shadow of ones forces the conversion now, which paints the surface with the
        // table's colours.
        b->shadow.assign(b->bitsSize, 1);  // differs, so the first use converts
        b->SyncFromBits();
    }
    if (bitsOut) *bitsOut = b->bits.get();
    return reinterpret_cast<HBITMAP>(Register(b));
}

HRGN CreateRectRgn(int l, int t, int r, int b) {
    auto g = std::make_shared<Region>();
    // Reversed corners are swapped. For example, (10,0,0,5) becomes the span 0..10 by 0..5.
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    cairo_rectangle_int_t rc{l, t, r - l, b - t};
    g->rgn = cairo_region_create_rectangle(&rc);
    return reinterpret_cast<HRGN>(Register(g));
}

HRGN CreateRectRgnIndirect(const RECT* rc) {
    if (!rc) return nullptr;
    return CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom);
}

static int RegionType(const cairo_region_t* r) {
    // A missing region gives ERROR. Otherwise the rectangle count decides: 0 is NULLREGION, 1 is
    // SIMPLEREGION, and more is COMPLEXREGION.
    if (!r) return ERROR;
    int n = cairo_region_num_rectangles(r);
    return n == 0 ? NULLREGION : (n == 1 ? SIMPLEREGION : COMPLEXREGION);
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
    auto d = FindAs<Region>(dst, Kind::Region);
    auto ra = FindAs<Region>(a, Kind::Region);
    auto rb = FindAs<Region>(b, Kind::Region);
    if (!d || !ra || (mode != RGN_COPY && !rb)) return ERROR;
    // The result is built in a copy of a, so dst may be the same region as a or b. dst is replaced
    // only on success and is left untouched on failure or an unknown mode.
    cairo_region_t* out = cairo_region_copy(ra->rgn);
    cairo_status_t s = CAIRO_STATUS_SUCCESS;
    switch (mode) {
        case RGN_AND: s = cairo_region_intersect(out, rb->rgn); break;
        case RGN_OR: s = cairo_region_union(out, rb->rgn); break;
        case RGN_XOR: s = cairo_region_xor(out, rb->rgn); break;
        case RGN_DIFF: s = cairo_region_subtract(out, rb->rgn); break;
        // RGN_COPY ignores b, which may even be an invalid handle.
        case RGN_COPY: break;
        default: cairo_region_destroy(out); return ERROR;
    }
    if (s != CAIRO_STATUS_SUCCESS) {
        cairo_region_destroy(out);
        return ERROR;
    }
    cairo_region_destroy(d->rgn);
    d->rgn = out;
    return RegionType(out);
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
    auto r = FindAs<Region>(rgn, Kind::Region);
    return r && cairo_region_contains_point(r->rgn, x, y);
}

BOOL RectInRegion(HRGN rgn, const RECT* rc) {
    auto r = FindAs<Region>(rgn, Kind::Region);
    if (!r || !rc) return FALSE;
    cairo_rectangle_int_t c{rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top};
    // A partial overlap counts as inside. Only a rectangle wholly outside gives FALSE.
    return cairo_region_contains_rectangle(r->rgn, &c) != CAIRO_REGION_OVERLAP_OUT;
}

int GetRgnBox(HRGN rgn, LPRECT out) {
    auto r = FindAs<Region>(rgn, Kind::Region);
    if (!r || !out) return ERROR;
    cairo_rectangle_int_t e;
    cairo_region_get_extents(r->rgn, &e);
    *out = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
    return RegionType(r->rgn);
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
    auto r = FindAs<Region>(rgn, Kind::Region);
    if (!r) return ERROR;
    // The region is moved in place, with no new region made.
    cairo_region_translate(r->rgn, dx, dy);
    return RegionType(r->rgn);
}

BOOL SetRectRgn(HRGN rgn, int l, int t, int r, int b) {
    auto g = FindAs<Region>(rgn, Kind::Region);
    if (!g) return FALSE;
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    cairo_rectangle_int_t rc{l, t, r - l, b - t};
    cairo_region_destroy(g->rgn);
    // The old region is replaced by the normalised rectangle. The result is always TRUE, not a
    // region type.
    g->rgn = cairo_region_create_rectangle(&rc);
    return TRUE;
}

BOOL DeleteObject(HGDIOBJ obj) {
    auto o = Find(obj);
    // DCs and icons cannot be deleted through this call. Icons go through DestroyIcon.
    if (!o || o->kind == Kind::Dc || o->kind == Kind::Icon) return FALSE;
    // Stock objects report success but stay registered.
    if (o->stock) return TRUE;
    // DCs that still have it selected keep it alive until they let go.
    return Unregister(obj) ? TRUE : FALSE;
}

BOOL DestroyIcon(HICON icon) {
    auto o = FindAs<Icon>(icon, Kind::Icon);
    if (!o) return FALSE;
    if (o->stock) return TRUE;
    return Unregister(icon) ? TRUE : FALSE;
}

DWORD GetObjectType(HGDIOBJ obj) {
    auto o = Find(obj);
    if (!o) return 0;
    switch (o->kind) {
        case Kind::Pen: return OBJ_PEN;
        case Kind::Brush: return OBJ_BRUSH;
        case Kind::Font: return OBJ_FONT;
        case Kind::Bitmap: return OBJ_BITMAP;
        case Kind::Region: return OBJ_REGION;
        case Kind::Dc: return static_cast<Dc&>(*o).type == DcType::Memory ? OBJ_MEMDC : OBJ_DC;
        // Icons report no object type.
        case Kind::Icon: return 0;
    }
    return 0;
}

int GetObjectW(HGDIOBJ obj, int cb, LPVOID out) {
    auto o = Find(obj);
    if (!o) return 0;
    // With no buffer, give returns the size needed. A buffer that is too small gets nothing copied
    // and returns 0.
    auto give = [&](const void* src, int size) {
        if (!out) return size;
        if (cb < size) return 0;
        std::memcpy(out, src, size_t(size));
        return size;
    };
    switch (o->kind) {
        case Kind::Pen: {
            auto& p = static_cast<Pen&>(*o);
            // The pen width travels in lopnWidth.x.
            LOGPEN lp{UINT(p.style), POINT{p.width, 0}, p.colour};
            return give(&lp, sizeof lp);
        }
        case Kind::Brush: {
            auto& b = static_cast<Brush&>(*o);
            // lbHatch is always 0, even for pattern brushes.
            LOGBRUSH lb{UINT(b.style), b.colour, 0};
            return give(&lb, sizeof lb);
        }
        case Kind::Font: return give(&static_cast<Font&>(*o).lf, sizeof(LOGFONTW));
        case Kind::Bitmap: {
            auto& b = static_cast<Bitmap&>(*o);
            DIBSECTION ds{};
            ds.dsBm.bmType = 0;
            ds.dsBm.bmWidth = b.width;
            ds.dsBm.bmHeight = b.height;
            ds.dsBm.bmPlanes = 1;
            ds.dsBm.bmBitsPixel = WORD(b.bpp);
            // Non-DIB rows are rounded up to 16 bits. For example, width 10 at 16 bits is 20
            // bytes, and a mono bitmap of width 10 is 2 bytes.
            ds.dsBm.bmWidthBytes = b.dib ? b.dibStride : ((b.width * b.bpp + 15) / 16) * 2;
            ds.dsBm.bmBits = b.dib ? b.bits.get() : nullptr;
            // A DIB reports the full DIBSECTION only when the buffer can hold it or when sizing.
            // Otherwise it falls back to BITMAP.
            if (b.dib && (cb >= int(sizeof(DIBSECTION)) || !out)) {
                ds.dsBmih = b.header;
                // The height's sign is rebuilt from bottomUp, negative meaning top-down.
                ds.dsBmih.biHeight = b.bottomUp ? b.height : -b.height;
                std::memcpy(ds.dsBitfields, b.masks, sizeof ds.dsBitfields);
                return give(&ds, sizeof ds);
            }
            return give(&ds.dsBm, sizeof(BITMAP));
        }
        default: return 0;
    }
}

namespace gdi {

cairo_surface_t* BitmapSurface(HBITMAP bitmap) {
    auto b = FindAs<Bitmap>(bitmap, Kind::Bitmap);
    if (!b) return nullptr;
    // The caller's DIB writes are brought in before the surface is handed out, so drawing on it
    // starts from the current bits.
    b->SyncFromBits();
    return b->surface;
}

namespace testing {
size_t LiveObjectCount() {
    std::lock_guard lock(TableMutex());
    Table& t = GetTable();
    // DCs and ordinary objects are counted, while stock objects, including cached system-colour
    // brushes, are left out.
    return t.objects.size() - t.stockCount;
}
}  // namespace testing

}  // namespace gdi
