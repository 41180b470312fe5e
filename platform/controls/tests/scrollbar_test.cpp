/*
 * Tests the standard scroll bar control as the child of a top-level window whose procedure records
 * every WM_HSCROLL and WM_VSCROLL it is sent. The records go into the fixture's vector through a
 * global pointer, which SetUp sets before the parent is made and TearDown clears after the parent
 * is destroyed. Bar() makes a bar with range 0 to 9, page 2 and position 3, and Codes() drains the
 * recorded notification codes. The tests check four things: the bar clamps its own values, it
 * reports taps, keys, drags and a held arrow to the parent without moving itself, and disabled
 * arrows or a disabled bar report nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/standard.h"
#include "platform/controls/tests/parent_probe.h"
#include "platform/user/control_defs.h"
#include "platform/display/harness.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/testing.h"
#include "platform/user/scroll.h"

namespace {

// One scroll message as the parent saw it: which message, the scroll code from the low word, the
// position from the high word and the sending bar.
struct Report {
    UINT msg;
    WORD code;
    int pos;
    HWND from;
};
// Global because ParentProc is a plain callback. While it is null, scroll messages go unrecorded.
std::vector<Report>* g_reports = nullptr;

LRESULT CALLBACK ParentProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (g_reports && (msg == WM_HSCROLL || msg == WM_VSCROLL))
        g_reports->push_back(Report{msg, LOWORD(w), int(int16_t(HIWORD(w))), reinterpret_cast<HWND>(l)});
    return DefWindowProcW(h, msg, w, l);
}

class ScrollBarTest : public ::testing::Test {
protected:
    device::ScopedTempDevice device_;
    display::TestHarness t_;
    gdi::testing::ScopedTestFont font_;
    std::vector<Report> reports_;
    HWND parent_ = nullptr;

    void SetUp() override {
        g_reports = &reports_;
        parent_ = controls::testing::TopLevelWindow(u"BarParent", ParentProc);
    }
    void TearDown() override {
        DestroyWindow(parent_);
        g_reports = nullptr;
    }
    HWND Bar(DWORD style, int x, int y, int w, int h) {
        HWND bar = CreateWindowExW(0, u"SCROLLBAR", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, w, h,
                                   parent_, reinterpret_cast<HMENU>(intptr_t(3)), nullptr, nullptr);
        // The initializer's fields are size, mask, nMin 0, nMax 9, nPage 2, nPos 3 and nTrackPos
        // 0. The highest position the bar allows is therefore 9 - 2 + 1 = 8.
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 9, 2, 3, 0};
        SetScrollInfo(bar, SB_CTL, &si, TRUE);
        // Pumps until idle so that creation and the first paint are done before any test taps the
        // bar.
        t_.PumpUntilIdle();
        return bar;
    }
    std::vector<WORD> Codes() {
        std::vector<WORD> out;
        for (const Report& r : reports_) out.push_back(r.code);
        // Clears after reading, so each check sees only the messages since the last one.
        reports_.clear();
        return out;
    }
};

TEST_F(ScrollBarTest, KeepsItsValuesAndReportsWithoutMovingItself) {
    HWND bar = Bar(SBS_HORZ, 10, 10, 150, 13);
    SCROLLINFO si{sizeof si, SIF_ALL};
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &si));
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 9);
    EXPECT_EQ(si.nPage, 2u);
    EXPECT_EQ(si.nPos, 3);
    // SetScrollPos returns the previous position, 3, and clamps the requested 20 down to 8.
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 20, TRUE), 3);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 8);  // max - page + 1
    // SBM_SETRANGE returns the old position, 8. With the new range 0..5 and page 2, the position
    // is clamped to 5 - 2 + 1 = 4.
    EXPECT_EQ(SendMessageW(bar, SBM_SETRANGE, 0, 5), 8);
    EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 4);
    int lo = -1, hi = -1;
    EXPECT_TRUE(GetScrollRange(bar, SB_CTL, &lo, &hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 5);
    // Restores the range and position that Bar() set, so the tap geometry noted below holds.
    SetScrollRange(bar, SB_CTL, 0, 9, TRUE);
    SetScrollPos(bar, SB_CTL, 3, TRUE);

    // Taps on its parts: the arrows, the trough either side of the thumb.
    struct Case {
        int x;
        WORD code;
    };
    RECT w;
    GetWindowRect(bar, &w);
    // (the arrows are 13 wide; the thumb spans about 50 to 74 of 150)
    const Case taps[] = {{140, SB_LINERIGHT}, {2, SB_LINELEFT}, {130, SB_PAGERIGHT}, {16, SB_PAGELEFT}};
    for (const Case& c : taps) {
        // w.top + 6 is the middle of the 13-high bar.
        t_.Tap(w.left + c.x, w.top + 6);
        // Each tap gives exactly one action code followed by SB_ENDSCROLL.
        EXPECT_EQ(Codes(), (std::vector<WORD>{c.code, SB_ENDSCROLL})) << c.x;
    }
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 3);  // the parent moves it, not the bar
    // The taps left the bar focused (it is WS_TABSTOP), so the keys below go to it.
    EXPECT_EQ(GetFocus(), bar);
    // Keys on the focused bar.
    const std::pair<const char*, WORD> keys[] = {{"Home", SB_TOP},
                                                 {"End", SB_BOTTOM},
                                                 {"Left", SB_LINELEFT},
                                                 {"Right", SB_LINERIGHT},
                                                 {"PageDown", SB_PAGEDOWN}};
    for (const auto& [key, code] : keys) {
        t_.Key(key);
        EXPECT_EQ(Codes(), (std::vector<WORD>{code, SB_ENDSCROLL})) << key;
    }
}

TEST_F(ScrollBarTest, TheThumbTracksThePenAndAHeldArrowRepeats) {
    HWND bar = Bar(SBS_VERT, 100, 20, 13, 150);
    RECT window;
    GetWindowRect(bar, &window);
    // The client rectangle is written out from the bar's size, 13 by 150, so that the layout
    // computed here matches the bar's own.
    RECT client{0, 0, 13, 150};
    SCROLLINFO si{sizeof si, SIF_ALL};
    GetScrollInfo(bar, SB_CTL, &si);
    user::scroll::State state;
    state.Apply(si);
    // The scroll module's layout gives the thumb rectangle for this state of a vertical bar, and
    // the drag starts from its middle.
    RECT thumb = user::scroll::Layout(client, true, state).thumb;
    int x = window.left + 6, y = window.top + (thumb.top + thumb.bottom) / 2;
    // The drag ends 10 pixels above the bottom, which is past the thumb's last place, so it lands
    // on the highest position, 8.
    t_.Drag(x, y, x, window.top + 140);
    ASSERT_FALSE(reports_.empty());
    EXPECT_EQ(reports_.front().msg, UINT(WM_VSCROLL));
    EXPECT_EQ(reports_.front().from, bar);
    size_t n = reports_.size();
    ASSERT_GE(n, 3u);
    // The drag's last three reports: the final track, the position on release, then the end.
    EXPECT_EQ(reports_[n - 3].code, SB_THUMBTRACK);
    EXPECT_EQ(reports_[n - 2].code, SB_THUMBPOSITION);
    EXPECT_EQ(reports_[n - 2].pos, 8);  // dragged to the end
    EXPECT_EQ(reports_[n - 1].code, SB_ENDSCROLL);
    si.fMask = SIF_TRACKPOS;
    GetScrollInfo(bar, SB_CTL, &si);
    // The track position stays where the drag left it.
    EXPECT_EQ(si.nTrackPos, 8);
    reports_.clear();

    // The down arrow held: once at once, then after 400 ms, then every 100
    // ms. The bar follows the pen in a loop of its own, where the steps run.
    std::vector<size_t> counts;
    // Each idle callback runs inside the bar's own tracking loop. It records the count and then
    // moves the clock. Trace: 1 (the first step comes at once), then +399 ms gives no repeat so 1,
    // then +1 ms reaches 400 ms so 2, then +100 gives 3, then +100 gives 4.
    for (int ms : {399, 1, 100, 100})
        t_.WhenIdle([&, ms] {
            counts.push_back(reports_.size());
            devclock::Advance(ms);
        });
    // Four pixels above the bottom of the window, which is inside the down arrow.
    int y2 = window.bottom - 4;
    // The last idle callback records the count and lifts the pen, which ends the tracking loop
    // inside PenDown.
    t_.WhenIdle([&] {
        counts.push_back(reports_.size());
        user::InjectPenUp(x, y2);
    });
    t_.PenDown(x, y2);
    EXPECT_EQ(counts, (std::vector<size_t>{1, 1, 2, 3, 4}));
    EXPECT_EQ(Codes(), (std::vector<WORD>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL}));
}

TEST_F(ScrollBarTest, DisabledArrowsTakeNoTaps) {
    HWND bar = Bar(SBS_HORZ, 10, 10, 150, 13);
    RECT w;
    GetWindowRect(bar, &w);
    EXPECT_TRUE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_LEFT));
    // The left arrow is disabled, so the tap produces nothing.
    t_.Tap(w.left + 2, w.top + 6);
    EXPECT_TRUE(Codes().empty());
    t_.Tap(w.left + 140, w.top + 6);
    EXPECT_EQ(Codes(), (std::vector<WORD>{SB_LINERIGHT, SB_ENDSCROLL}));
    // Disabling the whole window also silences the right arrow, which was still enabled.
    EnableWindow(bar, FALSE);
    t_.Tap(w.left + 140, w.top + 6);
    EXPECT_TRUE(Codes().empty());
}

}  // namespace
