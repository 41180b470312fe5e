// Message boxes: a text, a caption and buttons, answered by the button
// chosen (IDOK, IDCANCEL, IDYES, IDNO).
#pragma once
#include "platform/user/queue/messages.h"

constexpr UINT MB_OK = 0x0000, MB_OKCANCEL = 0x0001, MB_YESNOCANCEL = 0x0003, MB_YESNO = 0x0004, MB_ICONHAND = 0x0010,
               MB_ICONQUESTION = 0x0020, MB_ICONEXCLAMATION = 0x0030, MB_ICONASTERISK = 0x0040,
               MB_ICONERROR = MB_ICONHAND, MB_ICONSTOP = MB_ICONHAND, MB_ICONWARNING = MB_ICONEXCLAMATION,
               MB_ICONINFORMATION = MB_ICONASTERISK, MB_DEFBUTTON1 = 0x0000, MB_DEFBUTTON2 = 0x0100,
               MB_DEFBUTTON3 = 0x0200, MB_APPLMODAL = 0x0000, MB_SETFOREGROUND = 0x00010000, MB_TOPMOST = 0x00040000,
               MB_TYPEMASK = 0x000F, MB_ICONMASK = 0x00F0, MB_DEFMASK = 0x0F00;
// With the test hooks installed the hook records the box and gives its
// answer. Otherwise a modal box on the screen: the owner's top-level window
// is disabled while the box runs its own message loop; a tap on a button,
// Enter (the default button) or Escape (Cancel, else No, else OK) ends it.
// WM_QUIT ends it too (with the Escape answer) and is posted again.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
