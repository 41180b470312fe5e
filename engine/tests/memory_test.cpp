/*
 * Exercises the engine's memory layer: the app heap and its block count, fixed-size record arenas,
 * allocation fault hooks, the id pool with reference counts and a free list, growable arrays, and
 * the single pending app error. The fault hooks count every allocation made through
 * HeapAllocBlock, EngineAlloc and EngineNew, so a test can fail one chosen step and then check
 * that the failed call left sizes, free-list heads and the heap's block count as they were. While
 * an error is pending, later array stores are refused until ClearAppError runs.
 */
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/array.h"
#include "engine/model/pool.h"
#include "engine/formula/recalc.h"
#include "engine/res/ids.h"
#include "engine/model/strings.h"
#include "engine_fixture.h"

using MemoryTest = EngineTest;

// DestroyAppHeap releases whatever blocks are still live, so the reallocated block c is never
// freed by hand; CreateAppHeap then gives later code an empty heap again.
TEST_F(MemoryTest, HeapBlocksAreFreedWithTheHeap) {
    void* a = HeapAllocBlock(10);
    void* b = HeapAllocBlock(1000);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(AppHeapBlockCount(), 2u);
    HeapFreeBlock(a);
    EXPECT_EQ(AppHeapBlockCount(), 1u);
    // Reallocating keeps the count at 1, so the old block is released or reused rather than left
    // behind.
    void* c = HeapReAllocBlock(b, 2000);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(AppHeapBlockCount(), 1u);
    DestroyAppHeap();  // frees c; ASan reports a leak otherwise
    EXPECT_FALSE(AppHeapExists());
    CreateAppHeap();
    EXPECT_EQ(AppHeapBlockCount(), 0u);
}

// A block freed twice is a fault the heap catches; a release build ignores the
// second free rather than corrupting its free lists.
TEST_F(MemoryTest, ABlockFreedTwiceIsCaught) {
    void* keep = HeapAllocBlock(10);  // keeps the size class's chunk, and the freed record, alive
    void* block = HeapAllocBlock(10);
    ASSERT_TRUE(keep && block);
    HeapFreeBlock(block);
    // Death tests run the statement in a child process, so in a debug build the parent's heap
    // still holds only keep afterwards, and in a release build the ignored second free must also
    // leave the count at 1.
    EXPECT_DEBUG_DEATH(HeapFreeBlock(block), "freed once");
    EXPECT_EQ(AppHeapBlockCount(), 1u);
    HeapFreeBlock(keep);
}

TEST_F(MemoryTest, StrDupCopiesOntoTheHeap) {
    // Null and empty text both give nullptr, so an empty string costs no block.
    EXPECT_EQ(StrDup(nullptr), nullptr);
    EXPECT_EQ(StrDup(u""), nullptr);
    WCHAR* s = StrDup(u"abc");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::u16string(s), u"abc");
    // Only the first 3 units are copied, and a terminator is added after them.
    WCHAR* t = StrDupSized(u"abcdef", 3);
    EXPECT_EQ(std::u16string(t), u"abc");
    // Unlike StrDup, a sized copy of null still returns a buffer, one that holds an empty string.
    WCHAR* e = StrDupSized(nullptr, 4);
    EXPECT_EQ(e[0], 0);
}

// A one-shot fault fails only the nth allocation counted across both allocators: call 1 succeeds,
// call 2 fails, and call 3 succeeds again.
TEST_F(MemoryTest, FaultHooksFailTheNthAllocationOrBeyondABudget) {
    FailNthAllocation(2);
    EXPECT_NE(HeapAllocBlock(8), nullptr);
    EXPECT_EQ(EngineAlloc(8), nullptr);
    void* third = EngineAlloc(8);
    EXPECT_NE(third, nullptr);
    EngineFree(third);

    // A sticky fault fails every allocation from the nth on.
    FailNthAllocation(1, /*sticky=*/true);
    EXPECT_EQ(HeapAllocBlock(8), nullptr);
    EXPECT_EQ(HeapAllocBlock(8), nullptr);

    // Setting a budget ends the sticky fault. With 100 bytes, 60 passes, a second 60 (which would
    // make 120) fails and is not charged, and 40 reaches exactly 100, so the limit itself is
    // allowed.
    SetAllocationBudget(100);
    EXPECT_NE(HeapAllocBlock(60), nullptr);
    EXPECT_EQ(HeapAllocBlock(60), nullptr);
    EXPECT_NE(HeapAllocBlock(40), nullptr);
    ClearAllocationFaults();
    EXPECT_NE(HeapAllocBlock(1000), nullptr);
}

// The byte pattern changes with each step i, so bytes left over from an earlier step cannot pass;
// for example, at i = 3 (15 to 16 bytes) byte 2 must hold 2*7+3 = 17.
TEST_F(MemoryTest, HeapBlocksKeepTheirBytesAcrossSizeClasses) {
    // Sizes on both sides of the size-class edges and of the largest class;
    // each grown or shrunk into the next, keeping what both sizes hold.
    const size_t sizes[] = {0, 1, 15, 16, 17, 100, 1023, 1024, 1025, 5000, 16, 0};
    // Even a zero-byte request yields a live, aligned block that counts as one.
    auto* block = static_cast<uint8_t*>(HeapAllocBlock(sizes[0]));
    ASSERT_NE(block, nullptr);
    for (size_t i = 1; i < std::size(sizes); ++i) {
        const size_t had = sizes[i - 1], size = sizes[i];
        for (size_t b = 0; b < had; ++b) block[b] = uint8_t(b * 7 + i);
        auto* grown = static_cast<uint8_t*>(HeapReAllocBlock(block, size));
        ASSERT_NE(grown, nullptr) << size;
        // Every size, including 0 and sizes beyond the largest class, must come back 16-byte
        // aligned.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(grown) % 16, 0u) << size;
        for (size_t b = 0; b < std::min(had, size); ++b)
            ASSERT_EQ(grown[b], uint8_t(b * 7 + i)) << had << " -> " << size;
        block = grown;
        EXPECT_EQ(AppHeapBlockCount(), 1u);
    }
    HeapFreeBlock(block);
    EXPECT_EQ(AppHeapBlockCount(), 0u);
}

// A 40-byte record size is already a multiple of 8, so it is kept as given and consecutive records
// lie exactly 40 bytes apart.
TEST_F(MemoryTest, ArenaRecordsLieInOrderAndTheLastFreedIsReusedFirst) {
    RecordArena arena(40);
    EXPECT_EQ(arena.RecordBytes(), 40u);
    std::vector<char*> records;
    for (int i = 0; i < 20; ++i) records.push_back(static_cast<char*>(arena.Allocate()));
    // The first chunk (1 KB less its header) holds them all, side by side.
    for (int i = 1; i < 20; ++i) EXPECT_EQ(records[i] - records[i - 1], 40) << i;
    EXPECT_EQ(arena.Live(), 20u);
    arena.Free(records[3]);
    arena.Free(records[11]);
    // Freed records form a last-in, first-out list: 11 comes back before 3, and only after both is
    // fresh space used, 40 bytes past record 19.
    EXPECT_EQ(arena.Allocate(), records[11]);
    EXPECT_EQ(arena.Allocate(), records[3]);
    EXPECT_EQ(static_cast<char*>(arena.Allocate()) - records[19], 40);
    EXPECT_EQ(arena.Live(), 21u);
    // Past the first chunk the records go on in a new one.
    for (int i = 0; i < 200; ++i) ASSERT_NE(arena.Allocate(), nullptr);
    EXPECT_EQ(arena.Live(), 221u);
    // Record sizes round up to a multiple of 8, with 8 as the least: 1 becomes 8, and 41 becomes
    // 48.
    EXPECT_EQ(RecordArena(1).RecordBytes(), 8u);  // room for the free list's link
    EXPECT_EQ(RecordArena(41).RecordBytes(), 48u);
}

// EngineNew asks the fault hook before taking a record, so the failed first call leaves the
// arena's live count at 0.
TEST_F(MemoryTest, FormulaRecordsComeFromTheirArenaThroughTheFaultHook) {
    FailNthAllocation(1);
    EXPECT_EQ(EngineNew<FormulaRec>(), nullptr);
    EXPECT_EQ(FormulaRec::Arena().Live(), 0u);
    FormulaRec* a = EngineNew<FormulaRec>();
    FormulaRec* b = EngineNew<FormulaRec>();
    ASSERT_TRUE(a && b);
    // The count includes the failed attempt: 1 failed plus 2 made.
    EXPECT_EQ(AllocationCount(), 3);
    EXPECT_EQ(reinterpret_cast<char*>(b) - reinterpret_cast<char*>(a), int(sizeof(FormulaRec)));
    EXPECT_EQ(FormulaRec::Arena().Live(), 2u);
    // A new record starts unlinked from any chain and holds an empty result.
    EXPECT_EQ(a->Next(), nullptr);
    EXPECT_FALSE(a->Linked());
    EXPECT_TRUE(a->result.IsEmpty());
    EngineDelete(a);
    EngineDelete(b);
    EXPECT_EQ(FormulaRec::Arena().Live(), 0u);
}

// Ids are slot indexes handed out in order. PoolAddRef returns the id it was given, so two
// releases are needed before slot 1 is free, and the next add reuses it.
TEST_F(MemoryTest, PoolHandsOutIdsAndReusesTheLastFreed) {
    Pool pool;
    PoolInit(pool);
    const char16_t text[] = u"x";
    EXPECT_EQ(PoolAdd(pool, text, sizeof text, 1), 0);
    EXPECT_EQ(PoolAdd(pool, text, sizeof text, 1), 1);
    EXPECT_EQ(PoolAdd(pool, text, sizeof text, 1), 2);
    EXPECT_EQ(PoolAddRef(pool, 1), 1);
    PoolRelease(pool, 1);
    EXPECT_TRUE(PoolIdValid(pool, 1));
    PoolRelease(pool, 1);
    EXPECT_FALSE(PoolIdValid(pool, 1));
    EXPECT_EQ(PoolAdd(pool, text, sizeof text, 1), 1);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(PoolItem(pool, 1))), u"x");
    // PoolClear returns 3 here, as many as the live items, and frees the items but not the slot
    // array.
    EXPECT_EQ(PoolClear(pool), 3);
    ArrayFree(pool.slots);
}

TEST_F(MemoryTest, PoolIgnoresMinusOne) {
    Pool pool;
    PoolInit(pool);
    int32_t id = PoolAdd(pool, "ab", 2, 1);
    // -1 is what a failed PoolAdd returns, so passing it to AddRef or Release changes nothing; the
    // single item keeps its count of 1.
    EXPECT_EQ(PoolAddRef(pool, -1), -1);
    PoolRelease(pool, -1);
    EXPECT_EQ(PoolRefCount(pool, id), 1u);
    // After one add the head names slot 1, the next slot to hand out.
    EXPECT_EQ(pool.head, 1);
    PoolClear(pool);
    ArrayFree(pool.slots);
}

TEST_F(MemoryTest, IdsOfFreeSlotsNameNoItem) {
    // Ids can come from outside (files, the clipboard): one that names a free
    // slot must find nothing rather than the free list's link.
    Pool pool;
    PoolInit(pool);
    const char16_t text[] = u"x";
    for (int i = 0; i < 4; ++i) PoolAdd(pool, text, sizeof text, 1);
    PoolRelease(pool, 2);
    PoolRelease(pool, 0);
    // Ids 0 and 2 are freed slots, 4 lies past the last item, and 99 and -7 lie outside the pool.
    // The adds that follow show that AddRef and Release on these ids left the free list intact.
    for (int32_t id : {0, 2, 4, 99, -7}) {
        EXPECT_FALSE(PoolIdValid(pool, id)) << id;
        EXPECT_EQ(PoolItem(pool, id), nullptr) << id;
        EXPECT_EQ(PoolRefCount(pool, id), 0u) << id;
        PoolAddRef(pool, id);
        PoolRelease(pool, id);
    }
    // Slot 0 was released last, so it comes back before slot 2.
    EXPECT_EQ(PoolAdd(pool, text, sizeof text, 1), 0);
    EXPECT_EQ(PoolAdd(pool, text, sizeof text, 1), 2);
    EXPECT_EQ(PoolClear(pool), 4);
    ArrayFree(pool.slots);
}

TEST_F(MemoryTest, DetachingAndRebuildingTheFreeListKeepsLiveIds) {
    Pool pool;
    PoolInit(pool);
    for (int i = 0; i < 6; ++i) PoolAdd(pool, &i, sizeof i, 1);
    PoolRelease(pool, 1);
    PoolRelease(pool, 4);
    PoolSetSavedId(pool, 0, 7);
    // Detaching returns 4, equal to the number of live items (0, 2, 3, 5). It empties the head and
    // nulls every free slot, including slot 6, the spare free slot kept past the last item.
    EXPECT_EQ(PoolDetachFreeList(pool), 4);
    EXPECT_EQ(pool.head, -1);
    for (int i : {1, 4, 6}) EXPECT_EQ(pool.slots[i], nullptr) << i;
    // Rebuilding relinks the free slots and resets every live item's saved id, including the 7 set
    // on item 0 above.
    PoolRebuildFreeList(pool);
    for (int i : {0, 2, 3, 5}) {
        int v;
        std::memcpy(&v, PoolItem(pool, i), sizeof v);
        EXPECT_EQ(v, i);
        EXPECT_EQ(PoolSavedId(pool, i), 0xFFFFFFFFu);
    }
    int x = 0;
    // The rebuilt list hands out 6, 4, 1, and only then a new slot, 7.
    EXPECT_EQ(PoolAdd(pool, &x, sizeof x, 1), 6);  // the highest free index first
    EXPECT_EQ(PoolAdd(pool, &x, sizeof x, 1), 4);
    EXPECT_EQ(PoolAdd(pool, &x, sizeof x, 1), 1);
    EXPECT_EQ(PoolAdd(pool, &x, sizeof x, 1), 7);
    PoolClear(pool);
    ArrayFree(pool.slots);
}

// PoolAdd needs two allocations: the item, and room for a new spare free slot. Failing the first
// leaves the head at 0 and an out-of-memory error pending.
TEST_F(MemoryTest, PoolAddWithoutMemoryRecordsErrorAndKeepsThePool) {
    Pool pool;
    PoolInit(pool);
    FailNthAllocation(1);
    EXPECT_EQ(PoolAdd(pool, "a", 1, 1), -1);
    EXPECT_EQ(AppErrorPending(), kErrOutOfMemory);
    EXPECT_EQ(pool.head, 0);
    ClearAppError();
    // When the second allocation fails, the item already made is given back (the heap holds no
    // blocks afterward), and the head is unchanged.
    FailNthAllocation(2);  // the item is made, the new free slot is not
    EXPECT_EQ(PoolAdd(pool, "a", 1, 1), -1);
    EXPECT_EQ(pool.head, 0);
    EXPECT_EQ(AppHeapBlockCount(), 0u);
    ClearAppError();
    ClearAllocationFaults();
    EXPECT_EQ(PoolAdd(pool, "a", 1, 1), 0);
    PoolClear(pool);
    ArrayFree(pool.slots);
}

TEST_F(MemoryTest, TextItemsEndWithANul) {
    Pool pool;
    PoolInit(pool);
    const char16_t text[] = u"abcdef";
    // Only the given count of units is copied, and a NUL is appended.
    const int32_t id = PoolAddText(pool, text + 1, 3, 1);  // "bcd", not the rest
    ASSERT_GE(id, 0);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(PoolItem(pool, id))), u"bcd");
    // Null text with count 0 still makes an item, one that holds only the terminator.
    const int32_t empty = PoolAddText(pool, nullptr, 0, 1);
    ASSERT_GE(empty, 0);
    EXPECT_EQ(static_cast<const char16_t*>(PoolItem(pool, empty))[0], 0);
    EXPECT_EQ(PoolAddText(pool, text, 0x7FFFFFF, 1), -1);  // beyond any text
    EXPECT_EQ(AppErrorPending(), kErrOutOfMemory);
    ClearAppError();
    PoolClear(pool);
    ArrayFree(pool.slots);
}

// The first allocation is exact. Later growth steps by size/8, clamped to between 4 and 1024,
// unless a grow-by is set, and never gives less than what is asked. Traced: 1 to 2 gives 1+4 = 5;
// 100 gives 100+12 = 112; 20000 gives 20000+1024 = 21024; 10 with grow-by 3 gives 13; for 10 to
// 40, 10+4 = 14 is too small, so 40.
TEST_F(MemoryTest, ArraysGrowByTheRule) {
    struct Case {
        int32_t from, to, growBy, capacity;
    } cases[] = {
        {0, 1, 0, 1},              // exact on first allocation
        {1, 2, 0, 5},              // step at least 4
        {100, 101, 0, 112},        // step size / 8
        {20000, 20001, 0, 21024},  // step at most 1024
        {10, 11, 3, 13},           // an explicit grow-by
        {10, 40, 0, 40},           // at least what is asked
    };
    for (const Case& c : cases) {
        PtrArray a;
        // The grow-by given here stays with the array and governs the second call, which passes
        // none.
        ArraySetSize(a, c.from, c.growBy);
        ArraySetSize(a, c.to);
        EXPECT_EQ(a.capacity, c.capacity) << c.from << " -> " << c.to;
        EXPECT_EQ(a.size, c.to);
        // Elements added by growth read as zero.
        for (int32_t i = 0; i < a.size; ++i) ASSERT_EQ(a[i], nullptr);
        ArrayFree(a);
    }
}

TEST_F(MemoryTest, ArrayFailureKeepsTheArrayAndBlocksLaterStores) {
    TypedArray<int16_t> a;
    for (int i = 0; i < 4; ++i) ShortArraySetAtGrow(a, i, int16_t(i + 1));
    int16_t* data = a.data;
    FailNthAllocation(1);
    // The failed grow leaves the data pointer, the size and the contents untouched.
    EXPECT_FALSE(ShortArraySetAtGrow(a, 10, 5));
    EXPECT_EQ(AppErrorPending(), kErrOutOfMemory);
    EXPECT_EQ(a.data, data);
    EXPECT_EQ(a.size, 4);
    EXPECT_EQ(a[3], 4);
    // While kErrOutOfMemory is pending nothing is stored, even within the capacity.
    EXPECT_FALSE(ShortArraySetAtGrow(a, 0, 9));
    EXPECT_FALSE(ArrayInsertAt(a, 0, int16_t(9)));
    EXPECT_EQ(a[0], 1);
    ClearAppError();
    EXPECT_TRUE(ShortArraySetAtGrow(a, 0, 9));
    ArrayFree(a);
}

TEST_F(MemoryTest, ArrayInsertAndRemove) {
    TypedArray<uint16_t> a;
    for (int i = 0; i < 5; ++i) WordArraySetAtGrow(a, i, uint16_t(i));
    // Each insert shifts later elements up by the count.
    ArrayInsertAt(a, 1, uint16_t(9), 2);  // 0 9 9 1 2 3 4
    // An insert past the end pads the gap with zeros up to the index.
    ArrayInsertAt(a, 9, uint16_t(7), 1);  // beyond the end: 0 9 9 1 2 3 4 0 0 7
    // A clamped removal trims the count to what exists: from index 8 of a size of 10, only 2 are
    // removed.
    ArrayRemoveAtClamped(a, 8, 10);       // 0 9 9 1 2 3 4 0
    ArrayRemoveAtClamped(a, 20, 1);       // nothing
    ArrayRemoveAt(a, 0, 1);               // 9 9 1 2 3 4 0
    std::vector<uint16_t> got(a.data, a.data + a.size);
    EXPECT_EQ(got, (std::vector<uint16_t>{9, 9, 1, 2, 3, 4, 0}));
    ArrayFree(a);
}

// Only the first nonzero error is kept: 0 sets nothing, and the later sheet-name error is dropped.
// With the show flag set, reporting shows the message once through the host and clears the pending
// error, so a second report shows nothing.
TEST_F(MemoryTest, FirstErrorWinsAndIsShownOnce) {
    TheAppError().show = 1;
    SetAppError(0);
    EXPECT_EQ(AppErrorPending(), 0);
    SetAppError(kErrOutOfMemory);
    SetAppError(kErrSheetNameExists);
    ReportAppError(nullptr);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, u"Out of memory");
    EXPECT_EQ(host.messages[0].caption, u"Lumo");
    EXPECT_EQ(AppErrorPending(), 0);
    ReportAppError(nullptr);
    EXPECT_EQ(host.messages.size(), 1u);
}

// Without the show flag, reporting neither shows the message nor clears the pending error.
TEST_F(MemoryTest, NothingIsShownWithoutTheShowFlag) {
    SetAppError(kErrOutOfMemory);
    ReportAppError(nullptr);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(AppErrorPending(), kErrOutOfMemory);
}

TEST_F(MemoryTest, ErrorTexts) {
    struct Case {
        int32_t code;
        const char16_t* text;
    } cases[] = {
        {15, u"Out of memory"},
        {19, u"\"(\" missing"},
        {24, u"String must be terminated by \""},
        {27, u"Reference expected after \"!\" "},
        {48, u"There is insufficient space to save document."},
        {99, u"Error no. 99"},
        {-3, u"Error no. -3"},
    };
    for (const Case& c : cases) {
        WCHAR buffer[kAppErrorTextMax];
        // Codes without a text, including negative ones, are written as "Error no." followed by
        // the code.
        AppErrorText(c.code, buffer);
        EXPECT_EQ(std::u16string(buffer), c.text) << c.code;
    }
    EXPECT_EQ(EngineString(IDS_DEFAULT_SHEET_NAME), u"Sheet");
    EXPECT_EQ(EngineString(IDS_APP_ERROR_BASE), u"OK");
}
