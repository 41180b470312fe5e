#include "sheetapp/dialogs/names.h"

#include "engine/model/apperror.h"
#include "engine/text/compare.h"
#include "engine/formula/formulatext.h"
#include "engine/formula/namedefs.h"
#include "engine/model/names.h"
#include "engine/formula/recalc.h"
#include "engine/model/reference.h"
#include "engine/model/sheet.h"
#include "engine/text/valuetext.h"
#include "engine/model/workbook.h"
#include "platform/base/text.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/appdialog.h"
#include "sheetapp/grid/formulabar.h"
#include "sheetapp/grid/input.h"
#include "sheetapp/dialogs/insertfunction.h"
#include "sheetapp/dialogs/listpick.h"
#include "sheetapp/grid/protection.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/grid/selection.h"
#include "sheetapp/window/help.h"
#include "sheetapp/grid/cell_edit.h"
#include "sheetapp/window/refresh.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/view_editing.h"
#include "engine/model/session.h"

namespace {

// What Define Name reads: a name and a formula text.
constexpr int kNameTextMax = 255;
constexpr int kFormulaTextMax = 399;

// The names of the workbook the dialog was opened over.
NameArray* Names(HWND dialog) {
    View* view = DialogHanded<View>(dialog);
    return view && BookOf(*view).doc ? BookOf(*view).doc->names : nullptr;
}

// The sheet whose formulas the dialogs serve: the active one.
int32_t ActiveScope(HWND dialog) {
    const View* view = DialogHanded<View>(dialog);
    const Worksheet* sheet = view ? ActiveSheetOf(BookOf(*view)) : nullptr;
    return sheet ? sheet->index : kWorkbookScope;
}

// Whether a formula on `sheet` typing the entry's text means that entry:
// the dialogs list a text once, as the active sheet's formulas see it.
bool SeenFrom(const NameArray& names, int32_t index, int32_t sheet) {
    return names[index].name && FindDefinedName(names, names[index].name, sheet) == index;
}

// ---- Insert Name -------------------------------------------------------------

int32_t g_chosenName = -1;

int32_t SelectedItemData(HWND list) {
    const LRESULT item = SendMessageW(list, LB_GETCURSEL, 0, 0);
    return item < 0 ? -1 : int32_t(SendMessageW(list, LB_GETITEMDATA, WPARAM(item), 0));
}

// Every entry of the table, deleted ones too: a formula using a deleted
// name still names it.
void FillInsertNameList(HWND list, const NameArray& names, int32_t sheet) {
    for (int32_t i = 0; i < names.size; ++i) {
        if (!SeenFrom(names, i, sheet)) continue;
        const std::u16string shown = NameDisplayText(names[i].name);
        const LRESULT item = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
        if (item >= 0) SendMessageW(list, LB_SETITEMDATA, WPARAM(item), LPARAM(i));
    }
    SendMessageW(list, LB_SETCURSEL, 0, 0);
}

BOOL InsertNameDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    DialogHanded<View>(dialog, msg, l);  // kept for Names(dialog)
    HWND list = GetDlgItem(dialog, IDC_NAME_LIST);
    switch (msg) {
        case WM_INITDIALOG:
            if (const NameArray* names = Names(dialog)) FillInsertNameList(list, *names, ActiveScope(dialog));
            SetFocus(list);
            return FALSE;
        case WM_HELP: ShowHelp(u"insert_name"); return TRUE;
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDC_NAME_LIST:
                    if (HIWORD(w) != LBN_DBLCLK) return TRUE;
                    [[fallthrough]];
                case IDOK:
                    g_chosenName = SelectedItemData(list);
                    EndDialog(dialog, 1);
                    return TRUE;
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

// ---- Define Name -------------------------------------------------------------

// Add and Delete were pressed while the dialog was open.
bool g_namesChanged = false;

// The combo lists the names that still have a formula and show as a text.
bool ListedInCombo(const DefinedName& entry) {
    if (!entry.name || !entry.program) return false;
    const std::u16string shown = NameDisplayText(entry.name);
    return !shown.empty() && shown[0] >= u' ';
}

HWND Combo(HWND dialog) { return GetDlgItem(dialog, IDC_NAME_COMBO); }

void ShowNameFormula(HWND dialog, const NameArray& names, int32_t index) {
    WCHAR formula[kFormulaTextUnits];
    NameToText(names, index, formula);
    SetDlgItemTextW(dialog, IDC_NAME_FORMULA, formula);
}

// Rebuilds the name combo; for an entry index, selects that name and shows
// its formula.
void FillDefineNameCombo(HWND dialog, int32_t index) {
    HWND combo = Combo(dialog);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    const NameArray* names = Names(dialog);
    if (!names) return;
    LRESULT selected = -1;
    const int32_t sheet = ActiveScope(dialog);
    for (int32_t i = 0; i < names->size; ++i) {
        if (!ListedInCombo((*names)[i]) || !SeenFrom(*names, i, sheet)) continue;
        const std::u16string shown = NameDisplayText((*names)[i].name);
        const LRESULT item = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
        if (item < 0) continue;
        SendMessageW(combo, CB_SETITEMDATA, WPARAM(item), LPARAM(i));
        if (i == index) selected = item;
    }
    if (selected < 0) return;
    SendMessageW(combo, CB_SETCURSEL, WPARAM(selected), 0);
    ShowNameFormula(dialog, *names, index);
}

// The entry the combo's selection names, -1 when none is selected or the
// text was typed over since.
int32_t SelectedName(HWND dialog) {
    HWND combo = Combo(dialog);
    const LRESULT item = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (item < 0) return -1;
    WCHAR typed[kNameTextMax + 1] = {};
    GetWindowTextW(combo, typed, kNameTextMax + 1);
    const NameArray* names = Names(dialog);
    const int32_t index = int32_t(SendMessageW(combo, CB_GETITEMDATA, WPARAM(item), 0));
    if (!names || !names->InRange(index) || NameDisplayText((*names)[index].name) != typed) return -1;
    return index;
}

// A built-in name is stored as its code: a typed "Print_Area" means that
// entry, not a new name of that spelling.
std::u16string StoredNameText(const NameArray& names, const std::u16string& typed) {
    for (int32_t i = 0; i < names.size; ++i) {
        const WCHAR* name = names[i].name;
        if (name && name[0] >= 1 && name[0] <= 12 && EqualNoCase(NameDisplayText(name), typed)) return name;
    }
    return typed;
}

// Add, and OK with a name: defines the typed name. False when the formula
// does not compile (the error is shown and both texts stay as typed).
bool AddName(HWND dialog) {
    g_namesChanged = true;
    WCHAR name[kNameTextMax + 1] = {};
    WCHAR formula[kFormulaTextMax + 1] = {};
    GetWindowTextW(Combo(dialog), name, kNameTextMax + 1);
    GetDlgItemTextW(dialog, IDC_NAME_FORMULA, formula, kFormulaTextMax + 1);
    NameArray* names = Names(dialog);
    if (!names || !*name || !*formula) return true;
    // The name keeps the scope of the one the active sheet sees by that
    // text; a new one belongs to the workbook.
    const std::u16string stored = StoredNameText(*names, name);
    const int32_t seen = FindDefinedName(*names, stored.c_str(), ActiveScope(dialog));
    const int32_t index =
        DefineName(*names, stored.c_str(), formula, seen >= 0 ? (*names)[seen].sheet : kWorkbookScope);
    if (index < 0) {
        ReportAppError(dialog);
        return false;
    }
    FillDefineNameCombo(dialog, index);
    return true;
}

void DeleteName(HWND dialog) {
    g_namesChanged = true;
    NameArray* names = Names(dialog);
    const int32_t index = SelectedName(dialog);
    if (!names || index < 0) return;
    DeleteDefinedName(*BookOf(*DialogHanded<View>(dialog)).doc->session, *names, index);
    int32_t first = -1;
    for (int32_t i = 0; i < names->size && first < 0; ++i)
        if (ListedInCombo((*names)[i]) && SeenFrom(*names, i, ActiveScope(dialog))) first = i;
    FillDefineNameCombo(dialog, first);
}

void InitDefineNameDialog(HWND dialog) {
    FillDefineNameCombo(dialog, -1);
    std::u16string formula = u"=";
    if (const View* view = DialogHanded<View>(dialog);
        const Worksheet* sheet = view ? ActiveSheetOf(BookOf(*view)) : nullptr) {
        WCHAR reference[kRefTextMax];
        RangeToText(sheet->selection.range, reference, true);
        formula += reference;
    }
    SetDlgItemTextW(dialog, IDC_NAME_FORMULA, formula.c_str());
    SendDlgItemMessageW(dialog, IDC_NAME_FORMULA, EM_LIMITTEXT, kFormulaTextMax, 0);
    SendMessageW(Combo(dialog), CB_LIMITTEXT, kNameTextMax, 0);
    SetFocus(Combo(dialog));
}

BOOL DefineNameDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    DialogHanded<View>(dialog, msg, l);  // kept for Names(dialog)
    switch (msg) {
        case WM_INITDIALOG: InitDefineNameDialog(dialog); return FALSE;
        case WM_HELP: ShowHelp(u"define_name"); return TRUE;
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDC_NAME_COMBO:
                    // The combo already shows the chosen name; only its formula follows.
                    if (HIWORD(w) == CBN_SELCHANGE) {
                        const int32_t index = SelectedName(dialog);
                        if (const NameArray* names = Names(dialog); names && index >= 0)
                            ShowNameFormula(dialog, *names, index);
                    }
                    return TRUE;
                case IDC_NAME_ADD: AddName(dialog); return TRUE;
                case IDC_NAME_DELETE: DeleteName(dialog); return TRUE;
                case IDOK: {
                    const bool typed = GetWindowTextLengthW(Combo(dialog)) > 0;
                    if (!typed || AddName(dialog)) EndDialog(dialog, 1);
                    return TRUE;
                }
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

}  // namespace

std::u16string NameDisplayText(const WCHAR* name) {
    if (!name) return {};
    if (BuiltInNameKept(name[0])) return BuiltInNameText(name[0]);
    return name;
}

void InsertNameCommand(View& view) {
    BookWindow& book = BookOf(view);
    const NameArray* names = book.doc ? book.doc->names : nullptr;
    if (!names || CheckLockedCell(book)) return;
    g_chosenName = -1;
    if (RunDialog(view, IDD_INSERT_NAME, book.hwndMain, InsertNameDialogProc) != 1) return;
    // The table is as the dialog saw it: the dialog changes nothing.
    if (!names->InRange(g_chosenName) || !(*names)[g_chosenName].name) return;
    PutTextIntoEditor(view, NameDisplayText((*names)[g_chosenName].name), 0, true);
}

void DefineNameCommand(View& view) {
    BookWindow& book = BookOf(view);
    if (!book.doc || !book.doc->names) return;
    g_namesChanged = false;
    RunDialog(view, IDD_DEFINE_NAME, book.hwndMain, DefineNameDialogProc);
    if (!g_namesChanged || !book.doc) return;
    g_namesChanged = false;
    RecalcAll(SessionOf(view));
    InvalidateView(view, kRedrawAll);
    MarkWorkbookChanged(*book.doc);
}

std::vector<QuickEntryItem> QuickEntryItems(const Worksheet& sheet, int column) {
    std::vector<QuickEntryItem> items;
    for (int row = SheetNextRow(sheet, -1); row < kRowCount && items.size() < kQuickEntryItemsMax;
         row = SheetNextRow(sheet, row)) {
        CellRecord cell;
        SheetCopyCell(sheet, column, row, cell);
        if (cell.value.Type() == kValueFormula) continue;
        std::u16string text = ValueToText(cell.value);
        if (text.empty() || text[0] == u'=') continue;
        if (text.size() > kQuickEntryTextMax) text.resize(kQuickEntryTextMax);
        auto at = items.begin();
        int order = 1;
        for (; at != items.end(); ++at) {
            order = CompareCellsForSort(sheet, column, row, column, at->row, true);
            if (order <= 0) break;
        }
        if (order != 0) items.insert(at, QuickEntryItem{std::move(text), row});
    }
    return items;
}

void QuickEntryCommand(View& view) {
    BookWindow& book = BookOf(view);
    Worksheet* sheet = ActiveSheetOf(book);
    if (!sheet) return;
    EndPointMode(view);
    if (CheckLockedCell(book)) return;
    std::vector<std::u16string> texts;
    for (QuickEntryItem& item : QuickEntryItems(*sheet, sheet->selection.active.col))
        texts.push_back(std::move(item.text));
    const int chosen = PickFromList(book, ListPick{IDD_QUICK_ENTRY, IDC_QUICK_LIST, u"quick_entry"}, texts);
    if (chosen < 0 || texts[size_t(chosen)].empty() || !ActiveSheetOf(book)) return;
    // The chosen text is the cell's new entry: what was being typed goes.
    if (EditingOf(view).formulaBar.editing) {
        FormulaBarEndEdit(view);
        InvalidateView(view, kRedrawAll);
    }
    if (!EnterCellText(view, texts[size_t(chosen)])) return;
    SetFocus(book.hwndMain);
    MoveAfterEnter(view);
}
