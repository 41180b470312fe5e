// What the window manager's parts above the queue share, beside the tree's
// state (platform/user/tree/state.h) and the queues' (queue/queues.h).
#pragma once
#include "platform/user/queue/queues.h"
#include "platform/user/screen/screen.h"
#include "platform/user/shell/buttons.h"
#include "platform/user/shell/desktop.h"
#include "platform/user/shell/panel.h"
#include "platform/user/tree/state.h"
#include "platform/user/user.h"
#include "platform/user/windows/focus.h"
#include "platform/user/windows/frame_parts.h"
