#include "engine/model/recalcchain.h"

#include <utility>

void RecalcChainInit(RecalcChain& chain) {
    chain.anchor.nextLink = 0;
    chain.anchor.prevLink = 0;
    chain.head = &chain.anchor;
    chain.tail = &chain.anchor;
    chain.previous = chain.current = nullptr;
    chain.orderDirty = 0;
    chain.dynamic.clear();
}

void RecalcChainSwap(RecalcChain& a, RecalcChain& b) {
    // The anchors stay where they are; the first records' links lead to
    // "the anchor", whichever chain's it is, and need no change.
    const uint32_t firstA = a.anchor.nextLink & FormulaRec::kIndexBits;
    FormulaRec* lastA = firstA ? a.tail : nullptr;
    const uint32_t firstB = b.anchor.nextLink & FormulaRec::kIndexBits;
    FormulaRec* lastB = firstB ? b.tail : nullptr;
    const uint32_t dirtyA = a.orderDirty;
    DynamicReferences dynamicA = std::move(a.dynamic);
    RecalcChainInit(a);
    a.dynamic = std::move(b.dynamic);
    if (firstB) {
        a.anchor.nextLink = firstB;
        a.tail = lastB;
    }
    a.orderDirty = b.orderDirty;
    RecalcChainInit(b);
    b.dynamic = std::move(dynamicA);
    if (firstA) {
        b.anchor.nextLink = firstA;
        b.tail = lastA;
    }
    b.orderDirty = dirtyA;
}

void RecalcAppend(RecalcChain& chain, FormulaRec* rec) {
    if (!rec || rec == &chain.anchor) return;
    if (RecalcIsLinked(chain, rec)) recalc_detail::Unlink(chain, rec);
    // LinkAfter the tail, which has no successor.
    FormulaRec* tail = chain.tail;
    assert(!rec->Next() && !tail->Next() && "the tail ends the chain");
    recalc_detail::SetLink(rec->prevLink, recalc_detail::LinkTo(chain, tail));
    recalc_detail::SetLink(tail->nextLink, FormulaRec::IndexOf(rec));
    chain.tail = rec;
    chain.orderDirty = 1;
}

void RecalcRemove(RecalcChain& chain, FormulaRec* rec) {
    if (!RecalcIsLinked(chain, rec)) return;
    // Every remaining record still follows its precedents: the order needs
    // no new pass (deleting rows of a full sheet would otherwise reorder it).
    recalc_detail::Unlink(chain, rec);
}

int32_t RecalcChainLength(const RecalcChain& chain) {
    int32_t n = 0;
    for (const FormulaRec* r = chain.anchor.Next(); r; r = r->Next()) ++n;
    return n;
}
