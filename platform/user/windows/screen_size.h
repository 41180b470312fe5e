// The screen takes another size (the desktop window was resized, or
// --screen asked for one): the windows follow it as on a device whose screen
// turns or whose resolution differs.
#pragma once
#include "platform/user/queue/messages.h"
#include "platform/user/shell/shell.h"

namespace user {

// Gives the screen a new size (screen::Fitted) and lays the windows out to
// it: a top-level window that spanned the old screen's width or height, or
// reached its work area's or input panel's edge, is stretched to the new
// one's; any other keeps its size and its place relative to the middle of
// the work area (a centred dialog stays centred), within the work area.
// Then every top-level window of this process hears WM_DISPLAYCHANGE and
// WM_SETTINGCHANGE (SETTINGCHANGE_RESET), and the whole screen is drawn
// again. False when the size stays as it was.
bool ChangeScreenSize(int width, int height);

}  // namespace user
