// RowSink: where the format readers' rows go, scaled to the size the caller
// asked for and written into the bitmap; with the size limits every reader
// checks and the colours of the pixels it hands over. It knows nothing of
// formats or of where the bytes come from.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/imaging/imgdecmp.h"

namespace imaging {

// The output size of a source picture under the caller's scale and limits,
// reduced to 1/2, 1/3, ... of that where the bitmap would be too large;
// {0, 0} when the picture is not read at all (empty or too large).
struct Size2 {
    int width = 0;
    int height = 0;
};
Size2 TargetSize(int64_t width, int64_t height, const ImageDecodeParams& params);

// Whether a picture of this size is read at all (the source bounds).
bool ReadableSize(int64_t width, int64_t height);
// Whether a bitmap of this size may be made.
bool FitsBitmap(int64_t width, int64_t height);

// Rows in, scaled bitmap out. A reader gives the picture's own size
// (SetPictureSize, which fixes the output size), then calls Begin with the
// size of the rows it will deliver (the picture's own, or less when the
// reader reduced it itself) and whether they come bottom row first, then Row
// once per row, each of `width` pixels 0x..RRGGBB (the top byte is not
// looked at). Shrinking averages the source pixels that fall on an output
// pixel; growing repeats them. Each output row goes straight into the bitmap
// at the caller's depth, so no second copy of a large picture is ever held.
class RowSink {
public:
    explicit RowSink(const ImageDecodeParams& params) : params_(params) {}
    ~RowSink();
    RowSink(const RowSink&) = delete;
    RowSink& operator=(const RowSink&) = delete;

    // How the rows are turned into the bitmap (exif.h's values), set before
    // SetPictureSize: the caller's limits then hold for the picture upright,
    // and the rows still come in as stored.
    void SetOrientation(int orientation) { orientation_ = orientation >= 1 && orientation <= 8 ? orientation : 1; }
    // False when the picture is refused: empty (damaged), or too large to
    // read, which TooLarge() then tells.
    bool SetPictureSize(int64_t width, int64_t height);
    // For a reader whose picture would need more working memory than it may
    // hold: the picture is refused as too large.
    void RefuseAsTooLarge() { tooLarge_ = true; }
    bool TooLarge() const { return tooLarge_; }
    // False before SetPictureSize, for rows that are empty or too large, or
    // when there is no memory for the bitmap (then OutOfMemory()).
    bool Begin(int width, int height, bool bottomUp);
    void Row(const uint32_t* pixels);
    // Whether every row came; then TakeBitmap hands the picture over.
    bool Finish();
    HBITMAP TakeBitmap();
    bool OutOfMemory() const { return outOfMemory_; }
    // For a reader whose picture ended early and gave its missing rows a
    // colour of its own: the bitmap is handed over, told incomplete.
    void MarkIncomplete() { incomplete_ = true; }
    bool Incomplete() const { return incomplete_; }
    int SourceWidth() const { return width_; }
    int SourceHeight() const { return height_; }
    // The size the rows are reduced or grown to, as stored (before turning).
    Size2 Target() const { return target_; }

private:
    struct Sum {
        uint64_t r = 0, g = 0, b = 0, n = 0;
    };
    // Sums of at most this many pixels fit 32 bits (255 each).
    static constexpr uint64_t kNarrowCount = UINT32_MAX / 255 / 2;

    void AddRow(const uint32_t* pixels);
    // The averages of the sums into line_.
    void Average();
    // A row of target_.width pixels (0x..RRGGBB), output row outRow as
    // stored, written where the orientation puts it in the bitmap, in its
    // layout.
    void Store(int outRow, const uint32_t* in);
    // Output row outRow counted from the top as stored.
    int StoredRow(int outRow) const { return bottomUp_ ? target_.height - 1 - outRow : outRow; }
    // Whether the orientation keeps rows as rows (a copy of one is a copy of
    // the bitmap's row).
    bool KeepsRows() const { return orientation_ <= 4; }
    // The bitmap's row that output row outRow goes to, for orientations that
    // keep rows.
    uint8_t* BitmapRow(int outRow) const;

    const ImageDecodeParams& params_;
    int orientation_ = 1;
    Size2 target_;      // as stored
    Size2 bitmapSize_;  // upright
    int width_ = 0;
    int height_ = 0;
    bool bottomUp_ = false;
    int nextRow_ = 0;
    int sumRow_ = -1;  // output row the sums belong to (shrinking)
    int lastPercent_ = 0;
    bool outOfMemory_ = false;
    bool tooLarge_ = false;
    bool incomplete_ = false;
    std::vector<Sum> sums_;
    std::vector<int> columnOf_;   // shrinking: output column of each source column
    std::vector<uint32_t> line_;  // one output row being made, 0x..RRGGBB
    HBITMAP bitmap_ = nullptr;    // owned until taken
    uint8_t* bits_ = nullptr;     // its rows, top-down
    size_t stride_ = 0;
    int bitsPerPixel_ = 0;
};

// A pixel's colour laid over a background: alpha 255 keeps it.
uint32_t Blend(uint8_t r, uint8_t g, uint8_t b, uint8_t alpha, uint32_t background);
// The background transparent pixels get: the caller's colour, else `own`.
uint32_t TransparentPixel(const ImageDecodeParams& params, uint32_t own);
// 0x00RRGGBB of a COLORREF.
inline uint32_t PixelOf(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

}  // namespace imaging
