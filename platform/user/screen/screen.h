// The process framebuffer: the handheld's screen, 240 x 320 portrait unless
// the desktop window (or --screen) gives it another size, with the taskbar
// along its bottom and the input panel, while it is up, just above the bar.
// Windows draw straight into it through their device contexts; the display
// back ends show it or save it. This room knows no window: the window tree,
// the desktop and the painting of windows stand on it, and a change of size
// is told to the windows by the windows room (user::ChangeScreenSize).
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

// The handheld's own screen, and the sizes a screen may take: at least
// 240 x 320 turned either way, at most kMaxSide a side.
constexpr int kDefaultWidth = 240;
constexpr int kDefaultHeight = 320;
constexpr int kMinShortSide = 240;
constexpr int kMinLongSide = 320;
constexpr int kMaxSide = 4096;

int Width();
int Height();
inline RECT Bounds() { return RECT{0, 0, Width(), Height()}; }
// Where the taskbar and the input panel lie, and the work area the
// top-level windows are given: the screen above the taskbar.
inline RECT Taskbar() { return RECT{0, Height() - user::kTaskbarHeight, Width(), Height()}; }
inline RECT InputPanel() {
    return RECT{0, Height() - user::kTaskbarHeight - user::kInputPanelHeight, Width(), Height() - user::kTaskbarHeight};
}
inline RECT WorkArea() { return RECT{0, 0, Width(), Height() - user::kTaskbarHeight}; }
inline bool Landscape() { return Width() > Height(); }

// The nearest size a screen may take to the one wanted.
SIZE Fitted(int width, int height);
// Gives the screen a new size (Fitted first): what both sizes share keeps
// its pixels, the rest is white. False when the size stays as it was. The
// windows room tells the windows (user::ChangeScreenSize); only it and the
// screen's own tests call this.
bool Resize(int width, int height);

// Pixels as 0x00RRGGBB words, row after row (Width() per row). The same
// layout as a cairo RGB24 image surface, so drawing code can wrap it. Valid
// until the next Resize.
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
