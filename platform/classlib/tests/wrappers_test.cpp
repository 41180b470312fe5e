/*
 * Checks that thin wrapper classes reach their Win32 counterparts. A point font turns tenths of a
 * point into a pixel height, and several control wrappers set and read back state through their
 * controls' messages. A worker thread started with AfxBeginThread runs its procedure and sees its
 * own thread object.
 */
#include <gtest/gtest.h>

#include "platform/classlib/app.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dc.h"
#include "platform/display/harness.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/testing.h"

namespace {

TEST(Wrappers, PointFontTakesTenthsOfAPointAtTheScreensResolution) {
    device::ScopedTempDevice device;  // a device of its own: the input panel's state is kept in it
    display::TestHarness t;
    struct Case {
        LONG tenths;
        LONG height;
    };
    // Each pair is a size in tenths of a point and the height the font is expected to report. The
    // sign of the input is dropped: -80 gives -11, just like 80.
    const Case cases[] = {{80, -11}, {90, -12}, {100, -13}, {-80, -11}};
    for (const Case& c : cases) {
        LOGFONTW lf{};
        lf.lfHeight = c.tenths;
        CFont font;
        ASSERT_TRUE(font.CreatePointFontIndirect(&lf));
        LOGFONTW back{};
        font.GetObject(sizeof back, &back);
        EXPECT_EQ(back.lfHeight, c.height) << c.tenths;
    }
}

TEST(Wrappers, ControlsSendTheirMessages) {
    device::ScopedTempDevice device;  // a device of its own: the input panel's state is kept in it
    display::TestHarness t;
    CWnd parent;
    // A visible popup that parents every control below; each control gets its own rectangle and
    // id.
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, 0, 0, 240, 300, nullptr, nullptr));
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 0, 100, 80), &parent, 1));
    combo.AddString(u"a");
    combo.AddString(u"b");
    combo.SetCurSel(1);
    CString text;
    combo.GetLBText(combo.GetCurSel(), text);
    EXPECT_EQ(text, u"b");
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 100, 200, 200), &parent, 2));
    list.InsertColumn(0, u"Name", LVCFMT_LEFT, 100);
    list.InsertItem(0, u"one");
    list.SetItemText(0, 0, u"uno");
    EXPECT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetItemText(0, 0), u"uno");
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_VISIBLE, CRect(0, 210, 200, 230), &parent, 3));
    slider.SetRange(0, 50);
    slider.SetPos(20);
    EXPECT_EQ(slider.GetPos(), 20);
    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_VISIBLE, CRect(0, 240, 200, 250), &parent, 4));
    progress.SetRange(0, 10);
    progress.SetPos(4);
    EXPECT_EQ(progress.GetPos(), 4);
    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_VISIBLE, CRect(0, 260, 200, 280), &parent, 5));
    tabs.InsertItem(0, u"One");
    tabs.InsertItem(1, u"Two");
    tabs.SetCurSel(1);
    EXPECT_EQ(tabs.GetItemCount(), 2);
    EXPECT_EQ(tabs.GetCurSel(), 1);
}

// Written on the worker thread, and read only after the event is set, once the wait has returned.
CWinThread* g_seen = nullptr;
UINT Worker(LPVOID param) {
    g_seen = AfxGetThread();
    SetEvent(static_cast<HANDLE>(param));
    return 0;
}

TEST(Wrappers, WorkerThreadRunsItsProcedure) {
    // A manual-reset event created unsignalled, set once by Worker.
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CWinThread* started = AfxBeginThread(&Worker, done);
    ASSERT_NE(started, nullptr);
    // Waits at most ten seconds, so a hung worker fails the test instead of blocking it.
    EXPECT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(g_seen, started);          // its own thread object, not the application
    EXPECT_EQ(AfxGetThread(), nullptr);  // no application in this test
    CloseHandle(done);
}

}  // namespace
