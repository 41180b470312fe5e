// Activation as the rest of the room asks for it.
#pragma once
#include "platform/user/tree/tree.h"

namespace user::detail {

// A tap on a window of another top-level window activates that one, unless
// it never takes the activation (a drop-down).
void ActivateOnClick(HWND hwnd);

}  // namespace user::detail
