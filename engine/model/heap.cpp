#include "engine/model/heap.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <sys/mman.h>

#include "platform/base/text.h"

#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_ASAN 1
#endif
#endif
#ifdef ENGINE_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Memory carved from a chunk is the engine's to guard: under AddressSanitizer
// what no one owns is poisoned.
void Poison(const void* p, size_t bytes) {
#ifdef ENGINE_ASAN
    // Poisoning reads nothing, though its pointer is to const: GCC would take
    // a fresh chunk for a read of uninitialised memory.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    __asan_poison_memory_region(p, bytes);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#else
    (void)p;
    (void)bytes;
#endif
}

void Unpoison(const void* p, size_t bytes) {
#ifdef ENGINE_ASAN
    __asan_unpoison_memory_region(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

struct FaultHook {
    int64_t failAt = 0;  // 0: off
    bool sticky = false;
    bool budgetOn = false;
    size_t budget = 0;
    size_t spent = 0;
};

FaultHook g_faults;

// Decides whether an allocation of `bytes` may go ahead.
bool AllowAllocation(size_t bytes) {
    const int64_t count = ++heap_detail::g_tally.count;
    if (g_faults.failAt > 0) {
        if (count == g_faults.failAt) return false;
        if (g_faults.sticky && count > g_faults.failAt) return false;
    }
    if (g_faults.budgetOn) {
        if (bytes > g_faults.budget - g_faults.spent) return false;
        g_faults.spent += bytes;
    }
    return true;
}

constexpr size_t kFirstChunkBytes = 1024;
constexpr size_t kLargestChunkBytes = size_t{64} * 1024;

}  // namespace

// ---- Record arenas ---------------------------------------------------------

// A chunk's header; 16 bytes keep the records behind it aligned as malloc's
// memory is.
struct RecordArena::Chunk {
    Chunk* next;
    size_t bytes;
};

RecordArena::RecordArena(size_t recordBytes)
    : recordBytes_((std::max(recordBytes, sizeof(void*)) + 7) & ~size_t(7)), nextChunkBytes_(kFirstChunkBytes) {}

RecordArena::RecordArena(size_t recordBytes, uint32_t records)
    : recordBytes_((std::max(recordBytes, sizeof(void*)) + 3) & ~size_t(3)),
      nextChunkBytes_(kFirstChunkBytes),
      indexed_(true) {
    // Address space, not memory: nothing is committed until records are
    // made. A system that refuses the whole range (an address-space limit)
    // gets a smaller one.
    constexpr uint32_t kFewestRecords = uint32_t(1) << 22;
    for (uint64_t count = uint64_t(records) + 1; region_ == nullptr; count /= 2) {
        const size_t bytes = size_t(count) * recordBytes_;
        void* p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p != MAP_FAILED) {
            region_ = static_cast<char*>(p);
            regionBytes_ = bytes;
        } else if (count <= kFewestRecords) {
            break;
        }
    }
    // Record 0 is never handed out: index 0 means none.
    unused_ = unusedEnd_ = region_ ? region_ + recordBytes_ : nullptr;
}

RecordArena::~RecordArena() {
    ReleaseChunks();
    if (region_) munmap(region_, regionBytes_);
}

void* RecordArena::Allocate() {
    if (void* record = freed_) {
        Unpoison(record, recordBytes_);
        std::memcpy(&freed_, record, sizeof freed_);
        ++live_;
        return record;
    }
    if (size_t(unusedEnd_ - unused_) < recordBytes_ && !(indexed_ ? Commit() : AddChunk())) return nullptr;
    assert(size_t(unusedEnd_ - unused_) % recordBytes_ == 0 && "the unused space is whole records");
    return TakeUnused();
}

void RecordArena::Free(void* record) {
    assert(record && live_ > 0);
    if (--live_ == 0) {
        ReleaseChunks();
        return;
    }
    std::memcpy(record, &freed_, sizeof freed_);
    freed_ = record;
    Poison(record, recordBytes_);
}

bool RecordArena::AddChunk() {
    static_assert(sizeof(Chunk) == 16);
    const size_t bytes = std::max(nextChunkBytes_, sizeof(Chunk) + recordBytes_);
    auto* chunk = static_cast<Chunk*>(std::malloc(bytes));
    if (!chunk) return false;
    chunk->next = chunks_;
    chunk->bytes = bytes;
    chunks_ = chunk;
    unused_ = reinterpret_cast<char*>(chunk + 1);
    unusedEnd_ = unused_ + (bytes - sizeof(Chunk)) / recordBytes_ * recordBytes_;
    Poison(unused_, size_t(unusedEnd_ - unused_));
    nextChunkBytes_ = std::min(bytes * 2, kLargestChunkBytes);
    return true;
}

// Gives the next part of an indexed arena's range memory: 64 KB first, then
// as much again as it has, up to 64 MB at a time. The unused records run on
// where they ended.
bool RecordArena::Commit() {
    constexpr size_t kFirstCommit = size_t(64) << 10;
    constexpr size_t kLargestCommit = size_t(64) << 20;
    // Past this the records lie on huge pages: a few page faults for a
    // grid of formulas instead of tens of thousands, while a program with a
    // few formulas keeps small pages.
    constexpr size_t kHugePagesFrom = size_t(2) << 20;
    const size_t grow =
        std::min({std::max(committedBytes_, kFirstCommit), kLargestCommit, regionBytes_ - committedBytes_});
    if (!region_ || grow < recordBytes_) return false;
    char* const from = region_ + committedBytes_;
    if (mprotect(from, grow, PROT_READ | PROT_WRITE) != 0) return false;
    if (committedBytes_ + grow > kHugePagesFrom) {
        char* const huge = region_ + std::max(committedBytes_, kHugePagesFrom);
        madvise(huge, size_t(from + grow - huge), MADV_HUGEPAGE);
    }
    committedBytes_ += grow;
    unusedEnd_ = region_ + committedBytes_ / recordBytes_ * recordBytes_;
    Poison(unused_, size_t(unusedEnd_ - unused_));
    return true;
}

void RecordArena::ReleaseChunks() {
    while (Chunk* chunk = chunks_) {
        chunks_ = chunk->next;
        Unpoison(chunk, chunk->bytes);
        std::free(chunk);
    }
    if (region_) {
        // The range stays reserved and committed; its pages go back.
        char* const first = region_ + recordBytes_;
        if (unused_ > region_) madvise(region_, size_t(unused_ - region_), MADV_DONTNEED);
        unused_ = first;
        unusedEnd_ = std::max(first, region_ + committedBytes_ / recordBytes_ * recordBytes_);
        Poison(unused_, size_t(unusedEnd_ - unused_));
    } else {
        unused_ = unusedEnd_ = nullptr;
    }
    freed_ = nullptr;
    live_ = 0;
    nextChunkBytes_ = kFirstChunkBytes;
}

// ---- The private heap --------------------------------------------------------

namespace {

// In front of every private-heap block. 16 bytes keep the payload aligned for
// any record the engine stores there.
struct BlockHeader {
    size_t size;  // bytes asked for
    uint64_t magic;
};
static_assert(sizeof(BlockHeader) % alignof(std::max_align_t) == 0);

// A block beyond the largest size class is malloc's own, linked so that
// destroying the heap frees it; its header ends just before the payload, as a
// small block's does.
struct LargeBlock {
    LargeBlock* prev;
    LargeBlock* next;
    BlockHeader header;
};
static_assert(offsetof(LargeBlock, header) + sizeof(BlockHeader) == sizeof(LargeBlock));

constexpr uint64_t kBlockMagic = 0x4B434F4C42504148ull;  // marks live blocks
constexpr uint64_t kFreedMagic = 0x4445455246504148ull;

// Small blocks come from one arena per size class: class i holds payloads of
// up to (i + 1) * 16 bytes, header included in the record.
constexpr size_t kClassStep = 16;
constexpr size_t kClassCount = 64;
constexpr size_t kLargestSmallBlock = kClassStep * kClassCount;

size_t SizeClass(size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / kClassStep; }
// The record a small block takes in its class's arena, header included.
size_t RecordBytesOf(size_t bytes) { return sizeof(BlockHeader) + (SizeClass(bytes) + 1) * kClassStep; }

}  // namespace

struct AppHeap {
    std::optional<RecordArena> small[kClassCount];  // made on first use
    LargeBlock* large = nullptr;
    size_t blocks = 0;

    RecordArena& Arena(size_t bytes) {
        std::optional<RecordArena>& arena = small[SizeClass(bytes)];
        if (!arena) arena.emplace(RecordBytesOf(bytes));
        return *arena;
    }
};

namespace {
AppHeap* g_heap = nullptr;

// The header of a live block, readable until Seal poisons it again.
BlockHeader* HeaderOf(void* block) {
    auto* h = reinterpret_cast<BlockHeader*>(static_cast<char*>(block) - sizeof(BlockHeader));
    Unpoison(h, sizeof *h);
    return h;
}

// Guards a live block's header and the slack behind its payload.
void Seal(BlockHeader* h) {
    // The record's size comes from the block's, not from its arena: without
    // AddressSanitizer this is then no work at all.
    if (h->size <= kLargestSmallBlock)
        Poison(reinterpret_cast<char*>(h + 1) + h->size, RecordBytesOf(h->size) - sizeof *h - h->size);
    Poison(h, sizeof *h);
}

}  // namespace

void CreateAppHeap() {
    if (!g_heap) g_heap = new AppHeap;
}

void DestroyAppHeap() {
    if (!g_heap) return;
    LargeBlock* b = g_heap->large;
    while (b) {
        LargeBlock* next = b->next;
        Unpoison(&b->header, sizeof b->header);
        b->header.magic = kFreedMagic;
        std::free(b);
        b = next;
    }
    delete g_heap;  // the arenas free their chunks
    g_heap = nullptr;
}

bool AppHeapExists() { return g_heap != nullptr; }

size_t AppHeapBlockCount() { return g_heap ? g_heap->blocks : 0; }

void* HeapAllocBlock(size_t bytes) {
    CreateAppHeap();
    if (bytes > SIZE_MAX / 2 || !AllowAllocation(bytes)) return nullptr;
    BlockHeader* h;
    if (bytes <= kLargestSmallBlock) {
        h = static_cast<BlockHeader*>(g_heap->Arena(bytes).Allocate());
        if (!h) return nullptr;
    } else {
        auto* b = static_cast<LargeBlock*>(std::malloc(sizeof(LargeBlock) + bytes));
        if (!b) return nullptr;
        b->prev = nullptr;
        b->next = g_heap->large;
        if (b->next) b->next->prev = b;
        g_heap->large = b;
        h = &b->header;
    }
    h->size = bytes;
    h->magic = kBlockMagic;
    ++g_heap->blocks;
    void* payload = h + 1;
#ifndef NDEBUG
    std::memset(payload, 0xCD, bytes);
#endif
    Seal(h);
    return payload;
}

void* HeapReAllocBlock(void* block, size_t bytes) {
    if (!block) return HeapAllocBlock(bytes);
    BlockHeader* old = HeaderOf(block);
    assert(old->magic == kBlockMagic && "only a live block is resized");
    if (old->magic != kBlockMagic) return nullptr;
    const size_t oldSize = old->size;
    Seal(old);
    void* fresh = HeapAllocBlock(bytes);
    if (!fresh) return nullptr;
    std::memcpy(fresh, block, oldSize < bytes ? oldSize : bytes);
    HeapFreeBlock(block);
    return fresh;
}

void HeapFreeBlock(void* block) {
    if (!block || !g_heap) return;
    BlockHeader* h = HeaderOf(block);
    // A block is freed once, on the heap that made it. Should a fault free
    // one twice, a release build ignores it rather than corrupting the free
    // lists.
    assert(h->magic != kFreedMagic && "a block is freed once");
    assert(h->magic == kBlockMagic && "a block of this heap");
    if (h->magic != kBlockMagic) return;
    assert(g_heap->blocks > 0);
    h->magic = kFreedMagic;
    --g_heap->blocks;
    if (h->size <= kLargestSmallBlock) {
        // Its size class's arena made it: a size that names another class
        // would put the record on the wrong free list.
        assert(g_heap->small[SizeClass(h->size)] && g_heap->small[SizeClass(h->size)]->Live() > 0);
        g_heap->Arena(h->size).Free(h);
        return;
    }
    auto* b = reinterpret_cast<LargeBlock*>(reinterpret_cast<char*>(h) - offsetof(LargeBlock, header));
    assert((b->prev ? b->prev->next == b : g_heap->large == b) && "linked into the heap's large blocks");
    assert((!b->next || b->next->prev == b) && "linked into the heap's large blocks");
    if (b->prev) b->prev->next = b->next;
    else g_heap->large = b->next;
    if (b->next) b->next->prev = b->prev;
    std::free(b);
}

WCHAR* StrDup(const WCHAR* text) {
    if (!text || !*text) return nullptr;
    return StrDupSized(text, wcslen(text));
}

WCHAR* StrDupSized(const WCHAR* text, size_t length) {
    auto* copy = static_cast<WCHAR*>(HeapAllocBlock((length + 1) * sizeof(WCHAR)));
    if (!copy) return nullptr;
    size_t n = 0;
    if (text)
        while (n < length && text[n]) {
            copy[n] = text[n];
            ++n;
        }
    copy[n] = 0;
    if (n < length) copy[length] = 0;
    return copy;
}

void* EngineAlloc(size_t bytes) {
    if (!AllowAllocation(bytes)) return nullptr;
    return std::malloc(bytes ? bytes : 1);
}

void* EngineRealloc(void* block, size_t bytes) {
    if (!AllowAllocation(bytes)) return nullptr;
    return std::realloc(block, bytes ? bytes : 1);
}

void EngineFree(void* block) { std::free(block); }

heap_detail::AllocationTally heap_detail::g_tally;

void* heap_detail::AllocRecordThroughHooks(RecordArena& arena) {
    if (!AllowAllocation(arena.RecordBytes())) return nullptr;
    return arena.Allocate();
}

void EngineFreeRecord(RecordArena& arena, void* record) {
    if (record) arena.Free(record);
}

void FailNthAllocation(int64_t n, bool sticky) {
    g_faults = FaultHook{};
    heap_detail::g_tally = {0, true};
    g_faults.failAt = n;
    g_faults.sticky = sticky;
}

void SetAllocationBudget(size_t bytes) {
    g_faults = FaultHook{};
    heap_detail::g_tally = {0, true};
    g_faults.budgetOn = true;
    g_faults.budget = bytes;
}

void ClearAllocationFaults() {
    g_faults = FaultHook{};
    heap_detail::g_tally = {};
}

int64_t AllocationCount() { return heap_detail::g_tally.count; }
