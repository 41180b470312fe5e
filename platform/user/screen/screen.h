// The process framebuffer: the handheld's 240 x 320 portrait screen, with the
// taskbar along its bottom and the input panel, while it is up, just above the
// bar. Windows draw straight into it through their device contexts; the
// display back ends show it or save it. This room knows no window: the window
// tree, the desktop and the painting of windows stand on it.
#pragma once
#include <cstdint>
#include <string>

#include "platform/base/types.h"
#include "platform/gdi/geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace user {

// The device's taskbar height and the input panel's height.
constexpr int kTaskbarHeight = 26;
constexpr int kInputPanelHeight = 80;

}  // namespace user

namespace screen {

constexpr int kWidth = 240;
constexpr int kHeight = 320;

// Where the taskbar and the input panel lie, and the work area the
// top-level windows are given: the screen above the taskbar.
constexpr RECT kTaskbar{0, kHeight - user::kTaskbarHeight, kWidth, kHeight};
constexpr RECT kInputPanel{0, kTaskbar.top - user::kInputPanelHeight, kWidth, kTaskbar.top};
constexpr RECT kWorkArea{0, 0, kWidth, kTaskbar.top};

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
