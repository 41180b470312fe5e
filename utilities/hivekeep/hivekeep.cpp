/*
 * Saves and restores the device registry from a small dialog. HivekeepMain raises a dialog that is
 * already open, or else runs the dialog modally. The dialog procedure sends its two buttons to
 * Save and Restore, and each of them asks first, shows the wait cursor while copying, and then
 * reports success or failure in a message box. Save copies the registry to kBackupPath. Restore
 * first copies the backup to kWorkingCopyPath and then restores from that copy.
 */
#include "utilities/hivekeep/hivekeep.h"

#include "platform/controls/commctrl.h"
#include "platform/kernel/files.h"
#include "platform/kernel/registry_backup.h"
#include "platform/kernel/resource.h"
#include "platform/user/dialog.h"
#include "platform/user/user.h"
#include "utilities/hivekeep/hivekeep_ids.h"

HINSTANCE hivekeepResourceModule();

namespace hivekeep {
namespace {

// String `id` of hivekeep's resources, in the interface language.
std::u16string Text(UINT id) { return LoadStringText(hivekeepResourceModule(), id); }

// The busy mark while the registry is copied; the cursor as it was after.
class WaitCursor {
public:
    // Keeps the cursor that SetCursor replaced so the destructor can put it back. Copying is
    // deleted, so it is put back only once.
    WaitCursor() : old_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(old_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR old_;
};

bool Confirm(HWND dialog, UINT question, UINT caption) {
    return MessageBoxW(dialog, Text(question).c_str(), Text(caption).c_str(), MB_YESNO) == IDYES;
}

void Tell(HWND dialog, UINT text, UINT caption) {
    MessageBoxW(dialog, Text(text).c_str(), Text(caption).c_str(), MB_OK);
}

void Save(HWND dialog) {
    if (!Confirm(dialog, IDS_ASK_SAVE, IDS_SAVE_CAPTION)) return;
    bool saved = false;
    {
        // Scoped so the normal cursor returns before the result box appears.
        WaitCursor wait;
        saved = RegCopyFile(kBackupPath);
    }
    Tell(dialog, saved ? IDS_SAVED : IDS_SAVE_FAILED, IDS_SAVE_CAPTION);
}

void Restore(HWND dialog) {
    if (!Confirm(dialog, IDS_ASK_RESTORE, IDS_RESTORE_CAPTION)) return;
    // A working copy an earlier restore left behind must not be taken for
    // this backup: a failed copy ends the restore.
    bool restored = false;
    {
        WaitCursor wait;
        // FALSE lets CopyFileW overwrite an earlier working copy, and && skips RegRestoreFile when
        // that copy fails.
        restored = CopyFileW(kBackupPath, kWorkingCopyPath, FALSE) && RegRestoreFile(kWorkingCopyPath);
    }
    Tell(dialog, restored ? IDS_RESTORED : IDS_RESTORE_FAILED, IDS_RESTORE_CAPTION);
}

BOOL DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG: {
            RECT client{};
            GetClientRect(dialog, &client);
            // Example: a client area of 240 by 100 moves the dialog to (2, 50) with a size of 240
            // by 100.
            MoveWindow(dialog, 2, client.bottom / 2, client.right, client.bottom, TRUE);
            return TRUE;
        }
        case WM_COMMAND:
            // Any command id, even one not handled here, returns TRUE.
            if (LOWORD(wParam) == IDC_SAVE) Save(dialog);
            else if (LOWORD(wParam) == IDC_RESTORE) Restore(dialog);
            return TRUE;
        case WM_CLOSE:
            EndDialog(dialog, 0);
            PostQuitMessage(0);
            return TRUE;
        // FALSE lets the dialog manager handle every other message.
        default: return FALSE;
    }
}

}  // namespace

int HivekeepMain(const std::u16string&) {
    // A window with the dialog's title counts as a running copy. It is raised, and this run
    // returns 0 without opening a second dialog.
    if (HWND running = FindWindowW(nullptr, kDialogTitle)) {
        SetForegroundWindow(running);
        return 0;
    }
    // ICC_BAR_CLASSES registers the bar control classes the dialog template may use.
    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
    InitCommonControlsEx(&init);
    DialogBoxParamW(hivekeepResourceModule(), MAKEINTRESOURCEW(IDD_HIVEKEEP), nullptr, DialogProc, 0);
    return 0;
}

}  // namespace hivekeep
