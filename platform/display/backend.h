// A desktop back end: shows the framebuffer and turns desktop input into pen,
// key and button input.
#pragma once
#include <memory>
#include <string>

#include "platform/gdi/surface.h"

namespace display {

class Backend {
public:
    virtual ~Backend() = default;
    // Presents the screen when it changed, waits briefly for desktop events
    // (only when mayWait) and injects them. True when it injected something;
    // *closeRequested is set when the desktop window was closed.
    virtual bool Poll(bool* closeRequested, bool mayWait = true) = 0;
};

// How the desktop shows the window: its title, asked now and then (it
// follows the document), and its icon (none when empty).
struct DesktopLook {
    std::string (*title)() = nullptr;
    gdi::Image icon;
};

// The SDL2 window, scale x the screen's size; null with a reason on failure.
std::unique_ptr<Backend> OpenSdlBackend(int scale, const DesktopLook& look, std::string* error);
inline std::unique_ptr<Backend> OpenSdlBackend(int scale, std::string* error) {
    return OpenSdlBackend(scale, DesktopLook{}, error);
}

}  // namespace display
