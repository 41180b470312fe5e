#include "engine/model/recalcchain.h"

#include <utility>

void RecalcChainInit(RecalcChain& chain) {
    chain.anchor.next = nullptr;
    chain.anchor.prev = nullptr;
    chain.head = &chain.anchor;
    chain.tail = &chain.anchor;
    chain.previous = chain.current = nullptr;
    chain.orderDirty = 0;
    chain.dynamic.clear();
}

void RecalcChainSwap(RecalcChain& a, RecalcChain& b) {
    // The anchors stay where they are; only the links to them move.
    FormulaRec* firstA = a.anchor.next;
    FormulaRec* lastA = firstA ? a.tail : nullptr;
    FormulaRec* firstB = b.anchor.next;
    FormulaRec* lastB = firstB ? b.tail : nullptr;
    const uint32_t dirtyA = a.orderDirty;
    DynamicReferences dynamicA = std::move(a.dynamic);
    RecalcChainInit(a);
    a.dynamic = std::move(b.dynamic);
    if (firstB) {
        a.anchor.next = firstB;
        firstB->prev = &a.anchor;
        a.tail = lastB;
    }
    a.orderDirty = b.orderDirty;
    RecalcChainInit(b);
    b.dynamic = std::move(dynamicA);
    if (firstA) {
        b.anchor.next = firstA;
        firstA->prev = &b.anchor;
        b.tail = lastA;
    }
    b.orderDirty = dirtyA;
}

void RecalcAppend(RecalcChain& chain, FormulaRec* rec) {
    if (!rec || rec == &chain.anchor) return;
    if (RecalcIsLinked(chain, rec)) recalc_detail::Unlink(chain, rec);
    recalc_detail::LinkAfter(chain, rec, chain.tail);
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
    for (const FormulaRec* r = chain.anchor.next; r; r = r->next) ++n;
    return n;
}
