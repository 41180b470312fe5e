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

namespace user::detail {

// Without the lock.
void ActivateOnClick(HWND hwnd);
// Shows the window and makes it the foreground window: what another process
// asks of it with "come forward".
LRESULT ComeForward(HWND hwnd);
// Forgets the keys the hardware holds down (tests).
void ResetAsyncKeys();
}  // namespace user::detail
