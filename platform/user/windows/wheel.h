// The desktop's mouse wheel, turned into the scroll bars' line messages.
#pragma once
#include "platform/user/tree/tree.h"

namespace user {

// The desktop's mouse wheel turned `steps` notches (positive: down or right)
// with the pointer at (x, y): the window there that scrolls gets the scroll
// bar's line messages, three a notch.
void InjectWheel(int x, int y, int steps, bool horizontal);

}  // namespace user
