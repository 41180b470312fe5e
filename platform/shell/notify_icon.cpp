// Shell_NotifyIcon: the program's record turned into the taskbar's icon
// (platform/user/tray.h), which shows it on every taskbar of the device.
#include "platform/shell/notify_icon.h"

#include <algorithm>

#include "platform/gdi/surface.h"
#include "platform/user/tray.h"

namespace {

// The fields the record's flags name, over what the icon had.
void TakeFields(const NOTIFYICONDATAW& data, user::tray::Icon* icon) {
    if (data.uFlags & NIF_MESSAGE) icon->callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_TIP) {
        const WCHAR* tip = data.szTip;
        icon->tip.assign(tip, std::find(tip, tip + user::tray::kMaxTip, u'\0'));
    }
    if (data.uFlags & NIF_ICON) {
        icon->pixels.clear();
        // A handle that is no icon leaves the place empty.
        gdi::IconPixels(data.hIcon, user::tray::kIconSize, user::tray::kIconSize, &icon->pixels);
    }
}

}  // namespace

BOOL Shell_NotifyIcon(DWORD message, NOTIFYICONDATAW* data) {
    if (!data) return FALSE;
    user::tray::Icon icon;
    switch (message) {
        case NIM_ADD:
            icon.hwnd = data->hWnd;
            icon.id = data->uID;
            TakeFields(*data, &icon);
            return user::tray::Add(icon) ? TRUE : FALSE;
        case NIM_MODIFY:
            if (!user::tray::Find(data->hWnd, data->uID, &icon)) return FALSE;
            TakeFields(*data, &icon);
            return user::tray::Replace(icon) ? TRUE : FALSE;
        case NIM_DELETE: return user::tray::Remove(data->hWnd, data->uID) ? TRUE : FALSE;
        default: return FALSE;
    }
}
