/*
 * Shows a modal list of texts and returns the index picked. PickFromList hands a PickState on its
 * own stack as the dialog's init parameter. The procedure keeps that state in DWL_USER and writes
 * the chosen index into it on OK or a double-click. PickFromList returns that index after the
 * dialog ends with 1.
 */
#include "sheetapp/dialogs/listpick.h"

#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/dialogtext.h"
#include "sheetapp/window/help.h"

namespace {

// Borrowed pointers that stay valid because PickFromList's stack frame outlives the modal dialog.
struct PickState {
    const ListPick* pick;
    const std::vector<std::u16string>* entries;
    int chosen = -1;
};

BOOL PickProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    // The state is stored on WM_INITDIALOG; messages arriving before that find none and go
    // unhandled.
    if (msg == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWL_USER, l);
    auto* state = reinterpret_cast<PickState*>(GetWindowLongPtrW(dialog, DWL_USER));
    if (!state) return FALSE;
    const ListPick& pick = *state->pick;
    HWND list = GetDlgItem(dialog, pick.list);
    switch (msg) {
        case WM_INITDIALOG:
            SetDialogTitle(dialog, 0, pick.caption.c_str());
            for (const std::u16string& entry : *state->entries)
                SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
            SendMessageW(list, LB_SETCURSEL, 0, 0);
            SetFocus(list);
            return FALSE;
        case WM_HELP:
            if (pick.help) ShowHelp(pick.help);
            return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(w);
            // Single clicks and other list notifications are consumed; only a double-click acts as
            // OK.
            if (id == pick.list && HIWORD(w) != LBN_DBLCLK) return TRUE;
            if (id == pick.list || id == IDOK) {
                const LRESULT item = SendMessageW(list, LB_GETCURSEL, 0, 0);
                // With needsChoice set and nothing selected, OK keeps the dialog open.
                if (item < 0 && pick.needsChoice) return TRUE;
                // An index outside the entries gives -1.
                state->chosen = item >= 0 && size_t(item) < state->entries->size() ? int(item) : -1;
                EndDialog(dialog, 1);
                return TRUE;
            }
            if (id == IDCANCEL) {
                EndDialog(dialog, 0);
                return TRUE;
            }
            return FALSE;
        }
        default: return FALSE;
    }
}

}  // namespace

int PickFromList(BookWindow& book, const ListPick& pick, const std::vector<std::u16string>& entries) {
    PickState state{&pick, &entries};
    const INT_PTR result = DialogBoxParamW(book.hInstance, MAKEINTRESOURCEW(pick.dialog), book.hwndMain, PickProc,
                                           reinterpret_cast<LPARAM>(&state));
    return result == 1 ? state.chosen : -1;
}
