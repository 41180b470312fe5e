// Hands the reminder service to display::RunProgram when the program starts
// (CMakeLists.txt names the anchor below as undefined for everything that
// links the library, so this file is always in).
#include "platform/display/display.h"
#include "platform/reminders/service.h"

extern "C" {
int suite_reminders_anchor = 0;
}

namespace {

[[maybe_unused]] const bool g_handed = [] {
    display::SetDeviceService({&reminders::StartService, &reminders::StopService});
    return true;
}();

}  // namespace
