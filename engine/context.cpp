/*
 * Keeps the engine's single context and rebuilds it: CloseWorkbookState drops the undo history,
 * the document and the pooled formulas and strings, and ResetEngine calls it before freeing the
 * pools' slot arrays and the heap, then restores defaults and recreates the heap and both pools.
 */
#include "engine/context.h"

#include "engine/apperror.h"
#include "engine/evaluator.h"
#include "engine/heap.h"
#include "engine/pool.h"
#include "engine/recalc.h"
#include "engine/undo.h"
#include "engine/validate.h"
#include "engine/workbook.h"

// A function-local static, built on the first call and shared by every later caller.
EngineContext& Engine() {
    static EngineContext context;
    return context;
}

void CloseWorkbookState() {
    // The history's programs hold references into both pools.
    UndoClear(TheUndoHistory());
    SetUndoJournal(nullptr);
    if (WorkbookDoc* doc = TheDocument()) DeleteWorkbookDoc(doc);
    ReleaseSharedErrorProgram();
    PoolClear(FormulaPool());
    PoolClear(StringPool());
}

void ResetEngine() {
    CloseWorkbookState();
    ArrayFree(FormulaPool().slots);
    ArrayFree(StringPool().slots);
    DestroyAppHeap();
    ClearAllocationFaults();
    TheAppError() = AppError{};
    EngineContext& e = Engine();
    e.tracking = 1;
    InitSortOptions(e.sort);
    e.screenPixelRatio = 36.5;
    e.printerPixelRatio = 10.0;
    RecalcChainInit(TheRecalcChain());
    InitEvaluator();
    CreateAppHeap();
    PoolInit(StringPool());
    PoolInit(FormulaPool());
}

void InitSortOptions(SortOptions& options) { options = SortOptions{}; }
