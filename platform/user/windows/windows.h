// Windows come and go, show, move and take the focus; the pen and the keys
// reach them. Each change to the tree is told to the window, painted where
// the screen changed, and, for a top-level window, published to the device
// and shown on the taskbar. Taking a message from the queue stands here too:
// a tap activates the window it lands on as the program takes it.
//
// The room's face: each part declares its own calls. The room does not
// paint (platform/user/painting) nor keep the menus or the dialogs.
#pragma once
#include "platform/user/remote/device_windows.h"
#include "platform/user/windows/create.h"
#include "platform/user/windows/focus.h"
#include "platform/user/windows/input.h"
#include "platform/user/windows/loop.h"
#include "platform/user/windows/place.h"
#include "platform/user/windows/reset.h"
#include "platform/user/windows/screen_size.h"
#include "platform/user/windows/wheel.h"
