/*
 * Runs the Sheets dialog and the Insert Worksheet command. The dialog's list view holds one item
 * per sheet, at the sheet's own index. Each add, rename and delete is applied to the workbook, the
 * tab bar and the list together while the dialog is still open. OK activates the selected sheet.
 * SheetsCommand then puts the tab bar back on the active sheet and refreshes the command UI, the
 * scroll bars and the view.
 */
#include "sheetapp/dialogs/sheets.h"

#include <string>

#include "engine/model/apperror.h"
#include "engine/formula/recalc.h"
#include "engine/edit/undo.h"
#include "engine/model/workbook.h"
#include "platform/base/text.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/listview.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/refresh.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/window/appdialog.h"
#include "sheetapp/window/help.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/programname.h"
#include "sheetapp/window/scrollbars.h"
#include "sheetapp/window/tabbar.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/calls.h"
#include "sheetapp/window/view_screen.h"
#include "engine/model/session.h"

namespace {

constexpr int kListColumnWidth = 100;
// Posted when a label edit begins: the edit control exists by then.
constexpr UINT kLimitLabelMessage = WM_APP + 1;

HWND List(HWND dialog) { return GetDlgItem(dialog, IDC_SHEETS_LIST); }

int SelectedItem(HWND dialog) { return ListView_GetNextItem(List(dialog), -1, LVNI_SELECTED); }

// At least one sheet must remain, so Delete is enabled only when there are two or more.
void EnableDelete(HWND dialog, const WorkbookDoc& doc) {
    EnableWindow(GetDlgItem(dialog, IDC_SHEETS_DELETE), doc.sheets.size >= 2);
}

// An item's position is its sheet's index; RenameSheet and DeleteSheet rely on that to use one for
// the other.
void AddItem(HWND list, int index, const WCHAR* name) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = const_cast<LPWSTR>(name);
    ListView_InsertItem(list, &item);
}

void LimitLabelEdit(HWND list) {
    // The edit control exists only while a label is being edited; at any other time nothing is
    // limited.
    if (HWND edit = ListView_GetEditControl(list)) SendMessageW(edit, EM_LIMITTEXT, kSheetLabelMax, 0);
}

void EditLabel(HWND dialog, int item) {
    HWND list = List(dialog);
    // The list needs the focus for the label edit to start.
    SetFocus(list);
    ListView_EditLabel(list, item);
    // Limited at once here. A label edit the user starts is limited through kLimitLabelMessage
    // instead.
    LimitLabelEdit(list);
}

void InitDialog(HWND dialog, const WorkbookDoc& doc) {
    HWND list = List(dialog);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = kListColumnWidth;
    ListView_InsertColumn(list, 0, &column);
    for (int32_t i = 0; i < doc.sheets.size; ++i) AddItem(list, i, doc.sheets[i]->name);
    if (doc.activeSheet) {
        const int active = doc.activeSheet->index;
        // The active sheet's item starts selected and focused, and it is scrolled into view.
        ListView_SetItemState(list, active, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(list, active, FALSE);
    }
    EnableDelete(dialog, doc);
    SetFocus(list);
}

void NewSheet(View& view, HWND dialog) {
    WorkbookDoc& doc = *BookOf(view).doc;
    Worksheet* sheet = WorkbookAddSheet(doc, nullptr);
    // On failure, the app error is reported over the dialog and nothing else changes.
    if (!sheet) {
        ReportAppError(dialog);
        return;
    }
    // The tab is appended without being made current; SheetsCommand moves the tab bar back to the
    // active sheet afterwards.
    SheetTabBarAddTab(*ScreenOf(view).tabBar, false, sheet, -1);
    AddItem(List(dialog), sheet->index, sheet->name);
    EnableDelete(dialog, doc);
    // The new item opens for renaming at once.
    EditLabel(dialog, sheet->index);
    RecalcAll(SessionOf(view));
    MarkWorkbookChanged(doc);
}

// A label edit ended with text: the sheet takes the name unless another
// sheet has it.
void RenameSheet(View& view, HWND dialog, int item, const WCHAR* text) {
    const std::u16string name = SheetLabelToName(text);
    // An empty result keeps the old name, and the list shows it again because the end-edit answer
    // is FALSE.
    if (name.empty()) return;
    WorkbookDoc& doc = *BookOf(view).doc;
    if (!WorkbookRenameSheet(doc, item, name.c_str())) {
        SetAppError(kErrSheetNameExists);
        ReportAppError(dialog);
        return;
    }
    // The name's length has changed, so the tab is measured again.
    SheetTabBarMeasureTab(*ScreenOf(view).tabBar, item);
    MarkWorkbookChanged(doc);
    // The list takes the stored name, so trimmed spaces do not show: typing "Q1  " leaves "Q1".
    ListView_SetItemText(List(dialog), item, 0, doc.sheets[item]->name);
}

void DeleteSheet(View& view, HWND dialog) {
    WorkbookDoc& doc = *BookOf(view).doc;
    const int item = SelectedItem(dialog);
    // Returns when only one sheet is left, when nothing is selected, or when the index is past the
    // sheets.
    if (doc.sheets.size < 2 || item < 0 || item >= doc.sheets.size) return;
    const std::u16string question = FormatW(LoadAppString(IDS_DELETE_SHEET).c_str(), doc.sheets[item]->name);
    if (MessageBoxW(dialog, question.c_str(), kProgramTitle, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
    // The list item goes together with the sheet, so positions keep matching sheet indexes.
    ListView_DeleteItem(List(dialog), item);
    WorkbookDeleteSheet(doc, item);
    // The undo history is emptied after a sheet is deleted, so earlier edits can no longer be
    // undone.
    UndoClear(UndoHistoryOf(SessionOf(view)));
    RecalcAll(SessionOf(view));
    MarkWorkbookChanged(doc);
    EnableDelete(dialog, doc);
}

BOOL OnNotify(View& view, HWND dialog, const NMHDR& header) {
    if (header.idFrom != IDC_SHEETS_LIST) return FALSE;
    if (header.code == LVN_BEGINLABELEDITW) {
        PostMessageW(dialog, kLimitLabelMessage, 0, 0);
        SetWindowLongW(dialog, DWL_MSGRESULT, FALSE);
        return TRUE;
    }
    if (header.code == LVN_ENDLABELEDITW) {
        const auto& info = reinterpret_cast<const NMLVDISPINFOW&>(header);
        // pszText is null when the edit was cancelled, and the name then stays.
        if (info.item.iItem >= 0 && info.item.pszText) RenameSheet(view, dialog, info.item.iItem, info.item.pszText);
        // The list shows the name the sheet has, set above.
        SetWindowLongW(dialog, DWL_MSGRESULT, FALSE);
        return TRUE;
    }
    return FALSE;
}

BOOL SheetsDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    View* view = DialogHanded<View>(dialog, msg, l);
    if (!view || !BookOf(*view).doc) return FALSE;
    switch (msg) {
        // Returns FALSE because InitDialog has already set the focus; TRUE would let the dialog
        // move it.
        case WM_INITDIALOG: InitDialog(dialog, *BookOf(*view).doc); return FALSE;
        case WM_NOTIFY: return l ? OnNotify(*view, dialog, *reinterpret_cast<const NMHDR*>(l)) : FALSE;
        case kLimitLabelMessage: LimitLabelEdit(List(dialog)); return TRUE;
        case WM_HELP: ShowHelp(u"sheets"); return TRUE;
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDOK:
                    // Handled only when the notification code is 0; any other code goes to default
                    // handling.
                    if (HIWORD(w) != 0) return FALSE;
                    if (int item = SelectedItem(dialog); item >= 0) {
                        // A hidden sheet chosen here is shown again: the
                        // sheet shown has a tab.
                        WorkbookDoc& doc = *BookOf(*view).doc;
                        if (doc.sheets.InRange(item) && doc.sheets[item]->visibility != kSheetVisible) {
                            doc.sheets[item]->visibility = kSheetVisible;
                            doc.modified = 1;
                            doc.changed = 1;
                        }
                        // The chosen sheet becomes active whether or not it was hidden.
                        ActivateSheet(doc, item);
                    }
                    EndDialog(dialog, 1);
                    return TRUE;
                case IDCANCEL:
                    // Handled only when no control handle comes with the command; otherwise it
                    // goes to default handling.
                    if (l) return FALSE;
                    EndDialog(dialog, 0);
                    return TRUE;
                case IDC_SHEETS_NEW: NewSheet(*view, dialog); return TRUE;
                case IDC_SHEETS_RENAME:
                    if (int item = SelectedItem(dialog); item >= 0) EditLabel(dialog, item);
                    return TRUE;
                case IDC_SHEETS_DELETE: DeleteSheet(*view, dialog); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

}  // namespace

std::u16string SheetLabelToName(const WCHAR* text) {
    // The label is cut to kSheetLabelMax before trailing spaces are trimmed: "Budget   " gives
    // "Budget", and a label of only spaces gives empty, which RenameSheet ignores.
    std::u16string name = text ? std::u16string(text).substr(0, kSheetLabelMax) : std::u16string();
    while (!name.empty() && name.back() == u' ') name.pop_back();
    return name;
}

void SheetsCommand(View& view) {
    BookWindow& book = BookOf(view);
    ViewScreen& screen = ScreenOf(view);
    if (!book.doc) return;
    // The dialog's result is not used, because each change was made while it was open.
    RunDialog(view, IDD_SHEETS, book.hwndMain, SheetsDialogProc);
    // The program may have been closed while the dialog was up.
    if (!book.doc) return;
    // A sheet added and left unchosen took the current tab: the tab goes
    // back to the sheet that is active.
    if (book.doc->activeSheet && screen.tabBar->current != book.doc->activeSheet->index)
        SheetTabBarSelectTab(*screen.tabBar, book.doc->activeSheet->index, false);
    CallsOf(view).updateCommandUI();
    SyncScrollBars(view);
    InvalidateView(view, kRedrawAll);
}

void InsertSheetCommand(View& view) {
    BookWindow& book = BookOf(view);
    ViewScreen& screen = ScreenOf(view);
    if (!book.doc) return;
    WorkbookDoc& doc = *book.doc;
    Worksheet* sheet = WorkbookAddSheet(doc, nullptr);
    // Failure returns silently here, whereas NewSheet reports it.
    if (!sheet) return;
    WorkbookSetActiveSheet(doc, sheet);
    SheetTabBarAddTab(*screen.tabBar, false, sheet, -1);
    SheetTabBarSelectTab(*screen.tabBar, sheet->index, true);
    // Recalculates after the add, as NewSheet does; the scroll bars and the view then follow the
    // new active sheet.
    RecalcAll(SessionOf(view));
    MarkWorkbookChanged(doc);
    SyncScrollBars(view);
    InvalidateView(view, kRedrawAll);
}
