// A modeless property sheet of one empty page, for harnesses that need one
// of every control on the screen (the cross-process peer, the message fuzzer).
#pragma once
#include "platform/controls/propsheet.h"

namespace controls_test {

inline HWND OpenEmptyPropertySheet(HWND parent) {
    static const DialogTemplate page{{nullptr, 1}, WS_CHILD, 0, 0, 0, 100,   60,      u"", {nullptr, 0}, nullptr, 0,
                                     u"",          0,        0, 0, 0, false, nullptr, 0};
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof psp;
    psp.dwFlags = PSP_DLGINDIRECT;
    psp.pResource = &page;
    psp.pfnDlgProc = [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return FALSE; };
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
    header.hwndParent = parent;
    header.pszCaption = u"Sheet";
    header.nPages = 1;
    header.ppsp = &psp;
    return reinterpret_cast<HWND>(PropertySheetW(&header));
}

}  // namespace controls_test
