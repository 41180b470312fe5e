// WM_COPYDATA's record, and the most it carries between processes.
#pragma once
#include "platform/user/tree/tree.h"

struct COPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    PVOID lpData;
};
using PCOPYDATASTRUCT = COPYDATASTRUCT*;
// The most WM_COPYDATA carries between processes.
constexpr DWORD kMaxCopyDataBytes = 1u << 20;
