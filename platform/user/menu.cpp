// Menus: bars and pop-ups, their items, and the pop-up window that tracks
// the pen and the keys.
#include "platform/user/menu_internal.h"

namespace user::detail {

LRESULT DefWindowProcMenu(HWND, UINT, WPARAM, LPARAM, bool* handled) {
    *handled = false;
    return 0;
}

}  // namespace user::detail
