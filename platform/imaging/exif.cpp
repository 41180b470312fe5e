/*
 * Finds the orientation tag in a TIFF structure's first directory. It checks the "II"/"MM"
 * byte-order mark and the number 42, reads the directory offset and scans its 12-byte entries for
 * tag 0x0112. TiffReader combines bytes in the structure's order, and every read is preceded by a
 * Fits check. OrientationOfExifSegment strips the "Exif\0\0" header and passes the rest on. Any
 * failed check gives kOrientationUpright.
 */
#include "platform/imaging/exif.h"

#include <cstring>

namespace imaging {

namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;
constexpr size_t kEntryBytes = 12;

// Reads 16 and 32 bits in the structure's own byte order.
struct TiffReader {
    std::span<const uint8_t> bytes;
    bool big = false;
    // Comparing n with size - at after at <= size avoids the overflow that at + n could have.
    bool Fits(size_t at, size_t n) const { return at <= bytes.size() && n <= bytes.size() - at; }
    uint16_t U16(size_t at) const {
        return big ? uint16_t(bytes[at] << 8 | bytes[at + 1]) : uint16_t(bytes[at + 1] << 8 | bytes[at]);
    }
    uint32_t U32(size_t at) const {
        // Example: bytes 00 00 00 08 read as 8 in "MM" order, and 08 00 00 00 read as 8 in "II"
        // order.
        return big ? uint32_t(U16(at)) << 16 | U16(at + 2) : uint32_t(U16(at + 2)) << 16 | U16(at);
    }
};

}  // namespace

int OrientationOfTiff(std::span<const uint8_t> tiff) {
    TiffReader r{tiff};
    if (!r.Fits(0, 8)) return kOrientationUpright;
    if (tiff[0] == 'M' && tiff[1] == 'M') r.big = true;
    else if (tiff[0] != 'I' || tiff[1] != 'I') return kOrientationUpright;
    if (r.U16(2) != 42) return kOrientationUpright;
    // The offset is counted from the TIFF structure's first byte, not from the JPEG segment.
    const size_t directory = r.U32(4);
    if (!r.Fits(directory, 2)) return kOrientationUpright;
    const size_t count = r.U16(directory);
    // Entries past the block's end are not looked at: a count that promises
    // more than the block holds costs no more than the block.
    for (size_t i = 0; i < count && r.Fits(directory + 2 + i * kEntryBytes, kEntryBytes); ++i) {
        const size_t entry = directory + 2 + i * kEntryBytes;
        if (r.U16(entry) != kOrientationTag) continue;
        // The orientation must be a single SHORT; any other type or count gives upright rather
        // than a further search.
        if (r.U16(entry + 2) != kShortType || r.U32(entry + 4) != 1) return kOrientationUpright;
        const int value = r.U16(entry + 8);
        // Values outside 1 to 8 fall back to upright.
        return value >= 1 && value <= 8 ? value : kOrientationUpright;
    }
    return kOrientationUpright;
}

int OrientationOfExifSegment(std::span<const uint8_t> segment) {
    static const uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (segment.size() < sizeof kExif || std::memcmp(segment.data(), kExif, sizeof kExif) != 0)
        return kOrientationUpright;
    return OrientationOfTiff(segment.subspan(sizeof kExif));
}

}  // namespace imaging
