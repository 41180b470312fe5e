// Hands the stores' modules and classes to the kernel's tables when the
// program starts (see CMakeLists.txt: the anchor below is named as undefined
// for everything that links the library).
#include "platform/stores/register.h"

extern "C" {
int suite_stores_anchor = 0;
}

namespace {

[[maybe_unused]] const bool g_registered = [] {
    stores::RegisterModules();
    return true;
}();

}  // namespace
