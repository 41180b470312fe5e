#include "sheetapp/grid/protection.h"

#include "engine/model/rangeiter.h"
#include "engine/edit/undo.h"
#include "engine/model/workbook.h"
#include "sheetapp/window/app.h"
#include "sheetapp/res/ids.h"

bool IsProtected(const App& app) {
    const Worksheet* sheet = ActiveSheetOf(app);
    return app.doc && (app.doc->protectedFlag || (sheet && sheet->protectedFlag));
}

bool CheckLockedCell(App& app) {
    if (!IsProtected(app)) return false;
    const Worksheet& sheet = *ActiveSheetOf(app);
    if (!SheetCellLocked(sheet, sheet.selection.active.col, sheet.selection.active.row)) return false;
    MessageBoxW(app.hwndMain, LoadAppString(IDS_LOCKED_CELL).c_str(), LoadAppString(IDS_PROTECTION).c_str(),
                MB_OK | MB_ICONEXCLAMATION);
    return true;
}

bool IsActiveFormulaHidden(const App& app) {
    if (!IsProtected(app)) return false;
    const Worksheet& sheet = *ActiveSheetOf(app);
    return SheetCellFormulaHidden(sheet, sheet.selection.active.col, sheet.selection.active.row);
}

namespace {

void ToggleProtectFlag(App& app, uint32_t& flag) {
    flag = !flag;
    MarkWorkbookChanged(*app.doc);
    if (flag) UndoClear(TheUndoHistory());
}

}  // namespace

void ToggleProtectSheet(App& app) {
    if (Worksheet* sheet = ActiveSheetOf(app)) ToggleProtectFlag(app, sheet->protectedFlag);
}

void ToggleProtectWorkbook(App& app) {
    if (app.doc) ToggleProtectFlag(app, app.doc->protectedFlag);
}
