// Local memory blocks. A block's handle is its address, fixed or moveable
// alike, so LocalLock returns the handle itself and code that treats a
// moveable handle as a pointer works. A moveable block may move only in
// LocalReAlloc, which then returns the new handle. Handles that are not live
// blocks fail with ERROR_INVALID_HANDLE instead of touching memory.
#pragma once
#include "platform/base/types.h"

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_MOVEABLE = 0x0002;
constexpr UINT LMEM_NOCOMPACT = 0x0010;
constexpr UINT LMEM_NODISCARD = 0x0020;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LMEM_MODIFY = 0x0080;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;
constexpr UINT LHND = LMEM_MOVEABLE | LMEM_ZEROINIT;
constexpr UINT NONZEROLPTR = LMEM_FIXED;
constexpr UINT NONZEROLHND = LMEM_MOVEABLE;

// Null (ERROR_NOT_ENOUGH_MEMORY) when the memory cannot be had. The block is
// zeroed with or without LMEM_ZEROINIT: blocks travel whole (the clipboard
// writes a block at its full size), so none may carry old heap contents.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
// Grows or shrinks a block, zeroing new bytes (whatever the flags). A fixed
// block moves only when LMEM_MOVEABLE is given; it cannot grow in place, so
// growing it without that flag fails. With LMEM_MODIFY only the moveable
// flag changes. Null on failure, the old block untouched.
HLOCAL LocalReAlloc(HLOCAL block, SIZE_T bytes, UINT flags);
SIZE_T LocalSize(HLOCAL block);  // 0 for an invalid handle
LPVOID LocalLock(HLOCAL block);
BOOL LocalUnlock(HLOCAL block);  // TRUE while the block stays locked
// Null on success; the handle back (ERROR_INVALID_HANDLE) when it is not a live block.
HLOCAL LocalFree(HLOCAL block);
