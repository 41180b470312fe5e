/*
 * Holds the two workbook password dialogs. The Password dialog receives the workbook document as
 * its init parameter and keeps it in DWL_USER. On OK it stores the typed password only when both
 * fields match. The open-password dialog receives the caller's string the same way and copies the
 * typed text into it. Both read their fields through PasswordText, whose buffer is wiped when it
 * goes out of scope.
 */
#include "sheetapp/dialogs/passworddialogs.h"

#include <string.h>

#include "engine/model/apperror.h"
#include "engine/model/password.h"
#include "engine/model/workbook.h"
#include "fileio/streams/password.h"
#include "platform/base/text.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/help.h"

namespace {

// A password field's text; the buffer is wiped when it goes.
struct PasswordText {
    // One character more than kPasswordMax leaves room for the terminator; GetDlgItemTextW cuts
    // longer text to fit.
    WCHAR text[kPasswordMax + 1] = {};
    PasswordText(HWND dialog, int id) { GetDlgItemTextW(dialog, id, text, kPasswordMax + 1); }
    // Copying is deleted, so each buffer is wiped by exactly one destructor.
    PasswordText(const PasswordText&) = delete;
    PasswordText& operator=(const PasswordText&) = delete;
    // explicit_bzero clears the buffer even though it is never read again.
    ~PasswordText() { explicit_bzero(text, sizeof text); }
};

void LimitText(HWND dialog, int id) { SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, kPasswordMax, 0); }

// Both fields must agree; the password then replaces the workbook's (an
// empty one removes it).
bool StorePassword(HWND dialog, WorkbookDoc& doc) {
    const PasswordText password(dialog, IDC_PASSWORD), verify(dialog, IDC_PASSWORD_VERIFY);
    // An exact, case-sensitive comparison of the two fields.
    if (wcscmp(password.text, verify.text) != 0) {
        SetAppError(kErrPasswordMismatch);
        ReportAppError(dialog);
        // The message asks to retype the verification: it is selected for that.
        HWND field = GetDlgItem(dialog, IDC_PASSWORD_VERIFY);
        SetFocus(field);
        SendMessageW(field, EM_SETSEL, 0, -1);
        return false;
    }
    // The old password is wiped first, so no characters of a longer old password remain past the
    // new terminator.
    explicit_bzero(doc.password, sizeof doc.password);
    if (password.text[0]) KeepSecretsOutOfCoreDumps();
    lstrcpynW(doc.password, password.text, kPasswordMax + 1);
    // The check value is computed from the stored copy, after the copy has been made.
    doc.passwordCheck = PasswordChecksum(doc.password);
    MarkWorkbookChanged(doc);
    return true;
}

BOOL PasswordDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        case WM_INITDIALOG:
            // The document pointer is kept so that the OK handler can reach it.
            SetWindowLongPtrW(dialog, DWL_USER, l);
            LimitText(dialog, IDC_PASSWORD);
            LimitText(dialog, IDC_PASSWORD_VERIFY);
            // The password field starts with the current password; the verify field starts empty.
            if (auto* doc = reinterpret_cast<const WorkbookDoc*>(l))
                SetDlgItemTextW(dialog, IDC_PASSWORD, doc->password);
            return TRUE;
        case WM_HELP: ShowHelp(u"password"); return TRUE;
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDOK:
                    if (auto* doc = reinterpret_cast<WorkbookDoc*>(GetWindowLongPtrW(dialog, DWL_USER)))
                        if (StorePassword(dialog, *doc)) EndDialog(dialog, 1);
                    return TRUE;
                // Cancel ends with 0 and leaves the document untouched.
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

BOOL OpenPasswordDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(dialog, DWL_USER, l);
            LimitText(dialog, IDC_PASSWORD);
            return TRUE;
        case WM_HELP: ShowHelp(u"password"); return TRUE;
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDOK:
                    if (auto* out = reinterpret_cast<std::u16string*>(GetWindowLongPtrW(dialog, DWL_USER))) {
                        const PasswordText typed(dialog, IDC_PASSWORD);
                        out->assign(typed.text);
                    }
                    // The dialog ends with 1 even when no string was handed in.
                    EndDialog(dialog, 1);
                    return TRUE;
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

}  // namespace

void SetPasswordCommand(BookWindow& book) {
    if (!book.doc) return;
    DialogBoxParamW(book.hInstance, MAKEINTRESOURCEW(IDD_PASSWORD), book.hwndMain, PasswordDialogProc,
                    reinterpret_cast<LPARAM>(book.doc.Get()));
}

bool AskOpenPassword(BookWindow& book, std::u16string& password) {
    // The string is cleared first, so a cancelled question leaves it empty. The result is true
    // only when the dialog ended with 1.
    password.clear();
    return DialogBoxParamW(book.hInstance, MAKEINTRESOURCEW(IDD_OPEN_PASSWORD), book.hwndMain, OpenPasswordDialogProc,
                           reinterpret_cast<LPARAM>(&password)) == 1;
}
