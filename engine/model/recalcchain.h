// Formula records and the recalculation chain: the model's list of every
// formula record, in calculation order. Ordering and running the chain belong
// to the formula room (engine/formula/recalc.h).
//
// Every formula cell owns one FormulaRec; all records of the workbook form the
// RecalcChain in calculation order. The chain is doubly linked so that
// removing a record costs O(1); a record that is not in the chain (one held by
// an undo program, or one never appended) has no links and removing it does
// nothing.
#pragma once
#include <cassert>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/model/cellvalue.h"
#include "engine/model/heap.h"

struct FormulaRec {
    CellValue result;            // last result, empty until the first recalculation
    CellPos origin;              // the formula's own cell; base of its relative references
    uint8_t flags = 0;           // ordering pass: bit 0 pending, bit 1 visited, bit 2 placed; bit 3 stale
    uint32_t program = 0;        // FormulaPool id of its CodeBlob (one reference owned)
    FormulaRec* next = nullptr;  // successor in the chain, null at the end
    FormulaRec* prev = nullptr;  // predecessor in the chain, null when not linked

    // Where EngineNew makes records: records made one after another (a range
    // typed, filled or read from a file) lie side by side, in the order in
    // which walks over the rows read their results. Live() counts the records
    // of every workbook.
    static RecordArena& Arena() {
        // Never destroyed, so no destructor run at exit frees a record after it.
        static RecordArena* arena = new RecordArena(sizeof(FormulaRec));
        return *arena;
    }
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

// The ranges formulas read through references they built while they ran
// (Indirect, Offset), by the formula's cell (DynamicReferenceKey): the
// ordering takes them as that formula's precedents, as it takes the
// references its program holds.
using DynamicReferences = std::unordered_map<uint64_t, std::vector<SheetRange>>;
inline uint64_t DynamicReferenceKey(const CellPos& p) {
    return uint64_t(uint16_t(p.sheet)) << 32 | uint64_t(uint16_t(p.col)) << 16 | uint16_t(p.row);
}

struct RecalcChain {
    FormulaRec anchor;        // never evaluated; its next is the first formula
    uint32_t orderDirty = 0;  // records appended since the last ordering
    DynamicReferences dynamic;
    FormulaRec* head = &anchor;
    FormulaRec* tail = &anchor;
    FormulaRec* previous = nullptr;  // cursors of the ordering pass
    FormulaRec* current = nullptr;
    CellRecord scratch;  // cell read while visiting references

    RecalcChain() = default;
    RecalcChain(const RecalcChain&) = delete;
    RecalcChain& operator=(const RecalcChain&) = delete;
};

void RecalcChainInit(RecalcChain& chain);
// Exchanges the records of two chains (not while either is being ordered).
void RecalcChainSwap(RecalcChain& a, RecalcChain& b);
// Appends at the tail (a record already linked is moved to the tail).
void RecalcAppend(RecalcChain& chain, FormulaRec* rec);
// Unlinks the record; nothing for a record that is not in the chain.
void RecalcRemove(RecalcChain& chain, FormulaRec* rec);
inline bool RecalcIsLinked(const RecalcChain& chain, const FormulaRec* rec) {
    return rec && rec != &chain.anchor && rec->prev != nullptr;
}

namespace recalc_detail {

inline void Unlink(RecalcChain& chain, FormulaRec* rec) {
    // The neighbours point back at the record: a record freed while still
    // linked, or linked into another chain, shows here.
    assert(rec->prev && rec->prev->next == rec && "the predecessor links to the record");
    assert((rec->next ? rec->next->prev == rec : chain.tail == rec) && "the successor links back");
    FormulaRec* before = rec->prev;
    before->next = rec->next;
    if (rec->next) rec->next->prev = before;
    else chain.tail = before;
    // The ordering pass walks with cursors; keep them on linked records.
    if (chain.current == rec) chain.current = before->next;
    if (chain.previous == rec) chain.previous = before;
    rec->next = rec->prev = nullptr;
}

inline void LinkAfter(RecalcChain& chain, FormulaRec* rec, FormulaRec* after) {
    assert(!rec->prev && !rec->next && "a record is linked once");
    assert((after == &chain.anchor || after->prev) && "linked after a record of the chain");
    rec->prev = after;
    rec->next = after->next;
    if (after->next) after->next->prev = rec;
    else chain.tail = rec;
    after->next = rec;
}

}  // namespace recalc_detail

// Moves a linked record to just after `after` (the ordering pass's step).
inline void RecalcMoveAfter(RecalcChain& chain, FormulaRec* rec, FormulaRec* after) {
    if (!RecalcIsLinked(chain, rec) || rec == after) return;
    recalc_detail::Unlink(chain, rec);
    recalc_detail::LinkAfter(chain, rec, after);
}
// Number of records in the chain (walks it; for tests and checks).
int32_t RecalcChainLength(const RecalcChain& chain);
