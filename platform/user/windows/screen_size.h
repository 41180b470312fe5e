// The screen takes another size (the desktop window was resized, or
// --screen asked for one): the windows follow it as on a device whose screen
// turns or whose resolution differs.
#pragma once
#include "platform/user/queue/messages.h"
#include "platform/user/shell/shell.h"

namespace user {

// Gives the screen a new size (screen::Fitted) and lays the windows out to
// it: a top-level window that reaches down to one of the old screen's lines
// (its bottom, the work area's, the input panel's top) reaches the same line
// of the new one (a frame from the top is stretched to it, a bar along it
// moved with it), and spans the new width where it spanned the old; any
// other keeps its size and its place relative to the middle of the work
// area, within it. A dialog keeps its size and is centred across and down
// where that side of the screen is not the handheld's, and stands where it
// stood on the handheld's where it is. Then every top-level window of this
// process hears WM_DISPLAYCHANGE and WM_SETTINGCHANGE (SETTINGCHANGE_RESET),
// and the whole screen is drawn again. False when the size stays as it was.
bool ChangeScreenSize(int width, int height);

// Where a dialog opened on a screen of another size would have stood on the
// handheld's: it goes there when the screen becomes the handheld's.
void KeepHandheldPlace(HWND dialog, POINT place);

}  // namespace user
