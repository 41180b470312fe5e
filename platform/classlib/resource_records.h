// The records the resource compiler writes for the library: a toolbar's
// buttons (TOOLBAR) and the strings a dialog's list and combo boxes start
// with (DLGINIT). Both are read with their lengths checked against the bytes.
#pragma once
#include <string>
#include <vector>

#include "platform/kernel/resource.h"

struct ToolbarResource {
    int width = 0;
    int height = 0;
    std::vector<UINT> ids;  // 0: a separator
};
// False when the module has no such toolbar or its record is malformed.
bool LoadToolbarResource(HINSTANCE module, UINT id, ToolbarResource* out);

struct DialogInitItem {
    int controlId;
    std::u16string text;
};
// The items in order; empty when the dialog has none (or the record is malformed).
std::vector<DialogInitItem> LoadDialogInit(HINSTANCE module, UINT dialogId);
