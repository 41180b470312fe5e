// Formula records and the recalculation chain: the model's list of every
// formula record, in calculation order. Ordering and running the chain belong
// to the formula room (engine/formula/recalc.h).
//
// Every formula cell owns one FormulaRec; all records of the workbook form the
// RecalcChain in calculation order. The chain is doubly linked so that
// removing a record costs O(1); a record that is not in the chain (one held by
// an undo program, or one never appended) has no links and removing it does
// nothing.
//
// A sheet full of formulas holds four million records, so a record is kept
// to 28 bytes: its cell packed in 32 bits, and its links four bytes each, the
// index of the record they lead to in the records' arena (indexed, see
// heap.h), whose top bits carry the record's flags.
#pragma once
#include <cassert>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/model/cellvalue.h"
#include "engine/model/heap.h"

// A formula's own cell in 32 bits: row, column and sheet as a CellPos has
// them, which it reads as and is written from. Every origin is a cell of the
// grid on one of at most 256 sheets. Read as a whole (ReadingPlace), the
// bits order origins as the sheets are read: sheet, then row, then column.
struct FormulaOrigin {
    uint32_t col : 8;
    uint32_t row : 14;
    uint32_t sheet : 8;

    constexpr FormulaOrigin() : col(0), row(0), sheet(0) {}
    FormulaOrigin(const CellPos& p) : col(0), row(0), sheet(0) { *this = p; }  // NOLINT(google-explicit-constructor)
    FormulaOrigin& operator=(const CellPos& p) {
        assert(p.row >= 0 && p.row <= kLastRow && p.col >= 0 && p.col <= kLastColumn && p.sheet >= 0 &&
               p.sheet <= 255 && "an origin is a cell of the grid");
        // The word made whole and stored (its layout is the reading place's,
        // as Place reads it): set field by field, the record's word would be
        // read first, and a record just made is not in the cache yet.
        const uint32_t word = ReadingPlace(uint32_t(p.sheet), uint32_t(p.row), uint32_t(p.col));
        std::memcpy(static_cast<void*>(this), &word, sizeof word);
        return *this;
    }
    operator CellPos() const { return CellPos{int16_t(row), int16_t(col), int16_t(sheet)}; }  // NOLINT
    // The cell's place among all cells in reading order, the same number
    // ReadingPlace gives it.
    uint32_t Place() const {
        uint32_t bits;
        std::memcpy(&bits, this, sizeof bits);
        return bits & 0x3FFFFFFF;
    }
    static constexpr uint32_t ReadingPlace(uint32_t sheet, uint32_t row, uint32_t column) {
        return (sheet & 0xFF) << 22 | (row & 0x3FFF) << 8 | (column & 0xFF);
    }
};
static_assert(sizeof(FormulaOrigin) == 4);

struct FormulaRec {
    // A link's low 30 bits: the index of the record it leads to, 0 for none,
    // kAnchorIndex for the chain's anchor (each chain has its own, outside
    // the arena). Its top bits are the record's own flags (below).
    static constexpr uint32_t kIndexBits = 0x3FFFFFFF;
    static constexpr uint32_t kAnchorIndex = kIndexBits;
    static constexpr uint32_t kMostRecords = kAnchorIndex - 1;

    CellValue result;       // last result, empty until the first recalculation
    FormulaOrigin origin;   // the formula's own cell; base of its relative references
    uint32_t program = 0;   // FormulaPool id of its CodeBlob (one reference owned)
    uint32_t nextLink = 0;  // the successor in the chain, none at the end; flags
    uint32_t prevLink = 0;  // the predecessor, none when not linked; flags

    // The successor in the chain, null at the end.
    FormulaRec* Next() const { return At(nextLink & kIndexBits); }
    // The same for a walk that keeps the record's index in the arena, which
    // becomes the successor's. Records appended one after another lie side
    // by side, so the link mostly names the neighbour: taken then as the
    // neighbour, on a branch the processor predicts, a walk over a long chain
    // goes on without waiting for each link to be read.
    [[gnu::always_inline]] FormulaRec* Next(uint32_t& index) const {
        const uint32_t link = nextLink & kIndexBits;
        if (link == index + 1) [[likely]] {
            index = link;
            return const_cast<FormulaRec*>(this) + 1;
        }
        index = link;
        return At(link);
    }
    // Whether the record is in a chain (RecalcIsLinked says which).
    bool Linked() const { return (prevLink & kIndexBits) != 0; }

    // Where EngineNew makes records: records made one after another (a range
    // typed, filled or read from a file) lie side by side, in the order in
    // which walks over the rows read their results. Live() counts the records
    // of every workbook.
    static RecordArena& Arena() {
        // Never destroyed, so no destructor run at exit frees a record after it.
        static RecordArena* arena = [] {
            auto* made = new RecordArena(sizeof(FormulaRec), kMostRecords);
            base = made->Base();
            return made;
        }();
        return *arena;
    }
    // The record of an index (null for 0); the index of a record of the arena.
    static FormulaRec* At(uint32_t index) {
        return index ? reinterpret_cast<FormulaRec*>(base + size_t(index) * sizeof(FormulaRec)) : nullptr;
    }
    static uint32_t IndexOf(const FormulaRec* rec) {
        assert(rec && base && reinterpret_cast<const char*>(rec) > base && "a record of the arena");
        return uint32_t(size_t(reinterpret_cast<const char*>(rec) - base) / sizeof(FormulaRec));
    }

private:
    static inline char* base = nullptr;  // the arena's first address
};
static_assert(sizeof(FormulaRec) == 28 && alignof(FormulaRec) <= 4);

// A record's flags, in its links' top bits. The ordering pass marks the
// records it visited and placed (on the successor's link, which the pass
// rewrites anyway); kFormulaStale, on the other link, is left by a
// recalculation the user broke off: the result is older than its inputs
// until the next recalculation computes it. Kept by the ordering.
constexpr uint32_t kFormulaVisited = uint32_t(1) << 31;  // in nextLink
constexpr uint32_t kFormulaPlaced = uint32_t(1) << 30;   // in nextLink
constexpr uint32_t kFormulaStale = uint32_t(1) << 31;    // in prevLink
inline bool FormulaIsStale(const FormulaRec& rec) { return (rec.prevLink & kFormulaStale) != 0; }
inline void SetFormulaStale(FormulaRec& rec, bool stale) {
    rec.prevLink = stale ? rec.prevLink | kFormulaStale : rec.prevLink & ~kFormulaStale;
}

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
    return rec && rec != &chain.anchor && rec->Linked();
}

namespace recalc_detail {

// The link that leads to rec (null: none), its flag bits clear.
inline uint32_t LinkTo(const RecalcChain& chain, const FormulaRec* rec) {
    if (!rec) return 0;
    return rec == &chain.anchor ? FormulaRec::kAnchorIndex : FormulaRec::IndexOf(rec);
}
inline FormulaRec* Prev(RecalcChain& chain, const FormulaRec* rec) {
    const uint32_t index = rec->prevLink & FormulaRec::kIndexBits;
    return index == FormulaRec::kAnchorIndex ? &chain.anchor : FormulaRec::At(index);
}
// Rewrites a link, keeping the flags beside it.
inline void SetLink(uint32_t& link, uint32_t to) { link = (link & ~FormulaRec::kIndexBits) | to; }

inline void Unlink(RecalcChain& chain, FormulaRec* rec) {
    // The neighbours point back at the record: a record freed while still
    // linked, or linked into another chain, shows here.
    FormulaRec* before = Prev(chain, rec);
    FormulaRec* after = rec->Next();
    assert(before && before->Next() == rec && "the predecessor links to the record");
    assert((after ? Prev(chain, after) == rec : chain.tail == rec) && "the successor links back");
    SetLink(before->nextLink, LinkTo(chain, after));
    if (after) SetLink(after->prevLink, LinkTo(chain, before));
    else chain.tail = before;
    // The ordering pass walks with cursors; keep them on linked records.
    if (chain.current == rec) chain.current = after;
    if (chain.previous == rec) chain.previous = before;
    SetLink(rec->nextLink, 0);
    SetLink(rec->prevLink, 0);
}

inline void LinkAfter(RecalcChain& chain, FormulaRec* rec, FormulaRec* after) {
    assert(!rec->Linked() && !rec->Next() && "a record is linked once");
    assert((after == &chain.anchor || after->Linked()) && "linked after a record of the chain");
    FormulaRec* next = after->Next();
    const uint32_t self = FormulaRec::IndexOf(rec);
    SetLink(rec->prevLink, LinkTo(chain, after));
    SetLink(rec->nextLink, LinkTo(chain, next));
    if (next) SetLink(next->prevLink, self);
    else chain.tail = rec;
    SetLink(after->nextLink, self);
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
