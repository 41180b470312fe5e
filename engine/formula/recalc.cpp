#include "engine/formula/recalc.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <new>
#include <vector>

#include "engine/model/bytecode.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/calls.h"
#include "engine/formula/dynamicrefs.h"
#include "engine/formula/functionids.h"
#include "engine/model/host.h"
#include "engine/model/pool.h"
#include "engine/model/rangeiter.h"
#include "engine/model/reference.h"
#include "engine/model/workbook.h"
#include "platform/base/endian.h"
#include "engine/model/session.h"

namespace {

// A formula program of the session's workbook by its pool id; null for none.
const uint8_t* ProgramBlob(const Session& session, int32_t id) {
    return static_cast<const uint8_t*>(PoolItem(session.formulaPool, id));
}

// Sheet n of the session's workbook; null beyond its sheets.
const Worksheet* SessionSheet(const Session& session, int n) {
    return session.document ? WorkbookSheet(*session.document, n) : nullptr;
}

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
            for (const FormulaRec* r = chain.anchor.Next(); r; r = r->Next()) {
                const CellPos o = r->origin;
                if (o.sheet < 0 || o.sheet > 255 || o.col < 0 || o.col > kLastColumn || o.row < 0 || o.row > kLastRow)
                    continue;
                entries.push_back(uint64_t(Key(o.sheet, o.col, o.row)) << 1 | ((r->nextLink & kFormulaPlaced) ? 0 : 1));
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
        const CellPos o = r.origin;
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

// The reference tokens of the program looked at last. Formulas filled from
// one another share their program and mostly follow each other in the
// chain, so its tokens are walked once for the run of them.
class ReferenceTokens {
public:
    explicit ReferenceTokens(const Session& session) : session_(session) {}

    // Calls f(op, operand) for each cell and range token of the program;
    // nothing for a program the session's pool does not hold.
    template <class F>
    void ForEach(int32_t program, F f) {
        if (program != program_ || !code_) {
            const uint8_t* blob = ProgramBlob(session_, program);
            if (!blob) return;
            program_ = program;
            code_ = CodeBlobCode(blob);
            count_ = 0;
            ForEachToken(code_, CodeBlobLength(blob), [&](uint32_t pos, uint8_t op) {
                if (!IsReference(op)) return true;
                if (count_ == kKept) {
                    ++count_;
                    return false;
                }
                at_[count_++] = pos;
                return true;
            });
            if (count_ > kKept) {
                // Too many to keep: this program's tokens are walked each time.
                const uint8_t* code = code_;
                program_ = -1;
                code_ = nullptr;
                ForEachToken(code, CodeBlobLength(blob), [&](uint32_t pos, uint8_t op) {
                    if (IsReference(op)) f(op, code + pos + 1);
                    return true;
                });
                return;
            }
        }
        for (uint32_t i = 0; i < count_; ++i) f(code_[at_[i]], code_ + at_[i] + 1);
    }

private:
    static bool IsReference(uint8_t op) {
        return op == kOpCell || op == kOpRange || op == kOpCell3D || op == kOpRange3D;
    }
    static constexpr uint32_t kKept = 16;
    const Session& session_;
    int32_t program_ = -1;
    const uint8_t* code_ = nullptr;
    uint32_t count_ = 0;  // kKept + 1: too many to keep
    uint32_t at_[kKept];
};

// Calls visit(sheet, range) for each rectangle a reference token of the
// formula at `origin` stands for: a cell as a range of one, a whole column
// down to the last row, a reference across sheets once for each sheet.
template <class F>
void ForEachReferencedRange(const CellPos& origin, uint8_t op, const uint8_t* operand, F visit) {
    const uint32_t base = CellPosBase(origin);
    const int ownSheet = origin.sheet;
    switch (op) {
        case kOpCell: {
            PackedCell c{le::ReadU16(operand), le::ReadU16(operand + 2)};
            MakeRefAbsolute(c, base);
            visit(ownSheet, CellRange{int16_t(c.row), int16_t(c.col), int16_t(c.row), int16_t(c.col)});
            break;
        }
        case kOpRange: {
            CellRange r = ReadRangeOperand(operand);
            MakeRangeAbsolute(r, base);
            if (uint16_t(r.row2) == 0xFFFF) r.row2 = kLastRow;
            visit(ownSheet, r);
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
            for (int s = first; s <= last; ++s) visit(s, r.range);
            break;
        }
        default: break;
    }
}

struct OrderPass {
    const Session& session;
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
        if (!p || p == rec || (p->nextLink & kFormulaPlaced) || !RecalcIsLinked(chain, p)) return;
        RecalcMoveAfter(chain, p, chain.previous);
        ++moves;
    }
    int64_t moves = 0;  // records moved in front of another

    // The sheet looked up last: the pass runs nothing that adds or removes
    // sheets, and most references are to the formula's own.
    int lastSheetIndex = -1;
    const Worksheet* lastSheet = nullptr;
    const Worksheet* Sheet(int index) {
        if (index != lastSheetIndex) {
            lastSheetIndex = index;
            lastSheet = SessionSheet(session, index);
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
        rec->nextLink |= kFormulaPlaced;
        if (indexState == 1) index.Placed(*rec);
    }

    ReferenceTokens references{session};

    // Moves every formula that `rec` refers to and that is not placed yet in
    // front, so the pass looks at it next.
    void VisitPrecedents(FormulaRec* rec) {
        const CellPos origin = rec->origin;
        references.ForEach(int32_t(rec->program), [&](uint8_t op, const uint8_t* operand) {
            ForEachReferencedRange(origin, op, operand,
                                   [&](int sheet, const CellRange& range) { VisitRange(rec, sheet, range); });
        });
    }

    // The ranges the record's formula read through references it built
    // (NoteDynamicReference), visited as its own references are.
    void VisitDynamic(FormulaRec* rec) {
        if (chain.dynamic.empty()) return;
        auto it = chain.dynamic.find(DynamicReferenceKey(rec->origin));
        if (it == chain.dynamic.end()) return;
        for (const SheetRange& r : it->second)
            for (int s = r.firstSheet; s <= r.lastSheet; ++s) VisitRange(rec, s, r.range);
    }
};

// Every record of the chain placed, each linked back to its predecessor,
// the last one the tail: what the ordering pass leaves. Walks the chain.
[[maybe_unused]] bool OrderedChainSound(const RecalcChain& chain) {
    const FormulaRec* before = &chain.anchor;
    for (const FormulaRec* r = chain.anchor.Next(); r; before = r, r = r->Next())
        if ((r->prevLink & FormulaRec::kIndexBits) != recalc_detail::LinkTo(chain, before) ||
            !(r->nextLink & kFormulaPlaced))
            return false;
    return chain.tail == before;
}

// The place in reading order (FormulaOrigin::ReadingPlace) of the last cell
// that a reference token of the formula at `origin` refers to: a range's
// lowest row's rightmost column, on its last sheet. A row beyond the grid
// (an absolute row a file gave) reads as the last row.
inline uint32_t LastReferencedPlace(const FormulaOrigin& origin, uint8_t op, const uint8_t* operand) {
    const CellPos own = origin;
    const uint32_t base = CellPosBase(own);
    if (op == kOpCell) {
        PackedCell c{le::ReadU16(operand), le::ReadU16(operand + 2)};
        MakeRefAbsolute(c, base);
        return FormulaOrigin::ReadingPlace(origin.sheet, std::min<uint32_t>(c.row, kLastRow), c.col);
    }
    int sheet = own.sheet;
    if (op == kOpCell3D || op == kOpRange3D) {
        SheetRange r;
        r.firstSheet = operand[2];
        r.lastSheet = operand[3];
        if (SheetRangeHasSheets(r)) sheet = std::max(r.firstSheet, r.lastSheet);
        operand += 4;
    }
    CellRange range = ReadRangeOperand(operand);
    if (op == kOpCell3D) range.row2 = range.row1, range.col2 = range.col1;
    MakeRangeAbsolute(range, base);
    if (op != kOpCell3D && uint16_t(range.row2) == 0xFFFF) range.row2 = kLastRow;
    const uint32_t row = std::max(uint16_t(range.row1), uint16_t(range.row2));
    return FormulaOrigin::ReadingPlace(uint32_t(sheet), std::min<uint32_t>(row, kLastRow),
                                       std::max(uint16_t(range.col1), uint16_t(range.col2)));
}

// Whether the ordering pass would leave the chain as it is, because its
// order needs no pass: the records' cells in reading order (sheet, row,
// column) along the chain, and every cell each formula refers to before its
// own. Then every formula a formula refers to comes before it. Formulas
// entered or read row by row, each referring to cells above it or to its
// left, are in such an order; checking costs a walk over the chain that
// looks at no cell, where the pass looks at every cell each formula refers
// to.
bool ChainKeepsItsOrder(const Session& session) {
    const RecalcChain& chain = session.chain;
    ReferenceTokens references(session);
    const FormulaRec* first = chain.anchor.Next();
    uint32_t previous = first ? first->origin.Place() : 0;
    uint32_t index = first ? FormulaRec::IndexOf(first) : 0;  // r's, in the arena
    for (const FormulaRec* r = first; r; r = r->Next(index)) {
        const uint32_t own = r->origin.Place();
        if (r != first && own <= previous) return false;
        previous = own;
        bool before = true;
        references.ForEach(int32_t(r->program), [&](uint8_t op, const uint8_t* operand) {
            if (LastReferencedPlace(r->origin, op, operand) >= own) before = false;
        });
        if (!before) return false;
    }
    return true;
}

// The dynamic references of cells that no longer hold a formula building
// references go: a cell's entry lives as long as such a formula stands there.
void ForgetDynamicReferences(Session& session) {
    RecalcChain& chain = session.chain;
    for (auto it = chain.dynamic.begin(); it != chain.dynamic.end();) {
        const int sheet = int(uint16_t(it->first >> 32)), col = int(uint16_t(it->first >> 16)),
                  row = int(uint16_t(it->first));
        const Worksheet* s = SessionSheet(session, sheet);
        const CellRecord* cell = s ? SheetGetCell(*s, col, row) : nullptr;
        const FormulaRec* f = cell && cell->value.Type() == kValueFormula ? cell->value.Formula() : nullptr;
        const uint8_t* program = f ? ProgramBlob(session, int32_t(f->program)) : nullptr;
        const bool builds = ProgramCallsFunction(program, kFnIndirect) || ProgramCallsFunction(program, kFnOffset);
        it = builds ? std::next(it) : chain.dynamic.erase(it);
    }
}

// The ordering pass; returns how many records it moved.
int64_t Order(Session& session) {
    RecalcChain& chain = session.chain;
    if (!chain.dynamic.empty()) ForgetDynamicReferences(session);
    for (FormulaRec* r = chain.anchor.Next(); r; r = r->Next()) r->nextLink &= ~(kFormulaVisited | kFormulaPlaced);
    OrderPass pass{session, chain};
    chain.previous = &chain.anchor;
    chain.current = chain.anchor.Next();
    while (chain.current) {
        FormulaRec* current = chain.current;
        if (current->nextLink & kFormulaVisited) {
            pass.Placed(current);
            chain.previous = current;
        } else {
            current->nextLink |= kFormulaVisited;
            pass.VisitPrecedents(current);
            pass.VisitDynamic(current);
            if (chain.previous->Next() == current) {
                pass.Placed(current);
                chain.previous = current;
            }
        }
        chain.current = chain.previous->Next();
    }
    chain.tail = chain.previous;
    chain.current = chain.previous = nullptr;
    chain.orderDirty = 0;
    assert(OrderedChainSound(chain));
    return pass.moves;
}

// Evaluates every formula of the chain in order, asking the host every
// kRecalcPollInterval formulas whether to stop; false (the rest marked
// stale) when it was told to.
bool EvaluateChain(Session& session) {
    FormulaRec* r = session.chain.anchor.Next();
    for (int batch = kRecalcPollInterval - 1; r; batch = kRecalcPollInterval) {
        r = EvaluateFormulas(session, r, batch);
        if (r && Host().RecalcBreakRequested()) break;
    }
    const bool complete = r == nullptr;
    for (; r; r = r->Next()) SetFormulaStale(*r, true);
    return complete;
}

}  // namespace

void RecalcOrder(Session& session) { Order(session); }

namespace {

// Debug builds check the claim of ChainKeepsItsOrder: the pass, run anyway,
// moves no record.
[[maybe_unused]] bool PassLeavesTheOrder(Session& session) {
    const RecalcChain& chain = session.chain;
    std::vector<const FormulaRec*> before;
    for (const FormulaRec* r = chain.anchor.Next(); r; r = r->Next()) before.push_back(r);
    RecalcOrder(session);
    size_t i = 0;
    for (const FormulaRec* r = chain.anchor.Next(); r; r = r->Next(), ++i)
        if (i >= before.size() || before[i] != r) return false;
    return i == before.size();
}

}  // namespace

bool RecalcAll(Session& session) {
    RecalcChain& chain = session.chain;
    // Asking the host lets messages through: nothing may replace the
    // workbook and free the chain under the loop.
    const WorkbookHold hold;
    EvalState& eval = TheEvalState();
    const uint8_t* ip = eval.ip;
    const CellPos current = eval.current;
    const uint32_t pending = eval.pendingError;
    const int32_t nameDepth = eval.nameDepth;
    if (chain.orderDirty) {
        // References built at run time are not in the programs: a chain
        // holding some is ordered by the pass.
        if (chain.dynamic.empty() && ChainKeepsItsOrder(session)) {
            assert(PassLeavesTheOrder(session));
            chain.orderDirty = 0;
        } else {
            RecalcOrder(session);
        }
    }
    const AppError saved = TheAppError();
    TheAppError().code = 0;
    bool complete = false;
    {
        DynamicReferenceSink sink(chain.dynamic);
        complete = EvaluateChain(session);
        // References built at run time that reached formulas ordered after
        // their own: ordered again, and evaluated again, a few rounds at
        // most (a circle of them would never settle).
        for (int round = 0; complete && sink.Added() && round < kDynamicRounds; ++round) {
            sink.ClearAdded();
            if (Order(session) == 0) break;
            complete = EvaluateChain(session);
        }
    }
    TheAppError() = saved;
    eval.ip = ip;
    eval.current = current;
    eval.pendingError = pending;
    eval.nameDepth = nameDepth;
    return complete;
}
