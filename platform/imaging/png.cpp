// PNG through libpng's row reader, every format expanded to 8-bit RGBA and
// laid over the transparent colour (white by default). libpng reports errors
// by longjmp to the setjmp in ReadRows: nothing between them owns anything
// that needs a destructor, and all that must outlive an error lives in
// PngState, outside that frame.
//
// An interlaced picture comes in seven passes, each a sparser grid of its
// pixels, and is kept until the last: not whole, but only the grid of every
// d-th pixel (d 1, 2, 4 or 8) that still gives the size asked for, and as
// fine a grid as kWorkingBytes holds. Before anything is allocated for the
// picture, the compressed bytes its size needs at the least (deflate packs
// at most 1032 bytes into one) must be there.
#include <algorithm>
#include <csetjmp>
#include <new>
#include <vector>

#include <png.h>

#include "platform/imaging/exif.h"
#include "platform/imaging/readers.h"

namespace imaging {

namespace {

// The most one ancillary chunk may take, and how many of them are kept.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t(8) << 20;
constexpr png_uint_32 kMaxCachedChunks = 128;
constexpr uint64_t kDeflateMostRatio = 1032;
constexpr int kPasses = 7;

struct PngState {
    ByteSource* in = nullptr;
    RowSink* sink = nullptr;
    uint32_t background = 0xFFFFFF;
    std::vector<png_byte> row;     // one row as libpng gives it, RGBA
    std::vector<uint32_t> grid;    // interlaced pictures: the grid kept, blended
    std::vector<uint32_t> pixels;  // one row for the sink
};

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

void ReadData(png_structp png, png_bytep out, size_t count) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (!state->in->ReadExact(out, count)) png_error(png, "truncated");
}

uint32_t Blended(const PngState& state, const png_byte* rgba) {
    return Blend(rgba[0], rgba[1], rgba[2], rgba[3], state.background);
}

// The step of the coarsest grid of an interlaced picture of w x h that still
// gives `target`, made coarser while it does not fit kWorkingBytes.
png_uint_32 GridStep(png_uint_32 w, png_uint_32 h, Size2 target) {
    auto cells = [&](png_uint_32 d) { return uint64_t((w + d - 1) / d) * ((h + d - 1) / d); };
    png_uint_32 d = 8;
    while (d > 1 && ((w + d - 1) / d < png_uint_32(target.width) || (h + d - 1) / d < png_uint_32(target.height)))
        d /= 2;
    while (d < 8 && cells(d) * sizeof(uint32_t) > kWorkingBytes) d *= 2;
    return d;
}

// Rows straight to the sink.
void ReadPlainRows(png_structp png, PngState& state, png_uint_32 width, png_uint_32 height) {
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, state.row.data(), nullptr);
        for (png_uint_32 x = 0; x < width; ++x) state.pixels[x] = Blended(state, &state.row[4 * size_t(x)]);
        state.sink->Row(state.pixels.data());
    }
}

// Each pass's rows in turn (libpng skips a pass with no pixels), the pixels
// on the grid of step d kept, then the grid's rows to the sink.
void ReadInterlacedRows(png_structp png, PngState& state, png_uint_32 width, png_uint_32 height, png_uint_32 d) {
    const png_uint_32 gridWidth = (width + d - 1) / d;
    for (int pass = 0; pass < kPasses; ++pass) {
        const png_uint_32 cols = PNG_PASS_COLS(width, pass), rows = PNG_PASS_ROWS(height, pass);
        if (cols == 0 || rows == 0) continue;
        for (png_uint_32 r = 0; r < rows; ++r) {
            png_read_row(png, state.row.data(), nullptr);
            const png_uint_32 y = PNG_ROW_FROM_PASS_ROW(r, pass);
            if (y % d) continue;
            uint32_t* out = state.grid.data() + size_t(y / d) * gridWidth;
            for (png_uint_32 i = 0; i < cols; ++i) {
                const png_uint_32 x = PNG_COL_FROM_PASS_COL(i, pass);
                if (x % d == 0) out[x / d] = Blended(state, &state.row[4 * size_t(i)]);
            }
        }
    }
    for (size_t y = 0; y < state.grid.size() / gridWidth; ++y) state.sink->Row(state.grid.data() + y * gridWidth);
}

// Runs under the setjmp of ReadRows: libpng's errors jump out of here.
bool ReadRowsUnguarded(png_structp png, png_infop info, PngState& state) {
    png_set_read_fn(png, &state, ReadData);
    // Any size the format allows reaches the sink, which refuses what is
    // too large as such.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, kMaxCachedChunks);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    // An EXIF chunk before the pixels, for the photo's orientation.
    png_bytep exif = nullptr;
    png_uint_32 exifBytes = 0;
    if (png_get_eXIf_1(png, info, &exifBytes, &exif) && exif)
        state.sink->SetOrientation(OrientationOfTiff(std::span<const uint8_t>(exif, exifBytes)));
    if (!state.sink->SetPictureSize(width, height)) return false;
    // The rows as stored, each led by its filter byte.
    const uint64_t stored = (uint64_t(png_get_rowbytes(png, info)) + 1) * height;
    if (!state.in->Ensure(std::min(stored / kDeflateMostRatio, kWorkingBytes))) return false;
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) return false;
    state.row.resize(size_t(width) * 4);
    state.pixels.resize(width);
    if (!interlaced) {
        if (!state.sink->Begin(int(width), int(height), false)) return false;
        ReadPlainRows(png, state, width, height);
        return true;
    }
    const png_uint_32 d = GridStep(width, height, state.sink->Target());
    const png_uint_32 gridWidth = (width + d - 1) / d, gridHeight = (height + d - 1) / d;
    state.grid.assign(size_t(gridWidth) * gridHeight, 0);
    if (!state.sink->Begin(int(gridWidth), int(gridHeight), false)) return false;
    ReadInterlacedRows(png, state, width, height, d);
    return true;
}

// False on any error libpng reports.
bool ReadRows(png_structp png, png_infop info, PngState& state) {
    if (setjmp(png_jmpbuf(png))) return false;
    return ReadRowsUnguarded(png, info, state);
}

}  // namespace

bool ReadPng(ByteSource& in, RowSink& sink, const ImageDecodeParams& params) {
    PngState state;
    state.in = &in;
    state.sink = &sink;
    state.background = TransparentPixel(params, 0xFFFFFF);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    bool read = false;
    try {
        read = info && ReadRows(png, info, state);
    } catch (const std::bad_alloc&) {
        // Thrown by our own buffers, outside any libpng frame.
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return read;
}

}  // namespace imaging
