// The C heap of a process that is about to hold many small blocks (a large
// store's records, a large workbook's cells).
#pragma once
#include <cstddef>

namespace heap {

// Grows the heap once, now, by about `bytes` (nothing below 4 MB, or when an
// earlier call reserved as much), so that it is not grown and trimmed step by
// step, and asks the kernel to back the new part with huge pages (2 MB): a
// page fault costs some microseconds, and 4 KB pages take 512 of them for
// what a huge page takes in one. Memory not yet used stays unbacked.
void Reserve(std::size_t bytes);

}  // namespace heap
