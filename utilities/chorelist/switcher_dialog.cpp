/*
 * Runs the one dialog shared by Chorelist and jobwatch. RunSwitcher first looks for a running copy
 * by its caption and hands control to it; otherwise it fills g_state with the flavor and module
 * and runs the modal dialog, whose procedure does the work. Every change of the list goes through
 * kMsgRefresh: it empties the list, lets the flavor's refill fill it, and hands the processes
 * behind it to the ProcessWatch, whose thread posts kMsgRefresh again when one of them ends. OK
 * hides the dialog to the notification icon, and a tap on that icon shows it again. Cancel and
 * close remove the icon and end the dialog.
 */
#include <memory>

#include "platform/controls/commctrl.h"
#include "platform/shell/shell.h"
#include "platform/user/dialog.h"
#include "utilities/chorelist/switcher.h"
#include "utilities/chorelist/switcher_ids.h"
#include "platform/kernel/resource.h"

namespace chorelist {
namespace {

// The program's state: one dialog per process.
struct State {
    const Flavor* flavor = nullptr;
    HINSTANCE instance = nullptr;
    HWND dialog = nullptr;
    bool hidden = false;  // hidden in the notification area
    // Made at WM_INITDIALOG and destroyed when RunSwitcher resets g_state, which joins the watch's
    // thread.
    std::unique_ptr<ProcessWatch> watch;
};
State g_state;

void Refresh(HWND dialog) { SendMessageW(dialog, kMsgRefresh, 0, 0); }

// The selected line, or false when none is selected.
bool Selected(HWND dialog, std::u16string* text) {
    HWND list = GetDlgItem(dialog, IDC_TASKS);
    const LRESULT index = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR) return false;
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, WPARAM(index), 0);
    if (length == LB_ERR) return false;
    // Leaves room for the null that LB_GETTEXT writes, then cuts it off again; for example, a
    // length of 5 allocates 6 units and resizes back to 5.
    text->assign(size_t(length) + 1, u'\0');
    SendMessageW(list, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text->data()));
    text->resize(size_t(length));
    return true;
}

void NoSelection(HWND dialog) {
    const std::u16string text = LoadStringText(g_state.instance, IDS_NO_SELECTION);
    const std::u16string caption = LoadStringText(g_state.instance, IDS_NO_SELECTION_CAPTION);
    MessageBoxW(dialog, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
}

void OnEnd(HWND dialog) {
    std::u16string text;
    if (!Selected(dialog, &text)) {
        if (g_state.flavor->endAsksForSelection) NoSelection(dialog);
        return;
    }
    g_state.flavor->end(dialog, text);
    if (g_state.flavor->refreshAfterEnd) Refresh(dialog);
}

void OnSwitch(HWND dialog) {
    std::u16string text;
    if (!Selected(dialog, &text)) {
        NoSelection(dialog);
        return;
    }
    if (HWND window = FindWindowW(nullptr, text.c_str())) SetForegroundWindow(window);
    Refresh(dialog);
}

void OnOk(HWND dialog) {
    if (g_state.hidden) return;  // a second OK adds no second icon
    ShowWindow(dialog, SW_HIDE);
    if (g_state.flavor->frontWhenHiding) SetForegroundWindow(dialog);
    // jobwatch has had its icon since the start, so only Chorelist adds one here.
    if (!g_state.flavor->iconFromStart) AddTrayIcon(dialog, g_state.instance, g_state.flavor->iconFlags);
    g_state.hidden = true;
}

void OnTrayIcon(HWND dialog, WPARAM id, LPARAM event) {
    // Only a pen-down on this dialog's own icon counts; every other callback event is ignored.
    if (id != kTrayIconId || event != WM_LBUTTONDOWN) return;
    if (g_state.hidden) {
        ShowWindow(dialog, SW_SHOW);
        SetForegroundWindow(dialog);
        g_state.hidden = false;
    } else {
        SetForegroundWindow(dialog);
    }
}

BOOL DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            g_state.dialog = dialog;
            // The watch exists before the first Refresh below, so the very first fill is already
            // watched.
            g_state.watch = std::make_unique<ProcessWatch>(dialog);
            if (g_state.flavor->iconFromStart) {
                AddTrayIcon(dialog, g_state.instance, g_state.flavor->iconFlags);
                SetForegroundWindow(dialog);
            }
            Refresh(dialog);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK: OnOk(dialog); break;
                case IDCANCEL:
                    DeleteTrayIcon(dialog);
                    EndDialog(dialog, 1);
                    break;
                case IDC_END: OnEnd(dialog); break;
                case IDC_SWITCH: OnSwitch(dialog); break;
                default: return FALSE;
            }
            return TRUE;
        case WM_CLOSE:
            DeleteTrayIcon(dialog);
            EndDialog(dialog, 0);
            return TRUE;
        case kMsgEnd: EndDialog(dialog, 0); return TRUE;
        case WM_CTLCOLORDLG:
            // The list follows the device whenever the dialog is painted; the
            // refill repaints only the list, so this does not come back.
            Refresh(dialog);
            return FALSE;
        case kMsgRefresh: {
            HWND list = GetDlgItem(dialog, IDC_TASKS);
            SendMessageW(list, LB_RESETCONTENT, 0, 0);
            std::vector<DWORD> processes;
            // Watch ignores a set equal to the last one, so refills from repaints do not restart
            // the thread's waits.
            g_state.flavor->refill(dialog, list, &processes);
            if (g_state.watch) g_state.watch->Watch(std::move(processes));
            return TRUE;
        }
        case kMsgTrayIcon: OnTrayIcon(dialog, wParam, lParam); return TRUE;
        default: return FALSE;
    }
}

}  // namespace

// For Chorelist, End without a selection shows the message and End refreshes after; its icon, with
// a tip, exists only while the dialog is hidden.
const Flavor kChorelist{
    RefillWindows, CloseWindowTitled, true, true, false, false, u"Chorelist", NIF_MESSAGE | NIF_ICON | NIF_TIP};
// For jobwatch, End without a selection does nothing and there is no refresh after End; the icon
// exists from the start, and hiding brings the dialog forward.
const Flavor kJobwatch{RefillProcesses, TerminateProcessNamed, false, false, true, true,
                       u"jobwatch",     NIF_MESSAGE | NIF_ICON};

int RunSwitcher(const Flavor& flavor, HINSTANCE instance) {
    // One dialog on the device, as the suite's other programs have one
    // window: a second start brings the first one's forward, out of the
    // notification area as a tap on its icon does, and ends.
    if (HWND running = FindWindowW(kDialogClassName, flavor.title)) {
        // Posts the same message a tap on the icon sends, so the first copy's OnTrayIcon shows it.
        PostMessageW(running, kMsgTrayIcon, kTrayIconId, WM_LBUTTONDOWN);
        SetForegroundWindow(running);
        return 0;
    }
    // The dialog stays null and the watch empty until WM_INITDIALOG.
    g_state = {&flavor, instance, nullptr, false};
    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
    InitCommonControlsEx(&init);
    const int code = int(DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_SWITCHER), nullptr, DialogProc, 0));
    g_state = {};  // the watch ends with its thread
    return code;
}

}  // namespace chorelist
