#include "utilities/hivekeep/hivekeep.h"

#include "platform/controls/commctrl.h"
#include "platform/kernel/files.h"
#include "platform/kernel/registry_backup.h"
#include "platform/user/dialog.h"
#include "platform/user/user.h"
#include "utilities/hivekeep/hivekeep_ids.h"

HINSTANCE hivekeepResourceModule();

namespace hivekeep {
namespace {

constexpr char16_t kSaveCaption[] = u"Save Registry!";
constexpr char16_t kRestoreCaption[] = u"Restore Registry!";

// The busy mark while the registry is copied; the cursor as it was after.
class WaitCursor {
public:
    WaitCursor() : old_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(old_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR old_;
};

bool Confirm(HWND dialog, const char16_t* question, const char16_t* caption) {
    return MessageBoxW(dialog, question, caption, MB_YESNO) == IDYES;
}

void Save(HWND dialog) {
    if (!Confirm(dialog, u"Existing registry in Flash Disk will be overwritten. Are you sure?", kSaveCaption)) return;
    bool saved = false;
    {
        WaitCursor wait;
        saved = RegCopyFile(kBackupPath);
    }
    MessageBoxW(dialog, saved ? u"Registry saved successfully" : u"Saving Registry Failed!", kSaveCaption, MB_OK);
}

void Restore(HWND dialog) {
    if (!Confirm(dialog, u"Existing registry in Ram will be overwritten. Are you sure?", kRestoreCaption)) return;
    // A working copy an earlier restore left behind must not be taken for
    // this backup: a failed copy ends the restore.
    bool restored = false;
    {
        WaitCursor wait;
        restored = CopyFileW(kBackupPath, kWorkingCopyPath, FALSE) && RegRestoreFile(kWorkingCopyPath);
    }
    MessageBoxW(dialog,
                restored ? u"Registry restored successfully. Please soft reset the device now to complete the update!"
                         : u"Restoring Registry Failed!",
                kRestoreCaption, MB_OK);
}

BOOL DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG: {
            RECT client{};
            GetClientRect(dialog, &client);
            MoveWindow(dialog, 2, client.bottom / 2, client.right, client.bottom, TRUE);
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_SAVE) Save(dialog);
            else if (LOWORD(wParam) == IDC_RESTORE) Restore(dialog);
            return TRUE;
        case WM_CLOSE:
            EndDialog(dialog, 0);
            PostQuitMessage(0);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

int HivekeepMain(const std::u16string&) {
    if (HWND running = FindWindowW(nullptr, kDialogTitle)) {
        SetForegroundWindow(running);
        return 0;
    }
    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
    InitCommonControlsEx(&init);
    DialogBoxParamW(hivekeepResourceModule(), MAKEINTRESOURCEW(IDD_HIVEKEEP), nullptr, DialogProc, 0);
    return 0;
}

}  // namespace hivekeep
