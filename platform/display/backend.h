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
    // The screen's size while the window was last neither maximised nor
    // full, and whether it is maximised now: what the next start restores.
    virtual void Placement(int* width, int* height, bool* maximised) const = 0;
};

// How the desktop shows the window: its title, asked now and then (it
// follows the document), and its icon (none when empty).
struct DesktopLook {
    std::string (*title)() = nullptr;
    gdi::Image icon;
    bool maximised = false;  // opens maximised (the screen then takes the window's size)
};

// The SDL2 window, scale x the screen's size, placed on the screen; null with
// a reason on failure. A scale below 1 asks for FittingScale's; a fraction
// (1.5) is taken too. The screen's frame takes the scale (screen::SetScale):
// the window shows it pixel for pixel, its text drawn at the window's own
// resolution. The window can be resized and maximised: the screen then
// takes the window's size divided by the scale (user::ChangeScreenSize), at
// least 240 x 320 either way round.
std::unique_ptr<Backend> OpenSdlBackend(double scale, const DesktopLook& look, std::string* error);
inline std::unique_ptr<Backend> OpenSdlBackend(double scale, std::string* error) {
    return OpenSdlBackend(scale, DesktopLook{}, error);
}

// The largest whole scale at which the screen, framed by the desktop, fits a
// work area of that size: never below 1. The desktop's own whole scale
// (GDK_SCALE), where set, is taken as long as it fits.
int FittingScale(int workWidth, int workHeight, const char* desktopScale);

}  // namespace display
