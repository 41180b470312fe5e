// The pen and the keys as the hardware gives them, routed to their windows;
// hot keys and accelerators.
#pragma once
#include "platform/user/queue/messages.h"

// The keys as the hardware has them, whatever messages were taken.
SHORT GetAsyncKeyState(int vk);
UINT GetDoubleClickTime();
BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk);
BOOL UnregisterHotKey(HWND hwnd, int id);
// Keyboard accelerators over the resource tables (platform/kernel/resource.h
// gives ACCEL, HACCEL and the table calls).
int TranslateAcceleratorW(HWND hwnd, HACCEL table, LPMSG msg);

namespace user {

// Pen and key input as the hardware gives it, in screen pixels. It goes to
// the queue of the thread owning the target window.
void InjectPenDown(int x, int y);
void InjectPenMove(int x, int y);
void InjectPenUp(int x, int y);
void InjectKey(int vk, bool down);
// A character the input panel gives without a key (any UTF-16 unit).
void InjectChar(WCHAR ch);
// A hardware application button (1..6), pressed and released; `held`: held
// a second or more. A window holding the button as a hot key gets it (in
// whichever process); otherwise the device shell starts the program set for
// buttons 1 to 5 (platform/user/shell/buttons.cpp).
void InjectButton(int number, bool held = false);

}  // namespace user

namespace user::detail {

// Forgets the keys the hardware holds down (tests).
void ResetAsyncKeys();

}  // namespace user::detail
