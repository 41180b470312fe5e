// The common dialogs' windows, handed to the entry points of
// platform/user/commdlg.h by register.cpp, and what they share.
#pragma once
#include <string>
#include <vector>

#include "platform/user/commdlg.h"

namespace commdlg {

// Open (save false) and Save As: a browser of the device's folders.
BOOL FileDialog(LPOPENFILENAMEW ofn, bool save);
// Page Setup, which is also the handheld's print dialog; `show` false fills
// the printer's defaults without a window.
BOOL PageSetupDialog(LPPAGESETUPDLGW psd, bool show);
BOOL PrintDialog(LPPRINTDLGW pd, bool show);

// The dialogs' resources.
HINSTANCE Resources();
std::u16string LoadText(UINT id);
// A message box over `owner` with text `id`, its %s replaced by `arg`.
int Tell(HWND owner, UINT id, const std::u16string& arg, UINT type);
// A pop-up menu of `items` under `button`; the chosen index, or -1.
int PickFromMenu(HWND button, const std::vector<std::u16string>& items, int checked);
// Gives `control` the focus once the dialog is shown and active (a modal
// dialog is activated after WM_INITDIALOG, which would move it to the first
// control); its text is selected.
void FocusWhenShown(HWND dialog, HWND control);
// Places the dialog over the work area that the input panel leaves in view
// (it refits when the panel comes or goes).
void FillWorkArea(HWND dialog);

}  // namespace commdlg
