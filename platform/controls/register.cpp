// Registers the standard classes when the program starts. Linking the
// library pulls this file in (see CMakeLists.txt: the anchor symbol below is
// named as undefined for everything that links the library), so a program
// that only builds dialogs from templates still finds its controls.
#include "platform/controls/standard.h"

namespace controls {

bool RegisterStandardClasses() {
    bool ok = RegisterButtonClass();
    ok = RegisterStaticClass() && ok;
    ok = RegisterEditClass() && ok;
    return ok;
}

}  // namespace controls

extern "C" {
// Named undefined in every link with the library, so this file is always in.
int suite_controls_anchor = 0;
}

namespace {
[[maybe_unused]] const bool g_registered = controls::RegisterStandardClasses();
}  // namespace
