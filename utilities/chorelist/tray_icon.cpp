#include "platform/shell/shell.h"
#include "utilities/chorelist/switcher.h"
#include "utilities/chorelist/switcher_ids.h"

namespace chorelist {
namespace {

// One builder for both records: add and delete differ only in the message.
NOTIFYICONDATAW Record(HWND dialog, HICON icon, UINT flags) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = dialog;
    data.uID = kTrayIconId;
    data.uFlags = flags;
    data.uCallbackMessage = kMsgTrayIcon;
    data.hIcon = icon;
    return data;  // an empty tip
}

}  // namespace

bool AddTrayIcon(HWND dialog, HINSTANCE instance, UINT flags) {
    HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_SWITCHER));
    NOTIFYICONDATAW data = Record(dialog, icon, flags);
    const bool added = Shell_NotifyIconW(NIM_ADD, &data);
    if (icon) DestroyIcon(icon);  // the area keeps its own copy
    return added;
}

bool DeleteTrayIcon(HWND dialog) {
    NOTIFYICONDATAW data = Record(dialog, nullptr, 0);
    return Shell_NotifyIconW(NIM_DELETE, &data);
}

}  // namespace chorelist
