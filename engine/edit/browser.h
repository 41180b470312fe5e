// The web browser the task functions start: found through the registry's
// association of ".html".
#pragma once
#include <optional>

#include "platform/base/types.h"

// The program the system opens web pages with: the command of the class that
// ".html" names (HKEY_CLASSES_ROOT), into out (capacity units, terminated;
// empty when a key or value is missing), cut right after its first ".exe"
// (".exe", ".EXE", ".Exe" tried in that order). Returns the position of that
// ".exe", nothing when there is none.
std::optional<int> FindAssociatedApp(WCHAR* out, int capacity);
