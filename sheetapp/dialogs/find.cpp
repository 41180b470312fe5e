#include "sheetapp/dialogs/find.h"

#include <algorithm>

#include "engine/model/apperror.h"
#include "engine/text/lexer.h"
#include "engine/model/rangeiter.h"
#include "engine/model/reference.h"
#include "engine/model/sheet.h"
#include "engine/model/style.h"
#include "engine/text/valuetext.h"
#include "engine/model/workbook.h"
#include "platform/base/text.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/refresh.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/window/appdialog.h"
#include "sheetapp/grid/celltask.h"
#include "sheetapp/window/dialogtext.h"
#include "sheetapp/window/help.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/grid/protection.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/grid/selection.h"
#include "sheetapp/grid/cell_edit.h"
#include "sheetapp/window/scrollbars.h"
#include "sheetapp/window/bookwindow.h"

namespace {

FindSettings g_settings;

// "Unexpected token": what Go to reports when the text is no reference and
// the parser left no reason of its own.
// Display texts are made without fitting them to a column.
constexpr int kDisplayWidthAllowance = 1000;

// ---- The search ------------------------------------------------------------

// A cell's place in the order of the walk, row by row or column by column.
int32_t WalkKey(int column, int row, bool byColumns) {
    return byColumns ? column * kRowCount + row : row * kColumnCount + column;
}

// What a cell is matched by: its display text (the part before a cell
// task, as the grid shows it) or its entry text.
std::u16string SearchText(const Worksheet& sheet, int column, int row, const CellValue& entry, bool lookInValues) {
    if (!lookInValues) return ValueToText(entry);
    CellValue shown;
    int style = 0;
    SheetCellResultAndStyle(sheet, column, row, shown, style);
    if (shown.Type() == kValueText) return CellTaskDisplayText(ValueText(shown));
    std::u16string text;
    FormatValueText(shown, StyleNumberFormat(DocumentStyle(style)), kDisplayWidthAllowance, text);
    return text;
}

// The find text as the search compares it.
std::u16string Pattern(const FindSettings& s) { return s.caseSensitive ? s.findText : ToUpper(s.findText); }

bool Matches(const std::u16string& text, const std::u16string& pattern, const FindSettings& s) {
    if (s.entireCells) return s.caseSensitive ? text == s.findText : EqualNoCase(text, s.findText);
    return (s.caseSensitive ? text : ToUpper(text)).find(pattern) != std::u16string::npos;
}

// Cells before the frozen panes' first column or row cannot become active
// (MoveActiveCell keeps the cursor out of them): the search passes them by
// rather than stop on a cell it cannot show.
bool Reachable(const Worksheet& sheet, int column, int row) {
    return !(sheet.columnsFrozen && column < sheet.firstFrozenColumn) &&
           !(sheet.rowsFrozen && row < sheet.firstFrozenRow);
}

bool CellMatches(const Worksheet& sheet, int column, int row, const CellValue& entry, const std::u16string& pattern,
                 const FindSettings& s) {
    return Reachable(sheet, column, row) && Matches(SearchText(sheet, column, row, entry, s.lookInValues), pattern, s);
}

void SetSearchRange(View& view) {
    const SheetSelection& sel = ActiveSheetOf(BookOf(view))->selection;
    if (IsMultiCell(sel.range)) g_settings.searchRange = sel.range;
    else SetWholeSheetRange(g_settings.searchRange);
}

// Where Replace stands in its one pass over the range: the first match,
// and whether the search has since wrapped past the range's end. The pass
// ends when the search comes back to the first match or beyond it, so a
// cell whose replacement changes nothing (too long, or refused) cannot keep
// the command going round.
class ReplacePass {
public:
    explicit ReplacePass(bool byColumns) : byColumns_(byColumns) {}
    // False when the match at (column, row) closes the pass.
    bool Continues(int column, int row) {
        const int32_t key = WalkKey(column, row, byColumns_);
        if (first_ < 0) {
            first_ = previous_ = key;
            return true;
        }
        if (key <= previous_) wrapped_ = true;
        previous_ = key;
        return !(wrapped_ && key >= first_);
    }

private:
    bool byColumns_;
    bool wrapped_ = false;
    int32_t first_ = -1;
    int32_t previous_ = -1;
};

// ---- Dialogs -----------------------------------------------------------------

void InitTextEdit(HWND dialog, int id, const std::u16string& text) {
    SetDlgItemTextW(dialog, id, text.c_str());
    SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, kFindTextMax, 0);
    SendDlgItemMessageW(dialog, id, EM_SETSEL, 0, -1);
}

void FillCombo(HWND dialog, int id, UINT first, UINT second, int selected) {
    for (UINT text : {first, second})
        SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadAppString(text).c_str()));
    SendDlgItemMessageW(dialog, id, CB_SETCURSEL, WPARAM(selected), 0);
}

// The Find dialog (lParam 0) and the Replace dialog (1) share their
// controls but Look in, which Replace lacks, and the replacement text.
void InitSearchDialog(HWND dialog, bool replace) {
    const FindSettings& s = g_settings;
    InitTextEdit(dialog, IDC_FIND_TEXT, s.findText);
    if (replace) InitTextEdit(dialog, IDC_REPLACE_TEXT, s.replaceText);
    FillCombo(dialog, IDC_FIND_BY, IDS_SEARCH_LINES, IDS_SEARCH_COLUMNS, s.byColumns ? 1 : 0);
    if (!replace) FillCombo(dialog, IDC_FIND_LOOKIN, IDS_LOOK_VALUES, IDS_LOOK_FORMULAS, s.lookInValues ? 0 : 1);
    CheckDlgButton(dialog, IDC_FIND_ENTIRE, s.entireCells ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_FIND_CASE, s.caseSensitive ? BST_CHECKED : BST_UNCHECKED);
    SetFocus(GetDlgItem(dialog, IDC_FIND_TEXT));
}

void StoreSearchDialog(HWND dialog, bool replace) {
    FindSettings& s = g_settings;
    s.findText = DialogItemText(dialog, IDC_FIND_TEXT, kFindTextMax);
    if (replace) s.replaceText = DialogItemText(dialog, IDC_REPLACE_TEXT, kFindTextMax);
    s.byColumns = SendDlgItemMessageW(dialog, IDC_FIND_BY, CB_GETCURSEL, 0, 0) == 1;
    if (!replace) s.lookInValues = SendDlgItemMessageW(dialog, IDC_FIND_LOOKIN, CB_GETCURSEL, 0, 0) != 1;
}

BOOL SearchDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWL_USER, l);
    const bool replace = GetWindowLongPtrW(dialog, DWL_USER) != 0;
    FindSettings& s = g_settings;
    switch (msg) {
        case WM_INITDIALOG: InitSearchDialog(dialog, replace); return FALSE;
        case WM_HELP: ShowHelp(replace ? u"replace" : u"find"); return TRUE;
        case WM_COMMAND:
            // Only the dialog's own buttons: Enter presses the default one.
            if (HIWORD(w) != BN_CLICKED) return FALSE;
            switch (LOWORD(w)) {
                case IDC_FIND_ENTIRE:
                    s.entireCells = IsDlgButtonChecked(dialog, IDC_FIND_ENTIRE) == BST_CHECKED;
                    return TRUE;
                case IDC_FIND_CASE:
                    s.caseSensitive = IsDlgButtonChecked(dialog, IDC_FIND_CASE) == BST_CHECKED;
                    return TRUE;
                case IDC_FIND_FIND:
                    StoreSearchDialog(dialog, replace);
                    EndDialog(dialog, 1);
                    return TRUE;
                case IDC_REPLACE_ALL:
                    if (!replace) return FALSE;
                    StoreSearchDialog(dialog, replace);
                    s.replaceMode = ReplaceMode::ReplaceAll;
                    EndDialog(dialog, 1);
                    return TRUE;
                case IDCANCEL:
                    StoreSearchDialog(dialog, replace);
                    EndDialog(dialog, 0);
                    return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

// The floating Find next and Replace dialogs: shown after each match where
// the user last had them (lParam: the remembered place), keeping their own
// size.
BOOL FloatingDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWL_USER, l);
    RECT* place = reinterpret_cast<RECT*>(GetWindowLongPtrW(dialog, DWL_USER));
    switch (msg) {
        case WM_INITDIALOG:
            if (place && place->left != -1) {
                RECT own;
                GetWindowRect(dialog, &own);
                MoveWindow(dialog, place->left, place->top, own.right - own.left, own.bottom - own.top, FALSE);
            }
            return TRUE;
        case WM_HELP: ShowHelp(nullptr); return TRUE;
        case WM_COMMAND: {
            if (HIWORD(w) != BN_CLICKED) return FALSE;
            if (place) GetWindowRect(dialog, place);
            ReplaceMode& mode = g_settings.replaceMode;
            switch (LOWORD(w)) {
                case IDC_FIND_FIND: break;
                case IDC_REPLACE_NEXT: mode = ReplaceMode::FindNext; break;
                case IDC_REPLACE_ONE: mode = ReplaceMode::ReplaceOne; break;
                case IDC_REPLACE_ALL: mode = ReplaceMode::ReplaceAll; break;
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
                default: return FALSE;
            }
            EndDialog(dialog, 1);
            return TRUE;
        }
        default: return FALSE;
    }
}

int RunFloatingDialog(View& view, int id, RECT& place) {
    BookWindow& book = BookOf(view);
    return DialogBoxParamW(book.hInstance, MAKEINTRESOURCEW(id), book.hwndMain, FloatingDialogProc,
                           reinterpret_cast<LPARAM>(&place));
}

int RunSearchDialog(View& view, bool replace) {
    BookWindow& book = BookOf(view);
    return DialogBoxParamW(book.hInstance, MAKEINTRESOURCEW(replace ? IDD_REPLACE : IDD_FIND), book.hwndMain,
                           SearchDialogProc, replace ? 1 : 0);
}

BOOL GoToDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    View* view = DialogHanded<View>(dialog, msg, l);
    switch (msg) {
        case WM_INITDIALOG:
            SendDlgItemMessageW(dialog, IDC_GOTO_REFERENCE, EM_LIMITTEXT, kFindTextMax, 0);
            SetFocus(GetDlgItem(dialog, IDC_GOTO_REFERENCE));
            return FALSE;
        case WM_HELP: ShowHelp(u"goto"); return TRUE;
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDOK: {
                    if (view && GoToReference(*view, DialogItemText(dialog, IDC_GOTO_REFERENCE, kFindTextMax))) {
                        EndDialog(dialog, 1);
                        return TRUE;
                    }
                    // Stays open for the text to be corrected.
                    if (!AppErrorPending()) SetAppError(kErrUnexpectedToken);
                    ReportAppError(dialog);
                    SetFocus(GetDlgItem(dialog, IDC_GOTO_REFERENCE));
                    SendDlgItemMessageW(dialog, IDC_GOTO_REFERENCE, EM_SETSEL, 0, -1);
                    return TRUE;
                }
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

}  // namespace

FindSettings& TheFindSettings() { return g_settings; }

void ResetFindSettings() { g_settings = FindSettings{}; }

bool ReplaceTextAt(std::u16string& text, std::u16string_view replacement, size_t position, size_t length) {
    if (position > text.size() || length > text.size() - position) return false;
    if (text.size() - length + replacement.size() >= kReplacedTextLimit) return false;
    text.replace(position, length, replacement);
    return true;
}

bool FindNextCell(View& view, bool firstSearch) {
    Worksheet* sheet = ActiveSheetOf(BookOf(view));
    const FindSettings& s = g_settings;
    if (!sheet || s.findText.empty()) return false;
    const std::u16string pattern = Pattern(s);
    const PackedCell start = sheet->selection.active;
    auto select = [&](int column, int row) {
        MoveActiveCell(view, column, row, 0, false);
        return true;
    };
    if (firstSearch) {
        CellRecord cell;
        SheetCopyCell(*sheet, start.col, start.row, cell);
        if (!cell.value.IsEmpty() && CellMatches(*sheet, start.col, start.row, cell.value, pattern, s))
            return select(start.col, start.row);
    }
    RangeIter it;
    RangeIterInit(it, sheet, s.searchRange, s.byColumns);
    if (s.byColumns) RangeIterSeek(it, start.col, start.row + 1);
    else RangeIterSeek(it, start.col + 1, start.row);
    // After the wrap the walk ends where it began: at the start cell, or at
    // the first cell beyond it when the start cell holds nothing.
    const int32_t startKey = WalkKey(start.col, start.row, s.byColumns);
    bool wrapped = false;
    CellRecord cell;
    for (;;) {
        if (!RangeIterNext(it, cell)) {
            if (wrapped) return false;
            wrapped = true;
            RangeIterSeek(it, s.searchRange.col1, s.searchRange.row1);
            continue;
        }
        const int column = it.column, row = it.row;
        if (wrapped && WalkKey(column, row, s.byColumns) >= startKey) return false;
        if (CellMatches(*sheet, column, row, cell.value, pattern, s)) return select(column, row);
    }
}

bool ReplaceInActiveCell(View& view) {
    Worksheet* sheet = ActiveSheetOf(BookOf(view));
    const FindSettings& s = g_settings;
    if (!sheet || s.findText.empty()) return false;
    const int column = sheet->selection.active.col, row = sheet->selection.active.row;
    CellRecord cell;
    SheetCopyCell(*sheet, column, row, cell);
    std::u16string working = ValueToText(cell.value);
    if (s.entireCells) {
        if (!Matches(working, Pattern(s), s)) return false;
        EnterCellText(view, s.replaceText);
        return true;
    }
    // The search copy is upper-cased with the pattern (case mapping keeps
    // every position), the working text keeps its case; both take each
    // replacement, so positions found in one hold in the other.
    const std::u16string pattern = Pattern(s);
    std::u16string search = s.caseSensitive ? working : ToUpper(working);
    size_t at = search.find(pattern);
    if (at == std::u16string::npos) return false;
    const std::u16string before = working;
    while (at != std::u16string::npos && ReplaceTextAt(working, s.replaceText, at, pattern.size())) {
        ReplaceTextAt(search, s.replaceText, at, pattern.size());
        if (s.replaceMode != ReplaceMode::ReplaceAll) break;
        at = search.find(pattern, at + s.replaceText.size());
    }
    // A first replacement already too long changes nothing: nothing to enter.
    if (working != before) EnterCellText(view, working);
    return true;
}

void FindCommand(View& view) {
    if (!ActiveSheetOf(BookOf(view))) return;
    SetSearchRange(view);
    if (RunSearchDialog(view, false) != 1) return;
    for (bool found = FindNextCell(view, true); found; found = FindNextCell(view, false))
        if (RunFloatingDialog(view, IDD_FIND_NEXT, g_settings.findNextPlace) != 1) return;
}

void ReplaceCommand(View& view) {
    BookWindow& book = BookOf(view);
    if (!ActiveSheetOf(book)) return;
    if (IsProtected(book)) {
        MessageBeep(MB_OK);
        return;
    }
    FindSettings& s = g_settings;
    s.replaceMode = ReplaceMode::FindNext;
    // Replace rewrites entries, so it compares entry texts (and Find shows
    // Formulas afterwards).
    s.lookInValues = false;
    SetSearchRange(view);
    if (RunSearchDialog(view, true) != 1) return;
    ReplacePass pass(s.byColumns);
    for (bool found = FindNextCell(view, true); found; found = FindNextCell(view, false)) {
        const PackedCell at = ActiveSheetOf(book)->selection.active;
        if (!pass.Continues(at.col, at.row)) return;
        if (s.replaceMode != ReplaceMode::ReplaceAll && RunFloatingDialog(view, IDD_REPLACE_NEXT, s.replacePlace) != 1)
            return;
        if (s.replaceMode == ReplaceMode::FindNext) continue;
        ReplaceInActiveCell(view);
        // A replaced text the cell refuses (a formula that no longer
        // compiles) ends the command on that cell, with the reason shown.
        if (AppErrorPending()) {
            ReportAppError(book.hwndMain);
            return;
        }
    }
}

void GoToRange(View& view, const CellRange& range) {
    if (!ActiveSheetOf(BookOf(view))) return;
    MoveActiveCell(view, range.col1, range.row1, 0, false);
    if (IsSingleCell(range)) return;
    SheetSelection& sel = CurrentSelection(view);
    sel.moving = PackedCell{uint16_t(std::clamp<int>(range.row2, 0, kLastRow)),
                            uint16_t(std::clamp<int>(range.col2, 0, kLastColumn))};
    NormalizeSelection(sel);
    InvalidateView(view, kRedrawSelection);
}

bool GoToReference(View& view, const std::u16string& text) {
    BookWindow& book = BookOf(view);
    if (!book.doc || !ActiveSheetOf(book)) return false;
    SheetRange ref;
    const WCHAR* end = nullptr;
    if (!ParseRefText(text.c_str(), ref, &end) || !end) return false;
    while (*end == u' ') ++end;
    if (*end) return false;
    if (SheetRangeHasSheets(ref)) {
        if (!WorkbookSheet(*book.doc, ref.firstSheet)) return false;
        ActivateSheet(*book.doc, ref.firstSheet);
        SyncScrollBars(view);
        InvalidateView(view, kRedrawAll);
    }
    GoToRange(view, ref.range);
    return true;
}

void GoToCommand(View& view) {
    BookWindow& book = BookOf(view);
    if (!ActiveSheetOf(book)) return;
    RunDialog(view, IDD_GOTO, book.hwndMain, GoToDialogProc);
}
