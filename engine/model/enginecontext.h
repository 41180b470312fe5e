// A session's settings that belong to no single module: the recalculation
// tracking switch of cell stores, the pixel ratios of column widths and the
// options of the last sort. Each session holds its own (session.h); the
// engine is single-threaded, everything here is used from the window thread.
#pragma once
#include <cstdint>

// Options of the last sort, kept for the next one while the program runs.
struct SortOptions {
    uint32_t headerRow = 0;
    uint32_t caseSensitive = 0;
    uint32_t topToBottom = 1;
    uint32_t ascending[3] = {1, 1, 1};
    int32_t keys[3] = {-1, -1, -1};  // offsets from the selection's first column (row); -1 none
};
void InitSortOptions(SortOptions& options);

struct EngineContext {
    // 1 except while a store moves a value without owning it anew.
    uint32_t tracking = 1;
    // Units of 1/256 character per pixel, reset by every new sheet.
    double screenPixelRatio = 36.5;
    double printerPixelRatio = 10.0;
    SortOptions sort;
};
