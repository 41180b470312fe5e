// The engine's state as a whole. Each module keeps its own state beside its
// code (the pools, the application error, the chain, the locale, the host, the
// open document, the engine-wide settings of engine/model/enginecontext.h);
// ResetEngine puts all of it back to its start-up values, and a workbook can
// be set aside with everything that belongs to it. It sits above every other
// room, since the undo history is part of that state.
#pragma once
#include <cstdint>

#include "engine/model/enginecontext.h"
#include "engine/model/pool.h"

struct FormulaRec;
struct WorkbookDoc;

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
