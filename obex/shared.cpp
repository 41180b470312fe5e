#include "obex/shared.h"

#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"

namespace beamery {

App& TheApp() {
    static App app;
    return app;
}

void LogLine(HWND window, int listId, const std::u16string& line) {
    // The main window has no list of its own: its lines go to the panel's.
    if (!GetDlgItem(window, listId) && TheApp().panel) window = TheApp().panel;
    const LRESULT item = SendDlgItemMessageW(window, listId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    if (item >= 0) SendDlgItemMessageW(window, listId, LB_SETTOPINDEX, WPARAM(item), 0);
}

}  // namespace beamery
