// A toolbar as a window of its own (not a command bar): it lies along its
// parent's edge and asks the parent for the tooltips it was not given.
#include <gtest/gtest.h>

#include <string>

#include "platform/controls/commctrl.h"
#include "platform/controls/tests/res/ids.h"
#include "platform/display/harness.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/testing.h"

// Gives the module whose resources hold the test bitmap. TB_ADDBITMAP loads the picture from it
// when hInst is set.
HINSTANCE controlstestResourceModule();

namespace {

LRESULT CALLBACK ParentProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    // Answers only the tooltip query. Every other message, including other WM_NOTIFY codes, goes
    // to the default procedure.
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == TTN_GETDISPINFOW) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(l);
        // The tip is "Tip " followed by the last decimal digit of the asking item's id. The test
        // below builds its expected text the same way.
        std::u16string tip = u"Tip " + std::u16string(1, char16_t(u'0' + info->hdr.idFrom % 10));
        std::copy(tip.begin(), tip.end(), info->szText);
        // The toolbar reads szText when neither lpszText nor hinst is set, so the text must end in
        // a zero here.
        info->szText[tip.size()] = 0;
        return 0;
    }
    return DefWindowProcW(h, msg, w, l);
}

class ToolbarTest : public ::testing::Test {
protected:
    device::ScopedTempDevice device_;
    display::TestHarness t_;
    gdi::testing::ScopedTestFont font_;
    HWND parent_ = nullptr;

    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = u"ToolbarParent";
        RegisterClassW(&wc);
        parent_ =
            CreateWindowExW(0, u"ToolbarParent", u"", WS_VISIBLE, 0, 0, 240, 294, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override { DestroyWindow(parent_); }

    HWND Make(DWORD style) {
        // The position 5,40 and the size 50 by 10 last only with CCS_NORESIZE. The aligned styles
        // move the bar to an edge and stretch it to full width.
        HWND bar = CreateWindowExW(0, TOOLBARCLASSNAMEW, u"", WS_CHILD | WS_VISIBLE | style, 5, 40, 50, 10, parent_,
                                   reinterpret_cast<HMENU>(7), nullptr, nullptr);
        SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        TBADDBITMAP pictures{controlstestResourceModule(), IDB_TOOLBAR};
        // The hInst is set, so the toolbar loads the image resource from that module into its own
        // image list.
        SendMessageW(bar, TB_ADDBITMAP, 4, reinterpret_cast<LPARAM>(&pictures));
        const TBBUTTON buttons[] = {{0, ID_BOLD, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0},
                                    {1, ID_ITALIC, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0}};
        // Two plain enabled buttons, bold at index 0 and italic at index 1, with images 0 and 1.
        SendMessageW(bar, TB_ADDBUTTONS, 2, reinterpret_cast<LPARAM>(buttons));
        t_.PumpUntilIdle();
        return bar;
    }

    RECT InParent(HWND bar) const {
        RECT r;
        GetWindowRect(bar, &r);
        // Maps both corners from screen coordinates into the parent's client coordinates.
        MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
};

TEST_F(ToolbarTest, LiesAlongItsParentsEdgeAndFollowsItsSize) {
    RECT c;
    GetClientRect(parent_, &c);
    struct Case {
        DWORD style;
        bool bottom;
    } cases[] = {{CCS_TOP, false}, {CCS_BOTTOM, true}};
    for (const Case& k : cases) {
        HWND bar = Make(k.style);
        RECT r = InParent(bar);
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.right, c.right);
        // The aligned height is the button height plus 4, or more, which is well over 16.
        EXPECT_GT(r.bottom - r.top, 16);  // the buttons fit
        if (k.bottom) EXPECT_EQ(r.bottom, c.bottom);
        else EXPECT_EQ(r.top, 0);
        DestroyWindow(bar);
    }
    // The parent grows; TB_AUTOSIZE (sent from its WM_SIZE) follows.
    HWND bar = Make(CCS_BOTTOM);
    MoveWindow(parent_, 0, 0, 240, 200, TRUE);
    // ParentProc does not handle WM_SIZE, so the test sends TB_AUTOSIZE itself after the move.
    SendMessageW(bar, TB_AUTOSIZE, 0, 0);
    GetClientRect(parent_, &c);
    EXPECT_EQ(InParent(bar).bottom, c.bottom);
    // CCS_NORESIZE keeps the place it was made with.
    HWND fixed = Make(CCS_NORESIZE);
    EXPECT_EQ(InParent(fixed).left, 5);
    // The fixed bar keeps x 5 and width 50, so it spans 5 to 55.
    EXPECT_EQ(InParent(fixed).right, 55);
}

TEST_F(ToolbarTest, ATooltipItWasNotGivenIsAskedOfTheParent) {
    HWND bar = Make(CCS_BOTTOM | TBSTYLE_TOOLTIPS);
    RECT item{};
    // Index 1 is the italic button. Its centre is where the pen is held.
    SendMessageW(bar, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    POINT p{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    ClientToScreen(bar, &p);
    t_.PenDown(p.x, p.y);
    // 600 ms is past the toolbar's 500 ms tooltip delay, with the pen still down on the button.
    t_.Advance(600);
    std::u16string expected = u"Tip " + std::u16string(1, char16_t(u'0' + ID_ITALIC % 10));
    HWND tip = nullptr;
    HWND tops[16];
    int n = user::TopLevelWindows(tops, 16);
    for (int i = 0; i < n; ++i) {
        WCHAR text[32] = {};
        GetWindowTextW(tops[i], text, 32);
        // The tip is a top-level popup, so it is found by its text among the visible top-level
        // windows.
        if (std::u16string(text) == expected && IsWindowVisible(tops[i])) tip = tops[i];
    }
    ASSERT_TRUE(tip);
    // Along the bottom, the tip shows above the bar, on the screen.
    RECT tipRect, barRect;
    GetWindowRect(tip, &tipRect);
    GetWindowRect(bar, &barRect);
    // Near the bottom of the screen the tip is placed above the button rather than below it.
    EXPECT_LE(tipRect.bottom, barRect.top);
    // Lifting the pen destroys the tip and sends the click.
    t_.PenUp(p.x, p.y);
}

}  // namespace
