// The full-screen part of the view: whether the grid fills the window, the
// zoom it takes there (Options; kept in the registry) and where the command
// bands stood before it hid them. SetFullScreen (fullscreen.h) switches it; a
// room that only reads it or sets its options asks the view for it
// (FullScreenOf) and takes this header instead of view.h.
#pragma once
#include <cstdint>

#include "platform/user/user.h"

struct View;

struct FullScreenState {
    bool fullScreen = false;
    int32_t fullScreenZoomLimit = 1;
    int32_t fullScreenZoom = 90;
    RECT bandsRect{};  // the command bands' place before full screen hid them
};

FullScreenState& FullScreenOf(View& view);
const FullScreenState& FullScreenOf(const View& view);
