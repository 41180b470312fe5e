// The help viewer, started on the program's help file.
#pragma once
#include "platform/base/types.h"

// Starts the help viewer on "lumo.htm", at "#topic" when one is given.
// Returns whether the viewer started; when it cannot, says that there is no
// help on this device.
bool ShowHelp(const WCHAR* topic);
