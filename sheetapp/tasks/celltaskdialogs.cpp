/*
 * Builds the dialogs and commands that turn the active cell into a task cell. Each command first
 * checks MayMakeCellTask, then runs a modal dialog owned by the main window and hands it the View.
 * The dialog procedures reach that View through DialogHanded. Init fills the edits from the active
 * cell's text, and OK composes the stored text and enters it through EnterFromDialog, which closes
 * the dialog only when the entry succeeds. Picture and Sound skip a dialog of their own and take a
 * path from the Open dialog.
 */
#include "sheetapp/tasks/celltaskdialogs.h"

#include "engine/model/apperror.h"
#include "engine/model/sheet.h"
#include "engine/text/valuetext.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/window/filestate.h"
#include "sheetapp/window/appdialog.h"
#include "sheetapp/grid/celltask.h"
#include "sheetapp/files/files.h"
#include "sheetapp/grid/protection.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/dialogtext.h"
#include "sheetapp/window/help.h"
#include "sheetapp/tasks/taskdialogs.h"
#include "sheetapp/grid/cell_edit.h"

namespace {

// What each edit of these dialogs reads.
constexpr int kCellTaskEditMax = 254;
// The markers and the icon take up to 20 characters of the 255.
constexpr int kCellTaskMarkersRoom = 20;
// The stored text must stay below this, so the two edits plus the marker room must total less than
// it.
constexpr int kCellTaskStoredMax = 255;

bool MayMakeCellTask(const View& view) {
    // An active sheet and a document are both needed, and protection of the workbook or sheet
    // blocks every command here.
    return ActiveSheetOf(BookOf(view)) && BookOf(view).doc && !IsProtected(BookOf(view));
}

// Enters the text into the active cell; a refusal is reported over the
// dialog, which stays.
bool EnterFromDialog(HWND dialog, const std::u16string& text) {
    View* view = DialogHanded<View>(dialog);
    if (!view || !ActiveSheetOf(BookOf(*view))) return false;
    // On a refusal, the application error is shown over the dialog, which stays open so the user
    // can correct the text.
    if (EnterCellText(*view, text)) return true;
    ReportAppError(dialog);
    return false;
}

// ---- Cell Task -------------------------------------------------------------------

void InitCellTaskDialog(HWND dialog) {
    HWND icons = GetDlgItem(dialog, IDC_CELLTASK_ICON);
    // The icon names are added in string-id order, so a combo index equals the icon number stored
    // in the task text.
    for (int icon = 0; icon < kTaskIconCount; ++icon)
        SendMessageW(icons, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(LoadAppString(UINT(IDS_TASK_ICON_FIRST + icon)).c_str()));
    SendDlgItemMessageW(dialog, IDC_CELLTASK_TEXT, EM_LIMITTEXT, kCellTaskEditMax, 0);
    SendDlgItemMessageW(dialog, IDC_TASK_TEXT, EM_LIMITTEXT, kCellTaskEditMax, 0);
    const View* view = DialogHanded<View>(dialog);
    const Worksheet* sheet = view ? ActiveSheetOf(BookOf(*view)) : nullptr;
    int icon = 0;
    if (sheet) {
        CellRecord cell;
        SheetCopyCell(*sheet, sheet->selection.active.col, sheet->selection.active.row, cell);
        // Only a text cell fills the dialog. Any other cell leaves the edits empty and selects
        // icon 0.
        if (cell.value.Type() == kValueText) {
            const std::u16string_view text = ValueText(cell.value);
            SetDlgItemTextW(dialog, IDC_CELLTASK_TEXT, CellTaskDisplayText(text).c_str());
            // The task edit is filled only when the text carries a task marker, so plain text
            // shows with no task.
            if (HasTaskMarker(text)) SetDlgItemTextW(dialog, IDC_TASK_TEXT, CellTaskProgram(text).c_str());
            icon = CellTaskIcon(text);
        }
    }
    SendMessageW(icons, CB_SETCURSEL, WPARAM(icon), 0);
    SetFocus(GetDlgItem(dialog, IDC_CELLTASK_TEXT));
}

// OK: the cell's new text, its task checked first; an empty task leaves the
// cell text alone.
void StoreCellTask(HWND dialog) {
    HWND taskEdit = GetDlgItem(dialog, IDC_TASK_TEXT);
    // Lengths are checked before any text is read. For example, 120 + 115 + 20 = 255 is refused,
    // while 234 units in total give 254 and pass.
    const int lengths = GetWindowTextLengthW(GetDlgItem(dialog, IDC_CELLTASK_TEXT)) + GetWindowTextLengthW(taskEdit);
    if (lengths + kCellTaskMarkersRoom >= kCellTaskStoredMax) {
        SetAppError(kErrTaskTooLong);
        ReportAppError(dialog);
        return;
    }
    const std::u16string cellText = DialogItemText(dialog, IDC_CELLTASK_TEXT, kCellTaskEditMax);
    const std::u16string task = DialogItemText(dialog, IDC_TASK_TEXT, kCellTaskEditMax);
    std::u16string stored = cellText;
    if (!task.empty()) {
        // A task that does not compile keeps the dialog open, and nothing is entered.
        if (!TaskTextCompiles(dialog, taskEdit, task)) return;
        // CB_GETCURSEL gives -1 when nothing is selected, and the test maps that to icon 0.
        const LRESULT icon = SendDlgItemMessageW(dialog, IDC_CELLTASK_ICON, CB_GETCURSEL, 0, 0);
        stored = MakeCellTaskText(cellText, task, icon > 0 ? int(icon) : 0);
    }
    if (EnterFromDialog(dialog, stored)) EndDialog(dialog, 1);
}

BOOL CellTaskDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    View* view = DialogHanded<View>(dialog, msg, l);
    switch (msg) {
        // FALSE keeps the focus that InitCellTaskDialog set itself on the text edit.
        case WM_INITDIALOG: InitCellTaskDialog(dialog); return FALSE;
        case WM_HELP: ShowHelp(u"cell_task"); return TRUE;
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDOK: StoreCellTask(dialog); return TRUE;
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
                case IDC_TASK_FUNCTION:
                    // The function picker needs the View, so with none it does nothing.
                    if (view) InsertTaskPiece(*view, dialog, GetDlgItem(dialog, IDC_TASK_TEXT), IDC_TASK_FUNCTION);
                    return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

// ---- Insert Hyperlink ------------------------------------------------------------

// The radio button's edit is the one enabled.
void ShowHyperlinkKind(HWND dialog, bool cell) {
    // The two radio buttons form one group, from the cell id to the web id, so checking one clears
    // the other.
    CheckRadioButton(dialog, IDC_HYPERLINK_CELL, IDC_HYPERLINK_WEB, cell ? IDC_HYPERLINK_CELL : IDC_HYPERLINK_WEB);
    EnableWindow(GetDlgItem(dialog, IDC_HYPERLINK_REFERENCE), cell ? TRUE : FALSE);
    EnableWindow(GetDlgItem(dialog, IDC_HYPERLINK_ADDRESS), cell ? FALSE : TRUE);
}

void InitHyperlinkDialog(HWND dialog) {
    for (int id : {IDC_HYPERLINK_DISPLAY, IDC_HYPERLINK_REFERENCE, IDC_HYPERLINK_ADDRESS})
        SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, kCellTaskEditMax, 0);
    if (const View* view = DialogHanded<View>(dialog)) {
        const Worksheet* sheet = ActiveSheetOf(BookOf(*view));
        CellRecord cell;
        // With no active sheet the display edit stays empty.
        if (sheet) SheetCopyCell(*sheet, sheet->selection.active.col, sheet->selection.active.row, cell);
        if (sheet && cell.value.Type() == kValueText)
            SetDlgItemTextW(dialog, IDC_HYPERLINK_DISPLAY, CellTaskDisplayText(ValueText(cell.value)).c_str());
    }
    // The dialog opens in the cell-reference mode.
    ShowHyperlinkKind(dialog, true);
    SetFocus(GetDlgItem(dialog, IDC_HYPERLINK_DISPLAY));
}

// OK: a Goto task selecting the reference, or a Web task opening the
// address, behind the display text.
void StoreHyperlink(HWND dialog) {
    const std::u16string display = DialogItemText(dialog, IDC_HYPERLINK_DISPLAY, kCellTaskEditMax);
    std::u16string task;
    int icon = kTaskIconWeb;
    if (IsDlgButtonChecked(dialog, IDC_HYPERLINK_CELL) == BST_CHECKED) {
        const std::u16string reference = DialogItemText(dialog, IDC_HYPERLINK_REFERENCE, kCellTaskEditMax);
        // An empty reference, or one SelectTaskText cannot turn into a task, is reported, and the
        // focus goes back to the reference edit.
        if (reference.empty() || !SelectTaskText(reference.c_str(), &task)) {
            SetAppError(kErrReferenceExpected);
            ReportAppError(dialog);
            SetFocus(GetDlgItem(dialog, IDC_HYPERLINK_REFERENCE));
            return;
        }
        icon = kTaskIconGoto;
    } else {
        // The address is used as typed, with no check.
        task = BrowserTaskText(DialogItemText(dialog, IDC_HYPERLINK_ADDRESS, kCellTaskEditMax));
    }
    if (EnterFromDialog(dialog, MakeCellTaskText(display, task, icon))) EndDialog(dialog, 1);
}

BOOL HyperlinkDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    DialogHanded<View>(dialog, msg, l);  // kept for the cell's text and its entry
    switch (msg) {
        case WM_INITDIALOG: InitHyperlinkDialog(dialog); return FALSE;
        case WM_HELP: ShowHelp(u"insert_hyperlink"); return TRUE;
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDC_HYPERLINK_CELL:
                // Either radio button sets the mode, which is true only for the cell button.
                case IDC_HYPERLINK_WEB: ShowHyperlinkKind(dialog, LOWORD(w) == IDC_HYPERLINK_CELL); return TRUE;
                case IDOK: StoreHyperlink(dialog); return TRUE;
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

// Picture and Sound: a file chosen in the Open dialog becomes the quoted
// argument of the task; cancelling changes nothing.
void InsertFileTask(View& view, FileState& files, UINT title, UINT filter, UINT display,
                    std::u16string (*taskText)(std::u16string_view), int icon) {
    if (!MayMakeCellTask(view)) return;
    std::u16string path;
    // Cancelling the Open dialog returns here, and the cell is not touched.
    if (!OpenFileDialog(view, files, LoadAppString(title), LoadAppString(filter), &path)) return;
    // The display text comes from the string table, and taskText wraps the chosen path.
    EnterCellText(view, MakeCellTaskText(LoadAppString(display), taskText(path), icon));
}

}  // namespace

void CellTaskCommand(View& view) {
    if (!MayMakeCellTask(view)) return;
    // RunDialog blocks until the dialog ends, and its result is not used.
    RunDialog(view, IDD_CELL_TASK, BookOf(view).hwndMain, CellTaskDialogProc);
}

void InsertPictureTask(View& view, FileState& files) {
    InsertFileTask(view, files, IDS_CHOOSE_PICTURE, IDS_PICTURE_FILTER, IDS_PICTURE_DISPLAY, ShowPictureTaskText,
                   kTaskIconPicture);
}

void InsertSoundTask(View& view, FileState& files) {
    InsertFileTask(view, files, IDS_CHOOSE_SOUND, IDS_SOUND_FILTER, IDS_SOUND_DISPLAY, PlaySoundTaskText,
                   kTaskIconSound);
}

void InsertHyperlinkCommand(View& view) {
    if (!MayMakeCellTask(view)) return;
    RunDialog(view, IDD_INSERT_HYPERLINK, BookOf(view).hwndMain, HyperlinkDialogProc);
}
