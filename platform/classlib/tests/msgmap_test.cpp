/*
 * Drives message maps through real windows and checks what each handler logs and returns. A
 * derived map's entries are tried before its base's. Messages from another process reach only
 * entries marked external. A control's own reflected entries take drawing, colour and notification
 * messages before its parent's map does. Requests from another process are built as raw frames and
 * served through the window manager's listener, and the handle map and subclassing are checked
 * against window lifetime.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/base/endian.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/wnd.h"
#include "platform/display/harness.h"
#include "platform/kernel/testing.h"
#include "platform/user/remote.h"

namespace {

// Each handler appends exactly one line. SetUp clears the log, and tests clear it again between
// steps so that each step's lines can be counted on their own.
std::vector<std::string> g_log;

class CLevel1 : public CWnd {
public:
    // The comma operator logs first and then yields the handler's result, which SendMessage hands
    // back to the caller.
    LRESULT OnA(WPARAM, LPARAM) { return g_log.push_back("1A"), 1; }
    LRESULT OnB(WPARAM, LPARAM) { return g_log.push_back("1B"), 2; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CLevel1, CWnd)
    ON_MESSAGE(WM_USER + 1, OnA)
    ON_MESSAGE(WM_USER + 2, OnB)
END_MESSAGE_MAP()

class CLevel2 : public CLevel1 {
public:
    // This handles the same id as CLevel1::OnA, so a CLevel2 or CLevel3 window answers WM_USER + 1
    // with 21 and never with 1.
    LRESULT OnA2(WPARAM, LPARAM) { return g_log.push_back("2A"), 21; }
    void OnLButtonDown(UINT, CPoint p) { g_log.push_back("down " + std::to_string(p.x) + "," + std::to_string(p.y)); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CLevel2, CLevel1)
    ON_MESSAGE(WM_USER + 1, OnA2)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

class CLevel3 : public CLevel2 {
public:
    LRESULT OnPrivate(WPARAM w, LPARAM) { return g_log.push_back("private " + std::to_string(w)), 0; }
    LRESULT OnShared(WPARAM w, LPARAM) { return g_log.push_back("shared " + std::to_string(w)), 0; }
    void OnEditChange() { g_log.push_back("parent saw EN_CHANGE"); }
    void OnButton() { g_log.push_back("parent saw click"); }
    DECLARE_MESSAGE_MAP()
};
// WM_USER + 5 is taken only from this process, while WM_USER + 101 is also taken from other
// processes. EN_CHANGE from child id 10 and BN_CLICKED from child id 11 come in as notifications
// from those children.
BEGIN_MESSAGE_MAP(CLevel3, CLevel2)
    ON_MESSAGE(WM_USER + 5, OnPrivate)
    ON_MESSAGE_EXTERNAL(WM_USER + 101, OnShared)
    ON_EN_CHANGE(10, OnEditChange)
    ON_BN_CLICKED(11, OnButton)
END_MESSAGE_MAP()

// An edit that takes its own EN_CHANGE (so the parent never sees it).
class CSelfEdit : public CEdit {
public:
    void OnChange() { g_log.push_back("edit took EN_CHANGE"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSelfEdit, CEdit)
    ON_CONTROL_REFLECT(EN_CHANGE, OnChange)
END_MESSAGE_MAP()

// A control that draws, measures and colours itself and takes its own NM_CLICK.
class CSelfDrawn : public CListBox {
public:
    // CtlColor returns a stock brush so the test can compare the reflected result with this exact
    // handle.
    HBRUSH m_brush = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    void DrawItem(LPDRAWITEMSTRUCT dis) override { g_log.push_back("draw " + std::to_string(dis->itemID)); }
    // The test reads back the height 21 from the struct the parent was sent.
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override { mis->itemHeight = 21; }
    HBRUSH CtlColor(CDC*, UINT type) { return g_log.push_back("colour " + std::to_string(type)), m_brush; }
    // The 5 set here is what the parent's SendMessage of WM_NOTIFY returns, showing the reflected
    // entry answered.
    void OnClick(NMHDR*, LRESULT* result) { *result = 5; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSelfDrawn, CListBox)
    ON_WM_DRAWITEM_REFLECT()
    ON_WM_MEASUREITEM_REFLECT()
    ON_WM_CTLCOLOR_REFLECT()
    ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
END_MESSAGE_MAP()

// A parent that takes two controls' notifications, one with a negative code.
class CNotified : public CWnd {
public:
    void OnChanged(NMHDR*, LRESULT* result) { *result = 7; }
    void OnClicked(NMHDR*, LRESULT* result) { *result = 8; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CNotified, CWnd)
    ON_NOTIFY(LVN_ITEMCHANGED, 30, OnChanged)
    ON_NOTIFY(NM_CLICK, 31, OnClicked)
END_MESSAGE_MAP()

// A list view the library subclasses, whose map takes one message from
// other processes; a derived map that handles the message itself hides that.
class CSharedList : public CListCtrl {
public:
    // Returns 9 so a send from another process can be told apart from a refused one, which yields
    // -1.
    LRESULT OnShared(WPARAM w, LPARAM) { return g_log.push_back("list shared " + std::to_string(w)), 9; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSharedList, CListCtrl)
    ON_MESSAGE_EXTERNAL(WM_USER + 101, OnShared)
END_MESSAGE_MAP()

class CPrivateList : public CSharedList {
public:
    // A plain entry for the same id replaces the base's external one, so other processes can no
    // longer reach WM_USER + 101 on this list.
    LRESULT OnMine(WPARAM w, LPARAM) { return g_log.push_back("list mine " + std::to_string(w)), 8; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPrivateList, CSharedList)
    ON_MESSAGE(WM_USER + 101, OnMine)
END_MESSAGE_MAP()

// Hands a raw request (kind 1 post, 2 send) to the window manager's
// listener, as another process's would arrive; a send's answer, or -1 when
// none came (the request was refused).
LRESULT AsOtherProcess(uint32_t kind, HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    // One socket end plays the other process and the other end is handed to the listener.
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return -1;
    // The frame is 40 bytes, starting zeroed: tag, kind, handle, message, wParam and lParam are
    // written little-endian at offsets 0, 4, 8, 16, 20 and 28. Bytes 36 to 39 stay zero.
    uint8_t frame[40] = {};
    le::WriteU32(frame, 0x314D5748);
    le::WriteU32(frame + 4, kind);
    le::WriteU64(frame + 8, uint64_t(reinterpret_cast<uintptr_t>(hwnd)));
    le::WriteU32(frame + 16, msg);
    le::WriteU64(frame + 20, uint64_t(w));
    le::WriteI64(frame + 28, int64_t(l));
    LRESULT result = -1;
    if (write(fds[0], frame, sizeof frame) == ssize_t(sizeof frame)) {
        // The connection is served on this thread before the reply is read, and closing the
        // listener's end afterwards lets a read with no reply fail instead of waiting.
        user::remote::ServeConnection(fds[1]);
        close(fds[1]);
        uint8_t reply[8];
        // Only a full 8-byte reply counts. A short or missing one leaves the result at -1.
        if (read(fds[0], reply, sizeof reply) == ssize_t(sizeof reply)) result = LRESULT(le::ReadI64(reply));
    } else {
        close(fds[1]);
    }
    close(fds[0]);
    return result;
}

// A post gives no answer, so the result is dropped; the test checks its effect through the log or
// the control's state.
void PostAsOtherProcess(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { AsOtherProcess(1, hwnd, msg, w, l); }

class MessageMapTest : public ::testing::Test {
protected:
    void SetUp() override { g_log.clear(); }
    device::ScopedTempDevice device;  // a device of its own: the input panel's state is kept in it
    display::TestHarness t;
};

TEST_F(MessageMapTest, DerivedEntriesComeBeforeTheBasesAndBasesStillAnswer) {
    CLevel3 w;
    // The window's top edge is at y = 30, which the tap below relies on.
    ASSERT_TRUE(w.CreateEx(0, nullptr, u"maps", WS_POPUP | WS_VISIBLE, 0, 30, 240, 200, nullptr, nullptr));
    struct Case {
        UINT msg;
        LRESULT result;
        const char* logged;
    };
    const Case cases[] = {
        {WM_USER + 1, 21, "2A"},  // overridden one level down
        {WM_USER + 2, 2, "1B"},   // only in the base
        {WM_USER + 5, 0, "private 7"},
    };
    for (const Case& c : cases) {
        g_log.clear();
        // wParam 7 shows up in the private handler's line as "private 7".
        EXPECT_EQ(w.SendMessage(c.msg, 7, 0), c.result);
        ASSERT_EQ(g_log.size(), 1u);
        EXPECT_EQ(g_log[0], c.logged);
    }
    g_log.clear();
    // The screen point (12, 60) lies in a popup whose top edge is at 30, so the client point is
    // (12, 60 - 30) = (12, 30).
    t.Tap(12, 60);  // the pen message, cracked into client coordinates
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0], "down 12,30");
}

TEST_F(MessageMapTest, AnotherProcesssPrivateMessageReachesOnlyAnEntryThatTakesIt) {
    CLevel3 w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, u"maps", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    // WM_USER + 5 has only a plain entry, so this post from outside is dropped. The next one, to
    // an external entry, is handled and logs "shared 2".
    PostAsOtherProcess(w.m_hWnd, WM_USER + 5, 1, 0);
    PostAsOtherProcess(w.m_hWnd, WM_USER + 101, 2, 0);
    t.PumpUntilIdle();
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0], "shared 2");
    // The same message from this process is handled.
    g_log.clear();
    // The same id posted from this process does reach the plain entry.
    w.PostMessage(WM_USER + 5, 3, 0);
    t.PumpUntilIdle();
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0], "private 3");
}

// The list view's own messages take pointers: from another process they
// reach neither the object's map nor the control it subclasses, which would
// write through them. Only what the map takes from outside gets in.
TEST_F(MessageMapTest, AnotherProcessReachesOnlyWhatTheMapTakesNeverTheSubclassedControl) {
    CLevel3 parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, 0, 0, 240, 200, nullptr, nullptr));
    CSharedList shared;
    ASSERT_TRUE(shared.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 80), &parent, 20));
    CPrivateList hidden;
    ASSERT_TRUE(hidden.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 90, 200, 170), &parent, 21));
    shared.InsertColumn(0, u"Name");
    shared.InsertItem(0, u"kept");
    // An arbitrary pointer-sized value passed as lParam to messages that take pointers.
    const LPARAM garbage = LPARAM(0x4141414141414141);
    for (UINT msg : {LVM_GETITEMW, LVM_SETITEMW, LVM_INSERTITEMW, LVM_GETITEMRECT, LVM_GETITEMTEXTW}) {
        // Each send from outside is refused and answers -1, and the matching post is dropped. The
        // item count of 1 and the text "kept" checked below show none of them reached the control.
        EXPECT_EQ(AsOtherProcess(2, shared.m_hWnd, msg, 0, garbage), -1) << msg;
        PostAsOtherProcess(shared.m_hWnd, msg, 0, garbage);
    }
    t.PumpUntilIdle();
    EXPECT_EQ(shared.GetItemCount(), 1);
    EXPECT_EQ(shared.GetItemText(0, 0), CString(u"kept"));
    EXPECT_EQ(AsOtherProcess(2, shared.m_hWnd, WM_USER + 101, 3, 0), 9);
    // CPrivateList's plain entry hides the inherited external one, so this send is refused even
    // though the base class took it.
    EXPECT_EQ(AsOtherProcess(2, hidden.m_hWnd, WM_USER + 101, 4, 0), -1);
    EXPECT_EQ(g_log, std::vector<std::string>{"list shared 3"});
    // What a window took from outside goes with it.
    const HWND gone = shared.m_hWnd;
    shared.DestroyWindow();
    // Destroying the window removes what it accepted from outside, so the dead handle no longer
    // accepts WM_USER + 101.
    EXPECT_FALSE(user::remote::AcceptsFromOutside(gone, WM_USER + 101));
}

TEST_F(MessageMapTest, ControlNotificationsGoToTheControlsOwnMapFirst) {
    CLevel3 parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, 0, 0, 240, 200, nullptr, nullptr));
    CSelfEdit edit;
    // The edit's reflected EN_CHANGE entry takes the change, so the parent's entry for id 10 never
    // runs and only one line is logged.
    ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER, CRect(4, 4, 200, 24), &parent, 10));
    CButton plain;
    ASSERT_TRUE(plain.Create(u"Go", WS_VISIBLE | BS_PUSHBUTTON, CRect(4, 40, 80, 60), &parent, 11));
    edit.SetWindowText(u"typed");
    t.PumpUntilIdle();
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0], "edit took EN_CHANGE");
    g_log.clear();
    // The point (20, 50) falls inside the button at (4,40)-(80,60), which has no map of its own,
    // so BN_CLICKED reaches CLevel3's entry for id 11.
    t.Tap(20, 50);  // a button without a reflected entry: the parent's map has it
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0], "parent saw click");
}

TEST_F(MessageMapTest, DrawingMeasuringColouringAndNotificationsAreReflectedToTheControl) {
    // CLevel1 has no drawing or notification entries, so anything handled here must have been
    // reflected to the list.
    CLevel1 parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, 0, 0, 240, 200, nullptr, nullptr));
    CSelfDrawn list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_OWNERDRAWFIXED, CRect(4, 4, 200, 100), &parent, 20));
    g_log.clear();
    // hwndItem names the list, which is the window the drawing is reflected to. itemID 3 shows up
    // as "draw 3".
    DRAWITEMSTRUCT dis{ODT_LISTBOX, 20, 3, ODA_DRAWENTIRE, 0, list.m_hWnd, nullptr, {}, 0};
    EXPECT_EQ(parent.SendMessage(WM_DRAWITEM, 20, reinterpret_cast<LPARAM>(&dis)), TRUE);
    // This struct carries no window handle, so the request reaches the list through its id 20. The
    // height the list sets is then read back.
    MEASUREITEMSTRUCT mis{ODT_LISTBOX, 20, 0, 0, 0, 0};
    parent.SendMessage(WM_MEASUREITEM, 20, reinterpret_cast<LPARAM>(&mis));
    EXPECT_EQ(mis.itemHeight, 21u);
    HDC dc = GetDC(list.m_hWnd);
    EXPECT_EQ(
        parent.SendMessage(WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(list.m_hWnd)),
        reinterpret_cast<LRESULT>(list.m_brush));
    ReleaseDC(list.m_hWnd, dc);
    // NM_CLICK is negative and is stored here through a UINT cast; the reflected entry still
    // matches it and answers 5.
    NMHDR hdr{list.m_hWnd, 20, UINT(NM_CLICK)};
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 20, reinterpret_cast<LPARAM>(&hdr)), 5);
    ASSERT_GE(g_log.size(), 2u);
    EXPECT_EQ(g_log[0], "draw 3");
    EXPECT_EQ(g_log[1], "colour " + std::to_string(CTLCOLOR_LISTBOX));
}

TEST_F(MessageMapTest, NotificationsReachTheParentsEntriesWhateverTheSignOfTheirCode) {
    CNotified parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, 0, 0, 240, 200, nullptr, nullptr));
    struct Case {
        UINT id, code;
        LRESULT result;
    };
    // The third case sends a click from id 30, which has no NM_CLICK entry, so the parent answers
    // 0. The first two show the negative NM_CLICK and LVN_ITEMCHANGED codes both match their
    // entries.
    for (Case c : {Case{30, UINT(LVN_ITEMCHANGED), 7}, Case{31, UINT(NM_CLICK), 8}, Case{30, UINT(NM_CLICK), 0}}) {
        NMHDR hdr{nullptr, c.id, c.code};
        EXPECT_EQ(parent.SendMessage(WM_NOTIFY, c.id, reinterpret_cast<LPARAM>(&hdr)), c.result)
            << c.id << " " << c.code;
    }
}

TEST_F(MessageMapTest, HandleMapGivesTheAttachedObjectAndForgetsItWithTheWindow) {
    CLevel1* w = new CLevel1;
    ASSERT_TRUE(w->CreateEx(0, nullptr, u"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    HWND h = w->m_hWnd;
    // While the window lives, its handle maps back to the very object that created it.
    EXPECT_EQ(CWnd::FromHandlePermanent(h), w);
    EXPECT_TRUE(w->DestroyWindow());
    EXPECT_EQ(w->m_hWnd, nullptr);
    // After DestroyWindow the object's handle is cleared and the handle no longer maps to it. The
    // object itself outlives its window and is deleted below.
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
    delete w;
}

TEST_F(MessageMapTest, SubclassingAControlMadeElsewhereRoutesItsMessagesThroughTheObject) {
    CLevel1 parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, 0, 0, 240, 100, nullptr, nullptr));
    HWND edit = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent.m_hWnd,
                                reinterpret_cast<HMENU>(uintptr_t(10)), nullptr, nullptr);
    CSelfEdit wrapper;
    // The edit was made by the raw API; subclassing it by its id 10 routes its reflected EN_CHANGE
    // to the wrapper's map.
    ASSERT_TRUE(wrapper.SubclassDlgItem(10, &parent));
    SetWindowTextW(edit, u"abc");
    t.PumpUntilIdle();
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0], "edit took EN_CHANGE");
    CString text;
    wrapper.GetWindowText(text);
    EXPECT_EQ(text, u"abc");  // the control's own procedure still runs underneath
    // Unsubclassing hands back the handle the wrapper had taken over.
    EXPECT_EQ(wrapper.UnsubclassWindow(), edit);
}

}  // namespace
