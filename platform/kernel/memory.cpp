/*
 * Provides LocalAlloc-style memory blocks over calloc and realloc. A process-wide table, guarded
 * by one mutex, maps each live block's address to its recorded size, capacity, moveable flag and
 * lock count. The handle is the block's address, so LocalLock returns the handle itself. Each call
 * other than allocation looks the handle up in the table first, and an address not in it fails
 * with ERROR_INVALID_HANDLE.
 */
#include "platform/kernel/memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/base/error.h"

namespace {

// size is what the caller last asked for; capacity is what was allocated, and shrinking in place
// leaves it unchanged. locks is counted only for moveable blocks.
struct Block {
    SIZE_T size;
    SIZE_T capacity;
    bool moveable;
    unsigned locks;
};

struct Blocks {
    std::mutex mutex;
    std::unordered_map<void*, Block> live;
};

Blocks& TheBlocks() {
    static Blocks* blocks = new Blocks;  // blocks may be freed from static destructors
    return *blocks;
}

HLOCAL Fail(DWORD code) {
    SetLastError(code);
    return nullptr;
}

// The live block at `block` (b.mutex held); nullptr, with ERROR_INVALID_HANDLE
// set, when `block` is not one.
Block* FindLive(Blocks& b, HLOCAL block) {
    auto it = b.live.find(block);
    if (it != b.live.end()) return &it->second;
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

}  // namespace

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    // Requests above 2^40 bytes fail before calloc is tried.
    if (bytes > (SIZE_T(1) << 40)) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    // Always zeroed: a block handed on whole (to the clipboard, a file) must
    // not carry what the heap held before beyond the bytes written to it.
    void* p = std::calloc(1, bytes ? bytes : 1);
    if (!p) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    Blocks& b = TheBlocks();
    std::lock_guard lock(b.mutex);
    b.live[p] = Block{bytes, bytes, (flags & LMEM_MOVEABLE) != 0, 0};
    return p;
}

HLOCAL LocalReAlloc(HLOCAL block, SIZE_T bytes, UINT flags) {
    Blocks& b = TheBlocks();
    std::unique_lock lock(b.mutex);
    auto it = b.live.find(block);
    if (it == b.live.end()) return Fail(ERROR_INVALID_HANDLE);
    Block& info = it->second;
    // LMEM_MODIFY changes only the moveable flag; bytes is ignored and the block keeps its
    // address.
    if (flags & LMEM_MODIFY) {
        info.moveable = (flags & LMEM_MOVEABLE) != 0;
        return block;
    }
    if (bytes > (SIZE_T(1) << 40)) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    // Growing back within capacity zeroes the bytes between the old and new size: with capacity
    // 100, shrinking to 40 and then growing to 80 zeroes bytes 40 to 79.
    if (bytes <= info.capacity) {
        if (bytes > info.size) std::memset(static_cast<char*>(block) + info.size, 0, bytes - info.size);
        info.size = bytes;
        return block;
    }
    // A fixed block can grow past its capacity only when this call passes LMEM_MOVEABLE.
    if (!info.moveable && !(flags & LMEM_MOVEABLE)) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    void* p = std::realloc(block, bytes);
    if (!p) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    // The record is copied before the erase because erasing invalidates info. If realloc failed
    // above, the old entry is still in the table and the old block stays valid.
    Block moved = info;
    b.live.erase(it);
    if (bytes > moved.size) std::memset(static_cast<char*>(p) + moved.size, 0, bytes - moved.size);
    moved.size = moved.capacity = bytes;
    b.live[p] = moved;
    return p;
}

SIZE_T LocalSize(HLOCAL block) {
    Blocks& b = TheBlocks();
    std::lock_guard lock(b.mutex);
    const Block* info = FindLive(b, block);
    return info ? info->size : 0;
}

LPVOID LocalLock(HLOCAL block) {
    Blocks& b = TheBlocks();
    std::lock_guard lock(b.mutex);
    Block* info = FindLive(b, block);
    if (!info) return nullptr;
    // Locking a fixed block only returns its address; the lock count stays 0.
    if (info->moveable) ++info->locks;
    return block;
}

BOOL LocalUnlock(HLOCAL block) {
    Blocks& b = TheBlocks();
    std::lock_guard lock(b.mutex);
    Block* info = FindLive(b, block);
    if (!info) return FALSE;
    if (info->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    SetLastError(NO_ERROR);
    // Returns TRUE while locks remain and FALSE once the count reaches 0; NO_ERROR lets a caller
    // tell that case from a failure.
    return --info->locks > 0 ? TRUE : FALSE;
}

HLOCAL LocalFree(HLOCAL block) {
    // A null handle returns null without setting an error.
    if (!block) return nullptr;
    Blocks& b = TheBlocks();
    {
        std::lock_guard lock(b.mutex);
        auto it = b.live.find(block);
        if (it == b.live.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            // An unknown handle is returned to the caller unchanged, which signals failure.
            return block;
        }
        b.live.erase(it);
    }
    // The memory is freed outside the lock; the address left the table first, so no other call can
    // find it.
    std::free(block);
    return nullptr;
}
