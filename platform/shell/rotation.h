// Whether the screen is used in landscape orientation: HKEY_CURRENT_USER
// "ControlPanel", "IsRotate" (REG_DWORD, nonzero for landscape). Programs
// choose their portrait or landscape dialogs by it.
#pragma once
#include "platform/base/types.h"

// The value, or 1 while this program's screen is wider than high; a missing
// key is created and a missing or unreadable value written as 0. 0 whenever
// it still cannot be read and the screen stands upright.
DWORD ReadIsRotate();
