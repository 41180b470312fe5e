// The dialog manager: dialogs built from the resource compiler's templates,
// modal and modeless, with keyboard navigation between their controls.
//
// A dialog is a pop-up (or, with DS_CONTROL, a child) window of the class
// "Dialog" (or the template's CLASS) whose window procedure is DefDlgProcW.
// The program's dialog procedure sees every message first; returning TRUE
// means handled, the result then being DWL_MSGRESULT (or the return value
// itself for WM_INITDIALOG, WM_CTLCOLOR*, WM_COMPAREITEM, WM_VKEYTOITEM and
// WM_CHARTOITEM).
//
// Geometry: templates are in dialog units. The base units come from the
// dialog's font (DS_SETFONT, else the system's 8-point dialog font): x units
// are a quarter of the average character width, y units an eighth of the
// character height. A dialog is placed relative to its owner's client area
// (DS_CENTER: centred in the work area) and kept on the screen.
#pragma once
#include "platform/kernel/resource.h"
#include "platform/user/control_defs.h"
#include "platform/user/user.h"

using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

constexpr DWORD DS_ABSALIGN = 0x0001, DS_SYSMODAL = 0x0002, DS_3DLOOK = 0x0004, DS_FIXEDSYS = 0x0008,
                DS_NOFAILCREATE = 0x0010, DS_LOCALEDIT = 0x0020, DS_SETFONT = 0x0040, DS_MODALFRAME = 0x0080,
                DS_NOIDLEMSG = 0x0100, DS_SETFOREGROUND = 0x0200, DS_CONTROL = 0x0400, DS_CENTER = 0x0800,
                DS_CENTERMOUSE = 0x1000, DS_CONTEXTHELP = 0x2000;
constexpr UINT DM_GETDEFID = WM_USER + 0, DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;
// The window extra bytes a class of its own needs to use DefDlgProcW.
constexpr int DLGWINDOWEXTRA = 12;
// The class name of dialogs whose template names none.
constexpr char16_t kDialogClassName[] = u"Dialog";

// Modal dialogs: the owner's top-level window is disabled while the dialog
// runs its own message loop; EndDialog's value comes back. -1 when the
// template is missing or the dialog cannot be made. WM_QUIT ends the loop
// (the result is then 0) and is posted again.
int DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
int DialogBoxIndirectParamW(HINSTANCE instance, const DialogTemplate* tmpl, HWND owner, DLGPROC proc, LPARAM param);
inline int DialogBoxW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc) {
    return DialogBoxParamW(instance, templateName, owner, proc, 0);
}
// Modeless dialogs: the program's loop passes messages through
// IsDialogMessageW. Shown when the template has WS_VISIBLE.
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParamW(HINSTANCE instance, const DialogTemplate* tmpl, HWND owner, DLGPROC proc, LPARAM param);
inline HWND CreateDialogW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc) {
    return CreateDialogParamW(instance, templateName, owner, proc, 0);
}
// Ends a modal dialog's loop with `result`; a modeless dialog is only hidden.
BOOL EndDialog(HWND dialog, int result);
LRESULT DefDlgProcW(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Handles the dialog keys of a message for `dialog` or one of its controls:
// Tab and Shift+Tab, the arrows within a group, Enter (the focused push
// button, else the default button), Escape (IDCANCEL) and mnemonics. Other
// messages for the dialog are translated and dispatched. FALSE when the
// message is not for this dialog.
BOOL IsDialogMessageW(HWND dialog, LPMSG msg);

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
BOOL MapDialogRect(HWND dialog, LPRECT rect);
// Base units of the system's dialog font: x in the low word, y in the high.
LONG GetDialogBaseUnits();
// The window rectangle a client rectangle needs with these styles.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buf, int cchMax);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
// Reads the item's text as a decimal number (leading blanks and, when
// isSigned, a minus sign allowed; nothing after it); *translated tells
// whether it read and fitted. 0 on failure.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks `check` and unchecks the other buttons first..last.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);

namespace user {

// True when `hwnd` is a dialog run by the dialog manager.
bool IsDialogWindow(HWND hwnd);
// A push button of a dialog took or lost the focus: the dialog moves its
// default frame (the focused push button looks like the default while it has
// the focus). Called by the button control.
void NoteDialogButtonFocus(HWND button, bool gained);

}  // namespace user
