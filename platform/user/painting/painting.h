// Painting windows: device contexts over them, what is to be painted again,
// WM_PAINT's answer with the frame drawn first, and the default window
// procedure. The room's face: each part declares its own calls. The room
// does not keep menus nor dialogs (above it), nor the desktop's drawing
// (platform/user/shell).
#pragma once
#include "platform/user/painting/dc.h"
#include "platform/user/painting/defproc.h"
#include "platform/user/painting/paint.h"
#include "platform/user/painting/update.h"
