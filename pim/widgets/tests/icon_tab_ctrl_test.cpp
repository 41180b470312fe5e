/*
 * Tests CIconTabCtrl on a 240 by 17 strip placed 200 pixels down a CHost: tab geometry and hit
 * testing, how AddTab, SetCurSel and RemoveTab change the tabs and the selection, which of these
 * send TCN_ notifications to the host, and what the strip paints. Taps go through the harness, so
 * selection changes made by the pen are checked against the host's WM_NOTIFY log, while calls from
 * code are expected to stay silent.
 */
#include "pim/widgets/icon_tab_ctrl.h"

#include <gtest/gtest.h>

#include "pim/widgets/tests/widget_host.h"
#include "platform/classlib/resource_handle.h"
#include "platform/controls/tabctrl.h"
#include "platform/kernel/testing.h"

namespace {

using widgets_test::CHost;

constexpr int kTop = 200;  // the strip's place on the host

class IconTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetResourceHandle(widgetstestResourceModule());
        ASSERT_TRUE(host.Make());
        ASSERT_TRUE(tabs.Create(0x50010002, CRect(0, kTop, 240, kTop + 17), &host, 100));
        t.PumpUntilIdle();
    }
    // Counts only the TCN_SELCHANGE notifications the host has logged since SetUp.
    int Notifications() const { return host.Count(WM_NOTIFY, TCN_SELCHANGE); }
    device::ScopedTempDevice device;  // a device of its own: the input panel's state is kept in it
    display::TestHarness t;
    CHost host;
    CIconTabCtrl tabs;
};

TEST_F(IconTabTest, GeometryFollowsTheStripHeight) {
    // A 17-pixel strip gives 41-pixel tabs; an empty strip has no width.
    EXPECT_EQ(tabs.GetTabWidth(), 41);
    EXPECT_EQ(tabs.GetTabsWidth(), 0);
    EXPECT_EQ(tabs.AddTab(0, 185), 0);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_EQ(tabs.AddTab(1, 188), 1);
    EXPECT_EQ(tabs.GetTabsWidth(), 74);
    RECT r = tabs.GetTabRect(1);
    EXPECT_EQ(r.left, 31);
    EXPECT_EQ(r.right - r.left, 41);
    EXPECT_EQ(tabs.GetTabRect(2).right, 0);
    EXPECT_EQ(tabs.TabFromPoint(-1), -1);
    // The hit test gives x 41 to tab 0 and 42 to tab 1; at 83 and left of 0 there is no tab.
    EXPECT_EQ(tabs.TabFromPoint(41), 0);
    EXPECT_EQ(tabs.TabFromPoint(42), 1);
    EXPECT_EQ(tabs.TabFromPoint(83), -1);
    EXPECT_TRUE(tabs.GetOrientation());
}

TEST_F(IconTabTest, AddTabOnlyAppends) {
    tabs.AddTab(0, 185);
    tabs.AddTab(1, 188);
    // An index of 3 with two tabs is refused with -1, while index 0 is accepted and a third tab is
    // counted.
    EXPECT_EQ(tabs.AddTab(3, 185), -1);
    EXPECT_EQ(tabs.GetTabCount(), 2);
    EXPECT_EQ(tabs.AddTab(0, 185), 0);
    EXPECT_EQ(tabs.GetTabCount(), 3);
    EXPECT_EQ(tabs.GetCurSel(), 0);
}

TEST_F(IconTabTest, SetCurSelRefusesIndexesOutsideTheTabs) {
    tabs.AddTab(0, 185);
    tabs.AddTab(1, 188);
    EXPECT_EQ(tabs.SetCurSel(-1), -1);
    EXPECT_EQ(tabs.SetCurSel(2), -1);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    // SetCurSel returns the previous selection, 0 here, and -1 when it refuses.
    EXPECT_EQ(tabs.SetCurSel(1), 0);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_EQ(Notifications(), 0);
}

TEST_F(IconTabTest, ATapSelectsAnotherTabAndSaysWhichByWParam) {
    tabs.AddTab(0, 185);
    tabs.AddTab(1, 188);
    tabs.SetCurSel(1);
    t.Tap(41, kTop + 8);  // the shared border belongs to tab 0
    EXPECT_EQ(tabs.GetCurSel(), 0);
    ASSERT_EQ(Notifications(), 1);
    // wParam carries the newly selected index.
    EXPECT_EQ(host.heard.back().wParam, 0u);
    t.Tap(10, kTop + 8);   // the current tab
    t.Tap(150, kTop + 8);  // right of the last
    EXPECT_EQ(Notifications(), 1);
    t.Tap(60, kTop + 8);
    EXPECT_EQ(host.heard.back().wParam, 1u);
}

TEST_F(IconTabTest, OnlyTabsAfterTheFirstHaveABlackLeftEdge) {
    tabs.AddTab(0, 185);
    tabs.AddTab(1, 188);
    tabs.SetCurSel(1);
    t.PumpUntilIdle();
    EXPECT_NE(t.Pixel(0, kTop + 8), RGB(0, 0, 0));
    EXPECT_EQ(t.Pixel(40, kTop + 8), RGB(0, 0, 0));
    // The current tab joins the page: no base line over it.
    EXPECT_NE(t.Pixel(60, kTop), RGB(0, 0, 0));
    EXPECT_EQ(t.Pixel(150, kTop), RGB(0, 0, 0));
    // Its icon sits in its middle.
    EXPECT_EQ(t.Pixel(41 + 20 - 8 + 2, kTop + 8 - 7 + 2), RGB(60, 150, 70));
}

TEST_F(IconTabTest, AnEmptyStripPaintsTheFaceAndTheBaseLine) {
    t.PumpUntilIdle();
    EXPECT_EQ(t.Pixel(10, kTop), RGB(0, 0, 0));
    EXPECT_EQ(t.Pixel(239, kTop), RGB(0, 0, 0));
    EXPECT_EQ(t.Pixel(10, kTop + 8), GetSysColor(COLOR_BTNFACE));
}

TEST_F(IconTabTest, RemovingTheCurrentLastTabMovesToTheNewLast) {
    tabs.AddTab(0, 185);
    tabs.AddTab(1, 188);
    tabs.SetCurSel(1);
    // The returns read as counts: 0 for an index with no tab, 1 for the removed tab.
    EXPECT_EQ(tabs.RemoveTab(5), 0);
    EXPECT_EQ(tabs.RemoveTab(1), 1);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    // Losing the current tab moves the selection to the new last tab with one SELCHANGING and one
    // SELCHANGE.
    EXPECT_EQ(host.Count(WM_NOTIFY, TCN_SELCHANGING), 1);
    EXPECT_EQ(host.Count(WM_NOTIFY, TCN_SELCHANGE), 1);
    // RemoveAll reports the one tab left, and leaves no selection and no width.
    EXPECT_EQ(tabs.RemoveAll(), 1);
    EXPECT_EQ(tabs.GetCurSel(), -1);
    EXPECT_EQ(tabs.GetTabsWidth(), 0);
}

}  // namespace
