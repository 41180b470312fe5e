/*
 * Orders cell values and sorts a sheet's selection with that order. CompareValues ranks values of
 * different types by type group and values of one type by their payload. CompareCellsForSort reads
 * unstored cells as empty and puts empties last in either direction. SortNeedsSwap applies up to
 * three keys from the session's sort options. SortRange runs a gap-halving insertion sort over
 * rows or columns through the swap helpers, which exchange cell records, move formula origins
 * along and mark the recalculation order dirty.
 */
#include "engine/text/compare.h"

#include <cmath>

#include "engine/model/apperror.h"
#include "engine/model/enginecontext.h"
#include "engine/model/recalcchain.h"
#include "engine/model/sheet.h"
#include "platform/base/text.h"
#include "engine/model/session.h"

namespace {

// Position of a type in the order of kinds.
int Group(uint8_t type) {
    // Any type not listed here, a formula for example, ranks after empty.
    switch (type) {
        case kValueNumber: return 0;
        case kValueDate: return 1;
        case kValueText: return 2;
        case kValueBool: return 3;
        case kValueError: return 4;
        case kValueEmpty: return 5;
        default: return 6;
    }
}

}  // namespace

int CompareValues(const Session& session, const CellValue* a, const CellValue* b, bool caseSensitive) {
    if (!a && !b) return 0;
    if (!a) return 1;
    if (!b) return -1;
    // Different types decide on group alone: number 5 against text "a" gives groups 0 and 2, so
    // -1.
    if (a->Type() != b->Type()) return Group(a->Type()) < Group(b->Type()) ? -1 : 1;
    switch (a->Type()) {
        case kValueBool:
            if (a->Bool() == b->Bool()) return 0;
            return a->Bool() ? 1 : -1;
        case kValueError: return int(a->ErrorCode()) - int(b->ErrorCode());
        case kValueText:
            return caseSensitive ? wcscmp(ValueText(session, *a), ValueText(session, *b))
                                 : _wcsicmp(ValueText(session, *a), ValueText(session, *b));
        case kValueNumber:
        case kValueDate: {
            double x = a->Number(), y = b->Number();
            return x < y ? -1 : x > y ? 1 : 0;
        }
        default: return 0;
    }
}

int CompareCellsForSort(const Worksheet& sheet, int col1, int row1, int col2, int row2, bool ascending) {
    // A cell that is not stored reads as the empty value: whether an empty
    // cell happens to be stored is invisible, and must not change the order
    // (an undone command may leave stored empty cells behind).
    static const CellValue kEmpty;
    // Unstored cells are read as the shared empty value, so an empty cell sorts the same whether
    // or not it is stored.
    const CellValue* a = SheetCellResultPtr(sheet, col1, row1);
    const CellValue* b = SheetCellResultPtr(sheet, col2, row2);
    if (!a) a = &kEmpty;
    if (!b) b = &kEmpty;
    // Only a mixed pair needs this; two empty values reach CompareValues and compare equal.
    // Descending returns -1, which SortNeedsSwap also treats as swap, so the empty cell ends last
    // either way.
    if (a->Type() != b->Type()) {
        if (a->IsEmpty()) return ascending ? 1 : -1;
        if (b->IsEmpty()) return ascending ? -1 : 1;
    }
    const Session& session = *sheet.session;
    return CompareValues(session, a, b, session.settings.sort.caseSensitive != 0);
}

bool SortNeedsSwap(const Worksheet& sheet, int a, int b, int first, int last) {
    const SortOptions& o = sheet.session->settings.sort;
    for (int k = 0; k < 3; ++k) {
        // Key offsets count from first. Key 0 is always used; later keys stop at the first -1, and
        // a tie falls through to the next key.
        int offset = o.keys[k];
        if (k > 0 && offset == -1) break;
        bool ascending = o.ascending[k] != 0;
        // When sorting rows, a and b are rows and the key picks the column; when sorting columns
        // the roles flip.
        int c = o.topToBottom ? CompareCellsForSort(sheet, first + offset, a, first + offset, b, ascending)
                              : CompareCellsForSort(sheet, a, first + offset, b, first + offset, ascending);
        if (ascending && c >= 1) return true;
        if (!ascending && c < 0) return true;
        if (c != 0) return false;
    }
    return false;
}

void SortSwapCells(Worksheet& sheet, int colA, int rowA, int colB, int rowB) {
    Session& session = *sheet.session;
    CellRecord* slotA = SheetGetCell(sheet, colA, rowA);
    CellRecord* slotB = SheetGetCell(sheet, colB, rowB);
    if (slotA && slotB) {
        // Both stored: the records change places where they are, as two
        // untracked stores would leave them, without a store's look-ups.
        if (!OutOfMemoryPending()) {
            const CellRecord a = *slotA;
            *slotA = *slotB;
            *slotB = a;
        }
    } else {
        CellRecord a, b;
        if (slotA) a = *slotA;
        if (slotB) b = *slotB;
        // Both cells are unstored or empty with no style, so nothing is stored and no empty
        // records are created.
        if (a.value.IsEmpty() && a.style == -1 && b.value.IsEmpty() && b.style == -1) return;
        uint32_t saved = session.settings.tracking;
        // Tracking is off only for the two stores and is restored to its earlier value.
        session.settings.tracking = 0;
        SheetStoreCell(sheet, colB, rowB, a);
        SheetStoreCell(sheet, colA, rowA, b);
        session.settings.tracking = saved;
    }
    // A store that failed for want of memory leaves the value where it was.
    // A formula that moves refers to other cells from its new place: the
    // calculation order has to be found again.
    if (const CellRecord* p = SheetGetCell(sheet, colB, rowB);
        p && p->value.Type() == kValueFormula && p->value.Formula()) {
        // CellPos takes row, column, sheet in that order.
        p->value.Formula()->origin = CellPos{int16_t(rowB), int16_t(colB), int16_t(sheet.index)};
        session.chain.orderDirty = 1;
    }
    if (const CellRecord* p = SheetGetCell(sheet, colA, rowA);
        p && p->value.Type() == kValueFormula && p->value.Formula()) {
        p->value.Formula()->origin = CellPos{int16_t(rowA), int16_t(colA), int16_t(sheet.index)};
        session.chain.orderDirty = 1;
    }
}

void SortSwapRows(Worksheet& sheet, int col1, int col2, int rowA, int rowB) {
    for (int c = col1; c <= col2; ++c) SortSwapCells(sheet, c, rowA, c, rowB);
}

void SortSwapColumns(Worksheet& sheet, int row1, int row2, int colA, int colB) {
    for (int r = row1; r <= row2; ++r) SortSwapCells(sheet, colA, r, colB, r);
}

void SortRange(Worksheet& sheet) {
    const SortOptions& o = sheet.session->settings.sort;
    // Keys that repeat abort the sort, except that keys 1 and 2 may both be -1.
    if (o.keys[1] == o.keys[0] || (o.keys[1] != -1 && o.keys[1] == o.keys[2]) || o.keys[0] == o.keys[2]) return;
    const CellRange& sel = sheet.selection.range;
    const int r1 = sel.row1, r2 = sel.row2, c1 = sel.col1, c2 = sel.col2;
    // The selection must lie inside the sheet with its corners in order.
    if (r1 < 0 || c1 < 0 || r2 > kLastRow || c2 > kLastColumn || r1 > r2 || c1 > c2) return;
    const bool rows = o.topToBottom != 0;
    int first, lastLine, across1, across2;
    if (rows) {
        // A header row is kept out only when sorting rows; fewer than two lines left means nothing
        // to sort.
        first = o.headerRow ? r1 + 1 : r1;
        if (first >= r2) return;
        lastLine = r2;
        across1 = c1;
        across2 = c2;
    } else {
        first = c1;
        lastLine = c2;
        across1 = r1;
        across2 = r2;
    }
    const int n = lastLine - first + 1;
    // Roughly log2(n) passes. For n = 8 that is 3, giving gaps 4, 2, 1; for n = 6 it is 2, giving
    // gaps 3, 1. Halving n that many times always ends at gap 1, a full insertion pass; n = 1
    // gives 0 passes.
    const int passes = int(std::log(double(n)) * 1.4426950420544162 + 1e-5);
    if (passes < 1) return;
    auto needs = [&](int a, int b) { return SortNeedsSwap(sheet, a, b, across1, across2); };
    auto swap = [&](int a, int b) {
        if (rows) SortSwapRows(sheet, c1, c2, a, b);
        else SortSwapColumns(sheet, r1, r2, a, b);
    };
    int gap = n;
    for (int pass = 0; pass < passes; ++pass) {
        gap /= 2;
        if (gap < 1) break;
        // i runs while i + gap stays within the last line.
        for (int i = first; i - first + 1 <= n - gap; ++i) {
            if (!needs(i, i + gap)) continue;
            swap(i, i + gap);
            // After a swap, the moved line keeps stepping back by gap while the pair before it is
            // still out of order.
            for (int j = i - gap; j >= first && needs(j, j + gap); j -= gap) swap(j, j + gap);
        }
    }
}
