// The emulated soft reset of a device: its running programs end, a staged
// registry restore takes effect, and the device is left as at power-on (no
// program running, files and registry kept) and starts the launch list.
//
// The device's programs are the processes of this user running one of the
// bundle's binaries (see OpenProcess) that hold a file open under
// <root>/.system (the registry, the window publication): so only our own
// processes of this device are ever asked or ended, and never the process
// that resets.
#pragma once
#include <chrono>
#include <functional>
#include <vector>

#include "platform/base/types.h"
#include "platform/kernel/launch_list.h"

namespace device {

struct SoftResetOptions {
    // Asks the programs to close (the window layer posts WM_CLOSE to their
    // windows); may be empty, and then the grace time is not waited.
    std::function<void()> askToClose;
    // How long the programs have to close before they are ended.
    std::chrono::milliseconds grace{3000};
};

struct SoftResetReport {
    int programs = 0;                   // programs found running
    int ended = 0;                      // of those, ended after the grace time
    bool restored = false;              // a staged registry restore was applied
    std::vector<LaunchStart> launched;  // the launch list's starts, in order
};

// The running programs of this device (process ids), this process excluded.
std::vector<DWORD> DeviceProcesses();

// Closes the device's programs, then applies a staged restore whole (a
// failure keeps the registry as it was; see registry::ApplyStagedRestore),
// then starts the launch list as at power-on (after a failed restore too: the
// device comes up either way). Returns the restore's result.
LONG SoftReset(const SoftResetOptions& options, SoftResetReport* report = nullptr);

}  // namespace device
