#include "engine/recalc.h"

#include "engine/context.h"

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
