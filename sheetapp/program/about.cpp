/*
 * Runs the About box as a modal dialog owned by the main window. Its procedure ends the dialog on
 * OK or Cancel, returning that button's id, and opens the about help topic on WM_HELP.
 */
#include "sheetapp/program/about.h"

#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/help.h"

namespace {

BOOL AboutDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG: return TRUE;
        case WM_HELP: ShowHelp(u"about"); return TRUE;
        case WM_COMMAND:
            if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) {
                EndDialog(dialog, LOWORD(w));
                return TRUE;
            }
            return FALSE;
    }
    return FALSE;
}

}  // namespace

void AboutCommand(BookWindow& book) {
    DialogBoxParamW(book.hInstance, MAKEINTRESOURCEW(IDD_ABOUT), book.hwndMain, AboutDialogProc, 0);
}
