// The thread's loop: taking messages, where a tap activates the window it
// lands on, and handling all that is pending, with a class library's part in
// it.
#pragma once
#include "platform/user/queue/messages.h"

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
constexpr UINT PM_NOREMOVE = 0, PM_REMOVE = 1, PM_NOYIELD = 2;
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);

namespace user {

// Handles every sent and posted message, paint and due timer of the calling
// thread without blocking; returns the number handled. WM_QUIT stays queued
// and is reported through *quit (with its code in *exitCode).
int PumpPending(bool* quit = nullptr, int* exitCode = nullptr);

// A class library's part in the calling thread's loops: every message the
// loops of this layer take (PumpPending, modal dialogs and message boxes) is
// offered to `filter` before it is translated and dispatched (true: taken,
// not dispatched), and `idle` runs when PumpPending has emptied the queue
// after handling something. Null removes them.
using MessageFilter = bool (*)(MSG* msg);
using IdleWork = void (*)();
void SetLoopHooks(MessageFilter filter, IdleWork idle);
// Offers a message to the thread's filter; false when there is none.
bool FilterMessage(MSG* msg);

}  // namespace user
