// The input panel's state: one for the device, kept in <root>/.system/sip,
// so every process sees it up or down.
#pragma once
#include "platform/user/tree/tree.h"

namespace user::detail {

bool PanelOn();
// False when the state could not be written.
bool StorePanel(bool on);
// The room top-level dialogs and message boxes keep to: the work area,
// ending where the input panel begins while it is up.
RECT RoomAboveInputPanel();

}  // namespace user::detail
