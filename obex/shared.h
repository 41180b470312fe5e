// What Beamery's parts share: the program-wide state, the messages they post
// to the panel, and the log line they write in it.
#pragma once
#include <string>

#include "obex/beamery.h"
#include "platform/obex/interfaces.h"
#include "platform/user/user.h"

namespace beamery {

// Messages of the panel: an inbox line from the watching thread (wParam the
// kind, lParam the objects counted), and a device event from the sink to the dialog.
constexpr UINT kMsgInboxLine = WM_USER + 2;
constexpr UINT kMsgDeviceEvent = WM_USER + 1001;
enum InboxLine : WPARAM { kInboxReceived, kInboxEnded };

// Where the panel's template put its controls, in the panel's pixels, and
// the template's own width.
struct PanelLayout {
    RECT picture{}, list{}, note{}, send{}, disconnect{};
    int width = 0;
};

struct App {
    HINSTANCE instance = nullptr;
    HWND main = nullptr;
    HWND panel = nullptr;
    HWND commandBar = nullptr;
    HWND current = nullptr;  // owner of the connect sequence's boxes
    IObex* obex = nullptr;
    IObexDevice* device = nullptr;
    bool connected = false;
    std::u16string requestDir = u"\\";
    std::u16string storageDir = u"\\";
    bool rotated = false;
    PanelLayout layout;
};

App& TheApp();

// Appends a line to the window's list box and scrolls it into view.
void LogLine(HWND window, int listId, const std::u16string& line);

}  // namespace beamery
