#include "engine/context.h"

#include <utility>

#include "engine/evaluator.h"
#include "engine/heap.h"
#include "engine/workbook.h"

EngineContext& Engine() {
    static EngineContext context;
    return context;
}

void CloseWorkbookState() {
    EngineContext& e = Engine();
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

namespace {

// Exchanges the engine's workbook state with the parked one. The chain's
// anchor lives in the context, so only its links move.
void SwapWorkbookState(ParkedWorkbook& parked) {
    EngineContext& e = Engine();
    std::swap(e.document, parked.document);
    std::swap(e.stringPool, parked.stringPool);
    std::swap(e.formulaPool, parked.formulaPool);
    std::swap(e.sharedErrorProgram, parked.sharedErrorProgram);
    RecalcChain& chain = e.recalc;
    FormulaRec* first = chain.anchor.next;
    FormulaRec* last = first ? chain.tail : nullptr;
    uint32_t dirty = chain.orderDirty;
    RecalcChainInit(chain);
    if (parked.first) {
        chain.anchor.next = parked.first;
        parked.first->prev = &chain.anchor;
        chain.tail = parked.last;
    }
    chain.orderDirty = parked.orderDirty;
    parked.first = first;
    parked.last = last;
    parked.orderDirty = dirty;
    // Records keep no link to the anchor while parked.
    if (first) first->prev = nullptr;
}

}  // namespace

void ParkWorkbook(ParkedWorkbook& parked) {
    if (parked.parked) return;
    parked = ParkedWorkbook{};
    PoolInit(parked.stringPool);
    PoolInit(parked.formulaPool);
    SwapWorkbookState(parked);
    parked.parked = true;
}

void RestoreParkedWorkbook(ParkedWorkbook& parked) {
    if (!parked.parked) return;
    CloseWorkbookState();
    SwapWorkbookState(parked);
    ArrayFree(parked.stringPool.slots);
    ArrayFree(parked.formulaPool.slots);
    parked.parked = false;
}

void DropParkedWorkbook(ParkedWorkbook& parked) {
    if (!parked.parked) return;
    SwapWorkbookState(parked);
    CloseWorkbookState();
    SwapWorkbookState(parked);
    ArrayFree(parked.stringPool.slots);
    ArrayFree(parked.formulaPool.slots);
    parked.parked = false;
}
