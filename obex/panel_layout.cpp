// The panel's layout. Its template places the picture, the log list (one
// line high, so the newest line is the one shown), the note under it and the
// two buttons for the handheld's screen. On a wider screen the picture (its
// bitmap centred on the bitmap's own background), the list and the note
// reach across the panel to the margins the template keeps, and the buttons
// stay together in the middle. When the panel is lower than the template
// (a landscape screen, or the input panel up, where the main window ends at
// its top), the buttons, the list and its note rise to stay inside it; when
// the list would reach into the picture, the picture gives up its lower part.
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

RECT Shifted(RECT r, int dy, int dx = 0) {
    r.top += dy;
    r.bottom += dy;
    r.left += dx;
    r.right += dx;
    return r;
}

// Reaching across the panel: the right edge keeps the template's margin.
// `grown` is how much wider than the template the panel is (less than 0 when narrower).
RECT Across(RECT r, int grown) {
    r.right += grown;
    return r;
}

}  // namespace

void RecordPanelLayout(HWND panel) {
    PanelLayout& t = TheApp().layout;
    RECT client{};
    GetClientRect(panel, &client);
    t.width = int(client.right);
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
    // What the panel's width differs from the template's: more on a wider
    // screen, a few pixels less on the handheld's, which the template's
    // dialog units overfill.
    const int grown = int(client.right) - t.width;
    const int buttonsBottom = std::max(t.send.bottom, t.disconnect.bottom);
    const int rise = std::min(0, int(client.bottom) - kBottomMargin - buttonsBottom);
    Move(GetDlgItem(panel, IDC_SEND), Shifted(t.send, rise, grown / 2));
    Move(GetDlgItem(panel, IDC_DISCONNECT), Shifted(t.disconnect, rise, grown / 2));

    HWND list = GetDlgItem(panel, IDC_LOG);
    if (!list) return;
    // The list and the note under it rise together.
    HWND note = GetDlgItem(panel, IDC_INBOX_NOTE);
    const int height = int((note ? t.note.bottom : t.list.bottom) - t.list.top);
    const int room = int(std::min(t.send.top, t.disconnect.top)) + rise - kGap;
    const int top = std::min(int(t.list.top), room - height);
    Move(list, Shifted(Across(t.list, grown), top - int(t.list.top)));
    if (note) Move(note, Shifted(Across(t.note, grown), top - int(t.list.top)));
    // The newest line stays in view, as when it was logged.
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    if (count > 0) SendMessageW(list, LB_SETTOPINDEX, WPARAM(count - 1), 0);
    if (HWND picture = Picture(panel)) {
        // The picture reaches the panel's right edge, whatever its template's margin.
        RECT shown = t.picture;
        shown.right = client.right;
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
