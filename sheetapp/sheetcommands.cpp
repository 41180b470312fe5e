/*
 * Runs the sheet commands from the menu and toolbar. Each known id is carried out and returns
 * true, and any other id returns false, so the caller can try other handlers. Formatting, sorting,
 * inserting, deleting, filling and series open their own routines, while font toggles and
 * alignments are recorded directly on the shared undo history.
 */
#include "sheetapp/sheetcommands.h"

#include "engine/editcommands.h"
#include "engine/undo.h"
#include "sheetapp/app.h"
#include "sheetapp/formatcells.h"
#include "sheetapp/fullscreen.h"
#include "sheetapp/insertdelete.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/rowcolumn.h"
#include "sheetapp/series.h"
#include "sheetapp/sortdialog.h"

bool SheetCommand(App& app, UINT id) {
    switch (id) {
        case ID_FORMAT_CELLS: FormatCellsCommand(app); return true;
        case ID_FORMAT_COLWIDTH: ColumnWidthCommand(app); return true;
        case ID_FORMAT_COLAUTOFIT: AutofitColumnsCommand(app); return true;
        // Hide and Unhide use one routine, told apart by its flag, and rows below do the same.
        case ID_FORMAT_COLHIDE: HideColumnsCommand(app, true); return true;
        case ID_FORMAT_COLUNHIDE: HideColumnsCommand(app, false); return true;
        case ID_FORMAT_ROWHEIGHT: RowHeightCommand(app); return true;
        case ID_FORMAT_ROWAUTOFIT: AutofitRowsCommand(app); return true;
        case ID_FORMAT_ROWHIDE: HideRowsCommand(app, true); return true;
        case ID_FORMAT_ROWUNHIDE: HideRowsCommand(app, false); return true;
        case ID_TOOL_BOLD: RecordFontToggle(TheUndoHistory(), FontToggle::Bold); return true;
        case ID_TOOL_ITALIC: RecordFontToggle(TheUndoHistory(), FontToggle::Italic); return true;
        case ID_TOOL_UNDERLINE: RecordFontToggle(TheUndoHistory(), FontToggle::Underline); return true;
        // Left, Center and Right pass 1, 2 and 3 in the same order as their ids.
        case ID_TOOL_ALIGNLEFT: RecordAlignment(TheUndoHistory(), 1); return true;
        case ID_TOOL_CENTER: RecordAlignment(TheUndoHistory(), 2); return true;
        case ID_TOOL_ALIGNRIGHT: RecordAlignment(TheUndoHistory(), 3); return true;
        case ID_TOOLS_SORT: SortCommand(app); return true;
        case ID_INSERT_CELLS: InsertCellsCommand(app); return true;
        case ID_EDIT_DELETECELLS: DeleteCellsCommand(app); return true;
        // False keeps list continuation off for the menu Fill commands.
        case ID_EDIT_FILLRIGHT: FillRightCommand(app, false); return true;
        case ID_EDIT_FILLDOWN: FillDownCommand(app, false); return true;
        case ID_EDIT_SERIES: SeriesCommand(app); return true;
        // Full screen is toggled against the current app.fullScreen, so one id enters and leaves
        // it.
        case ID_VIEW_FULLSCREEN: SetFullScreen(app, !app.fullScreen); return true;
        // Unknown ids, zero included, fall to the caller.
        default: return false;
    }
}
