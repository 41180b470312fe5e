#include "engine/context.h"

#include "engine/evaluator.h"
#include "engine/heap.h"
#include "engine/undo.h"
#include "engine/workbook.h"

EngineContext& Engine() {
    static EngineContext context;
    return context;
}

void CloseWorkbookState() {
    EngineContext& e = Engine();
    // The history's programs hold references into both pools.
    UndoClear(TheUndoHistory());
    SetUndoJournal(nullptr);
    if (e.document) DeleteWorkbookDoc(e.document);
    e.document = nullptr;
    if (e.sharedErrorProgram != -1) PoolRelease(e.formulaPool, e.sharedErrorProgram);
    e.sharedErrorProgram = -1;
    PoolClear(e.formulaPool);
    PoolClear(e.stringPool);
}

void ResetEngine() {
    EngineContext& e = Engine();
    EngineHost* host = e.host;
    CloseWorkbookState();
    ArrayFree(e.formulaPool.slots);
    ArrayFree(e.stringPool.slots);
    DestroyAppHeap();
    ClearAllocationFaults();
    e.appError = AppError{};
    e.tracking = 1;
    InitSortOptions(e.sort);
    e.screenPixelRatio = 36.5;
    e.printerPixelRatio = 10.0;
    RecalcChainInit(e.recalc);
    InitEvaluator();
    e.host = host;
    CreateAppHeap();
    PoolInit(e.stringPool);
    PoolInit(e.formulaPool);
}

void InitSortOptions(SortOptions& options) { options = SortOptions{}; }
