/*
 * Tests the application layer over a display test harness or a temporary device: the run's exit
 * code, profile values in the registry, the recent-file list and its menu, command-line parsing,
 * the message-box caption, class-name prefixing, TRACE and the wait cursor. CQuitApp shapes
 * AfxWinMain's run: with `start` true it opens a frame and posts a quit at once, with `start`
 * false it fails start-up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/classlib/app.h"
#include "platform/classlib/dc.h"
#include "platform/classlib/frame.h"
#include "platform/classlib/tests/res/ids.h"
#include "platform/display/harness.h"
#include "platform/kernel/process.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/user/menu.h"
#include "platform/user/screen.h"

// The module the tests hand to AfxWinMain and AfxSetResourceHandle, holding IDR_TEST.
HINSTANCE classlibtestResourceModule();

namespace {

class CQuitApp : public CWinApp {
public:
    BOOL start = TRUE;
    int quitCode = 0;
    BOOL InitInstance() override {
        if (!start) return FALSE;
        auto* frame = new CFrameWnd;
        if (!frame->LoadFrame(IDR_TEST, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) return FALSE;
        m_pMainWnd = frame;
        frame->ShowWindow(m_nCmdShow);
        // Posted before the loop starts, so the loop's first message is the quit and AfxWinMain
        // returns quitCode.
        PostQuitMessage(quitCode);
        return TRUE;
    }
};

TEST(App, RunGivesTheQuitMessagesExitCodeAndFalseStartEndsAtOnce) {
    display::TestHarness t;
    {
        CQuitApp app;
        app.quitCode = 18;
        EXPECT_EQ(AfxWinMain(classlibtestResourceModule(), u""), 18);
        EXPECT_EQ(Utf16ToUtf8(AfxGetAppName()), "Tester");
        EXPECT_EQ(AfxGetMainWnd(), nullptr);  // the frame went with the program
    }
    {
        CQuitApp app;
        app.start = FALSE;
        EXPECT_EQ(AfxWinMain(classlibtestResourceModule(), u""), 0);
    }
}

TEST(App, ProfileValuesLiveUnderTheRegistryKeyAndBadValuesGiveTheDefault) {
    device::ScopedTempDevice device;
    CWinApp app(u"Numora");
    app.SetRegistryKey(u"Local AppWizard-Generated Applications");
    const std::u16string key = u"Software\\Local AppWizard-Generated Applications\\Numora\\Settings";
    EXPECT_TRUE(app.WriteProfileInt(u"Settings", u"Mode", 1104));
    // The value sits under Software, then the registry key, the program's name and the section, as
    // a DWORD.
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, key, u"Mode"), std::optional<DWORD>(1104));
    EXPECT_EQ(app.GetProfileInt(u"Settings", u"Mode", 1), 1104u);
    EXPECT_TRUE(app.WriteProfileString(u"Settings", u"Skin", u"Rubber"));
    EXPECT_EQ(app.GetProfileString(u"Settings", u"Skin"), u"Rubber");
    // Values of the wrong type, written by someone else, are not read as settings.
    registry::WriteString(HKEY_CURRENT_USER, key, u"Count", u"12");
    BYTE odd[3] = {1, 2, 3};
    // Stored as REG_DWORD with only three bytes; read as a string it is the wrong type and gives
    // the default.
    registry::WriteValue(HKEY_CURRENT_USER, key, u"Name", REG_DWORD, odd, 3);
    EXPECT_EQ(app.GetProfileInt(u"Settings", u"Count", 7), 7u);
    EXPECT_EQ(app.GetProfileString(u"Settings", u"Name", u"none"), u"none");
    EXPECT_EQ(app.GetProfileInt(u"Missing", u"Mode", 3), 3u);
}

TEST(App, RecentFileListKeepsFourWithTheReopenedFileOnTop) {
    device::ScopedTempDevice device;
    CWinApp app(u"Ovira");
    app.SetRegistryKey(u"Test");
    app.LoadStdProfileSettings(4);
    // Five into a list of four: the oldest, a.ovx, falls off.
    for (const char16_t* p : {u"\\a.ovx", u"\\b.ovx", u"\\c.ovx", u"\\d.ovx", u"\\e.ovx"}) app.AddToRecentFileList(p);
    // Matches c.ovx without regard to case, so that entry moves to the top with this spelling
    // instead of adding a fifth.
    app.AddToRecentFileList(u"\\C.OVX");  // the same file, however spelt
    // A second start reads what the first wrote.
    CWinApp again(u"Ovira");
    again.SetRegistryKey(u"Test");
    again.LoadStdProfileSettings(4);
    ASSERT_EQ(again.m_pRecentFileList->GetSize(), 4);
    const char16_t* expected[] = {u"\\C.OVX", u"\\e.ovx", u"\\d.ovx", u"\\b.ovx"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ((*again.m_pRecentFileList)[i], expected[i]);
}

TEST(App, EmptyRecentFileListKeepsTheMenusOwnText) {
    device::ScopedTempDevice device;
    CWinApp app(u"Ovira");
    app.SetRegistryKey(u"Test");
    app.LoadStdProfileSettings(4);
    HMENU file = CreatePopupMenu();
    // The placeholder item whose command id the recent-file update replaces with the list's
    // entries.
    AppendMenuW(file, MF_STRING, ID_FILE_MRU_FILE1, u"История");
    AppendMenuW(file, MF_STRING, ID_APP_EXIT, u"Выход");
    CCmdUI item;
    item.m_nID = ID_FILE_MRU_FILE1;
    item.m_pMenu = file;
    auto text = [&](int position) {
        WCHAR buf[64] = {};
        GetMenuStringW(file, UINT(position), buf, 64, MF_BYPOSITION);
        return std::u16string(buf);
    };
    // Empty, filled, emptied again: the placeholder is the menu's text each time.
    app.OnUpdateRecentFileMenu(&item);
    EXPECT_EQ(text(0), u"История");
    // With no files the placeholder stays and is greyed.
    EXPECT_TRUE(GetMenuState(file, ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED);
    app.AddToRecentFileList(u"\\My Documents\\a.ovx");
    app.AddToRecentFileList(u"\\b.ovx");
    app.OnUpdateRecentFileMenu(&item);
    // Newest first, numbered with an access key, shown by file name without its folder.
    EXPECT_EQ(text(0), u"&1 b.ovx");
    EXPECT_EQ(text(1), u"&2 a.ovx");
    EXPECT_EQ(text(2), u"Выход");
    app.m_pRecentFileList->Remove(0);
    app.m_pRecentFileList->Remove(0);
    app.OnUpdateRecentFileMenu(&item);
    // The items inserted for a.ovx and b.ovx are gone again, leaving the two original ones.
    EXPECT_EQ(GetMenuItemCount(file), 2);
    EXPECT_EQ(text(0), u"История");
    EXPECT_TRUE(GetMenuState(file, ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED);
    DestroyMenu(file);
}

// The program's arguments, one word each: a path with blanks is one file.
TEST(App, CommandLineNamesOneFileAndIgnoresFlagsAndOverlongNames) {
    struct Case {
        std::vector<std::u16string> arguments;
        CCommandLineInfo::Shell shell;
        const char16_t* file;
    };
    // 300 characters: an overlong name, which the parse treats as no file.
    std::u16string longName(300, u'x');
    // Flags such as -x or /flag are skipped, the first name is the file and later ones are
    // dropped; no name means FileNew.
    const Case cases[] = {
        {{}, CCommandLineInfo::FileNew, u""},
        {{u"\\My Documents\\a b.ovx"}, CCommandLineInfo::FileOpen, u"\\My Documents\\a b.ovx"},
        {{u"-x", u"\\My Documents\\a b.ovx", u"c.ovx"}, CCommandLineInfo::FileOpen, u"\\My Documents\\a b.ovx"},
        {{u"/flag"}, CCommandLineInfo::FileNew, u""},
        {{longName}, CCommandLineInfo::FileNew, u""},
    };
    for (const Case& c : cases) {
        process::SetArguments(c.arguments);
        CQuitApp line;
        line.start = FALSE;
        // The command-line text is ignored; ParseCommandLine reads the arguments set by
        // process::SetArguments.
        AfxWinMain(nullptr, u"ignored: the arguments count");
        CCommandLineInfo info;
        line.ParseCommandLine(info);
        EXPECT_EQ(info.m_nShellCommand, c.shell);
        EXPECT_EQ(info.m_strFileName, c.file);
    }
    // Restored to none so later tests start without arguments.
    process::SetArguments({});
}

TEST(App, MessageBoxCaptionIsTheProgramsName) {
    display::TestHarness t;
    CQuitApp app;
    app.start = FALSE;
    AfxWinMain(classlibtestResourceModule(), u"");
    AfxMessageBox(u"Hello");
    auto calls = t.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().text, u"Hello");
    // The harness records the caption in `detail`, and it matches the program name set up by
    // AfxWinMain.
    EXPECT_EQ(calls.back().detail, u"Tester");
}

TEST(App, RegisteredClassCarriesThePrefixOthersFindItBy) {
    display::TestHarness t;
    AfxSetResourceHandle(classlibtestResourceModule());
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"NUMORA";
    ASSERT_TRUE(AfxRegisterClass(&wc));
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->CreateEx(0, u"NUMORA", u"Numora", WS_OVERLAPPED, 0, 0, 240, 294, nullptr, nullptr));
    // Registered as NUMORA, the class is found under WCE_NUMORA, the prefixed name others search
    // for.
    EXPECT_EQ(FindWindowW(u"WCE_NUMORA", nullptr), frame->m_hWnd);
    frame->DestroyWindow();
}

TEST(App, TraceGoesToDebugOutput) {
    std::vector<std::u16string> lines;
    // Captures each TRACE line instead of sending it to the debug output; reset to null
    // afterwards.
    debugout::SetSink([&](const std::u16string& s) { lines.push_back(s); });
    TRACE(u"Failed to create menubar\n");
    TRACE(u"%d items\n", 3);
    debugout::SetSink(nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], u"Failed to create menubar\n");
    EXPECT_EQ(lines[1], u"3 items\n");
}

TEST(App, WaitCursorShowsABusyMarkInTheMiddleOfTheScreenWhileItLives) {
    display::TestHarness t;
    CWnd w;
    // A visible popup covering the checked area, so the pixels read before and after are its own
    // painting.
    ASSERT_TRUE(w.CreateEx(0, nullptr, u"w", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr));
    t.PumpUntilIdle();
    // Nine pixels above the middle, where the glass's top bar is drawn; read first to compare at
    // the end.
    const COLORREF before = t.Pixel(120, 160 - 9);
    {
        CWaitCursor wait;
        EXPECT_EQ(t.Pixel(120, 160 - 9), RGB(0, 0, 0));  // the glass's top bar
        EXPECT_EQ(t.Pixel(106, 146), RGB(0, 0, 0));      // the frame's corner
    }
    t.PumpUntilIdle();
    EXPECT_EQ(t.Pixel(120, 160 - 9), before);
}

}  // namespace
