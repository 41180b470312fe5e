/*
 * Runs the two task dialogs over the workbook that the View handed to them belongs to. All state
 * between them lives in the workbook: its task array, and taskChoice, the index of the current
 * task or -1. The Workbook Task dialog shows taskChoice. Before anything shows another task, opens
 * Define Task or ends the dialog, ApplyTaskSettings writes the shown trigger and global flag back
 * into that task. WorkbookTaskCommand takes the menu's task items away around the dialog, compares
 * the global tasks before and after it, and runs the current task when the dialog ended with Run.
 */
#include "sheetapp/tasks/taskdialogs.h"

#include "engine/model/apperror.h"
#include "engine/formula/functable.h"
#include "engine/model/heap.h"
#include "engine/text/lexer.h"
#include "engine/model/reference.h"
#include "engine/edit/tasks.h"
#include "engine/model/workbook.h"
#include "engine/text/reftext.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/refresh.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/window/appdialog.h"
#include "sheetapp/tasks/celltaskdialogs.h"
#include "sheetapp/tasks/globaltasks.h"
#include "sheetapp/dialogs/insertfunction.h"
#include "sheetapp/grid/protection.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/dialogtext.h"
#include "sheetapp/window/help.h"
#include "sheetapp/tasks/taskmenu.h"
#include "sheetapp/window/bookwindow.h"

namespace {

// The trigger combo gets one string per kind in kind order, so a combo index is read and written
// as the triggerKind itself.
constexpr int kTriggerKindCount = 4;
// Application errors of the trigger edit.

// The workbook the dialog was opened over, while it has its tasks.
WorkbookDoc* Doc(HWND dialog) {
    // Null when there is no view, no workbook or no task array, so every caller has to check it
    // before touching tasks.
    View* view = DialogHanded<View>(dialog);
    return view && BookOf(*view).doc && BookOf(*view).doc->tasks ? BookOf(*view).doc.Get() : nullptr;
}

// The task the dialogs show, null when none is current.
TaskRec* CurrentTask(HWND dialog) {
    WorkbookDoc* doc = Doc(dialog);
    // A taskChoice of -1, or one past the end after a deletion, gives null.
    return doc && doc->tasks->InRange(doc->taskChoice) ? &(*doc->tasks)[doc->taskChoice] : nullptr;
}

void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }

// ---- Workbook Task -----------------------------------------------------------

void ShowTaskInDialog(HWND dialog, int32_t index, bool refill) {
    WorkbookDoc* doc = Doc(dialog);
    if (!doc) return;
    TaskArray& tasks = *doc->tasks;
    // An index outside the list shows no task and stores -1 as the choice.
    if (!tasks.InRange(index)) index = -1;
    HWND list = GetDlgItem(dialog, IDC_TASK_LIST);
    // The list is filled in array order, so a list index is a task index; without refill only the
    // selection and the controls below it change.
    if (refill) {
        SendMessageW(list, LB_RESETCONTENT, 0, 0);
        for (int32_t i = 0; i < tasks.size; ++i)
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(tasks[i].name ? tasks[i].name : u""));
    }
    doc->taskChoice = index;
    HWND edit = GetDlgItem(dialog, IDC_TASK_TRIGGER_TEXT);
    const bool any = index >= 0;
    // Trigger, global, Run, Edit and Delete act on the current task, so they are usable only while
    // one is shown.
    for (int id : {IDC_TASK_TRIGGER, IDC_TASK_GLOBAL, IDC_TASK_RUN, IDC_TASK_EDIT, IDC_TASK_DELETE})
        Enable(dialog, id, any);
    if (!any) {
        SetWindowTextW(edit, u"");
        // With no task the combo falls back to its first entry and the edit is emptied and
        // disabled.
        SendDlgItemMessageW(dialog, IDC_TASK_TRIGGER, CB_SETCURSEL, 0, 0);
        CheckDlgButton(dialog, IDC_TASK_GLOBAL, BST_UNCHECKED);
        EnableWindow(edit, FALSE);
        return;
    }
    const TaskRec& task = tasks[index];
    SendMessageW(list, LB_SETCURSEL, WPARAM(index), 0);
    SendDlgItemMessageW(dialog, IDC_TASK_TRIGGER, CB_SETCURSEL, WPARAM(task.triggerKind), 0);
    WCHAR range[kRefTextMax] = {};
    // A menu item without its own text proposes the task's name.
    if (task.triggerKind == kTriggerMenu) {
        SendMessageW(edit, EM_LIMITTEXT, kMenuTextMax, 0);
        SetWindowTextW(edit, task.menuText ? task.menuText : task.name ? task.name : u"");
    } else {
        SendMessageW(edit, EM_LIMITTEXT, kRefTextMax - 1, 0);
        // A col1 of -1 marks a task without a trigger range; the edit then stays empty.
        if (task.trigger.range.col1 != -1) SheetRangeToText(task.trigger, range, true);
        SetWindowTextW(edit, range);
    }
    // Kinds outside kTriggerMenu to kTriggerNewValue have no text to type, so the edit is disabled
    // for them.
    EnableWindow(edit, task.triggerKind >= kTriggerMenu && task.triggerKind <= kTriggerNewValue);
    CheckDlgButton(dialog, IDC_TASK_GLOBAL, task.global ? BST_CHECKED : BST_UNCHECKED);
}

// Reports the error over the dialog and leaves the user in the edit.
bool RefuseTrigger(HWND dialog, int32_t code) {
    // Returns false so that callers can refuse with a single return statement.
    SetAppError(code);
    ReportAppError(dialog);
    SetFocus(GetDlgItem(dialog, IDC_TASK_TRIGGER_TEXT));
    return false;
}

// Takes what the dialog shows into the current task, before anything shows
// another task or ends the dialog. False (reported) keeps the dialog where
// it is.
bool ApplyTaskSettings(HWND dialog) {
    WorkbookDoc* doc = Doc(dialog);
    TaskRec* task = CurrentTask(dialog);
    if (!doc || !task) return true;
    const uint32_t global = IsDlgButtonChecked(dialog, IDC_TASK_GLOBAL) == BST_CHECKED ? 1 : 0;
    if (global != task->global) {
        task->global = global;
        MarkWorkbookChanged(*doc);
    }
    const LRESULT kind = SendDlgItemMessageW(dialog, IDC_TASK_TRIGGER, CB_GETCURSEL, 0, 0);
    // CB_ERR (-1) means nothing is selected in the combo, and the kind is left as it is.
    if (kind >= 0 && uint32_t(kind) != task->triggerKind) {
        // A new kind starts without a range or menu text: shown again, a
        // menu item proposes the name.
        task->triggerKind = uint32_t(kind);
        task->trigger.range.col1 = -1;
        HeapFreeBlock(task->menuText);
        task->menuText = nullptr;
        MarkWorkbookChanged(*doc);
        // Returns without reading the edit, because its text still belongs to the old kind.
        return true;
    }
    switch (task->triggerKind) {
        case kTriggerMenu: {
            const std::u16string text = DialogItemText(dialog, IDC_TASK_TRIGGER_TEXT, kMenuTextMax);
            if (text.empty()) return RefuseTrigger(dialog, kErrMenuTextExpected);
            // Unchanged text leaves the workbook unmarked.
            if (task->menuText && text == task->menuText) return true;
            // The copy is made before the old text is freed, so a failed allocation keeps the old
            // text.
            WCHAR* copy = StrDup(text.c_str());
            if (!copy) return RefuseTrigger(dialog, kErrOutOfMemory);
            HeapFreeBlock(task->menuText);
            task->menuText = copy;
            MarkWorkbookChanged(*doc);
            return true;
        }
        case kTriggerTap:
        case kTriggerNewValue: {
            // As long as the longest range the dialog itself shows, so that
            // showing a range and closing never cuts it.
            const std::u16string text = DialogItemText(dialog, IDC_TASK_TRIGGER_TEXT, kRefTextMax - 1);
            SheetRange range;
            // An empty or unparsable range is refused and the task keeps its previous trigger.
            if (text.empty() || !ParseRefText(text.c_str(), range)) return RefuseTrigger(dialog, kErrReferenceExpected);
            task->trigger.reserved = range.reserved;
            task->trigger.firstSheet = range.firstSheet;
            task->trigger.lastSheet = range.lastSheet;
            task->trigger.range = range.range;
            MarkWorkbookChanged(*doc);
            return true;
        }
        default: return true;
    }
}

// Declared ahead because EditTask, above its definition, passes it to RunDialog.
BOOL DefineTaskDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM l);

// Edit, and New after making no task current: the Define Task dialog, then
// the list as it stands.
void EditTask(HWND dialog) {
    View* view = DialogHanded<View>(dialog);
    if (!view || !Doc(dialog)) return;
    RunDialog(*view, IDD_DEFINE_TASK, dialog, DefineTaskDialogProc);
    // Define Task may have added a task and made it current, so the list is rebuilt and that task
    // shown.
    if (WorkbookDoc* doc = Doc(dialog)) ShowTaskInDialog(dialog, doc->taskChoice, true);
}

void DeleteTask(HWND dialog) {
    WorkbookDoc* doc = Doc(dialog);
    if (!doc) return;
    const LRESULT item = SendDlgItemMessageW(dialog, IDC_TASK_LIST, LB_GETCURSEL, 0, 0);
    // LB_ERR (-1) fails InRange, so Delete with no selection does nothing.
    if (!doc->tasks->InRange(int32_t(item))) return;
    FreeTaskRec((*doc->tasks)[int32_t(item)], true);
    ArrayRemoveAt(*doc->tasks, int32_t(item));
    // Task 0 is shown next; when the last task went, index 0 is out of range and the dialog shows
    // no task.
    ShowTaskInDialog(dialog, 0, true);
    MarkWorkbookChanged(*doc);
}

void InitWorkbookTaskDialog(HWND dialog) {
    HWND trigger = GetDlgItem(dialog, IDC_TASK_TRIGGER);
    for (int kind = 0; kind < kTriggerKindCount; ++kind)
        SendMessageW(trigger, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(LoadAppString(UINT(IDS_TRIGGER_FIRST + kind)).c_str()));
    WorkbookDoc* doc = Doc(dialog);
    if (!doc) return;
    // With tasks but none current, the first one is shown.
    if (doc->taskChoice == -1 && doc->tasks->size > 0) doc->taskChoice = 0;
    ShowTaskInDialog(dialog, doc->taskChoice, true);
    SetFocus(GetDlgItem(dialog, IDC_TASK_LIST));
}

BOOL WorkbookTaskDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    DialogHanded<View>(dialog, msg, l);  // kept for Doc(dialog)
    switch (msg) {
        // FALSE because InitWorkbookTaskDialog has already put the focus on the list.
        case WM_INITDIALOG: InitWorkbookTaskDialog(dialog); return FALSE;
        case WM_HELP: ShowHelp(u"task"); return TRUE;
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDC_TASK_LIST:
                case IDC_TASK_TRIGGER: {
                    const bool list = LOWORD(w) == IDC_TASK_LIST;
                    // Only selection changes act; other notifications such as focus or edit
                    // changes are ignored.
                    if (HIWORD(w) != (list ? LBN_SELCHANGE : CBN_SELCHANGE)) return TRUE;
                    // The previous task keeps what the dialog showed for it. For a changed trigger
                    // combo the same item is shown again: changing to a menu trigger clears
                    // menuText, so the edit shows the task's name.
                    ApplyTaskSettings(dialog);
                    const LRESULT item = SendDlgItemMessageW(dialog, IDC_TASK_LIST, LB_GETCURSEL, 0, 0);
                    if (item >= 0) ShowTaskInDialog(dialog, int32_t(item), false);
                    return TRUE;
                }
                case IDCANCEL:
                case IDC_TASK_RUN:
                    // Cancel applies the settings too, so changes stand either way; only Run ends
                    // with 1, which WorkbookTaskCommand takes as the request to run.
                    if (ApplyTaskSettings(dialog)) EndDialog(dialog, LOWORD(w) == IDC_TASK_RUN ? 1 : 0);
                    return TRUE;
                case IDC_TASK_DELETE:
                    if (ApplyTaskSettings(dialog)) DeleteTask(dialog);
                    return TRUE;
                case IDC_TASK_NEW:
                    if (!ApplyTaskSettings(dialog)) return TRUE;
                    // A choice of -1 makes Define Task's OK add a new task rather than replace the
                    // current one.
                    if (WorkbookDoc* doc = Doc(dialog)) doc->taskChoice = -1;
                    EditTask(dialog);
                    return TRUE;
                case IDC_TASK_EDIT:
                    if (ApplyTaskSettings(dialog)) EditTask(dialog);
                    return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

// ---- Define Task -------------------------------------------------------------

// OK: stores the name and the text (a new task for New), then checks the
// text. A text that does not compile is kept, reported, and the caret goes
// to the error.
void StoreDefinedTask(HWND dialog) {
    WorkbookDoc* doc = Doc(dialog);
    if (!doc) return;
    HWND textEdit = GetDlgItem(dialog, IDC_TASK_TEXT);
    const std::u16string name = DialogItemText(dialog, IDC_TASK_NAME, kTaskNameMax);
    // The edit's own length is the limit, so the whole task text is read.
    const std::u16string text = DialogItemText(dialog, IDC_TASK_TEXT, GetWindowTextLengthW(textEdit));
    // An empty name or text stores nothing and keeps Define Task open.
    if (name.empty() || text.empty()) return;
    if (TaskRec* task = CurrentTask(dialog)) {
        // Both copies are made before FreeTaskRec, so running out of memory leaves the task as it
        // was.
        WCHAR* nameCopy = StrDup(name.c_str());
        WCHAR* textCopy = StrDup(text.c_str());
        if (!nameCopy || !textCopy) {
            HeapFreeBlock(nameCopy);
            HeapFreeBlock(textCopy);
            SetAppError(kErrOutOfMemory);
            ReportAppError(dialog);
            return;
        }
        FreeTaskRec(*task, false);
        task->name = nameCopy;
        task->text = textCopy;
    } else {
        // A negative index means AddTask failed, and its error is reported.
        const int32_t index = AddTask(*doc->tasks, name.c_str(), text.c_str());
        if (index < 0) {
            ReportAppError(dialog);
            return;
        }
        // The new task becomes current, so Workbook Task shows and selects it afterwards.
        doc->taskChoice = index;
    }
    MarkWorkbookChanged(*doc);
    // The text is stored even when it does not compile; only a compiling text ends the dialog.
    if (TaskTextCompiles(dialog, textEdit, text)) EndDialog(dialog, 1);
}

void InitDefineTaskDialog(HWND dialog) {
    SendDlgItemMessageW(dialog, IDC_TASK_NAME, EM_LIMITTEXT, kTaskNameMax, 0);
    const TaskRec* task = CurrentTask(dialog);
    // Null means New, which proposes kNewTaskName.
    SetDlgItemTextW(dialog, IDC_TASK_NAME, task ? (task->name ? task->name : u"") : kNewTaskName);
    SetDlgItemTextW(dialog, IDC_TASK_TEXT, task && task->text ? task->text : u"");
    SetFocus(GetDlgItem(dialog, IDC_TASK_NAME));
}

BOOL DefineTaskDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM l) {
    View* view = DialogHanded<View>(dialog, msg, l);
    switch (msg) {
        case WM_INITDIALOG: InitDefineTaskDialog(dialog); return FALSE;
        case WM_HELP: ShowHelp(u"define_task"); return TRUE;
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDOK: StoreDefinedTask(dialog); return TRUE;
                case IDCANCEL: EndDialog(dialog, 0); return TRUE;
                default:
                    // Buttons that InsertTaskPiece does not know return FALSE, for default
                    // handling.
                    if (view) return InsertTaskPiece(*view, dialog, GetDlgItem(dialog, IDC_TASK_TEXT), LOWORD(w));
                    return FALSE;
            }
        default: return FALSE;
    }
}

}  // namespace

bool TaskTextCompiles(HWND dialog, HWND edit, const std::u16string& text) {
    const int32_t at = CheckTaskSyntax(text.c_str());
    // Compiles only with no error position and no pending application error.
    if (at == -1 && !AppErrorPending()) return true;
    ReportAppError(dialog);
    SetFocus(edit);
    // An error without a position puts the caret at the start.
    const WPARAM caret = WPARAM(at < 0 ? 0 : at);
    SendMessageW(edit, EM_SETSEL, caret, LPARAM(caret));
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    return false;
}

bool InsertTaskPiece(View& view, HWND dialog, HWND edit, int button) {
    std::u16string text;
    size_t back = 0;
    switch (button) {
        case IDC_TASK_FUNCTION: {
            int32_t id = -1;
            // A cancelled function choice still counts as handled, with nothing inserted.
            if (InsertFunctionDialog(dialog, &id) != 1) return true;
            const FunctionEntry* entry = FunctionEntryAt(id);
            if (!entry || !entry->name) return true;
            text = std::u16string(entry->name) + u"()";
            // For a function that takes arguments the caret goes between the parentheses: "abc()"
            // is 5 units, back 1, so the caret lands at start+4.
            back = entry->maxArgs > 0 ? 1 : 0;
            break;
        }
        case IDC_TASK_IF:
            text = u"if else end";
            // "if else end" is 11 units, back 8, so the caret lands at start+3, after "if " and
            // before "else".
            back = 8;
            break;
        case IDC_TASK_WHILE:
            text = u"while end";
            // "while end" is 9 units, back 3, so the caret lands at start+6, before "end".
            back = 3;
            break;
        case IDC_TASK_OPEN_PAREN: text = u"("; break;
        case IDC_TASK_CLOSE_PAREN: text = u")"; break;
        default: return false;
    }
    DWORD start = 0;
    // The inserted text replaces the selection starting at `start`, so the caret position is
    // counted from there.
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    const WPARAM caret = WPARAM(start + text.size() - back);
    SendMessageW(edit, EM_SETSEL, caret, LPARAM(caret));
    SetFocus(edit);
    return true;
}

void WorkbookTaskCommand(View& view) {
    BookWindow& book = BookOf(view);
    // Does nothing while the workbook is protected or has no task array.
    if (!book.doc || !book.doc->tasks || IsProtected(book)) return;
    RemoveTaskMenu(book);
    // Snapshot of the global blocks, compared after the dialog to write only what changed.
    const std::vector<std::u16string> globalBefore = GlobalTaskBlocks(*book.doc);
    const int result = RunDialog(view, IDD_WORKBOOK_TASK, book.hwndMain, WorkbookTaskDialogProc);
    InsertTaskMenu(book);
    if (book.doc) SaveGlobalTaskChanges(globalBefore, GlobalTaskBlocks(*book.doc));
    // Only Run (result 1) with a current task goes on.
    if (result != 1 || !book.doc->tasks->InRange(book.doc->taskChoice)) return;
    // The view is redrawn before the task runs, so changes made in the dialogs show first.
    InvalidateViewNow(view, kRedrawAll);
    ExecTask((*book.doc->tasks)[book.doc->taskChoice]);
}
