#include "platform/imaging/row_sink.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/base/endian.h"
#include "platform/kernel/fault.h"

namespace imaging {

// ------------------------------------------------------------------- sizes

bool ReadableSize(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kImageMaxSourceSide && height <= kImageMaxSourceSide &&
           width * height <= kImageMaxSourcePixels;
}

bool FitsBitmap(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kImageMaxSide && height <= kImageMaxSide &&
           width * height <= kImageMaxPixels;
}

Size2 TargetSize(int64_t width, int64_t height, const ImageDecodeParams& params) {
    if (!ReadableSize(width, height) || params.scale <= 0) return {};
    int64_t w = std::max<int64_t>(1, width * params.scale / 100);
    int64_t h = std::max<int64_t>(1, height * params.scale / 100);
    const int64_t maxW = params.maxWidth, maxH = params.maxHeight;
    const bool wide = maxW > 0 && w > maxW, tall = maxH > 0 && h > maxH;
    if (wide || tall) {
        // The side that overflows more is the one that fits exactly.
        if (maxW > 0 && (maxH <= 0 || w * maxH > h * maxW)) {
            h = std::max<int64_t>(1, h * maxW / w);
            w = maxW;
        } else {
            w = std::max<int64_t>(1, w * maxH / h);
            h = maxH;
        }
    }
    if (!FitsBitmap(w, h)) {
        // Whole fractions, so that each output pixel averages the same
        // number of source pixels (and a JPEG's 1/2 or 1/4 comes out as it
        // is). The estimate is close; the loop makes sure.
        const double side = double(std::max(w, h)) / kImageMaxSide;
        const double area = std::sqrt(double(w) * double(h) / double(kImageMaxPixels));
        int64_t k = std::max<int64_t>(2, int64_t(std::ceil(std::max(side, area))));
        while (!FitsBitmap((w + k - 1) / k, (h + k - 1) / k)) ++k;
        w = (w + k - 1) / k;
        h = (h + k - 1) / k;
    }
    return {int(w), int(h)};
}

// ------------------------------------------------------------------ RowSink

bool RowSink::SetPictureSize(int64_t width, int64_t height) {
    if (width > 0 && height > 0 && !ReadableSize(width, height)) tooLarge_ = true;
    // The caller's limits are for the picture as shown, upright.
    const bool turned = orientation_ >= 5;
    bitmapSize_ = turned ? TargetSize(height, width, params_) : TargetSize(width, height, params_);
    target_ = turned ? Size2{bitmapSize_.height, bitmapSize_.width} : bitmapSize_;
    return target_.width > 0;
}

namespace {

// An empty top-down DIB section at the depth asked for: 5-6-5 at 16 bits or
// less, else 8-8-8 in 24 or 32 bits. Null when there is no memory for it.
HBITMAP MakeBitmap(Size2 size, int depth, int* bitsPerPixel, uint8_t** bits, size_t* stride) {
    const int bpp = depth <= 16 ? 16 : depth <= 24 ? 24 : 32;
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = size.width;
    info.header.biHeight = -size.height;
    info.header.biPlanes = 1;
    info.header.biBitCount = WORD(bpp);
    info.header.biCompression = bpp == 16 ? BI_BITFIELDS : BI_RGB;
    info.masks[0] = 0xF800;
    info.masks[1] = 0x07E0;
    info.masks[2] = 0x001F;
    void* out = nullptr;
    HBITMAP bitmap =
        CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &out, nullptr, 0);
    if (!bitmap || !out) {
        if (bitmap) DeleteObject(bitmap);
        return nullptr;
    }
    *bitsPerPixel = bpp;
    *bits = static_cast<uint8_t*>(out);
    *stride = size_t((size.width * bpp + 31) / 32) * 4;
    return bitmap;
}

}  // namespace

RowSink::~RowSink() {
    if (bitmap_) DeleteObject(bitmap_);
}

HBITMAP RowSink::TakeBitmap() {
    HBITMAP bitmap = bitmap_;
    bitmap_ = nullptr;
    return bitmap;
}

bool RowSink::Begin(int width, int height, bool bottomUp) {
    if (target_.width <= 0 || !ReadableSize(width, height)) return false;
    width_ = width;
    height_ = height;
    bottomUp_ = bottomUp;
    nextRow_ = 0;
    sumRow_ = -1;
    const int tw = target_.width;
    try {
        sums_.assign(size_t(tw), Sum{});
        // Shrinking: the output column each source column adds to. Growing:
        // the source column each output column repeats.
        const int mapped = tw < width ? width : tw;
        columnOf_.resize(size_t(mapped));
        for (int i = 0; i < mapped; ++i)
            columnOf_[size_t(i)] = int(tw < width ? int64_t(i) * tw / width : int64_t(i) * width / tw);
        line_.assign(size_t(tw), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The fault point "image-bitmap" stands for a bitmap there is no memory
    // for; it also shows which pictures get as far as making one.
    if (!bitmap_ && !fault::Hit("image-bitmap"))
        bitmap_ = MakeBitmap(bitmapSize_, params_.bitDepth, &bitsPerPixel_, &bits_, &stride_);
    if (!bitmap_) outOfMemory_ = true;
    return bitmap_ != nullptr;
}

void RowSink::AddRow(const uint32_t* pixels) {
    const int tw = target_.width;
    auto add = [](Sum& s, uint32_t p) {
        s.r += (p >> 16) & 0xFF;
        s.g += (p >> 8) & 0xFF;
        s.b += p & 0xFF;
        ++s.n;
    };
    if (tw < width_) {
        for (int x = 0; x < width_; ++x) add(sums_[size_t(columnOf_[size_t(x)])], pixels[x]);
    } else {
        for (int x = 0; x < tw; ++x) add(sums_[size_t(x)], pixels[columnOf_[size_t(x)]]);
    }
}

uint8_t* RowSink::BitmapRow(int outRow) const {
    assert(outRow >= 0 && outRow < target_.height && KeepsRows());
    // Bottom-up rows go straight to their place from the top; a half turn
    // or a mirror top to bottom puts the top row at the bottom.
    const int stored = StoredRow(outRow);
    const int at = orientation_ == 3 || orientation_ == 4 ? target_.height - 1 - stored : stored;
    return bits_ + size_t(at) * stride_;
}

namespace {

// One pixel (0x..RRGGBB) written at `out` in the bitmap's layout.
template <int kBits>
void PutPixel(uint8_t* out, uint32_t p) {
    if constexpr (kBits == 16) {
        le::WriteU16(out, uint16_t((p >> 19 & 0x1F) << 11 | (p >> 10 & 0x3F) << 5 | (p >> 3 & 0x1F)));
    } else if constexpr (kBits == 24) {
        out[0] = uint8_t(p);
        out[1] = uint8_t(p >> 8);
        out[2] = uint8_t(p >> 16);
    } else {
        le::WriteU32(out, p & 0xFFFFFFu);
    }
}

// `w` pixels to `first`, each `step` bytes after the one before (negative:
// backwards, for a mirrored row; a row's stride: down a column).
template <int kBits>
void PutPixels(uint8_t* first, ptrdiff_t step, const uint32_t* in, int w) {
    for (int x = 0; x < w; ++x) PutPixel<kBits>(first + step * x, in[x]);
}

}  // namespace

void RowSink::Average() {
    for (int x = 0; x < target_.width; ++x) {
        const Sum& s = sums_[size_t(x)];
        if (s.n == 0) {
            line_[size_t(x)] = 0;
            continue;
        }
        const uint64_t half = s.n / 2;
        // Narrow division where the sums allow it (all but the most extreme
        // reductions): the same quotients, a good deal faster.
        if (s.n <= kNarrowCount) {
            const uint32_t n = uint32_t(s.n), h = uint32_t(half);
            line_[size_t(x)] = (uint32_t(s.r) + h) / n << 16 | (uint32_t(s.g) + h) / n << 8 | (uint32_t(s.b) + h) / n;
        } else {
            line_[size_t(x)] =
                uint32_t((s.r + half) / s.n) << 16 | uint32_t((s.g + half) / s.n) << 8 | uint32_t((s.b + half) / s.n);
        }
    }
}

void RowSink::Store(int outRow, const uint32_t* in) {
    const int w = target_.width;
    const ptrdiff_t bytes = bitsPerPixel_ / 8;
    uint8_t* first = nullptr;
    ptrdiff_t step = 0;
    if (KeepsRows()) {
        // Mirrored left to right (2, 3): written from the row's end.
        const bool mirrored = orientation_ == 2 || orientation_ == 3;
        first = BitmapRow(outRow) + (mirrored ? (w - 1) * bytes : 0);
        step = mirrored ? -bytes : bytes;
    } else {
        // Rows become columns: the stored row's place across the bitmap, and
        // whether its pixels run up the column (7, 8) or down it (5, 6).
        const int stored = StoredRow(outRow);
        const int column = orientation_ == 5 || orientation_ == 8 ? stored : target_.height - 1 - stored;
        const bool upwards = orientation_ == 7 || orientation_ == 8;
        const ptrdiff_t stride = ptrdiff_t(stride_);
        first = bits_ + (upwards ? (w - 1) * stride : 0) + column * bytes;
        step = upwards ? -stride : stride;
    }
    switch (bitsPerPixel_) {
        case 16: PutPixels<16>(first, step, in, w); break;
        case 24: PutPixels<24>(first, step, in, w); break;
        default: PutPixels<32>(first, step, in, w); break;
    }
}

void RowSink::Row(const uint32_t* pixels) {
    if (nextRow_ >= height_) return;  // more rows than announced: ignored
    const int y = nextRow_++;
    const int th = target_.height, tw = target_.width;
    if (th < height_) {
        const int outRow = int(int64_t(y) * th / height_);
        if (outRow != sumRow_) {
            if (sumRow_ >= 0) {
                Average();
                Store(sumRow_, line_.data());
            }
            std::fill(sums_.begin(), sums_.end(), Sum{});
            sumRow_ = outRow;
        }
        AddRow(pixels);
    } else {
        // Each output row this source row covers: the first made once (no
        // sums unless shrinking across), the others copies of it.
        const int first = int((int64_t(y) * th + height_ - 1) / height_);
        const int last = int((int64_t(y + 1) * th + height_ - 1) / height_);
        if (first < last) {
            const uint32_t* row = pixels;  // nothing to scale across
            if (tw != width_) {
                if (tw < width_) {
                    std::fill(sums_.begin(), sums_.end(), Sum{});
                    AddRow(pixels);
                    Average();
                } else {
                    for (int x = 0; x < tw; ++x) line_[size_t(x)] = pixels[columnOf_[size_t(x)]];
                }
                row = line_.data();
            }
            Store(first, row);
            for (int r = first + 1; r < last; ++r) {
                if (KeepsRows()) std::memcpy(BitmapRow(r), BitmapRow(first), stride_);
                else Store(r, row);
            }
        }
    }
    if (params_.progressProc) {
        const int percent = int(int64_t(nextRow_) * 100 / height_);
        if (percent >= lastPercent_ + 10) {
            lastPercent_ = percent;
            params_.progressProc(DWORD(percent), FALSE, params_.userValue);
        }
    }
}

bool RowSink::Finish() {
    if (height_ == 0 || nextRow_ < height_) return false;
    if (sumRow_ >= 0) {
        Average();
        Store(sumRow_, line_.data());
    }
    sumRow_ = -1;
    return true;
}

// ------------------------------------------------------------------ pixels

uint32_t Blend(uint8_t r, uint8_t g, uint8_t b, uint8_t alpha, uint32_t background) {
    auto mix = [alpha](uint32_t c, uint32_t under) { return (c * alpha + under * (255u - alpha) + 127u) / 255u; };
    return mix(r, (background >> 16) & 0xFF) << 16 | mix(g, (background >> 8) & 0xFF) << 8 | mix(b, background & 0xFF);
}

uint32_t TransparentPixel(const ImageDecodeParams& params, uint32_t own) {
    return params.transparentColour == kKeepTransparency ? own : PixelOf(params.transparentColour);
}

}  // namespace imaging
