// Small pictures written in each format the decoder reads, so tests know
// exactly what a file holds: PNG, JPEG and GIF through the same libraries'
// writers, BMP and XBM by hand.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace imaging::testing {

using Bytes = std::vector<uint8_t>;

// Pixels 0xAARRGGBB, rows top-down (alpha is used by PNG only): kept in
// argb, or, for a large picture made cheaply, written row by row into the
// encoder's own row by `rows` as it encodes each.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
    std::function<void(int y, uint32_t* row)> rows;
    uint32_t At(int x, int y) const { return argb[size_t(y) * size_t(width) + size_t(x)]; }
    // Row y: in argb, or made in `scratch` (of `width` pixels).
    const uint32_t* Row(int y, std::vector<uint32_t>& scratch) const {
        if (!rows) return argb.data() + size_t(y) * size_t(width);
        scratch.resize(size_t(width));
        rows(y, scratch.data());
        return scratch.data();
    }
};
// A picture whose every pixel is colour(x, y).
template <class F>
Picture Paint(int width, int height, F colour) {
    Picture p{width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.argb[size_t(y) * size_t(width) + size_t(x)] = colour(x, y);
    return p;
}
// A picture whose pixels are not kept: rows(y, row) writes row y as the
// encoder comes to it.
inline Picture Procedural(int width, int height, std::function<void(int y, uint32_t* row)> rows) {
    return Picture{width, height, {}, std::move(rows)};
}

Bytes EncodePng(const Picture& picture, bool alpha, bool interlaced);
Bytes EncodeJpeg(const Picture& picture, bool progressive, bool grey);
// An indexed picture (indexes into palette, 0x00RRGGBB), placed at (left,
// top) on a screen of screenWidth x screenHeight; transparent -1 for none.
struct GifPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indexes;
    std::vector<uint32_t> palette;  // 2, 4, ..., 256 entries
    int left = 0, top = 0;
    int screenWidth = 0, screenHeight = 0;  // 0: the image's own size
    int transparent = -1;
    int background = 0;
    bool interlaced = false;
};
Bytes EncodeGif(const GifPicture& picture);
// bits 1, 2, 4, 8 (palette of the picture's colours in order of first use,
// at most 1 << bits), 16 (5-5-5), 24 or 32; rows bottom-up unless topDown.
Bytes EncodeBmp(const Picture& picture, int bits, bool topDown);
// Black where the picture is black, white elsewhere.
std::string EncodeXbm(const Picture& picture, const std::string& name);

// A photo's EXIF orientation (1 to 8) written into a JPEG (an APP1 segment
// after its start) or a PNG (an eXIf chunk after its header), as a camera
// writes it: the TIFF structure little-endian (II) or big-endian (MM), its
// first directory holding the tag among two others.
Bytes WithExifOrientation(const Bytes& picture, int orientation, bool bigEndian = false);

// An ICC colour profile written into a JPEG, as APP2 segments after its
// start ("ICC_PROFILE", its sequence number and count, its bytes).
Bytes WithIccProfile(const Bytes& jpeg, const Bytes& profile);
// The Adobe RGB (1998) profile, made by Little CMS: its primaries and white
// point, a gamma of 2.2 (563/256).
Bytes AdobeRgbProfile();

}  // namespace imaging::testing
