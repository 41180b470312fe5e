#include "engine/formula/dynamicrefs.h"

#include <vector>

namespace {

// The open sink: the chain's references, and whether anything new came.
DynamicReferences* g_references = nullptr;
bool g_added = false;

// A formula keeps this many ranges at most; one that builds more (a target
// that moves as its inputs change) starts its list again.
constexpr size_t kRangesPerCell = 16;

bool SameRange(const SheetRange& a, const SheetRange& b) {
    return a.firstSheet == b.firstSheet && a.lastSheet == b.lastSheet && a.range.row1 == b.range.row1 &&
           a.range.col1 == b.range.col1 && a.range.row2 == b.range.row2 && a.range.col2 == b.range.col2;
}

}  // namespace

void NoteDynamicReference(const CellPos& from, const SheetRange& to) {
    if (!g_references) return;
    std::vector<SheetRange>& ranges = (*g_references)[DynamicReferenceKey(from)];
    for (const SheetRange& r : ranges)
        if (SameRange(r, to)) return;
    if (ranges.size() >= kRangesPerCell) ranges.clear();
    ranges.push_back(to);
    g_added = true;
}

DynamicReferenceSink::DynamicReferenceSink(DynamicReferences& references)
    : savedReferences_(g_references), savedAdded_(g_added) {
    g_references = &references;
    g_added = false;
}

DynamicReferenceSink::~DynamicReferenceSink() {
    g_references = savedReferences_;
    g_added = savedAdded_;
}

bool DynamicReferenceSink::Added() const { return g_added; }
void DynamicReferenceSink::ClearAdded() { g_added = false; }
