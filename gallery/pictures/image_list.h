// The pictures the gallery lists, and the filter its open dialogs offer.
#pragma once
#include "platform/classlib/cstring.h"

// One picture found on the device.
struct ImageEntry {
    CString name;    // the file's name, lower-cased
    CString folder;  // the folder's path with its trailing "\"
    DWORD attributes = 0;
    CString Path() const { return folder + name; }
};
