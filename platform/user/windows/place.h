// What another process may ask of our windows.
#pragma once
#include "platform/user/tree/tree.h"

namespace user::detail {

// Shows the window and makes it the foreground window: "come forward".
LRESULT ComeForward(HWND hwnd);

}  // namespace user::detail
