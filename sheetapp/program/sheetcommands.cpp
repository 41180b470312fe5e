/*
 * Maps a menu or toolbar command id to the routine that carries it out. A false result lets the
 * caller offer the id to other handlers. Dialog commands run their own routines, while Bold,
 * Italic, Underline and the three alignments are recorded straight into the shared undo history,
 * so each can be undone like any other edit.
 */
#include "sheetapp/program/sheetcommands.h"

#include "engine/edit/editcommands.h"
#include "engine/edit/undo.h"
#include "sheetapp/window/app.h"
#include "sheetapp/dialogs/formatcells.h"
#include "sheetapp/window/fullscreen.h"
#include "sheetapp/grid/insertdelete.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/grid/rowcolumn.h"
#include "sheetapp/grid/selection.h"
#include "sheetapp/grid/series.h"
#include "sheetapp/dialogs/sortdialog.h"

bool SheetCommand(App& app, UINT id) {
    switch (id) {
        case ID_FORMAT_CELLS: FormatCellsCommand(app); return true;
        case ID_FORMAT_COLWIDTH: ColumnWidthCommand(app); return true;
        case ID_FORMAT_COLAUTOFIT: AutofitColumnsCommand(app); return true;
        // One routine serves Hide and Unhide; its flag picks which, and the row cases below follow
        // the same pattern.
        case ID_FORMAT_COLHIDE: HideColumnsCommand(app, true); return true;
        case ID_FORMAT_COLUNHIDE: HideColumnsCommand(app, false); return true;
        case ID_FORMAT_ROWHEIGHT: RowHeightCommand(app); return true;
        case ID_FORMAT_ROWAUTOFIT: AutofitRowsCommand(app); return true;
        case ID_FORMAT_ROWHIDE: HideRowsCommand(app, true); return true;
        case ID_FORMAT_ROWUNHIDE: HideRowsCommand(app, false); return true;
        case ID_TOOL_BOLD: RecordFontToggle(TheUndoHistory(), FontToggle::Bold); return true;
        case ID_TOOL_ITALIC: RecordFontToggle(TheUndoHistory(), FontToggle::Italic); return true;
        case ID_TOOL_UNDERLINE: RecordFontToggle(TheUndoHistory(), FontToggle::Underline); return true;
        case ID_TOOL_ALIGNLEFT: RecordAlignment(TheUndoHistory(), kAlignLeft); return true;
        case ID_TOOL_CENTER: RecordAlignment(TheUndoHistory(), kAlignCenter); return true;
        case ID_TOOL_ALIGNRIGHT: RecordAlignment(TheUndoHistory(), kAlignRight); return true;
        case ID_TOOLS_SORT: SortCommand(app); return true;
        case ID_INSERT_CELLS: InsertCellsCommand(app); return true;
        case ID_EDIT_DELETECELLS: DeleteCellsCommand(app); return true;
        // False means a Fill from the menu copies the first cells as they are and does not
        // continue lists.
        case ID_EDIT_FILLRIGHT: FillRightCommand(app, false); return true;
        case ID_EDIT_FILLDOWN: FillDownCommand(app, false); return true;
        case ID_EDIT_SERIES: SeriesCommand(app); return true;
        // The new state is the opposite of app.fullScreen, so the same command both enters and
        // leaves full screen.
        case ID_VIEW_FULLSCREEN:
            // Leaving it gives back the zoom and the bars: the active cell
            // stays in view.
            SetFullScreen(app, !app.fullScreen);
            ScrollActiveCellIntoView(app);
            return true;
        // Any other id, including zero, is left to the caller.
        default: return false;
    }
}
