// Which messages cross between processes. Everything read from a peer is
// checked: pointer-carrying messages and private messages the window does not
// accept from outside are refused (remote.h says which get in).
#pragma once
#include "platform/user/remote/remote.h"

namespace user::remote {

// What a sender lets go: the system's number-only messages, and any private
// one, which the receiver admits or not.
bool MaySendToOutside(UINT msg, LPARAM lParam);
// What reaches a window of ours from another process.
bool AdmittedFromOutside(HWND hwnd, UINT msg, LPARAM lParam);

}  // namespace user::remote
