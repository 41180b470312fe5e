/*
 * Places a pasted block on its target sheet. The block is sized at the target cell and, when it
 * tiles the current selection, repeated over that selection and clamped to the grid. The result
 * becomes the selection, is snapshotted into the undo stream, and then has its used cells cleared
 * as the PasteClear mode asks.
 */
#include "fileio/native/paste.h"

#include <algorithm>

#include "engine/formula/cmdstream.h"
#include "engine/model/rangeiter.h"
#include "engine/model/reference.h"
#include "engine/model/workbook.h"
#include "fileio/native/native.h"

namespace {

// Only used cells are visited. Formats resets styles above 0 to 0 and keeps values. Contents
// stores an empty cell that keeps its style. All stores an empty cell with style -1.
void ClearRange(Worksheet& sheet, const CellRange& range, PasteClear clear) {
    if (clear == PasteClear::Nothing) return;
    RangeIter it;
    RangeIterInit(it, &sheet, range, false);
    CellRecord cell;
    while (RangeIterNextUsed(it, cell)) {
        if (clear == PasteClear::Formats) {
            if (cell.style > 0) SheetSetCellStyle(sheet, it.column, it.row, 0);
            continue;
        }
        CellRecord empty;
        empty.style = clear == PasteClear::All ? int16_t(-1) : cell.style;
        SheetStoreCell(sheet, it.column, it.row, empty);
    }
}

}  // namespace

Worksheet* PlacePasteBlock(WorkbookDoc& doc, LoadContext& context, int columns, int rows, PasteClear clear) {
    Worksheet* sheet = WorkbookSheet(doc, uint16_t(context.target.sheet));
    if (!sheet) return nullptr;
    MakeRange(context.placed, context.target.col, context.target.row, columns, rows);
    context.pasteRange = context.placed;
    context.tiled = 0;
    CellRange tiled;
    // Tiling is tested against the old selection before it is replaced below. noTiling keeps the
    // block at its own size.
    if (!context.noTiling && TilePasteRange(context.placed, sheet->selection.range, tiled)) {
        // The repeated block never reaches past the grid.
        tiled.row2 = int16_t(std::min<int>(tiled.row2, kLastRow));
        tiled.col2 = int16_t(std::min<int>(tiled.col2, kLastColumn));
        context.pasteRange = tiled;
        context.tiled = 1;
    }
    SheetSelection& sel = sheet->selection;
    sel.range = context.pasteRange;
    sel.anchor = RangeFirstCell(sel.range);
    sel.moving = RangeLastCell(sel.range);
    sel.active = sel.anchor;
    // The snapshot is taken after the selection is set to the paste range and before clearing, so
    // it records the new selection.
    if (context.undo) WriteSelectionSnapshot(*context.undo);
    ClearRange(*sheet, context.pasteRange, clear);
    return sheet;
}
