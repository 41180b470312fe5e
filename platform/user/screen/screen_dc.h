// Device contexts straight over the screen, for the painting of windows and
// of the desktop under them.
#pragma once
#include <vector>

#include "platform/gdi/gdi.h"

namespace screen {

// A DC over the framebuffer whose point (0, 0) is the screen pixel `origin`
// and which draws only inside `clip` (screen pixels).
HDC ClippedDC(POINT origin, const std::vector<RECT>& clip);

}  // namespace screen
