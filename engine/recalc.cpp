#include "engine/recalc.h"

#include "engine/bytecode.h"
#include "engine/context.h"
#include "engine/evaluator.h"
#include "engine/pool.h"
#include "engine/rangeiter.h"
#include "engine/reference.h"
#include "engine/workbook.h"
#include "platform/base/endian.h"

RecalcChain& TheRecalcChain() { return Engine().recalc; }

void RecalcChainInit(RecalcChain& chain) {
    chain.anchor.next = nullptr;
    chain.anchor.prev = nullptr;
    chain.head = &chain.anchor;
    chain.tail = &chain.anchor;
    chain.previous = chain.current = nullptr;
    chain.orderDirty = 0;
}

bool RecalcIsLinked(const RecalcChain& chain, const FormulaRec* rec) {
    return rec && rec != &chain.anchor && rec->prev != nullptr;
}

namespace {

void Unlink(RecalcChain& chain, FormulaRec* rec) {
    FormulaRec* before = rec->prev;
    before->next = rec->next;
    if (rec->next) rec->next->prev = before;
    else chain.tail = before;
    // The ordering pass walks with cursors; keep them on linked records.
    if (chain.current == rec) chain.current = before->next;
    if (chain.previous == rec) chain.previous = before;
    rec->next = rec->prev = nullptr;
}

void LinkAfter(RecalcChain& chain, FormulaRec* rec, FormulaRec* after) {
    rec->prev = after;
    rec->next = after->next;
    if (after->next) after->next->prev = rec;
    else chain.tail = rec;
    after->next = rec;
}

}  // namespace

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

void RecalcMoveAfter(RecalcChain& chain, FormulaRec* rec, FormulaRec* after) {
    if (!RecalcIsLinked(chain, rec) || rec == after) return;
    Unlink(chain, rec);
    LinkAfter(chain, rec, after);
}

int32_t RecalcChainLength(const RecalcChain& chain) {
    int32_t n = 0;
    for (const FormulaRec* r = chain.anchor.next; r; r = r->next) ++n;
    return n;
}

namespace {

CellRange ReadRangeOperand(const uint8_t* p) {
    return CellRange{le::ReadI16(p), le::ReadI16(p + 2), le::ReadI16(p + 4), le::ReadI16(p + 6)};
}

// Moves every formula that `rec` refers to and that is not placed yet right
// after the pass's previous record, so the pass looks at it next.
void VisitPrecedents(RecalcChain& chain, FormulaRec* rec) {
    const uint8_t* blob = static_cast<const uint8_t*>(PoolItem(FormulaPool(), int32_t(rec->program)));
    if (!blob) return;
    const uint32_t base = CellPosBase(rec->origin);
    const int ownSheet = rec->origin.sheet;
    auto walk = [&](RangeIter& it) {
        CellRecord cell;
        while (RangeIterNext(it, cell)) {
            if (cell.value.Type() != kValueFormula) continue;
            FormulaRec* p = cell.value.Formula();
            if (!p || p == rec || (p->flags & kFormulaPlaced) || !RecalcIsLinked(chain, p)) continue;
            RecalcMoveAfter(chain, p, chain.previous);
        }
    };
    const uint8_t* code = CodeBlobCode(blob);
    ForEachToken(code, CodeBlobLength(blob), [&](uint32_t pos, uint8_t op) {
        const uint8_t* operand = code + pos + 1;
        RangeIter it;
        switch (op) {
        case kOpCell: {
            PackedCell c{le::ReadU16(operand), le::ReadU16(operand + 2)};
            MakeRefAbsolute(c, base);
            CellRange r{int16_t(c.row), int16_t(c.col), int16_t(c.row), int16_t(c.col)};
            RangeIterInit(it, DocumentSheet(ownSheet), r, false);
            walk(it);
            break;
        }
        case kOpRange: {
            CellRange r = ReadRangeOperand(operand);
            MakeRangeAbsolute(r, base);
            if (uint16_t(r.row2) == 0xFFFF) r.row2 = kLastRow;
            RangeIterInit(it, DocumentSheet(ownSheet), r, false);
            walk(it);
            break;
        }
        case kOpCell3D:
        case kOpRange3D: {
            SheetRange r;
            r.type = operand[0];
            r.firstSheet = operand[2];
            r.lastSheet = operand[3];
            r.range = ReadRangeOperand(operand + 4);
            if (!SheetRangeHasSheets(r)) r.firstSheet = r.lastSheet = uint8_t(ownSheet);
            if (op == kOpCell3D) {
                PackedCell c = RangeFirstCell(r.range);
                MakeRefAbsolute(c, base);
                r.range = CellRange{int16_t(c.row), int16_t(c.col), int16_t(c.row), int16_t(c.col)};
            } else {
                MakeRangeAbsolute(r.range, base);
                if (uint16_t(r.range.row2) == 0xFFFF) r.range.row2 = kLastRow;
            }
            RangeIterInitSheetArea(it, r);
            walk(it);
            break;
        }
        default:
            break;
        }
        return true;
    });
}

}  // namespace

void RecalcOrder(RecalcChain& chain) {
    for (FormulaRec* r = chain.anchor.next; r; r = r->next) r->flags = kFormulaPending;
    chain.previous = &chain.anchor;
    chain.current = chain.anchor.next;
    while (chain.current) {
        FormulaRec* current = chain.current;
        if (current->flags & kFormulaVisited) {
            current->flags |= kFormulaPlaced;
            chain.previous = current;
        } else {
            current->flags |= kFormulaVisited;
            VisitPrecedents(chain, current);
            if (chain.previous->next == current) {
                current->flags |= kFormulaPlaced;
                chain.previous = current;
            }
        }
        chain.current = chain.previous->next;
    }
    chain.tail = chain.previous;
    chain.current = chain.previous = nullptr;
    chain.orderDirty = 0;
}

void RecalcAll(RecalcChain& chain) {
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
