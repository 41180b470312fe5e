// Windows, classes, message queues, painting, input, timers: the window
// manager the programs talk to. Every thread has its own message queue; the
// windows a thread creates belong to it and their procedures run on it.
//
// The face of the window manager: its rooms, lowest first, each declare
// their own calls (platform/user/tree, queue, remote, shell, windows,
// painting), and message boxes stand here. Menus (menu.h), dialogs
// (dialog.h), scroll bars (scroll.h) and the controls' words
// (control_defs.h) have faces of their own.
#pragma once
#include "platform/user/msgbox.h"
#include "platform/user/painting/painting.h"
#include "platform/user/queue/messages.h"
#include "platform/user/remote/device_windows.h"
#include "platform/user/shell/shell.h"
#include "platform/user/tree/tree.h"
#include "platform/user/windows/windows.h"
