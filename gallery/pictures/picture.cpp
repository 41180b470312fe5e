#include "gallery/pictures/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>
#include <span>
#include <vector>

#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/resource.h"
#include "gallery/pictures/texts.h"
#include "gallery/res/ids.h"

namespace {

CDC g_sharedDC;
std::mutex g_sharedDCMaking;  // the window thread and a slide show's worker both load

// Gives the shared context its handle, compatible with `dc`, the first time.
void MakeSharedDC(CDC* dc) {
    std::lock_guard lock(g_sharedDCMaking);
    if (!g_sharedDC.GetSafeHdc()) g_sharedDC.CreateCompatibleDC(dc);
}

// Limits the decoder is given: the picture's own size, up to 10000 a side.
constexpr int kScalePercent = 100;
constexpr int kMaxSide = 10000;

DWORD NoProgress(DWORD, BOOL, LPARAM) { return 0; }

// Shown in place of a picture the decoder would not read for its size; the
// short form where the long one's words do not fit (a thumbnail).
// The short form's font, small enough for a thumbnail's 60 pixels.
constexpr int kNarrowPoints = 70;
constexpr char16_t kNarrowFace[] = u"Tahoma";

// A resource's bytes handed out in order.
struct ResourceReader {
    std::span<const BYTE> bytes;
    size_t next = 0;
};

DWORD ReadResourceCallback(LPBYTE buffer, DWORD size, LPARAM parameter) {
    auto* reader = reinterpret_cast<ResourceReader*>(parameter);
    const size_t n = std::min<size_t>(size, reader->bytes.size() - reader->next);
    if (n) std::memcpy(buffer, reader->bytes.data() + reader->next, n);
    reader->next += n;
    return DWORD(n);
}

// The pixel layout of a DIB section: where row y starts and how wide a pixel is.
struct PixelRows {
    BYTE* base = nullptr;
    int stride = 0;
    int bytesPerPixel = 0;
    int height = 0;
    bool bottomUp = false;
    BYTE* Row(int y) const { return base + size_t(bottomUp ? height - 1 - y : y) * size_t(stride); }
};

bool RowsOf(HBITMAP bitmap, DIBSECTION* ds, PixelRows* rows) {
    if (GetObjectW(bitmap, sizeof *ds, ds) < int(sizeof *ds) || !ds->dsBm.bmBits) return false;
    const int bpp = ds->dsBm.bmBitsPixel;
    if (bpp != 16 && bpp != 24 && bpp != 32) return false;
    rows->base = static_cast<BYTE*>(ds->dsBm.bmBits);
    rows->stride = ds->dsBm.bmWidthBytes;
    rows->bytesPerPixel = bpp / 8;
    rows->height = ds->dsBm.bmHeight;
    rows->bottomUp = ds->dsBmih.biHeight > 0;
    return true;
}

// The copy of the turned picture: target pixel (x - minx, y - miny) takes the
// source pixel (x c + y s, y c - x s) when that lies in the source.
template <int kBytes>
void TurnPixels(const PixelRows& src, const PixelRows& dst, int w, int h, float c, float s, int minx, int miny,
                int maxx, int maxy) {
    for (int y = miny; y < maxy; ++y) {
        BYTE* out = dst.Row(y - miny);
        const float fy = float(y);
        for (int x = minx; x < maxx; ++x) {
            const float fx = float(x);
            const int sx = int(fx * c + fy * s);
            const int sy = int(fy * c - fx * s);
            if (sx < 0 || sx >= w || sy < 0 || sy >= h) continue;
            std::memcpy(out + size_t(x - minx) * kBytes, src.Row(sy) + size_t(sx) * kBytes, kBytes);
        }
    }
}

// Quarter turns move every pixel exactly: target pixel (x, y) of a picture
// turned `quarters` times clockwise takes this source pixel.
template <int kBytes>
void TurnQuarters(const PixelRows& src, const PixelRows& dst, int w, int h, int quarters) {
    const int dw = quarters % 2 ? h : w, dh = quarters % 2 ? w : h;
    for (int y = 0; y < dh; ++y) {
        BYTE* out = dst.Row(y);
        for (int x = 0; x < dw; ++x) {
            int sx = x, sy = y;
            switch (quarters) {
                case 1: sx = y, sy = h - 1 - x; break;
                case 2: sx = w - 1 - x, sy = h - 1 - y; break;
                case 3: sx = w - 1 - y, sy = x; break;
                default: break;
            }
            std::memcpy(out + size_t(x) * kBytes, src.Row(sy) + size_t(sx) * kBytes, kBytes);
        }
    }
}

// The number of clockwise quarter turns `angle` is (0 to 3), or -1 when it is
// not a whole number of them.
int QuarterTurnsOf(double angle) {
    const double quarters = angle / (std::numbers::pi / 2);
    const double whole = std::round(quarters);
    if (std::abs(quarters - whole) > 1e-6 || std::abs(whole) > 1e6) return -1;
    return int(((int64_t(whole) % 4) + 4) % 4);
}

}  // namespace

CDC& SharedMemoryDC() { return g_sharedDC; }

void ReleaseSharedMemoryDC() {
    std::lock_guard lock(g_sharedDCMaking);
    if (g_sharedDC.GetSafeHdc()) g_sharedDC.DeleteDC();
}

DWORD ReadFileCallback(LPBYTE buffer, DWORD size, LPARAM parameter) {
    HANDLE file = reinterpret_cast<HANDLE>(parameter);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD read = 0;
    if (!ReadFile(file, buffer, size, &read, nullptr)) return 0;
    return read;
}

CPicture::~CPicture() { Replace(nullptr); }

void CPicture::Replace(HBITMAP bitmap) {
    if (m_bitmap) ::DeleteObject(m_bitmap);
    m_bitmap = bitmap;
    m_refusal = Refusal::kNone;
    m_formatName.Empty();
    BITMAP bm{};
    if (m_bitmap && GetObjectW(m_bitmap, sizeof bm, &bm)) {
        m_width = bm.bmWidth;
        m_height = bm.bmHeight;
    } else {
        m_width = m_height = 0;
    }
}

namespace {

// The caller's read callback, with the first bytes it delivers kept: a
// format the decoder knows but does not read is named from them.
struct HeadKeeper {
    ImageReadProc read = nullptr;
    LPARAM parameter = 0;
    BYTE head[16] = {};
    size_t kept = 0;
};

DWORD ReadKeepingHead(LPBYTE buffer, DWORD size, LPARAM parameter) {
    auto* keeper = reinterpret_cast<HeadKeeper*>(parameter);
    const DWORD n = std::min(keeper->read(buffer, size, keeper->parameter), size);
    const size_t more = std::min<size_t>(n, sizeof keeper->head - keeper->kept);
    std::memcpy(keeper->head + keeper->kept, buffer, more);
    keeper->kept += more;
    return n;
}

}  // namespace

bool CPicture::Decode(CDC* dc, ImageReadProc read, LPARAM parameter, CSize most) {
    MakeSharedDC(dc);
    Replace(nullptr);
    HeadKeeper keeper{read, parameter};
    BYTE buffer[kReadBufferBytes] = {};
    HBITMAP decoded = nullptr;
    ImageDecodeParams params{};
    params.size = sizeof params;
    params.buffer = buffer;
    params.bufferSize = kReadBufferBytes;
    params.bytesInBuffer = 0;
    params.bitmapOut = &decoded;
    params.rendererOut = nullptr;
    params.bitDepth = dc->GetDeviceCaps(BITSPIXEL);
    params.userValue = reinterpret_cast<LPARAM>(&keeper);
    params.dc = g_sharedDC.GetSafeHdc();
    params.scale = kScalePercent;
    params.maxWidth = most.cx;
    params.maxHeight = most.cy;
    params.readProc = ReadKeepingHead;
    params.progressProc = NoProgress;
    params.transparentColour = kKeepTransparency;
    const HRESULT result = DecompressImageIndirect(&params);
    if (FAILED(result) || !decoded) {
        if (result == kImageTooLarge) {
            m_refusal = Refusal::kTooLarge;
        } else if (result == kImageFormatNotRead) {
            m_refusal = Refusal::kFormatNotRead;
            const std::u16string_view name = ImageFormatNotReadOf(std::span<const uint8_t>(keeper.head, keeper.kept));
            m_formatName = CString(name.data(), int(name.size()));
        } else if (result != E_OUTOFMEMORY) {
            m_refusal = Refusal::kUnreadable;
        }
        return false;
    }
    Replace(decoded);
    if (result == kImageIncomplete) m_refusal = Refusal::kIncomplete;
    return true;
}

bool CPicture::LoadFromFile(CDC* dc, LPCWSTR path) { return LoadFromFile(dc, path, CSize(kMaxSide, kMaxSide)); }

bool CPicture::LoadFromFile(CDC* dc, LPCWSTR path, CSize most) {
    MakeSharedDC(dc);
    if (most.cx <= 0 || most.cy <= 0) {
        Replace(nullptr);
        return false;
    }
    HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Replace(nullptr);
        return false;
    }
    const bool ok = Decode(dc, ReadFileCallback, reinterpret_cast<LPARAM>(file), most);
    CloseHandle(file);
    return ok;
}

bool CPicture::LoadFromResource(CDC* dc, HINSTANCE module, LPCWSTR name) {
    ResourceReader reader{FindResourceBytes(module, u"IMAGE", name)};
    if (reader.bytes.empty()) {
        MakeSharedDC(dc);
        Replace(nullptr);
        return false;
    }
    return Decode(dc, ReadResourceCallback, reinterpret_cast<LPARAM>(&reader), CSize(kMaxSide, kMaxSide));
}

bool CPicture::DrawRefusal(CDC* dc, const CRect& area, COLORREF colour) const {
    CString words;
    bool narrow = false;
    switch (m_refusal) {
        case Refusal::kNone: return false;
        case Refusal::kTooLarge:
            narrow = dc->GetTextExtent(OviraText(IDS_TOO_LARGE_WIDEST_WORD)).cx > area.Width();
            words = OviraText(narrow ? IDS_TOO_LARGE_SHORT : IDS_TOO_LARGE);
            break;
        case Refusal::kUnreadable: words = OviraText(IDS_NOT_A_PICTURE); break;
        case Refusal::kFormatNotRead: words.Format(OviraText(IDS_FORMAT_NOT_READ), LPCWSTR(m_formatName)); break;
        case Refusal::kIncomplete: words = OviraText(IDS_INCOMPLETE); break;
    }
    CFont small;
    CFont* oldFont = nullptr;
    if (narrow && small.CreatePointFont(kNarrowPoints, kNarrowFace, dc)) oldFont = dc->SelectObject(&small);
    // Measured first, so that the lines the text breaks into are centred
    // both ways.
    CRect text(area.left, 0, area.right, 0);
    dc->DrawText(words, &text, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
    const int height = std::min(text.Height(), area.Height());
    // Over the part of a picture that is shown, at the top on the
    // background's colour, so that it reads whatever the picture holds.
    const bool overPicture = m_refusal == Refusal::kIncomplete;
    CRect place(area.left, overPicture ? area.top : area.top + (area.Height() - height) / 2, area.right, 0);
    place.bottom = place.top + height;
    const COLORREF oldColour = dc->SetTextColor(colour);
    const int oldMode = dc->SetBkMode(overPicture ? OPAQUE : TRANSPARENT);
    const COLORREF back = colour == RGB(255, 255, 255) ? RGB(0, 0, 0) : RGB(255, 255, 255);
    if (overPicture) dc->FillSolidRect(&place, back);
    const COLORREF oldBack = dc->SetBkColor(back);
    dc->DrawText(words, &place, DT_CENTER | DT_WORDBREAK);
    dc->SetBkColor(oldBack);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColour);
    if (oldFont) dc->SelectObject(oldFont);
    return true;
}

bool CPicture::Draw(CDC* dc, int x, int y, int cx, int cy) {
    if (!m_bitmap || !g_sharedDC.GetSafeHdc()) return true;
    HGDIOBJ old = g_sharedDC.SelectObject(HGDIOBJ(m_bitmap));
    if (cx == -1 && cy == -1) dc->BitBlt(x, y, m_width, m_height, &g_sharedDC, 0, 0, SRCCOPY);
    else ::StretchBlt(dc->GetSafeHdc(), x, y, cx, cy, g_sharedDC.GetSafeHdc(), 0, 0, m_width, m_height, SRCCOPY);
    g_sharedDC.SelectObject(old);
    return true;
}

bool CRotatingPicture::Draw(CDC* dc, int x, int y, int cx, int cy) {
    if (!m_bitmap || !g_sharedDC.GetSafeHdc()) return true;
    BITMAP bm{};
    GetObjectW(m_bitmap, sizeof bm, &bm);
    HGDIOBJ old = g_sharedDC.SelectObject(HGDIOBJ(m_bitmap));
    if (cx == -1 && cy == -1) dc->BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &g_sharedDC, x, y, SRCCOPY);
    else ::StretchBlt(dc->GetSafeHdc(), x, y, cx, cy, g_sharedDC.GetSafeHdc(), 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    g_sharedDC.SelectObject(old);
    return true;
}

// A whole number of quarter turns moves the pixels exactly, so that four of
// them give the picture back. Any other angle: every target pixel (x, y) of
// the turned picture takes the source pixel (x c + y s, y c - x s); the
// corners fix the target's size. All of it in single precision, so that the
// same angle always gives the same pixels. The pixels are copied between the
// two bitmaps' bits, one pixel's bytes at a time, both bitmaps having the
// decoded picture's layout.
bool CRotatingPicture::Rotate(double angle) {
    DIBSECTION ds{};
    PixelRows src;
    if (!m_bitmap || !RowsOf(m_bitmap, &ds, &src)) return false;
    const int w = ds.dsBm.bmWidth, h = ds.dsBm.bmHeight;
    const int quarters = QuarterTurnsOf(angle);
    const float a = float(angle);
    const float c = float(std::cos(double(a)));
    const float s = float(std::sin(double(a)));
    int minx = 0, miny = 0, maxx = quarters % 2 ? h : w, maxy = quarters % 2 ? w : h;
    if (quarters < 0) {
        const float fw = float(w), fh = float(h);
        const int x1 = int(-fh * s), y1 = int(fh * c);
        const int x2 = int(fw * c - fh * s), y2 = int(fw * s + fh * c);
        const int x3 = int(fw * c), y3 = int(fw * s);
        minx = std::min({0, x1, x2, x3}), miny = std::min({0, y1, y2, y3});
        maxx = std::max({x1, x2, x3}), maxy = std::max({y1, y2, y3});
    }
    const int newW = maxx - minx, newH = maxy - miny;
    if (newW <= 0 || newH <= 0) return false;

    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info{};
    info.header = ds.dsBmih;
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = newW;
    info.header.biHeight = -newH;
    info.header.biSizeImage = 0;
    std::memcpy(info.masks, ds.dsBitfields, sizeof info.masks);
    void* bits = nullptr;
    HBITMAP turned =
        CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!turned || !bits) {
        if (turned) ::DeleteObject(turned);
        return false;
    }
    DIBSECTION dds{};
    PixelRows dst;
    if (!RowsOf(turned, &dds, &dst)) {
        ::DeleteObject(turned);
        return false;
    }
    if (quarters >= 0) {
        switch (src.bytesPerPixel) {
            case 2: TurnQuarters<2>(src, dst, w, h, quarters); break;
            case 3: TurnQuarters<3>(src, dst, w, h, quarters); break;
            default: TurnQuarters<4>(src, dst, w, h, quarters); break;
        }
    } else {
        // White in every layout the decoder makes (5-6-5, 8-8-8, 8-8-8-x).
        std::memset(dst.base, 0xFF, size_t(dst.stride) * size_t(newH));
        switch (src.bytesPerPixel) {
            case 2: TurnPixels<2>(src, dst, w, h, c, s, minx, miny, maxx, maxy); break;
            case 3: TurnPixels<3>(src, dst, w, h, c, s, minx, miny, maxx, maxy); break;
            default: TurnPixels<4>(src, dst, w, h, c, s, minx, miny, maxx, maxy); break;
        }
    }
    Replace(turned);
    return true;
}
