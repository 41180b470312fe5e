// The module the class library loads its programs' resources from (strings,
// dialogs, menus). The application sets it at start; until then it is null
// and loads find nothing.
#pragma once
#include "platform/kernel/resource.h"

HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
