// Serving what other processes ask of this one's windows through its socket
// (posts, sends, WM_COPYDATA, "come forward"): each connection on a thread of
// its own, one process's requests in the order it made them.
#pragma once
#include "platform/user/remote/remote.h"

namespace user::remote {

// Accepts connections on listenFd and serves them, until it is closed.
void Listen(int listenFd);

// How a window of ours comes forward when another process asks: shown, and
// made the foreground window, on its own thread. The rooms that show and
// activate windows hand it in (platform/user/windows) before any window is
// published; until then such a request is answered 0.
using ComeForward = LRESULT (*)(HWND hwnd);
void SetComeForward(ComeForward comeForward);

}  // namespace user::remote
