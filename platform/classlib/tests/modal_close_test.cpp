// A WM_CLOSE that reaches the main frame while the program waits in a modal
// loop: held until the last loop ends, then carried out once, by the frame's
// own OnClose, outside any loop.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/classlib/app.h"
#include "platform/classlib/dialog.h"
#include "platform/classlib/filedlg.h"
#include "platform/classlib/frame.h"
#include "platform/classlib/tests/res/ids.h"
#include "platform/display/harness.h"
#include "platform/display/script.h"
#include "platform/kernel/testing.h"
#include "platform/user/testhooks.h"

HINSTANCE classlibtestResourceModule();

namespace {

// What the frame saw of the closes sent to it.
struct CloseLog {
    int closes = 0;               // OnClose calls
    int closesInModalLoop = 0;    // ... of them while a modal loop ran
    int preTranslatedCloses = 0;  // WM_CLOSE seen by the frame's PreTranslateMessage
    bool keepOpen = false;        // OnClose leaves the frame open (a program that asks "save?")
};

class CLoggingFrame : public CFrameWnd {
public:
    explicit CLoggingFrame(CloseLog& log) : m_log(log) {}
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message == WM_CLOSE) ++m_log.preTranslatedCloses;
        return CFrameWnd::PreTranslateMessage(pMsg);
    }
    void OnClose() {
        ++m_log.closes;
        if (AfxGetApp()->InModalLoop()) ++m_log.closesInModalLoop;
        if (!m_log.keepOpen) CFrameWnd::OnClose();
    }
    DECLARE_MESSAGE_MAP()

private:
    CloseLog& m_log;
};
BEGIN_MESSAGE_MAP(CLoggingFrame, CFrameWnd)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

enum class Loop { kAfxMessageBox, kWndMessageBox, kDialog, kFileDialog, kScope };

const char* Name(Loop loop) {
    switch (loop) {
        case Loop::kAfxMessageBox: return "AfxMessageBox";
        case Loop::kWndMessageBox: return "CWnd::MessageBox";
        case Loop::kDialog: return "CDialog::DoModal";
        case Loop::kFileDialog: return "CFileDialog::DoModal";
        case Loop::kScope: return "CModalScope";
    }
    return "?";
}

enum class Delivery { kPosted, kSent };

class ModalCloseTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetResourceHandle(classlibtestResourceModule());
        // The real boxes and dialogs, with loops of their own, not recorded answers.
        user::testhooks::Uninstall();
        StartFrame();
    }
    void TearDown() override {
        if (IsWindow(hwnd)) ::DestroyWindow(hwnd);
        app.m_pMainWnd = nullptr;
        user::testhooks::Install();
    }
    void StartFrame() {
        frame = new CLoggingFrame(log);
        ASSERT_TRUE(frame->LoadFrame(IDR_TEST, WS_OVERLAPPEDWINDOW));
        app.m_pMainWnd = frame;
        hwnd = frame->m_hWnd;
        frame->ShowWindow(SW_SHOW);
        t.PumpUntilIdle();
    }
    // The frame closed, and with it the program: the quit it posted is taken
    // so that the next case's loops run.
    void ExpectClosed() {
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_EQ(AfxGetMainWnd(), nullptr);
        MSG quit;
        EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    }
    // Once the loops are over: the close comes once, outside them, and the
    // frame and the program end.
    void ExpectOneCloseAfterTheLoops() {
        t.PumpUntilIdle();
        EXPECT_EQ(log.closes, 1);  // however many came during the loops
        EXPECT_EQ(log.closesInModalLoop, 0);
        ExpectClosed();
    }
    void Close(Delivery how) {
        if (how == Delivery::kPosted) PostMessageW(hwnd, WM_CLOSE, 0, 0);
        else SendMessageW(hwnd, WM_CLOSE, 0, 0);
    }
    // Runs `loop`; `inside` runs while it waits, then the loop is ended.
    void RunModal(Loop loop, const std::function<void()>& inside) {
        if (loop == Loop::kScope) {
            CModalScope scope;
            inside();
            t.PumpUntilIdle();  // the loop a program runs itself
            return;
        }
        // The loop ends at the next idle turn after `inside`, so what
        // `inside` queued is handled by the loop first (and a loop `inside`
        // runs takes its own steps before this one's end).
        t.WhenIdle([this, &inside] {
            inside();
            t.WhenIdle([] { display::PressKey("Escape"); });
        });
        switch (loop) {
            case Loop::kAfxMessageBox: AfxMessageBox(u"Sure?", MB_OKCANCEL); break;
            case Loop::kWndMessageBox: frame->MessageBox(u"Sure?", nullptr, MB_OKCANCEL); break;
            case Loop::kDialog: {
                CDialog dlg(IDD_NUMBER);
                EXPECT_EQ(dlg.DoModal(), IDCANCEL);
                break;
            }
            case Loop::kFileDialog: {
                CFileDialog dlg(TRUE);
                EXPECT_EQ(dlg.DoModal(), IDCANCEL);
                break;
            }
            case Loop::kScope: break;
        }
        EXPECT_EQ(t.IdleStepsLeft(), 0u);
    }

    device::ScopedTempDevice device;
    display::TestHarness t;
    CWinApp app;
    CloseLog log;
    CLoggingFrame* frame = nullptr;
    HWND hwnd = nullptr;
};

TEST_F(ModalCloseTest, ACloseDuringAModalLoopWaitsForItsEndAndIsCarriedOutOnce) {
    const Loop loops[] = {Loop::kAfxMessageBox, Loop::kWndMessageBox, Loop::kDialog, Loop::kFileDialog, Loop::kScope};
    for (Loop loop : loops) {
        for (Delivery how : {Delivery::kPosted, Delivery::kSent}) {
            for (int count : {1, 2}) {
                SCOPED_TRACE(std::string(Name(loop)) + (how == Delivery::kPosted ? ", posted " : ", sent ") +
                             std::to_string(count));
                if (!IsWindow(hwnd)) StartFrame();
                log = {};
                bool openDuring = false;
                RunModal(loop, [&] {
                    EXPECT_TRUE(app.InModalLoop());
                    for (int i = 0; i < count; ++i) Close(how);
                    t.PumpUntilIdle();
                    openDuring = IsWindow(hwnd) && log.closes == 0;
                });
                EXPECT_TRUE(openDuring);
                EXPECT_FALSE(app.InModalLoop());
                // The code that waited on the loop runs on with its frame.
                EXPECT_TRUE(IsWindow(hwnd));
                EXPECT_EQ(log.closes, 0);
                ExpectOneCloseAfterTheLoops();
            }
        }
    }
}

TEST_F(ModalCloseTest, ACloseWithNoModalLoopIsHandledAtOnce) {
    for (Delivery how : {Delivery::kPosted, Delivery::kSent}) {
        if (!IsWindow(hwnd)) StartFrame();
        log = {};
        Close(how);
        EXPECT_EQ(log.closes, how == Delivery::kSent ? 1 : 0);  // a sent one before it returns
        t.PumpUntilIdle();
        EXPECT_EQ(log.closes, 1);
        ExpectClosed();
    }
}

// The close waits for the outermost loop: a dialog that asks a question, a
// handler's scope around a dialog.
TEST_F(ModalCloseTest, NestedLoopsHoldTheCloseUntilTheOutermostEnds) {
    struct Case {
        Loop outer, inner;
    };
    const Case cases[] = {
        {Loop::kDialog, Loop::kAfxMessageBox}, {Loop::kScope, Loop::kDialog}, {Loop::kScope, Loop::kScope}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Name(c.outer)) + " around " + Name(c.inner));
        if (!IsWindow(hwnd)) StartFrame();
        log = {};
        bool openAfterInner = false;
        RunModal(c.outer, [&] {
            RunModal(c.inner, [&] {
                Close(Delivery::kPosted);
                t.PumpUntilIdle();
            });
            EXPECT_TRUE(app.InModalLoop());  // the outer loop still runs
            t.PumpUntilIdle();
            openAfterInner = IsWindow(hwnd) && log.closes == 0;
        });
        EXPECT_TRUE(openAfterInner);
        ExpectOneCloseAfterTheLoops();
    }
}

// The close posted after a loop is held again when the code that waited on
// that loop starts another before it arrives; it is carried out after that one.
TEST_F(ModalCloseTest, TheCloseSentAgainWaitsForALoopThatBeganMeanwhile) {
    RunModal(Loop::kAfxMessageBox, [&] { Close(Delivery::kPosted); });
    bool openDuringSecond = false;
    RunModal(Loop::kDialog, [&] {
        t.PumpUntilIdle();  // the close sent again arrives here
        openDuringSecond = IsWindow(hwnd) && log.closes == 0;
    });
    EXPECT_TRUE(openDuringSecond);
    ExpectOneCloseAfterTheLoops();
}

// A window's PreTranslateMessage (a program closing its top view on a
// close) sees a held close only when it is sent again.
TEST_F(ModalCloseTest, AHeldCloseReachesNoPreTranslationUntilTheLoopEnds) {
    RunModal(Loop::kDialog, [&] {
        Close(Delivery::kPosted);
        t.PumpUntilIdle();
        EXPECT_EQ(log.preTranslatedCloses, 0);
    });
    EXPECT_EQ(log.preTranslatedCloses, 0);
    t.PumpUntilIdle();
    EXPECT_EQ(log.preTranslatedCloses, 1);
    EXPECT_EQ(log.closes, 1);
    ExpectClosed();
}

// The close sent again after the loop is one like any other: a frame that
// stays open (it asked "save?" and was told no) takes the next close as usual.
TEST_F(ModalCloseTest, AFrameThatStaysOpenTakesTheNextCloseAsUsual) {
    log.keepOpen = true;
    RunModal(Loop::kAfxMessageBox, [&] { Close(Delivery::kPosted); });
    t.PumpUntilIdle();
    EXPECT_EQ(log.closes, 1);
    Close(Delivery::kSent);
    EXPECT_EQ(log.closes, 2);
    RunModal(Loop::kScope, [&] { Close(Delivery::kSent); });
    EXPECT_EQ(log.closes, 2);
    t.PumpUntilIdle();
    EXPECT_EQ(log.closes, 3);
    EXPECT_TRUE(IsWindow(hwnd));
}

// A program whose main window is a dialog ends it with a close, as always.
TEST_F(ModalCloseTest, AMainDialogIsClosedByACloseDuringItsOwnLoop) {
    ::DestroyWindow(hwnd);
    t.PumpUntilIdle();
    ExpectClosed();
    CDialog dlg(IDD_NUMBER);
    app.m_pMainWnd = &dlg;
    t.WhenIdle([&] { dlg.PostMessage(WM_CLOSE); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(t.IdleStepsLeft(), 0u);
    app.m_pMainWnd = nullptr;
}

}  // namespace
