// Registers the common control classes when the program starts, as
// register.cpp does for the standard ones (see CMakeLists.txt: the anchor
// below is named as undefined for everything that links the library).
#include "platform/controls/common_controls.h"

namespace controls {

bool RegisterCommonControlClasses() {
    bool ok = RegisterListViewClass();
    ok = RegisterDatePickerClass() && ok;
    ok = RegisterMonthCalClass() && ok;
    ok = RegisterTabClass() && ok;
    ok = RegisterTrackbarClass() && ok;
    ok = RegisterProgressClass() && ok;
    return ok;
}

}  // namespace controls

extern "C" {
// Named undefined in every link with the library, so this file is always in.
int suite_common_controls_anchor = 0;
}

namespace {
[[maybe_unused]] const bool g_registered = controls::RegisterCommonControlClasses();
}  // namespace
