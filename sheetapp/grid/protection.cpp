/*
 * Answers protection questions and toggles protection. The active sheet counts as protected when
 * the workbook's flag or the sheet's own flag is set. The locked and hidden checks then look only
 * at the active cell of the selection. Turning protection on also clears the undo history.
 */
#include "sheetapp/grid/protection.h"

#include "engine/model/rangeiter.h"
#include "engine/edit/undo.h"
#include "engine/model/workbook.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/res/ids.h"
#include "engine/model/session.h"

bool IsProtected(const BookWindow& book) {
    const Worksheet* sheet = ActiveSheetOf(book);
    return book.doc && (book.doc->protectedFlag || (sheet && sheet->protectedFlag));
}

bool CheckLockedCell(BookWindow& book) {
    if (!IsProtected(book)) return false;
    const Worksheet& sheet = *ActiveSheetOf(book);
    if (!SheetCellLocked(sheet, sheet.selection.active.col, sheet.selection.active.row)) return false;
    // When the active cell is locked, the message is shown and true comes back. When it is
    // unlocked or nothing is protected, false comes back with no message.
    MessageBoxW(book.hwndMain, LoadAppString(IDS_LOCKED_CELL).c_str(), LoadAppString(IDS_PROTECTION).c_str(),
                MB_OK | MB_ICONEXCLAMATION);
    return true;
}

bool IsActiveFormulaHidden(const BookWindow& book) {
    if (!IsProtected(book)) return false;
    const Worksheet& sheet = *ActiveSheetOf(book);
    return SheetCellFormulaHidden(sheet, sheet.selection.active.col, sheet.selection.active.row);
}

namespace {

// The workbook is marked changed on both on and off. The undo history is cleared only when
// protection goes on.
void ToggleProtectFlag(BookWindow& book, uint32_t& flag) {
    flag = !flag;
    MarkWorkbookChanged(*book.doc);
    if (flag) UndoClear(UndoHistoryOf(SessionOf(book)));
}

}  // namespace

void ToggleProtectSheet(BookWindow& book) {
    if (Worksheet* sheet = ActiveSheetOf(book)) ToggleProtectFlag(book, sheet->protectedFlag);
}

void ToggleProtectWorkbook(BookWindow& book) {
    if (book.doc) ToggleProtectFlag(book, book.doc->protectedFlag);
}
