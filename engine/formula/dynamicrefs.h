// References formulas build while they run (Indirect, Offset): the cells they
// read are known only then, so the function tells them here, and the
// recalculation that runs it keeps them in its chain (RecalcChain::dynamic)
// as the formula's precedents from then on. This sits below the functions
// and the recalculation, which both reach it.
#pragma once

#include "engine/model/recalcchain.h"

// The formula at `from` read `to` through a reference it built. Kept only
// while a recalculation's sink is open; otherwise nothing is kept.
void NoteDynamicReference(const CellPos& from, const SheetRange& to);

// While it lives, what NoteDynamicReference is told goes into `references`
// (a chain's), and Added says whether anything new came; the sink it
// replaced, of an enclosing recalculation, is back when it ends.
class DynamicReferenceSink {
public:
    explicit DynamicReferenceSink(DynamicReferences& references);
    ~DynamicReferenceSink();
    DynamicReferenceSink(const DynamicReferenceSink&) = delete;
    DynamicReferenceSink& operator=(const DynamicReferenceSink&) = delete;

    bool Added() const;
    void ClearAdded();

private:
    DynamicReferences* savedReferences_;
    bool savedAdded_;
};
