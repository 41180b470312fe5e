// The panel's layout. Its template places the picture, the log list (one
// line high, so the newest line is the one shown), the note under it and the
// two buttons for the whole screen; when the input panel comes up the main
// window ends at its top, and the buttons, the list and its note rise to stay
// above it. When the list would reach into the picture, the picture gives up
// its lower part.
#include "obex/panel_layout.h"

#include <algorithm>

#include "obex/beamery_ids.h"
#include "obex/shared.h"
#include "platform/user/control_defs.h"
#include "platform/user/sip.h"

namespace beamery {

namespace {

constexpr int kBottomMargin = 2;  // pixels kept under the buttons
constexpr int kGap = 4;           // pixels between the list and what borders it

// The panel's picture: the one child that is neither the list, its note nor a button.
HWND Picture(HWND panel) {
    for (HWND child = GetWindow(panel, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(child);
        if (id != IDC_LOG && id != IDC_INBOX_NOTE && id != IDC_SEND && id != IDC_DISCONNECT) return child;
    }
    return nullptr;
}

RECT PlaceIn(HWND panel, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void Move(HWND child, const RECT& r) {
    if (child) MoveWindow(child, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

RECT Shifted(RECT r, int dy) {
    r.top += dy;
    r.bottom += dy;
    return r;
}

}  // namespace

void RecordPanelLayout(HWND panel) {
    PanelLayout& t = TheApp().layout;
    HWND picture = Picture(panel);
    if (picture) t.picture = PlaceIn(panel, picture);
    t.list = PlaceIn(panel, GetDlgItem(panel, IDC_LOG));
    if (HWND note = GetDlgItem(panel, IDC_INBOX_NOTE)) t.note = PlaceIn(panel, note);
    t.send = PlaceIn(panel, GetDlgItem(panel, IDC_SEND));
    t.disconnect = PlaceIn(panel, GetDlgItem(panel, IDC_DISCONNECT));
}

void FitPanel(HWND panel) {
    const PanelLayout& t = TheApp().layout;
    RECT client{};
    GetClientRect(panel, &client);
    const int buttonsBottom = std::max(t.send.bottom, t.disconnect.bottom);
    const int rise = std::min(0, int(client.bottom) - kBottomMargin - buttonsBottom);
    Move(GetDlgItem(panel, IDC_SEND), Shifted(t.send, rise));
    Move(GetDlgItem(panel, IDC_DISCONNECT), Shifted(t.disconnect, rise));

    HWND list = GetDlgItem(panel, IDC_LOG);
    if (!list) return;
    // The list and the note under it rise together.
    HWND note = GetDlgItem(panel, IDC_INBOX_NOTE);
    const int height = int((note ? t.note.bottom : t.list.bottom) - t.list.top);
    const int room = int(std::min(t.send.top, t.disconnect.top)) + rise - kGap;
    const int top = std::min(int(t.list.top), room - height);
    Move(list, Shifted(t.list, top - int(t.list.top)));
    if (note) Move(note, Shifted(t.note, top - int(t.list.top)));
    // The newest line stays in view, as when it was logged.
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    if (count > 0) SendMessageW(list, LB_SETTOPINDEX, WPARAM(count - 1), 0);
    if (HWND picture = Picture(panel)) {
        RECT shown = t.picture;
        shown.bottom = std::max(shown.top, std::min(shown.bottom, LONG(top - kGap)));
        Move(picture, shown);
    }
}

void FitToInputPanel(HWND window) {
    SIPINFO info{};
    info.cbSize = sizeof info;
    if (!SipGetInfo(&info)) return;
    RECT r{};
    GetWindowRect(window, &r);
    const int height = int(info.rcVisibleDesktop.bottom - r.top);
    if (height > 0 && height != r.bottom - r.top)
        SetWindowPos(window, nullptr, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace beamery
