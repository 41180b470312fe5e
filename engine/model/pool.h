// Reference-counted pools of items on the private heap, addressed by small
// integer ids (slot indexes) that cells, formulas and files store instead of
// pointers.
//
// A live slot points at an item's payload; the item's u32 reference count and
// u32 saved id sit just in front of it. A free slot holds the index of the
// next free slot, -1 ending the list; there is always at least one free slot.
// A freed slot is the first one reused.
#pragma once
#include <cstdint>

#include "engine/model/array.h"

struct Pool {
    PtrArray slots;
    int32_t head = 0;  // first free slot
};

constexpr uint32_t kPoolItemHeader = 8;

void PoolInit(Pool& pool);
// Adds an item holding a copy of `bytes` bytes of data with `refs` references.
// Returns its id, or -1 with kErrOutOfMemory recorded when memory runs out.
int32_t PoolAdd(Pool& pool, const void* data, uint32_t bytes, uint32_t refs);
// Adds `length` UTF-16 units at text with a NUL after them (a text item).
int32_t PoolAddText(Pool& pool, const WCHAR* text, uint32_t length, uint32_t refs);
int32_t PoolAddRef(Pool& pool, int32_t id);  // -1 gives -1 and does nothing
void PoolRelease(Pool& pool, int32_t id);    // -1 does nothing; frees at zero
// Sets every free slot to null and the head to -1, so that only live items are
// non-null; returns the number of live items.
int32_t PoolDetachFreeList(Pool& pool);
// Rebuilds the free list from the null slots (the highest one becomes the head)
// and resets every live item's saved id to -1.
void PoolRebuildFreeList(Pool& pool);
// Frees every live item and re-initialises the pool; returns the live count.
int32_t PoolClear(Pool& pool);

// Payload of a live item, null for an id that names no slot. Ids read from
// outside are checked with PoolIdValid first.
void* PoolItem(const Pool& pool, int32_t id);
bool PoolIdValid(const Pool& pool, int32_t id);  // the slot holds a live item
uint32_t PoolRefCount(const Pool& pool, int32_t id);
uint32_t PoolSavedId(const Pool& pool, int32_t id);
void PoolSetSavedId(Pool& pool, int32_t id, uint32_t savedId);
