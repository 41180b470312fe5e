// What Beamery's files share: the program-wide state and the steps one file
// hands another.
#pragma once
#include <functional>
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

enum class SendOutcome {
    kSent,
    kNotOpened,   // the local file: nothing was sent
    kNotStarted,  // the header collection or Put failed: nothing was sent
    kAborted,     // a read or write failed: the object was aborted
    kNotStored,   // the peer did not confirm the whole object
};

// Pushes the file at `path` to the device as one object named after it, in
// 5000-byte pieces, handing `log` a percentage line after each.
SendOutcome SendLocalFile(IObexDevice* device, const std::u16string& path,
                          const std::function<void(const std::u16string&)>& log);

// Where the panel's template put its controls, in the panel's pixels.
struct PanelLayout {
    RECT picture{}, list{}, send{}, disconnect{};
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

// Records where the panel's template put its controls (once it is made).
void RecordPanelLayout(HWND panel);
// Places the panel's controls for its present size: the buttons above its
// bottom, the log list in whole lines between the picture and them.
void FitPanel(HWND panel);
// Makes a top-level window end where the input panel begins (or the work area).
void FitToInputPanel(HWND window);

// Registers and starts the push server service and the inbox watch (once per
// process), then runs the discovery dialog; the bound device, or null.
IObexDevice* SelectDevice(HWND owner);

// Deregisters the server service and stops the inbox watch (at exit).
void StopServerAndWatch();
// Starts them when not yet running.
void StartServerAndWatch();

// Sends a chosen file to the bound device; S_OK after a transfer, a box
// with the path and a negative result when it failed.
HRESULT PutLocalFile(HWND window);

}  // namespace beamery
