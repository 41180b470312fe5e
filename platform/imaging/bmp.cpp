// BMP, read by ourselves: the file header, an info header, the colour table
// or bit-field masks, then the pixels from the pixel offset on, bottom row
// first unless the height is negative.
//
// Info headers: the core form of OS/2 1.x (12 bytes, 16-bit sizes, colour
// entries of 3 bytes), the Windows forms (40, 52, 56, 108 or 124 bytes) and
// OS/2 2.x (16 to 64 bytes; the fields past its length are 0). 1, 2 (the
// handheld's ".2bp"), 4 and 8 bits use the colour table; 16 and 32 bits are
// 5-5-5 and 8-8-8 unless bit fields say otherwise; 24 bits are 8-8-8. 8 and
// 4 bits may be run-length coded (RLE8, RLE4), bottom row first; pixels the
// codes leave out (a delta, an early end of a line or of the picture) take
// the table's first colour. Other compressions (OS/2 Huffman and RLE24,
// embedded JPEG or PNG) are refused. Alpha is not used: the rows are opaque.
//
// Refused as damaged: an index beyond the colour table, a run that leaves
// its row or the picture, bit-field masks that are empty, overlap or leave
// the pixel, and header fields no picture could have (sizes beyond what the
// decoder reads, densities of more than a million dots a metre). Before the
// bitmap is made, the pixels the header promises must be there: all of them
// for uncompressed rows (as far as kWorkingBytes), and the whole run-length
// stream, read and checked, for coded ones.
#include <algorithm>
#include <vector>

#include "platform/base/endian.h"
#include "platform/imaging/readers.h"

namespace imaging {

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kSmallestOs2HeaderBytes = 16;
constexpr uint32_t kLargestOs2HeaderBytes = 64;
constexpr uint32_t kLargestHeaderBytes = 124;
constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitFields = 3, kBiAlphaBitFields = 6;
constexpr uint32_t kMaxTableEntries = 256;
constexpr int32_t kMaxDotsPerMetre = 1000000;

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
    uint32_t size = 0;
    int64_t width = 0;
    int64_t height = 0;  // negative: top row first
    uint32_t planes = 0;
    uint32_t bits = 0;
    uint32_t compression = kBiRgb;
    uint32_t imageBytes = 0;
    int32_t dotsX = 0, dotsY = 0;  // per metre
    uint32_t colours = 0;          // entries in the colour table
    uint32_t entryBytes = 4;       // 3 in core files
    uint32_t masks[3] = {0, 0, 0};
    bool masksInHeader = false;
};

bool WindowsHeaderSize(uint32_t size) { return size == 40 || size == 52 || size == 56 || size == 108 || size == 124; }

bool ReadHeader(ByteSource& in, Header* h) {
    uint8_t bytes[kLargestHeaderBytes] = {};
    if (!in.ReadExact(bytes, 4)) return false;
    h->size = le::ReadU32(bytes);
    const bool os2 =
        h->size >= kSmallestOs2HeaderBytes && h->size <= kLargestOs2HeaderBytes && !WindowsHeaderSize(h->size);
    if (h->size != kCoreHeaderBytes && !os2 && !WindowsHeaderSize(h->size)) return false;
    if (!in.ReadExact(bytes + 4, h->size - 4)) return false;
    if (h->size == kCoreHeaderBytes) {
        h->width = le::ReadU16(bytes + 4);
        h->height = le::ReadU16(bytes + 6);
        h->planes = le::ReadU16(bytes + 8);
        h->bits = le::ReadU16(bytes + 10);
        h->entryBytes = 3;
        return true;
    }
    // The Windows and OS/2 2.x forms share their first 40 bytes; the fields a
    // short OS/2 header leaves out read as 0.
    h->width = le::ReadI32(bytes + 4);
    h->height = le::ReadI32(bytes + 8);
    h->planes = le::ReadU16(bytes + 12);
    h->bits = le::ReadU16(bytes + 14);
    h->compression = le::ReadU32(bytes + 16);
    h->imageBytes = le::ReadU32(bytes + 20);
    h->dotsX = le::ReadI32(bytes + 24);
    h->dotsY = le::ReadI32(bytes + 28);
    h->colours = le::ReadU32(bytes + 32);
    if (h->size >= 52 && !os2) {
        for (size_t i = 0; i < 3; ++i) h->masks[i] = le::ReadU32(bytes + 40 + 4 * i);
        h->masksInHeader = true;
    }
    // OS/2's own codings (1-D Huffman, RLE24) share the numbers of bit fields
    // and JPEG: refused with those.
    if (os2 && h->compression != kBiRgb && h->compression != kBiRle8 && h->compression != kBiRle4) return false;
    return true;
}

// The fields a decoder need not use, held to what a picture can have.
bool Plausible(const Header& h, uint32_t fileBytes) {
    auto sane = [](int32_t dots) { return dots >= -kMaxDotsPerMetre && dots <= kMaxDotsPerMetre; };
    return h.planes == 1 && fileBytes <= kImageMaxInputBytes && h.imageBytes <= kImageMaxInputBytes && sane(h.dotsX) &&
           sane(h.dotsY) && (h.bits > 8 || h.colours <= kMaxTableEntries);
}

// Masks of one contiguous run of bits each, not empty, apart from each other
// and inside the pixel.
bool MasksSound(const uint32_t masks[3], uint32_t bits) {
    const uint64_t inside = (uint64_t(1) << bits) - 1;
    uint32_t seen = 0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t m = masks[i];
        if (m == 0 || (m & ~inside) || (m & seen)) return false;
        const uint32_t low = m & (~m + 1);       // its lowest bit
        if (((m + low) & m) != 0) return false;  // a gap
        seen |= m;
    }
    return true;
}

bool CompressionFits(const Header& h) {
    const bool bitFields = h.compression == kBiBitFields || h.compression == kBiAlphaBitFields;
    switch (h.bits) {
        case 1:
        case 2:
        case 24: return h.compression == kBiRgb;
        case 4: return h.compression == kBiRgb || h.compression == kBiRle4;
        case 8: return h.compression == kBiRgb || h.compression == kBiRle8;
        case 16:
        case 32: return h.compression == kBiRgb || bitFields;
        default: return false;
    }
}

struct Palette {
    uint32_t colour[kMaxTableEntries] = {};
    uint32_t size = 0;
};

// Indexes packed from the high bits of each byte down, looked up in the
// table; false for an index beyond it.
bool IndexedRow(const uint8_t* bytes, int64_t width, uint32_t bits, const Palette& palette, uint32_t* row) {
    const uint32_t mask = (1u << bits) - 1;
    for (int64_t x = 0; x < width; ++x) {
        const uint64_t bit = uint64_t(x) * bits;
        const uint32_t index = (bytes[size_t(bit / 8)] >> (8 - bits - bit % 8)) & mask;
        if (index >= palette.size) return false;
        row[size_t(x)] = palette.colour[index];
    }
    return true;
}

// Uncompressed rows, each padded to 32 bits.
bool ReadPlainRows(ByteSource& in, RowSink& sink, const Header& h, const Palette& palette, int64_t width,
                   int64_t height) {
    const size_t stride = size_t((uint64_t(width) * h.bits + 31) / 32 * 4);
    if (!in.Ensure(std::min<uint64_t>(uint64_t(stride) * uint64_t(height), kWorkingBytes))) return false;
    if (!sink.Begin(int(width), int(height), h.height > 0)) return false;
    std::vector<uint8_t> bytes(stride);
    std::vector<uint32_t> row(static_cast<size_t>(width));
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]);
    for (int64_t y = 0; y < height; ++y) {
        if (!in.ReadExact(bytes.data(), stride)) return false;
        if (h.bits <= 8) {
            if (!IndexedRow(bytes.data(), width, h.bits, palette, row.data())) return false;
        } else if (h.bits == 24) {
            for (int64_t x = 0; x < width; ++x) {
                const uint8_t* p = &bytes[size_t(x) * 3];
                row[size_t(x)] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
        } else {
            for (int64_t x = 0; x < width; ++x) {
                const uint32_t raw =
                    h.bits == 16 ? le::ReadU16(&bytes[size_t(x) * 2]) : le::ReadU32(&bytes[size_t(x) * 4]);
                row[size_t(x)] = red.Of(raw) << 16 | green.Of(raw) << 8 | blue.Of(raw);
            }
        }
        sink.Row(row.data());
    }
    return true;
}

// A run-length coded picture walked code by code, rows bottom first:
//   n, i          n pixels (n >= 1) of index i (RLE4: the two halves of i in turn)
//   0, 0          end of the line
//   0, 1          end of the picture
//   0, 2, dx, dy  move right dx and up dy rows
//   0, n, ...     n indexes as they stand (n >= 3; RLE4 two a byte), padded to 16 bits
// `next` gives the codes' bytes, -1 at the end; `emit` gets each row, in
// order, as indexes (0 where the codes left a pixel out). False for a stream
// that ends early or a run that leaves its row or the picture.
template <typename Next, typename Emit>
bool WalkRunLength(Next next, Emit emit, int64_t width, int64_t height, bool four) {
    std::vector<uint8_t> row(size_t(width), 0);
    int64_t x = 0, y = 0;
    auto endRow = [&] {
        emit(row);
        std::fill(row.begin(), row.end(), 0);
        ++y;
    };
    auto room = [&](int64_t n) { return y < height && x + n <= width; };
    for (;;) {
        const int count = next(), value = next();
        if (count < 0 || value < 0) return false;
        if (count > 0) {
            if (!room(count)) return false;
            for (int i = 0; i < count; ++i)
                row[size_t(x++)] = uint8_t(four ? (i % 2 ? value & 0x0F : value >> 4) : value);
            continue;
        }
        switch (value) {
            case 0:
                if (y >= height) return false;
                endRow();
                x = 0;
                break;
            case 1:  // the end of the picture: the rows not given stay blank
                for (int64_t left = height - y; left > 0; --left) endRow();
                return true;
            case 2: {
                const int dx = next(), dy = next();
                if (dx < 0 || dy < 0 || y + dy >= height || x + dx > width) return false;
                for (int i = 0; i < dy; ++i) endRow();
                x += dx;
                break;
            }
            default: {
                if (!room(value)) return false;
                int packed = 0;
                for (int i = 0; i < value; ++i) {
                    if (!four || i % 2 == 0) packed = next();
                    if (packed < 0) return false;
                    row[size_t(x++)] = uint8_t(four ? (i % 2 ? packed & 0x0F : packed >> 4) : packed);
                }
                const int bytes = four ? (value + 1) / 2 : value;
                if (bytes % 2 && next() < 0) return false;
                break;
            }
        }
    }
}

// The run-length stream is read whole and checked before the bitmap is made,
// then walked again into the rows.
bool ReadRunLengthRows(ByteSource& in, RowSink& sink, const Header& h, const Palette& palette, int64_t width,
                       int64_t height) {
    const bool four = h.compression == kBiRle4;
    std::vector<uint8_t> codes;
    bool overlong = false;
    auto fromSource = [&]() -> int {
        uint8_t b;
        if (codes.size() >= kWorkingBytes) overlong = true;
        if (overlong || !in.ReadExact(&b, 1)) return -1;
        codes.push_back(b);
        return b;
    };
    if (!WalkRunLength(
            fromSource, [](const std::vector<uint8_t>&) {}, width, height, four))
        return false;
    if (!sink.Begin(int(width), int(height), true)) return false;
    size_t at = 0;
    auto fromCodes = [&]() -> int { return at < codes.size() ? codes[at++] : -1; };
    std::vector<uint32_t> row(static_cast<size_t>(width));
    bool inTable = true;
    auto emit = [&](const std::vector<uint8_t>& indexes) {
        for (size_t x = 0; x < indexes.size(); ++x) {
            if (indexes[x] >= palette.size) inTable = false;
            row[x] = palette.colour[indexes[x]];
        }
        sink.Row(row.data());
    };
    return WalkRunLength(fromCodes, emit, width, height, four) && inTable;
}

}  // namespace

bool ReadBmp(ByteSource& in, RowSink& sink, const ImageDecodeParams&) {
    uint8_t file[kFileHeaderBytes];
    if (!in.ReadExact(file, kFileHeaderBytes)) return false;
    const uint32_t fileBytes = le::ReadU32(file + 2);
    const uint32_t pixelOffset = le::ReadU32(file + 10);
    Header h;
    if (!ReadHeader(in, &h) || !Plausible(h, fileBytes) || !CompressionFits(h)) return false;
    uint64_t at = kFileHeaderBytes + h.size;

    const bool bitFields = h.compression == kBiBitFields || h.compression == kBiAlphaBitFields;
    if (bitFields && !h.masksInHeader) {
        // After a 40-byte header the masks follow it.
        uint8_t masks[12];
        if (!in.ReadExact(masks, sizeof masks)) return false;
        for (size_t i = 0; i < 3; ++i) h.masks[i] = le::ReadU32(masks + 4 * i);
        at += sizeof masks;
    }
    if (bitFields && !MasksSound(h.masks, h.bits)) return false;
    if (!bitFields) {
        if (h.bits == 16) {
            h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
        } else {
            h.masks[0] = 0xFF0000, h.masks[1] = 0x00FF00, h.masks[2] = 0x0000FF;
        }
    }

    // The colour table: as many entries as the header says (all the depth
    // allows when it says 0), but no more than fit before the pixels;
    // entries beyond what the depth can index are skipped.
    Palette palette;
    if (h.bits <= 8) {
        uint64_t entries = h.colours ? h.colours : (1u << h.bits);
        if (pixelOffset != 0) {
            if (pixelOffset < at) return false;
            entries = std::min<uint64_t>(entries, (pixelOffset - at) / h.entryBytes);
        }
        palette.size = uint32_t(std::min<uint64_t>(entries, 1u << h.bits));
        for (uint32_t i = 0; i < palette.size; ++i) {
            uint8_t e[4];
            if (!in.ReadExact(e, h.entryBytes)) return false;
            palette.colour[i] = uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
        }
        if (!in.Skip((entries - palette.size) * h.entryBytes)) return false;
        at += entries * h.entryBytes;
    }
    // The pixels start at the offset the file header gives (none: right here).
    if (pixelOffset != 0) {
        if (pixelOffset < at || !in.Skip(pixelOffset - at)) return false;
    }

    const bool topDown = h.height < 0;
    const int64_t width = h.width, height = topDown ? -h.height : h.height;
    if (!sink.SetPictureSize(width, height)) return false;
    if (h.compression == kBiRle8 || h.compression == kBiRle4) {
        if (topDown) return false;  // coded rows run bottom up only
        return ReadRunLengthRows(in, sink, h, palette, width, height);
    }
    return ReadPlainRows(in, sink, h, palette, width, height);
}

}  // namespace imaging
