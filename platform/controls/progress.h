// msctls_progress32: a bar filled in blocks (PBS_SMOOTH: evenly) from its
// low end to the position, left to right or, with PBS_VERTICAL, bottom up.
#pragma once
#include "platform/user/user.h"

constexpr char16_t PROGRESS_CLASSW[] = u"msctls_progress32";

constexpr DWORD PBS_SMOOTH = 0x0001, PBS_VERTICAL = 0x0004;

constexpr UINT PBM_SETRANGE = WM_USER + 1, PBM_SETPOS = WM_USER + 2, PBM_DELTAPOS = WM_USER + 3,
               PBM_SETSTEP = WM_USER + 4, PBM_STEPIT = WM_USER + 5, PBM_SETRANGE32 = WM_USER + 6,
               PBM_GETRANGE = WM_USER + 7, PBM_GETPOS = WM_USER + 8, PBM_SETBARCOLOR = WM_USER + 9,
               PBM_SETBKCOLOR = 0x2001;

struct PBRANGE {
    int iLow;
    int iHigh;
};
using PPBRANGE = PBRANGE*;
