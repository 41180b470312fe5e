/*
 * Exercises the window manager through one logging window procedure. CALLBACK_Log appends a
 * readable line for each message to g_log, naming windows by the names Make recorded in g_names,
 * and each test compares that log, or pixels read from the screen, with what it expects.
 * UserTest::SetUp resets the user layer and puts the device clock under manual control, so timers
 * and double-tap gaps move only with devclock::Advance; tests that wait on other threads switch
 * back to the real clock first. Input is injected through user:: helpers and delivered by Pump,
 * which also translates keys into characters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/text.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/testing.h"
#include "platform/user/clipboard.h"
#include "platform/user/screen.h"
#include "platform/user/scroll.h"
#include "platform/user/user.h"

namespace {

// Tests clear it after setup noise such as the first paint, then compare only what the step under
// test adds.
std::vector<std::string> g_log;
// Filled by Make; a window created any other way logs as "?".
std::map<HWND, std::string> g_names;
// Returned for WM_CREATE: -1 makes CreateWindowExW fail and 0 lets it succeed; SetUp puts it back
// to 0.
LRESULT g_createResult = 0;

// A null handle logs as "0", which is how focus and capture messages show that no window is on the
// other side.
std::string Name(HWND h) { return g_names.count(h) ? g_names[h] : (h ? "?" : "0"); }

LRESULT CALLBACK_Log(HWND h, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        // Returns here instead of falling through to DefWindowProcW, so the test controls whether
        // creation succeeds.
        case WM_CREATE: g_log.push_back("create"); return g_createResult;
        case WM_DESTROY: g_log.push_back("destroy " + Name(h)); break;
        // wParam holds the window losing the focus for WM_SETFOCUS, and the window gaining it for
        // WM_KILLFOCUS.
        case WM_SETFOCUS: g_log.push_back("setfocus " + Name(h) + " from " + Name(reinterpret_cast<HWND>(w))); break;
        case WM_KILLFOCUS: g_log.push_back("killfocus " + Name(h) + " to " + Name(reinterpret_cast<HWND>(w))); break;
        case WM_CAPTURECHANGED:
            // For WM_CAPTURECHANGED the window taking the capture is in lParam, not wParam.
            g_log.push_back("capturechanged " + Name(h) + " to " + Name(reinterpret_cast<HWND>(l)));
            break;
        case WM_ERASEBKGND: g_log.push_back("erase " + Name(h)); break;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // BeginPaint and EndPaint validate the update region; without them the window would
            // stay invalid and paint again on every Pump. The logged box is rcPaint, in client
            // coordinates.
            BeginPaint(h, &ps);
            const RECT& r = ps.rcPaint;
            g_log.push_back("paint " + Name(h) + " " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                            std::to_string(r.right) + "," + std::to_string(r.bottom));
            EndPaint(h, &ps);
            return 0;
        }
        case WM_TIMER: g_log.push_back("timer " + std::to_string(w)); return 0;
        case WM_LBUTTONDOWN: g_log.push_back("down " + Name(h)); return 0;
        case WM_LBUTTONDBLCLK: g_log.push_back("dblclk " + Name(h)); return 0;
        case WM_LBUTTONUP: g_log.push_back("up " + Name(h)); return 0;
        // Only the low byte of the character is logged, which is enough for the ASCII keys the
        // tests inject.
        case WM_CHAR: g_log.push_back(std::string("char ") + char(w)); return 0;
        case WM_VSCROLL:
        case WM_HSCROLL:
            g_log.push_back(std::string(msg == WM_VSCROLL ? "vscroll " : "hscroll ") + Name(h) + " " +
                            std::to_string(LOWORD(w)) + " " + Name(reinterpret_cast<HWND>(l)));
            return 0;
        // Answers with the id of the thread running the procedure, so a sender can tell which
        // thread served its message.
        case WM_USER: return LRESULT(GetCurrentThreadId());
        default: break;
    }
    return DefWindowProcW(h, msg, w, l);
}

class UserTest : public ::testing::Test {
protected:
    void SetUp() override {
        user::ResetForTests();
        // Timers and pen timing now follow a manual clock that starts at the current time and
        // moves only with devclock::Advance.
        devclock::UseManual(devclock::Now(), 1000000);
        g_log.clear();
        g_names.clear();
        g_createResult = 0;
        // COLOR_WINDOW + 1 names the system window colour as a class brush; the screen tests see
        // it as white.
        Register(u"LogClass", 0, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
        // CS_DBLCLKS is what lets windows of this class receive WM_LBUTTONDBLCLK; LogClass windows
        // get two downs instead.
        Register(u"DblClass", CS_DBLCLKS, nullptr);
    }
    void TearDown() override {
        user::ResetForTests();
        devclock::UseReal();
    }
    static void Register(const char16_t* name, UINT style, HBRUSH bg) {
        WNDCLASSW wc{};
        wc.style = style;
        wc.lpfnWndProc = CALLBACK_Log;
        wc.hbrBackground = bg;
        wc.lpszClassName = name;
        // A failing ASSERT in this static helper stops only the helper; the calling test carries
        // on.
        ASSERT_NE(RegisterClassW(&wc), 0);
    }
    HWND Make(const std::string& name, DWORD style, int x, int y, int w, int h, HWND parent = nullptr,
              const char16_t* cls = u"LogClass", int id = 0) {
        // For a child, the HMENU argument carries the control id that GetDlgCtrlID and GetDlgItem
        // later find.
        HWND hwnd = CreateWindowExW(0, cls, u"t", style, x, y, w, h, parent, reinterpret_cast<HMENU>(intptr_t(id)),
                                    nullptr, nullptr);
        g_names[hwnd] = name;
        return hwnd;
    }
    void Pump() {
        MSG m;
        for (int i = 0; i < 1000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
            // TranslateMessage turns injected key downs into WM_CHAR, and the 1000-message bound
            // keeps a handler that keeps posting from hanging the test.
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
    device::ScopedTempDevice device_;
};

TEST_F(UserTest, CreateRunsInsideCreateWindowAndFailureDestroys) {
    HWND h = Make("a", WS_VISIBLE, 0, 0, 100, 100);
    ASSERT_NE(h, nullptr);
    ASSERT_FALSE(g_log.empty());
    EXPECT_EQ(g_log.front(), "create");  // before CreateWindowExW returned
    g_log.clear();
    // With -1 from WM_CREATE, the window is destroyed before CreateWindowExW returns null; it logs
    // as "?" because Make never named it.
    g_createResult = -1;
    HWND bad = CreateWindowExW(0, u"LogClass", u"x", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(bad, nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"create", "destroy ?"}));
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

// Window classes and clipboard formats are named ignoring case across the
// BMP, not only in ASCII.
TEST_F(UserTest, NamesIgnoreCaseBeyondAscii) {
    struct Case {
        const char16_t* registered;
        const char16_t* asked;
    } cases[] = {
        {u"Деловые", u"дЕЛОВЫЕ"},
        {u"Ärger", u"äRGER"},
        {u"Ωmega", u"ωMEGA"},
        {u"Plain", u"pLAIN"},
    };
    // Each pair registers one spelling and then uses the other, with case swapped, in Cyrillic,
    // Latin-1, Greek and ASCII. Registering again must fail, while lookup, creation, FindWindowW,
    // unregistering and clipboard format names must all match.
    for (const Case& c : cases) {
        const std::string name = Utf16ToUtf8(c.registered);
        Register(c.registered, 0, nullptr);
        WNDCLASSW again{};
        again.lpfnWndProc = CALLBACK_Log;
        again.lpszClassName = c.asked;
        EXPECT_EQ(RegisterClassW(&again), 0) << name;
        WNDCLASSW info{};
        EXPECT_TRUE(GetClassInfoW(nullptr, c.asked, &info)) << name;
        HWND h = CreateWindowExW(0, c.asked, u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(h, nullptr) << name;
        EXPECT_EQ(FindWindowW(c.asked, nullptr), h) << name;
        DestroyWindow(h);
        EXPECT_TRUE(UnregisterClassW(c.asked, nullptr)) << name;
        const UINT format = RegisterClipboardFormatW(c.registered);
        EXPECT_NE(format, 0u) << name;
        EXPECT_EQ(RegisterClipboardFormatW(c.asked), format) << name;
    }
}

TEST_F(UserTest, QuitEndsGetMessageWithItsCode) {
    // A null window posts to the thread's own queue, and the quit posted afterwards must still
    // come second.
    PostMessageW(nullptr, WM_USER + 5, 1, 2);
    PostQuitMessage(42);
    MSG m;
    EXPECT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_USER + 5u);
    // GetMessageW returns FALSE for WM_QUIT and leaves the exit code in wParam.
    EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 42u);
}

TEST_F(UserTest, TimersFireOnTheTestClockInOrder) {
    HWND h = Make("a", 0, 0, 0, 10, 10);
    SetTimer(h, 1, 200, nullptr);
    devclock::Advance(199);
    Pump();
    // Other messages may also be logged, so only the last entry is checked: at 199 of 200 ms the
    // timer has not fired yet.
    EXPECT_TRUE(g_log.empty() || g_log.back() != "timer 1");
    devclock::Advance(1);
    Pump();
    ASSERT_FALSE(g_log.empty());
    EXPECT_EQ(g_log.back(), "timer 1");
    g_log.clear();
    KillTimer(h, 1);
    SetTimer(h, 7, 300, nullptr);
    SetTimer(h, 8, 100, nullptr);
    devclock::Advance(300);
    Pump();
    // Timer 8 falls due at 100, 200 and 300 but fires only once, and it fires before timer 7,
    // which falls due at 300. Timers fire in order of due time, and missed periods collapse into
    // one WM_TIMER.
    EXPECT_EQ(g_log, (std::vector<std::string>{"timer 8", "timer 7"}));
    KillTimer(h, 7);
    KillTimer(h, 8);
    g_log.clear();
    devclock::Advance(1000);
    Pump();
    // After KillTimer nothing fires, however far the clock moves.
    EXPECT_TRUE(g_log.empty());
}

// A desktop's click arrives where the queue cannot see it: while the queue
// waits for a timer a second and a half away, the source of that input is
// asked again soon, and what it brings comes before the timer.
TEST_F(UserTest, AWaitingQueueAsksTheSourceOfOutsideInputAgainBeforeTheNextTimer) {
    // The real clock lets GetMessageW actually wait, with the 1500 ms timer as the latest wake.
    devclock::UseReal();
    HWND h = Make("a", 0, 0, 0, 10, 10);
    SetTimer(h, 1, 1500, nullptr);
    // Static, because the idle source is a capture-less lambda passed as a plain function pointer.
    static int calls;
    calls = 0;
    // The third look finds a click.
    user::SetIdleSource(
        [](void*, bool mayWait) {
            // Calls without mayWait report nothing, and the third waiting call posts a message.
            // The test passes only if the queue asks the source again while waiting, before the
            // timer; otherwise WM_TIMER would come first.
            if (!mayWait || ++calls != 3) return false;
            PostMessageW(nullptr, WM_USER + 9, 0, 0);
            return true;
        },
        nullptr, true);
    MSG m;
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_USER + 9));
    // The source is removed so that later tests do not see it.
    user::SetIdleSource(nullptr, nullptr);
    KillTimer(h, 1);
}

TEST_F(UserTest, InvalidationWithoutEraseMergesIntoOnePaint) {
    HWND h = Make("a", WS_VISIBLE, 0, 0, 100, 100);
    Pump();
    g_log.clear();
    RECT a{10, 10, 20, 20}, b{30, 5, 40, 15};
    // Two invalidations without erase merge into one bounding box, left 10, top 5, right 40,
    // bottom 20, which is painted once.
    InvalidateRect(h, &a, FALSE);
    InvalidateRect(h, &b, FALSE);
    Pump();
    EXPECT_EQ(g_log, (std::vector<std::string>{"paint a 10,5,40,20"}));
    g_log.clear();
    InvalidateRect(h, &a, TRUE);
    Pump();
    // When erase is requested, WM_ERASEBKGND comes before the paint of the same rectangle.
    EXPECT_EQ(g_log, (std::vector<std::string>{"erase a", "paint a 10,10,20,20"}));
    RECT u;
    // The paint has validated everything.
    EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
}

TEST_F(UserTest, FocusAndCaptureMessagesInOrder) {
    HWND top = Make("top", WS_VISIBLE, 0, 0, 200, 200);
    HWND a = Make("a", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top);
    HWND b = Make("b", WS_CHILD | WS_VISIBLE, 60, 0, 50, 50, top);
    SetFocus(a);
    g_log.clear();
    EXPECT_EQ(SetFocus(b), a);
    // SetFocus returns the old focus. The losing window hears first, with the new window in
    // wParam, and then the winner hears, with the old one.
    EXPECT_EQ(g_log, (std::vector<std::string>{"killfocus a to b", "setfocus b from a"}));
    EXPECT_EQ(GetFocus(), b);
    g_log.clear();
    SetCapture(a);
    SetCapture(b);
    ReleaseCapture();
    // Each change tells the window losing the capture which window takes it; ReleaseCapture
    // reports a null taker, logged as "0".
    EXPECT_EQ(g_log, (std::vector<std::string>{"capturechanged a to b", "capturechanged b to 0"}));
    EXPECT_EQ(GetCapture(), nullptr);
}

// When the active window hides or goes, the activation passes to the next
// window that takes it, never to one that never does (a reminder box or a
// drop-down over everything).
TEST_F(UserTest, TheActivationPassesOnlyToAWindowThatTakesIt) {
    HWND program = Make("program", WS_POPUP | WS_VISIBLE, 0, 0, 240, 294);
    // Topmost and never activated: it lies above the program but must not receive the activation.
    HWND over = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, u"LogClass", u"t", WS_POPUP, 4, 178, 232, 112,
                                nullptr, nullptr, nullptr, nullptr);
    ShowWindow(over, SW_SHOWNOACTIVATE);
    SetActiveWindow(program);
    for (const bool destroy : {false, true}) {
        // A visible pop-up created with program as its parent becomes active at once; the loop
        // checks the handover once by hiding it and once by destroying it.
        HWND menu = Make("menu", WS_POPUP | WS_VISIBLE, 60, 60, 80, 40, program);
        ASSERT_EQ(GetActiveWindow(), menu);
        destroy ? DestroyWindow(menu) : ShowWindow(menu, SW_HIDE);
        EXPECT_EQ(GetActiveWindow(), program) << (destroy ? "destroyed" : "hidden");
    }
    DestroyWindow(over);
}

TEST_F(UserTest, DoubleTapOnlyForClassesThatAskForIt) {
    HWND plain = Make("plain", WS_VISIBLE, 0, 0, 100, 100);
    HWND dbl = Make("dbl", WS_VISIBLE, 100, 0, 100, 100, nullptr, u"DblClass");
    // x picks the window and gap sets the time between taps. Only DblClass within the gap gives a
    // double click: 100 ms does, 600 ms does not, and the plain class never does, even though the
    // second tap lands one pixel away.
    struct Case {
        int x;
        DWORD gap;
        const char* second;
    } cases[] = {{150, 100, "dblclk dbl"}, {150, 600, "down dbl"}, {50, 100, "down plain"}};
    for (const Case& c : cases) {
        g_log.clear();
        // Two seconds between cases keep one case's last tap from pairing with the next case's
        // first tap.
        devclock::Advance(2000);
        user::InjectPenDown(c.x, 10);
        user::InjectPenUp(c.x, 10);
        devclock::Advance(c.gap);
        user::InjectPenDown(c.x + 1, 11);
        user::InjectPenUp(c.x + 1, 11);
        Pump();
        std::vector<std::string> pen;
        for (auto& e : g_log)
            if (e.rfind("down", 0) == 0 || e.rfind("up", 0) == 0 || e.rfind("dblclk", 0) == 0) pen.push_back(e);
        // Every tap yields a down and an up, so the third entry is what the second press became.
        ASSERT_EQ(pen.size(), 4u) << c.second;
        EXPECT_EQ(pen[2], c.second);
    }
    (void)plain;
    (void)dbl;
}

TEST_F(UserTest, SendToAnotherThreadWaitsForItsAnswer) {
    struct Shared {
        HWND hwnd = nullptr;
        HANDLE ready;
        DWORD tid = 0;
    } shared;
    // Manual-reset and unsignalled at first; it is set once the worker's window exists.
    shared.ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* s = static_cast<Shared*>(p);
            // A window belongs to the thread that creates it, so this window's procedure runs on
            // the worker.
            s->hwnd = CreateWindowExW(0, u"LogClass", u"w", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
            s->tid = GetCurrentThreadId();
            SetEvent(s->ready);
            MSG m;
            while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
            DestroyWindow(s->hwnd);
            // The thread's exit code is the quit message's wParam.
            return DWORD(m.wParam);
        },
        &shared, 0, nullptr);
    // Switched to the real clock so that the 5000 ms waits below are measured in real time.
    devclock::UseReal();
    ASSERT_EQ(WaitForSingleObject(shared.ready, 5000), WAIT_OBJECT_0);
    // SendMessageW blocks until the worker's loop runs the procedure; the reply is the worker's
    // thread id, not this thread's.
    EXPECT_EQ(DWORD(SendMessageW(shared.hwnd, WM_USER, 0, 0)), shared.tid);
    EXPECT_NE(shared.tid, GetCurrentThreadId());
    PostThreadMessageW(shared.tid, WM_QUIT, 9, 0);  // ends its loop like PostQuitMessage(9)
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 9u);
    CloseHandle(thread);
    CloseHandle(shared.ready);
}

// A window thread waiting for a worker that sends to it: the wait wakes for
// each sent message, which the thread then serves, and ends with the worker.
TEST_F(UserTest, MsgWaitServesWhatIsSentWhileWaitingForAThread) {
    struct Shared {
        HWND hwnd = nullptr;
        LRESULT answers = 0;
    } shared;
    WNDCLASSW wc{};
    // Answers WM_USER + 7 with ten times wParam, so the worker's three sends of 1, 2 and 3 add up
    // to 60.
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        return m == WM_USER + 7 ? LRESULT(w * 10) : DefWindowProcW(h, m, w, l);
    };
    wc.lpszClassName = u"Answering";
    ASSERT_NE(RegisterClassW(&wc), 0);
    shared.hwnd = CreateWindowExW(0, u"Answering", u"a", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    devclock::UseReal();
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* s = static_cast<Shared*>(p);
            for (WPARAM i = 1; i <= 3; ++i) s->answers += SendMessageW(s->hwnd, WM_USER + 7, i, 0);
            return 0;
        },
        &shared, 0, nullptr);
    int wakes = 0;
    for (;;) {
        // WAIT_OBJECT_0 + 1 means a sent message is waiting for this thread, and WAIT_OBJECT_0
        // means the worker has ended.
        const DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, 10000, QS_SENDMESSAGE);
        if (r != WAIT_OBJECT_0 + 1) {
            EXPECT_EQ(r, WAIT_OBJECT_0);
            break;
        }
        ++wakes;
        MSG m;
        // Peeking serves the pending sent messages, while PM_NOREMOVE leaves any posted ones in
        // place. One peek may serve more than one send if the next arrives before it returns,
        // hence one to three wakes.
        PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
    }
    EXPECT_GE(wakes, 1);
    EXPECT_LE(wakes, 3);
    EXPECT_EQ(shared.answers, 60);
    CloseHandle(thread);
    DestroyWindow(shared.hwnd);
}

TEST_F(UserTest, MsgWaitTimesOutOnTheClockAndWakesForItsKindOfMessage) {
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // With nothing to wait for, the 30 ms timeout is reported.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &never, FALSE, 30, QS_ALLINPUT), WAIT_TIMEOUT);
    HWND w = Make("w", 0, 0, 0, 10, 10);
    PostMessageW(w, WM_USER, 0, 0);
    // A posted message does not wake a wait for sent messages; it wakes only a wait that asks for
    // posted ones, reported as WAIT_OBJECT_0 + 1 for one handle.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &never, FALSE, 30, QS_SENDMESSAGE), WAIT_TIMEOUT);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &never, FALSE, 30, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1);
    SetEvent(never);
    // With the handle signalled and the posted message still queued, the handle wins.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &never, FALSE, 30, QS_POSTMESSAGE), WAIT_OBJECT_0);
    CloseHandle(never);
}

TEST_F(UserTest, DestroyTellsParentThenChildren) {
    HWND top = Make("top", 0, 0, 0, 100, 100);
    HWND c1 = Make("c1", WS_CHILD, 0, 0, 10, 10, top, u"LogClass", 5);
    Make("c2", WS_CHILD, 0, 0, 10, 10, c1);
    g_log.clear();
    EXPECT_TRUE(DestroyWindow(top));
    // The parent hears WM_DESTROY first, then its child, then the grandchild.
    EXPECT_EQ(g_log, (std::vector<std::string>{"destroy top", "destroy c1", "destroy c2"}));
    EXPECT_FALSE(IsWindow(c1));
}

// Counts the messages Subclass passes on to the original procedure.
LRESULT g_oldCalls = 0;
WNDPROC g_old = nullptr;
// Answers WM_USER + 1 itself with 77 and hands every other message to the procedure it replaced.
LRESULT Subclass(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_USER + 1) return 77;
    ++g_oldCalls;
    return CallWindowProcW(g_old, h, msg, w, l);
}

TEST_F(UserTest, LongsAndSubclassing) {
    HWND top = Make("top", 0, 0, 0, 100, 100);
    HWND c = Make("c", WS_CHILD, 0, 0, 10, 10, top, u"LogClass", 1234);
    EXPECT_EQ(GetDlgCtrlID(c), 1234);
    EXPECT_EQ(GetDlgItem(top, 1234), c);
    int object = 0;
    // GWL_USERDATA holds a pointer-sized value here, and the same address comes back.
    SetWindowLongW(c, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&object));
    EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongW(c, GWL_USERDATA)), &object);
    EXPECT_TRUE(GetWindowLongW(c, GWL_STYLE) & WS_CHILD);
    // Setting GWL_WNDPROC returns the procedure it replaces, which is the class's CALLBACK_Log.
    g_old = reinterpret_cast<WNDPROC>(SetWindowLongW(c, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)));
    EXPECT_EQ(g_old, &CALLBACK_Log);
    EXPECT_EQ(SendMessageW(c, WM_USER + 1, 0, 0), 77);
    EXPECT_EQ(DWORD(SendMessageW(c, WM_USER, 0, 0)), GetCurrentThreadId());
    // Only the WM_USER send went through to the old procedure, which answered with the thread id.
    EXPECT_EQ(g_oldCalls, 1);
    EXPECT_EQ(GetWindowLongW(c, 100), 0);  // no extra bytes
}

// A window's own thread reads its values without the tree's lock; what
// another thread sets shows at once, and a window gone is gone, whether it
// was destroyed or dropped with every other by a reset.
TEST_F(UserTest, ReadsWithoutTheLockSeeEveryChangeAndNoWindowGone) {
    HWND top = Make("top", 0, 0, 0, 100, 100);
    std::vector<HWND> tops{top};
    // The children get ids 101 to 119 and the top gets 100 below, so tops[i] has id 100 + i.
    for (int i = 1; i < 20; ++i) tops.push_back(Make("w", WS_CHILD, 0, 0, 10, 10, top, u"LogClass", 100 + i));
    SetWindowLongW(top, GWL_ID, 100);
    for (int round = 0; round < 2; ++round)  // the second round finds them again without the lock
        for (size_t i = 0; i < tops.size(); ++i) {
            EXPECT_EQ(GetWindowLongW(tops[i], GWL_ID), LONG_PTR(100 + i));
            EXPECT_TRUE(IsWindowEnabled(tops[i]));
        }

    HWND w = tops[3];
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            HWND h = static_cast<HWND>(p);
            // Set from another thread, these values must show at once on the owning thread.
            SetWindowLongW(h, GWL_USERDATA, 42);
            SetWindowLongW(h, GWL_STYLE, GetWindowLongW(h, GWL_STYLE) | WS_DISABLED);
            return DWORD(GetWindowLongW(h, GWL_ID));
        },
        w, 0, nullptr);
    devclock::UseReal();
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    DWORD idThere = 0;
    GetExitCodeThread(thread, &idThere);
    CloseHandle(thread);
    // tops[3] has id 103, read on the other thread.
    EXPECT_EQ(idThere, 103u);
    EXPECT_EQ(GetWindowLongW(w, GWL_USERDATA), 42);
    EXPECT_FALSE(IsWindowEnabled(w));

    DestroyWindow(w);
    SetLastError(0);
    // A destroyed handle reads as 0 with ERROR_INVALID_WINDOW_HANDLE, while a sibling keeps its
    // values.
    EXPECT_EQ(GetWindowLongW(w, GWL_ID), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(IsWindowEnabled(w));
    EXPECT_EQ(GetWindowLongW(tops[4], GWL_ID), 104);

    // The reset removes every window, so all their handles read as gone as well.
    user::ResetForTests();
    for (HWND gone : tops) {
        EXPECT_FALSE(IsWindow(gone));
        EXPECT_EQ(GetWindowLongW(gone, GWL_STYLE), 0);
    }
}

TEST_F(UserTest, Geometry) {
    HWND top = Make("top", WS_VISIBLE | WS_BORDER, 10, 20, 100, 100);
    HWND c = Make("c", WS_CHILD | WS_VISIBLE, 5, 5, 30, 30, top);
    RECT r;
    GetClientRect(top, &r);
    // A one-pixel border on each side leaves a 98 by 98 client area.
    EXPECT_EQ(r.right, 98);
    EXPECT_EQ(r.bottom, 98);
    POINT p{0, 0};
    ClientToScreen(c, &p);
    // The child's client origin is the top's 10,20, plus the top's 1-pixel border, plus the
    // child's 5,5, giving 16,26.
    EXPECT_EQ(p.x, 16);
    EXPECT_EQ(p.y, 26);
    POINT q{1, 1};
    MapWindowPoints(c, top, &q, 1);
    // The child's 1,1 maps to 5 + 1 = 6 in the top's client area.
    EXPECT_EQ(q.x, 6);
    // 20,30 falls in the child, which spans 16 to 46 across and 26 to 56 down; 100,100 lies in the
    // top only.
    EXPECT_EQ(WindowFromPoint(POINT{20, 30}), c);
    EXPECT_EQ(WindowFromPoint(POINT{100, 100}), top);
    // ChildWindowFromPoint takes the parent's client coordinates and returns the parent where no
    // child is.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{6, 6}), c);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{60, 60}), top);
    SetWindowPos(c, nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    GetWindowRect(c, &r);
    // The new position 40,40 is in the parent's client area, so 10 + 1 + 40 = 51 on the screen;
    // the width stays 30.
    EXPECT_EQ(r.left, 51);
    EXPECT_EQ(r.right - r.left, 30);
    HWND topmost = Make("tm", WS_VISIBLE | WS_POPUP, 0, 0, 50, 50);
    SetWindowPos(topmost, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // A topmost window stays ahead of a plain window that is brought to the top.
    EXPECT_EQ(GetWindow(top, GW_HWNDFIRST), topmost);
}

TEST_F(UserTest, KeysBecomeCharacters) {
    HWND h = Make("a", WS_VISIBLE, 0, 0, 50, 50);
    SetFocus(h);
    Pump();
    g_log.clear();
    user::InjectKey(VK_SHIFT, true);
    user::InjectKey('A', true);
    user::InjectKey('A', false);
    user::InjectKey(VK_SHIFT, false);
    user::InjectKey('B', true);
    user::InjectKey('B', false);
    Pump();
    // With Shift held 'A' comes out upper case; without it 'B' comes out as 'b'.
    EXPECT_EQ(g_log, (std::vector<std::string>{"char A", "char b"}));
}

TEST_F(UserTest, BackgroundReachesTheScreen) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hbrBackground = CreateSolidBrush(RGB(255, 0, 0));
    wc.lpszClassName = u"Red";
    RegisterClassW(&wc);
    HWND h = CreateWindowExW(0, u"Red", u"", WS_VISIBLE, 10, 10, 20, 20, nullptr, nullptr, nullptr, nullptr);
    Pump();
    // A 20 by 20 window at 10,10 fills pixels 10 to 29, so 30 lies outside it and is white.
    EXPECT_EQ(screen::Pixel(10, 10), RGB(255, 0, 0));
    EXPECT_EQ(screen::Pixel(29, 29), RGB(255, 0, 0));
    EXPECT_EQ(screen::Pixel(30, 30), RGB(255, 255, 255));
    DestroyWindow(h);
    Pump();
    // After the window is destroyed, the uncovered area is repainted white.
    EXPECT_EQ(screen::Pixel(10, 10), RGB(255, 255, 255));
}

}  // namespace

#ifdef RT_ACCELERATOR
namespace {
TEST_F(UserTest, AcceleratorsTurnKeysIntoCommands) {
    HWND h = Make("a", WS_VISIBLE, 0, 0, 50, 50);
    // Ctrl+S and F2 as virtual keys, and '?' as a character; the command ids themselves are not
    // checked.
    const ACCEL entries[] = {{FVIRTKEY | FCONTROL, 'S', 40001}, {FVIRTKEY, VK_F2, 40002}, {0, u'?', 40003}};
    HACCEL table = CreateAcceleratorTableW(entries, 3);
    ASSERT_NE(table, nullptr);
    std::vector<WORD> commands;
    auto run = [&](std::initializer_list<std::pair<int, bool>> keys) {
        for (auto [vk, down] : keys) user::InjectKey(vk, down);
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            // A message taken as a command is counted and not dispatched.
            if (TranslateAcceleratorW(h, table, &m)) {
                commands.push_back(40000);
                continue;
            }
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    };
    SetFocus(h);
    run({{VK_CONTROL, true}, {'S', true}, {'S', false}, {VK_CONTROL, false}});
    run({{'S', true}, {'S', false}});  // without Ctrl: no command
    run({{VK_F2, true}, {VK_F2, false}});
    // Only two messages in all are taken as commands across the three runs.
    EXPECT_EQ(commands.size(), 2u);
    DestroyAcceleratorTable(table);
}
}  // namespace
#endif

namespace {

TEST_F(UserTest, ScrollMovesPixelsAndInvalidatesTheStrip) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"Plain";
    RegisterClassW(&wc);
    HWND h = CreateWindowExW(0, u"Plain", u"", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    Pump();
    HDC dc = GetDC(h);
    // A red band across rows 50 to 60, drawn directly through GetDC.
    RECT band{0, 50, 100, 60};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &band, red);
    ReleaseDC(h, dc);
    DeleteObject(reinterpret_cast<HGDIOBJ>(red));
    RECT update;
    // Moving up by 20 carries the band to rows 30 to 40, leaves white where it was, and
    // invalidates only the uncovered strip, rows 80 to 100.
    EXPECT_EQ(ScrollWindowEx(h, 0, -20, nullptr, nullptr, nullptr, &update, SW_INVALIDATE), SIMPLEREGION);
    EXPECT_EQ(screen::Pixel(10, 35), RGB(255, 0, 0));
    EXPECT_EQ(screen::Pixel(10, 55), RGB(255, 255, 255));
    EXPECT_EQ(update.top, 80);
    EXPECT_EQ(update.bottom, 100);
    RECT u;
    EXPECT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_EQ(u.top, 80);
    // A diagonal move uncovers an L: the corner it leaves alone stays valid.
    ValidateRect(h, nullptr);
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    // Moving right and down by 10 uncovers the top ten rows and the left ten columns, an L shape,
    // so the region is complex.
    EXPECT_EQ(ScrollWindowEx(h, 10, 10, nullptr, nullptr, rgn, &update, SW_INVALIDATE), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(rgn, 5, 50));
    EXPECT_TRUE(PtInRegion(rgn, 50, 5));
    EXPECT_FALSE(PtInRegion(rgn, 50, 50));
    DeleteObject(rgn);
    EXPECT_EQ(update.right, 100);  // the bounds of the L
    EXPECT_EQ(update.bottom, 100);
    RECT rows{0, 0, 100, 10}, cols{0, 0, 10, 100};
    ValidateRect(h, &rows);
    EXPECT_TRUE(GetUpdateRect(h, &u, FALSE));
    ValidateRect(h, &cols);
    EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));  // the rest was never invalid
}

TEST_F(UserTest, PenGoesToCaptureAndSkipsDisabledWindows) {
    HWND top = Make("top", WS_VISIBLE, 0, 0, 200, 200);
    HWND a = Make("a", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top);
    HWND b = Make("b", WS_CHILD | WS_VISIBLE, 100, 0, 50, 50, top);
    Pump();
    g_log.clear();
    SetCapture(a);
    user::InjectPenDown(120, 10);  // over b, but a has the pen
    user::InjectPenUp(120, 10);
    ReleaseCapture();
    EnableWindow(b, FALSE);
    user::InjectPenDown(120, 10);  // b is disabled: nobody gets it
    user::InjectPenUp(120, 10);
    Pump();
    std::vector<std::string> pen;
    for (auto& e : g_log)
        if (e.rfind("down", 0) == 0 || e.rfind("up", 0) == 0) pen.push_back(e);
    // Only the captured window heard the first tap; the tap on the disabled window reached nobody,
    // not even its parent.
    EXPECT_EQ(pen, (std::vector<std::string>{"down a", "up a"}));
    (void)b;
}

// A box disables its owner: the owner's children hear neither the pen nor
// the keys (not even one holding the capture or the focus), while the box,
// an owned pop-up, still does.
TEST_F(UserTest, ADisabledTopLevelWindowQuietsItsChildrenButNotWhatItOwns) {
    HWND top = Make("top", WS_VISIBLE, 0, 0, 200, 200);
    HWND child = Make("child", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top);
    HWND inner = Make("inner", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, child);
    Pump();
    SetFocus(inner);
    EnableWindow(top, FALSE);  // the focus stays on inner
    g_log.clear();
    user::InjectPenDown(10, 10);  // on inner, inside the disabled top
    user::InjectPenUp(10, 10);
    user::InjectChar(u'x');
    SetCapture(child);
    user::InjectPenDown(10, 10);
    user::InjectPenUp(10, 10);
    ReleaseCapture();
    // A pop-up given top as its parent is owned by top rather than being its child, so the
    // disabled owner does not quiet it.
    HWND box = Make("box", WS_VISIBLE | WS_POPUP, 120, 120, 60, 60, top);
    Pump();
    user::InjectPenDown(130, 130);  // on the box
    user::InjectPenUp(130, 130);
    SetFocus(box);
    user::InjectChar(u'y');
    Pump();
    std::vector<std::string> input;
    for (auto& e : g_log)
        if (e.rfind("down", 0) == 0 || e.rfind("up", 0) == 0 || e.rfind("char", 0) == 0) input.push_back(e);
    // None of these arrive: the tap on inner, the char while inner has the focus, or the tap while
    // child holds the capture. Only the box's tap and char do.
    EXPECT_EQ(input, (std::vector<std::string>{"down box", "up box", "char y"}));
}

}  // namespace

namespace {
TEST_F(UserTest, DrawingStaysOffWindowsAbove) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hbrBackground = CreateSolidBrush(RGB(255, 0, 0));
    wc.lpszClassName = u"RedBg";
    RegisterClassW(&wc);
    wc.hbrBackground = CreateSolidBrush(RGB(0, 0, 255));
    wc.lpszClassName = u"BlueBg";
    RegisterClassW(&wc);
    HWND a = CreateWindowExW(0, u"RedBg", u"", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    // Created later, the blue pop-up lies above a and covers 50 to 150 in both directions.
    CreateWindowExW(0, u"BlueBg", u"", WS_VISIBLE | WS_POPUP, 50, 50, 100, 100, nullptr, nullptr, nullptr, nullptr);
    Pump();
    InvalidateRect(a, nullptr, TRUE);  // the whole of a, though b covers a corner
    Pump();
    EXPECT_EQ(screen::Pixel(10, 10), RGB(255, 0, 0));
    EXPECT_EQ(screen::Pixel(60, 20), RGB(255, 0, 0));
    EXPECT_EQ(screen::Pixel(20, 60), RGB(255, 0, 0));
    // Repainting all of a leaves the covered corner blue, because a's erase is clipped to the part
    // of a that shows.
    EXPECT_EQ(screen::Pixel(60, 60), RGB(0, 0, 255));
    EXPECT_EQ(screen::Pixel(120, 120), RGB(0, 0, 255));
    // Outside both windows the desktop stays white.
    EXPECT_EQ(screen::Pixel(120, 20), RGB(255, 255, 255));
}
}  // namespace

namespace {
TEST_F(UserTest, PopupCaptionIsDrawnAboveTheClientArea) {
    HWND h = CreateWindowExW(0, u"LogClass", u"Title", WS_VISIBLE | WS_POPUP | WS_CAPTION, 10, 10, 100, 80, nullptr,
                             nullptr, nullptr, nullptr);
    Pump();
    RECT c;
    GetClientRect(h, &c);
    // The client area loses a one-pixel border at the top and at the bottom, plus the caption's
    // height.
    EXPECT_EQ(c.bottom, 80 - 2 - GetSystemMetrics(SM_CYCAPTION));
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    // The client area starts below the top border and the caption.
    EXPECT_EQ(origin.y, 10 + 1 + GetSystemMetrics(SM_CYCAPTION));
    EXPECT_EQ(screen::Pixel(10, 10), RGB(0, 0, 0));  // the frame
    // Near the top-right corner, inside the caption bar, the active caption colour shows.
    EXPECT_EQ(screen::Pixel(105, 14), GetSysColor(COLOR_ACTIVECAPTION));
}
}  // namespace

namespace {
TEST_F(UserTest, CreateHookRunsFirstAndGlobalClassesOutliveReset) {
    // The capture-less lambda reaches the log through a static pointer.
    static std::vector<std::string>* order = &g_log;
    user::SetCreateHook(
        [](HWND, const CREATESTRUCTW* cs, void*) { order->push_back("hook " + std::to_string(cs->cx)); }, nullptr);
    Make("a", 0, 0, 0, 33, 10);
    user::SetCreateHook(nullptr, nullptr);
    ASSERT_GE(g_log.size(), 2u);
    // The hook sees the CREATESTRUCT, here with width 33, before WM_CREATE is sent.
    EXPECT_EQ(g_log[0], "hook 33");
    EXPECT_EQ(g_log[1], "create");
    WNDCLASSW wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"SharedControl";
    RegisterClassW(&wc);
    // The reset keeps a CS_GLOBALCLASS class but drops LogClass, which is why the global class is
    // unregistered explicitly below.
    user::ResetForTests();
    WNDCLASSW out;
    EXPECT_TRUE(GetClassInfoW(nullptr, u"SharedControl", &out));
    EXPECT_FALSE(GetClassInfoW(nullptr, u"LogClass", &out));
    UnregisterClassW(u"SharedControl", nullptr);
}
}  // namespace

namespace {
// Two threads sending to each other's windows at once must not stall.
HWND g_peerWindow = nullptr;
LRESULT CALLBACK Bouncer(HWND h, UINT msg, WPARAM w, LPARAM l) {
    // Sends back to the window named in wParam and adds one to its answer of 41, giving 42.
    if (msg == WM_USER + 2) return SendMessageW(reinterpret_cast<HWND>(w), WM_USER + 3, 0, 0) + 1;
    if (msg == WM_USER + 3) return 41;
    return DefWindowProcW(h, msg, w, l);
}

TEST_F(UserTest, ThreadsSendingToEachOtherDoNotStall) {
    devclock::UseReal();
    WNDCLASSW wc{};
    wc.lpfnWndProc = Bouncer;
    wc.lpszClassName = u"Bouncer";
    RegisterClassW(&wc);
    // Statics, because the thread bodies are capture-less lambdas.
    static HANDLE ready;
    static HANDLE stop;
    ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE b = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            // Thread b owns the peer window and serves its messages with PumpPending until stop is
            // set.
            g_peerWindow = CreateWindowExW(0, u"Bouncer", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
            SetEvent(ready);
            while (WaitForSingleObject(stop, 0) == WAIT_TIMEOUT) user::PumpPending();
            DestroyWindow(g_peerWindow);
            return 0;
        },
        nullptr, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(ready, 5000), WAIT_OBJECT_0);
    static LRESULT answer = 0;
    HANDLE c = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            HWND mine = CreateWindowExW(0, u"Bouncer", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
            // Thread c blocks in this send while b's procedure sends back to c's own window; c
            // must serve that incoming send while it waits, or both threads stall.
            answer = SendMessageW(g_peerWindow, WM_USER + 2, reinterpret_cast<WPARAM>(mine), 0);
            DestroyWindow(mine);
            return 0;
        },
        nullptr, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(c, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(answer, 42);
    SetEvent(stop);
    EXPECT_EQ(WaitForSingleObject(b, 5000), WAIT_OBJECT_0);
    for (HANDLE h : {b, c, ready, stop}) CloseHandle(h);
}
}  // namespace

namespace {
TEST_F(UserTest, PeekTakesRangesAndCanLeaveMessages) {
    HWND h = Make("a", 0, 0, 0, 10, 10);
    PostMessageW(h, WM_USER + 1, 1, 0);
    PostMessageW(h, WM_USER + 5, 5, 0);
    MSG m;
    // A range skips the earlier message to find WM_USER + 5, and PM_NOREMOVE leaves it queued.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 5, WM_USER + 5, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 5u);
    ASSERT_TRUE(PeekMessageW(&m, h, WM_USER + 5, WM_USER + 9, PM_REMOVE));
    EXPECT_EQ(m.wParam, 5u);
    // The second peek removed it, so it is no longer there.
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_USER + 5, WM_USER + 5, PM_REMOVE));
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    EXPECT_EQ(m.hwnd, h);
    // The queue is now empty.
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_USER, WM_USER + 100, PM_REMOVE));
}
}  // namespace

namespace {
TEST_F(UserTest, DestroyingTheFocusMovesItToTheParent) {
    HWND top = Make("top", WS_VISIBLE, 0, 0, 100, 100);
    HWND edit = Make("edit", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top);
    SetFocus(edit);
    g_log.clear();
    DestroyWindow(edit);
    // The focus moves to the parent before the edit hears WM_DESTROY.
    EXPECT_EQ(g_log, (std::vector<std::string>{"killfocus edit to top", "setfocus top from edit", "destroy edit"}));
    EXPECT_EQ(GetFocus(), top);
}
}  // namespace

namespace {
std::string Str(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}
std::vector<std::string> g_posLog;
LRESULT CALLBACK PosProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    // Logs the new place and size, plus the flags saying what did not change; a WINDOWPOS naming
    // another window is marked.
    if (msg == WM_WINDOWPOSCHANGED) {
        auto* p = reinterpret_cast<const WINDOWPOS*>(l);
        g_posLog.push_back("pos " + std::to_string(p->x) + "," + std::to_string(p->y) + " " + std::to_string(p->cx) +
                           "x" + std::to_string(p->cy) + ((p->flags & SWP_NOMOVE) ? " nomove" : "") +
                           ((p->flags & SWP_NOSIZE) ? " nosize" : "") + (p->hwnd == h ? "" : " wrong-hwnd"));
    }
    // GET_X_LPARAM keeps the sign, for positions left of or above the parent's client area.
    if (msg == WM_MOVE)
        g_posLog.push_back("move " + std::to_string(GET_X_LPARAM(l)) + "," + std::to_string(GET_Y_LPARAM(l)));
    if (msg == WM_SIZE) g_posLog.push_back("size " + std::to_string(LOWORD(l)) + "x" + std::to_string(HIWORD(l)));
    return DefWindowProcW(h, msg, w, l);
}
}  // namespace

TEST_F(UserTest, ValidatingPartOfTheUpdateAreaTakesExactlyThatPart) {
    HWND h = Make("a", WS_VISIBLE, 0, 0, 100, 100);
    Pump();
    g_log.clear();
    InvalidateRect(h, nullptr, FALSE);
    RECT corner{0, 0, 50, 50};
    ValidateRect(h, &corner);  // an L shape is left: its bounds are still the whole window
    RECT u;
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_EQ(Str(u), "0,0,100,100");
    RECT rest{50, 0, 100, 50};
    ValidateRect(h, &rest);
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    // Validating the top-right quarter as well leaves only the bottom half.
    EXPECT_EQ(Str(u), "0,50,100,100");
    // A hole in the middle: the paint's box stays whole, but nothing is drawn in the hole.
    RECT hole{40, 60, 60, 80};
    ValidateRect(h, &hole);
    HDC dc = GetDC(h);
    RECT all{0, 0, 100, 100};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    ReleaseDC(h, dc);
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    // rcPaint is the update region's bounds, which the hole does not shrink; the clip keeps the
    // black fill out of the hole.
    EXPECT_EQ(Str(ps.rcPaint), "0,50,100,100");
    FillRect(ps.hdc, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(h, &ps);
    DeleteObject(red);
    EXPECT_EQ(screen::Pixel(50, 70), RGB(255, 0, 0));  // the validated hole
    EXPECT_EQ(screen::Pixel(10, 70), RGB(0, 0, 0));
    EXPECT_EQ(screen::Pixel(10, 40), RGB(255, 0, 0));  // validated before
    EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
    // Validating everything that is left, piece by piece, leaves nothing to paint.
    InvalidateRect(h, &hole, FALSE);
    RECT top{40, 60, 60, 70}, bottom{40, 70, 60, 80};
    ValidateRect(h, &top);
    ValidateRect(h, &bottom);
    // The two halves together cover the hole, so nothing is left to validate and Pump paints
    // nothing.
    EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
    Pump();
    EXPECT_TRUE(g_log.empty());
}

TEST_F(UserTest, SetWindowPosTellsTheWindowItsNewPlace) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PosProc;
    wc.lpszClassName = u"PosClass";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND top = Make("top", WS_VISIBLE | WS_BORDER, 10, 20, 100, 100);
    HWND c = Make("c", WS_CHILD | WS_VISIBLE, 5, 5, 30, 30, top, u"PosClass");
    g_posLog.clear();
    MoveWindow(c, 7, 8, 40, 30, TRUE);
    SetWindowPos(c, nullptr, 0, 0, 50, 60, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // MoveWindow gives WM_WINDOWPOSCHANGED, WM_MOVE and WM_SIZE. A size-only change sends no
    // WM_MOVE, and a z-order change sends neither WM_MOVE nor WM_SIZE and carries both flags.
    EXPECT_EQ(g_posLog, (std::vector<std::string>{"pos 7,8 40x30", "move 7,8", "size 40x30", "pos 7,8 50x60 nomove",
                                                  "size 50x60", "pos 7,8 50x60 nomove nosize"}));
}

// The desktop wheel scrolls the window under the pointer: its own bar, or its
// longest scroll-bar control of the direction, or the parent of the scroll
// bar under the pointer; three lines a notch, then the end of the scroll.
// A window that does not scroll leaves the windows behind it alone.
TEST_F(UserTest, TheWheelScrollsTheWindowUnderThePointer) {
    // Windows of a class named ScrollBar count as scroll-bar controls here, with CALLBACK_Log as
    // their procedure.
    Register(u"ScrollBar", 0, nullptr);
    Make("own", WS_VISIBLE | WS_VSCROLL, 0, 0, 100, 100);
    HWND frame = Make("frame", WS_VISIBLE, 100, 0, 140, 200);
    Make("tabs", WS_VISIBLE | WS_CHILD, 0, 180, 30, 15, frame, u"ScrollBar");  // horizontal
    Make("bar", WS_VISIBLE | WS_CHILD | 1 /* vertical */, 120, 0, 15, 180, frame, u"ScrollBar");
    Make("wide", WS_VISIBLE | WS_CHILD, 30, 180, 90, 15, frame, u"ScrollBar");
    Make("plain", WS_VISIBLE, 0, 200, 100, 100);
    // A notch gives three line scrolls, then one end-of-scroll with code 8.
    auto times3 = [](const std::string& line, const std::string& end) {
        return std::vector<std::string>{line, line, line, end};
    };
    // Steps of 1 give code 1 and steps of -1 give code 0; the window's own bar logs as "0". At
    // 150,50 the frame picks its vertical control bar, and at 225,50 bar's parent frame scrolls.
    // Horizontally, wide (90 across) beats tabs (30 across), and the plain window scrolls nothing.
    struct Case {
        int x, y, steps;
        bool horizontal;
        std::vector<std::string> log;
    } cases[] = {
        {50, 50, 1, false, times3("vscroll own 1 0", "vscroll own 8 0")},
        {50, 50, -1, false, times3("vscroll own 0 0", "vscroll own 8 0")},
        {150, 50, 1, false, times3("vscroll frame 1 bar", "vscroll frame 8 bar")},
        {225, 50, -1, false, times3("vscroll frame 0 bar", "vscroll frame 8 bar")},
        {150, 50, 1, true, times3("hscroll frame 1 wide", "hscroll frame 8 wide")},
        {50, 250, 2, false, {}},
    };
    for (const Case& c : cases) {
        g_log.clear();
        user::InjectWheel(c.x, c.y, c.steps, c.horizontal);
        Pump();
        std::vector<std::string> scrolls;
        for (auto& e : g_log)
            if (e.find("scroll ") != std::string::npos) scrolls.push_back(e);
        EXPECT_EQ(scrolls, c.log) << c.x << "," << c.y;
    }
}

// A child reaching past its parent's client area (under the parent's own
// scroll bar) is not hit there: the point and the pen belong to the parent.
TEST_F(UserTest, ChildrenAreHitOnlyInsideTheParentsClientArea) {
    HWND parent = Make("parent", WS_VISIBLE | WS_VSCROLL, 0, 0, 100, 100);
    HWND child = Make("child", WS_VISIBLE | WS_CHILD, 0, 0, 100, 100, parent);
    RECT client;
    GetClientRect(parent, &client);
    // The vertical bar takes the right edge of the parent's window and narrows its client area.
    ASSERT_LT(client.right, 100);
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), child);
    // 98 lies under the parent's bar, where the child also reaches, yet the parent is the one hit.
    EXPECT_EQ(WindowFromPoint(POINT{98, 10}), parent);
    g_log.clear();
    user::InjectPenDown(10, 10);
    user::InjectPenUp(10, 10);
    Pump();
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "down child"), g_log.end());
    g_log.clear();
    user::InjectPenDown(98, 10);
    user::InjectPenUp(98, 10);
    Pump();
    EXPECT_EQ(std::find(g_log.begin(), g_log.end(), "down child"), g_log.end());
}

namespace {
// A field that closes the whole window when it loses the focus, as a program
// that ends on an unsaved question's answer does.
HWND g_closeOnBlur = nullptr;
LRESULT CALLBACK_CloseTopOnBlur(HWND h, UINT msg, WPARAM w, LPARAM l) {
    // std::exchange clears the target first, so top is destroyed only once even if the focus moves
    // again during that destroy.
    if (msg == WM_KILLFOCUS && g_closeOnBlur) DestroyWindow(std::exchange(g_closeOnBlur, nullptr));
    return CALLBACK_Log(h, msg, w, l);
}

TEST_F(UserTest, AncestorsDestroyedWhileTheFocusLeavesAreNotTouchedAgain) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = CALLBACK_CloseTopOnBlur;
    wc.lpszClassName = u"BlurClass";
    ASSERT_NE(RegisterClassW(&wc), 0);
    for (bool grandchild : {false, true}) {
        SCOPED_TRACE(grandchild ? "the focus two levels down" : "the focus in the destroyed window");
        HWND top = Make("top", WS_VISIBLE, 0, 0, 100, 100);
        HWND page = Make("page", WS_CHILD | WS_VISIBLE, 0, 0, 80, 80, top);
        HWND pane = Make("pane", WS_CHILD | WS_VISIBLE, 0, 0, 60, 60, page);
        HWND field = Make("field", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, pane, u"BlurClass");
        SetFocus(field);
        g_closeOnBlur = top;
        g_log.clear();
        // Destroying pane or page takes the focus off field, whose handler destroys top while its
        // descendants are still being destroyed. Each window must hear WM_DESTROY exactly once,
        // and the focus ends up nowhere.
        EXPECT_TRUE(DestroyWindow(grandchild ? page : pane));
        for (HWND h : {top, page, pane, field}) EXPECT_FALSE(IsWindow(h)) << Name(h);
        for (const char* name : {"top", "page", "pane", "field"})
            EXPECT_EQ(std::count(g_log.begin(), g_log.end(), std::string("destroy ") + name), 1) << name;
        EXPECT_EQ(GetFocus(), nullptr);
    }
}
}  // namespace

namespace {
// Children are placed in their parent's client area: moving or showing the
// parent brings them along, painted.
TEST_F(UserTest, MovingOrShowingAParentPaintsItsChildrenWithIt) {
    HWND top = Make("top", WS_VISIBLE, 0, 0, 240, 300);
    // Hidden at first, so showing it is what paints its visible child.
    HWND page = Make("page", WS_CHILD, 10, 10, 100, 100, top);
    HWND field = Make("field", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, page);
    Pump();
    g_log.clear();
    ShowWindow(page, SW_SHOW);
    Pump();
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "paint field 0,0,50,20"), g_log.end());
    g_log.clear();
    MoveWindow(page, 100, 150, 100, 100, TRUE);
    Pump();
    // Moving the parent repaints the child at its new place.
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "paint field 0,0,50,20"), g_log.end());
    RECT r;
    GetWindowRect(field, &r);
    // The field sits at 5,5 inside the page, which is now at 100,150, giving 105,155.
    EXPECT_EQ(r.left, 105);
    EXPECT_EQ(r.top, 155);
}
}  // namespace

namespace {
// A child that has its parent repaint now when tapped, as a button whose
// press changes what the parent shows.
LRESULT CALLBACK_RepaintParentOnTap(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_LBUTTONDOWN) {
        // Erases and repaints the parent at once, inside the child's own button-down handling.
        InvalidateRect(GetParent(h), nullptr, TRUE);
        UpdateWindow(GetParent(h));
        return 0;
    }
    return DefWindowProcW(h, msg, w, l);
}

TEST_F(UserTest, AParentRepaintedFromItsChildsTapLeavesTheChildOnTop) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = CALLBACK_RepaintParentOnTap;
    wc.hbrBackground = CreateSolidBrush(RGB(0, 0, 255));
    wc.lpszClassName = u"BlueTapper";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND top = Make("top", WS_VISIBLE, 0, 0, 200, 200);
    CreateWindowExW(0, u"BlueTapper", u"", WS_CHILD | WS_VISIBLE, 20, 20, 40, 40, top, nullptr, nullptr, nullptr);
    Pump();
    ASSERT_EQ(screen::Pixel(30, 30), RGB(0, 0, 255));
    user::InjectPenDown(30, 30);
    user::InjectPenUp(30, 30);
    Pump();
    // The blue child still shows after the parent's repaint, while elsewhere the parent's class
    // background is white.
    EXPECT_EQ(screen::Pixel(30, 30), RGB(0, 0, 255));
    EXPECT_EQ(screen::Pixel(100, 100), RGB(255, 255, 255));
}
}  // namespace

namespace {
// A scroll bar shown on a window already on the screen is drawn with the
// next paint, frame and all.
TEST_F(UserTest, AScrollBarShownOnAVisibleWindowIsDrawn) {
    for (DWORD kind : {DWORD(WS_POPUP | WS_BORDER), DWORD(WS_CHILD | WS_BORDER)}) {
        SCOPED_TRACE(kind & WS_CHILD ? "child" : "pop-up");
        HWND top = Make("top", WS_VISIBLE, 0, 0, 240, 260);
        HWND h = Make("win", kind | WS_VISIBLE, 20, 20, 120, 120, kind & WS_CHILD ? top : nullptr);
        Pump();
        RECT before;
        GetClientRect(h, &before);
        ShowScrollBar(h, SB_VERT, TRUE);
        Pump();
        POINT inBar{before.right - 3, 60};  // where the client was and the bar now is
        ClientToScreen(h, &inBar);
        // Any colour other than white there shows that the bar was drawn.
        EXPECT_NE(screen::Pixel(inBar.x, inBar.y), RGB(255, 255, 255));
        DestroyWindow(h);
        DestroyWindow(top);
    }
}
}  // namespace

namespace {
// A modal frame doubles the border: a black line, then a shadow line, then
// the client area.
TEST_F(UserTest, AModalFrameIsDrawnAsADoubleLine) {
    HWND h = CreateWindowExW(WS_EX_DLGMODALFRAME, u"LogClass", u"", WS_POPUP | WS_BORDER | WS_VISIBLE, 20, 20, 100, 100,
                             nullptr, nullptr, nullptr, nullptr);
    Pump();
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    // The client area starts two pixels in, past the black line and the shadow line.
    EXPECT_EQ(origin.x, 22);
    EXPECT_EQ(origin.y, 22);
    EXPECT_EQ(screen::Pixel(20, 50), RGB(0, 0, 0));
    EXPECT_EQ(screen::Pixel(21, 50), GetSysColor(COLOR_BTNSHADOW));
    // On the right the shadow line sits at 118, the second pixel in from the window's right edge
    // at 119.
    EXPECT_EQ(screen::Pixel(118, 50), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(screen::Pixel(22, 50), RGB(255, 255, 255));
    DestroyWindow(h);
}
}  // namespace
