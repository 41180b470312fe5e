// What the common controls share beyond control.h: sending WM_NOTIFY, the
// generic notification codes, and small drawing pieces.
#pragma once
#include "platform/user/control_defs.h"
#include "platform/user/user.h"

constexpr UINT NM_FIRST = 0;
constexpr UINT NM_OUTOFMEMORY = NM_FIRST - 1, NM_CLICK = NM_FIRST - 2, NM_DBLCLK = NM_FIRST - 3,
               NM_RETURN = NM_FIRST - 4, NM_RCLICK = NM_FIRST - 5, NM_RDBLCLK = NM_FIRST - 6,
               NM_SETFOCUS = NM_FIRST - 7, NM_KILLFOCUS = NM_FIRST - 8;

namespace controls {

// Fills the header (sender, its control id, code) and sends WM_NOTIFY to
// `to`; the receiver's answer, 0 when there is none to send to.
LRESULT SendNotify(HWND from, HWND to, UINT code, NMHDR* header);
// The same to the control's parent.
inline LRESULT NotifyParentOf(HWND from, UINT code, NMHDR* header) {
    return SendNotify(from, GetParent(from), code, header);
}

enum class Arrow { Left, Right, Up, Down };
// A filled triangle pointing `way`, centred in r, in `colour`.
void DrawArrow(HDC dc, const RECT& r, Arrow way, COLORREF colour);

}  // namespace controls
