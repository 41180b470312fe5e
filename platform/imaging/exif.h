// The one thing the decoder reads of a photo's EXIF block: its orientation,
// the tag that says how the camera was held, so that the picture comes out
// upright as every viewer shows it. Read here, bounded by the block it is
// given, rather than through a whole EXIF library: one tag of the first
// directory is all that is needed, and each offset of it is checked against
// the block.
#pragma once
#include <cstdint>
#include <span>

namespace imaging {

// The orientation's values: how the stored rows must be turned to stand
// upright. 1 as stored, 2 mirrored left to right, 3 a half turn, 4 mirrored
// top to bottom, 5 mirrored along the main diagonal (rows become columns),
// 6 a quarter turn clockwise, 7 mirrored along the other diagonal, 8 a
// quarter turn anticlockwise.
constexpr int kOrientationUpright = 1;

// The orientation a TIFF structure's first directory gives (a PNG's eXIf
// chunk); kOrientationUpright when it gives none, or none that reads.
int OrientationOfTiff(std::span<const uint8_t> tiff);
// The same of a JPEG's APP1 segment, which holds "Exif\0\0" and then the
// TIFF structure.
int OrientationOfExifSegment(std::span<const uint8_t> segment);

}  // namespace imaging
