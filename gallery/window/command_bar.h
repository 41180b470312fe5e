// The buttons of a TOOLBAR resource put on a command bar, narrow enough that
// a menu, the buttons and the close button fit the 240-pixel screen.
#pragma once
#include "platform/classlib/bars.h"

bool AddToolbarButtons(CCeCommandBar& bar, UINT toolbarId);
