/*
 * Insert Cells and Delete Cells for the active sheet's selection. Each first makes the selection
 * whole rows or whole columns, asking in a modal dialog when it is neither. It then calls
 * RecordInsertCells or RecordDeleteCells with the session's undo history and whether the result is
 * whole columns. The dialog procedure gets a pointer to the caller's int as its creation parameter
 * and writes the user's choice through it.
 */
#include "sheetapp/grid/insertdelete.h"

#include "engine/edit/editcommands.h"
#include "engine/model/reference.h"
#include "engine/edit/undo.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "engine/model/sheet.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/help.h"
#include "engine/model/session.h"

namespace {

// The dialog's answer: rows (1) or columns (0); Rows is offered every time.
BOOL InsertDeleteDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        case WM_INITDIALOG:
            // l is the pointer ChooseRowsOrColumns passed to DialogBoxParamW; it is kept in the
            // dialog's user slot so IDOK can write the answer through it. Rows starts checked.
            SetWindowLongPtrW(dialog, DWL_USER, l);
            CheckRadioButton(dialog, IDC_CELLS_ROWS, IDC_CELLS_COLUMNS, IDC_CELLS_ROWS);
            return TRUE;
        case WM_HELP: ShowHelp(u"insert_delete"); return TRUE;
        case WM_COMMAND:
            if (LOWORD(w) == IDOK) {
                // A dialog opened without a pointer still closes with 1, but reports nothing.
                if (auto* rows = reinterpret_cast<int*>(GetWindowLongPtrW(dialog, DWL_USER)))
                    *rows = IsDlgButtonChecked(dialog, IDC_CELLS_ROWS) == BST_CHECKED;
                // Only a result of 1 counts as an answer: Cancel ends with 0, and any other result
                // from DialogBoxParamW is also taken as a cancel.
                EndDialog(dialog, 1);
                return TRUE;
            }
            if (LOWORD(w) == IDCANCEL) {
                EndDialog(dialog, 0);
                return TRUE;
            }
            return FALSE;
        default: return FALSE;
    }
}

// Settles whole rows or columns; false when the user cancelled. The range
// is widened in place, the active cell kept.
bool ChooseRowsOrColumns(BookWindow& book, Worksheet& sheet, int dialogId) {
    CellRange& r = sheet.selection.range;
    // A selection that already spans every column (whole rows) or is whole columns needs no
    // question.
    if (SpansAllColumns(r) || IsWholeColumns(r)) return true;
    int rows = 1;
    if (DialogBoxParamW(book.hInstance, MAKEINTRESOURCEW(dialogId), book.hwndMain, InsertDeleteDialogProc,
                        reinterpret_cast<LPARAM>(&rows)) != 1)
        return false;
    // Rows stretches the columns across the sheet and keeps the rows, so rows 3 to 5 of columns 2
    // to 3 become rows 3 to 5 entirely. Columns does the reverse. The active cell is left as it
    // was.
    if (rows) {
        r.col1 = 0;
        r.col2 = kLastColumn;
    } else {
        r.row1 = 0;
        r.row2 = kLastRow;
    }
    return true;
}

}  // namespace

void InsertCellsCommand(BookWindow& book) {
    Worksheet* sheet = ActiveSheetOf(book);
    if (!sheet || !ChooseRowsOrColumns(book, *sheet, IDD_INSERT_CELLS)) return;
    // After the widening, IsWholeColumns separates the two cases: true for columns, false for
    // rows.
    RecordInsertCells(UndoHistoryOf(SessionOf(book)), IsWholeColumns(sheet->selection.range));
}

void DeleteCellsCommand(BookWindow& book) {
    Worksheet* sheet = ActiveSheetOf(book);
    if (!sheet || !ChooseRowsOrColumns(book, *sheet, IDD_DELETE_CELLS)) return;
    RecordDeleteCells(UndoHistoryOf(SessionOf(book)), IsWholeColumns(sheet->selection.range));
}
