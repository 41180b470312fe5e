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
    // The pad holds the reserve and what aligning it to huge pages costs at
    // both ends.
    const std::size_t pad = bytes + 2 * kHugePage;
    mallopt(M_TOP_PAD, int(pad));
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
    if (at + probe > end || end - at > probe + pad + kHugePage) return;
    // Growing, the heap marked its new free end just past the block, on a
    // small page: the huge pages start at the next 2 MB boundary after it
    // (a huge page is only made where nothing of its 2 MB was touched).
    constexpr std::size_t kHeader = 2 * sizeof(std::size_t);  // glibc's chunk header
    const std::uintptr_t from = (at + probe + kHeader + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t to = end & ~(kHugePage - 1);
    if (to <= from) return;
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    // The heap's free end starts again where the probe did, short of the
    // huge pages: what came next would fill that gap first, on small pages,
    // a fault each. A block kept over the gap makes the blocks after it
    // start on the huge pages; its own pages are never touched. Kept only
    // where it came from the free end as meant.
    void* gap = allocate(from - at - kHeader);
    if (gap && reinterpret_cast<std::uintptr_t>(gap) != at) std::free(gap);
}

}  // namespace heap
