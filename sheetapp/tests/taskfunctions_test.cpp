// The task language's functions that act on the program, run as tasks of the
// workbook: their results (written into cells with Set), what they change,
// the dialogs they show, and the question before a workbook's own task
// starts a program or opens an address.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/edit/tasks.h"
#include "engine/model/workbook.h"
#include "engine/model/fileutil.h"
#include "fileio/workbook_file.h"
#include "lumo_fixture.h"
#include "platform/base/text.h"
#include "platform/kernel/process.h"
#include "platform/kernel/registry.h"
#include "sheetapp/tests/reference_picture.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "platform/user/sound.h"
#include "sheetapp/files/files.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/settings.h"
#include "sheetapp/tasks/taskfunctions.h"
#include "sheetapp/tasks/taskfunctions_launch.h"
#include "engine/model/session.h"

namespace {

// Fixture for the task-function tests: runs task text through the workbook's task list, reads back
// the values that tasks wrote with Set, and filters the harness's recorded calls (message boxes,
// file dialogs, sounds, launches) by kind.
class TaskFunctionTest : public LumoTest {
protected:
    // Runs text as a task of the workbook, as the Tasks menu would; a task
    // that came with a file runs as one the user let run. Steps given to the
    // harness before act on the dialogs the task shows.
    void RunTask(const std::u16string& text, TaskOrigin origin = kTaskFromUser) {
        TaskArray& tasks = *app->doc->tasks;
        // The name is "T" plus the current task count, so each run adds a new task instead of
        // reusing one. For example, with three tasks already defined the new one is T3.
        const std::u16string name = u"T" + Utf8ToUtf16(std::to_string(tasks.size));
        const int32_t index = AddTask(tasks, name.c_str(), text.c_str());
        ASSERT_GE(index, 0);
        // Origin decides whether a task counts as the workbook's own (kTaskFromFile) or the
        // user's. Only file tasks meet the launch question tested below.
        tasks[index].origin = origin;
        // Grants the consent to run the file's tasks, so a file-origin task starts at once. The
        // separate launch consent (fileTaskLaunchConsent) is still asked for, as TaskLaunchTest
        // shows.
        app->doc->fileTaskConsent = WorkbookDoc::FileTaskConsent::Granted;
        ExecTaskByIndex(tasks, index);
        // A pending app error after the run means the text failed to compile. It is cleared on the
        // next line so one bad task does not fail every later run.
        EXPECT_EQ(AppErrorPending(), 0) << "the task did not compile: " << Utf16ToUtf8(text);
        ClearAppError();
        // Dialogs shown by the task are driven by the WhenIdle steps queued before the call.
        // Pumping until idle runs them in queue order.
        harness.PumpUntilIdle();
        // Zero steps left proves every queued step found its dialog. A step left over means the
        // task showed fewer dialogs than the test expected.
        EXPECT_EQ(harness.IdleStepsLeft(), 0u) << Utf16ToUtf8(text);
    }
    // Adds a named task without running it.
    void Define(const char16_t* name, const char16_t* text) { ASSERT_GE(AddTask(*app->doc->tasks, name, text), 0); }

    // Reads an empty or missing cell as kValueEmpty, so tests can check that a cell was never
    // written.
    int Type(int column, int row) {
        const CellValue* v = Value(column, row);
        return v ? v->Type() : kValueEmpty;
    }
    // -12345 marks "not a number", so a missing or non-numeric cell fails any numeric expectation
    // instead of passing as zero.
    double Number(int column, int row) {
        const CellValue* v = Value(column, row);
        return v && v->Type() == kValueNumber ? v->Number() : -12345;
    }
    // True only for a boolean cell with a nonzero payload. An empty cell or a number reads as
    // false, which is why tests also check Type where it matters.
    bool Bool(int column, int row) {
        const CellValue* v = Value(column, row);
        return v && v->Type() == kValueBool && v->PayloadU32() != 0;
    }
    // Returns 0 for anything that is not an error value, so EXPECT_EQ against an error code fails
    // on plain values.
    uint32_t Error(int column, int row) {
        const CellValue* v = Value(column, row);
        return v && v->Type() == kValueError ? v->ErrorCode() : 0;
    }
    bool IsBold(const Worksheet& sheet, int column, int row) {
        // Follows the cell's effective style to its font. Weight 700 is the standard bold weight.
        return DocumentFont(StyleFont(DocumentStyle(SheetCellStyle(sheet, column, row)))).weight == 700;
    }
    // Keeps the harness's call order, so index 0 is the first call of that kind.
    std::vector<user::testhooks::Call> CallsOf(const std::string& kind) {
        std::vector<user::testhooks::Call> out;
        for (const auto& call : harness.Calls())
            if (call.kind == kind) out.push_back(call);
        return out;
    }
    // The modal dialog up now.
    static HWND Dialog() { return GetActiveWindow(); }
};

TEST_F(TaskFunctionTest, ZoomClampsToTenAndThreeHundredAndOnlyReadsWithoutArgument) {
    // Each Zoom argument is paired with the zoom expected afterwards: 5 rises to 10, 500 falls to
    // 300, and values inside the range stay as given.
    struct Case {
        const char16_t* task;
        int32_t zoom;
    } cases[] = {{u"Zoom(5)", 10}, {u"Zoom(11)", 11}, {u"Zoom(500)", 300}, {u"Zoom(300)", 300}, {u"Zoom(150)", 150}};
    for (const Case& c : cases) {
        RunTask(c.task);
        EXPECT_EQ(Sheet().zoom, c.zoom) << Utf16ToUtf8(c.task);
        // A zoom set by a task must reach every sheet of the workbook, not only the active one.
        for (int32_t i = 0; i < app->doc->sheets.size; ++i) EXPECT_EQ(app->doc->sheets[i]->zoom, c.zoom);
    }
    // A zoom change counts as a change to the workbook.
    EXPECT_EQ(app->doc->modified, 1u);
    app->doc->modified = 0;
    // Zoom without an argument only reads, so the zoom stays at the 150 left by the last case.
    RunTask(u"x = Zoom() Set(A1, x)");
    EXPECT_EQ(Number(0, 0), 150);
    EXPECT_EQ(Sheet().zoom, 150);
    // With an argument, Zoom returns the value it replaces.
    RunTask(u"Set(A2, Zoom(100))");
    EXPECT_EQ(Number(0, 1), 150);  // the zoom before
}

TEST_F(TaskFunctionTest, CellRefAndRangeRefCheckEveryCoordinate) {
    // Coordinates are zero-based here; B3 gets different text on the first and second sheets so
    // the sheet argument of CellRef can be told apart.
    Enter(1, 2, u"on one");  // B3
    app->doc->activeSheet = app->doc->sheets[1];
    Enter(1, 2, u"on two");
    app->doc->activeSheet = app->doc->sheets[0];
    // CellRef and RangeRef take one-based columns, rows and an optional sheet. Column 257, row 0,
    // sheet 4 (the workbook has three) and row 16385 are each out of range and must give a value
    // error.
    RunTask(
        u"Set(A1, CellRef(2, 3)) Set(A2, CellRef(2, 3, 2)) Set(A3, CellRef(257, 1)) Set(A4, CellRef(1, 0)) "
        u"Set(A5, CellRef(1, 1, 4)) Set(A6, RangeRef(1, 1, 2, 16385)) Set(A7, RangeRef(2, 3, 2, 3, 2))");
    // Set with a reference copies the referenced cell's value, here B3 of the first sheet.
    EXPECT_EQ(CellText(0, 0), u"on one");
    EXPECT_EQ(CellText(0, 1), u"on two");
    for (int row = 2; row <= 5; ++row) EXPECT_EQ(Error(0, row), kValueErrValue) << row;
    EXPECT_EQ(CellText(0, 6), u"on two");
    // Without a sheet the reference follows the task to the sheet it made active.
    RunTask(u"ActiveSheet(2) Set(CellRef(3, 1), 7)");
    EXPECT_EQ(Number(2, 0), 7);
    EXPECT_EQ(Type(2, 0), kValueNumber);
    app->doc->activeSheet = app->doc->sheets[0];
    // Back on the first sheet C1 is empty, proving the 7 went only to sheet two.
    EXPECT_EQ(Type(2, 0), kValueEmpty);
}

TEST_F(TaskFunctionTest, SetKeepsACellTaskAndTakesTheEffectiveStyleOfAPlainCell) {
    // Cell text after the first "#" holds an icon and a task. Set must replace only the shown
    // value and keep that suffix.
    Enter(0, 0, u"Go#Icon:6#Task:Sel(B5)");
    Enter(0, 1, u"Run#Task:MsgBox(\"hi\")");
    // Bolding whole row 4 styles the row, not its cells. Set on B4 must then give the cell a style
    // of its own that keeps the bold.
    Select(0, 3, kLastColumn, 3);  // row 4 bold, its cells without a style of their own
    Run(ID_TOOL_BOLD);
    RunTask(u"Set(A1, 5) Set(A2, 2.5) Set(B4, 5) Set(C4, B4)");
    EXPECT_EQ(CellText(0, 0), u"5#Icon:6#Task:Sel(B5)");
    EXPECT_EQ(CellText(0, 1), u"2.5#Task:MsgBox(\"hi\")");
    EXPECT_EQ(Number(1, 3), 5);
    EXPECT_TRUE(IsBold(Sheet(), 1, 3));
    // A style index of 0 or more means the cell now carries its own style.
    EXPECT_GE(SheetGetCell(Sheet(), 1, 3)->style, 0);
    // Set(C4, B4) copies B4's value, 5, not a reference to it.
    EXPECT_EQ(Number(2, 3), 5);
}

TEST_F(TaskFunctionTest, SetOnSeveralCellsGivesError23AndChangesNothing) {
    Enter(0, 0, u"1");
    app->doc->modified = 0;
    // Set on the two-cell range A1:A2 yields a reference error and writes nothing. Set's own
    // result is empty, so writing it into C2 leaves C2 empty.
    RunTask(u"x = Set(A1:A2, 5) Set(C1, x) Set(C2, Set(A1, 2))");
    EXPECT_EQ(Error(2, 0), kValueErrRef);
    // 2 comes from the second Set. The range Set left A1 at its old 1, and A2 at empty.
    EXPECT_EQ(Number(0, 0), 2);  // only by the second Set
    EXPECT_EQ(Type(0, 1), kValueEmpty);
    EXPECT_EQ(Type(2, 1), kValueEmpty);  // Set's own result
}

TEST_F(TaskFunctionTest, SortWithOneArgumentSortsTheFirstRowWithTheRest) {
    const char16_t* column[] = {u"zeta", u"gamma", u"alpha", u"beta"};
    for (int row = 0; row < 4; ++row) Enter(0, row, column[row]);
    Select(0, 0, 0, 3);
    // The run with a header row leaves "zeta" on top and sorts the other three rows: alpha, beta,
    // gamma. The header choice is stored in the session's sort settings.
    RunTask(u"Sort(1, true, 0, true, 0, true, false)");
    EXPECT_EQ(CellText(0, 0), u"zeta");
    EXPECT_EQ(CellText(0, 1), u"alpha");
    EXPECT_EQ(CellText(0, 3), u"gamma");
    EXPECT_EQ(CurrentSession().settings.sort.headerRow, 1u);
    // With a single argument, Sort treats no row as a header, sorts all four rows, and resets the
    // stored header setting to 0.
    RunTask(u"Sort(1)");
    EXPECT_EQ(CellText(0, 0), u"alpha");
    EXPECT_EQ(CellText(0, 3), u"zeta");
    EXPECT_EQ(CurrentSession().settings.sort.headerRow, 0u);
    // A second argument of false sorts descending, bringing "zeta" back to the top.
    RunTask(u"Sort(1, false)");
    EXPECT_EQ(CellText(0, 0), u"zeta");
}

TEST_F(TaskFunctionTest, SortRefusesAKeyOutsideTheSelection) {
    Enter(0, 0, u"b");
    Enter(0, 1, u"a");
    Enter(1, 0, u"1");
    Enter(1, 1, u"2");
    // The selection is A1:A2, column A only.
    Select(0, 0, 0, 1);
    // Key 2 (column B) lies outside the selection, key 0 is no column, and a second key of 3 is
    // outside as well. Each gives a value error and nothing is sorted.
    RunTask(u"Set(D1, Sort(2)) Set(D2, Sort(0)) Set(D3, Sort(1, true, 3))");
    for (int row = 0; row < 3; ++row) EXPECT_EQ(Error(3, row), kValueErrValue) << row;
    EXPECT_EQ(CellText(0, 0), u"b");
}

TEST_F(TaskFunctionTest, LastRowAndLastColCountFromOne) {
    RunTask(u"Set(C1, LastRow())");
    // An empty sheet has no last row, so the result is 0.
    EXPECT_EQ(Number(2, 0), 0);  // the sheet was empty
    Enter(1, 6, u"x");           // B7
    Enter(3, 2, u"y");           // D3
    // With B7 and D3 filled: LastRow() is 7; LastRow(4), column D, is 3; LastRow(5), column E, is
    // 0; LastCol(7), row 7, is 2. Column 257, column 0 and row 16385 are out of range.
    RunTask(
        u"Set(A1, LastRow()) Set(A2, LastRow(4)) Set(A3, LastRow(5)) Set(A4, LastCol(7)) Set(A5, LastRow(257)) "
        u"Set(A6, LastRow(0)) Set(A7, LastCol(16385))");
    EXPECT_EQ(Number(0, 0), 7);
    EXPECT_EQ(Number(0, 1), 3);
    EXPECT_EQ(Number(0, 2), 0);
    EXPECT_EQ(Number(0, 3), 2);
    for (int row = 4; row <= 6; ++row) EXPECT_EQ(Error(0, row), kValueErrValue) << row;
    RunTask(u"Set(E1, LastCol())");
    // LastCol is read before Set writes E1, so the widest filled column is still D, giving 4.
    EXPECT_EQ(Number(4, 0), 4);  // D; the results written before are in A
}

TEST_F(TaskFunctionTest, ListBoxListsTheNonEmptyCellsAndCountsEntries) {
    // Fills A1, A3, A4 and A5 and leaves A2 empty.
    for (int row : {0, 2, 3, 4}) Enter(0, row, u"item " + Utf8ToUtf16(std::to_string(row + 1)));
    int listed = -1;
    std::u16string caption;
    // The first queued step answers the first ListBox, picking the second listed entry. The next
    // step cancels the second ListBox.
    harness.WhenIdle([&] {
        HWND list = GetDlgItem(Dialog(), IDC_TASK_LIST);
        listed = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
        WCHAR text[40] = {};
        GetWindowTextW(Dialog(), text, 40);
        caption = text;
        SendMessageW(list, LB_SETCURSEL, 1, 0);  // "item 3", from A3
        Click(Dialog(), IDOK);
    });
    harness.WhenIdle([&] { Click(Dialog(), IDCANCEL); });
    RunTask(u"Set(B1, ListBox(\"Pick one\", A1:A5)) Set(B2, ListBox(\"Again\", A1:A5))");
    EXPECT_EQ(listed, 4);
    EXPECT_EQ(caption, u"Pick one");
    // Picking the second of the four listed entries gives 2; cancelling gives -1.
    EXPECT_EQ(Number(1, 0), 2);
    EXPECT_EQ(Number(1, 1), -1);
}

TEST_F(TaskFunctionTest, ListBox2GivesTheChosenItemAsAValueOrText) {
    std::vector<std::u16string> items;
    // Queues one step per dialog. The step records the listed items, selects the given index, and
    // a negative index means cancel.
    auto choose = [&](int item) {
        // item is captured by value because the step runs after choose has returned. items is
        // shared and is overwritten by each dialog.
        harness.WhenIdle([&, item] {
            HWND list = GetDlgItem(Dialog(), IDC_TASK_LIST);
            items.clear();
            for (int i = 0; i < int(SendMessageW(list, LB_GETCOUNT, 0, 0)); ++i) {
                WCHAR text[40] = {};
                SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
                items.emplace_back(text);
            }
            SendMessageW(list, LB_SETCURSEL, WPARAM(item), 0);
            Click(Dialog(), item < 0 ? IDCANCEL : IDOK);
        });
    };
    choose(0);
    choose(1);
    choose(-1);
    // The empty item "" is left out of the list, so every dialog shows "1" and "x". A chosen
    // number comes back as a number, chosen text as text, and a cancel leaves the cell empty.
    RunTask(
        u"Set(A1, ListBox2(\"Choose\", 1, \"\", \"x\")) Set(A2, ListBox2(\"Choose\", 1, \"x\")) "
        u"Set(A3, ListBox2(\"Choose\", 1, \"x\"))");
    EXPECT_EQ(items, (std::vector<std::u16string>{u"1", u"x"}));
    EXPECT_EQ(Number(0, 0), 1);
    EXPECT_EQ(CellText(0, 1), u"x");
    EXPECT_EQ(Type(0, 2), kValueEmpty);
}

TEST_F(TaskFunctionTest, ListBox2StaysOpenOnOkWithoutAChoice) {
    bool stillOpen = false;
    harness.WhenIdle([&] {
        // Clears the selection, so OK is pressed with nothing chosen.
        SendMessageW(GetDlgItem(Dialog(), IDC_TASK_LIST), LB_SETCURSEL, WPARAM(-1), 0);
        Click(Dialog(), IDOK);
    });
    harness.WhenIdle([&] {
        // The list control still exists on the second step only if the dialog stayed open after
        // the first OK.
        stillOpen = GetDlgItem(Dialog(), IDC_TASK_LIST) != nullptr;
        SendMessageW(GetDlgItem(Dialog(), IDC_TASK_LIST), LB_SETCURSEL, 0, 0);
        Click(Dialog(), IDOK);
    });
    RunTask(u"Set(A1, ListBox2(\"Choose\", \"50%\"))");
    EXPECT_TRUE(stillOpen);
    // "50%" comes back as 50, not 0.5.
    EXPECT_EQ(Number(0, 0), 50);  // the "%" is read, not applied
}

TEST_F(TaskFunctionTest, InputBoxGivesWhatWasTypedOrEmpty) {
    harness.WhenIdle([&] {
        // Types 120 characters, of which the result keeps 99.
        SetDlgItemTextW(Dialog(), IDC_TASK_INPUT_TEXT, std::u16string(120, u'a').c_str());
        Click(Dialog(), IDOK);
    });
    harness.WhenIdle([&] { Click(Dialog(), IDCANCEL); });
    RunTask(u"Set(A1, InputBox(\"Your name?\")) Set(A2, InputBox(\"Again?\"))");
    EXPECT_EQ(CellText(0, 0), std::u16string(99, u'a'));
    // Cancel gives an empty result, not empty text.
    EXPECT_EQ(Type(0, 1), kValueEmpty);
}

TEST_F(TaskFunctionTest, FindDialogFindsWithRepaintsLetThroughAndDropsItsArgument) {
    Enter(2, 4, u"needle");  // C5
    int batch = -1;
    harness.WhenIdle([&] {
        // Records the repaint batch while the dialog is up: 0 means repaints are not being held
        // back during the find.
        batch = app->updateBatch;
        SetDlgItemTextW(Dialog(), IDC_FIND_TEXT, u"needle");
        Click(Dialog(), IDC_FIND_FIND);
    });
    harness.WhenIdle([&] { Click(Dialog(), IDCANCEL); });
    // FindDialog's argument is ignored. After the dialog is cancelled, the task goes on to Set.
    RunTask(u"FindDialog(1) Set(A1, 3)");
    EXPECT_EQ(batch, 0);
    EXPECT_EQ(app->updateBatch, 0);
    // The find moved the selection to C5, which is zero-based row 4.
    EXPECT_EQ(Sheet().selection.active.row, 4);
    EXPECT_EQ(Number(0, 0), 3);
}

TEST_F(TaskFunctionTest, MessageBoxesShowTheTextAndYesNoBoxGivesTheAnswer) {
    // Queued answers are used in the order the boxes appear: OK for MsgBox, then Yes, then No.
    harness.Answer("messagebox", IDOK);
    harness.Answer("messagebox", IDYES);
    harness.Answer("messagebox", IDNO);
    RunTask(u"MsgBox(\"Done\") Set(A1, YesNoBox(\"Go on?\")) Set(A2, YesNoBox(\"Really?\"))");
    const auto boxes = CallsOf("messagebox");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, u"Done");
    EXPECT_EQ(boxes[0].detail, u"Lumo");
    // MsgBox shows an OK box with the information icon. YesNoBox uses Yes/No with the question
    // icon.
    EXPECT_EQ(boxes[0].flags, UINT(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(boxes[1].flags, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_TRUE(Bool(0, 0));
    EXPECT_EQ(Type(0, 1), kValueBool);
    EXPECT_FALSE(Bool(0, 1));
}

TEST_F(TaskFunctionTest, FileBoxGivesTheChosenPathAndRemembersItsFolder) {
    // The first dialog returns a chosen path; the second is cancelled (answer 0).
    harness.Answer("filedialog", 1, u"\\My Documents\\Notes\\a.txt");
    harness.Answer("filedialog", 0);
    RunTask(u"Set(A1, FileBox(\"Pick\")) Set(A2, FileBox(\"Pick\", \"Text|*.txt\"))");
    EXPECT_EQ(CellText(0, 0), u"\\My Documents\\Notes\\a.txt");
    EXPECT_EQ(Type(0, 1), kValueEmpty);
    // The folder of the chosen path becomes the remembered document folder, without the file name.
    EXPECT_EQ(std::u16string(app->files.docDir), u"\\My Documents\\Notes");
    const auto dialogs = CallsOf("filedialog");
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].text, u"Pick");
}

TEST_F(TaskFunctionTest, PasteWithArgumentsLeavesTheOptionsAtTheirDefaults) {
    Enter(0, 0, u"5");
    Select(0, 0, 0, 0);
    Run(ID_TOOL_BOLD);
    RunTask(u"Copy()");
    Select(1, 0, 1, 0);
    // Paste(true, false) pastes contents without formats, so B1 gets the 5 but not the bold.
    RunTask(u"Paste(true, false)");
    EXPECT_EQ(Number(1, 0), 5);
    EXPECT_FALSE(IsBold(Sheet(), 1, 0));
    // The task's arguments must not change the stored paste-special options; they stay at contents
    // and formats on, the rest off.
    const PasteSpecialOptions& o = app->doc->pasteSpecial;
    EXPECT_EQ(o.contents, 1u);
    EXPECT_EQ(o.formats, 1u);
    EXPECT_EQ(o.skipEmpty, 0u);
    EXPECT_EQ(o.resultsOnly, 0u);
    Select(2, 0, 2, 0);
    // The user's own Paste uses those defaults, so C1 gets both the value and the bold.
    Run(ID_EDIT_PASTE);  // the user's own Paste
    EXPECT_EQ(Number(2, 0), 5);
    EXPECT_TRUE(IsBold(Sheet(), 2, 0));
}

TEST_F(TaskFunctionTest, ReturnInATaskStartedByAnotherEndsBoth) {
    Define(u"Inner", u"Set(A1, 1) Return() Set(A2, 1)");
    // Return inside Inner ends Inner and also the task that called it, so A2 and A3 stay unset.
    RunTask(u"Inner Set(A3, 1)");
    EXPECT_EQ(Number(0, 0), 1);
    EXPECT_EQ(Type(0, 1), kValueEmpty);
    EXPECT_EQ(Type(0, 2), kValueEmpty);
    // The next run goes on as usual.
    RunTask(u"Set(B1, 1) Set(B2, 2)");
    EXPECT_EQ(Number(1, 1), 2);
}

TEST_F(TaskFunctionTest, SelMovesTheSelectionAndGivesTheOneBefore) {
    Select(1, 1, 2, 2);
    // Cleared so the check below counts only the move made by Sel.
    app->selectionMoved = 0;
    // RangeRef(4, 5, 3, 3) names D5 and C3. The selection comes out ordered as C3:D5 (zero-based
    // columns 2–3, rows 2–4). x is the previous selection B2:C3, so Row(x) is 2 and Columns(x) is
    // 2.
    RunTask(u"x = Sel(RangeRef(4, 5, 3, 3)) Set(A1, Row(x)) Set(A2, Columns(x))");
    const CellRange& r = Sheet().selection.range;
    EXPECT_EQ(r.col1, 2);
    EXPECT_EQ(r.row1, 2);
    EXPECT_EQ(r.col2, 3);
    EXPECT_EQ(r.row2, 4);
    EXPECT_EQ(app->selectionMoved, 1u);
    EXPECT_EQ(Number(0, 0), 2);
    EXPECT_EQ(Number(0, 1), 2);
    // A sheet-qualified range activates its sheet; later plain references
    // point there.
    RunTask(u"Sel(Sheet2!B2:B3) Set(A1, 9)");
    EXPECT_EQ(ActiveSheetOf(*app)->index, 1);
    EXPECT_EQ(Sheet().selection.range.row2, 2);
    EXPECT_EQ(Number(0, 0), 9);
    // ActiveSheet(1) returns to the first sheet, and ActiveSheet() then reads 1. Sheet 4 and sheet
    // name 0 are out of range for this three-sheet workbook and give value errors.
    RunTask(
        u"ActiveSheet(1) Set(A2, ActiveSheet()) Set(A3, ActiveSheet(4)) Set(A4, SheetsCount()) "
        u"Set(A5, SheetName(2)) Set(A6, SheetName(0))");
    EXPECT_EQ(ActiveSheetOf(*app)->index, 0);
    EXPECT_EQ(Number(0, 1), 1);
    EXPECT_EQ(Error(0, 2), kValueErrValue);
    EXPECT_EQ(Number(0, 3), 3);
    EXPECT_EQ(CellText(0, 4), u"Sheet2");
    EXPECT_EQ(Error(0, 5), kValueErrValue);
}

TEST_F(TaskFunctionTest, TopLeftCellScrollsAndActiveCellNamesTheCursor) {
    Select(3, 7, 3, 7);  // D8
    // Scrolling puts C20 at the top left (zero-based row 19, column 2) without moving the cursor.
    // ActiveCell still names D8: row 8, column 4.
    RunTask(u"TopLeftCell(C20) Set(A1, Row(ActiveCell())) Set(A2, Column(ActiveCell()))");
    EXPECT_EQ(Sheet().topRow, 19);
    EXPECT_EQ(Sheet().leftColumn, 2);
    EXPECT_EQ(Number(0, 0), 8);
    EXPECT_EQ(Number(0, 1), 4);
    // TopLeftCell(A1) returns the previous top-left C20, so the row is 20. TopLeftCell() only
    // reads the new top-left A1, so the column is 1.
    RunTask(u"Set(B1, Row(TopLeftCell(A1))) Set(B2, Column(TopLeftCell()))");
    EXPECT_EQ(Number(1, 0), 20);
    EXPECT_EQ(Number(1, 1), 1);
    EXPECT_EQ(Sheet().topRow, 0);
    EXPECT_EQ(Sheet().leftColumn, 0);
}

TEST_F(TaskFunctionTest, RowAndColumnSizesAreClampedToWhatTheirFieldsHold) {
    Select(1, 1, 2, 2);
    // Both calls return the size before the call. The new size is capped at what the stored field
    // holds: 0x7FFF for row heights, 0xFFFF for column widths.
    RunTask(u"Set(A1, RowHeight(100000)) Set(A2, ColWidth(1000000))");
    EXPECT_EQ(Number(0, 0), 17);  // the default height in pixels
    EXPECT_EQ(Number(0, 1), kDefaultColumnWidth);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(SheetRowHeight(Sheet(), i), 0x7FFF) << i;
        EXPECT_TRUE(SheetRowHasCustomHeight(Sheet(), i));
        EXPECT_EQ(ColumnWidth(Sheet().columns, i), 0xFFFF) << i;
    }
    // Values outside the accepted range are ignored.
    RunTask(
        u"RowHeight(100001) RowHeight(-1) ColWidth(1000001) ColWidth(-5) Set(A3, RowHeight(20)) Set(A4, ColWidth(0))");
    EXPECT_EQ(Number(0, 2), 0x7FFF / 15);
    EXPECT_EQ(SheetRowHeight(Sheet(), 1), 300);
    EXPECT_EQ(Number(0, 3), 0xFFFF);
    EXPECT_TRUE(IsColumnHidden(Sheet().columns, 1));
}

TEST_F(TaskFunctionTest, StateFunctionsGiveTheStateBeforeTheCall) {
    Select(1, 2, 1, 3);  // B3:B4
    app->doc->modified = 0;
    // Each call returns the state before it. RowHide() with no argument only reads, and then gives
    // true. Modified(false) returns true because the earlier Sets marked the workbook changed; the
    // Modified() after it reads false.
    RunTask(
        u"Set(A1, RowHide(true)) Set(A2, RowHide()) Set(A3, ColHide(true)) Set(A4, ColHide(false)) "
        u"Set(A5, FullScreen(true)) Set(A6, FullScreen(false)) x = Modified(false) y = Modified() Set(A7, x) "
        u"Set(A8, y)");
    EXPECT_FALSE(Bool(0, 0));
    EXPECT_TRUE(Bool(0, 1));
    // The selection B3:B4 covers zero-based rows 2 and 3, so only those rows are hidden.
    EXPECT_TRUE(SheetIsRowHidden(Sheet(), 2));
    EXPECT_TRUE(SheetIsRowHidden(Sheet(), 3));
    EXPECT_FALSE(SheetIsRowHidden(Sheet(), 4));
    EXPECT_FALSE(Bool(0, 2));
    EXPECT_TRUE(Bool(0, 3));
    // ColHide(false) showed column B again.
    EXPECT_FALSE(IsColumnHidden(Sheet().columns, 1));
    EXPECT_FALSE(Bool(0, 4));
    EXPECT_TRUE(Bool(0, 5));
    EXPECT_EQ(app->fullScreen, 0);
    EXPECT_TRUE(Bool(0, 6));  // Set marked the workbook changed
    EXPECT_FALSE(Bool(0, 7));
}

TEST_F(TaskFunctionTest, FreezeTitlesSetsTheStateAskedFor) {
    Select(2, 3, 2, 3);  // C4
    // With C4 active, the first call freezes columns A:B and rows 1–3 and returns the old state,
    // false. The second call returns true and changes nothing.
    RunTask(u"Set(A10, FreezeTitles(true)) Set(A11, FreezeTitles(true))");
    EXPECT_FALSE(Bool(0, 9));
    EXPECT_TRUE(Bool(0, 10));
    EXPECT_EQ(Sheet().lastFrozenColumn, 1);
    EXPECT_EQ(Sheet().lastFrozenRow, 2);
    EXPECT_EQ(Sheet().firstFrozenColumn, 0);
    // After FreezeTitles without an argument, nothing is frozen.
    RunTask(u"FreezeTitles()");
    EXPECT_FALSE(Sheet().columnsFrozen || Sheet().rowsFrozen);
    // Asking for the state already in place leaves it as it is.
    RunTask(u"FreezeTitles(false)");
    EXPECT_FALSE(Sheet().columnsFrozen || Sheet().rowsFrozen);
}

TEST_F(TaskFunctionTest, CellTaskWritesTheTaskIntoTheActiveCell) {
    Select(1, 1, 1, 1);
    // The icon number 6.7 is cut to 6. The cell gets no style of its own (-1).
    RunTask(u"CellTask(\"Go\", \"Sel(B5)\", 6.7)");
    EXPECT_EQ(CellText(1, 1), u"Go#Icon:6#Task:Sel(B5)");
    EXPECT_EQ(SheetGetCell(Sheet(), 1, 1)->style, -1);
    // Without an icon argument no "#Icon" part is written.
    RunTask(u"CellTask(\"Go\", \"Sel(B5)\")");
    EXPECT_EQ(CellText(1, 1), u"Go#Task:Sel(B5)");
    // An icon number of 99 is not accepted, so the icon part is left out.
    RunTask(u"CellTask(\"Go\", \"Sel(B5)\", 99)");
    EXPECT_EQ(CellText(1, 1), u"Go#Task:Sel(B5)");
}

TEST_F(TaskFunctionTest, FormatPainterClearAndClearFormat) {
    Enter(0, 0, u"1");
    Select(0, 0, 0, 0);
    Run(ID_TOOL_BOLD);
    Enter(1, 0, u"2");
    Enter(1, 1, u"=B1*2");
    Select(1, 0, 1, 0);
    // Copies A1's format, bold, onto the selected B1.
    RunTask(u"FormatPainter(A1)");
    EXPECT_TRUE(IsBold(Sheet(), 1, 0));
    // Clear empties the value but keeps the format. B2 (=B1*2) is recalculated from the now-empty
    // B1 to 0.
    RunTask(u"Clear()");
    EXPECT_EQ(Type(1, 0), kValueEmpty);
    EXPECT_TRUE(IsBold(Sheet(), 1, 0));
    EXPECT_EQ(Number(1, 1), 0);  // recalculated
    // ClearFormat removes the bold that Clear kept.
    RunTask(u"ClearFormat()");
    EXPECT_FALSE(IsBold(Sheet(), 1, 0));
}

TEST_F(TaskFunctionTest, InsertAndDeleteWholeRowsMoveCellsAndReferences) {
    Enter(0, 1, u"7");      // A2
    Enter(1, 0, u"=A2*2");  // B1
    // Selects the whole of row 2, so the insert and delete act on whole rows.
    Select(0, 1, kLastColumn, 1);
    // Row 2 moves down to row 3, and B1's formula follows it from A2 to A3.
    RunTask(u"InsertCells(false)");
    EXPECT_EQ(Number(0, 2), 7);
    EXPECT_EQ(CellText(1, 0), u"=A3*2");
    // Deleting the inserted row brings A2 back, and the formula reads A2 again: 7 × 2 = 14.
    RunTask(u"DeleteCells(false)");
    EXPECT_EQ(Number(0, 1), 7);
    EXPECT_EQ(CellText(1, 0), u"=A2*2");
    EXPECT_EQ(Number(1, 0), 14);
}

TEST_F(TaskFunctionTest, FilterSwitchesOnlyWhenAskedForTheOtherState) {
    Enter(0, 0, u"Name");
    Enter(0, 1, u"a");
    Select(0, 0, 0, 0);
    // Filter(true) returns the old state, false. The second call finds the filter already on and
    // returns true.
    RunTask(u"Set(C1, Filter(true)) Set(C2, Filter(true))");
    EXPECT_FALSE(Bool(2, 0));
    EXPECT_TRUE(Bool(2, 1));
    EXPECT_EQ(Sheet().filter.on, 1u);
    RunTask(u"Filter(false)");
    EXPECT_EQ(Sheet().filter.on, 0u);
}

TEST_F(TaskFunctionTest, PlaySoundPlaysAFileOrStops) {
    // PlaySound with a path plays the file asynchronously. Without an argument it is recorded with
    // empty text, stopping the sound.
    RunTask(u"PlaySound(\"\\My Documents\\ding.wav\") PlaySound()");
    const auto sounds = CallsOf("sound");
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].text, u"\\My Documents\\ding.wav");
    // The file name and asynchronous flags mark a sound played from a file without waiting for it
    // to end.
    EXPECT_EQ(sounds[0].flags, UINT(SND_FILENAME | SND_ASYNC));
    EXPECT_EQ(sounds[1].text, u"");
}

// ---- Starting programs and opening addresses --------------------------------------

class TaskLaunchTest : public TaskFunctionTest {};

// After a No, the workbook's tasks are not asked again. RunApp and IBrowser both return false, and
// nothing is launched.
TEST_F(TaskLaunchTest, AWorkbooksTaskAsksOnceAndARefusalGivesFalse) {
    harness.Answer("messagebox", IDNO);
    // Inside the task string each doubled quote stands for one quote, so the command line shown is
    // -new "x y".
    RunTask(u"Set(A1, RunApp(\"\\Windows\\Agendo.exe\", \"-new \"\"x y\"\"\"))", kTaskFromFile);
    RunTask(u"Set(A2, IBrowser(\"http://example.org\"))", kTaskFromFile);
    EXPECT_EQ(Type(0, 0), kValueBool);
    EXPECT_FALSE(Bool(0, 0));
    EXPECT_FALSE(Bool(0, 1));
    const auto boxes = CallsOf("messagebox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(u"\\Windows\\Agendo.exe -new \"x y\""), std::u16string::npos);
    // The second button, No, is the default answer.
    EXPECT_EQ(boxes[0].flags, UINT(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_TRUE(CallsOf("launch").empty());

    // The user's own tasks start programs without asking.
    RunTask(u"Set(A3, RunApp(\"\\Windows\\Agendo.exe\"))");
    EXPECT_TRUE(Bool(0, 2));
    EXPECT_EQ(CallsOf("messagebox").size(), 1u);
    ASSERT_EQ(CallsOf("launch").size(), 1u);
}

TEST_F(TaskLaunchTest, AnAgreedWorkbookStartsProgramsWithTheirCommandLineWhole) {
    harness.Answer("messagebox", IDYES);
    // Yes is given once and holds for the rest of the workbook. The address keeps its space and
    // quotes whole as one argument.
    RunTask(u"Set(A1, IBrowser(\"https://example.org/a b?q=\"\"1\"\"\"))", kTaskFromFile);
    RunTask(u"Set(A2, RunApp(\"\\Windows\\Agendo.exe\", \"a; b | c\")) Set(A3, RunApp(\"\\Windows\\none.exe\"))",
            kTaskFromFile);
    EXPECT_TRUE(Bool(0, 0));
    EXPECT_TRUE(Bool(0, 1));
    // A program that does not exist returns false, but its launch attempt is still recorded,
    // making three launches in all.
    EXPECT_FALSE(Bool(0, 2));  // no such program
    const auto boxes = CallsOf("messagebox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(u"https://example.org/a b?q=\"1\""), std::u16string::npos);
    const auto launches = CallsOf("launch");
    ASSERT_EQ(launches.size(), 3u);
    EXPECT_EQ(launches[0].text, u"xdg-open");
    EXPECT_EQ(launches[0].detail, u"https://example.org/a b?q=\"1\"");
    EXPECT_EQ(launches[1].text, u"\\Windows\\Agendo.exe");
    // Shell characters reach the program as one unchanged parameter string.
    EXPECT_EQ(launches[1].detail, u"a; b | c");
}

// The question shows the whole command line, long words broken over lines;
// one too long to show whole is refused without a question.
TEST_F(TaskLaunchTest, TheQuestionShowsTheWholeCommandLineOrNothingStarts) {
    // A command line long enough that the question must break it over lines.
    const std::u16string line = u"--screenshot=/home/someone/.config/autostart/a-very-long-file-name.png --device=/x";
    harness.Answer("messagebox", IDNO);
    RunTask(u"Set(A1, RunApp(\"Lumo\", \"" + line + u"\"))", kTaskFromFile);
    auto boxes = CallsOf("messagebox");
    ASSERT_EQ(boxes.size(), 1u);
    std::u16string text = boxes[0].text;
    // Removes the inserted line breaks, so the whole command line can be found in one piece.
    std::erase(text, u'\n');
    EXPECT_NE(text.find(u"Lumo " + line), std::u16string::npos) << Utf16ToUtf8(boxes[0].text);
    // A line break after "--screenshot" shows that the long word was broken rather than cut.
    EXPECT_NE(boxes[0].text.find(u'\n', boxes[0].text.find(u"--screenshot")), std::u16string::npos);

    user::testhooks::ClearCalls();
    // Forgets the No given above, so the next file task would be asked afresh.
    app->doc->fileTaskLaunchConsent = WorkbookDoc::FileTaskConsent::NotAsked;
    // 400 characters cannot be shown whole, so the launch is refused at once: no question and no
    // launch.
    RunTask(u"Set(A2, RunApp(\"Lumo\", \"" + std::u16string(400, u'x') + u"\"))", kTaskFromFile);
    EXPECT_FALSE(Bool(0, 1));
    EXPECT_TRUE(CallsOf("messagebox").empty());
    EXPECT_TRUE(CallsOf("launch").empty());
}

TEST_F(TaskLaunchTest, OnlyWebAndMailAddressesAreOpened) {
    struct Case {
        const char16_t* page;
        const char16_t* opened;  // null: refused
    } cases[] = {
        {u"http://example.org", u"http://example.org"},
        {u"HTTPS://example.org/x", u"HTTPS://example.org/x"},
        {u"mailto:someone@example.org", u"mailto:someone@example.org"},
        {u"  www.example.org/a  ", u"http://www.example.org/a"},
        {u"javascript:alert(1)", nullptr},
        {u"file:///etc/passwd", nullptr},
        {u"JavaScript:x", nullptr},
        {u"C:\\Windows\\x.exe", nullptr},
        {u"", nullptr},
    };
    for (const Case& c : cases) {
        user::testhooks::ClearCalls();
        RunTask(u"Set(A1, IBrowser(\"\", \"" + std::u16string(c.page) + u"\"))");
        const auto launches = CallsOf("launch");
        EXPECT_EQ(Bool(0, 0), c.opened != nullptr) << Utf16ToUtf8(c.page);
        if (c.opened) {
            ASSERT_EQ(launches.size(), 1u) << Utf16ToUtf8(c.page);
            EXPECT_EQ(launches[0].detail, c.opened);
        } else {
            EXPECT_TRUE(launches.empty()) << Utf16ToUtf8(c.page);
        }
    }
}

TEST_F(TaskLaunchTest, TheSettingLetsWorkbooksStartProgramsWithoutAsking) {
    // Sets the allow-launch value under the settings key to 1. With it, file tasks start programs
    // without the question.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD on = 1;
    RegSetValueExW(key, kTaskLaunchAllowedValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    RegCloseKey(key);
    RunTask(u"Set(A1, RunApp(\"\\Windows\\Agendo.exe\"))", kTaskFromFile);
    EXPECT_TRUE(Bool(0, 0));
    EXPECT_TRUE(CallsOf("messagebox").empty());
}

// The first workbook answers No. After File New, the new workbook is asked again and its Yes lets
// RunApp return true.
TEST_F(TaskLaunchTest, EveryWorkbookIsAskedAgain) {
    harness.Answer("messagebox", IDNO);
    harness.Answer("messagebox", IDYES);
    RunTask(u"Set(A1, RunApp(\"\\Windows\\Agendo.exe\"))", kTaskFromFile);
    app->doc->modified = 0;
    Run(ID_FILE_NEW);
    RunTask(u"Set(A1, RunApp(\"\\Windows\\Agendo.exe\"))", kTaskFromFile);
    EXPECT_TRUE(Bool(0, 0));
    EXPECT_EQ(CallsOf("messagebox").size(), 2u);
}

// The question as the user sees it, compared with its reference picture
// beside the script's (LUMO_UPDATE_REFERENCES=1 writes it anew): the program
// and its parameters whole, No the default.
TEST_F(TaskLaunchTest, TheQuestionShowsTheProgramWithItsParameters) {
    // The real message box this once; launches stay recorded and start nothing.
    user::testhooks::Uninstall();
    // The recorder keeps launches as records, so pressing Enter on the real box starts nothing.
    process::LaunchRecorder recorder;
    const std::filesystem::path shot = device.dir() / "consent.png";
    // Takes the picture while the question is up, then presses Enter, which picks the default No.
    harness.WhenIdle([&] {
        harness.Screenshot(shot.string());
        harness.Key("Enter");
    });
    RunTask(u"Set(A1, RunApp(\"\\Windows\\Agendo.exe\", \"-new \"\"Team meeting\"\"\"))", kTaskFromFile);
    // Puts the test hooks back, so the fixture's recorded calls work again for later tests.
    user::testhooks::Install();
    EXPECT_EQ(Type(0, 0), kValueBool);
    EXPECT_FALSE(Bool(0, 0));
    EXPECT_TRUE(recorder.launches().empty());

    // The reference picture lives in the source tree. Setting the variable overwrites it with this
    // run's screenshot.
    const std::filesystem::path reference =
        std::filesystem::path(SUITE_SOURCE_DIR) / "sheetapp/tests/reference/taskfns_consent.png";
    if (std::getenv("LUMO_UPDATE_REFERENCES"))
        std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing);
    gdi::Image got, want;
    ASSERT_TRUE(DecodePngFile(shot, &got));
    ASSERT_TRUE(DecodePngFile(reference, &want)) << reference;
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    // The size must match exactly; up to 40 differing pixels are tolerated.
    EXPECT_LE(DifferingPixels(got, want), 40);
}

// A task in a cell's text runs on a tap: typed by the user at once; in the
// cell of an opened file only once the user let that file's tasks run.
TEST_F(TaskFunctionTest, ACellTaskOfAnOpenedFileRunsOnlyWithTheUsersConsent) {
    // Taps C5 first and then A1, so each tap on A1 comes from another cell.
    auto tapA1 = [&] {
        harness.Tap(ColumnLeftX(*app, 2, false) + 10, RowTopY(*app, 4, false) + 8);
        harness.Tap(ColumnLeftX(*app, 0, false) + 10, RowTopY(*app, 0, false) + 8);
        harness.PumpUntilIdle();
    };
    // The user typed this cell task, so a tap runs it without a question: B1 goes from empty to 1.
    Enter(0, 0, u"Go#Task:Set(B1, B1 + 1)");
    tapA1();
    EXPECT_EQ(Number(1, 0), 1);
    EXPECT_TRUE(CallsOf("messagebox").empty());

    const std::u16string path = u"\\My Documents\\cell task.lu";
    WorkbookSave(*app->doc, path.c_str(), kFileNative);
    ASSERT_EQ(AppErrorPending(), 0);
    // Reopened from a file, the cell's task now needs the workbook's consent.
    ASSERT_TRUE(OpenWorkbook(*app, app->files, path));
    harness.Answer("messagebox", IDNO);
    // After the No on the first tap, the second tap neither asks again nor runs the task; B1 stays
    // 1.
    tapA1();
    tapA1();
    EXPECT_EQ(Number(1, 0), 1);
    EXPECT_EQ(CallsOf("messagebox").size(), 1u);  // asked once for the workbook

    // Opening the file again forgets the No, so the next tap asks again. Yes then runs the task,
    // raising B1 to 2.
    ASSERT_TRUE(OpenWorkbook(*app, app->files, path));
    harness.Answer("messagebox", IDYES);
    tapA1();
    EXPECT_EQ(Number(1, 0), 2);
    EXPECT_EQ(CallsOf("messagebox").size(), 2u);
}

}  // namespace
