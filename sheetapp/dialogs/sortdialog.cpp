/*
 * Runs the Sort dialog over the active sheet's selection, reading and writing the session's sort
 * settings directly. Its three key lists are filled from the selection's columns, or from its rows
 * when sorting left to right. They are refilled whenever the header or direction box is clicked.
 * Those two boxes and the case box change the settings as they are clicked, so their changes stay
 * even after Cancel; keys and orders are read only on OK. SortCommand first widens a single-cell
 * selection to its current region.
 */
#include "sheetapp/dialogs/sortdialog.h"

#include <string>

#include "engine/edit/context.h"
#include "engine/edit/editcommands.h"
#include "engine/model/rangeiter.h"
#include "engine/model/reference.h"
#include "engine/edit/undo.h"
#include "engine/text/valuetext.h"
#include "platform/base/text.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/window/appdialog.h"
#include "sheetapp/dialogs/find.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/help.h"
#include "engine/model/session.h"

namespace {

// Rows listed as keys when sorting left to right.
constexpr int kMaxKeyRows = 501;
// The key and order combos, in key order; index k of one array pairs with index k of the other.
constexpr int kKeyLists[3] = {IDC_SORT_KEY1, IDC_SORT_KEY2, IDC_SORT_KEY3};
constexpr int kOrderLists[3] = {IDC_SORT_ORDER1, IDC_SORT_ORDER2, IDC_SORT_ORDER3};

void AddItem(HWND dialog, int id, const std::u16string& text) {
    SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

int Selected(HWND dialog, int id) { return int(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0)); }

// One entry per column of the selection (its header text, or "Column B"),
// or per row from the first one when sorting left to right ("Row 3").
void FillKeyLists(HWND dialog, const Worksheet& sheet, const SortOptions& o) {
    // The header box is enabled only when sorting top to bottom.
    EnableWindow(GetDlgItem(dialog, IDC_SORT_HEADER), o.topToBottom == 1);
    for (int k = 0; k < 3; ++k) {
        SendDlgItemMessageW(dialog, kKeyLists[k], CB_RESETCONTENT, 0, 0);
        // Keys 2 and 3 begin with a none entry, so their real entries sit one place later;
        // ReadDialog subtracts that one.
        if (k > 0) AddItem(dialog, kKeyLists[k], LoadAppString(IDS_SORT_NONE));
    }
    const CellRange& r = sheet.selection.range;
    std::u16string entry;
    if (o.topToBottom) {
        const std::u16string column = LoadAppString(IDS_SORT_COLUMN) + u" ";
        for (int c = r.col1; c <= r.col2; ++c) {
            WCHAR text[kCellTextMax] = {};
            // With no header row, or with an empty header cell, the entry falls back to the column
            // name: an empty C2 gives "Column C".
            if (o.headerRow) SheetCellText(sheet, c, r.row1, text);
            if (text[0]) {
                entry = text;
            } else {
                // Room for up to three letters and the terminator.
                WCHAR letters[4] = {};
                ColumnToLetters(c, letters);
                entry = column + letters;
            }
            for (int id : kKeyLists) AddItem(dialog, id, entry);
        }
    } else {
        const std::u16string row = LoadAppString(IDS_SORT_ROW);
        // At most kMaxKeyRows entries. Row numbers show one-based, so index 2 shows as row 3.
        for (int i = r.row1; i <= r.row2 && i < r.row1 + kMaxKeyRows; ++i) {
            entry = FormatW(row.c_str(), i + 1);
            for (int id : kKeyLists) AddItem(dialog, id, entry);
        }
    }
    // Key 1 starts on the first column or row, and keys 2 and 3 start on none.
    for (int id : kKeyLists) SendDlgItemMessageW(dialog, id, CB_SETCURSEL, 0, 0);
}

void InitDialog(HWND dialog, const Worksheet& sheet, const SortOptions& o) {
    FillKeyLists(dialog, sheet, o);
    for (int k = 0; k < 3; ++k) {
        AddItem(dialog, kOrderLists[k], LoadAppString(IDS_SORT_ASCENDING));
        AddItem(dialog, kOrderLists[k], LoadAppString(IDS_SORT_DESCENDING));
        // Entry 0 is ascending and entry 1 descending.
        SendDlgItemMessageW(dialog, kOrderLists[k], CB_SETCURSEL, o.ascending[k] == 1 ? 0 : 1, 0);
    }
    CheckDlgButton(dialog, IDC_SORT_HEADER, o.headerRow ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_SORT_CASE, o.caseSensitive ? BST_CHECKED : BST_UNCHECKED);
    // Checked for left to right, the opposite of topToBottom.
    CheckDlgButton(dialog, IDC_SORT_ROWS, o.topToBottom ? BST_UNCHECKED : BST_CHECKED);
}

void ReadDialog(HWND dialog, SortOptions& o) {
    for (int k = 0; k < 3; ++k) o.ascending[k] = Selected(dialog, kOrderLists[k]) == 0;
    o.keys[0] = Selected(dialog, kKeyLists[0]);
    // Minus one for the none entry: none becomes -1 and the first column becomes 0.
    o.keys[1] = Selected(dialog, kKeyLists[1]) - 1;
    o.keys[2] = Selected(dialog, kKeyLists[2]) - 1;
}

BOOL SortDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    View* view = DialogHanded<View>(dialog, msg, l);
    const Worksheet* sheet = view ? ActiveSheetOf(BookOf(*view)) : nullptr;
    if (!sheet) return FALSE;
    SortOptions& o = CurrentSession().settings.sort;
    switch (msg) {
        case WM_INITDIALOG: InitDialog(dialog, *sheet, o); return TRUE;
        case WM_HELP: ShowHelp(u"sort"); return TRUE;
        case WM_COMMAND:
            // Only button clicks are handled; other notifications go to default handling.
            if (HIWORD(w) != BN_CLICKED) return FALSE;
            switch (LOWORD(w)) {
                case IDC_SORT_HEADER:
                    // The setting flips in the session at once, and the key lists are rebuilt for
                    // it, which resets every key choice to its first entry.
                    o.headerRow = !o.headerRow;
                    FillKeyLists(dialog, *sheet, o);
                    return TRUE;
                case IDC_SORT_ROWS:
                    o.topToBottom = !o.topToBottom;
                    FillKeyLists(dialog, *sheet, o);
                    return TRUE;
                case IDC_SORT_CASE: o.caseSensitive = !o.caseSensitive; return TRUE;
                case IDOK:
                    ReadDialog(dialog, o);
                    EndDialog(dialog, 1);
                    return TRUE;
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

}  // namespace

void SortCommand(View& view) {
    BookWindow& book = BookOf(view);
    Worksheet* sheet = ActiveSheetOf(book);
    if (!sheet) return;
    const CellRange& r = sheet->selection.range;
    if (r.row1 == r.row2 && r.col1 == r.col2) {
        CellRange region;
        // A single cell is widened to its current region before the dialog opens, so the key lists
        // describe the whole block. When no region is found, the selection stays a single cell.
        if (SheetCurrentRegion(*sheet, r.col1, r.row1, region)) GoToRange(view, region);
    }
    if (RunDialog(view, IDD_SORT, book.hwndMain, SortDialogProc) != 1) return;
    // The sort is recorded on the session's undo history only after OK.
    RecordSort(UndoHistoryOf(SessionOf(view)));
}
