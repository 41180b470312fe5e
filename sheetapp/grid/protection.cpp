#include "sheetapp/grid/protection.h"

#include "engine/model/rangeiter.h"
#include "engine/edit/undo.h"
#include "engine/model/workbook.h"
#include "sheetapp/window/view.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/res/ids.h"

bool IsProtected(const View& view) {
    const Worksheet* sheet = ActiveSheetOf(view);
    return view.doc && (view.doc->protectedFlag || (sheet && sheet->protectedFlag));
}

bool CheckLockedCell(View& view) {
    if (!IsProtected(view)) return false;
    const Worksheet& sheet = *ActiveSheetOf(view);
    if (!SheetCellLocked(sheet, sheet.selection.active.col, sheet.selection.active.row)) return false;
    MessageBoxW(view.hwndMain, LoadAppString(IDS_LOCKED_CELL).c_str(), LoadAppString(IDS_PROTECTION).c_str(),
                MB_OK | MB_ICONEXCLAMATION);
    return true;
}

bool IsActiveFormulaHidden(const View& view) {
    if (!IsProtected(view)) return false;
    const Worksheet& sheet = *ActiveSheetOf(view);
    return SheetCellFormulaHidden(sheet, sheet.selection.active.col, sheet.selection.active.row);
}

namespace {

void ToggleProtectFlag(View& view, uint32_t& flag) {
    flag = !flag;
    MarkWorkbookChanged(*view.doc);
    if (flag) UndoClear(TheUndoHistory());
}

}  // namespace

void ToggleProtectSheet(View& view) {
    if (Worksheet* sheet = ActiveSheetOf(view)) ToggleProtectFlag(view, sheet->protectedFlag);
}

void ToggleProtectWorkbook(View& view) {
    if (view.doc) ToggleProtectFlag(view, view.doc->protectedFlag);
}
