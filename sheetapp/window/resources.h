// The program's resources (sheetapp/res/lumo.rc): its module, and its texts
// by string id.
#pragma once
#include <string>

#include "platform/user/user.h"

HINSTANCE lumoResourceModule();
std::u16string LoadAppString(UINT id);
