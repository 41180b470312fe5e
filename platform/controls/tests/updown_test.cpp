/*
 * Tests the up-down control through a parent procedure that logs each UDN_DELTAPOS as "delta pos
 * delta" and logs the SB_THUMBPOSITION and SB_ENDSCROLL codes of its scroll messages. The parent
 * can refuse every step by returning nonzero. The log and the refuse flag live in a Heard that the
 * parent procedure reaches through a global pointer, which SetUp sets and TearDown clears. Half()
 * gives a point 3 pixels inside the end of the control toward, or away from, its maximum. The
 * tests cover stepping a buddy edit within the range, repeating while held, refused steps, and
 * wrapping.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/commctrl.h"
#include "platform/controls/tests/parent_probe.h"
#include "platform/display/harness.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/testing.h"

namespace {

// What the parent procedure heard, in order, and whether it refuses steps.
struct Heard {
    std::vector<std::string> log;
    bool refuse = false;
};
Heard* g_heard = nullptr;

LRESULT CALLBACK Parent(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (g_heard && msg == WM_NOTIFY) {
        auto* note = reinterpret_cast<NMUPDOWN*>(l);
        if (note->hdr.code == UDN_DELTAPOS) {
            g_heard->log.push_back("delta " + std::to_string(note->iPos) + " " + std::to_string(note->iDelta));
            // A nonzero return from UDN_DELTAPOS refuses the step, so the position stays.
            return g_heard->refuse;
        }
    }
    if (g_heard && (msg == WM_VSCROLL || msg == WM_HSCROLL)) {
        std::string name = msg == WM_HSCROLL ? "h" : "v";
        // Positions are logged through int16_t, so a negative position keeps its sign.
        if (LOWORD(w) == SB_THUMBPOSITION) g_heard->log.push_back(name + "pos " + std::to_string(int16_t(HIWORD(w))));
        if (LOWORD(w) == SB_ENDSCROLL) g_heard->log.push_back(name + "end");
    }
    return DefWindowProcW(h, msg, w, l);
}

class UpDownTest : public ::testing::Test {
protected:
    device::ScopedTempDevice device_;
    display::TestHarness t_;
    gdi::testing::ScopedTestFont font_;
    Heard heard_;
    HWND parent_ = nullptr;

    void SetUp() override {
        g_heard = &heard_;
        parent_ = controls::testing::TopLevelWindow(u"SpinParent", Parent);
    }
    void TearDown() override {
        DestroyWindow(parent_);
        g_heard = nullptr;
    }
    // For a vertical control the maximum is the top end. For a horizontal one (UDS_HORZ) it is the
    // right end.
    static POINT Half(HWND spin, bool towardMax) {
        RECT r;
        GetWindowRect(spin, &r);
        bool horz = GetWindowLongW(spin, GWL_STYLE) & UDS_HORZ;
        if (horz) return POINT{towardMax ? r.right - 3 : r.left + 3, (r.top + r.bottom) / 2};
        return POINT{(r.left + r.right) / 2, towardMax ? r.top + 3 : r.bottom - 3};
    }
};

TEST_F(UpDownTest, ArrowsStepTheBuddyWithinTheRangeAndTellTheParent) {
    HWND buddy = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 60, 20, parent_, nullptr,
                                 nullptr, nullptr);
    // Arguments: id 5, buddy edit, upper 3, lower 0, position 2. UDS_SETBUDDYINT writes the
    // position into the buddy as text.
    HWND spin = CreateUpDownControl(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 0, 13,
                                    20, parent_, 5, nullptr, buddy, 3, 0, 2);
    ASSERT_NE(spin, nullptr);
    RECT b, s;
    GetWindowRect(buddy, &b);
    GetWindowRect(spin, &s);
    EXPECT_EQ(s.left, b.right);  // beside its buddy, which made room
    WCHAR text[16];
    GetWindowTextW(buddy, text, 16);
    EXPECT_EQ(std::u16string(text), u"2");
    POINT up = Half(spin, true);
    t_.Tap(up.x, up.y);
    // Trace: the first tap logs delta 2 1, vpos 3 and vend. The second tap logs delta 3 1 and
    // vend, with no vpos because 3 is the top.
    t_.Tap(up.x, up.y);  // at the top of the range: no step, no position report
    GetWindowTextW(buddy, text, 16);
    EXPECT_EQ(std::u16string(text), u"3");
    // The buddy's own number counts, and its Up and Down keys step.
    SetWindowTextW(buddy, u"1");
    SetFocus(buddy);
    // The buddy's text "1" is read as the position, so Down logs delta 1 -1 and moves the position
    // to 0.
    t_.Key("Down");
    EXPECT_EQ(LOWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)), 0);
    EXPECT_EQ(heard_.log, (std::vector<std::string>{"delta 2 1", "vpos 3", "vend", "delta 3 1", "vend", "delta 1 -1",
                                                    "vpos 0", "vend"}));
    // Held, it repeats; a refused step stays.
    heard_.log.clear();
    heard_.refuse = true;
    // Holds the up arrow for 650 ms. The parent refuses every step, so the position stays at 0.
    t_.Hold(up.x, up.y, 650);
    EXPECT_EQ(LOWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)), 0);
    EXPECT_EQ(heard_.log.size(), 4u);  // three refused steps (now, at 500 ms, at 600 ms) and the end
}

TEST_F(UpDownTest, HorizontalArrowsWrap) {
    // Arguments: id 93234, no buddy, upper 2, lower 0, position 1.
    HWND spin = CreateUpDownControl(WS_CHILD | WS_VISIBLE | UDS_HORZ | UDS_WRAP, 100, 100, 30, 15, parent_, 93234,
                                    nullptr, nullptr, 2, 0, 1);
    POINT right = Half(spin, true), left = Half(spin, false);
    t_.Tap(right.x, right.y);
    t_.Tap(right.x, right.y);
    t_.Tap(left.x, left.y);
    // Trace: 1 steps to 2, then 2 wraps to 0, then left from 0 wraps to 2. Each step logs its
    // delta, the new position and the end.
    EXPECT_EQ(heard_.log, (std::vector<std::string>{"delta 1 1", "hpos 2", "hend", "delta 2 1", "hpos 0", "hend",
                                                    "delta 0 -1", "hpos 2", "hend"}));
    int lo = -1, hi = -1;
    // UDM_GETRANGE32 fills both ints through the pointers passed as wParam and lParam.
    SendMessageW(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 2);
}

}  // namespace
