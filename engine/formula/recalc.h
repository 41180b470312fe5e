// Formula records and the recalculation chain.
//
// Every formula cell owns one FormulaRec; all records of the workbook form the
// RecalcChain in calculation order. The chain is doubly linked so that
// removing a record costs O(1); a record that is not in the chain (one held by
// an undo program, or one never appended) has no links and removing it does
// nothing.
#pragma once
#include <cstdint>

#include "engine/model/heap.h"
#include "engine/model/value.h"

struct FormulaRec {
    CellValue result;          // last result, empty until the first recalculation
    CellPos origin;            // the formula's own cell; base of its relative references
    uint8_t flags = 0;         // ordering pass: bit 0 pending, bit 1 visited, bit 2 placed; bit 3 stale
    uint32_t program = 0;      // FormulaPool id of its CodeBlob (one reference owned)
    FormulaRec* next = nullptr;  // successor in the chain, null at the end
    FormulaRec* prev = nullptr;  // predecessor in the chain, null when not linked

    // Where EngineNew makes records: records made one after another (a range
    // typed, filled or read from a file) lie side by side, in the order in
    // which walks over the rows read their results. Live() counts the records
    // of every workbook.
    static RecordArena& Arena();
};
// Flags sit in the padding after the origin: a sheet can hold hundreds of
// thousands of records.
static_assert(sizeof(FormulaRec) == 40);

constexpr uint8_t kFormulaPending = 1;
constexpr uint8_t kFormulaVisited = 2;
constexpr uint8_t kFormulaPlaced = 4;
// Left out by a recalculation the user broke off: its result is older than
// its inputs until the next recalculation computes it. Kept by the ordering.
constexpr uint8_t kFormulaStale = 8;
// A recalculation asks the host whether to stop every so many formulas.
constexpr int kRecalcPollInterval = 256;

struct RecalcChain {
    FormulaRec anchor;               // never evaluated; its next is the first formula
    uint32_t orderDirty = 0;         // records appended since the last ordering
    FormulaRec* head = &anchor;
    FormulaRec* tail = &anchor;
    FormulaRec* previous = nullptr;  // cursors of the ordering pass
    FormulaRec* current = nullptr;
    CellRecord scratch;              // cell read while visiting references

    RecalcChain() = default;
    RecalcChain(const RecalcChain&) = delete;
    RecalcChain& operator=(const RecalcChain&) = delete;
};

RecalcChain& TheRecalcChain();

void RecalcChainInit(RecalcChain& chain);
// Appends at the tail (a record already linked is moved to the tail).
void RecalcAppend(RecalcChain& chain, FormulaRec* rec);
// Unlinks the record; nothing for a record that is not in the chain.
void RecalcRemove(RecalcChain& chain, FormulaRec* rec);
bool RecalcIsLinked(const RecalcChain& chain, const FormulaRec* rec);
// Moves a linked record to just after `after` (the ordering pass's step).
void RecalcMoveAfter(RecalcChain& chain, FormulaRec* rec, FormulaRec* after);
// Rebuilds the calculation order: every formula follows the formulas its
// cell and range references reach (defined names are not followed). Records
// before the pass's cursor are always placed, so a precedent not yet placed
// lies after it and moves in front without a search: the pass costs the
// formulas and the referenced cells, once each. Cycles do not stop it.
void RecalcOrder(RecalcChain& chain);
// Evaluates every formula once in chain order, ordering first when records
// were appended or removed. The evaluator's run state and the application
// error are kept as they were. Every kRecalcPollInterval formulas the host is
// asked whether the user broke the recalculation off; if so the formulas not
// yet evaluated keep their results, marked kFormulaStale, and false is
// returned. The workbook is held throughout (WorkbookHold).
bool RecalcAll(RecalcChain& chain);
// Number of records in the chain (walks it; for tests and checks).
int32_t RecalcChainLength(const RecalcChain& chain);
