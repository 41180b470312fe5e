// The main window's requests from outside: another program's open request,
// and closing while a task runs or a dialog is up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/model/apperror.h"
#include "engine/edit/tasks.h"
#include "engine/formula/recalc.h"
#include "lumo_fixture.h"
#include "sheetapp/files/files.h"
#include "sheetapp/program/enginehost.h"
#include "sheetapp/program/mainwnd.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/tabbar.h"
#include "platform/user/sip.h"
#include "platform/user/testhooks.h"

namespace {

class MainWindowTest : public LumoTest {
protected:
    // A comma-separated file on the device: "\My Documents\<name>".
    std::u16string WriteCsv(const std::string& name, const std::string& text) {
        const auto folder = device.dir() / "My Documents";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / name) << text;
        return u"\\My Documents\\" + std::u16string(name.begin(), name.end());
    }
    // The layout the Text File dialog proposes, taken when it next comes up.
    void ConfirmTextLayout() {
        harness.WhenIdle([] { Click(GetActiveWindow(), IDOK); });
    }
    LRESULT SendOpenRequest(const std::u16string& path, size_t bytes) {
        COPYDATASTRUCT data{kCopyDataOpen, DWORD(bytes), const_cast<char16_t*>(path.c_str())};
        return SendMessageW(app->hwndMain, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    }
    static size_t WithNul(const std::u16string& s) { return (s.size() + 1) * sizeof(char16_t); }
    static size_t MessageBoxes() {
        size_t n = 0;
        for (const user::testhooks::Call& call : user::testhooks::Calls()) n += call.kind == "messagebox" ? 1 : 0;
        return n;
    }
};

TEST_F(MainWindowTest, AnOpenRequestOpensTheFileUnlessItIsMalformedOrWorkWouldBeLost) {
    const std::u16string path = WriteCsv("a.csv", "41,42\n");
    EXPECT_EQ(SendOpenRequest(path, path.size() * sizeof(char16_t)), FALSE);  // no NUL inside
    EXPECT_EQ(CellText(0, 0), u"");
    // Unsaved changes: the request is taken and answered at once; the user is
    // asked afterwards, and Cancel keeps them.
    app->doc->modified = 1;
    user::testhooks::ClearCalls();
    EXPECT_EQ(SendOpenRequest(path, WithNul(path)), TRUE);
    EXPECT_EQ(MessageBoxes(), 0u);
    harness.Answer("messagebox", IDCANCEL);
    harness.PumpUntilIdle();
    EXPECT_EQ(MessageBoxes(), 1u);
    EXPECT_EQ(CellText(0, 0), u"");
    app->doc->modified = 0;
    ConfirmTextLayout();
    EXPECT_EQ(SendOpenRequest(path, WithNul(path)), TRUE);
    EXPECT_DOUBLE_EQ(Value(1, 0)->Number(), 42);
    ClearAppError();
    EXPECT_EQ(SendOpenRequest(u"\\My Documents\\missing.lu", WithNul(u"\\My Documents\\missing.lu")), FALSE);
    ClearAppError();
    EXPECT_DOUBLE_EQ(Value(1, 0)->Number(), 42);  // a refused file leaves the workbook
}

// "Save changes?" is asked after the request has been answered; No opens
// the file. Of two requests that come before the user answers, the later
// one is opened.
TEST_F(MainWindowTest, AnOpenRequestAsksAboutUnsavedChangesAfterAnswering) {
    const std::u16string first = WriteCsv("e.csv", "1\n"), second = WriteCsv("f.csv", "2\n");
    app->doc->modified = 1;
    user::testhooks::ClearCalls();
    EXPECT_EQ(SendOpenRequest(first, WithNul(first)), TRUE);
    EXPECT_EQ(SendOpenRequest(second, WithNul(second)), TRUE);
    EXPECT_EQ(MessageBoxes(), 0u);
    harness.Answer("messagebox", IDNO);
    ConfirmTextLayout();
    harness.PumpUntilIdle();
    EXPECT_EQ(MessageBoxes(), 1u);
    EXPECT_EQ(harness.Calls().back().text, u"Save changes?");
    EXPECT_DOUBLE_EQ(Value(0, 0)->Number(), 2);
}

// The error of a failed open request is shown after the request has been
// answered: the program that asked never waits on a message box here.
TEST_F(MainWindowTest, AFailedOpenRequestShowsItsErrorAfterAnswering) {
    user::testhooks::ClearCalls();
    const std::u16string missing = u"\\My Documents\\missing.lu";
    EXPECT_EQ(SendOpenRequest(missing, WithNul(missing)), FALSE);
    EXPECT_EQ(MessageBoxes(), 0u);
    EXPECT_EQ(AppErrorPending(), 0);
    harness.PumpUntilIdle();
    EXPECT_EQ(MessageBoxes(), 1u);
}

// A host that, polled in the middle of some long work, sends the main window
// what another program would: an open request for `path` among others.
class RequestingHost : public AppEngineHost {
public:
    explicit RequestingHost(App& app) : AppEngineHost(app), app(app) {}
    App& app;
    HWND main = nullptr;
    std::u16string path;
    int polls = 0;
    LRESULT openResult = -1;

protected:
    void SendOpenRequest() {
        COPYDATASTRUCT data{kCopyDataOpen, DWORD((path.size() + 1) * 2), const_cast<char16_t*>(path.c_str())};
        openResult = SendMessageW(main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    }
};

// While a cell's new-value task runs, the window is asked to close, to open
// another file and to run the Close command.
class CloseDuringTaskHost : public RequestingHost {
public:
    using RequestingHost::RequestingHost;
    bool workbookDuring = false;
    bool BreakRequested() override {
        if (polls++ == 0) {
            SendMessageW(main, WM_CLOSE, 0, 0);
            SendMessageW(main, WM_COMMAND, ID_FILE_CLOSE, 0);
            SendOpenRequest();
            workbookDuring = app.doc != nullptr && IsWindow(main);
        }
        return false;
    }
};

TEST_F(MainWindowTest, WhileATaskRunsTheWorkbookStaysAndTheCloseWaitsForItsEnd) {
    CloseDuringTaskHost host(*app);
    host.main = app->hwndMain;
    host.path = WriteCsv("b.csv", "1\n");
    const int32_t n = AddTask(*app->doc->tasks, u"Count", u"x = 0 while x < 3000 do x = x + 1 end");
    (*app->doc->tasks)[n].triggerKind = kTriggerNewValue;
    (*app->doc->tasks)[n].trigger.range = CellRange{0, 0, 0, 0};
    SetEngineHost(&host);
    SendMessageW(app->hwndMain, WM_CHAR, u'5', 0);
    SendMessageW(app->formulaBar.edit, WM_CHAR, u'\r', 0);
    SetEngineHost(app->host.get());
    EXPECT_GT(host.polls, 0);
    EXPECT_TRUE(host.workbookDuring);
    EXPECT_EQ(host.openResult, FALSE);
    ASSERT_TRUE(IsWindow(app->hwndMain));
    EXPECT_DOUBLE_EQ(Value(0, 0)->Number(), 5);
    // The close that waited is carried out now, once the typed entry may go.
    harness.Answer("messagebox", IDNO);
    harness.PumpUntilIdle();
    EXPECT_FALSE(IsWindow(app->hwndMain));
    EXPECT_EQ(app->doc, nullptr);
}

// A dialog of the program disables the main window while it works on the
// workbook: requests from outside wait for it or are refused.
TEST_F(MainWindowTest, WhileADialogIsUpTheWorkbookStaysAndTheCloseWaitsForTheCommandsEnd) {
    const std::u16string path = WriteCsv("c.csv", "7\n");
    EnableWindow(app->hwndMain, FALSE);
    EXPECT_EQ(SendOpenRequest(path, WithNul(path)), FALSE);
    SendMessageW(app->hwndMain, WM_CLOSE, 0, 0);
    harness.PumpUntilIdle();
    ASSERT_TRUE(IsWindow(app->hwndMain));
    EXPECT_NE(app->doc, nullptr);
    EXPECT_EQ(CellText(0, 0), u"");
    // The dialog's command ends: the close that waited is carried out.
    EnableWindow(app->hwndMain, TRUE);
    SendMessageW(app->hwndMain, WM_COMMAND, ID_VIEW_ZOOM100, 0);
    harness.Answer("messagebox", IDNO);  // the zoom is kept with the workbook
    harness.PumpUntilIdle();
    EXPECT_FALSE(IsWindow(app->hwndMain));
    EXPECT_EQ(app->doc, nullptr);
}

// A long recalculation looks for Escape now and then, and so lets messages
// from other programs through: the workbook stays under it.
class OpenDuringRecalcHost : public RequestingHost {
public:
    using RequestingHost::RequestingHost;
    WorkbookDoc* docDuring = nullptr;
    bool RecalcBreakRequested() override {
        if (polls++ == 0) {
            // Were the open let through, "Save changes?" would be answered
            // No; held, the answer goes to the close that waits.
            user::testhooks::Answer("messagebox", IDNO);
            SendOpenRequest();
            docDuring = app.doc;
            SendMessageW(main, WM_CLOSE, 0, 0);
        }
        return AppEngineHost::RecalcBreakRequested();
    }
};

class RecalcBreakTest : public MainWindowTest {
protected:
    // Column A: one more formula than a recalculation evaluates before it
    // first looks for Escape, each "=$B$1+row".
    static constexpr int kRows = kRecalcPollInterval + 20;
    void SetUp() override {
        MainWindowTest::SetUp();
        for (int r = 0; r < kRows; ++r) Enter(0, r, u"=$B$1+" + ToU16(r));
        harness.PumpUntilIdle();
    }
    static std::u16string ToU16(int n) {
        const std::string s = std::to_string(n);
        return std::u16string(s.begin(), s.end());
    }
    // Types the value into B1 as the user does: a key, then Enter.
    void TypeIntoB1(char16_t digit) {
        Select(1, 0, 1, 0);
        SendMessageW(app->hwndMain, WM_CHAR, digit, 0);
        SendMessageW(app->formulaBar.edit, WM_CHAR, u'\r', 0);
    }
    const FormulaRec* Formula(int row) {
        const CellRecord* cell = SheetGetCell(Sheet(), 0, row);
        return cell && cell->value.Type() == kValueFormula ? cell->value.Formula() : nullptr;
    }
};

TEST_F(RecalcBreakTest, EscapeStopsARecalculationAndLeavesTheRestMarked) {
    PostMessageW(app->hwndMain, WM_KEYDOWN, VK_ESCAPE, 0);
    TypeIntoB1(u'5');
    // The formulas evaluated before Escape was seen have the new value; the
    // others keep the old one, marked for the next recalculation.
    const int evaluated = kRecalcPollInterval - 1;
    for (int r : {0, evaluated - 1, evaluated, kRows - 1}) {
        ASSERT_NE(Formula(r), nullptr);
        const bool done = r < evaluated;
        EXPECT_DOUBLE_EQ(Value(0, r)->Number(), (done ? 5 : 0) + r) << r;
        EXPECT_EQ(FormulaIsStale(*Formula(r)), !done) << r;
    }
    MSG left;
    EXPECT_FALSE(PeekMessageW(&left, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));  // Escape taken
    TypeIntoB1(u'6');
    EXPECT_DOUBLE_EQ(Value(0, kRows - 1)->Number(), 6 + kRows - 1);
    EXPECT_FALSE(FormulaIsStale(*Formula(kRows - 1)));
}

// Commands another program sends while a recalculation looks for Escape
// would change or free the formulas under it: they are refused.
class CommandDuringRecalcHost : public AppEngineHost {
public:
    using AppEngineHost::AppEngineHost;
    HWND main = nullptr;
    int polls = 0;
    bool RecalcBreakRequested() override {
        if (polls++ == 0) {
            SendMessageW(main, WM_COMMAND, ID_EDIT_SELECTALL, 0);
            SendMessageW(main, WM_COMMAND, ID_EDIT_CLEARALL, 0);
        }
        return AppEngineHost::RecalcBreakRequested();
    }
};

TEST_F(RecalcBreakTest, CommandsSentDuringARecalculationAreRefused) {
    TypeIntoB1(u'4');
    CommandDuringRecalcHost host(*app);
    host.main = app->hwndMain;
    SetEngineHost(&host);
    SendMessageW(app->hwndMain, WM_COMMAND, ID_EDIT_UNDO, 0);  // recalculates
    SetEngineHost(app->host.get());
    EXPECT_GT(host.polls, 0);
    ASSERT_NE(Formula(kRows - 1), nullptr);
    EXPECT_DOUBLE_EQ(Value(0, kRows - 1)->Number(), kRows - 1);
}

// A close sent while the recalculation of a file being opened looks for
// Escape waits for the open to end, then is carried out.
class CloseDuringOpenHost : public AppEngineHost {
public:
    using AppEngineHost::AppEngineHost;
    HWND main = nullptr;
    int polls = 0;
    bool RecalcBreakRequested() override {
        if (polls++ == 0) SendMessageW(main, WM_CLOSE, 0, 0);
        return AppEngineHost::RecalcBreakRequested();
    }
};

TEST_F(RecalcBreakTest, ACloseDuringTheRecalculationOfAnOpenIsCarriedOutAfterIt) {
    // NOW() makes the file recalculate as it opens.
    Enter(1, 0, u"=NOW()");
    const std::u16string path = u"\\My Documents\\long.lu";
    std::filesystem::create_directories(device.dir() / "My Documents");
    ASSERT_TRUE(SaveWorkbook(*app, app->files, path.c_str()));
    app->doc->modified = 0;
    CloseDuringOpenHost host(*app);
    host.main = app->hwndMain;
    SetEngineHost(&host);
    EXPECT_EQ(SendOpenRequest(path, WithNul(path)), TRUE);
    SetEngineHost(app->host.get());
    EXPECT_GT(host.polls, 0);
    harness.PumpUntilIdle();
    EXPECT_FALSE(IsWindow(app->hwndMain));
}

TEST_F(RecalcBreakTest, AnOpenRequestDuringARecalculationIsRefusedAndTheCloseWaits) {
    OpenDuringRecalcHost host(*app);
    host.main = app->hwndMain;
    host.path = WriteCsv("d.csv", "9\n");
    WorkbookDoc* const doc = app->doc;
    SetEngineHost(&host);
    TypeIntoB1(u'3');
    SetEngineHost(app->host.get());
    EXPECT_GT(host.polls, 0);
    EXPECT_EQ(host.openResult, FALSE);
    EXPECT_EQ(host.docDuring, doc);
    ASSERT_TRUE(IsWindow(app->hwndMain));
    EXPECT_EQ(app->doc, doc);
    EXPECT_DOUBLE_EQ(Value(0, kRows - 1)->Number(), 3 + kRows - 1);  // the whole recalculation ran
    EXPECT_FALSE(WorkbookHeld());
    // The close that waited is carried out once the entry is done.
    harness.PumpUntilIdle();
    EXPECT_FALSE(IsWindow(app->hwndMain));
}

TEST_F(MainWindowTest, TheWindowMakesRoomForTheInputPanelAndTakesItBack) {
    auto tapPanelButton = [&] {
        harness.Tap(180, 307);  // the taskbar's input-panel button
        harness.PumpUntilIdle();
    };
    auto bottom = [&] {
        RECT r{};
        GetWindowRect(app->hwndMain, &r);
        return int(r.bottom);
    };
    SIPINFO sip{};
    sip.cbSize = sizeof sip;
    ASSERT_TRUE(SipGetInfo(&sip));
    EXPECT_EQ(bottom(), sip.rcSipRect.bottom);
    tapPanelButton();
    ASSERT_TRUE(SipGetInfo(&sip));
    ASSERT_TRUE(sip.fdwFlags & SIPF_ON);
    EXPECT_EQ(bottom(), sip.rcSipRect.top);
    EXPECT_LE(app->layout.hScrollRect.bottom, sip.rcSipRect.top);  // the sheet's scroll bar stays in view
    tapPanelButton();
    ASSERT_TRUE(SipGetInfo(&sip));
    EXPECT_FALSE(sip.fdwFlags & SIPF_ON);
    EXPECT_EQ(bottom(), sip.rcSipRect.bottom);
}

}  // namespace

// Close ends the program through its message loop; what reaches the window
// before that, keys typed after the tap on Close or another program's
// requests, finds no workbook and does nothing.
TEST_F(MainWindowTest, WhatArrivesAfterCloseFindsNoWorkbookAndDoesNothing) {
    const HWND main = app->hwndMain;
    harness.Command(ID_FILE_CLOSE);
    ASSERT_EQ(app->doc, nullptr);
    ASSERT_TRUE(IsWindow(main));
    const struct {
        UINT msg;
        WPARAM w;
        LPARAM l;
    } late[] = {
        {WM_CHAR, 'a', 0},
        {WM_KEYDOWN, VK_DOWN, 0},
        {WM_KEYDOWN, VK_F2, 0},
        {WM_LBUTTONDOWN, 0, MAKELPARAM(60, 80)},
        {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(90, 120)},
        {WM_LBUTTONUP, 0, MAKELPARAM(90, 120)},
        {WM_COMMAND, ID_EDIT_COPY, 0},
    };
    for (const auto& m : late) EXPECT_EQ(SendMessageW(main, m.msg, m.w, m.l), 0) << m.msg;
    EXPECT_EQ(app->doc, nullptr);
}

// The windows of a run work on its App: the program's end takes them down
// before the App goes, so no message reaches an App that is gone.
TEST_F(MainWindowTest, StoppingTheProgramTakesItsWindowsDownBeforeTheAppGoes) {
    const HWND main = app->hwndMain, editor = app->formulaBar.edit;
    ASSERT_TRUE(IsWindow(main));
    StopProgram(*app);
    app.reset();
    EXPECT_FALSE(IsWindow(main));
    EXPECT_FALSE(editor && IsWindow(editor));
    harness.PumpUntilIdle();
    // A new run for the fixture to end: the class registered by the first
    // serves the window of the second, which finds the new App.
    app = std::make_unique<App>();
    StartProgram(*app);
    ASSERT_TRUE(InitInstance(*app, lumoResourceModule(), lumoResourceModule(), SW_SHOW));
    harness.PumpUntilIdle();
    EXPECT_NE(app->hwndMain, nullptr);
    EXPECT_NE(app->tabBar->owner, nullptr);
}

// A host that goes while the engine still has it leaves the engine: the
// engine's next call reaches the do-nothing host, not the one that is gone.
TEST_F(MainWindowTest, AnEngineHostThatGoesLeavesTheEngine) {
    auto host = std::make_unique<AppEngineHost>(*app);
    SetEngineHost(host.get());
    const EngineHost* const gone = host.get();
    host.reset();
    EXPECT_NE(&Host(), gone);
    Host().InvalidateView();
    SetEngineHost(app->host.get());
}
