// The device shell's hardware buttons, when no window holds them as hot keys.
#pragma once

namespace user::detail {

// The program of action 1..10 (button n pressed: n; held: n + 5) is started;
// false when none is set or it could not start.
constexpr int kButtonCount = 5;
bool StartButtonAction(int action);

}  // namespace user::detail
