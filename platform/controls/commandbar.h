// Between the command bar calls and the toolbar window that carries them out.
#pragma once
#include "platform/controls/commctrl.h"

namespace controls {

// The creation parameter that makes a toolbar a command bar.
inline const int kCommandBarMark = 0;
// The command bar's height (a menu bar's, as the caption's).
inline int CommandBarHeight() { return GetSystemMetrics(SM_CYMENU); }

// Private messages of the toolbar window.
constexpr UINT kMsgInsertMenu = WM_USER + 0x380;  // wParam position, lParam HMENU (taken over)
constexpr UINT kMsgGetMenu = WM_USER + 0x381;
constexpr UINT kMsgAddTooltips = WM_USER + 0x382;     // wParam count, lParam const LPCWSTR*
constexpr UINT kMsgAddAdornments = WM_USER + 0x383;   // wParam CMDBAR_ flags
constexpr UINT kMsgAdornmentsOnly = WM_USER + 0x384;  // a bar that shows only its adornments
constexpr UINT kMsgRestoreInfo = WM_USER + 0x385;     // to the bands: wParam band, lParam COMMANDBANDSRESTOREINFO*
constexpr DWORD kAdornClose = 0x80000000;

}  // namespace controls
