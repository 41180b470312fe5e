/*
 * Loads the program's texts by string id from its resource module.
 */
#include "sheetapp/window/resources.h"

#include "platform/kernel/resource.h"

std::u16string LoadAppString(UINT id) { return LoadStringText(lumoResourceModule(), id); }
