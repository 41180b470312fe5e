/*
 * Turns a typed text into one undo-history entry for a cell, moves the active cell after Enter,
 * and runs undo and redo on the session's history.
 */
#include "sheetapp/grid/cell_edit.h"

#include "engine/edit/editcommands.h"
#include "engine/edit/undo.h"
#include "engine/model/workbook.h"
#include "sheetapp/grid/keys.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/view_editing.h"
#include "engine/model/session.h"

// The entry is the engine's "Typing in B7": the undo history runs its redo
// program, which stores the cell and recalculates.
int CommitCellEntry(View& view, int column, int row, const std::u16string& text, CellStyle style) {
    return RecordCellEntry(UndoHistoryOf(SessionOf(view)), column, row, text.c_str(), style) ? 1 : 0;
}

int EnterCellText(View& view, const std::u16string& text) {
    BookWindow& book = BookOf(view);
    const Worksheet& sheet = *ActiveSheetOf(book);
    const int column = sheet.selection.active.col, row = sheet.selection.active.row;
    // The style comes from the workbook's style table by the cell's style index and is passed by
    // value, so the entry starts from the cell's current format.
    return CommitCellEntry(view, column, row, text, StyleAt(book.doc->styles, SheetCellStyle(sheet, column, row)));
}

void UndoCommand(View& view) { UndoRun(UndoHistoryOf(SessionOf(view))); }

void RedoCommand(View& view) { RedoRun(UndoHistoryOf(SessionOf(view))); }

void MoveAfterEnter(View& view) {
    CellEditing& editing = EditingOf(view);
    // Any other moveEnter value leaves the active cell where it is.
    if (editing.moveEnter == kEnterMovesRight) MoveByKey(view, VK_RIGHT);
    else if (editing.moveEnter == kEnterMovesDown) MoveByKey(view, VK_DOWN);
}
