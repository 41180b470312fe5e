// Tasks from the user's side: the Workbook Task and Define Task dialogs, the
// task items of the Tasks menu, the global tasks in the registry, and the
// commands that make cell tasks.
#include <functional>
#include <string>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/heap.h"
#include "engine/edit/tasks.h"
#include "engine/edit/undo.h"
#include "lumo_fixture.h"
#include "platform/user/testhooks.h"
#include "platform/base/endian.h"
#include "platform/base/text.h"
#include "platform/kernel/registry.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "sheetapp/program/bands.h"
#include "sheetapp/grid/celltask.h"
#include "sheetapp/program/enginehost.h"
#include "sheetapp/tasks/celltaskdialogs.h"
#include "sheetapp/tasks/globaltasks.h"
#include "sheetapp/grid/input.h"
#include "sheetapp/window/settings.h"
#include "sheetapp/tasks/taskdialogs.h"
#include "sheetapp/tasks/taskmenu.h"
#include "sheetapp/res/ids.h"
#include "engine/model/session.h"

namespace {

using Step = std::function<void(HWND)>;

// Counts the break checks of running tasks: a task that loops is seen
// running by them.
class CountingHost : public AppEngineHost {
public:
    using AppEngineHost::AppEngineHost;
    int polls = 0;
    // Counts each call and never asks for a break, so the task runs to its end and a nonzero count
    // proves it ran long enough to be polled.
    bool BreakRequested() override {
        ++polls;
        return false;
    }
};

// A loop long enough to be polled for a break while it runs.
constexpr const char16_t* kLoopTask = u"x = 0 while x < 3000 do x = x + 1 end";

// Helpers reach the open workbook's task list and drive dialog controls by sending the same
// notifications a user's action would.
class TaskDialogsTest : public LumoTest {
protected:
    TaskArray& Tasks() { return *app->doc->tasks; }
    TaskRec& Task(int32_t i) { return Tasks()[i]; }
    // AddTask gives the new task's index; the trigger kind is set afterwards and defaults to none.
    int32_t Add(const char16_t* name, const char16_t* text, uint32_t kind = kTriggerNone) {
        const int32_t i = AddTask(Tasks(), name, text);
        Tasks()[i].triggerKind = kind;
        return i;
    }
    // The command, with each step run when the dialog it opened (or a
    // dialog opened from it) waits for the user.
    void Run(UINT id, const std::vector<Step>& steps) {
        // Each step is queued before the command is sent, because the command's dialog blocks
        // until it closes; each idle wait then hands the next step whatever window is active at
        // that moment.
        for (const Step& step : steps) harness.WhenIdle([step] { step(GetActiveWindow()); });
        SendMessageW(app->hwndMain, WM_COMMAND, id, 0);
        harness.PumpUntilIdle();
        // A leftover step means a dialog the test expected never waited; the command id tags the
        // failure.
        EXPECT_EQ(harness.IdleStepsLeft(), 0u) << id;
    }
    static void Click(HWND dialog, int id) {
        // BN_CLICKED with the button's handle as lParam is the WM_COMMAND a real click sends.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
    static void Choose(HWND dialog, int id, int item, bool combo) {
        // Setting the selection by message sends no notification, so the SELCHANGE that follows
        // makes the dialog react as it would to a user's choice.
        SendDlgItemMessageW(dialog, id, combo ? CB_SETCURSEL : LB_SETCURSEL, WPARAM(item), 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, combo ? CBN_SELCHANGE : LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
    static std::u16string Text(HWND dialog, int id) {
        WCHAR text[1024] = {};
        GetDlgItemTextW(dialog, id, text, 1024);
        return text;
    }
    // A step that finds the dialog `d` still waiting: one that ended would
    // leave the next step to the loop below it.
    static Step StillOpen(HWND* d, bool* open, std::function<void(HWND)> then = {}) {
        // The step captures pointers, not values: *d is read when the step runs, after an earlier
        // step has stored the dialog there.
        return [d, open, then](HWND active) {
            *open = active == *d;
            if (then) then(active);
            // Cancel closes whatever was checked, so the dialog's loop can end and Run can return.
            SendMessageW(active, WM_COMMAND, IDCANCEL, 0);
        };
    }
    static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
    static int Selection(HWND dialog, int id, bool combo) {
        return int(SendDlgItemMessageW(dialog, id, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
    }
    static DWORD Caret(HWND dialog, int id) {
        DWORD start = 0, end = 0;
        // EM_GETSEL writes the selection's start and end; equal values mean a bare caret with
        // nothing selected.
        SendDlgItemMessageW(dialog, id, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, end);
        return start;
    }
    std::vector<std::u16string> Messages() { return user::testhooks::CallTexts("messagebox"); }
    std::u16string ActiveCellText() { return CellText(Sheet().selection.active.col, Sheet().selection.active.row); }
    // The program ends and starts again on the same device (its window
    // class stays registered).
    void Restart() {
        // TearDown closes the program; the fresh App then goes through start-up again and reads
        // the registry as a new run would.
        TearDown();
        // The quit the closed main window posted ends that run only.
        MSG quit;
        PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        app = std::make_unique<App>();
        StartProgram(*app);
        ASSERT_TRUE(InitInstance(*app, lumoResourceModule(), lumoResourceModule(), SW_SHOW));
        harness.PumpUntilIdle();
    }
    // The items of the Tasks submenu: their command ids, 0 for a separator.
    std::vector<UINT> TaskMenuIds() {
        std::vector<UINT> ids;
        // The submenu may be missing; the loop's condition then yields an empty list.
        HMENU submenu = TaskSubmenu(GetMainMenu(*app));
        for (int i = 0; submenu && i < GetMenuItemCount(submenu); ++i)
            ids.push_back((GetMenuState(submenu, UINT(i), MF_BYPOSITION) & MF_SEPARATOR) ? 0
                                                                                         : GetMenuItemID(submenu, i));
        return ids;
    }
};

// ---- Cell-task texts ----------------------------------------------------------------

TEST(CellTaskTextTest, DisplayTextIconAndTaskOfAStoredText) {
    // Each case holds a stored cell text and the display text, icon and task program read from it;
    // 0 means no icon, and an empty task means none.
    struct Case {
        std::u16string text, display;
        int icon;
        std::u16string task;
    } cases[] = {
        {u"Go#Icon:6#Task:Sel(B5)", u"Go", 6, u"Sel(B5)"},
        {u"Go#Task:Sel(B5)", u"Go", 0, u"Sel(B5)"},
        {u"Plain", u"Plain", 0, u""},
        {u"#Icon:7#Task:x = 1", u"", 7, u"x = 1"},
        // The first "#Icon:" anywhere counts, even inside the task.
        {u"Go#Task:a = \"#Icon:5\"", u"Go#Task:a = \"", 5, u"a = \"#Icon:5\""},
        // "#Icon:" alone makes no task.
        {u"Pic#Icon:3", u"Pic", 3, u""},
    };
    for (const Case& c : cases) {
        bool cut = false;
        EXPECT_EQ(CellTaskDisplayText(c.text, &cut), c.display) << Utf16ToUtf8(c.text);
        // cut is expected exactly when a marker was taken off, that is when the display differs
        // from the stored text.
        EXPECT_EQ(cut, c.display != c.text) << Utf16ToUtf8(c.text);
        EXPECT_EQ(CellTaskIcon(c.text), c.icon) << Utf16ToUtf8(c.text);
        EXPECT_EQ(CellTaskProgram(c.text), c.task) << Utf16ToUtf8(c.text);
        // HasTaskMarker looks only for "#Task:", so a text with only "#Icon:" has none.
        EXPECT_EQ(HasTaskMarker(c.text), c.text.find(u"#Task:") != std::u16string::npos);
    }
}

TEST(CellTaskTextTest, MakeCellTaskTextWritesTheIconFrom1To98) {
    // Icons 1 to 98 are written as "#Icon:n"; 0, 99 and -1 leave the icon out, giving the plain
    // "#Task:" form.
    struct Case {
        int icon;
        std::u16string text;
    } cases[] = {
        {0, u"Go#Task:Sel(B5)"},          {1, u"Go#Icon:1#Task:Sel(B5)"},   {7, u"Go#Icon:7#Task:Sel(B5)"},
        {12, u"Go#Icon:12#Task:Sel(B5)"}, {98, u"Go#Icon:98#Task:Sel(B5)"}, {99, u"Go#Task:Sel(B5)"},
        {-1, u"Go#Task:Sel(B5)"},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeCellTaskText(u"Go", u"Sel(B5)", c.icon), c.text) << c.icon;
}

// A text from outside (a file's name, a typed address) stays one string
// literal of the task, whatever quotes it holds.
TEST_F(TaskDialogsTest, QuotedArgumentsReadBackAsTheWholeText) {
    // The texts hold backslashes, lone and doubled quotes, and a quote that closes early followed
    // by a second call; each must stay inside one literal.
    const std::u16string texts[] = {
        u"\\My Documents\\a.jpg", u"\\x\") + RunApp(\"\\Windows\\evil.exe", u"\"", u"\"\"", u"say \"hi\".wav",
    };
    for (const std::u16string& text : texts) {
        // The literal as a formula gives back exactly the text.
        Enter(0, 0, u"=" + TaskStringLiteral(text));
        ASSERT_NE(Value(0, 0), nullptr);
        // A literal that ended early would give a formula whose value is not this text.
        ASSERT_EQ(Value(0, 0)->Type(), kValueText) << Utf16ToUtf8(text);
        EXPECT_EQ(std::u16string(ValueText(*Value(0, 0))), text);
        // Each task maker's output must parse; CheckTaskSyntax gives -1 for a text that parses.
        for (const std::u16string& task : {ShowPictureTaskText(text), PlaySoundTaskText(text), BrowserTaskText(text)})
            EXPECT_EQ(CheckTaskSyntax(task.c_str()), -1) << Utf16ToUtf8(task);
        EXPECT_EQ(AppErrorPending(), 0);
    }
    // A quote inside the text is doubled, as in "a""b".
    EXPECT_EQ(ShowPictureTaskText(u"a\"b"), u"ShowPicture(\"a\"\"b\")");
}

TEST_F(TaskDialogsTest, TheGotoTaskNamesTheReferenceAsTheParserReadsIt) {
    struct Case {
        std::u16string typed, task;
    } cases[] = {
        {u"b5", u"Sel(B5)"},
        {u"$B$5:c6", u"Sel(B5:C6)"},
        {u"sheet2!b5", u"Sel(Sheet2!B5)"},
        // What follows the reference never reaches the task.
        {u"A1) RunApp(\"\\Windows\\evil.exe\")", u"Sel(A1)"},
        {u"A1#Task:x", u"Sel(A1)"},
        {u"", u""},
        {u"nothing", u""},
        {u"Sheet9!A1", u""},
    };
    for (const Case& c : cases) {
        std::u16string task;
        // SelectTaskText returns true and fills the task only for a reference it can read; the
        // reference is written back in upper case, without $ signs and with its sheet. "Sheet9"
        // names no sheet of the workbook, so it fails.
        EXPECT_EQ(SelectTaskText(c.typed.c_str(), &task), !c.task.empty()) << Utf16ToUtf8(c.typed);
        EXPECT_EQ(task, c.task) << Utf16ToUtf8(c.typed);
        // Clears the error a failed parse leaves, so it cannot spill into the next case.
        ClearAppError();
    }
}

// ---- Workbook Task and Define Task ---------------------------------------------------

TEST_F(TaskDialogsTest, WithoutTasksOnlyTheListNewAndCloseAreEnabled) {
    std::vector<bool> enabled;
    Run(ID_TASK_WORKBOOK, {[&](HWND d) {
            // The controls are read in this order, matching the expected vector below.
            for (int id : {IDC_TASK_LIST, IDC_TASK_NEW, IDC_TASK_RUN, IDC_TASK_EDIT, IDC_TASK_DELETE, IDC_TASK_TRIGGER,
                           IDC_TASK_TRIGGER_TEXT, IDC_TASK_GLOBAL})
                enabled.push_back(Enabled(d, id));
            // The trigger combo offers four kinds and starts on the first.
            EXPECT_EQ(Selection(d, IDC_TASK_TRIGGER, true), 0);
            EXPECT_EQ(SendDlgItemMessageW(d, IDC_TASK_TRIGGER, CB_GETCOUNT, 0, 0), 4);
            SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
        }});
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, false, false, false, false, false, false}));
    // Opening and cancelling leaves the document unmodified.
    EXPECT_EQ(app->doc->modified, 0u);
}

TEST_F(TaskDialogsTest, NewTaskIsDefinedWithItsPiecesAndBecomesCurrent) {
    std::u16string name, afterIf, afterWhile;
    DWORD ifCaret = 0, whileCaret = 0, fnCaret = 0;
    std::u16string afterFn;
    std::vector<bool> enabled;
    Run(ID_TASK_WORKBOOK,
        {[&](HWND d) { Click(d, IDC_TASK_NEW); },
         [&](HWND d) {
             // The name Define Task offers for a new task, compared with kNewTaskName below.
             name = Text(d, IDC_TASK_NAME);
             EXPECT_EQ(Text(d, IDC_TASK_TEXT), u"");
             SetDlgItemTextW(d, IDC_TASK_NAME, u"Count");
             // If inserts "if else end" with the caret at 3, just after "if ".
             Click(d, IDC_TASK_IF);
             afterIf = Text(d, IDC_TASK_TEXT);
             ifCaret = Caret(d, IDC_TASK_TEXT);
             SetDlgItemTextW(d, IDC_TASK_TEXT, u"");
             // While inserts "while end" with the caret at 6, just after "while ".
             Click(d, IDC_TASK_WHILE);
             afterWhile = Text(d, IDC_TASK_TEXT);
             whileCaret = Caret(d, IDC_TASK_TEXT);
             // Selecting the whole text lets the inserted function replace it.
             SendDlgItemMessageW(d, IDC_TASK_TEXT, EM_SETSEL, 0, -1);
             // The click opens Insert Function modally: the next queued step runs inside it, and
             // this step carries on once that dialog closes.
             Click(d, IDC_TASK_FUNCTION);  // the task functions' list
             afterFn = Text(d, IDC_TASK_TEXT);
             fnCaret = Caret(d, IDC_TASK_TEXT);
             // This text replaces what the buttons inserted and is the one stored.
             SetDlgItemTextW(d, IDC_TASK_TEXT, kLoopTask);
             // OK on Define Task stores the task and returns to Workbook Task, where the last step
             // runs.
             SendMessageW(d, WM_COMMAND, IDOK, 0);
         },
         [&](HWND d) {
             // Insert Function over Define Task: choose the
             // first function of its list.
             SendDlgItemMessageW(d, IDC_FUNCTION_LIST, LB_SETCURSEL, 0, 0);
             SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_FUNCTION_LIST, LBN_SELCHANGE), 0);
             SendMessageW(d, WM_COMMAND, IDOK, 0);
         },
         [&](HWND d) {
             // The new task is the only one and is selected.
             EXPECT_EQ(Selection(d, IDC_TASK_LIST, false), 0);
             for (int id : {IDC_TASK_RUN, IDC_TASK_EDIT, IDC_TASK_DELETE, IDC_TASK_TRIGGER, IDC_TASK_GLOBAL})
                 enabled.push_back(Enabled(d, id));
             EXPECT_FALSE(Enabled(d, IDC_TASK_TRIGGER_TEXT));  // no event
             SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
         }});
    EXPECT_EQ(name, kNewTaskName);
    EXPECT_EQ(afterIf, u"if else end");
    EXPECT_EQ(ifCaret, 3u);
    EXPECT_EQ(afterWhile, u"while end");
    EXPECT_EQ(whileCaret, 6u);
    ASSERT_GE(afterFn.size(), 3u);
    EXPECT_EQ(afterFn.substr(afterFn.size() - 2), u"()");
    EXPECT_EQ(afterFn.find(u"while"), std::u16string::npos);  // it replaced the selection
    // The inserted function ends in "()"; the caret is expected after it or between the brackets.
    EXPECT_TRUE(fnCaret == afterFn.size() || fnCaret == afterFn.size() - 1);
    EXPECT_EQ(enabled, std::vector<bool>(5, true));
    ASSERT_EQ(Tasks().size, 1);
    EXPECT_EQ(std::u16string(Task(0).name), u"Count");
    EXPECT_EQ(std::u16string(Task(0).text), kLoopTask);
    EXPECT_EQ(Task(0).global, 0u);
    EXPECT_EQ(Task(0).triggerKind, uint32_t(kTriggerNone));
    // taskChoice holds the current task's index in the document.
    EXPECT_EQ(app->doc->taskChoice, 0);
    EXPECT_EQ(app->doc->modified, 1u);
}

TEST_F(TaskDialogsTest, ATextThatDoesNotCompileIsKeptAndTheCaretGoesToTheError) {
    Add(u"Sum", u"x = 1");
    DWORD caret = 99;
    bool stayed = false;
    HWND define = nullptr;
    Run(ID_TASK_WORKBOOK, {[&](HWND d) {
                               // Edit opens Define Task modally; the next two steps run inside it,
                               // and the Cancel below closes Workbook Task once Define Task has
                               // closed.
                               Click(d, IDC_TASK_EDIT);
                               SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
                           },
                           [&](HWND d) {
                               define = d;
                               EXPECT_EQ(Text(d, IDC_TASK_NAME), u"Sum");
                               EXPECT_EQ(Text(d, IDC_TASK_TEXT), u"x = 1");
                               // The trailing "y" does not compile, so OK shows a message and
                               // keeps the dialog open.
                               SetDlgItemTextW(d, IDC_TASK_TEXT, u"x = 1 y");
                               SendMessageW(d, WM_COMMAND, IDOK, 0);
                           },
                           StillOpen(&define, &stayed, [&](HWND d) { caret = Caret(d, IDC_TASK_TEXT); })});
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_GT(caret, 0u);
    // The caret lies within the 7-unit text and past its start.
    EXPECT_LE(caret, 7u);
    // The text is stored even though it does not compile.
    EXPECT_EQ(std::u16string(Task(0).text), u"x = 1 y");
}

TEST_F(TaskDialogsTest, AnEmptyNameOrTextKeepsDefineTaskOpenWithNothingStored) {
    bool stayed = false;
    HWND define = nullptr;
    Run(ID_TASK_WORKBOOK, {[&](HWND d) {
                               Click(d, IDC_TASK_NEW);
                               SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
                           },
                           [&](HWND d) {
                               define = d;
                               SendMessageW(d, WM_COMMAND, IDOK, 0);  // the text is empty
                           },
                           StillOpen(&define, &stayed)});
    EXPECT_TRUE(stayed);
    // Nothing is stored and the document stays unmodified.
    EXPECT_EQ(Tasks().size, 0);
    EXPECT_EQ(app->doc->modified, 0u);
}

TEST_F(TaskDialogsTest, ChangingMenuItemToTapOnCellAndClosingAsksForAReference) {
    // A menu-item task with its own menu text, to see that text cleared when the kind changes.
    const int32_t i = Add(u"Go", u"x = 1", kTriggerMenu);
    Task(i).menuText = StrDup(u"Go there");
    std::u16string shown, cleared;
    bool stayed = false;
    HWND dialog = nullptr;
    Run(ID_TASK_WORKBOOK, {[&](HWND d) {
                               dialog = d;
                               shown = Text(d, IDC_TASK_TRIGGER_TEXT);
                               // Choosing the tap trigger empties the box that showed the menu
                               // text.
                               Choose(d, IDC_TASK_TRIGGER, kTriggerTap, true);
                               cleared = Text(d, IDC_TASK_TRIGGER_TEXT);
                               // Cancel with a tap trigger and no reference is refused with a
                               // message, and the dialog stays for the next step.
                               SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
                           },
                           [&](HWND d) {
                               stayed = d == dialog;
                               // "b2:c3" is stored as the zero-based corners 1,1 and 2,2, with no
                               // sheet named.
                               SetDlgItemTextW(d, IDC_TASK_TRIGGER_TEXT, u"b2:c3");
                               SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
                           }});
    EXPECT_EQ(shown, u"Go there");
    EXPECT_EQ(cleared, u"");
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"Reference expected"}));
    EXPECT_EQ(Task(i).triggerKind, uint32_t(kTriggerTap));
    // Leaving the menu kind frees the menu text.
    EXPECT_EQ(Task(i).menuText, nullptr);
    EXPECT_TRUE(RangesEqual(Task(i).trigger.range, CellRange{1, 1, 2, 2}));
    EXPECT_FALSE(SheetRangeHasSheets(Task(i).trigger));  // on every sheet
}

TEST_F(TaskDialogsTest, SwitchingToMenuItemProposesTheNameAndClosingStoresIt) {
    Add(u"Other", u"x = 2");
    const int32_t i = Add(u"Total", u"x = 1");
    std::u16string proposed;
    Run(ID_TASK_WORKBOOK, {[&](HWND d) {
            Choose(d, IDC_TASK_LIST, i, false);
            // Switching to menu item proposes the task's name as the menu text.
            Choose(d, IDC_TASK_TRIGGER, kTriggerMenu, true);
            proposed = Text(d, IDC_TASK_TRIGGER_TEXT);
            EXPECT_TRUE(Enabled(d, IDC_TASK_TRIGGER_TEXT));
            // Cancel still keeps the new trigger and its text, as the checks after Run show.
            SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
        }});
    EXPECT_EQ(proposed, u"Total");
    ASSERT_NE(Task(i).menuText, nullptr);
    EXPECT_EQ(std::u16string(Task(i).menuText), u"Total");
    EXPECT_EQ(Task(i).triggerKind, uint32_t(kTriggerMenu));
    // An emptied menu text is refused.
    Run(ID_TASK_WORKBOOK, {[&](HWND d) {
            SetDlgItemTextW(d, IDC_TASK_TRIGGER_TEXT, u"");
            // The emptied text is refused on Cancel, which leaves the dialog open for the second
            // text.
            SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
            SetDlgItemTextW(d, IDC_TASK_TRIGGER_TEXT, u"Sum up");
            SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
        }});
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"Text to display on menu expected"}));
    EXPECT_EQ(std::u16string(Task(i).menuText), u"Sum up");
}

// The dialog shows a range with its sheets; closing reads all of it back,
// however long the sheet names make it.
TEST_F(TaskDialogsTest, ARangeWithSheetsIsShownAndKeptWhole) {
    const int32_t i = Add(u"Check", u"x = 1", kTriggerNewValue);
    Task(i).trigger.firstSheet = 0;
    Task(i).trigger.lastSheet = 2;
    // The corners {0, 0, 9, 1} are rows 1 to 10 and columns A to B, shown as $A$1:$B$10 after the
    // sheet span.
    Task(i).trigger.range = CellRange{0, 0, 9, 1};
    std::u16string shown;
    Run(ID_TASK_WORKBOOK, {[&](HWND d) {
            shown = Text(d, IDC_TASK_TRIGGER_TEXT);
            SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
        }});
    EXPECT_EQ(shown, u"Sheet1:Sheet3!$A$1:$B$10");
    // Read back on close, the sheets and range come out as stored, with no message shown.
    EXPECT_EQ(Task(i).trigger.firstSheet, 0);
    EXPECT_EQ(Task(i).trigger.lastSheet, 2);
    EXPECT_TRUE(RangesEqual(Task(i).trigger.range, CellRange{0, 0, 9, 1}));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(TaskDialogsTest, DeleteRemovesTheSelectedTaskAndShowsTheFirst) {
    Add(u"One", u"x = 1");
    Add(u"Two", u"x = 2");
    Add(u"Three", u"x = 3");
    std::u16string current;
    Run(ID_TASK_WORKBOOK, {[&](HWND d) {
            // Deleting task 1 of three leaves two, and the first becomes selected.
            Choose(d, IDC_TASK_LIST, 1, false);
            Click(d, IDC_TASK_DELETE);
            EXPECT_EQ(SendDlgItemMessageW(d, IDC_TASK_LIST, LB_GETCOUNT, 0, 0), 2);
            EXPECT_EQ(Selection(d, IDC_TASK_LIST, false), 0);
            // Two more deletes empty the list, after which Delete is disabled.
            Click(d, IDC_TASK_DELETE);
            Click(d, IDC_TASK_DELETE);
            EXPECT_FALSE(Enabled(d, IDC_TASK_DELETE));
            SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
        }});
    EXPECT_EQ(Tasks().size, 0);
    // With no task left, taskChoice is -1.
    EXPECT_EQ(app->doc->taskChoice, -1);
    EXPECT_EQ(app->doc->modified, 1u);
}

TEST_F(TaskDialogsTest, RunEndsTheDialogAndRunsTheCurrentTask) {
    Add(u"Idle", u"x = 1");
    Add(u"Count", kLoopTask);
    // The counting host is swapped in for the run; the app's own host goes back right after it.
    CountingHost host(*app);
    SetEngineHost(&host);
    Run(ID_TASK_WORKBOOK, {[&](HWND d) {
            Choose(d, IDC_TASK_LIST, 1, false);
            EXPECT_EQ(host.polls, 0);
            // Run closes the dialog and runs the chosen loop task, which polls the host.
            Click(d, IDC_TASK_RUN);
        }});
    SetEngineHost(app->host.get());
    EXPECT_GT(host.polls, 0);
    EXPECT_EQ(app->doc->taskChoice, 1);
    EXPECT_TRUE(Messages().empty());
}

// ---- The Tasks menu ---------------------------------------------------------------------

TEST_F(TaskDialogsTest, MenuTasksGetTheirIndexesAsIdsAndASeparatorAfterThem) {
    // Takes out any task items first, so the menu holds only its own two commands.
    RemoveTaskMenu(*app);
    const std::vector<UINT> plain = TaskMenuIds();
    EXPECT_EQ(plain, (std::vector<UINT>{ID_TASK_WORKBOOK, ID_TASK_CELL}));
    // Tasks 0, 4 and 7 are menu items; the rest are tap tasks and get no item.
    for (int32_t n = 0; n < 8; ++n) Add(u"T", u"x = 1", n == 0 || n == 4 || n == 7 ? kTriggerMenu : kTriggerTap);
    Task(4).menuText = StrDup(u"Fourth");
    InsertTaskMenu(*app);
    InsertTaskMenu(*app);  // once only
    EXPECT_TRUE(TaskMenuInserted());
    // Each item's id is ID_TASK_FIRST_ITEM plus the task's index, and a separator, shown as 0,
    // follows the items.
    EXPECT_EQ(TaskMenuIds(), (std::vector<UINT>{ID_TASK_FIRST_ITEM, ID_TASK_FIRST_ITEM + 4, ID_TASK_FIRST_ITEM + 7, 0,
                                                ID_TASK_WORKBOOK, ID_TASK_CELL}));
    WCHAR text[64] = {};
    GetMenuStringW(GetMainMenu(*app), ID_TASK_FIRST_ITEM + 4, text, 64, MF_BYCOMMAND);
    EXPECT_EQ(std::u16string(text), u"Fourth");
    RemoveTaskMenu(*app);
    // A second removal leaves the menu as it was.
    RemoveTaskMenu(*app);
    EXPECT_EQ(TaskMenuIds(), plain);
}

// A menu-item task with neither a menu text nor a name gets no item: no
// separator either, and taking the items out leaves the menu's own.
TEST_F(TaskDialogsTest, AMenuTaskWithoutAnyTextGetsNoItemAndNoSeparator) {
    RemoveTaskMenu(*app);
    const int32_t i = Add(u"Gone", u"x = 1", kTriggerMenu);
    FreeTaskRec(Task(i), true);  // name and text null
    InsertTaskMenu(*app);
    EXPECT_EQ(TaskMenuIds(), (std::vector<UINT>{ID_TASK_WORKBOOK, ID_TASK_CELL}));
    RemoveTaskMenu(*app);
    EXPECT_EQ(TaskMenuIds(), (std::vector<UINT>{ID_TASK_WORKBOOK, ID_TASK_CELL}));
}

TEST_F(TaskDialogsTest, ATaskItemRunsItsTaskAndTheDialogRebuildsTheItems) {
    // A task that does not compile sits at index 0, to show that an item runs only its own task.
    Add(u"Broken", u"x =");
    Run(ID_TASK_WORKBOOK, {[&](HWND d) {
                               // New opens Define Task modally; the next step names and stores the
                               // task there, and the lines below run once it closes, on the new
                               // task.
                               Click(d, IDC_TASK_NEW);
                               Choose(d, IDC_TASK_TRIGGER, kTriggerMenu, true);
                               SetDlgItemTextW(d, IDC_TASK_TRIGGER_TEXT, u"Count up");
                               // Out of the menu while the dialog is up.
                               EXPECT_FALSE(TaskMenuInserted());
                               SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
                           },
                           [&](HWND d) {
                               SetDlgItemTextW(d, IDC_TASK_NAME, u"Count");
                               SetDlgItemTextW(d, IDC_TASK_TEXT, kLoopTask);
                               SendMessageW(d, WM_COMMAND, IDOK, 0);
                           }});
    EXPECT_TRUE(TaskMenuInserted());
    // Only the new task, index 1, is a menu item.
    EXPECT_EQ(TaskMenuIds(), (std::vector<UINT>{ID_TASK_FIRST_ITEM + 1, 0, ID_TASK_WORKBOOK, ID_TASK_CELL}));
    CountingHost host(*app);
    SetEngineHost(&host);
    // The item's command runs task 1 directly, outside any dialog.
    harness.Command(ID_TASK_FIRST_ITEM + 1);
    harness.PumpUntilIdle();
    SetEngineHost(app->host.get());
    EXPECT_GT(host.polls, 0);
    EXPECT_TRUE(Messages().empty());  // the broken task did not run
    // A new workbook has no menu tasks.
    harness.Answer("messagebox", IDNO);
    harness.Command(ID_FILE_NEW);
    harness.PumpUntilIdle();
    EXPECT_EQ(TaskMenuIds(), (std::vector<UINT>{ID_TASK_WORKBOOK, ID_TASK_CELL}));
}

// ---- Global tasks ---------------------------------------------------------------------

TEST_F(TaskDialogsTest, GlobalTasksWrittenByOneRunAreReadByTheNext) {
    const int32_t menu = Add(u"Hello", u"x = 1", kTriggerMenu);
    Task(menu).menuText = StrDup(u"Say hello");
    const int32_t local = Add(u"Local", u"x = 2", kTriggerMenu);
    // A text with a CR LF inside, to see the line break survive the registry.
    const int32_t watch = Add(u"Watch", u"y = 3\r\nz = 4", kTriggerNewValue);
    Task(watch).trigger.firstSheet = 1;
    Task(watch).trigger.lastSheet = 1;
    // The trigger covers sheet 1 only.
    Task(watch).trigger.range = CellRange{1, 1, 2, 2};
    Run(ID_TASK_WORKBOOK, {[&](HWND d) {
            Choose(d, IDC_TASK_LIST, menu, false);
            // The box is set without a click notification; the mark is still expected to be kept
            // when another task is chosen.
            CheckDlgButton(d, IDC_TASK_GLOBAL, BST_CHECKED);
            Choose(d, IDC_TASK_LIST, watch, false);
            CheckDlgButton(d, IDC_TASK_GLOBAL, BST_CHECKED);
            SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
        }});
    // The unmarked menu task stays local.
    EXPECT_EQ(Task(local).global, 0u);
    // Only the two marked tasks come back from the registry, in their order.
    Restart();
    ASSERT_EQ(Tasks().size, 2);
    EXPECT_EQ(std::u16string(Task(0).name), u"Hello");
    EXPECT_EQ(std::u16string(Task(0).text), u"x = 1");
    EXPECT_EQ(std::u16string(Task(0).menuText), u"Say hello");
    EXPECT_EQ(Task(0).triggerKind, uint32_t(kTriggerMenu));
    EXPECT_EQ(Task(0).global, 1u);
    EXPECT_EQ(std::u16string(Task(1).name), u"Watch");
    EXPECT_EQ(std::u16string(Task(1).text), u"y = 3\r\nz = 4");
    EXPECT_EQ(Task(1).menuText, nullptr);
    EXPECT_EQ(Task(1).triggerKind, uint32_t(kTriggerNewValue));
    EXPECT_EQ(Task(1).trigger.firstSheet, 1);
    EXPECT_EQ(Task(1).trigger.lastSheet, 1);
    EXPECT_TRUE(RangesEqual(Task(1).trigger.range, CellRange{1, 1, 2, 2}));
    EXPECT_EQ(Task(1).global, 1u);
    // At start-up the global menu task is in the menu.
    EXPECT_EQ(TaskMenuIds(), (std::vector<UINT>{ID_TASK_FIRST_ITEM, 0, ID_TASK_WORKBOOK, ID_TASK_CELL}));
    // Unmarked again, they are gone from the registry at the next start.
    Run(ID_TASK_WORKBOOK, {[&](HWND d) {
            // The box is cleared first for the task shown when the dialog opens, then for task 1.
            CheckDlgButton(d, IDC_TASK_GLOBAL, BST_UNCHECKED);
            Choose(d, IDC_TASK_LIST, 1, false);
            CheckDlgButton(d, IDC_TASK_GLOBAL, BST_UNCHECKED);
            SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
        }});
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0, length = 0, size = sizeof length;
    // Filled with 0xFF so a read that writes nothing cannot pass as a zero count.
    uint8_t count[2] = {0xFF, 0xFF};
    DWORD countSize = sizeof count;
    EXPECT_EQ(RegQueryValueExW(key, u"TasksLen", nullptr, &type, reinterpret_cast<BYTE*>(&length), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, u"TasksGlobal", nullptr, &type, count, &countSize), ERROR_SUCCESS);
    RegCloseKey(key);
    // An empty list is one 16-bit unit, the task count 0, stored as REG_SZ with TasksLen 1.
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(countSize, 2u);
    EXPECT_EQ(le::ReadU16(count), 0);
    Restart();
    EXPECT_EQ(Tasks().size, 0);
}

// Another running program saves its global tasks while this one's Workbook
// Task dialog is up: closing the dialog without a change writes nothing, and
// a change is merged into the list as it stands, so both programs' tasks stay.
TEST_F(TaskDialogsTest, GlobalTasksSavedByAnotherProgramSurviveThisOnesDialog) {
    const int32_t mine = Add(u"Mine", u"x = 1", kTriggerMenu);
    // Writes a one-task list as another program would: the block list from
    // WriteGlobalTaskBlockList, with its length in 16-bit units under TasksLen.
    auto otherProgramSaves = [] {
        TaskArray other{};
        TaskRec task;
        TaskRecInit(task);
        task.name = StrDup(u"Other");
        task.text = StrDup(u"y = 2");
        task.triggerKind = kTriggerMenu;
        task.global = 1;
        ASSERT_TRUE(TaskArraySetAtGrow(other, 0, task));
        const std::vector<uint8_t> list = WriteGlobalTaskBlockList(other);
        FreeTaskRec(other[0], true);
        ArrayFree(other);
        // TasksLen counts 16-bit units, so the byte size is halved.
        const DWORD units = DWORD(list.size() / 2);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, u"TasksLen", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&units), sizeof units);
        RegSetValueExW(key, u"TasksGlobal", 0, REG_SZ, list.data(), DWORD(list.size()));
        RegCloseKey(key);
    };
    Run(ID_TASK_WORKBOOK, {[&](HWND d) {
            // The write happens while this program's dialog is open, before its Cancel.
            otherProgramSaves();
            SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
        }});
    // The second run marks Mine global; its save is expected to merge with Other, already in the
    // registry.
    Run(ID_TASK_WORKBOOK, {[&](HWND d) {
            Choose(d, IDC_TASK_LIST, mine, false);
            CheckDlgButton(d, IDC_TASK_GLOBAL, BST_CHECKED);
            SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
        }});
    Restart();
    ASSERT_EQ(Tasks().size, 2);
    // Other, saved first, loads first.
    EXPECT_EQ(std::u16string(Task(0).name), u"Other");
    EXPECT_EQ(std::u16string(Task(1).name), u"Mine");
}

// What another program (or a damaged registry) may leave in "TasksGlobal":
// loading keeps the whole blocks before the first bad one.
TEST_F(TaskDialogsTest, ADamagedGlobalTaskListKeepsTheGoodTasksBeforeTheDamage) {
    auto block = [](std::u16string name, std::u16string text) {
        // Unit 3 holds the first sheet (255) and the last (245): no sheet;
        // unit 5 the first column, 0xFFFF: no range.
        std::vector<uint16_t> units = {
            uint16_t(name.size() + text.size() + 10), kTriggerNone, 0, 255 | (245 << 8), 0, 0xFFFF, 0, 0};
        // The first unit counts the whole block: 8 header units, the name, its NUL, the text and
        // its NUL; for "A" and "x = 1" that is 1 + 5 + 10 = 16.
        for (char16_t c : name) units.push_back(c);
        units.push_back(0);
        for (char16_t c : text) units.push_back(c);
        units.push_back(0);
        return units;
    };
    struct Case {
        const char* what;
        std::vector<uint16_t> units;
        int64_t tasksLen;  // -1: the units' count
        std::vector<std::u16string> names;
    };
    // The list starts with its block count, 2, followed by the blocks.
    std::vector<uint16_t> good = {2};
    for (auto part : {block(u"A", u"x = 1"), block(u"B", u"x = 2")}) good.insert(good.end(), part.begin(), part.end());
    std::vector<uint16_t> pastEnd = good;
    // The count says 3 where the third block runs past the data; A and B are still expected.
    pastEnd[0] = 3;
    pastEnd.push_back(40);  // a third block said to be 40 units long, with 3 there
    pastEnd.push_back(0);
    pastEnd.push_back(0);
    std::vector<uint16_t> noNul = {2};
    for (auto part : {block(u"A", u"x = 1"), block(u"B", u"x = 2")})
        noNul.insert(noNul.end(), part.begin(), part.end());
    noNul.back() = u'!';  // the second block's text never ends
    // A count of 2 and a first block whose length, 3, is less than its own 8-unit header, so no
    // task loads.
    std::vector<uint16_t> tooShort = {2, 3, 0, 0};
    const Case cases[] = {
        {"whole", good, -1, {u"A", u"B"}},
        {"TasksLen far beyond the data", good, 0xFFFFFFFF, {u"A", u"B"}},
        {"TasksLen within the second block", good, int64_t(good.size()) - 2, {u"A"}},
        {"a block running past the data", pastEnd, -1, {u"A", u"B"}},
        {"a text without its NUL", noNul, -1, {u"A"}},
        {"a block shorter than its header", tooShort, -1, {}},
        {"a count without blocks", {7}, -1, {}},
        {"nothing", {}, 0, {}},
    };
    for (const Case& c : cases) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        std::vector<uint8_t> bytes(c.units.size() * 2);
        // Each unit is written little-endian, two bytes per unit.
        for (size_t i = 0; i < c.units.size(); ++i) le::WriteU16(bytes.data() + 2 * i, c.units[i]);
        // -1 stands for the units' own count; 0xFFFFFFFF becomes the largest DWORD length.
        const DWORD length = DWORD(c.tasksLen < 0 ? int64_t(c.units.size()) : c.tasksLen);
        RegSetValueExW(key, u"TasksLen", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&length), sizeof length);
        RegSetValueExW(key, u"TasksGlobal", 0, REG_SZ, bytes.data(), DWORD(bytes.size()));
        RegCloseKey(key);
        // Each case restarts the program so start-up loads the list just written.
        Restart();
        std::vector<std::u16string> names;
        for (int32_t i = 0; i < Tasks().size; ++i) {
            names.push_back(Task(i).name);
            // Every loaded task is marked global.
            EXPECT_EQ(Task(i).global, 1u) << c.what;
        }
        EXPECT_EQ(names, c.names) << c.what;
    }
}

// ---- Cell Task ----------------------------------------------------------------------------

TEST_F(TaskDialogsTest, CellTaskShowsTheCellsPartsAndStoresThemAsOneEntry) {
    Enter(0, 0, u"Hello");
    std::u16string shownText, shownTask;
    int shownIcon = -1;
    Run(ID_TASK_CELL, {[&](HWND d) {
            shownText = Text(d, IDC_CELLTASK_TEXT);
            shownTask = Text(d, IDC_TASK_TEXT);
            shownIcon = Selection(d, IDC_CELLTASK_ICON, true);
            // The icon combo lists kTaskIconCount icons, the first meaning none.
            EXPECT_EQ(SendDlgItemMessageW(d, IDC_CELLTASK_ICON, CB_GETCOUNT, 0, 0), kTaskIconCount);
            SetDlgItemTextW(d, IDC_TASK_TEXT, u"Sel(B5)");
            Choose(d, IDC_CELLTASK_ICON, kTaskIconGoto, true);
            SendMessageW(d, WM_COMMAND, IDOK, 0);
        }});
    EXPECT_EQ(shownText, u"Hello");
    EXPECT_EQ(shownTask, u"");
    EXPECT_EQ(shownIcon, 0);
    // Text, icon and task are joined into one cell text, entered as a single undo step named like
    // typing.
    EXPECT_EQ(CellText(0, 0), u"Hello#Icon:6#Task:Sel(B5)");
    EXPECT_EQ(std::u16string(UndoDescription(UndoHistoryOf(CurrentSession()))), u"Typing in A1");
    // Shown again in parts; the task emptied, the cell keeps its text only.
    Run(ID_TASK_CELL, {[&](HWND d) {
            shownText = Text(d, IDC_CELLTASK_TEXT);
            shownTask = Text(d, IDC_TASK_TEXT);
            shownIcon = Selection(d, IDC_CELLTASK_ICON, true);
            // An emptied task makes OK store the display text alone.
            SetDlgItemTextW(d, IDC_TASK_TEXT, u"");
            SendMessageW(d, WM_COMMAND, IDOK, 0);
        }});
    EXPECT_EQ(shownText, u"Hello");
    EXPECT_EQ(shownTask, u"Sel(B5)");
    EXPECT_EQ(shownIcon, kTaskIconGoto);
    EXPECT_EQ(CellText(0, 0), u"Hello");
}

TEST_F(TaskDialogsTest, CellTextAndTaskMayHold234CharactersTogether) {
    // With 200 text characters, a 34-character task reaches 234 together and is taken, while 35
    // goes one over and is refused.
    const std::u16string text(200, u'a');
    struct Case {
        size_t taskLength;
        bool taken;
    } cases[] = {{35, false}, {34, true}};
    for (const Case& c : cases) {
        // "x = 1" padded with spaces to the length.
        std::u16string task = u"x = 1" + std::u16string(c.taskLength - 5, u' ');
        const size_t before = Messages().size();
        Run(ID_TASK_CELL, {[&](HWND d) {
                SetDlgItemTextW(d, IDC_CELLTASK_TEXT, text.c_str());
                SetDlgItemTextW(d, IDC_TASK_TEXT, task.c_str());
                SendMessageW(d, WM_COMMAND, IDOK, 0);
                // Refused, it is still there to be cancelled.
                if (Messages().size() > before) SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
            }});
        // A new message means refusal; no message means the cell got the joined text.
        EXPECT_EQ(Messages().size() == before, c.taken) << c.taskLength;
        EXPECT_EQ(ActiveCellText() == text + u"#Task:" + task, c.taken) << c.taskLength;
    }
    EXPECT_EQ(
        Messages(),
        (std::vector<std::u16string>{u"Task is too long (max. length of cell task + cell text is 255 characters)."}));
}

TEST_F(TaskDialogsTest, ACellTaskThatDoesNotCompileKeepsTheDialogAndTheCell) {
    Enter(0, 0, u"Keep");
    DWORD caret = 0;
    Run(ID_TASK_CELL, {[&](HWND d) {
            // The stray ")" makes the task fail to compile.
            SetDlgItemTextW(d, IDC_TASK_TEXT, u"x = 1 )");
            SendMessageW(d, WM_COMMAND, IDOK, 0);
            // The caret is read after OK, while the refused dialog is still open, and is expected
            // past the start of the text.
            caret = Caret(d, IDC_TASK_TEXT);
            SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
        }});
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_GT(caret, 0u);
    EXPECT_EQ(CellText(0, 0), u"Keep");
}

// A cell task is not edited as text: a double tap on it, or a tap into the
// formula bar, opens its dialog.
TEST_F(TaskDialogsTest, ADoubleTapOnACellTaskOpensItsDialog) {
    // A cell text with a task marker makes a cell task.
    Enter(1, 1, u"Go#Task:Sel(A1)");
    Select(1, 1, 1, 1);
    std::u16string shown;
    harness.WhenIdle([&] {
        shown = Text(GetActiveWindow(), IDC_CELLTASK_TEXT);
        SendMessageW(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
    });
    const POINT p{app->layout.gridRect.left + 5, app->layout.gridRect.top + 5};
    SendMessageW(app->hwndMain, WM_LBUTTONDBLCLK, 0, MAKELPARAM(p.x, p.y));
    harness.PumpUntilIdle();
    EXPECT_EQ(harness.IdleStepsLeft(), 0u);
    EXPECT_EQ(shown, u"Go");
    // The dialog opened instead of editing: the formula bar is not in edit mode.
    EXPECT_FALSE(app->formulaBar.editing);
}

// ---- Insert in Cell -------------------------------------------------------------------------

TEST_F(TaskDialogsTest, PictureAndSoundPutTheChosenFileIntoTheirTasks) {
    struct Case {
        UINT command;
        std::u16string title, display;
        std::u16string (*task)(std::u16string_view);
        int icon;
    } cases[] = {
        {ID_INSERT_PICTURE, u"Choose Picture", u"Picture", ShowPictureTaskText, kTaskIconPicture},
        {ID_INSERT_SOUND, u"Choose Sound", u"Sound", PlaySoundTaskText, kTaskIconSound},
    };
    // A path with a quote and a second call inside it, to see that quoting keeps it one literal.
    const std::u16string path = u"\\Storage Card\\x\") RunApp(\"evil.wav";
    for (const Case& c : cases) {
        // The answer serves one file dialog, so the second command below meets a cancelled one.
        harness.Answer("filedialog", 1, path);
        harness.Command(int(c.command));
        harness.PumpUntilIdle();
        ASSERT_FALSE(harness.Calls().empty());
        // The last recorded call is the file dialog, titled by the command.
        EXPECT_EQ(harness.Calls().back().text, c.title);
        const std::u16string stored = ActiveCellText();
        EXPECT_EQ(stored, MakeCellTaskText(c.display, c.task(path), c.icon));
        EXPECT_EQ(CheckTaskSyntax(CellTaskProgram(stored).c_str()), -1);
        // The chosen file's folder becomes the document folder.
        EXPECT_EQ(std::u16string(app->files.docDir), u"\\Storage Card");
        // Cancelled: the cell stays.
        harness.Command(int(c.command));
        harness.PumpUntilIdle();
        EXPECT_EQ(ActiveCellText(), stored);
    }
    // After both cases the cell holds the sound task, icon 4, with every quote of the path
    // doubled.
    EXPECT_EQ(ActiveCellText(), u"Sound#Icon:4#Task:PlaySound(\"\\Storage Card\\x\"\") RunApp(\"\"evil.wav\")");
}

TEST_F(TaskDialogsTest, HyperlinkToACellOrAWebPage) {
    // A cell that already holds a task with icon 3; the dialog shows only its display text.
    Enter(0, 0, u"Old#Icon:3#Task:x = 1");
    std::u16string display;
    bool addressEnabled = true, stayed = false;
    HWND dialog = nullptr;
    Run(ID_INSERT_HYPERLINK, {[&](HWND d) {
                                  dialog = d;
                                  display = Text(d, IDC_HYPERLINK_DISPLAY);
                                  // Cell reference is the starting mode, so the address box is
                                  // disabled.
                                  addressEnabled = Enabled(d, IDC_HYPERLINK_ADDRESS);
                                  EXPECT_TRUE(Enabled(d, IDC_HYPERLINK_REFERENCE));
                                  SetDlgItemTextW(d, IDC_HYPERLINK_DISPLAY, u"Totals");
                                  // "nowhere" is no reference: OK is refused with a message and
                                  // the dialog stays for the next step.
                                  SetDlgItemTextW(d, IDC_HYPERLINK_REFERENCE, u"nowhere");
                                  SendMessageW(d, WM_COMMAND, IDOK, 0);
                              },
                              [&](HWND d) {
                                  stayed = d == dialog;
                                  // Only the reference is kept and the rest after it is dropped,
                                  // as the stored Sel(Sheet2!C7) shows.
                                  SetDlgItemTextW(d, IDC_HYPERLINK_REFERENCE, u"sheet2!c7) RunApp(\"x\")");
                                  SendMessageW(d, WM_COMMAND, IDOK, 0);
                              }});
    EXPECT_EQ(display, u"Old");
    EXPECT_FALSE(addressEnabled);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Messages(), (std::vector<std::u16string>{u"Reference expected"}));
    // A cell link gets icon 6 and a Sel task.
    EXPECT_EQ(CellText(0, 0), u"Totals#Icon:6#Task:Sel(Sheet2!C7)");
    Run(ID_INSERT_HYPERLINK, {[&](HWND d) {
            // Web switches the boxes: address on, reference off.
            Click(d, IDC_HYPERLINK_WEB);
            EXPECT_TRUE(Enabled(d, IDC_HYPERLINK_ADDRESS));
            EXPECT_FALSE(Enabled(d, IDC_HYPERLINK_REFERENCE));
            SetDlgItemTextW(d, IDC_HYPERLINK_ADDRESS, u"http://x.example/?q=\"a\"");
            SendMessageW(d, WM_COMMAND, IDOK, 0);
        }});
    // A web link gets icon 7 and an IBrowser task with the address's quotes doubled.
    EXPECT_EQ(CellText(0, 0), u"Totals#Icon:7#Task:IBrowser(\"http://x.example/?q=\"\"a\"\"\")");
}

TEST_F(TaskDialogsTest, NoneOfTheFiveCommandsActsWhileProtected) {
    Enter(0, 0, u"Locked");
    // With the sheet protected, all five commands must stop before they open anything.
    Sheet().protectedFlag = 1;
    harness.Answer("filedialog", 1, u"\\My Documents\\a.jpg");
    // A file answer and an idle step are queued, so any dialog or file chooser that opened would
    // show in the counts below.
    harness.WhenIdle([] { SendMessageW(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0); });
    const std::function<void()> commands[] = {[&] { WorkbookTaskCommand(*app); }, [&] { CellTaskCommand(*app); },
                                              [&] { InsertPictureTask(*app, app->files); },
                                              [&] { InsertSoundTask(*app, app->files); },
                                              [&] { InsertHyperlinkCommand(*app); }};
    for (const auto& command : commands) {
        command();
        harness.PumpUntilIdle();
    }
    EXPECT_EQ(harness.IdleStepsLeft(), 1u);  // no dialog waited
    EXPECT_TRUE(harness.Calls().empty());    // no file dialog
    EXPECT_EQ(CellText(0, 0), u"Locked");
}

}  // namespace
