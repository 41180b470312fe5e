// A second process for the clipboard tests: "copy TEXT" puts TEXT in an edit
// control and copies it; "paste" pastes into an empty edit and prints what
// arrived. Both go through the device's clipboard in the device folder.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/text.h"
#include "platform/kernel/device.h"
#include "platform/user/control_defs.h"
#include "platform/user/user.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    device::SetRoot(argv[1]);
    bool copy = std::strcmp(argv[2], "copy") == 0;
    std::u16string text = copy && argc > 3 ? Utf8ToUtf16(argv[3]) : u"";
    HWND edit = CreateWindowExW(0, u"EDIT", text.c_str(), ES_AUTOHSCROLL | WS_VISIBLE, 0, 0, 200, 20, nullptr, nullptr,
                                nullptr, nullptr);
    if (!edit) return 3;
    if (copy) {
        SendMessageW(edit, EM_SETSEL, 0, -1);
        SendMessageW(edit, WM_COPY, 0, 0);
    } else {
        SendMessageW(edit, WM_PASTE, 0, 0);
        WCHAR buf[256];
        GetWindowTextW(edit, buf, 256);
        std::printf("%s\n", Utf16ToUtf8(buf).c_str());
    }
    DestroyWindow(edit);
    return 0;
}
