// The input panel: one for the device, shared by its processes. It sits above
// the taskbar; showing or hiding it tells every top-level window of the device
// with WM_SETTINGCHANGE (SPI_SETSIPINFO, section text "SipInfo").
#pragma once
#include "platform/user/tree/tree.h"

constexpr DWORD SIPF_OFF = 0x0, SIPF_ON = 0x1, SIPF_DOCKED = 0x2, SIPF_LOCKED = 0x4;

struct SIPINFO {
    DWORD cbSize;
    DWORD fdwFlags;
    RECT rcVisibleDesktop;  // the work area left above the panel
    RECT rcSipRect;         // the panel
    DWORD dwImDataSize;
    void* pvImData;
};

BOOL SipShowIM(DWORD flags);
BOOL SipGetInfo(SIPINFO* info);
BOOL SipSetInfo(SIPINFO* info);
// Windows that are not top-level can ask for the change notice too.
BOOL SipRegisterNotification(HWND hwnd);
