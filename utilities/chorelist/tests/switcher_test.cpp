// Chorelist and jobwatch driven in-process, with other programs of the device
// (tests/peer) started as children; the tests end only the children they
// started.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "platform/base/error.h"
#include "platform/display/harness.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/process.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/toolhelp.h"
#include "platform/user/dialog.h"
#include "platform/user/remote.h"
#include "platform/user/tray.h"
#include "utilities/chorelist/switcher.h"
#include "utilities/chorelist/switcher_ids.h"

// These are the modules holding each program's template, icon and strings; RunSwitcher keeps the
// one it is given in g_state.instance.
HINSTANCE chorelistResourceModule();
HINSTANCE jobwatchResourceModule();

namespace {

constexpr DWORD kWaitMs = 60000;  // a bound against a hang, never a timing

// The caption's OK button of a dialog with a close button: left of it, as
// the pen finds it on the screen.
POINT CaptionOk(HWND dialog) {
    // As a worked case, a window rectangle with right 240 and top 0 gives the point (200, 14).
    RECT r{};
    GetWindowRect(dialog, &r);
    return {r.right - 40, r.top + 14};
}

// A peer program started through the launcher, ended by the test if still running.
class Peer {
public:
    explicit Peer(const std::u16string& title) : title_(title) {
        // Both named events are manual-reset and exist before the child starts, so a signal the
        // peer sets before Ready or Closed waits is kept.
        ready_ = CreateEventW(nullptr, TRUE, FALSE, (u"peer-ready " + title).c_str());
        closed_ = CreateEventW(nullptr, TRUE, FALSE, (u"peer-closed " + title).c_str());
        process::SetLaunchHook(nullptr);  // the harness only records launches; a peer must really start
        // The title is the whole command line, which the peer takes as its window title and as the
        // suffix of its event names.
        started_ = CreateProcessW(u"\\Windows\\peer.exe", title.c_str(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  nullptr, &info_);
    }
    // Terminates the child whether or not it has already ended, so a failed assertion leaves no
    // peer running; the handles are closed only when a process was made.
    ~Peer() {
        if (started_) {
            TerminateProcess(info_.hProcess, 0);
            CloseHandle(info_.hProcess);
            CloseHandle(info_.hThread);
        }
        CloseHandle(ready_);
        CloseHandle(closed_);
    }
    bool Ready() const { return started_ && WaitForSingleObject(ready_, kWaitMs) == WAIT_OBJECT_0; }
    // Waits for peer-closed, which the peer sets on WM_CLOSE before it destroys its window.
    bool Closed() const { return WaitForSingleObject(closed_, kWaitMs) == WAIT_OBJECT_0; }
    // Reads the state once and does not wait: true only while the exit code is STILL_ACTIVE.
    bool Running() const {
        DWORD code = 0;
        return GetExitCodeProcess(info_.hProcess, &code) && code == STILL_ACTIVE;
    }
    // Waits on the process handle itself, at most kWaitMs.
    bool Ended() const { return WaitForSingleObject(info_.hProcess, kWaitMs) == WAIT_OBJECT_0; }
    void Terminate() const { TerminateProcess(info_.hProcess, 0); }
    DWORD Id() const { return info_.dwProcessId; }

private:
    std::u16string title_;
    HANDLE ready_ = nullptr;
    HANDLE closed_ = nullptr;
    bool started_ = false;
    PROCESS_INFORMATION info_{};
};

class Switcher : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests read the Russian texts, whatever language a fresh device has.
        registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1049);
        devclock::UseReal();
        // Installs the peer at the path that Peer passes to CreateProcessW.
        process::InstallProgram(u"\\Windows\\peer.exe", "chorelist_test_peer");
    }
    void TearDown() override { user::remote::Shutdown(); }

    // The one dialog of the program run: titled by its program, Chorelist or jobwatch.
    static HWND Dialog() {
        HWND dialog = FindWindowW(nullptr, u"Chorelist");
        return dialog ? dialog : FindWindowW(nullptr, u"jobwatch");
    }
    static HWND List() { return GetDlgItem(Dialog(), IDC_TASKS); }
    // Reads the lines in the list's own order.
    static std::vector<std::u16string> Lines() {
        std::vector<std::u16string> lines;
        const int n = int(SendMessageW(List(), LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            WCHAR text[300] = {};
            SendMessageW(List(), LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            lines.push_back(text);
        }
        return lines;
    }
    // LB_FINDSTRINGEXACT from -1 searches the whole list and returns the first exact match, or
    // LB_ERR when there is none; LB_SETCURSEL with LB_ERR clears the selection.
    static void Select(const std::u16string& text) {
        SendMessageW(
            List(), LB_SETCURSEL,
            WPARAM(SendMessageW(List(), LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()))), 0);
    }
    static bool HasIcon() {
        user::tray::Icon icon;
        // Looks for the icon record of the current dialog under kTrayIconId.
        return user::tray::Find(Dialog(), chorelist::kTrayIconId, &icon);
    }
    // Turns the harness's recorded message boxes into "detail: text", the form kNoSelection is
    // written in.
    std::vector<std::u16string> Boxes() {
        std::vector<std::u16string> out;
        for (const auto& c : t_.Calls())
            if (c.kind == "messagebox") out.push_back(c.detail + u": " + c.text);
        return out;
    }
    // Runs a program: each step when its dialog is idle; the last ends it.
    int Run(const chorelist::Flavor& flavor, HINSTANCE instance, std::vector<std::function<void()>> steps) {
        // The steps are queued before RunSwitcher blocks in its modal loop. The harness runs each
        // one once the dialog is idle, and RunSwitcher returns only after a step has ended the
        // dialog.
        for (auto& step : steps) t_.WhenIdle(step);
        return chorelist::RunSwitcher(flavor, instance);
    }
    int RunChorelist(std::vector<std::function<void()>> steps) {
        return Run(chorelist::kChorelist, chorelistResourceModule(), std::move(steps));
    }
    int RunJobwatch(std::vector<std::function<void()>> steps) {
        return Run(chorelist::kJobwatch, jobwatchResourceModule(), std::move(steps));
    }
    // A tap on the dialog's caption OK; whether the dialog was hidden then.
    bool CaptionOkHides(const chorelist::Flavor& flavor, HINSTANCE instance) {
        // Visibility is read inside the tap's own step, before the Cancel step ends the dialog;
        // Run's end code is not used.
        bool hidden = false;
        Run(flavor, instance,
            {[&] {
                 const POINT ok = CaptionOk(Dialog());
                 t_.Tap(ok.x, ok.y);
                 hidden = !IsWindowVisible(Dialog());
             },
             [&] { t_.Command(IDCANCEL); }});
        return hidden;
    }

    device::ScopedTempDevice dev_;
    display::TestHarness t_;
};

// The message box shown by End or Switch without a selection, in the form Boxes gives it.
const std::u16string kNoSelection = u"Ошибка: нет за: Выберите задачу.";

TEST_F(Switcher, ChorelistListsOtherProgramsTitledWindowsOnly) {
    Peer alpha(u"Alpha"), beta(u"Beta");
    ASSERT_TRUE(alpha.Ready());
    ASSERT_TRUE(beta.Ready());
    std::vector<std::u16string> lines;
    RunChorelist({[&] {
                      // Sent rather than posted, so the refill is finished before Lines reads it.
                      SendMessageW(Dialog(), chorelist::kMsgRefresh, 0, 0);
                      lines = Lines();
                  },
                  [&] { PostMessageW(Dialog(), WM_CLOSE, 0, 0); }});
    // Not the dialog, nor owned, invisible, untitled or desktop windows.
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"Alpha", u"Beta"}));
}

TEST_F(Switcher, ChorelistEndAsksTheSelectedWindowToCloseAndRefreshes) {
    Peer alpha(u"Alpha"), beta(u"Beta");
    ASSERT_TRUE(alpha.Ready());
    ASSERT_TRUE(beta.Ready());
    bool closed = false;
    std::vector<std::u16string> after;
    RunChorelist({[&] {
                      Select(u"Alpha");
                      t_.Command(IDC_END);
                      // Waits for the peer's own signal that its window was asked to close, not on
                      // the list.
                      closed = alpha.Closed();
                      after = Lines();
                  },
                  [&] { PostMessageW(Dialog(), WM_CLOSE, 0, 0); }});
    EXPECT_TRUE(closed);
    // After the signal the peer destroys its window, whose WM_DESTROY quits its loop, so its
    // process ends.
    EXPECT_TRUE(alpha.Ended());
    EXPECT_EQ(after, (std::vector<std::u16string>{u"Beta"}));
    EXPECT_TRUE(beta.Running());
}

// Terminated from outside, as a crash would end it: no End, no repaint, and
// still the program leaves the list at once.
TEST_F(Switcher, ChorelistDropsAProgramWhenItsProcessEnds) {
    Peer alpha(u"Alpha"), beta(u"Beta");
    ASSERT_TRUE(alpha.Ready());
    ASSERT_TRUE(beta.Ready());
    std::vector<std::u16string> before, after;
    RunChorelist({[&] {
                      before = Lines();
                      // Only the watch's posted kMsgRefresh can change the list from here on;
                      // there is no End and no repaint.
                      alpha.Terminate();
                      ASSERT_TRUE(alpha.Ended());
                      // The dialog's own messages run meanwhile; the bound is against a hang.
                      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
                      // The loop sleeps up to 100 ms for input and lets the harness run the
                      // dialog's messages, until the list holds Beta alone or kWaitMs has passed.
                      while (Lines() != std::vector<std::u16string>{u"Beta"} &&
                             std::chrono::steady_clock::now() < until) {
                          MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
                          t_.PumpUntilIdle();
                      }
                      after = Lines();
                  },
                  [&] { PostMessageW(Dialog(), WM_CLOSE, 0, 0); }});
    EXPECT_EQ(before, (std::vector<std::u16string>{u"Alpha", u"Beta"}));
    EXPECT_EQ(after, (std::vector<std::u16string>{u"Beta"}));
}

// A program listed a moment before it ended, gone before the watch came to
// open it, is told as ended all the same: else the list would keep it for good.
TEST_F(Switcher, TheWatchTellsOfAProgramThatEndedBeforeItWasOpened) {
    Peer alpha(u"Alpha");
    ASSERT_TRUE(alpha.Ready());
    alpha.Terminate();
    ASSERT_TRUE(alpha.Ended());
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (process::IsRunning(alpha.Id()) && std::chrono::steady_clock::now() < until) Sleep(10);
    ASSERT_FALSE(process::IsRunning(alpha.Id()));
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"WatchedDialog";
    RegisterClassW(&wc);
    // A bare window takes the dialog's place, since ProcessWatch only posts messages to it.
    HWND dialog = CreateWindowExW(0, u"WatchedDialog", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    bool told = false;
    {
        chorelist::ProcessWatch watch(dialog);
        // Whether or not OpenProcess still opens the ended id, Run posts kMsgRefresh: a signaled
        // handle is told at its first wait, an unopened id at its next 100 ms look.
        watch.Watch({alpha.Id()});
        MSG m;
        while (!told && std::chrono::steady_clock::now() < until) {
            // Drains only this window's messages and remembers whether any of them was
            // kMsgRefresh.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
            while (PeekMessageW(&m, dialog, 0, 0, PM_REMOVE)) told = told || m.message == chorelist::kMsgRefresh;
        }
    }
    // The watch's block ended first and joined its thread, so nothing is posted to this window
    // after it is destroyed.
    DestroyWindow(dialog);
    EXPECT_TRUE(told);
}

// The pen alone hides either dialog: the caption's OK does what Enter does.
TEST_F(Switcher, TheCaptionsOkHidesChorelist) {
    EXPECT_TRUE(CaptionOkHides(chorelist::kChorelist, chorelistResourceModule()));
}

TEST_F(Switcher, TheCaptionsOkHidesJobwatch) {
    EXPECT_TRUE(CaptionOkHides(chorelist::kJobwatch, jobwatchResourceModule()));
}

TEST_F(Switcher, WithoutASelectionChorelistSaysSo) {
    // One answer is queued per expected box, because Chorelist shows the message both for End and
    // for Switch without a selection.
    t_.Answer("messagebox", IDOK);
    t_.Answer("messagebox", IDOK);
    RunChorelist({[&] { t_.Command(IDC_END); }, [&] { t_.Command(IDC_SWITCH); },
                  [&] { PostMessageW(Dialog(), WM_CLOSE, 0, 0); }});
    EXPECT_EQ(Boxes(), (std::vector<std::u16string>{kNoSelection, kNoSelection}));
    for (const auto& c : t_.Calls()) {
        if (c.kind != "messagebox") continue;
        // NoSelection passes MB_ICONSTOP.
        EXPECT_EQ(c.flags & MB_ICONSTOP, MB_ICONSTOP);
    }
}

TEST_F(Switcher, ChorelistHidesInTheNotificationAreaAndComesBack) {
    bool iconAtStart = true, hidden = false, iconWhileHidden = false, shownAgain = false, iconAfterCancel = true;
    size_t icons = 0;
    const int code =
        RunChorelist({[&] {
                          // Chorelist adds its icon only when it hides, so there is none yet.
                          iconAtStart = HasIcon();
                          t_.Command(IDOK);
                          // The second OK returns early while the dialog is hidden, so the icon
                          // count stays at 1.
                          t_.Command(IDOK);
                          hidden = !IsWindowVisible(Dialog());
                          iconWhileHidden = HasIcon();
                          icons = user::tray::DeviceIcons().size();
                          // Sends the tap as the icon's callback would, with the icon id and
                          // WM_LBUTTONDOWN.
                          SendMessageW(Dialog(), chorelist::kMsgTrayIcon, chorelist::kTrayIconId, WM_LBUTTONDOWN);
                          shownAgain = IsWindowVisible(Dialog());
                      },
                      [&] {
                          // The handle is taken before Cancel so the icon is then looked up for
                          // this same dialog.
                          HWND dialog = Dialog();
                          // Cancel deletes the icon before EndDialog(1), which gives the end code
                          // of 1 checked below.
                          t_.Command(IDCANCEL);
                          user::tray::Icon icon;
                          iconAfterCancel = user::tray::Find(dialog, chorelist::kTrayIconId, &icon);
                      }});
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(iconAtStart);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(iconWhileHidden);
    EXPECT_EQ(icons, 1u);
    EXPECT_TRUE(shownAgain);
    EXPECT_FALSE(iconAfterCancel);
}

TEST_F(Switcher, JobwatchListsTheDevicesProgramsWithItsIconFromTheStart) {
    Peer alpha(u"Alpha");
    ASSERT_TRUE(alpha.Ready());
    bool icon = false;
    std::vector<std::u16string> lines;
    RunJobwatch({[&] {
                     // jobwatch adds its icon at WM_INITDIALOG, before any hiding.
                     icon = HasIcon();
                     lines = Lines();
                 },
                 [&] { PostMessageW(Dialog(), WM_CLOSE, 0, 0); }});
    EXPECT_TRUE(icon);
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"peer.exe"}));  // never the host's processes
}

TEST_F(Switcher, JobwatchEndsTheFirstOfTwoWithTheSameName) {
    Peer first(u"First");
    ASSERT_TRUE(first.Ready());
    Peer second(u"Second");
    ASSERT_TRUE(second.Ready());
    // This answer goes unused, because jobwatch shows no box for End without a selection; Boxes
    // stays empty.
    t_.Answer("messagebox", IDOK);
    RunJobwatch({[&] {
                     t_.Command(IDC_END);  // nothing selected: nothing happens
                     // Both peers are listed as peer.exe, and the first exact match is selected.
                     Select(u"peer.exe");
                     t_.Command(IDC_END);
                 },
                 [&] { PostMessageW(Dialog(), WM_CLOSE, 0, 0); }});
    EXPECT_TRUE(Boxes().empty());
    // TerminateProcessNamed stops at the first matching snapshot entry, and the test expects that
    // entry to be the peer started first.
    EXPECT_TRUE(first.Ended());
    EXPECT_TRUE(second.Running());
}

TEST_F(Switcher, JobwatchSwitchFindsOnlyAWindowTitledWithTheFileName) {
    // The peer's window is titled with the file name, the text Switch looks up with FindWindowW.
    Peer named(u"peer.exe");
    ASSERT_TRUE(named.Ready());
    t_.Answer("messagebox", IDOK);
    HWND front = nullptr, target = nullptr;
    RunJobwatch({[&] {
                     t_.Command(IDC_SWITCH);  // nothing selected: the message
                     Select(u"peer.exe");
                     t_.Command(IDC_SWITCH);
                     front = GetForegroundWindow();
                     target = FindWindowW(nullptr, u"peer.exe");
                 },
                 [&] { PostMessageW(Dialog(), WM_CLOSE, 0, 0); }});
    // Switch shows the message even in jobwatch, whose End stays silent, so exactly one box is
    // recorded.
    EXPECT_EQ(Boxes(), (std::vector<std::u16string>{kNoSelection}));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(front, target);
}

}  // namespace
