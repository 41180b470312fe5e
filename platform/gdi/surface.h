// Device contexts over a surface someone else owns: the windows layer makes a
// window's DC over its part of the process framebuffer with these.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

typedef struct _cairo_surface cairo_surface_t;

namespace gdi {

// A DC drawing into `surface` (a cairo RGB24 or ARGB32 image surface, which the
// DC references while it lives). Device point (0, 0) is surface pixel
// `origin`; drawing is limited to `visible`, given in device units (for a
// window: its client rectangle less what covers it). GetDeviceCaps reports the
// screen; GetClipBox starts from `visible`.
HDC CreateSurfaceDC(cairo_surface_t* surface, POINT origin, const RECT& visible);
// Moves a surface DC (the window moved, or what covers it changed). `visible`
// may also be given as a region in device units (copied; null keeps the rect).
BOOL SetSurfaceDCPlacement(HDC hdc, POINT origin, const RECT& visible, HRGN visibleRgn = nullptr);

// The screen the DCs describe: 240 x 320 until the windows layer gives it
// another size, 16 bits per pixel, 96 dots per inch.
int ScreenWidth();
int ScreenHeight();
void SetScreenSize(int width, int height);

// The cairo surface a bitmap's pixels live in (RGB24), or null. DIB sections
// keep their own bits in sync with it.
cairo_surface_t* BitmapSurface(HBITMAP bitmap);

// Straight-alpha RGBA pixels of a decoded PNG.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;  // 0xAARRGGBB, not premultiplied, rows top-down
};
// Decodes PNG bytes; false (and *out untouched) when they are not a PNG we can read.
bool DecodePng(std::span<const uint8_t> bytes, Image* out);
// A colour bitmap of the picture (transparent pixels over white) or an icon
// that keeps its alpha. Null when the bytes do not decode.
HBITMAP CreateBitmapFromPng(std::span<const uint8_t> bytes);
HICON CreateIconFromPng(std::span<const uint8_t> bytes, int cx = 0, int cy = 0);
// An icon of decoded pixels, scaled to cx x cy (nearest pixel; 0 keeps the
// picture's size). Null for an empty picture or one over 1024 pixels a side.
HICON CreateIconFromImage(const Image& image, int cx = 0, int cy = 0);
// Icon size, or {0, 0} for a bad handle.
SIZE IconSize(HICON icon);
// An icon's picture scaled to cx x cy (nearest pixel) as premultiplied
// 0xAARRGGBB words, rows top-down; false for a bad handle or size.
bool IconPixels(HICON icon, int cx, int cy, std::vector<uint32_t>* out);

// Where LoadBitmapW / LoadIconW / LoadImageW find a resource's PNG bytes.
// Until the resource loader offers them, callers install one here.
using ResourceBytesFinder = std::span<const uint8_t> (*)(HINSTANCE module, LPCWSTR type, LPCWSTR name);
void SetResourceBytesFinder(ResourceBytesFinder finder);

// Writes what a DC shows (its visible part) or a bitmap as a PNG file.
bool WritePng(HDC hdc, const std::string& path);
bool WritePng(HBITMAP bitmap, const std::string& path);

// The PDF the printer writes when the document names no output; by default
// "<device root>/My Documents/Printout.pdf", which each document takes under
// a new name ("Printout 2.pdf", "Printout 3.pdf", ...) rather than
// overwriting an earlier one. Empty restores the default.
void SetPrinterOutputPath(const std::string& path);
std::string PrinterOutputPath();
// Where a printer DC's last ended document was written: a device path
// ("\My Documents\Printout 2.pdf") inside the device, else the host path;
// empty while a document is open or when none was kept.
std::u16string PrintedDocumentPath(HDC hdc);

}  // namespace gdi
