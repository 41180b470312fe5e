// Memory of the engine.
//
// Two allocators serve the model:
// - the private heap, which holds pool items, duplicated texts, command-stream
//   buffers and stored programs; it is thrown away as a whole when a workbook
//   closes, so a closed workbook costs one destruction instead of many frees;
// - the ordinary allocator (EngineAlloc), used for arrays, sheets, rows and
//   documents, and through EngineNew for formula records, which come from an
//   arena of their own.
// Both go through one fault hook so that tests can make any allocation fail and
// walk every out-of-memory path.
//
// Where records lie matters to the walks over a sheet: a sum over a range
// reads each row's cells and each formula cell's record. The private heap
// carves its small blocks from chunks of its own (RecordArena, one per size
// class), so programs and texts never sit between the rows and cell arrays
// that malloc hands out in the order they are made; formula records, made by
// the hundred thousand and read by every walk, lie side by side in theirs.
#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <new>

#include <sanitizer/asan_interface.h>  // its poisoning macros do nothing in other builds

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

// Records of one size, carved in order from chunks that hold nothing else:
// records made one after another lie side by side, and a walk over them in
// that order streams through memory. A freed record is reused first (the last
// freed first); when the last live record is freed the chunks go back to the
// system, so an arena emptied by a closed workbook holds no memory. Chunks
// grow from 1 KB to 64 KB. Allocate and Free pass no fault hook: the callers
// count the allocation (EngineAllocRecord, HeapAllocBlock). Records are
// aligned to 8 bytes, or to 16 when their size is a multiple of 16. Under
// AddressSanitizer free records and unused chunk space are poisoned, so reads
// of a freed record are caught as they are with malloc.
//
// An indexed arena (made with a count of records) carves its records from
// one range of addresses reserved up front and given memory as it fills:
// each record then has a dense 32-bit index, record i lying at
// Base() + i * RecordBytes() (index 0 is never a record), so that records
// can refer to one another in four bytes instead of eight. Its records are
// rounded to 4 bytes only, and the memory behind them is committed in
// growing steps, on huge pages past the first few megabytes.
class RecordArena {
public:
    // recordBytes is rounded up to a multiple of 8.
    explicit RecordArena(size_t recordBytes);
    // An indexed arena for up to `records` records of recordBytes (rounded up
    // to a multiple of 4); where the system cannot reserve so many, as many
    // as it can (a few million at least, or none: then nothing is allocated).
    RecordArena(size_t recordBytes, uint32_t records);
    ~RecordArena();
    RecordArena(const RecordArena&) = delete;
    RecordArena& operator=(const RecordArena&) = delete;

    // Null when the system has no memory for a new chunk.
    void* Allocate();
    // Allocate's common case, inline: the next record of the newest chunk,
    // when no freed record waits to be reused; null otherwise.
    void* TakeUnused() {
        if (freed_ || size_t(unusedEnd_ - unused_) < recordBytes_) return nullptr;
        void* record = unused_;
        unused_ += recordBytes_;
        ASAN_UNPOISON_MEMORY_REGION(record, recordBytes_);
        ++live_;
        return record;
    }
    // The record must come from this arena and be live.
    void Free(void* record);
    size_t RecordBytes() const { return recordBytes_; }
    size_t Live() const { return live_; }
    // An indexed arena's first address (record 0's place); null otherwise.
    char* Base() const { return region_; }

private:
    struct Chunk;
    bool AddChunk();
    bool Commit();
    void ReleaseChunks();

    size_t recordBytes_;
    size_t live_ = 0;
    Chunk* chunks_ = nullptr;  // newest first
    char* unused_ = nullptr;   // the newest chunk's records not yet handed out
    char* unusedEnd_ = nullptr;
    void* freed_ = nullptr;  // freed records, each holding the next one's address
    size_t nextChunkBytes_;
    // An indexed arena's reserved range and the part of it given memory.
    bool indexed_ = false;
    char* region_ = nullptr;
    size_t regionBytes_ = 0;
    size_t committedBytes_ = 0;
};

// The ordinary allocator of the engine (malloc behind the fault hook).
void* EngineAlloc(size_t bytes);
// Resizes a block of EngineAlloc (null allocates), keeping its contents up to
// the smaller size; counted as one allocation of the new size. On failure the
// old block stays valid and null is returned. A large block grows where it
// lies, or has its pages moved, instead of being copied into fresh memory:
// its pages are not touched again.
void* EngineRealloc(void* block, size_t bytes);
void EngineFree(void* block);
namespace heap_detail {
// What the inline allocation path reads of the fault hooks: the allocations
// asked for since a hook was last set or cleared, and whether one is set.
struct AllocationTally {
    int64_t count = 0;
    bool hooked = false;
};
extern AllocationTally g_tally;
void* AllocRecordThroughHooks(RecordArena& arena);
}  // namespace heap_detail

// A record of the arena behind the fault hook, counted as one allocation of
// its size; null when memory runs out. Every formula stored takes one: the
// common case is inline.
inline void* EngineAllocRecord(RecordArena& arena) {
    if (!heap_detail::g_tally.hooked) {
        if (void* record = arena.TakeUnused()) {
            ++heap_detail::g_tally.count;
            return record;
        }
    }
    return heap_detail::AllocRecordThroughHooks(arena);
}
void EngineFreeRecord(RecordArena& arena, void* record);

// A type whose records come from an arena of its own names it:
// static RecordArena& Arena().
template <class T>
concept ArenaRecord = requires {
    { T::Arena() } -> std::same_as<RecordArena&>;
};

// Object construction on the ordinary allocator, or on the type's arena;
// null when memory runs out.
template <class T, class... Args>
[[gnu::always_inline]] inline T* EngineNew(Args&&... args) {
    void* p;
    if constexpr (ArenaRecord<T>) {
        static_assert(alignof(T) <= 8);  // an indexed arena aligns to 4: its types say so
        p = EngineAllocRecord(T::Arena());
    } else {
        p = EngineAlloc(sizeof(T));
    }
    return p ? new (p) T(static_cast<Args&&>(args)...) : nullptr;
}
template <class T>
void EngineDelete(T* object) {
    if (!object) return;
    object->~T();
    if constexpr (ArenaRecord<T>) EngineFreeRecord(T::Arena(), object);
    else EngineFree(object);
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
