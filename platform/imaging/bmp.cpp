// BMP, read by ourselves: the file header, an info header of the core (12
// bytes) or a Windows form (40, 52, 56, 108 or 124 bytes), the colour table
// or bit-field masks, then the rows from the pixel offset on, bottom row
// first unless the height is negative. 1, 2 (the handheld's ".2bp"), 4 and 8
// bits use the colour table (an index beyond it is black); 16 and 32 bits
// are 5-5-5 and 8-8-8 unless bit fields say otherwise; 24 bits are 8-8-8.
// Compressed pictures (run-length, embedded JPEG or PNG) are refused.
// Alpha is not used: the rows are opaque.
#include <algorithm>
#include <vector>

#include "platform/base/endian.h"
#include "platform/imaging/internal.h"

namespace imaging {

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kLargestHeaderBytes = 124;
constexpr uint32_t kBiRgb = 0, kBiBitFields = 3, kBiAlphaBitFields = 6;

// One colour channel of a bit-field mask: where it sits and how wide it is.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    explicit Channel(uint32_t m = 0) : mask(m) {
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        max = m >> shift;
    }
    uint32_t Of(uint32_t pixel) const { return max ? uint32_t(uint64_t((pixel & mask) >> shift) * 255 / max) : 0; }
};

struct Header {
    int64_t width = 0;
    int64_t height = 0;  // negative: top row first
    uint32_t bits = 0;
    uint32_t compression = kBiRgb;
    uint32_t colours = 0;     // entries in the colour table
    uint32_t entryBytes = 4;  // 3 in core files
    uint32_t masks[3] = {0, 0, 0};
    bool masksInHeader = false;
};

bool ReadHeader(ByteSource& in, uint32_t* consumed, Header* h) {
    uint8_t bytes[kLargestHeaderBytes];
    if (!in.ReadExact(bytes, 4)) return false;
    const uint32_t size = le::ReadU32(bytes);
    if (size != kCoreHeaderBytes && size != kInfoHeaderBytes && size != 52 && size != 56 && size != 108 &&
        size != kLargestHeaderBytes)
        return false;
    if (!in.ReadExact(bytes + 4, size - 4)) return false;
    *consumed = size;
    uint32_t planes;
    if (size == kCoreHeaderBytes) {
        h->width = le::ReadU16(bytes + 4);
        h->height = le::ReadU16(bytes + 6);
        planes = le::ReadU16(bytes + 8);
        h->bits = le::ReadU16(bytes + 10);
        h->entryBytes = 3;
    } else {
        h->width = le::ReadI32(bytes + 4);
        h->height = le::ReadI32(bytes + 8);
        planes = le::ReadU16(bytes + 12);
        h->bits = le::ReadU16(bytes + 14);
        h->compression = le::ReadU32(bytes + 16);
        h->colours = le::ReadU32(bytes + 32);
        if (size >= 52) {
            for (int i = 0; i < 3; ++i) h->masks[i] = le::ReadU32(bytes + 40 + 4 * i);
            h->masksInHeader = true;
        }
    }
    return planes == 1;
}

}  // namespace

bool ReadBmp(ByteSource& in, RowSink& sink, const ImageDecodeParams&) {
    uint8_t file[kFileHeaderBytes];
    if (!in.ReadExact(file, kFileHeaderBytes)) return false;
    const uint32_t pixelOffset = le::ReadU32(file + 10);
    uint32_t headerBytes = 0;
    Header h;
    if (!ReadHeader(in, &headerBytes, &h)) return false;
    uint64_t at = kFileHeaderBytes + headerBytes;

    const bool bitFields = h.compression == kBiBitFields || h.compression == kBiAlphaBitFields;
    switch (h.bits) {
        case 1: case 2: case 4: case 8: case 24:
            if (h.compression != kBiRgb) return false;
            break;
        case 16: case 32:
            if (h.compression != kBiRgb && !bitFields) return false;
            break;
        default:
            return false;
    }
    if (bitFields && !h.masksInHeader) {
        // After a 40-byte header the masks follow it.
        uint8_t masks[12];
        if (!in.ReadExact(masks, sizeof masks)) return false;
        for (int i = 0; i < 3; ++i) h.masks[i] = le::ReadU32(masks + 4 * i);
        at += sizeof masks;
    }
    if (!bitFields) {
        if (h.bits == 16) {
            h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
        } else {
            h.masks[0] = 0xFF0000, h.masks[1] = 0x00FF00, h.masks[2] = 0x0000FF;
        }
    }

    // The colour table: as many entries as the header says (all the depth
    // allows when it says 0); entries beyond what the depth can index are
    // skipped.
    uint32_t palette[256] = {};
    uint32_t paletteSize = 0;
    if (h.bits <= 8) {
        const uint64_t entries = h.colours ? h.colours : (1u << h.bits);
        const uint64_t tableBytes = entries * h.entryBytes;
        if (at + tableBytes > pixelOffset && pixelOffset != 0) return false;
        paletteSize = uint32_t(std::min<uint64_t>(entries, 1u << h.bits));
        for (uint32_t i = 0; i < paletteSize; ++i) {
            uint8_t e[4];
            if (!in.ReadExact(e, h.entryBytes)) return false;
            palette[i] = uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
        }
        if (!in.Skip((entries - paletteSize) * h.entryBytes)) return false;
        at += tableBytes;
    }
    // The rows start at the offset the file header gives (none: right here).
    if (pixelOffset != 0) {
        if (pixelOffset < at || !in.Skip(pixelOffset - at)) return false;
    }

    const bool topDown = h.height < 0;
    const int64_t width = h.width, height = topDown ? -h.height : h.height;
    if (!AcceptableSize(width, height)) return false;
    if (!sink.SetPictureSize(int(width), int(height)) || !sink.Begin(int(width), int(height), !topDown)) return false;

    const size_t stride = size_t((uint64_t(width) * h.bits + 31) / 32 * 4);
    std::vector<uint8_t> bytes(stride);
    std::vector<uint32_t> row(static_cast<size_t>(width));
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]);
    const uint32_t indexMask = (1u << (h.bits < 8 ? h.bits : 8)) - 1;
    for (int64_t y = 0; y < height; ++y) {
        if (!in.ReadExact(bytes.data(), stride)) return false;
        for (int64_t x = 0; x < width; ++x) {
            uint32_t v;
            if (h.bits <= 8) {
                // Indexes are packed from the high bits of each byte down.
                const uint64_t bit = uint64_t(x) * h.bits;
                const uint32_t index = (bytes[size_t(bit / 8)] >> (8 - h.bits - bit % 8)) & indexMask;
                v = index < paletteSize ? palette[index] : 0;
            } else if (h.bits == 24) {
                const uint8_t* p = &bytes[size_t(x) * 3];
                v = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            } else {
                const uint32_t raw = h.bits == 16 ? le::ReadU16(&bytes[size_t(x) * 2]) : le::ReadU32(&bytes[size_t(x) * 4]);
                v = red.Of(raw) << 16 | green.Of(raw) << 8 | blue.Of(raw);
            }
            row[size_t(x)] = v;
        }
        sink.Row(row.data());
    }
    return true;
}

}  // namespace imaging
