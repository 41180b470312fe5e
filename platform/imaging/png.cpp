// PNG through libpng's row reader, every format expanded to 8-bit RGBA and
// laid over the transparent colour (white by default). libpng reports errors
// by longjmp to the setjmp in ReadRows: nothing between them owns anything
// that needs a destructor, and all that must outlive an error lives in
// PngState, outside that frame.
#include <csetjmp>
#include <new>
#include <vector>

#include <png.h>

#include "platform/imaging/internal.h"

namespace imaging {

namespace {

// The most one ancillary chunk may take, and how many of them are kept.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t(8) << 20;
constexpr png_uint_32 kMaxCachedChunks = 128;

struct PngState {
    ByteSource* in = nullptr;
    RowSink* sink = nullptr;
    uint32_t background = 0xFFFFFF;
    std::vector<png_byte> image;     // interlaced pictures: all rows, RGBA
    std::vector<uint32_t> pixels;    // one row for the sink
};

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

void ReadData(png_structp png, png_bytep out, size_t count) {
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (!state->in->ReadExact(out, count)) png_error(png, "truncated");
}

void SendRow(PngState& state, const png_byte* rgba, png_uint_32 width) {
    for (png_uint_32 x = 0; x < width; ++x) {
        const png_byte* p = rgba + 4 * size_t(x);
        state.pixels[x] = Blend(p[0], p[1], p[2], p[3], state.background);
    }
    state.sink->Row(state.pixels.data());
}

// Runs under the setjmp of ReadRows: libpng's errors jump out of here.
bool ReadRowsUnguarded(png_structp png, png_infop info, PngState& state) {
    png_set_read_fn(png, &state, ReadData);
    png_set_user_limits(png, kImageMaxSide, kImageMaxSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, kMaxCachedChunks);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (!state.sink->SetPictureSize(int(width), int(height))) return false;
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) return false;
    if (!state.sink->Begin(int(width), int(height), false)) return false;
    state.pixels.resize(width);
    const size_t rowBytes = size_t(width) * 4;
    if (passes == 1) {
        std::vector<png_byte>& row = state.image;
        row.resize(rowBytes);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, row.data(), nullptr);
            SendRow(state, row.data(), width);
        }
        return true;
    }
    // Each pass fills in more of every row: the whole picture is kept.
    state.image.assign(rowBytes * height, 0);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, state.image.data() + rowBytes * y, nullptr);
    for (png_uint_32 y = 0; y < height; ++y) SendRow(state, state.image.data() + rowBytes * y, width);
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
