// The process framebuffer: the handheld's 240 x 320 portrait screen. Windows
// draw straight into it through their device contexts; the display back ends
// show it or save it.
#pragma once
#include <cstdint>
#include <string>

#include "platform/base/types.h"

typedef struct _cairo_surface cairo_surface_t;

namespace screen {

constexpr int kWidth = 240;
constexpr int kHeight = 320;

// Pixels as 0x00RRGGBB words, row after row (kWidth per row). The same layout
// as a cairo RGB24 image surface, so drawing code can wrap it.
uint32_t* Pixels();
// The same pixels as a cairo RGB24 image surface, for device contexts.
cairo_surface_t* Surface();
// Around direct pixel access: cairo's pending drawing lands first, and cairo
// learns about the pixels changed behind its back afterwards.
void BeginDirect();
void EndDirect();
COLORREF Pixel(int x, int y);  // as RGB(); 0 outside the screen
void Clear(COLORREF color);
// Bumped whenever a device context over the screen is released, so a back end
// can tell when to present it again.
uint64_t Generation();
void MarkChanged();
// Writes the screen as a PNG file; false with nothing written on failure.
bool SavePng(const std::string& path);

}  // namespace screen
