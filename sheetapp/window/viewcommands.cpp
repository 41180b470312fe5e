/*
 * Carries out the zoom and Freeze Titles commands on the open workbook. The Zoom dialog reads and
 * writes a file-scope percentage. ZoomCommand fills that percentage from the active sheet before
 * the dialog opens and, on OK, hands it to SetZoom, which gives it to every sheet. Freeze Titles
 * rewrites only the active sheet's frozen-pane fields and its scroll origin. Both commands mark
 * the workbook changed and ask for a full redraw; freezing also resyncs the scroll bars, because
 * the scroll origin moves.
 */
#include "sheetapp/window/refresh.h"
#include "sheetapp/window/scrollbars.h"
#include "sheetapp/window/viewcommands.h"

#include "engine/model/workbook.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/window/help.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/programname.h"
#include "sheetapp/window/bookwindow.h"

namespace {

// Each frozen direction scrolls back to its first frozen line. For example, a freeze at column 2,
// row 4 taken from a view at column 0, row 0 stored first frozen column 0 and first frozen row 0,
// so unfreezing shows column 0, row 0 again. Then every freeze field is zeroed.
void Unfreeze(Worksheet& sheet) {
    if (sheet.columnsFrozen) sheet.leftColumn = sheet.firstFrozenColumn;
    if (sheet.rowsFrozen) sheet.topRow = sheet.firstFrozenRow;
    sheet.columnsFrozen = sheet.rowsFrozen = 0;
    sheet.firstFrozenColumn = sheet.lastFrozenColumn = 0;
    sheet.firstFrozenRow = sheet.lastFrozenRow = 0;
}

// A direction whose active cell stands at the view's edge freezes nothing.
void FreezeAtActiveCell(Worksheet& sheet) {
    // Example: the view starts at column 0, row 0 and the active cell is column 2, row 4. Columns
    // 0 to 1 and rows 0 to 3 become frozen, and the view's left column and top row move onto the
    // active cell.
    const int column = sheet.selection.active.col, row = sheet.selection.active.row;
    if (sheet.leftColumn < column) {
        sheet.columnsFrozen = 1;
        sheet.firstFrozenColumn = int16_t(sheet.leftColumn);
        sheet.lastFrozenColumn = int16_t(column - 1);
        sheet.leftColumn = column;
    }
    if (sheet.topRow < row) {
        sheet.rowsFrozen = 1;
        sheet.firstFrozenRow = int16_t(sheet.topRow);
        sheet.lastFrozenRow = int16_t(row - 1);
        sheet.topRow = row;
    }
}

// The percentage the Zoom dialog edits.
int32_t g_zoom = 100;

}  // namespace

int32_t& ZoomDialogPercent() { return g_zoom; }

BOOL ZoomDlgProc(HWND dialog, UINT msg, WPARAM w, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            SetDlgItemInt(dialog, IDC_ZOOM_VALUE, UINT(g_zoom), FALSE);
            SendDlgItemMessageW(dialog, IDC_ZOOM_VALUE, EM_SETSEL, 0, -1);
            SetFocus(GetDlgItem(dialog, IDC_ZOOM_VALUE));
            // Focus was set by hand to the selected value, so FALSE keeps the dialog manager from
            // moving it.
            return FALSE;
        case WM_HELP: ShowHelp(u"zoom"); return TRUE;
        case WM_COMMAND:
            if (LOWORD(w) == IDOK) {
                BOOL read = FALSE;
                // The read is signed, so a typed "-5" comes back as -5 and the range check refuses
                // it.
                const int32_t zoom = int32_t(GetDlgItemInt(dialog, IDC_ZOOM_VALUE, &read, TRUE));
                if (read && zoom >= kMinZoom && zoom <= kMaxZoom) {
                    g_zoom = zoom;
                    EndDialog(dialog, 1);
                } else {
                    // After the message, focus and the selection return to the edit box, so the
                    // user can retype at once.
                    MessageBoxW(dialog, LoadAppString(IDS_ZOOM_RANGE).c_str(), kProgramTitle, MB_OK);
                    SetFocus(GetDlgItem(dialog, IDC_ZOOM_VALUE));
                    SendDlgItemMessageW(dialog, IDC_ZOOM_VALUE, EM_SETSEL, 0, -1);
                }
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

bool ZoomCommand(View& view) {
    BookWindow& book = BookOf(view);
    const Worksheet* sheet = ActiveSheetOf(book);
    if (!sheet) return false;
    g_zoom = sheet->zoom;
    // Any result other than 1, whether Cancel or a failed dialog, leaves every zoom as it was.
    if (DialogBoxParamW(book.hInstance, MAKEINTRESOURCEW(IDD_ZOOM), book.hwndMain, ZoomDlgProc, 0) != 1) return false;
    SetZoom(view, g_zoom);
    return true;
}

void SetZoom(View& view, int32_t zoom) {
    BookWindow& book = BookOf(view);
    if (!book.doc) return;
    WorkbookDoc& doc = *book.doc;
    for (int32_t i = 0; i < doc.sheets.size; ++i) doc.sheets[i]->zoom = zoom;
    MarkWorkbookChanged(doc);
    InvalidateView(view, kRedrawAll);
}

void ToggleFreezeTitles(View& view, FreezeWanted wanted) {
    BookWindow& book = BookOf(view);
    Worksheet* sheet = ActiveSheetOf(book);
    if (!sheet) return;
    if (wanted == FreezeWanted::Toggle)
        wanted = sheet->columnsFrozen || sheet->rowsFrozen ? FreezeWanted::Unfreeze : FreezeWanted::Freeze;
    if (wanted == FreezeWanted::Unfreeze) Unfreeze(*sheet);
    else FreezeAtActiveCell(*sheet);
    MarkWorkbookChanged(*book.doc);
    SyncScrollBars(view);
    InvalidateView(view, kRedrawAll);
}
