// Registers the standard classes when the program starts. Linking the
// library pulls this file in (see CMakeLists.txt: the anchor symbol below is
// named as undefined for everything that links the library), so a program
// that only builds dialogs from templates still finds its controls.
#include "platform/controls/commctrl.h"
#include "platform/controls/standard.h"

namespace controls {

bool RegisterStandardClasses() {
    bool ok = RegisterButtonClass();
    ok = RegisterStaticClass() && ok;
    ok = RegisterEditClass() && ok;
    ok = RegisterToolbarClass() && ok;
    ok = RegisterCommandBandsClass() && ok;
    ok = RegisterUpDownClass() && ok;
    return ok;
}

}  // namespace controls

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    return init && init->dwSize == sizeof *init && controls::RegisterStandardClasses();
}

void InitCommonControls() { controls::RegisterStandardClasses(); }

extern "C" {
// Named undefined in every link with the library, so this file is always in.
int suite_controls_anchor = 0;
}

namespace {
[[maybe_unused]] const bool g_registered = controls::RegisterStandardClasses();
}  // namespace
