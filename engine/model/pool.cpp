#include "engine/model/pool.h"

#include <cassert>
#include <cstring>

#include "platform/base/endian.h"

namespace {

// A free slot holds the index of the next free slot, tagged in bit 0 so it can
// never be taken for an item (item payloads are at least 2-byte aligned). An id
// that names a free slot, say one read from outside, then finds no item.
void* SlotFromIndex(int32_t index) { return reinterpret_cast<void*>(static_cast<intptr_t>(index) * 2 + 1); }
int32_t IndexFromSlot(void* slot) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(slot) >> 1); }
bool IsFreeSlotValue(void* slot) { return (reinterpret_cast<intptr_t>(slot) & 1) != 0; }

// An item's header: its reference count, then its saved id.
static_assert(kPoolItemHeader == 8);
uint8_t* HeaderOf(void* payload) { return static_cast<uint8_t*>(payload) - kPoolItemHeader; }

}  // namespace

void PoolInit(Pool& pool) {
    ArrayFree(pool.slots);
    // The first slot is made even while an error is pending: a pool always
    // has its free slot.
    if (ArraySetSize(pool.slots, 1)) pool.slots[0] = SlotFromIndex(-1);
    pool.head = 0;
}

namespace {

// Takes a slot for a new item of `bytes` bytes; the payload (uninitialised)
// or null with kErrOutOfMemory recorded.
uint8_t* NewItem(Pool& pool, uint32_t bytes, uint32_t refs, int32_t& id) {
    if (pool.slots.size == 0) PoolInit(pool);
    if (!pool.slots.InRange(pool.head)) {
        // A pool whose free list is detached or never made takes no items.
        SetAppError(kErrOutOfMemory);
        return nullptr;
    }
    auto* item = static_cast<uint8_t*>(HeapAllocBlock(size_t(bytes) + kPoolItemHeader));
    if (!item) {
        SetAppError(kErrOutOfMemory);
        return nullptr;
    }
    id = pool.head;
    assert(IsFreeSlotValue(pool.slots[id]) && "the free list starts at a free slot");
    int32_t next = IndexFromSlot(pool.slots[id]);
    if (next == -1) {
        // Keep one free slot: append it before the item takes this one.
        int32_t fresh = pool.slots.size;
        if (!ArraySetAtGrow(pool.slots, fresh, SlotFromIndex(-1))) {
            SetAppError(kErrOutOfMemory);
            HeapFreeBlock(item);
            return nullptr;
        }
        next = fresh;
    }
    le::WriteU32(item, refs);
    le::WriteU32(item + 4, 0xFFFFFFFFu);
    pool.head = next;
    pool.slots[id] = item + kPoolItemHeader;
    return item + kPoolItemHeader;
}

}  // namespace

int32_t PoolAdd(Pool& pool, const void* data, uint32_t bytes, uint32_t refs) {
    int32_t id = -1;
    uint8_t* payload = NewItem(pool, bytes, refs, id);
    if (payload && bytes) std::memcpy(payload, data, bytes);
    return payload ? id : -1;
}

int32_t PoolAddText(Pool& pool, const WCHAR* text, uint32_t length, uint32_t refs) {
    int32_t id = -1;
    if (length >= 0x7FFFFFF) {
        SetAppError(kErrOutOfMemory);
        return -1;
    }
    const uint32_t bytes = (length + 1) * uint32_t(sizeof(WCHAR));
    uint8_t* payload = NewItem(pool, bytes, refs, id);
    if (!payload) return -1;
    if (length) std::memcpy(payload, text, size_t(length) * sizeof(WCHAR));
    payload[bytes - 2] = payload[bytes - 1] = 0;
    return id;
}

bool PoolIdValid(const Pool& pool, int32_t id) { return PoolItem(pool, id) != nullptr; }

void* PoolItem(const Pool& pool, int32_t id) {
    if (!pool.slots.InRange(id)) return nullptr;
    void* slot = pool.slots[id];
    // Free slots (tagged) and detached ones (null) hold no item.
    return IsFreeSlotValue(slot) ? nullptr : slot;
}

uint32_t PoolRefCount(const Pool& pool, int32_t id) {
    void* p = PoolItem(pool, id);
    return p ? le::ReadU32(HeaderOf(p)) : 0;
}

uint32_t PoolSavedId(const Pool& pool, int32_t id) {
    void* p = PoolItem(pool, id);
    return p ? le::ReadU32(HeaderOf(p) + 4) : 0xFFFFFFFFu;
}

void PoolSetSavedId(Pool& pool, int32_t id, uint32_t savedId) {
    if (void* p = PoolItem(pool, id)) le::WriteU32(HeaderOf(p) + 4, savedId);
}

int32_t PoolAddRef(Pool& pool, int32_t id) {
    if (id == -1) return -1;
    if (void* p = PoolItem(pool, id)) le::WriteU32(HeaderOf(p), le::ReadU32(HeaderOf(p)) + 1);
    return id;
}

void PoolRelease(Pool& pool, int32_t id) {
    if (id == -1) return;
    void* p = PoolItem(pool, id);
    if (!p) return;
    uint8_t* item = HeaderOf(p);
    uint32_t refs = le::ReadU32(item);
    if (refs > 1) {
        le::WriteU32(item, refs - 1);
        return;
    }
    HeapFreeBlock(item);
    assert(pool.slots.InRange(pool.head) && "an attached free list keeps a free slot");
    pool.slots[id] = SlotFromIndex(pool.head);
    pool.head = id;
}

int32_t PoolDetachFreeList(Pool& pool) {
    int32_t freeCount = 0;
    int32_t i = pool.head;
    while (pool.slots.InRange(i) && freeCount <= pool.slots.size) {
        int32_t next = IndexFromSlot(pool.slots[i]);
        pool.slots[i] = nullptr;
        ++freeCount;
        i = next;
    }
    // A pool never made has no slots; any other ends its list with -1.
    assert((i == -1 || pool.slots.size == 0) && "the free list ends with -1, inside the pool");
    pool.head = -1;
    return pool.slots.size - freeCount;
}

void PoolRebuildFreeList(Pool& pool) {
    int32_t head = -1;
    for (int32_t i = 0; i < pool.slots.size; ++i) {
        if (pool.slots[i] == nullptr) {
            pool.slots[i] = SlotFromIndex(head);
            head = i;
        } else {
            // Detached: every slot not null holds an item.
            assert(!IsFreeSlotValue(pool.slots[i]) && "the free list was detached");
            le::WriteU32(HeaderOf(pool.slots[i]) + 4, 0xFFFFFFFFu);
        }
    }
    pool.head = head;
    if (head == -1) {
        // Every slot is live: append the free slot the pool must keep.
        int32_t fresh = pool.slots.size;
        if (ArraySetSize(pool.slots, fresh + 1)) {
            pool.slots[fresh] = SlotFromIndex(-1);
            pool.head = fresh;
        }
    }
}

int32_t PoolClear(Pool& pool) {
    int32_t live = PoolDetachFreeList(pool);
    for (int32_t i = 0; i < pool.slots.size; ++i)
        if (pool.slots[i]) HeapFreeBlock(HeaderOf(pool.slots[i]));
    PoolInit(pool);
    return live;
}
