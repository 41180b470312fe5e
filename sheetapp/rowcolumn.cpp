/*
 * Each command hands its row, column or fill to an engine recorder on the shared undo history, so
 * the change becomes one undoable step. The App parameter is not used.
 */
#include "sheetapp/rowcolumn.h"

#include "engine/editcommands.h"
#include "engine/undo.h"

// The engine writes each worker's redo and undo programs; running the redo
// program changes the sheet and invalidates the view.

void SetRowHeightCommand(App&, int row, int twips, bool forSelection) {
    // forSelection is passed through, so the recorder decides whether the row alone or the
    // selected rows change.
    RecordRowHeight(TheUndoHistory(), row, twips, forSelection);
}

void SetRowsHiddenCommand(App&, int row, bool hide, bool forSelection) {
    RecordRowsHidden(TheUndoHistory(), row, hide, forSelection);
}

void AutofitRowCommand(App&, int row, bool forSelection) { RecordAutofitRow(TheUndoHistory(), row, forSelection); }

void SetColumnWidthCommand(App&, int column, int width, bool forSelection) {
    RecordColumnWidth(TheUndoHistory(), column, width, forSelection);
}

void SetColumnsHiddenCommand(App&, int column, bool hide, bool forSelection) {
    RecordColumnsHidden(TheUndoHistory(), column, hide, forSelection);
}

void AutofitColumnCommand(App&, int column, bool forSelection) {
    RecordAutofitColumn(TheUndoHistory(), column, forSelection);
}

// RecordFill's second argument tells direction: false fills right, and true, below, fills down.
void FillRightCommand(App&, bool continueLists) { RecordFill(TheUndoHistory(), false, continueLists); }

void FillDownCommand(App&, bool continueLists) { RecordFill(TheUndoHistory(), true, continueLists); }
