/*
 * Tests the command bar and command bands controls as a user and a program drive them. This covers
 * tapping buttons, holding for tooltips, opening the menu bar by pen and by Alt, the adornment
 * buttons, the chevron for buttons that do not fit, and saving and restoring band layout. Each
 * test gets a fresh top-level main window whose procedure appends what it receives to the
 * fixture's log through the global g_log. SetUp sets g_log, and TearDown clears it after
 * destroying the window. MakeBar builds the standard bar with a menu bar, four images, seven
 * buttons and five tooltips, and Centre turns a button index into a screen point for the harness's
 * taps.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/commctrl.h"
#include "platform/controls/tests/parent_probe.h"
#include "platform/display/harness.h"
#include "platform/display/script.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/testing.h"
#include "platform/user/menu.h"
#include "platform/controls/tests/res/ids.h"

// The module passed wherever a bar loads the menu and the bitmap.
HINSTANCE controlstestResourceModule();

namespace {

std::vector<std::string>* g_log = nullptr;

LRESULT CALLBACK MainProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (g_log) {
        // A command logs the ID from the low word of wParam.
        if (msg == WM_COMMAND) g_log->push_back("command " + std::to_string(LOWORD(w)));
        // Closing is logged and then swallowed: returning 0 keeps DefWindowProcW from destroying
        // the main window when the close adornment is tapped.
        if (msg == WM_CLOSE) {
            g_log->push_back("close");
            return 0;
        }
        if (msg == WM_HELP) g_log->push_back("help");
        // Among the WM_NOTIFY codes, only the rebar's height change is logged.
        if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == RBN_HEIGHTCHANGE) g_log->push_back("height");
        // LOWORD(lParam) is the position of the pop-up being opened, so Edit opens as "init 1".
        if (msg == WM_INITMENUPOPUP) g_log->push_back("init " + std::to_string(LOWORD(l)));
    }
    return DefWindowProcW(h, msg, w, l);
}

// The first field is the image index into the bitmap, and ID_NEW reuses image 2. Separators send
// no command but still take button positions, so Right is index 4 and New is index 6.
const TBBUTTON kButtons[] = {
    {0, ID_BOLD, TBSTATE_ENABLED, TBSTYLE_CHECK, 0, 0},
    {1, ID_ITALIC, TBSTATE_ENABLED, TBSTYLE_CHECK, 0, 0},
    {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, 0, 0},
    {2, ID_LEFT, TBSTATE_ENABLED, TBSTYLE_CHECKGROUP, 0, 0},
    {3, ID_RIGHT, TBSTATE_ENABLED, TBSTYLE_CHECKGROUP, 0, 0},
    {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, 0, 0},
    {2, ID_NEW, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0},
};
// One tip for each button that is not a separator, in button order.
const LPCWSTR kTips[] = {u"Bold", u"Italic", u"Left", u"Right", u"New"};

class CommandBarTest : public ::testing::Test {
protected:
    device::ScopedTempDevice device_;
    display::TestHarness t_;
    gdi::testing::ScopedTestFont font_;
    // Everything MainProc logs, in the order it arrives.
    std::vector<std::string> log;
    HWND main_ = nullptr;

    void SetUp() override {
        g_log = &log;
        main_ = controls::testing::TopLevelWindow(u"BarMain", MainProc, u"Main");
    }
    void TearDown() override {
        DestroyWindow(main_);
        g_log = nullptr;
    }

    // Inserts the menu bar first, then the bitmap, buttons and tooltips. The bitmap's first image
    // must come back as index 0 to match the image indices in kButtons.
    HWND MakeBar() {
        HWND bar = CommandBar_Create(controlstestResourceModule(), main_, 1);
        EXPECT_TRUE(CommandBar_InsertMenubar(bar, controlstestResourceModule(), IDR_MENU, 0));
        EXPECT_EQ(CommandBar_AddBitmap(bar, controlstestResourceModule(), IDB_TOOLBAR, 4, 16, 16), 0);
        EXPECT_TRUE(CommandBar_AddButtons(bar, UINT(std::size(kButtons)), kButtons));
        EXPECT_TRUE(CommandBar_AddToolTips(bar, UINT(std::size(kTips)), kTips));
        t_.PumpUntilIdle();
        return bar;
    }

    // TB_GETITEMRECT gives client coordinates, and the centre is converted to screen coordinates
    // for the harness.
    static POINT Centre(HWND bar, int index) {
        RECT r{};
        SendMessageW(bar, TB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(bar, &p);
        return p;
    }
};

TEST_F(CommandBarTest, ButtonsCheckGroupAndReportTheirCommands) {
    HWND bar = MakeBar();
    // With only a menu bar and buttons, the bar is one menu row high.
    EXPECT_EQ(CommandBar_Height(bar), GetSystemMetrics(SM_CYMENU));
    POINT bold = Centre(bar, 0);
    t_.Tap(bold.x, bold.y);
    EXPECT_TRUE(SendMessageW(bar, TB_ISBUTTONCHECKED, ID_BOLD, 0));
    // TBSTYLE_CHECK toggles, so the second tap unchecks Bold.
    t_.Tap(bold.x, bold.y);
    EXPECT_FALSE(SendMessageW(bar, TB_ISBUTTONCHECKED, ID_BOLD, 0));
    POINT left = Centre(bar, 3), right = Centre(bar, 4);
    t_.Tap(left.x, left.y);
    // Checking Right in the check group unchecks Left.
    t_.Tap(right.x, right.y);
    EXPECT_FALSE(SendMessageW(bar, TB_ISBUTTONCHECKED, ID_LEFT, 0));
    EXPECT_TRUE(SendMessageW(bar, TB_ISBUTTONCHECKED, ID_RIGHT, 0));
    // A disabled button says nothing; the program checks buttons itself.
    SendMessageW(bar, TB_ENABLEBUTTON, ID_NEW, MAKELONG(FALSE, 0));
    EXPECT_FALSE(SendMessageW(bar, TB_ISBUTTONENABLED, ID_NEW, 0));
    POINT fresh = Centre(bar, 6);
    // Tapping the disabled button logs no command.
    t_.Tap(fresh.x, fresh.y);
    // Checking a button by message logs no command either.
    SendMessageW(bar, TB_CHECKBUTTON, ID_ITALIC, MAKELONG(TRUE, 0));
    EXPECT_EQ(SendMessageW(bar, TB_GETSTATE, ID_ITALIC, 0), TBSTATE_ENABLED | TBSTATE_CHECKED);
    // Only the four taps on enabled buttons are logged.
    EXPECT_EQ(log,
              (std::vector<std::string>{"command " + std::to_string(ID_BOLD), "command " + std::to_string(ID_BOLD),
                                        "command " + std::to_string(ID_LEFT), "command " + std::to_string(ID_RIGHT)}));
    // The menu bar is not counted among the buttons.
    EXPECT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), LRESULT(std::size(kButtons)));
    // The separator at position 2 counts, so Right is at index 4.
    EXPECT_EQ(SendMessageW(bar, TB_COMMANDTOINDEX, ID_RIGHT, 0), 4);
}

TEST_F(CommandBarTest, HoldingAButtonShowsItsTooltip) {
    HWND bar = MakeBar();
    POINT italic = Centre(bar, 1);
    t_.PenDown(italic.x, italic.y);
    // Holding for 600 ms is enough for the tooltip to show.
    t_.Advance(600);
    bool shown = false;
    HWND tops[16];
    // The tooltip is found among at most 16 top-level windows by its title and its visibility.
    int n = user::TopLevelWindows(tops, 16);
    for (int i = 0; i < n; ++i) {
        WCHAR text[32] = {};
        GetWindowTextW(tops[i], text, 32);
        if (std::u16string(text) == u"Italic" && IsWindowVisible(tops[i])) shown = true;
    }
    EXPECT_TRUE(shown);
    t_.PenUp(italic.x, italic.y);
    // Lifting the pen also fires the button, so holding for a tip still ends in a command.
    EXPECT_EQ(user::TopLevelWindows(tops, 16), n - 1);  // the tooltip goes with the pen
    EXPECT_EQ(log.back(), "command " + std::to_string(ID_ITALIC));
}

TEST_F(CommandBarTest, TheMenuBarOpensItsPopupsWithThePenAndWithAlt) {
    HWND bar = MakeBar();
    HMENU menu = CommandBar_GetMenu(bar, 0);
    ASSERT_TRUE(IsMenu(menu));
    // Tap "Edit" on the bar, then "Copy" in its pop-up.
    t_.WhenIdle([] {});
    RECT barRect;
    GetWindowRect(bar, &barRect);
    // The menu titles start at the bar's left: "File" then "Edit".
    int editX = barRect.left + 2 + (4 * 6 + 10) + 10;
    // Queued before the tap that opens Edit, this runs when the harness is next idle. It taps the
    // third item of each open menu window, which chooses Copy.
    t_.WhenIdle([&] {
        HWND tops[16];
        int n = user::TopLevelWindows(tops, 16);
        for (int i = 0; i < n; ++i) {
            WCHAR cls[16];
            GetClassNameW(tops[i], cls, 16);
            if (std::u16string(cls) != u"#Menu") continue;
            RECT r;
            GetWindowRect(tops[i], &r);
            int y = r.top + 3 + 2 * 19 + 9;  // the third item
            user::InjectPenDown(r.left + 20, y);
            user::InjectPenUp(r.left + 20, y);
        }
    });
    t_.Tap(editX, barRect.top + 10);
    t_.PumpUntilIdle();
    // Alt and "v" open View; Down twice and Enter choose "Full Screen" past the Zoom pop-up.
    for (const char* key : {"Down", "Enter"}) t_.WhenIdle([key] { display::PressKey(key); });
    t_.Key("Alt+V");
    t_.PumpUntilIdle();
    // Alt alone opens the first menu.
    t_.WhenIdle([] { display::PressKey("Escape"); });
    // In the expected log, Edit is pop-up 1, View is pop-up 2 and the first menu is 0. The Escape
    // closes that last menu without a command.
    t_.Key("Alt");
    EXPECT_EQ(log, (std::vector<std::string>{"init 1", "command " + std::to_string(ID_COPY), "init 2",
                                             "command " + std::to_string(ID_FULLSCREEN), "init 0"}));
}

TEST_F(CommandBarTest, AltOpensOnlyTheMenuWhoseTitleMarksTheLetter) {
    HWND bar = CommandBar_Create(controlstestResourceModule(), main_, 1);
    HMENU menu = CreateMenu();
    // "&&" is a plain '&': "R&&D" marks no letter, "&Dates" marks D.
    for (const char16_t* title : {u"R&&D", u"&Dates"}) AppendMenuW(menu, MF_POPUP, UINT_PTR(CreatePopupMenu()), title);
    // The menu handle is passed in place of a resource name, with a null module.
    ASSERT_TRUE(CommandBar_InsertMenubarEx(bar, nullptr, reinterpret_cast<LPCWSTR>(menu), 0));
    t_.PumpUntilIdle();
    t_.WhenIdle([] { display::PressKey("Escape"); });
    t_.Key("Alt+D");
    // Only &Dates, pop-up 1, opens, because the doubled && in R&&D marks no letter.
    EXPECT_EQ(log, std::vector<std::string>{"init 1"});
}

TEST_F(CommandBarTest, AdornmentsCloseConfirmAndAskForHelp) {
    HWND bar = MakeBar();
    CommandBar_AddAdornments(bar, CMDBAR_HELP | CMDBAR_OK, 0);
    t_.PumpUntilIdle();
    RECT r;
    GetWindowRect(bar, &r);
    int y = (r.top + r.bottom) / 2;
    // h is the adornment height: the menu row less 4. From the right edge, close is h wide, OK is
    // h + 6 wide and help is h wide, with 2-pixel gaps, and each X is the centre of one of them.
    // With a menu row of 26, h is 22, so close is at r.right - 12, OK at r.right - 39 and help at
    // r.right - 66.
    int h = GetSystemMetrics(SM_CYMENU) - 4;
    int closeX = r.right - 1 - h / 2, okX = r.right - 1 - h - 2 - (h + 6) / 2,
        helpX = r.right - 1 - h - 2 - (h + 6) - 2 - h / 2;
    t_.Tap(closeX, y);
    t_.Tap(okX, y);
    t_.Tap(helpX, y);
    // OK sends command 1 to the main window, and help arrives as WM_HELP.
    EXPECT_EQ(log, (std::vector<std::string>{"close", "command 1", "help"}));
}

TEST_F(CommandBarTest, WhatDoesNotFitIsListedBehindTheChevron) {
    HWND bar = CommandBar_Create(controlstestResourceModule(), main_, 1);
    CommandBar_AddBitmap(bar, controlstestResourceModule(), IDB_TOOLBAR, 4, 16, 16);
    std::vector<TBBUTTON> many;
    // Twelve buttons with IDs 50000 to 50011 cycle through the four images, and the bar has no
    // room for the last one.
    for (int i = 0; i < 12; ++i) many.push_back(TBBUTTON{i % 4, 50000 + i, TBSTATE_ENABLED, TBSTYLE_BUTTON, 0, 0});
    CommandBar_AddButtons(bar, UINT(many.size()), many.data());
    t_.PumpUntilIdle();
    RECT last{};
    // A button that does not fit has no item rectangle.
    EXPECT_FALSE(SendMessageW(bar, TB_GETITEMRECT, 11, reinterpret_cast<LPARAM>(&last)));  // hidden
    RECT r;
    GetWindowRect(bar, &r);
    // Both keys are queued before the chevron is tapped and act in the list it opens.
    t_.WhenIdle([] { display::PressKey("Up"); });  // the last item of the list: button 11
    t_.WhenIdle([] { display::PressKey("Enter"); });
    // The chevron lies 7 pixels in from the bar's right edge.
    t_.Tap(r.right - 7, (r.top + r.bottom) / 2);
    t_.PumpUntilIdle();
    // The chevron's list opens as pop-up 0, and Enter sends the hidden button's command.
    EXPECT_EQ(log, (std::vector<std::string>{"init 0", "command 50011"}));
}

TEST_F(CommandBarTest, BandsRoundTripTheirRestoreInformationAndReportHeightChanges) {
    auto make = [&] {
        HWND bands =
            CommandBands_Create(controlstestResourceModule(), main_, 1, RBS_VARHEIGHT | RBS_BANDBORDERS, nullptr);
        REBARBANDINFOW info[2]{};
        for (auto& b : info) b.cbSize = sizeof b;
        // Band 2 is 150 wide with no gripper. Band 3 has a gripper and a break, which starts a
        // second row, so the bands are two menu rows high.
        info[0].fMask = RBBIM_ID | RBBIM_STYLE | RBBIM_SIZE;
        info[0].wID = 2;
        info[0].fStyle = RBBS_NOGRIPPER | RBBS_CHILDEDGE;
        info[0].cx = 150;
        info[1].fMask = RBBIM_ID | RBBIM_STYLE;
        info[1].wID = 3;
        info[1].fStyle = RBBS_GRIPPERALWAYS | RBBS_BREAK;
        EXPECT_TRUE(CommandBands_AddBands(bands, controlstestResourceModule(), 2, info));
        CommandBands_AddAdornments(bands, controlstestResourceModule(), CMDBAR_HELP, nullptr);
        t_.PumpUntilIdle();
        return bands;
    };
    HWND bands = make();
    int row = GetSystemMetrics(SM_CYMENU);
    EXPECT_EQ(CommandBands_Height(bands), UINT(2 * row));
    HWND menuBar = CommandBands_GetCommandBar(bands, 0);
    // The command bar of band 0 gets the menu.
    EXPECT_TRUE(CommandBar_InsertMenubar(menuBar, controlstestResourceModule(), IDR_MENU, 0));
    // Drag the toolbar band's gripper up onto the first row.
    log.clear();
    RECT r;
    GetWindowRect(bands, &r);
    // The drag takes the gripper on the second row near its left edge and drops it on the first
    // row, right of band 2's 150 pixels. This clears band 3's break, makes the bands one row high
    // and sends one height notification.
    t_.Drag(r.left + 3, r.top + row + 10, r.left + 160, r.top + 5);
    EXPECT_EQ(CommandBands_Height(bands), UINT(row));
    EXPECT_EQ(log, (std::vector<std::string>{"height"}));
    // Restore information is read once for each band index.
    COMMANDBANDSRESTOREINFO saved[2];
    for (UINT i = 0; i < 2; ++i) {
        saved[i].cbSize = sizeof saved[i];
        ASSERT_TRUE(CommandBands_GetRestoreInformation(bands, i, &saved[i]));
    }
    EXPECT_EQ(saved[0].wID, 2u);
    EXPECT_EQ(saved[1].wID, 3u);
    EXPECT_FALSE(saved[1].fStyle & RBBS_BREAK);
    // The record is the 20 bytes the settings keep.
    static_assert(sizeof saved == 40);
    DestroyWindow(bands);
    // Fresh bands given the saved styles and widths come back as they were.
    HWND again = make();
    // Each saved record is applied by band ID: first its style and restored width, then maximizing
    // if it was saved maximized.
    for (const COMMANDBANDSRESTOREINFO& s : saved) {
        LRESULT index = SendMessageW(again, RB_IDTOINDEX, s.wID, 0);
        ASSERT_GE(index, 0);
        REBARBANDINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = RBBIM_STYLE | RBBIM_SIZE;
        info.fStyle = s.fStyle;
        info.cx = s.cxRestored;
        SendMessageW(again, RB_SETBANDINFO, WPARAM(index), reinterpret_cast<LPARAM>(&info));
        if (s.fMaximized) SendMessageW(again, RB_MAXIMIZEBAND, WPARAM(index), 0);
    }
    EXPECT_EQ(CommandBands_Height(again), UINT(row));
    for (UINT i = 0; i < 2; ++i) {
        // Only cbSize is set and the rest starts zeroed, so the whole record can be compared byte
        // for byte with the saved one.
        COMMANDBANDSRESTOREINFO now{sizeof now};
        ASSERT_TRUE(CommandBands_GetRestoreInformation(again, i, &now));
        EXPECT_EQ(std::memcmp(&now, &saved[i], sizeof now), 0) << i;
    }
}

}  // namespace
