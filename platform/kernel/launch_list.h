// The device's launch list: at power-on (here, the end of the emulated soft
// reset) the programs named by HKEY_LOCAL_MACHINE "Init" "Launch<n>" are
// started through the launcher, in the order of n.
#pragma once
#include <string>
#include <vector>

#include "platform/base/types.h"

namespace device {

constexpr char16_t kInitKey[] = u"Init";
constexpr char16_t kLaunchPrefix[] = u"Launch";

// One entry of the list, as found.
struct LaunchEntry {
    unsigned number = 0;     // n of "Launch<n>"
    std::u16string program;  // the value's text
};

// The entries in number order: values named "Launch" and 1 to 9 decimal
// digits whose value is a text (REG_SZ or REG_EXPAND_SZ) of at most 1040
// bytes; other values are not entries.
std::vector<LaunchEntry> ReadLaunchList();

// One start of an entry.
struct LaunchStart {
    LaunchEntry entry;
    bool started = false;
    DWORD error = 0;  // why it did not start
};

// Starts every entry in number order with CreateProcessW; a failing start
// does not hold up the others.
std::vector<LaunchStart> StartLaunchList();

}  // namespace device
