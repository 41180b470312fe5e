/*
 * Keeps formula records on a doubly linked recalculation chain that starts at a sentinel anchor,
 * then orders and evaluates that chain. Appending and removing relink records and mark the order
 * dirty. RecalcOrder then reorders the chain so that each formula comes after the formulas its
 * referenced cells hold, reading references from the record's bytecode and finding cells through
 * the sheet or a sorted index of formula positions. RecalcAll orders the chain when it is dirty,
 * evaluates front to back, and restores the evaluator and error state it found.
 */
#include "engine/recalc.h"

#include <algorithm>
#include <new>
#include <vector>

#include "engine/bytecode.h"
#include "engine/evaluator.h"
#include "engine/pool.h"
#include "engine/rangeiter.h"
#include "engine/reference.h"
#include "engine/workbook.h"
#include "platform/base/endian.h"

// Returns the same function-local chain on every call, created on first use.
RecalcChain& TheRecalcChain() {
    static RecalcChain chain;
    return chain;
}

// The anchor is a sentinel record that is never counted; an empty chain has tail pointing at it,
// so appending needs no special case.
void RecalcChainInit(RecalcChain& chain) {
    chain.anchor.next = nullptr;
    chain.anchor.prev = nullptr;
    chain.head = &chain.anchor;
    chain.tail = &chain.anchor;
    chain.previous = chain.current = nullptr;
    chain.orderDirty = 0;
}

// Linkage is read from prev: every linked record has a predecessor, at worst the anchor, and
// Unlink clears prev. The anchor's own prev stays null, and it is also excluded explicitly.
bool RecalcIsLinked(const RecalcChain& chain, const FormulaRec* rec) {
    return rec && rec != &chain.anchor && rec->prev != nullptr;
}

namespace {

// rec must be linked; when rec was the tail, the tail moves back to its predecessor.
void Unlink(RecalcChain& chain, FormulaRec* rec) {
    FormulaRec* before = rec->prev;
    before->next = rec->next;
    if (rec->next) rec->next->prev = before;
    else chain.tail = before;
    // The ordering pass walks with cursors; keep them on linked records.
    if (chain.current == rec) chain.current = before->next;
    if (chain.previous == rec) chain.previous = before;
    // Clearing both links is what makes RecalcIsLinked report false afterwards.
    rec->next = rec->prev = nullptr;
}

// after must be the anchor or a linked record; rec goes directly behind it and becomes the tail
// when after was the tail.
void LinkAfter(RecalcChain& chain, FormulaRec* rec, FormulaRec* after) {
    rec->prev = after;
    rec->next = after->next;
    if (after->next) after->next->prev = rec;
    else chain.tail = rec;
    after->next = rec;
}

}  // namespace

// A record already on the chain is moved to the end rather than linked twice; null and the anchor
// are ignored.
void RecalcAppend(RecalcChain& chain, FormulaRec* rec) {
    if (!rec || rec == &chain.anchor) return;
    if (RecalcIsLinked(chain, rec)) Unlink(chain, rec);
    LinkAfter(chain, rec, chain.tail);
    chain.orderDirty = 1;
}

void RecalcRemove(RecalcChain& chain, FormulaRec* rec) {
    if (!RecalcIsLinked(chain, rec)) return;
    Unlink(chain, rec);
    chain.orderDirty = 1;
}

// Leaves orderDirty alone, since RecalcOrder's own pass moves records with this call.
void RecalcMoveAfter(RecalcChain& chain, FormulaRec* rec, FormulaRec* after) {
    if (!RecalcIsLinked(chain, rec) || rec == after) return;
    Unlink(chain, rec);
    LinkAfter(chain, rec, after);
}

// Counts by walking the whole chain; the anchor is not counted.
int32_t RecalcChainLength(const RecalcChain& chain) {
    int32_t n = 0;
    for (const FormulaRec* r = chain.anchor.next; r; r = r->next) ++n;
    return n;
}

namespace {

// Four little-endian 16-bit values, taken in CellRange's field order.
CellRange ReadRangeOperand(const uint8_t* p) {
    return CellRange{le::ReadI16(p), le::ReadI16(p + 2), le::ReadI16(p + 4), le::ReadI16(p + 6)};
}

// Where the chain's formulas stand: sheet << 24 | column << 16 | row, sorted.
// Only formula cells can change the order, so a referenced range is searched
// here, column by column, instead of being walked cell by cell: a range full
// of numbers costs a few binary searches, and the formulas found are then
// taken in the order a walk over the range would meet them.
class FormulaIndex {
public:
    // Collects every linked record's origin, skipping origins that do not fit the key's fields,
    // then sorts and removes duplicate positions. On allocation failure the index is left empty
    // and false tells the pass to walk ranges instead.
    bool Build(const RecalcChain& chain) {
        try {
            keys_.clear();
            for (const FormulaRec* r = chain.anchor.next; r; r = r->next) {
                const CellPos& o = r->origin;
                if (o.sheet < 0 || o.sheet > 255 || o.col < 0 || o.col > kLastColumn || o.row < 0 || o.row > kLastRow)
                    continue;
                keys_.push_back(Key(o.sheet, o.col, o.row));
            }
            std::sort(keys_.begin(), keys_.end());
            keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
            return true;
        } catch (const std::bad_alloc&) {
            keys_.clear();
            return false;
        }
    }

    // Cells of `range` on `sheet` that hold formulas, row by row and left to
    // right, as (row << 8 | column).
    template <class F>
    void ForEachIn(int sheet, const CellRange& range, std::vector<uint32_t>& hits, F visit) const {
        int r1 = range.row1 < 0 ? 0 : range.row1, r2 = range.row2 > kLastRow ? kLastRow : range.row2;
        int c1 = range.col1 < 0 ? 0 : range.col1, c2 = range.col2 > kLastColumn ? kLastColumn : range.col2;
        if (sheet < 0 || sheet > 255 || r1 > r2 || c1 > c2) return;
        hits.clear();
        for (int c = c1; c <= c2; ++c) {
            auto it = std::lower_bound(keys_.begin(), keys_.end(), Key(sheet, c, r1));
            const uint32_t end = Key(sheet, c, r2);
            // Keys of one column sort by row, so the scan runs from the first key at row r1 or
            // later until it passes r2. Each hit is repacked with the row above the column so that
            // sorting orders by row first. For example, column 2 row 5 gives 1282 and column 1 row
            // 7 gives 1793, visited as (2, 5) then (1, 7).
            for (; it != keys_.end() && *it <= end; ++it) hits.push_back((*it & 0xFFFF) << 8 | uint32_t(c));
        }
        // A single column's hits are already in row order, so the sort is skipped.
        if (c1 != c2) std::sort(hits.begin(), hits.end());
        for (uint32_t h : hits) visit(int(h & 0xFF), int(h >> 8));
    }

private:
    static uint32_t Key(int sheet, int col, int row) { return uint32_t(sheet) << 24 | uint32_t(col) << 16 | uint32_t(row); }
    std::vector<uint32_t> keys_;
};

// State for one RecalcOrder run. The index is built lazily and at most once, because reordering
// changes only the chain's order, not which positions hold formulas.
struct OrderPass {
    RecalcChain& chain;
    FormulaIndex index;
    int indexState = 0;  // 0 not built yet, 1 built, -1 could not be built
    std::vector<uint32_t> hits;

    // Small ranges are cheaper to walk than to search for.
    static constexpr double kWalkCells = 64;

    // P, found in a cell R refers to, goes right after the pass's previous
    // record unless it is placed already. Every record up to previous is
    // placed, so an unplaced P always lies after it.
    void Consider(const CellValue& value, FormulaRec* rec) {
        if (value.Type() != kValueFormula) return;
        FormulaRec* p = value.Formula();
        // Self references, placed formulas and records off the chain stay put. Each move lands
        // directly behind previous, so among several precedents the last one found is examined
        // first.
        if (!p || p == rec || (p->flags & kFormulaPlaced) || !RecalcIsLinked(chain, p)) return;
        RecalcMoveAfter(chain, p, chain.previous);
    }

    void VisitRange(FormulaRec* rec, int sheetIndex, const CellRange& range) {
        const Worksheet* sheet = DocumentSheet(sheetIndex);
        if (!sheet) return;
        // A single cell is fetched directly, with neither the index nor an iterator.
        if (range.row1 == range.row2 && range.col1 == range.col2) {
            if (const CellRecord* cell = SheetGetCell(*sheet, range.col1, range.row1)) Consider(cell->value, rec);
            return;
        }
        // Ranges over kWalkCells cells use the index once it has been built. Smaller ranges, or
        // any range when the build failed, are walked with RangeIter. An 8 by 8 range of 64 cells
        // is walked, while 8 by 9 is searched.
        double cells = double(range.row2 - range.row1 + 1) * double(range.col2 - range.col1 + 1);
        if (cells > kWalkCells && indexState == 0) indexState = index.Build(chain) ? 1 : -1;
        if (cells > kWalkCells && indexState == 1) {
            index.ForEachIn(sheetIndex, range, hits, [&](int column, int row) {
                if (const CellRecord* cell = SheetGetCell(*sheet, column, row)) Consider(cell->value, rec);
            });
            return;
        }
        RangeIter it;
        RangeIterInit(it, const_cast<Worksheet*>(sheet), range, false);
        CellRecord cell;
        while (RangeIterNext(it, cell)) Consider(cell.value, rec);
    }

    // Moves every formula that `rec` refers to and that is not placed yet in
    // front, so the pass looks at it next.
    void VisitPrecedents(FormulaRec* rec) {
        // The program comes from the formula pool by the record's id; without it the record has no
        // precedents to visit.
        const uint8_t* blob = static_cast<const uint8_t*>(PoolItem(FormulaPool(), int32_t(rec->program)));
        if (!blob) return;
        // References in the code are relative to the formula's own cell, so base turns each into
        // an absolute position before lookup.
        const uint32_t base = CellPosBase(rec->origin);
        const int ownSheet = rec->origin.sheet;
        const uint8_t* code = CodeBlobCode(blob);
        ForEachToken(code, CodeBlobLength(blob), [&](uint32_t pos, uint8_t op) {
            // ForEachToken passes the opcode's offset, so operands start one byte later.
            const uint8_t* operand = code + pos + 1;
            switch (op) {
            case kOpCell: {
                PackedCell c{le::ReadU16(operand), le::ReadU16(operand + 2)};
                MakeRefAbsolute(c, base);
                VisitRange(rec, ownSheet, CellRange{int16_t(c.row), int16_t(c.col), int16_t(c.row), int16_t(c.col)});
                break;
            }
            case kOpRange: {
                CellRange r = ReadRangeOperand(operand);
                MakeRangeAbsolute(r, base);
                // A last row stored as 0xFFFF makes the range run to the sheet's last row.
                if (uint16_t(r.row2) == 0xFFFF) r.row2 = kLastRow;
                VisitRange(rec, ownSheet, r);
                break;
            }
            case kOpCell3D:
            case kOpRange3D: {
                SheetRange r;
                // 3D operands hold the first and last sheet in bytes 2 and 3 and the range from
                // byte 4. A reference without sheets uses the formula's own sheet, and a reversed
                // pair is swapped so each sheet is visited once.
                r.firstSheet = operand[2];
                r.lastSheet = operand[3];
                r.range = ReadRangeOperand(operand + 4);
                int first = r.firstSheet, last = r.lastSheet;
                if (!SheetRangeHasSheets(r)) first = last = ownSheet;
                if (last < first) std::swap(first, last);
                if (op == kOpCell3D) {
                    PackedCell c = RangeFirstCell(r.range);
                    MakeRefAbsolute(c, base);
                    r.range = CellRange{int16_t(c.row), int16_t(c.col), int16_t(c.row), int16_t(c.col)};
                } else {
                    MakeRangeAbsolute(r.range, base);
                    if (uint16_t(r.range.row2) == 0xFFFF) r.range.row2 = kLastRow;
                }
                for (int s = first; s <= last; ++s) VisitRange(rec, s, r.range);
                break;
            }
            default:
                break;
            }
            // Returning true lets ForEachToken continue to the end of the code.
            return true;
        });
    }
};

}  // namespace

// previous marks the end of the placed part and current is always previous->next. An unvisited
// record is visited, which moves its unplaced precedents in front of it, and it is placed only if
// nothing moved. A visited record met again is placed without another visit, which ends cycles. If
// A refers to B and B to A, visiting A moves B ahead, visiting B moves A ahead again, then A and B
// are placed in that order.
void RecalcOrder(RecalcChain& chain) {
    for (FormulaRec* r = chain.anchor.next; r; r = r->next) r->flags = kFormulaPending;
    OrderPass pass{chain};
    chain.previous = &chain.anchor;
    chain.current = chain.anchor.next;
    while (chain.current) {
        FormulaRec* current = chain.current;
        if (current->flags & kFormulaVisited) {
            current->flags |= kFormulaPlaced;
            chain.previous = current;
        } else {
            current->flags |= kFormulaVisited;
            pass.VisitPrecedents(current);
            if (chain.previous->next == current) {
                current->flags |= kFormulaPlaced;
                chain.previous = current;
            }
        }
        chain.current = chain.previous->next;
    }
    // The loop ends with previous on the last record, which makes it the tail; cursors are cleared
    // so later Unlink calls do not move them.
    chain.tail = chain.previous;
    chain.current = chain.previous = nullptr;
    chain.orderDirty = 0;
}

void RecalcAll(RecalcChain& chain) {
    // The evaluator's instruction pointer, current cell, pending error and name depth are saved
    // here, together with the application error further down, and restored after the run. The
    // application error code is cleared once before the loop, not between formulas.
    EvalState& eval = TheEvalState();
    const uint8_t* ip = eval.ip;
    const CellPos current = eval.current;
    const uint32_t pending = eval.pendingError;
    const int32_t nameDepth = eval.nameDepth;
    if (chain.orderDirty) RecalcOrder(chain);
    const AppError saved = TheAppError();
    TheAppError().code = 0;
    for (FormulaRec* r = chain.anchor.next; r; r = r->next) EvaluateFormula(r);
    TheAppError() = saved;
    eval.ip = ip;
    eval.current = current;
    eval.pendingError = pending;
    eval.nameDepth = nameDepth;
}
