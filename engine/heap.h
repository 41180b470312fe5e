// Memory of the engine.
//
// Two allocators serve the model:
// - the private heap, which holds pool items, duplicated texts, command-stream
//   buffers and stored programs; it is thrown away as a whole when a workbook
//   closes, so a closed workbook costs one destruction instead of many frees;
// - the ordinary allocator (EngineAlloc), used for arrays, sheets, rows,
//   documents and formula records.
// Both go through one fault hook so that tests can make any allocation fail and
// walk every out-of-memory path.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/base/types.h"

// The private heap: blocks over malloc, linked so that destroying the heap
// frees whatever is still allocated on it.
struct AppHeap;

void CreateAppHeap();   // creates the heap if none exists
void DestroyAppHeap();  // frees every block left and clears the handle
bool AppHeapExists();
size_t AppHeapBlockCount();  // blocks now allocated (for tests and leak checks)

// Null on exhaustion; the contents are not cleared (debug builds fill them
// with 0xCD so that reads of uninitialised memory show).
void* HeapAllocBlock(size_t bytes);
// A null pointer allocates. On failure the old block stays valid and null is
// returned.
void* HeapReAllocBlock(void* block, size_t bytes);
void HeapFreeBlock(void* block);

// A copy of text on the private heap; null for a null or empty text (or when
// the heap is exhausted).
WCHAR* StrDup(const WCHAR* text);
// A buffer of length + 1 characters holding the text (cut to length; empty
// when the text is null); null on exhaustion.
WCHAR* StrDupSized(const WCHAR* text, size_t length);

// The ordinary allocator of the engine (malloc behind the fault hook).
void* EngineAlloc(size_t bytes);
void EngineFree(void* block);

// Object construction on the ordinary allocator; null when memory runs out.
template <class T, class... Args>
T* EngineNew(Args&&... args) {
    void* p = EngineAlloc(sizeof(T));
    return p ? new (p) T(static_cast<Args&&>(args)...) : nullptr;
}
template <class T>
void EngineDelete(T* object) {
    if (!object) return;
    object->~T();
    EngineFree(object);
}

// Fault injection for tests. Counting starts when a hook is set; both hooks
// apply to the private heap and to the ordinary allocator alike.
// FailNthAllocation(n): the n-th allocation from now fails (n >= 1); with
// sticky set, every later one fails too.
void FailNthAllocation(int64_t n, bool sticky = false);
// Every allocation that would bring the bytes allocated from now beyond the
// budget fails.
void SetAllocationBudget(size_t bytes);
void ClearAllocationFaults();
// Allocations attempted since the last hook was set (or since the last clear).
int64_t AllocationCount();

// Clears the fault hooks for the life of a test scope.
class ScopedAllocationFaults {
public:
    ScopedAllocationFaults() { ClearAllocationFaults(); }
    ~ScopedAllocationFaults() { ClearAllocationFaults(); }
    ScopedAllocationFaults(const ScopedAllocationFaults&) = delete;
    ScopedAllocationFaults& operator=(const ScopedAllocationFaults&) = delete;
};
