// The main window's requests from outside: another program's open request,
// and closing while a task runs or a dialog is up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/model/apperror.h"
#include "engine/edit/tasks.h"
#include "lumo_fixture.h"
#include "sheetapp/program/enginehost.h"
#include "sheetapp/program/mainwnd.h"
#include "sheetapp/res/ids.h"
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
    app->doc->modified = 1;
    harness.Answer("messagebox", IDCANCEL);
    EXPECT_EQ(SendOpenRequest(path, WithNul(path)), FALSE);  // unsaved changes stay
    EXPECT_EQ(CellText(0, 0), u"");
    app->doc->modified = 0;
    EXPECT_EQ(SendOpenRequest(path, WithNul(path)), TRUE);
    EXPECT_DOUBLE_EQ(Value(1, 0)->Number(), 42);
    ClearAppError();
    EXPECT_EQ(SendOpenRequest(u"\\My Documents\\missing.lu", WithNul(u"\\My Documents\\missing.lu")), FALSE);
    ClearAppError();
    EXPECT_DOUBLE_EQ(Value(1, 0)->Number(), 42);  // a refused file leaves the workbook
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

// While a cell's new-value task runs, the window is asked to close, to open
// another file and to run the Close command.
class CloseDuringTaskHost : public AppEngineHost {
public:
    HWND main = nullptr;
    std::u16string path;
    int polls = 0;
    LRESULT openResult = -1;
    bool workbookDuring = false;
    bool BreakRequested() override {
        if (polls++ == 0) {
            SendMessageW(main, WM_CLOSE, 0, 0);
            SendMessageW(main, WM_COMMAND, ID_FILE_CLOSE, 0);
            COPYDATASTRUCT data{kCopyDataOpen, DWORD((path.size() + 1) * 2), const_cast<char16_t*>(path.c_str())};
            openResult = SendMessageW(main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
            workbookDuring = TheApp()->doc != nullptr && IsWindow(main);
        }
        return false;
    }
};

TEST_F(MainWindowTest, WhileATaskRunsTheWorkbookStaysAndTheCloseWaitsForItsEnd) {
    CloseDuringTaskHost host;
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
