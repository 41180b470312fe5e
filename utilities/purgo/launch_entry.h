// Purgo's own entry in the launch list, which it takes off once the queue
// is done.
#pragma once
#include "platform/base/types.h"

namespace purgo {

// The launch entry Purgo runs from, in HKEY_LOCAL_MACHINE "Init".
constexpr char16_t kOwnLaunchEntry[] = u"\\Windows\\purgo.exe";

// The last "Launch<n>" looked at for Purgo's own entry.
constexpr unsigned kLastLaunchNumber = 999;

// Deletes the first "Launch<n>" of HKEY_LOCAL_MACHINE "Init", n = 1 to
// kLastLaunchNumber, whose text is kOwnLaunchEntry. True when one was found.
bool RemoveOwnLaunchEntry();

}  // namespace purgo
