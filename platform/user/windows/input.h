// The hardware's keys as the input routing keeps them.
#pragma once

namespace user::detail {

// Forgets the keys the hardware holds down (tests).
void ResetAsyncKeys();

}  // namespace user::detail
