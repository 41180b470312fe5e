/*
 * Helpers shared by the task handlers: they reach the active sheet through the book window, push
 * empty, error and reference results onto the evaluator, and order and clamp ranges. Switching the
 * active sheet also moves the evaluator's current sheet, so later sheetless references follow it.
 */
#include "sheetapp/tasks/taskfunctions_shared.h"

#include <algorithm>

#include "engine/formula/functions/args.h"
#include "engine/model/workbook.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/window/refresh.h"
#include "sheetapp/window/scrollbars.h"
#include "sheetapp/window/bookwindow.h"

Worksheet& ActiveTaskSheet(View& view) { return *ActiveSheetOf(BookOf(view)); }

void BringViewUpToDate(View& view) { InvalidateViewNow(view, 0); }

void PushEmpty() { EvalPushValue(CellValue{}); }

void SetArgumentError() { SetPendingError(kValueErrValue); }

// On a missing sheet the #REF! result is already pushed, so the caller must return without pushing
// another.
Worksheet* ReferenceSheet(View& view, const SheetRange& ref) {
    Worksheet* sheet = WorkbookSheet(*BookOf(view).doc, FirstSheetOf(ref));
    if (!sheet) EvalPushError(kValueErrRef);
    return sheet;
}

// Corners are ordered, then clamped: {row1 7, col1 3, row2 2, col2 -1} becomes {2, 0, 7, 3}.
CellRange NormalizedRange(const CellRange& r) {
    auto row = [](int v) { return int16_t(std::clamp(v, 0, kLastRow)); };
    auto column = [](int v) { return int16_t(std::clamp(v, 0, kLastColumn)); };
    return CellRange{row(std::min(r.row1, r.row2)), column(std::min(r.col1, r.col2)), row(std::max(r.row1, r.row2)),
                     column(std::max(r.col1, r.col2))};
}

// Activation and scroll-bar sync run only on a change; the repaint and the evaluator's current
// sheet are set every time.
void ActivateTaskSheet(View& view, int index) {
    BookWindow& book = BookOf(view);
    if (ActiveSheetOf(book)->index != index) {
        ActivateSheet(*book.doc, index);
        SyncScrollBars(view);
    }
    InvalidateView(view, kRedrawAll);
    TheEvalState().current.sheet = int16_t(index);
}

void PushSheetCell(int sheet, int column, int row) {
    SheetRange r;
    r.type = kValueCellRef3D;
    r.firstSheet = r.lastSheet = uint8_t(sheet);
    r.range = CellRange{int16_t(row), int16_t(column), int16_t(row), int16_t(column)};
    CellValue v;
    v.SetSheets(kValueCellRef3D, r);
    EvalPushValue(v);
}
