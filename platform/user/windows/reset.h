// Tests start from nothing.
#pragma once

namespace user {

// Clears every window, timer, focus and queue of this process, and every
// class not registered with CS_GLOBALCLASS (the controls' classes stay):
// tests start from nothing.
void ResetForTests();

}  // namespace user
