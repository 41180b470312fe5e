#include "engine/edit/context.h"

#include <utility>

#include "engine/edit/commands.h"
#include "engine/edit/tasks.h"
#include "engine/formula/opcodes.h"
#include "engine/model/apperror.h"
#include "engine/formula/evaluator.h"
#include "engine/model/heap.h"
#include "engine/model/pool.h"
#include "engine/formula/recalc.h"
#include "engine/edit/undo.h"
#include "engine/formula/validate.h"
#include "engine/model/workbook.h"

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
    // The evaluator reaches the editing commands and the task runner, which
    // sit above it, only through what is installed here. A runner a test has
    // put in place stays.
    InstallCommandHandlers();
    if (!ExecTaskByIndexHook) ExecTaskByIndexHook = RunWorkbookTask;
}

namespace {

// Exchanges the engine's workbook state with the parked one. The chain's
// anchor lives in the context, so only its links move.
void SwapWorkbookState(ParkedWorkbook& parked) {
    parked.document = ExchangeDocument(parked.document);
    std::swap(StringPool(), parked.stringPool);
    std::swap(FormulaPool(), parked.formulaPool);
    parked.sharedErrorProgram = ExchangeSharedErrorProgram(parked.sharedErrorProgram);
    RecalcChain& chain = TheRecalcChain();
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
