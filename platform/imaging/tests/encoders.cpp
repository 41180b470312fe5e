/*
 * Makes the test pictures in memory. PNG, JPEG and GIF go through libpng, libjpeg and giflib,
 * whose write callbacks append to a Bytes vector; BMP and XBM are laid out byte by byte. EXIF
 * orientation and ICC profiles are spliced into already encoded files, and Little CMS builds the
 * Adobe RGB profile. Every encoder fetches rows through Picture::Row with its own scratch vector,
 * so a procedural picture is generated one row at a time and never held whole. A failing PNG or
 * GIF writer throws std::runtime_error rather than returning partial bytes.
 */
#include "platform/imaging/tests/encoders.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <stdexcept>

#include <gif_lib.h>
#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>
#include <zlib.h>

#include "platform/base/endian.h"

namespace imaging::testing {

namespace {

// Channels of a 0xAARRGGBB pixel.
uint8_t R(uint32_t p) { return uint8_t(p >> 16); }
uint8_t G(uint32_t p) { return uint8_t(p >> 8); }
uint8_t B(uint32_t p) { return uint8_t(p); }
uint8_t A(uint32_t p) { return uint8_t(p >> 24); }

// libpng's output callback: the io pointer is the Bytes that PngBody registers, so each block
// libpng emits is appended to it.
void PngWrite(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
// Output is a vector in memory, so there is nothing to flush.
void PngFlush(png_structp) {}

// out and row belong to EncodePng, so they are still valid after a longjmp back to this frame.
bool PngBody(png_structp png, png_infop info, const Picture& picture, bool alpha, bool interlaced, Bytes* out,
             std::vector<uint8_t>* row) {
    // On any libpng error, control longjmps back here and the function returns false, so EncodePng
    // destroys the structs and then throws.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, PngWrite, PngFlush);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8,
                 alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // This returns 7 for Adam7 and 1 otherwise. Each pass is fed every full row and libpng keeps
    // that pass's pixels, so a procedural row is generated once per pass.
    const int passes = png_set_interlace_handling(png);
    const int channels = alpha ? 4 : 3;
    std::vector<uint32_t> scratch;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < picture.height; ++y) {
            const uint32_t* pixels = picture.Row(y, scratch);
            for (int x = 0; x < picture.width; ++x) {
                const uint32_t p = pixels[x];
                // row holds width * 4 bytes, so it is large enough for RGBA; RGB uses only the
                // first 3 * width.
                uint8_t* o = row->data() + size_t(x) * size_t(channels);
                o[0] = R(p), o[1] = G(p), o[2] = B(p);
                if (alpha) o[3] = A(p);
            }
            png_write_row(png, row->data());
        }
    // With no info struct, this writes only the closing chunk.
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

Bytes EncodePng(const Picture& picture, bool alpha, bool interlaced) {
    Bytes out;
    // Four bytes a pixel covers both RGB and RGBA rows.
    std::vector<uint8_t> row(size_t(picture.width) * 4);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool ok = PngBody(png, info, picture, alpha, interlaced, &out, &row);
    // Runs on both success and failure, so nothing leaks before the throw.
    png_destroy_write_struct(&png, &info);
    if (!ok) throw std::runtime_error("png writer failed");
    return out;
}

Bytes EncodeJpeg(const Picture& picture, bool progressive, bool grey) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows this buffer itself; it is copied into out and released with free
    // once compression ends.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(picture.width);
    cinfo.image_height = JDIMENSION(picture.height);
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // jpeg_set_defaults picks its component settings from in_color_space, so the colour space must
    // be set first.
    jpeg_set_defaults(&cinfo);
    // The TRUE forces baseline-compatible quantization tables even at quality 100.
    jpeg_set_quality(&cinfo, 100, TRUE);
    // Full colour resolution: a block of one colour comes back as it went.
    cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(size_t(picture.width) * 3);
    std::vector<uint32_t> scratch;
    // jpeg_write_scanlines advances next_scanline by one per row, which ends this loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint32_t* pixels = picture.Row(int(cinfo.next_scanline), scratch);
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t p = pixels[x];
            if (grey) {
                // Grey pictures take only the green channel, one byte a pixel, in the first width
                // bytes of row.
                row[size_t(x)] = G(p);
            } else {
                row[3 * size_t(x)] = R(p), row[3 * size_t(x) + 1] = G(p), row[3 * size_t(x) + 2] = B(p);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

namespace {

// giflib's output callback; UserData is the Bytes passed to EGifOpen.
int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

}  // namespace

Bytes EncodeGif(const GifPicture& p) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &error);
    if (!gif) throw std::runtime_error("gif writer failed");
    // The header requires a power-of-two palette size from 2 to 256.
    ColorMapObject* map = GifMakeMapObject(int(p.palette.size()), nullptr);
    for (size_t i = 0; i < p.palette.size(); ++i)
        map->Colors[i] = GifColorType{R(p.palette[i]), G(p.palette[i]), B(p.palette[i])};
    // Asks for GIF89, which the graphics control extension written below belongs to.
    EGifSetGifVersion(gif, true);
    // A zero screen dimension falls back to the image's own size.
    const int screenWidth = p.screenWidth ? p.screenWidth : p.width;
    const int screenHeight = p.screenHeight ? p.screenHeight : p.height;
    bool ok = EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, p.background, map) == GIF_OK;
    if (p.transparent >= 0) {
        // Graphics control block: packed flags with only the transparency bit set, no delay, then
        // the index. For example, transparent 3 gives {1, 0, 0, 3}.
        const GifByteType control[4] = {1, 0, 0, GifByteType(p.transparent)};
        ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK;
    }
    // ok short-circuits, so once a call has failed no later put is made.
    ok = ok && EGifPutImageDesc(gif, p.left, p.top, p.width, p.height, p.interlaced, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(size_t(p.width));
    auto put = [&](int y) {
        for (int x = 0; x < p.width; ++x) line[size_t(x)] = p.indexes[size_t(y) * size_t(p.width) + size_t(x)];
        ok = ok && EGifPutLine(gif, line.data(), p.width) == GIF_OK;
    };
    // GIF interlacing writes every 8th row from 0, every 8th from 4, every 4th from 2, then every
    // 2nd from 1. For a height of 10 the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    if (p.interlaced) {
        static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = kStart[pass]; y < p.height; y += kStep[pass]) put(y);
    } else {
        for (int y = 0; y < p.height; ++y) put(y);
    }
    // The close runs even after a failure so the handle is always released; its result is combined
    // with the earlier ones.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    GifFreeMapObject(map);
    if (!ok) throw std::runtime_error("gif writer failed");
    return out;
}

Bytes EncodeBmp(const Picture& picture, int bits, bool topDown) {
    std::vector<uint32_t> palette;
    // The palette lists distinct colours, alpha ignored, in order of first use, found by linear
    // search.
    if (bits <= 8) {
        std::vector<uint32_t> scratch;
        for (int y = 0; y < picture.height; ++y) {
            const uint32_t* pixels = picture.Row(y, scratch);
            for (int x = 0; x < picture.width; ++x) {
                const uint32_t c = pixels[x] & 0xFFFFFF;
                bool known = false;
                for (uint32_t q : palette) known = known || q == c;
                if (!known) palette.push_back(c);
            }
        }
        // Example: 1 bit allows two colours, so a third colour throws.
        if (palette.size() > (size_t(1) << bits)) throw std::runtime_error("too many colours for the depth");
    }
    // Rows are padded to 4 bytes. At 4 bits, width 5 is 20 bits, giving (20+31)/32*4 = 4 bytes; at
    // 24 bits it is 120 bits, giving 16 bytes.
    const size_t stride = (size_t(picture.width) * size_t(bits) + 31) / 32 * 4;
    // 14-byte file header, 40-byte info header, then 4 bytes per palette entry.
    const uint32_t offset = 14 + 40 + uint32_t(palette.size()) * 4;
    // Zero-filled, so the compression field and each palette entry's fourth byte stay 0, and
    // packed indexes can be ORed in.
    Bytes out(offset + stride * size_t(picture.height), 0);
    out[0] = 'B', out[1] = 'M';
    le::WriteU32(&out[2], uint32_t(out.size()));
    le::WriteU32(&out[10], offset);
    le::WriteU32(&out[14], 40);
    le::WriteU32(&out[18], uint32_t(picture.width));
    // A negative height marks rows stored top-down.
    le::WriteU32(&out[22], uint32_t(topDown ? -picture.height : picture.height));
    le::WriteU16(&out[26], 1);
    le::WriteU16(&out[28], uint16_t(bits));
    le::WriteU32(&out[46], uint32_t(palette.size()));
    for (size_t i = 0; i < palette.size(); ++i) {
        uint8_t* e = &out[54 + 4 * i];
        e[0] = B(palette[i]), e[1] = G(palette[i]), e[2] = R(palette[i]);
    }
    std::vector<uint32_t> scratch;
    for (int y = 0; y < picture.height; ++y) {
        // Bottom-up files store the picture's last row first.
        uint8_t* row = &out[offset + stride * size_t(topDown ? y : picture.height - 1 - y)];
        const uint32_t* pixels = picture.Row(y, scratch);
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t p = pixels[x] & 0xFFFFFF;
            if (bits <= 8) {
                uint32_t index = 0;
                while (palette[index] != p) ++index;
                const size_t bit = size_t(x) * size_t(bits);
                // Indexes are packed most significant first. At 4 bits, x = 0 shifts by 4 and x =
                // 1 by 0, both into byte 0.
                row[bit / 8] |= uint8_t(index << (8 - bits - bit % 8));
            } else if (bits == 16) {
                // 5-5-5 with the top bit clear; each channel keeps only its high 5 bits.
                le::WriteU16(row + 2 * x, uint16_t((R(p) >> 3) << 10 | (G(p) >> 3) << 5 | (B(p) >> 3)));
            } else {
                // 24 and 32 bits both write B, G, R; the fourth byte at 32 bits stays zero.
                uint8_t* o = row + size_t(x) * size_t(bits / 8);
                o[0] = B(p), o[1] = G(p), o[2] = R(p);
            }
        }
    }
    return out;
}

std::string EncodeXbm(const Picture& picture, const std::string& name) {
    std::string out = "#define " + name + "_width " + std::to_string(picture.width) + "\n#define " + name + "_height " +
                      std::to_string(picture.height) + "\n/* a test picture */\nstatic unsigned char " + name +
                      "_bits[] = {\n";
    // Eight pixels a byte; each row is padded to a whole byte.
    const int rowBytes = (picture.width + 7) / 8;
    bool first = true;
    std::vector<uint32_t> scratch;
    for (int y = 0; y < picture.height; ++y) {
        const uint32_t* pixels = picture.Row(y, scratch);
        for (int i = 0; i < rowBytes; ++i) {
            int value = 0;
            for (int b = 0; b < 8 && i * 8 + b < picture.width; ++b)
                if ((pixels[i * 8 + b] & 0xFFFFFF) == 0) value |= 1 << b;
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02x", value);
            // The first value gets three spaces of indent, each later one a comma.
            out += (first ? "   " : ", ") + std::string(hex);
            first = false;
        }
    }
    return out + " };\n";
}

Bytes WithExifOrientation(const Bytes& picture, int orientation, bool bigEndian) {
    Bytes tiff;
    auto u16 = [&](unsigned v) {
        const uint8_t high = uint8_t(v >> 8), low = uint8_t(v);
        tiff.push_back(bigEndian ? high : low);
        tiff.push_back(bigEndian ? low : high);
    };
    auto u32 = [&](uint32_t v) {
        u16(bigEndian ? v >> 16 : v & 0xFFFF);
        u16(bigEndian ? v & 0xFFFF : v >> 16);
    };
    // An entry of one value held in place: tag, type, count, value.
    auto entry = [&](unsigned tag, unsigned type, const Bytes& value) {
        u16(tag);
        u16(type);
        // An ASCII value's count is its length including the NUL; every other entry holds one
        // value.
        u32(type == 2 ? uint32_t(value.size()) : 1);
        tiff.insert(tiff.end(), value.begin(), value.end());
        // Pads the value to the 4-byte slot, so no value may exceed 4 bytes.
        tiff.resize(tiff.size() + 4 - value.size(), 0);
    };
    auto shortValue = [&](unsigned v) {
        return bigEndian ? Bytes{uint8_t(v >> 8), uint8_t(v)} : Bytes{uint8_t(v), uint8_t(v >> 8)};
    };
    const uint8_t order = bigEndian ? 'M' : 'I';
    // Byte order mark, 42, then offset 8: the directory starts right after this 8-byte header.
    tiff = {order, order};
    u16(42);
    u32(8);
    u16(3);  // in tag order: the camera's make, the orientation, the resolution's unit
    entry(0x010F, 2, Bytes{'c', 'a', 'm', 0});
    entry(0x0112, 3, shortValue(unsigned(orientation)));
    entry(0x0128, 3, shortValue(2));
    u32(0);  // no next directory

    // Anything without "PNG" at bytes 1 to 3 is taken as a JPEG.
    const bool png = picture.size() > 8 && picture[1] == 'P' && picture[2] == 'N' && picture[3] == 'G';
    Bytes out;
    if (png) {
        // After the signature (8 bytes) and the header chunk (25).
        constexpr long kAfterHeader = 33;
        // 33 bytes = 8 of signature plus IHDR's 4 length, 4 type, 13 data and 4 CRC.
        out.assign(picture.begin(), picture.begin() + kAfterHeader);
        const uint32_t length = uint32_t(tiff.size());
        Bytes chunk{uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
        chunk.insert(chunk.end(), {'e', 'X', 'I', 'f'});
        chunk.insert(chunk.end(), tiff.begin(), tiff.end());
        // The chunk CRC covers the type and data but not the 4 length bytes.
        const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), chunk.data() + 4, uInt(chunk.size() - 4)));
        chunk.insert(chunk.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
        out.insert(out.end(), chunk.begin(), chunk.end());
        out.insert(out.end(), picture.begin() + kAfterHeader, picture.end());
        return out;
    }
    // After the start of image, an APP1 segment: its length, "Exif\0\0", the structure.
    const size_t length = 2 + 6 + tiff.size();
    out.assign(picture.begin(), picture.begin() + 2);
    out.insert(out.end(), {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length), 'E', 'x', 'i', 'f', 0, 0});
    out.insert(out.end(), tiff.begin(), tiff.end());
    out.insert(out.end(), picture.begin() + 2, picture.end());
    return out;
}

Bytes WithIccProfile(const Bytes& jpeg, const Bytes& profile) {
    // 65535 less 2 length bytes, 12 of the NUL-terminated name and 2 for the sequence number and
    // count.
    constexpr size_t kMostPerSegment = 65519;  // 65535 less the length, the name and the two counts
    // Rounds up; an empty profile gives no segments.
    const size_t segments = (profile.size() + kMostPerSegment - 1) / kMostPerSegment;
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    for (size_t i = 0; i < segments; ++i) {
        const size_t from = i * kMostPerSegment, n = std::min(kMostPerSegment, profile.size() - from);
        const size_t length = 2 + 12 + 2 + n;
        out.insert(out.end(), {0xFF, 0xE2, uint8_t(length >> 8), uint8_t(length)});
        const char name[12] = "ICC_PROFILE";
        out.insert(out.end(), name, name + 12);
        // Sequence numbers count from 1, out of the total segment count.
        out.push_back(uint8_t(i + 1));
        out.push_back(uint8_t(segments));
        out.insert(out.end(), profile.begin() + long(from), profile.begin() + long(from + n));
    }
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

Bytes AdobeRgbProfile() {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.6400, 0.3300, 1.0}, {0.2100, 0.7100, 1.0}, {0.1500, 0.0600, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    Bytes out;
    cmsUInt32Number size = 0;
    // The first call with a null buffer only reports the size, and the second writes into it. On
    // failure the result stays empty.
    if (profile && cmsSaveProfileToMem(profile, nullptr, &size)) {
        out.resize(size);
        cmsSaveProfileToMem(profile, out.data(), &size);
    }
    if (profile) cmsCloseProfile(profile);
    return out;
}

}  // namespace imaging::testing
