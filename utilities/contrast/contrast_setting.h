// The display contrast as Contrast keeps it: a slider position 0..63,
// remembered as HKEY_CURRENT_USER "ControlPanel" "Contrast" (REG_DWORD) and
// handed to the panel as its hardware value at every move.
#pragma once
#include <cstdint>

namespace contrast {

constexpr int kMinPosition = 0;
constexpr int kMaxPosition = 63;
// Where the slider starts when no position was stored yet.
constexpr int kDefaultPosition = 31;

constexpr char16_t kControlPanelKey[] = u"ControlPanel";
constexpr char16_t kContrastValue[] = u"Contrast";

// The panel's value for a slider position: the lower half counts down from 31
// to 0, the upper half is the position itself (32..63). Positions outside
// 0..63 are taken as the nearest end.
uint8_t HardwareValue(int position);

// The stored position, brought into 0..63. A missing or unreadable value is
// written as the default and the default returned.
int LoadPosition();

// One slider move: traces " pos=N", stores the position and hands its
// hardware value to the panel. False when the store or the kernel call failed
// (the other is still tried).
bool ApplyPosition(int position);

}  // namespace contrast
