// GIF through giflib's record reader: the first image only, placed on the
// logical screen (grown to hold the image when the screen is smaller). What
// the image leaves uncovered shows the transparent colour, else the screen's
// background colour, else white; a pixel of the transparent index shows the
// transparent colour, else its own palette colour. An index beyond the
// palette is black. The image's indexes are kept whole, so an image of
// more than kWorkingBytes pixels is refused as too large. Before anything is
// allocated for the image, the compressed bytes its size needs at the least
// must be there: an LZW code gives at most 4096 pixels and takes at least 3
// bits.
#include <algorithm>
#include <new>
#include <vector>

#include <gif_lib.h>

#include "platform/imaging/readers.h"

namespace imaging {

namespace {

int ReadInput(GifFileType* gif, GifByteType* out, int count) {
    if (count <= 0) return 0;
    return int(static_cast<ByteSource*>(gif->UserData)->Read(out, size_t(count)));
}

uint32_t ColourAt(const ColorMapObject* map, int index) {
    if (!map || !map->Colors || index < 0 || index >= map->ColorCount) return 0;
    const GifColorType& c = map->Colors[index];
    return uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
}

// Reads records up to the first image's descriptor, noting the transparent
// index of a graphic control extension on the way (-1: none). False when the
// file ends or fails first.
bool FindImage(GifFileType* gif, int* transparent) {
    *transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
        if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) != GIF_ERROR;
        if (type != EXTENSION_RECORD_TYPE) return false;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
        // The block's first byte is its length; the control block has 4.
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) *transparent = (block[1] & 1) ? block[4] : -1;
        while (block)
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    }
}

constexpr int64_t kMostPixelsPerCode = 4096;
constexpr int64_t kLeastBitsPerCode = 3;

bool ReadFirstImage(GifFileType* gif, ByteSource& in, RowSink& sink, const ImageDecodeParams& params) {
    int transparent = -1;
    if (!FindImage(gif, &transparent)) return false;
    const GifImageDesc& desc = gif->Image;
    const int64_t left = desc.Left, top = desc.Top, width = desc.Width, height = desc.Height;
    if (left < 0 || top < 0 || width <= 0 || height <= 0) return false;
    const int64_t screenWidth = std::max<int64_t>(gif->SWidth, left + width);
    const int64_t screenHeight = std::max<int64_t>(gif->SHeight, top + height);
    if (!sink.SetPictureSize(screenWidth, screenHeight)) return false;
    // The image's indexes are kept whole (its rows may come interlaced).
    if (uint64_t(width * height) > kWorkingBytes) {
        sink.RefuseAsTooLarge();
        return false;
    }
    const int64_t codes = (width * height + kMostPixelsPerCode - 1) / kMostPixelsPerCode;
    if (!in.Ensure(uint64_t(codes * kLeastBitsPerCode / 8))) return false;
    if (!sink.Begin(int(screenWidth), int(screenHeight), false)) return false;

    // The image's indexes, rows in picture order whatever order they came in.
    std::vector<GifPixelType> indexes(size_t(width) * size_t(height));
    auto rowAt = [&](int64_t y) { return indexes.data() + size_t(y) * size_t(width); };
    if (desc.Interlace) {
        static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int64_t y = kStart[pass]; y < height; y += kStep[pass])
                if (DGifGetLine(gif, rowAt(y), int(width)) == GIF_ERROR) return false;
    } else {
        for (int64_t y = 0; y < height; ++y)
            if (DGifGetLine(gif, rowAt(y), int(width)) == GIF_ERROR) return false;
    }

    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map) return false;
    const bool hasBackground = gif->SColorMap && gif->SBackGroundColor < gif->SColorMap->ColorCount;
    const uint32_t background =
        TransparentPixel(params, hasBackground ? ColourAt(gif->SColorMap, gif->SBackGroundColor) : 0xFFFFFF);
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = i == transparent ? TransparentPixel(params, ColourAt(map, i)) : ColourAt(map, i);
    std::vector<uint32_t> row(static_cast<size_t>(screenWidth));
    for (int64_t y = 0; y < screenHeight; ++y) {
        std::fill(row.begin(), row.end(), background);
        if (y >= top && y < top + height) {
            const GifPixelType* in = rowAt(y - top);
            for (int64_t x = 0; x < width; ++x) row[size_t(left + x)] = palette[in[x]];
        }
        sink.Row(row.data());
    }
    return true;
}

}  // namespace

bool ReadGif(ByteSource& in, RowSink& sink, const ImageDecodeParams& params) {
    int error = 0;
    GifFileType* gif = DGifOpen(&in, ReadInput, &error);
    if (!gif) return false;
    bool read = false;
    try {
        read = ReadFirstImage(gif, in, sink, params);
    } catch (const std::bad_alloc&) {}
    DGifCloseFile(gif, &error);
    return read;
}

}  // namespace imaging
