#include "engine/formula/recalc.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <vector>

#include "engine/model/bytecode.h"
#include "engine/formula/evaluator.h"
#include "engine/model/host.h"
#include "engine/model/pool.h"
#include "engine/model/rangeiter.h"
#include "engine/model/reference.h"
#include "engine/model/workbook.h"
#include "platform/base/endian.h"
#include "engine/model/session.h"

namespace {

CellRange ReadRangeOperand(const uint8_t* p) {
    return CellRange{le::ReadI16(p), le::ReadI16(p + 2), le::ReadI16(p + 4), le::ReadI16(p + 6)};
}

// Where the chain's formulas stand: sheet << 24 | column << 16 | row, sorted.
// Only formula cells can change the order, so a referenced range is searched
// here, column by column, instead of being walked cell by cell: a range full
// of numbers costs a few binary searches. Placed records can never move
// again, so they drop out of the index as the pass places them (skip links
// over placed entries, shortened as they are followed): a range whose
// formulas are all placed costs the same few searches, however many other
// formulas referred to it first.
class FormulaIndex {
public:
    bool Build(const RecalcChain& chain) {
        try {
            std::vector<uint64_t> entries;  // key << 1 | unplaced
            for (const FormulaRec* r = chain.anchor.next; r; r = r->next) {
                const CellPos& o = r->origin;
                if (o.sheet < 0 || o.sheet > 255 || o.col < 0 || o.col > kLastColumn || o.row < 0 || o.row > kLastRow)
                    continue;
                entries.push_back(uint64_t(Key(o.sheet, o.col, o.row)) << 1 | ((r->flags & kFormulaPlaced) ? 0 : 1));
            }
            std::sort(entries.begin(), entries.end());
            keys_.clear();
            next_.clear();
            for (uint64_t e : entries) {
                const uint32_t key = uint32_t(e >> 1);
                const uint32_t i = uint32_t(keys_.size());
                // Two records of one cell: the unplaced one (sorted last) decides.
                if (!keys_.empty() && keys_.back() == key) {
                    next_.back() = (e & 1) ? i - 1 : i;
                    continue;
                }
                keys_.push_back(key);
                next_.push_back((e & 1) ? i : i + 1);
            }
            next_.push_back(uint32_t(keys_.size()));  // the end links to itself
            return true;
        } catch (const std::bad_alloc&) {
            keys_.clear();
            next_.clear();
            return false;
        }
    }

    // The record's cell leaves the index: the pass has placed it.
    void Placed(const FormulaRec& r) {
        const CellPos& o = r.origin;
        if (keys_.empty() || o.sheet < 0 || o.sheet > 255 || o.col < 0 || o.col > kLastColumn || o.row < 0 ||
            o.row > kLastRow)
            return;
        const uint32_t key = Key(o.sheet, o.col, o.row);
        auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
        if (it != keys_.end() && *it == key) {
            const size_t i = size_t(it - keys_.begin());
            next_[i] = uint32_t(i + 1);
        }
    }

    // Cells of `range` on `sheet` that hold formulas not yet placed, row by
    // row and left to right, as a walk over the range would meet them: the
    // columns' runs are merged by row.
    template <class F>
    void ForEachIn(int sheet, const CellRange& range, F visit) {
        int r1 = range.row1 < 0 ? 0 : range.row1, r2 = range.row2 > kLastRow ? kLastRow : range.row2;
        int c1 = range.col1 < 0 ? 0 : range.col1, c2 = range.col2 > kLastColumn ? kLastColumn : range.col2;
        if (sheet < 0 || sheet > 255 || r1 > r2 || c1 > c2) return;
        runs_.clear();
        for (int c = c1; c <= c2; ++c) {
            const uint32_t first = LowerBound(Key(sheet, c, r1));
            const uint32_t end = LowerBound(Key(sheet, c, r2) + 1);
            const uint32_t i = Next(first);
            if (i < end) runs_.push_back(Run{i, end});
        }
        if (runs_.size() == 1) {
            // One column: its entries are in row order already.
            for (uint32_t i = runs_[0].at; i < runs_[0].end; i = Next(i + 1)) visit(Column(i), Row(i));
            return;
        }
        // Several columns: repeatedly the run whose next entry has the lowest
        // row (then column), kept in a heap.
        auto later = [&](const Run& a, const Run& b) { return RowMajor(a.at) > RowMajor(b.at); };
        std::make_heap(runs_.begin(), runs_.end(), later);
        while (!runs_.empty()) {
            std::pop_heap(runs_.begin(), runs_.end(), later);
            Run& run = runs_.back();
            // The visit may place nothing, but the entry is read before it runs.
            const uint32_t i = run.at;
            visit(Column(i), Row(i));
            run.at = Next(i + 1);
            if (run.at < run.end) std::push_heap(runs_.begin(), runs_.end(), later);
            else runs_.pop_back();
        }
    }

private:
    struct Run {
        uint32_t at;   // next unplaced entry
        uint32_t end;  // one past the column's last entry in the range
    };

    static uint32_t Key(int sheet, int col, int row) {
        return uint32_t(sheet) << 24 | uint32_t(col) << 16 | uint32_t(row);
    }
    int Column(uint32_t i) const { return int((keys_[i] >> 16) & 0xFF); }
    int Row(uint32_t i) const { return int(keys_[i] & 0xFFFF); }
    uint32_t RowMajor(uint32_t i) const { return (keys_[i] & 0xFFFF) << 8 | ((keys_[i] >> 16) & 0xFF); }
    uint32_t LowerBound(uint32_t key) const {
        return uint32_t(std::lower_bound(keys_.begin(), keys_.end(), key) - keys_.begin());
    }
    // The first unplaced entry at or after i (keys_.size() when none),
    // halving the links it follows.
    uint32_t Next(uint32_t i) {
        while (next_[i] != i) {
            next_[i] = next_[next_[i]];
            i = next_[i];
        }
        return i;
    }

    std::vector<uint32_t> keys_;
    std::vector<uint32_t> next_;  // i for an unplaced entry, else a later entry
    std::vector<Run> runs_;
};

struct OrderPass {
    RecalcChain& chain;
    FormulaIndex index;
    int indexState = 0;  // 0 not built yet, 1 built, -1 could not be built

    // Small ranges are cheaper to walk than to search for.
    static constexpr double kWalkCells = 64;

    // P, found in a cell R refers to, goes right after the pass's previous
    // record unless it is placed already. Every record up to previous is
    // placed, so an unplaced P always lies after it.
    void Consider(const CellValue& value, FormulaRec* rec) {
        if (value.Type() != kValueFormula) return;
        FormulaRec* p = value.Formula();
        if (!p || p == rec || (p->flags & kFormulaPlaced) || !RecalcIsLinked(chain, p)) return;
        RecalcMoveAfter(chain, p, chain.previous);
    }

    // The sheet looked up last: the pass runs nothing that adds or removes
    // sheets, and most references are to the formula's own.
    int lastSheetIndex = -1;
    const Worksheet* lastSheet = nullptr;
    const Worksheet* Sheet(int index) {
        if (index != lastSheetIndex) {
            lastSheetIndex = index;
            lastSheet = DocumentSheet(index);
        }
        return lastSheet;
    }

    // A reference to one cell: no range to walk.
    void VisitCell(FormulaRec* rec, int sheetIndex, int column, int row) {
        if (const Worksheet* sheet = Sheet(sheetIndex))
            if (const CellRecord* cell = SheetGetCell(*sheet, column, row)) Consider(cell->value, rec);
    }

    void VisitRange(FormulaRec* rec, int sheetIndex, const CellRange& range) {
        if (range.row1 == range.row2 && range.col1 == range.col2) {
            VisitCell(rec, sheetIndex, range.col1, range.row1);
            return;
        }
        const Worksheet* sheet = Sheet(sheetIndex);
        if (!sheet) return;
        double cells = double(range.row2 - range.row1 + 1) * double(range.col2 - range.col1 + 1);
        if (cells > kWalkCells && indexState == 0) indexState = index.Build(chain) ? 1 : -1;
        if (cells > kWalkCells && indexState == 1) {
            index.ForEachIn(sheetIndex, range, [&](int column, int row) {
                if (const CellRecord* cell = SheetGetCell(*sheet, column, row)) Consider(cell->value, rec);
            });
            return;
        }
        RangeIter it;
        RangeIterInit(it, const_cast<Worksheet*>(sheet), range, false);
        CellRecord cell;
        while (RangeIterNext(it, cell)) Consider(cell.value, rec);
    }

    void Placed(FormulaRec* rec) {
        rec->flags |= kFormulaPlaced;
        if (indexState == 1) index.Placed(*rec);
    }

    // The reference tokens of the program visited last. Formulas filled from
    // one another share their program and mostly follow each other in the
    // chain, so its tokens are walked once for the run of them.
    static constexpr int kCachedReferences = 16;
    int32_t cachedProgram = -1;
    const uint8_t* cachedCode = nullptr;
    uint32_t cachedCount = 0;  // kCachedReferences + 1: too many to keep
    uint32_t cachedAt[kCachedReferences];

    // Moves every formula that `rec` refers to and that is not placed yet in
    // front, so the pass looks at it next.
    void VisitPrecedents(FormulaRec* rec) {
        const int32_t program = int32_t(rec->program);
        if (program != cachedProgram || !cachedCode) {
            const uint8_t* blob = static_cast<const uint8_t*>(PoolItem(CurrentSession().formulaPool, program));
            if (!blob) return;
            cachedProgram = program;
            cachedCode = CodeBlobCode(blob);
            cachedCount = 0;
            ForEachToken(cachedCode, CodeBlobLength(blob), [&](uint32_t pos, uint8_t op) {
                if (op != kOpCell && op != kOpRange && op != kOpCell3D && op != kOpRange3D) return true;
                if (cachedCount == kCachedReferences) {
                    ++cachedCount;
                    return false;
                }
                cachedAt[cachedCount++] = pos;
                return true;
            });
            if (cachedCount > kCachedReferences) {
                // Too many to keep: walk this program's tokens each time.
                const uint8_t* code = cachedCode;
                cachedProgram = -1;
                cachedCode = nullptr;
                ForEachToken(code, CodeBlobLength(blob), [&](uint32_t pos, uint8_t op) {
                    VisitReference(rec, op, code + pos + 1);
                    return true;
                });
                return;
            }
        }
        for (uint32_t i = 0; i < cachedCount; ++i)
            VisitReference(rec, cachedCode[cachedAt[i]], cachedCode + cachedAt[i] + 1);
    }

    void VisitReference(FormulaRec* rec, uint8_t op, const uint8_t* operand) {
        const uint32_t base = CellPosBase(rec->origin);
        const int ownSheet = rec->origin.sheet;
        switch (op) {
            case kOpCell: {
                PackedCell c{le::ReadU16(operand), le::ReadU16(operand + 2)};
                MakeRefAbsolute(c, base);
                VisitCell(rec, ownSheet, c.col, c.row);
                break;
            }
            case kOpRange: {
                CellRange r = ReadRangeOperand(operand);
                MakeRangeAbsolute(r, base);
                if (uint16_t(r.row2) == 0xFFFF) r.row2 = kLastRow;
                VisitRange(rec, ownSheet, r);
                break;
            }
            case kOpCell3D:
            case kOpRange3D: {
                SheetRange r;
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
            default: break;
        }
    }
};

// Every record of the chain placed, each linked back to its predecessor,
// the last one the tail: what the ordering pass leaves. Walks the chain.
[[maybe_unused]] bool OrderedChainSound(const RecalcChain& chain) {
    const FormulaRec* before = &chain.anchor;
    for (const FormulaRec* r = chain.anchor.next; r; before = r, r = r->next)
        if (r->prev != before || !(r->flags & kFormulaPlaced)) return false;
    return chain.tail == before;
}

}  // namespace

void RecalcOrder(RecalcChain& chain) {
    for (FormulaRec* r = chain.anchor.next; r; r = r->next) r->flags = kFormulaPending | (r->flags & kFormulaStale);
    OrderPass pass{chain};
    chain.previous = &chain.anchor;
    chain.current = chain.anchor.next;
    while (chain.current) {
        FormulaRec* current = chain.current;
        if (current->flags & kFormulaVisited) {
            pass.Placed(current);
            chain.previous = current;
        } else {
            current->flags |= kFormulaVisited;
            pass.VisitPrecedents(current);
            if (chain.previous->next == current) {
                pass.Placed(current);
                chain.previous = current;
            }
        }
        chain.current = chain.previous->next;
    }
    chain.tail = chain.previous;
    chain.current = chain.previous = nullptr;
    chain.orderDirty = 0;
    assert(OrderedChainSound(chain));
}

bool RecalcAll(RecalcChain& chain) {
    // Asking the host lets messages through: nothing may replace the
    // workbook and free the chain under the loop.
    const WorkbookHold hold;
    EvalState& eval = TheEvalState();
    const uint8_t* ip = eval.ip;
    const CellPos current = eval.current;
    const uint32_t pending = eval.pendingError;
    const int32_t nameDepth = eval.nameDepth;
    if (chain.orderDirty) RecalcOrder(chain);
    const AppError saved = TheAppError();
    TheAppError().code = 0;
    // The host is asked before every kRecalcPollInterval-th formula.
    FormulaRec* r = chain.anchor.next;
    for (int batch = kRecalcPollInterval - 1; r; batch = kRecalcPollInterval) {
        r = EvaluateFormulas(r, batch);
        if (r && Host().RecalcBreakRequested()) break;
    }
    const bool complete = r == nullptr;
    for (; r; r = r->next) r->flags |= kFormulaStale;
    TheAppError() = saved;
    eval.ip = ip;
    eval.current = current;
    eval.pendingError = pending;
    eval.nameDepth = nameDepth;
    return complete;
}
