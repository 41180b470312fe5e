/*
 * Keeps the private heap as a doubly linked list of malloc blocks, each with a BlockHeader in
 * front of it, and puts one shared fault hook, g_faults, in front of both that heap and the
 * ordinary allocator. HeapAllocBlock creates the heap on first use and returns the memory just
 * past a new header. The free and realloc paths step back to that header and check its magic
 * before they touch the list.
 */
#include "engine/heap.h"

#include <cstdlib>
#include <cstring>

#include "platform/base/text.h"

namespace {

// Header in front of every private-heap block. 32 bytes keep the payload
// aligned for any record the engine stores there.
struct BlockHeader {
    BlockHeader* prev;
    BlockHeader* next;
    size_t size;
    uint64_t magic;
};
static_assert(sizeof(BlockHeader) % alignof(std::max_align_t) == 0);

constexpr uint64_t kBlockMagic = 0x4B434F4C42504148ull;  // marks live blocks
constexpr uint64_t kFreedMagic = 0x4445455246504148ull;

// failAt counts attempts from the last reset: with 3, the third call is refused, and with sticky
// set, every later one too.
struct FaultHook {
    int64_t failAt = 0;  // 0: off
    bool sticky = false;
    bool budgetOn = false;
    size_t budget = 0;
    size_t spent = 0;
    int64_t count = 0;
};

FaultHook g_faults;

}  // namespace

struct AppHeap {
    BlockHeader* first = nullptr;
    size_t blocks = 0;
};

namespace {
AppHeap* g_heap = nullptr;

// Decides whether an allocation of `bytes` may go ahead.
bool AllowAllocation(size_t bytes) {
    // Each attempt is counted, refused ones included; frees never lower spent, so with a budget of
    // 100 and 60 spent, 50 fails and 40 succeeds.
    ++g_faults.count;
    if (g_faults.failAt > 0) {
        if (g_faults.count == g_faults.failAt) return false;
        if (g_faults.sticky && g_faults.count > g_faults.failAt) return false;
    }
    if (g_faults.budgetOn) {
        if (bytes > g_faults.budget - g_faults.spent) return false;
        g_faults.spent += bytes;
    }
    return true;
}

void Link(BlockHeader* h) {
    h->prev = nullptr;
    h->next = g_heap->first;
    if (h->next) h->next->prev = h;
    g_heap->first = h;
    ++g_heap->blocks;
}

void Unlink(BlockHeader* h) {
    if (h->prev) h->prev->next = h->next;
    else g_heap->first = h->next;
    if (h->next) h->next->prev = h->prev;
    --g_heap->blocks;
}

BlockHeader* HeaderOf(void* block) {
    return reinterpret_cast<BlockHeader*>(static_cast<char*>(block) - sizeof(BlockHeader));
}

}  // namespace

void CreateAppHeap() {
    if (!g_heap) g_heap = new AppHeap;
}

void DestroyAppHeap() {
    if (!g_heap) return;
    BlockHeader* h = g_heap->first;
    while (h) {
        BlockHeader* next = h->next;
        h->magic = kFreedMagic;
        std::free(h);
        h = next;
    }
    delete g_heap;
    g_heap = nullptr;
}

bool AppHeapExists() { return g_heap != nullptr; }

size_t AppHeapBlockCount() { return g_heap ? g_heap->blocks : 0; }

void* HeapAllocBlock(size_t bytes) {
    CreateAppHeap();
    // Sizes above half the address range are refused before the hook counts them, so adding the
    // header cannot wrap.
    if (bytes > SIZE_MAX / 2 || !AllowAllocation(bytes)) return nullptr;
    auto* h = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + bytes));
    if (!h) return nullptr;
    h->size = bytes;
    h->magic = kBlockMagic;
    Link(h);
    void* payload = h + 1;
#ifndef NDEBUG
    std::memset(payload, 0xCD, bytes);
#endif
    return payload;
}

void* HeapReAllocBlock(void* block, size_t bytes) {
    if (!block) return HeapAllocBlock(bytes);
    BlockHeader* old = HeaderOf(block);
    // A block without the live magic gets null. The new block is filled before the old one is
    // freed, so a refused allocation leaves the old block intact.
    if (old->magic != kBlockMagic) return nullptr;
    void* fresh = HeapAllocBlock(bytes);
    if (!fresh) return nullptr;
    std::memcpy(fresh, block, old->size < bytes ? old->size : bytes);
    HeapFreeBlock(block);
    return fresh;
}

void HeapFreeBlock(void* block) {
    if (!block || !g_heap) return;
    BlockHeader* h = HeaderOf(block);
    // A block of a destroyed heap or a double free is ignored rather than
    // corrupting the list.
    if (h->magic != kBlockMagic) return;
    h->magic = kFreedMagic;
    Unlink(h);
    std::free(h);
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
    // When the text ends early, the slot at length is terminated too; the slots in between keep
    // the allocator's fill.
    copy[n] = 0;
    if (n < length) copy[length] = 0;
    return copy;
}

void* EngineAlloc(size_t bytes) {
    if (!AllowAllocation(bytes)) return nullptr;
    // A zero-byte request still takes one byte, so null means only refusal or exhaustion.
    return std::malloc(bytes ? bytes : 1);
}

void EngineFree(void* block) { std::free(block); }

void FailNthAllocation(int64_t n, bool sticky) {
    // Resetting the whole hook clears the count and any budget, so the two hooks never act
    // together.
    g_faults = FaultHook{};
    g_faults.failAt = n;
    g_faults.sticky = sticky;
}

void SetAllocationBudget(size_t bytes) {
    g_faults = FaultHook{};
    g_faults.budgetOn = true;
    g_faults.budget = bytes;
}

void ClearAllocationFaults() { g_faults = FaultHook{}; }

int64_t AllocationCount() { return g_faults.count; }
