// Engine-wide settings that belong to no single module: the recalculation
// tracking switch of cell stores, the pixel ratios of column widths and the
// options of the last sort. Each module keeps its own state beside its code
// (the pools, the application error, the chain, the locale, the host, the open
// document); ResetEngine puts all of it back to its start-up values. The
// engine is single-threaded; everything here is used from the window thread.
#pragma once
#include <cstdint>

#include "engine/model/pool.h"

struct FormulaRec;
struct WorkbookDoc;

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

EngineContext& Engine();

// Deletes the open document, clears both pools, renews the private heap and
// puts every piece of engine state back to its start-up value (the host and
// the locale are kept). The application error's show flag is left clear.
void ResetEngine();

// Closes the workbook: deletes the document, releases the shared error
// program and clears the formula pool and then the string pool.
void CloseWorkbookState();

// A workbook set aside with everything that belongs to it: its document, both
// pools, the shared error program and its formulas' recalculation chain. A
// file is read into a fresh state while the open workbook waits here, so a
// refused file can give the old workbook back untouched.
struct ParkedWorkbook {
    WorkbookDoc* document = nullptr;
    Pool stringPool;
    Pool formulaPool;
    int32_t sharedErrorProgram = -1;
    FormulaRec* first = nullptr;  // the chain's records, first to last
    FormulaRec* last = nullptr;
    uint32_t orderDirty = 0;
    bool parked = false;
};

// Moves the open workbook into `parked`; the engine is left with no document,
// empty pools and an empty chain (the private heap is shared and stays).
void ParkWorkbook(ParkedWorkbook& parked);
// Closes the workbook now open and brings the parked one back.
void RestoreParkedWorkbook(ParkedWorkbook& parked);
// Closes the parked workbook; the one now open stays.
void DropParkedWorkbook(ParkedWorkbook& parked);
