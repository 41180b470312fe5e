// Task functions that ask the user: message boxes, the InputBox and the two
// list dialogs, the Open dialog and Find. Each repaints what the task changed
// first: a running task holds repaints back, and the dialog comes up over the
// grid. The task waits in the dialog's message loop meanwhile.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/text/cellinput.h"
#include "engine/formula/functions/args.h"
#include "engine/model/workbook.h"
#include "engine/text/valuetext.h"
#include "platform/base/text.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/window/filestate.h"
#include "sheetapp/files/files.h"
#include "sheetapp/dialogs/find.h"
#include "sheetapp/dialogs/listpick.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/dialogtext.h"
#include "sheetapp/window/help.h"
#include "sheetapp/window/programname.h"
#include "sheetapp/tasks/taskfunctions_dialogs.h"
#include "sheetapp/tasks/taskfunctions_shared.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/view_screen.h"

namespace {

// The InputBox keeps at most this many characters of what was typed.
constexpr int kInputTextMax = 99;

// What the InputBox works with: its caption and what the user typed.
struct TaskDialog {
    std::u16string caption;
    WCHAR input[kInputTextMax + 1] = {};
};
TaskDialog g_dialog;

BOOL InputBoxProc(HWND dialog, UINT msg, WPARAM w, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            SetDialogTitle(dialog, 0, g_dialog.caption.c_str());
            SendDlgItemMessageW(dialog, IDC_TASK_INPUT_TEXT, EM_LIMITTEXT, kInputTextMax, 0);
            SetFocus(GetDlgItem(dialog, IDC_TASK_INPUT_TEXT));
            return FALSE;
        case WM_HELP: ShowHelp(u"fn_tasks"); return TRUE;
        case WM_COMMAND:
            if (LOWORD(w) == IDOK) {
                GetDlgItemTextW(dialog, IDC_TASK_INPUT_TEXT, g_dialog.input, kInputTextMax + 1);
                EndDialog(dialog, 1);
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

// Runs the list dialog over the entries; the entry chosen, -1 when the
// dialog was cancelled or none was chosen.
int RunListDialog(View& view, std::u16string caption, const std::vector<std::u16string>& entries, bool needsChoice) {
    return PickFromList(BookOf(view),
                        ListPick{IDD_TASK_LIST, IDC_TASK_LIST, u"fn_tasks", std::move(caption), needsChoice}, entries);
}

// A message box over the main window with the text, captioned "Lumo".
int ShowTaskMessage(View& view, UINT type) {
    PoppedText text;
    if (!EvalFlushError()) return -1;
    BringViewUpToDate(view);
    return MessageBoxW(BookOf(view).hwndMain, text.CStr(), kProgramTitle, type);
}

}  // namespace

void TaskMsgBox(View& view) {
    if (ShowTaskMessage(view, MB_OK | MB_ICONINFORMATION) < 0) return;
    PushEmpty();
}

void TaskYesNoBox(View& view) {
    const int answer = ShowTaskMessage(view, MB_YESNO | MB_ICONQUESTION);
    if (answer < 0) return;
    EvalPushBool(answer == IDYES);
}

void TaskInputBox(View& view) {
    BookWindow& book = BookOf(view);
    PoppedText prompt;
    if (!EvalFlushError()) return;
    BringViewUpToDate(view);
    g_dialog = TaskDialog{};
    g_dialog.caption = prompt.View();
    const INT_PTR result =
        DialogBoxParamW(book.hInstance, MAKEINTRESOURCEW(IDD_TASK_INPUT), book.hwndMain, InputBoxProc, 0);
    const std::u16string typed = result == 1 ? g_dialog.input : u"";
    g_dialog = TaskDialog{};
    if (result == 1) EvalPushText(typed);
    else PushEmpty();
}

void TaskListBox(View& view) {
    SheetRange ref;
    EvalPopRef3D(ref);
    PoppedText title;
    if (!EvalFlushError()) return;
    const Worksheet* sheet = ReferenceSheet(view, ref);
    if (!sheet) return;
    BringViewUpToDate(view);
    // The display texts of the range's cells, column by column, down to the
    // sheet's last row holding a value; empty ones are left out, so the
    // result counts entries, not rows.
    const CellRange r = NormalizedRange(ref.range);
    const int lastRow = std::min<int>(r.row2, SheetLastValueRow(*sheet, -1));
    std::vector<std::u16string> entries;
    for (int column = r.col1; column <= r.col2; ++column) {
        for (int row = r.row1; row <= lastRow; ++row) {
            WCHAR text[kCellTextMax] = {};
            SheetCellText(*sheet, column, row, text);
            if (text[0]) entries.emplace_back(text);
        }
    }
    const int chosen = RunListDialog(view, std::u16string(title.View()), entries, false);
    EvalPushNumber(chosen >= 0 ? chosen + 1 : -1);
}

void TaskListBox2(View& view) {
    // The items lie on the stack last first: each goes before the ones
    // already taken, so the list shows them in argument order.
    std::vector<std::u16string> items;
    for (int i = EvalArgCount() - 1; i >= 1; --i) {
        PoppedText item;
        if (!item.View().empty()) items.insert(items.begin(), std::u16string(item.View()));
    }
    PoppedText title;
    if (!EvalFlushError()) return;
    BringViewUpToDate(view);
    const int chosen = RunListDialog(view, std::u16string(title.View()), items, true);
    if (chosen < 0) {
        PushEmpty();
        return;
    }
    // The entry is read as typed input (a trailing "%" is read, not
    // applied): a number, truth value, date or time is pushed as that value,
    // anything else as text.
    const std::u16string& entry = items[size_t(chosen)];
    CellValue value;
    ParseCellInput(value, entry.c_str(), TheEvalState().current, nullptr, true);
    if (value.IsEmpty()) EvalPushText(entry);
    else EvalPushValue(value);
}

void TaskFileBox(View& view, FileState& files) {
    std::u16string filter;
    if (EvalArgCount() >= 2) {
        PoppedText given;
        filter = given.View();
    }
    PoppedText title;
    if (!EvalFlushError()) return;
    if (EvalArgCount() < 2) filter = LoadAppString(IDS_FILE_BOX_FILTER);
    BringViewUpToDate(view);
    std::u16string path;
    if (OpenFileDialog(view, files, std::u16string(title.View()), filter, &path)) EvalPushText(path);
    else PushEmpty();
}

void TaskFindDialog(View& view) {
    ViewScreen& screen = ScreenOf(view);
    // The table lets a call give one argument; Find reads none.
    EvalDrop(EvalArgCount());
    BringViewUpToDate(view);
    // Matches are shown as the dialog finds them: the task's held-back
    // repaints are let through while it is up.
    const int32_t held = screen.updateBatch;
    screen.updateBatch = 0;
    FindCommand(view);
    screen.updateBatch = held;
    PushEmpty();
}
