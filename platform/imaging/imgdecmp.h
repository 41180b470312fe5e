// The picture decoder: one entry point, DecompressImageIndirect, that reads a
// picture through the caller's read callback and hands back a bitmap no
// larger than the caller allows.
//
// A photo comes out upright: the EXIF orientation of a JPEG (its APP1
// segment) or a PNG (its eXIf chunk) is applied, and the caller's limits
// hold for the picture upright. A JPEG's embedded RGB colour profile (an
// Adobe RGB photo's) is turned into sRGB, the screen's colours; a PNG's
// colour chunks are not applied (its stored values are shown).
//
// Formats, told by their first bytes (never by a file name): PNG (libpng),
// JPEG (libjpeg-turbo), GIF (giflib, its first image), BMP (ours: 1, 2, 4, 8,
// 16, 24 and 32 bits, uncompressed, with bit fields or run-length coded, with
// the Windows and the OS/2 headers; the 2-bit form is the handheld's ".2bp")
// and XBM (ours: the C text form of a one-bit picture).
//
// Everything the decoder reads is outside input. It reads only through the
// callback, a buffer at a time; it refuses pictures of more than
// kImageMaxSourcePixels pixels or kImageMaxSourceSide pixels a side (they
// would take more than a few seconds), and pictures whose header promises
// more than their bytes can hold, before allocating for them; besides the
// bitmap it makes, it holds at most 64 MB for a picture; it stops reading
// after kImageMaxInputBytes, and a damaged picture fails with nothing
// returned; a JPEG cut short once its rows have begun gives the rows it holds
// and grey for the rest, told incomplete (kImageIncomplete), as other viewers
// show a photo whose copy broke off; any other truncated picture fails. A
// picture is read a row at
// a time and reduced as its rows come, so one far larger than the bitmap
// made of it costs no more memory; asked for much smaller than its own size,
// it is read at about that size where the format allows (a JPEG by the
// library's own reduction, an interlaced PNG from its coarser passes).
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/base/error.h"
#include "platform/base/types.h"
#include "platform/gdi/gdi.h"

// The read callback: copies up to `count` bytes of the picture to `out` and
// returns how many it copied; 0 means the end.
using ImageReadProc = DWORD (*)(LPBYTE out, DWORD count, LPARAM userValue);
// The progress callback: told how far the decoding got (percent) and, last,
// that it is complete. What it returns is not used.
using ImageProgressProc = DWORD (*)(DWORD percent, BOOL complete, LPARAM userValue);

// The parameter record. On the handheld the fields were 32 bits wide and the
// record 60 bytes; here pointers and the user value have their native width
// and `size` holds sizeof(ImageDecodeParams). The record travels only in
// memory, never as bytes.
struct ImageDecodeParams {
    DWORD size;           // sizeof(ImageDecodeParams)
    LPBYTE buffer;        // work buffer the decoder fills through readProc
    DWORD bufferSize;     // its size in bytes (at least 1)
    DWORD bytesInBuffer;  // bytes of the picture already at its start
    HBITMAP* bitmapOut;   // where the bitmap goes; set to null first
    void** rendererOut;   // renderer objects are not offered: set to null when given
    int bitDepth;         // 16 or less: 5-6-5 bits; 24: 8-8-8; 32: 8-8-8 in 32 bits
    LPARAM userValue;     // handed unchanged to both callbacks
    HDC dc;               // palette device context; unused (no palette devices here)
    int scale;            // percent of the picture's own size, 1 and above
    int maxWidth;         // largest result in pixels; 0 or less: no limit
    int maxHeight;
    ImageReadProc readProc;
    ImageProgressProc progressProc;  // may be null
    COLORREF transparentColour;      // shown where the picture is transparent; kKeepTransparency: its own
};

// transparentColour: keep the picture's own colour under transparency (a GIF's
// palette entry; white for a PNG, whose transparent pixels have none meant to
// be seen).
constexpr COLORREF kKeepTransparency = 0xFFFFFFFF;

// The largest picture the decoder reads, the source: a row at a time, so
// its size bounds the time a decoding takes (a second or two at this
// bound), not its memory.
constexpr int kImageMaxSourceSide = 65535;
constexpr int64_t kImageMaxSourcePixels = int64_t(1) << 26;
// The largest bitmap it makes, the drawing layer's own bitmap limits.
constexpr int kImageMaxSide = 16384;
constexpr int64_t kImageMaxPixels = int64_t(1) << 25;
constexpr uint64_t kImageMaxInputBytes = uint64_t(256) << 20;

// The result for a picture refused for its size alone: beyond the source
// bounds above, or needing more working memory than the decoder allows (a
// progressive JPEG keeps all of its coefficients, 2 to 6 bytes a pixel).
constexpr HRESULT kImageTooLarge = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
// The result for a picture of a format this decoder knows by its first
// bytes but does not read (ImageFormatNotReadOf names it).
constexpr HRESULT kImageFormatNotRead = HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
// A success: the bitmap holds the picture as far as its bytes went (a JPEG
// cut short), the rest grey.
constexpr HRESULT kImageIncomplete = HRESULT(0x00040200);

// The name of the format the first bytes of a file show (16 of them
// suffice), when it is one the decoder does not read: "HEIC", "AVIF",
// "TIFF" or "WebP"; empty otherwise.
std::u16string_view ImageFormatNotReadOf(std::span<const uint8_t> head);

// Decodes the picture that readProc delivers. The result keeps the picture's
// proportions: its size times scale / 100, reduced to fit maxWidth x
// maxHeight when it is larger (at least one pixel a side); a result beyond
// the bitmap bounds (kImageMaxSide, kImageMaxPixels) is made 1/2, 1/3, ...
// of that size instead, the first that fits. S_OK with the bitmap in
// *bitmapOut (kImageIncomplete for a picture cut short); E_INVALIDARG for a
// record that is not filled in properly; kImageTooLarge for a picture
// refused for its size; kImageFormatNotRead for a format known but not read;
// E_FAIL for one that cannot be read (unknown, damaged or truncated),
// *bitmapOut then staying null; E_OUTOFMEMORY when the bitmap cannot be
// made.
HRESULT DecompressImageIndirect(ImageDecodeParams* params);
