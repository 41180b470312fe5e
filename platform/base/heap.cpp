#include "platform/base/heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace heap {

void Reserve(std::size_t bytes) {
    constexpr std::size_t kMinReserve = std::size_t(4) << 20;
    // mallopt takes ints; more than this is not asked for at once.
    constexpr std::size_t kMaxReserve = std::size_t(512) << 20;
    // glibc's largest: blocks up to this come from the heap, not from
    // mappings of their own outside it.
    constexpr int kMmapThreshold = 32 << 20;
    constexpr std::size_t kProbe = std::size_t(1) << 20;
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    static std::size_t reserved = 0;
    bytes = std::min(bytes, kMaxReserve);
    if (bytes < kMinReserve || bytes <= reserved) return;
    reserved = bytes;
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, int(2 * bytes));
    mallopt(M_TOP_PAD, int(bytes));
    // A block larger than what the heap has free at its end makes it grow
    // by the pad. Called through a volatile pointer: the compiler drops a
    // malloc whose block is freed at once.
    const std::size_t probe = mallinfo2().keepcost + kProbe;
    if (probe >= std::size_t(kMmapThreshold)) return;  // that much is free already
    void* (*volatile allocate)(std::size_t) = std::malloc;
    void* block = allocate(probe);
    if (!block) return;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    std::free(block);
    // Only where the block came from the heap's new end (not so under
    // another allocator, such as a sanitizer's).
    if (at + probe > end || end - at > probe + bytes + kHugePage) return;
    const std::uintptr_t from = (at + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t to = end & ~(kHugePage - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace heap
