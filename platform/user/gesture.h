// Tap and hold: the pen pressed and held still is the handheld's way of
// asking for a context menu. SHRecognizeGesture, called when the pen goes
// down, follows it: pen lifted or moved away means an ordinary tap (the pen
// messages stay queued for the caller); held still long enough (a ring of
// dots grows around the pen meanwhile) means GN_CONTEXTMENU.
#pragma once
#include "platform/user/control_defs.h"
#include "platform/user/user.h"

constexpr DWORD SHRG_RETURNCMD = 0x00000001, SHRG_NOTIFYPARENT = 0x00000002, SHRG_LONGDELAY = 0x00000008,
                SHRG_NOANIMATION = 0x00000010;
constexpr DWORD GN_CONTEXTMENU = 1000;
// With SHRG_NOTIFYPARENT the parent of hwndClient hears WM_NOTIFY with an
// NMRGINFO.
constexpr UINT NM_RECOGNIZEGESTURE = UINT(0) - 16;

struct SHRGINFO {
    DWORD cbSize;
    HWND hwndClient;
    POINT ptDown;  // client points of hwndClient
    DWORD dwFlags;
};
using PSHRGINFO = SHRGINFO*;

struct NMRGINFO {
    NMHDR hdr;
    POINT ptAction;  // screen points
    DWORD dwItemSpec;
};

DWORD SHRecognizeGesture(SHRGINFO* info);

namespace user {

// How long the pen must stay still, and how far it may wander.
constexpr DWORD kHoldMs = 500;
constexpr DWORD kLongHoldMs = 1000;
constexpr int kHoldSlop = 5;

}  // namespace user
