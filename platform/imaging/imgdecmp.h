// The picture decoder: one entry point, DecompressImageIndirect, that reads a
// picture through the caller's read callback and hands back a bitmap no
// larger than the caller allows.
//
// Formats, told by their first bytes (never by a file name): PNG (libpng),
// JPEG (libjpeg-turbo), GIF (giflib, its first image), BMP (ours: 1, 2, 4, 8,
// 16, 24 and 32 bits, uncompressed, with bit fields or run-length coded, with
// the Windows and the OS/2 headers; the 2-bit form is the handheld's ".2bp")
// and XBM (ours: the C text form of a one-bit picture).
//
// Everything the decoder reads is outside input. It reads only through the
// callback, a buffer at a time; it refuses pictures of more than
// kImageMaxPixels pixels or kImageMaxSide pixels a side, and pictures whose
// header promises more than their bytes can hold, before allocating for
// them; besides the bitmap it makes, it holds at most 64 MB for a picture;
// it stops reading after kImageMaxInputBytes, and a truncated or damaged
// picture fails with nothing returned, never with a partial bitmap. A picture
// asked for much smaller than its own size is read at about that size where
// the format allows (a JPEG by the library's own reduction, an interlaced
// PNG from its coarser passes).
#pragma once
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
    DWORD size;                 // sizeof(ImageDecodeParams)
    LPBYTE buffer;              // work buffer the decoder fills through readProc
    DWORD bufferSize;           // its size in bytes (at least 1)
    DWORD bytesInBuffer;        // bytes of the picture already at its start
    HBITMAP* bitmapOut;         // where the bitmap goes; set to null first
    void** rendererOut;         // renderer objects are not offered: set to null when given
    int bitDepth;               // 16 or less: 5-6-5 bits; 24: 8-8-8; 32: 8-8-8 in 32 bits
    LPARAM userValue;           // handed unchanged to both callbacks
    HDC dc;                     // palette device context; unused (no palette devices here)
    int scale;                  // percent of the picture's own size, 1 and above
    int maxWidth;               // largest result in pixels; 0 or less: no limit
    int maxHeight;
    ImageReadProc readProc;
    ImageProgressProc progressProc;  // may be null
    COLORREF transparentColour;  // shown where the picture is transparent; kKeepTransparency: its own
};

// transparentColour: keep the picture's own colour under transparency (a GIF's
// palette entry; white for a PNG, whose transparent pixels have none meant to
// be seen).
constexpr COLORREF kKeepTransparency = 0xFFFFFFFF;

// Bounds on what the decoder accepts, the drawing layer's own bitmap limits.
constexpr int kImageMaxSide = 16384;
constexpr int64_t kImageMaxPixels = int64_t(1) << 25;
constexpr uint64_t kImageMaxInputBytes = uint64_t(256) << 20;

// Decodes the picture that readProc delivers. The result keeps the picture's
// proportions: its size times scale / 100, reduced to fit maxWidth x
// maxHeight when it is larger (at least one pixel a side). S_OK with the
// bitmap in *bitmapOut; E_INVALIDARG for a record that is not filled in
// properly; E_FAIL for a picture that cannot be read (unknown, damaged,
// truncated or too large), *bitmapOut then staying null; E_OUTOFMEMORY when
// the bitmap cannot be made.
HRESULT DecompressImageIndirect(ImageDecodeParams* params);
