/*
 * Runs the Insert Function dialog and puts the chosen function call into the cell editor. What
 * persists between runs lives in file-scope globals: the chosen id, the category shown last and
 * task mode. InsertFunctionCommand clears task mode and InsertFunctionDialog sets it, so the entry
 * point used last decides what category 1 lists. Each list item carries its function id as item
 * data; OK or a double-click copies the selected id into g_chosenFunction before ending the
 * dialog, and the callers read it only when the dialog returned 1.
 */
#include "sheetapp/dialogs/insertfunction.h"

#include "engine/formula/functable.h"
#include "engine/model/strings.h"
#include "platform/base/text.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/grid/formulabar_control.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/view_editing.h"
#include "sheetapp/window/appdialog.h"
#include "sheetapp/grid/formulabar.h"
#include "sheetapp/grid/protection.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/grid/selection.h"
#include "sheetapp/window/help.h"
#include "sheetapp/grid/cell_edit.h"
#include "sheetapp/window/usedfunctions.h"

namespace {

// Kept between uses of the dialog: the function chosen last, the category
// shown last, and whether the dialog serves the task dialogs (then category
// 1 lists the task functions). Task mode lasts until the next Insert
// Function command.
int32_t g_chosenFunction = -1;
// It doubles as the combo index, since combo positions equal category numbers; InitDialog resets
// an out-of-range value to kCategoryAll.
int32_t g_lastCategory = kCategoryAll;
bool g_taskMode = false;

// What the dialog is handed: the most recently used functions, which the
// second category lists; none while it serves the task dialogs.
struct FunctionChoice {
    // Null when InsertFunctionDialog hands FunctionChoice{}. That is harmless because it sets task
    // mode first, and FillFunctionList reads `recent` only outside task mode.
    const int32_t* recent = nullptr;
};

HWND Combo(HWND dialog) { return GetDlgItem(dialog, IDC_FUNCTION_CATEGORY); }
HWND List(HWND dialog) { return GetDlgItem(dialog, IDC_FUNCTION_LIST); }

// Adds the function's item (sorted by the list) or, at `at`, inserts it.
void AddFunctionItem(HWND list, int32_t id, int at) {
    std::u16string text;
    // The item text is FunctionArgHelp's "name(args)", so an entry without a name is never listed.
    if (!FunctionArgHelp(id, &text)) return;
    const UINT msg = at < 0 ? LB_ADDSTRING : LB_INSERTSTRING;
    const LRESULT index = SendMessageW(list, msg, WPARAM(at < 0 ? 0 : at), reinterpret_cast<LPARAM>(text.c_str()));
    // The id is kept as item data because a sorted list's positions do not follow table order; a
    // negative index is a list error, and then the item gets no id.
    if (index >= 0) SendMessageW(list, LB_SETITEMDATA, WPARAM(index), LPARAM(id));
}

int32_t SelectedFunction(HWND dialog) {
    HWND list = List(dialog);
    const LRESULT index = SendMessageW(list, LB_GETCURSEL, 0, 0);
    // -1 when nothing is selected, e.g. an empty list; InsertFunctionDialog passes this on as the
    // chosen id.
    return index < 0 ? -1 : int32_t(SendMessageW(list, LB_GETITEMDATA, WPARAM(index), 0));
}

void ShowDescription(HWND dialog) {
    std::u16string text;
    if (const FunctionEntry* entry = FunctionEntryAt(SelectedFunction(dialog)); entry && entry->description)
        text = EngineString(entry->description).substr(0, kDescriptionMax);
    SetDlgItemTextW(dialog, IDC_FUNCTION_DESCRIPTION, text.c_str());
}

// The most recently used functions go in at the top, oldest first, so the
// list shows them most recent first above nothing else; every other
// category is the table's named entries of that category, sorted by text.
void FillFunctionList(const FunctionChoice& choice, HWND dialog, int category) {
    HWND list = List(dialog);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // Each id goes in at position 0, walking from the oldest slot to the newest. For recent = {7,
    // 3, -1} the walk skips -1, inserts 3, then inserts 7 above it, so the list shows 7, 3.
    if (category == kCategoryRecent && !g_taskMode) {
        for (int i = kUsedFunctionCount - 1; i >= 0; --i)
            if (choice.recent[i] >= 0) AddFunctionItem(list, choice.recent[i], 0);
    } else {
        // In task mode the second category stands for the task functions.
        const int wanted = category == kCategoryRecent ? kCategoryTask : category;
        for (int32_t id = 0; id < kFunctionCount; ++id) {
            const FunctionEntry& entry = FunctionTable[id];
            // Internal commands are never listed; task functions are listed only in task mode.
            if (entry.kind == FunctionKind::InternalCommand ||
                (!g_taskMode && entry.kind == FunctionKind::TaskFunction))
                continue;
            if (wanted == kCategoryAll || entry.category == wanted) AddFunctionItem(list, id, -1);
        }
    }
    // Selecting the first item gives the description and OK something to work on; on an empty list
    // nothing is selected.
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    ShowDescription(dialog);
}

void InitDialog(const FunctionChoice& choice, HWND dialog) {
    HWND combo = Combo(dialog);
    for (int i = 0; i < kCategoryCount; ++i) {
        // In task mode the second combo string names the task category instead of the recently
        // used one.
        const UINT id =
            i == kCategoryRecent && g_taskMode ? kCategoryStringBase + kCategoryTask : kCategoryStringBase + UINT(i);
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(EngineString(id).c_str()));
    }
    if (g_lastCategory < 0 || g_lastCategory >= kCategoryCount) g_lastCategory = kCategoryAll;
    SendMessageW(combo, CB_SETCURSEL, WPARAM(g_lastCategory), 0);
    FillFunctionList(choice, dialog, g_lastCategory);
    SetFocus(List(dialog));
}

void OnCategoryChange(const FunctionChoice& choice, HWND dialog) {
    const LRESULT category = SendMessageW(Combo(dialog), CB_GETCURSEL, 0, 0);
    if (category < 0) return;
    HWND list = List(dialog);
    // Redraw stays off while the list is emptied and refilled; the invalidate afterwards repaints
    // it once.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    FillFunctionList(choice, dialog, int(category));
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    // Recorded only after a valid selection, so the dialog reopens on this category.
    g_lastCategory = int32_t(category);
}

BOOL InsertFunctionDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    // Without a handed choice, every message is left unhandled.
    const FunctionChoice* choice = DialogHanded<FunctionChoice>(dialog, msg, l);
    if (!choice) return FALSE;
    switch (msg) {
        // FALSE because InitDialog already set the focus on the list.
        case WM_INITDIALOG: InitDialog(*choice, dialog); return FALSE;
        case WM_HELP: ShowHelp(FunctionCategoryHelpTopic(g_lastCategory)); return TRUE;
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDC_FUNCTION_CATEGORY:
                    if (HIWORD(w) == CBN_SELCHANGE) OnCategoryChange(*choice, dialog);
                    return TRUE;
                case IDC_FUNCTION_LIST:
                    // A selection change only updates the description; a double-click falls
                    // through to IDOK and chooses the item.
                    if (HIWORD(w) == LBN_SELCHANGE) ShowDescription(dialog);
                    if (HIWORD(w) != LBN_DBLCLK) return TRUE;
                    [[fallthrough]];
                case IDOK:
                    g_chosenFunction = SelectedFunction(dialog);
                    EndDialog(dialog, 1);
                    return TRUE;
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
            }
            return FALSE;
    }
    return FALSE;
}

int RunInsertFunctionDialog(FunctionChoice choice, HWND owner) {
    return RunDialog(choice, IDD_INSERT_FUNCTION, owner, InsertFunctionDialogProc);
}

}  // namespace

// With no edit open, the editor starts with "=" + call. For "SUM()" with back 1 the text is
// "=SUM()" (6 characters), so the caret lands at 5, between the parentheses.
void PutTextIntoEditor(View& view, const std::u16string& call, int back, bool equalsAtStart) {
    FormulaBar& bar = EditingOf(view).formulaBar;
    if (!bar.editing) {
        const std::u16string text = u"=" + call;
        BeginCellEdit(view, text);
        FormulaBarSelect(bar, int(text.size()) - back, int(text.size()) - back);
        return;
    }
    // Point mode is ended before the selection is read, so the replacement works on the typed
    // text.
    EndPointMode(view);
    int start = 0, end = 0;
    FormulaBarGetSelection(bar, &start, &end);
    // "=" is added only when asked for and the selection starts the text.
    const std::u16string inserted = equalsAtStart && start == 0 ? u"=" + call : call;
    FormulaBarReplaceSelection(bar, inserted);
    // The caret goes after the inserted text, then `back` characters earlier.
    const int caret = start + int(inserted.size()) - back;
    FormulaBarSelect(bar, caret, caret);
    FormulaBarFocus(bar);
}

bool FunctionArgHelp(int32_t id, std::u16string* text) {
    const FunctionEntry* entry = FunctionEntryAt(id);
    if (!entry || !entry->name) return false;
    std::u16string help = entry->argHelp ? EngineString(entry->argHelp) : std::u16string();
    // The argument help is cut to kArgHelpMax characters; the name and parentheses are never cut.
    if (help.size() > kArgHelpMax) help.resize(kArgHelpMax);
    *text = std::u16string(entry->name) + u"(" + help + u")";
    return true;
}

void AutoSumCommand(View& view) {
    // A locked active cell stops the command before the editor is touched.
    if (CheckLockedCell(BookOf(view))) return;
    // The user points at the range to sum: none is proposed.
    PutTextIntoEditor(view, u"SUM()", 1, false);
}

void InsertFunctionCommand(View& view, int32_t* usedFunctions) {
    BookWindow& book = BookOf(view);
    // Clearing what the task dialogs left behind makes category 1 list the recently used functions
    // again.
    if (g_taskMode) {
        g_taskMode = false;
        g_chosenFunction = -1;
        g_lastCategory = kCategoryAll;
    }
    if (CheckLockedCell(book)) return;
    if (RunInsertFunctionDialog(FunctionChoice{usedFunctions}, book.hwndMain) != 1) return;
    const FunctionEntry* entry = FunctionEntryAt(g_chosenFunction);
    if (!entry || !entry->name) return;
    // The function goes to the front of the recent list before the call is inserted.
    UsedFunctionsPush(usedFunctions, g_chosenFunction);
    // A function taking arguments leaves the caret inside "()"; one taking none leaves it after
    // ")".
    PutTextIntoEditor(view, std::u16string(entry->name) + u"()", entry->maxArgs != 0 ? 1 : 0, true);
}

int InsertFunctionDialog(HWND owner, int32_t* id) {
    // The dialog opens on the task functions' category because of these presets.
    g_taskMode = true;
    g_lastCategory = kCategoryRecent;
    if (RunInsertFunctionDialog(FunctionChoice{}, owner) != 1) return 0;
    *id = g_chosenFunction;
    return 1;
}
