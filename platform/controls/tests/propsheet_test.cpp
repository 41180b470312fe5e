/*
 * Drives a three-page property sheet through PropertySheetW while idle steps queued on the display
 * harness inspect it and inject taps and keys. PageProc logs each page's creation and each
 * notification from the sheet as "event page" into the Pages object that g_pages points at. It
 * answers with that object's refuseLeave, invalidApply and refuseCancel settings. Each test queues
 * its WhenIdle steps and then calls Run, which blocks in the sheet's modal loop while the steps
 * run one after another. The log then shows which pages were made, activated, applied or reset.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/controls/propsheet.h"
#include "platform/controls/tabctrl.h"
#include "platform/controls/tests/res/common_ids.h"
#include "platform/display/harness.h"
#include "platform/display/script.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/testing.h"
#include "platform/user/screen.h"
#include "platform/user/user.h"

// Supplies the module holding the page templates and the caption string, used by Run's pages and
// header.
HINSTANCE commontestResourceModule();

namespace {

// What the pages heard, as "event page", and what they answer.
struct Pages {
    std::vector<std::string> log;
    int refuseLeave = -1;   // this page keeps the focus on PSN_KILLACTIVE
    int invalidApply = -1;  // this page answers PSN_APPLY with PSNRET_INVALID
    bool refuseCancel = false;
    // Set by each page's WM_INITDIALOG to the page's parent, the sheet; it stays null until a page
    // is made, so TapTab and CurrentTab only work from idle steps.
    HWND sheet = nullptr;
};
// Points at the running fixture's Pages between its constructor and destructor; PageProc has no
// other way to reach it.
Pages* g_pages = nullptr;

BOOL CALLBACK PageProc(HWND page, UINT msg, WPARAM, LPARAM l) {
    switch (msg) {
        case WM_INITDIALOG: {
            auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(l);
            // The page index from psp->lParam is kept in DWL_USER because WM_NOTIFY carries no
            // PROPSHEETPAGEW.
            SetWindowLongW(page, DWL_USER, psp->lParam);
            g_pages->log.push_back("init " + std::to_string(psp->lParam));
            g_pages->sheet = GetParent(page);
            return TRUE;
        }
        case WM_NOTIFY: {
            int n = int(GetWindowLongW(page, DWL_USER));
            auto* hdr = reinterpret_cast<NMHDR*>(l);
            // Only notifications sent by the sheet itself are handled; controls on the page send
            // WM_NOTIFY too.
            if (hdr->hwndFrom != GetParent(page)) return FALSE;  // the page's own controls
            LRESULT answer = 0;
            switch (hdr->code) {
                case PSN_SETACTIVE: g_pages->log.push_back("setactive " + std::to_string(n)); break;
                case PSN_KILLACTIVE:
                    g_pages->log.push_back("killactive " + std::to_string(n));
                    // Nonzero keeps the page current: with refuseLeave 1, page 1 answers 1 and the
                    // tab stays on 1.
                    answer = n == g_pages->refuseLeave;
                    break;
                case PSN_APPLY:
                    g_pages->log.push_back("apply " + std::to_string(n));
                    if (n == g_pages->invalidApply) answer = PSNRET_INVALID;
                    break;
                // Nonzero stops Escape from closing the sheet; this notification is not logged.
                case PSN_QUERYCANCEL: answer = g_pages->refuseCancel; break;
                case PSN_RESET: g_pages->log.push_back("reset " + std::to_string(n)); break;
                case PSN_HELP: g_pages->log.push_back("help " + std::to_string(n)); break;
                default: return FALSE;
            }
            // A dialog procedure returns a notification's answer through DWL_MSGRESULT, and
            // returning TRUE says that value counts.
            SetWindowLongW(page, DWL_MSGRESULT, answer);
            return TRUE;
        }
        default: return FALSE;
    }
}

class PropSheetTest : public ::testing::Test {
protected:
    device::ScopedTempDevice device_;
    display::TestHarness t_;
    gdi::testing::ScopedTestFont font_;
    Pages pages_;

    PropSheetTest() { g_pages = &pages_; }
    ~PropSheetTest() override { g_pages = nullptr; }

    INT_PTR Run(UINT start, DWORD helpFlags = 0) {
        // Page i gets template ids[i] and lParam i, so the numbers in the log are tab indexes.
        PROPSHEETPAGEW psp[3] = {};
        const int ids[3] = {IDD_PAGE_VIEW, IDD_PAGE_GENERAL, IDD_PAGE_LISTS};
        for (int i = 0; i < 3; ++i) {
            psp[i].dwSize = sizeof psp[i];
            // PSP_HASHELP here gives every page help, which the help test relies on.
            psp[i].dwFlags = helpFlags;
            psp[i].hInstance = commontestResourceModule();
            psp[i].pszTemplate = MAKEINTRESOURCEW(ids[i]);
            psp[i].pfnDlgProc = PageProc;
            psp[i].lParam = i;
        }
        PROPSHEETHEADERW h{};
        h.dwSize = sizeof h;
        h.dwFlags = PSH_PROPSHEETPAGE;
        h.hInstance = commontestResourceModule();
        h.pszCaption = MAKEINTRESOURCEW(IDS_SHEET_TITLE);
        h.nPages = 3;
        // Pages are made only when first shown, so starting on 1 logs init 1 and never init 0.
        h.nStartPage = start;
        h.ppsp = psp;
        // Blocks until the sheet closes; the tests expect 1 after OK and 0 after Escape.
        return PropertySheetW(&h);
    }

    void TapTab(int index) {
        HWND tab = PropSheet_GetTabControl(pages_.sheet);
        RECT r;
        TabCtrl_GetItemRect(tab, index, &r);
        // The tab's centre in the tab control's client coordinates, converted to screen
        // coordinates for the pen.
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(tab, &p);
        // The page switch happens while these pen messages are handled, so each test checks its
        // effect in the next idle step.
        user::InjectPenDown(p.x, p.y);
        user::InjectPenUp(p.x, p.y);
    }

    int CurrentTab() { return TabCtrl_GetCurSel(PropSheet_GetTabControl(pages_.sheet)); }
};

TEST_F(PropSheetTest, OpensOnItsStartPageAndMakesPagesWhenShown) {
    std::string title;
    t_.WhenIdle([&] {
        WCHAR buf[64];
        GetWindowTextW(pages_.sheet, buf, 64);
        title = Utf16ToUtf8(buf);
        EXPECT_EQ(CurrentTab(), 1);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_PAGE_EDIT);  // the page's first control
        display::PressKey("Escape");
    });
    EXPECT_EQ(Run(1), 0);
    EXPECT_EQ(title, "Options");
    // Only page 1 was shown, so only it is made, and Escape resets it.
    EXPECT_EQ(pages_.log, (std::vector<std::string>{"init 1", "setactive 1", "reset 1"}));
}

// A sheet fills the work area of whatever size the screen takes while it
// is open, its tabs along the new bottom.
TEST_F(PropSheetTest, FollowsTheScreenWhileOpen) {
    std::vector<std::string> seen;
    auto look = [&] {
        RECT sheet, work, tabs, client;
        GetWindowRect(pages_.sheet, &sheet);
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        GetWindowRect(PropSheet_GetTabControl(pages_.sheet), &tabs);
        GetClientRect(pages_.sheet, &client);
        // The client's bottom-right corner in screen coordinates, so client.bottom compares with
        // the tab control's window rectangle, which is also in screen coordinates.
        POINT corner{client.right, client.bottom};
        ClientToScreen(pages_.sheet, &corner);
        client.bottom = corner.y;
        seen.push_back(std::to_string(screen::Width()) + "x" + std::to_string(screen::Height()) + ": " +
                       (EqualRect(&sheet, &work) ? "fills" : "does not fill") + ", tabs " +
                       (tabs.bottom == client.bottom ? "at the bottom" : "elsewhere"));
    };
    t_.WhenIdle([&] {
        look();
        // Each step looks first and then resizes, so the next step sees the sheet after the
        // resize.
        user::ChangeScreenSize(480, 800);
    });
    t_.WhenIdle([&] {
        look();
        user::ChangeScreenSize(1280, 720);
    });
    t_.WhenIdle([&] {
        look();
        user::ChangeScreenSize(screen::kDefaultWidth, screen::kDefaultHeight);
    });
    t_.WhenIdle([&] {
        look();
        display::PressKey("Escape");
    });
    Run(0);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"240x320: fills, tabs at the bottom", "480x800: fills, tabs at the bottom",
                                        "1280x720: fills, tabs at the bottom", "240x320: fills, tabs at the bottom"}));
}

TEST_F(PropSheetTest, APageThatSaysSoKeepsTheFocus) {
    pages_.refuseLeave = 1;
    // Page 1 refuses this first tap in PSN_KILLACTIVE, so page 2 is not made yet; the log shows
    // killactive 1 twice and init 2 once.
    t_.WhenIdle([&] { TapTab(2); });
    t_.WhenIdle([&] {
        EXPECT_EQ(CurrentTab(), 1);
        pages_.refuseLeave = -1;
        TapTab(2);
    });
    t_.WhenIdle([&] {
        EXPECT_EQ(CurrentTab(), 2);
        EXPECT_TRUE(IsWindowVisible(PropSheet_GetCurrentPageHwnd(pages_.sheet)));
        display::PressKey("Escape");
    });
    Run(1);
    // Escape resets every page that was made, in page order.
    EXPECT_EQ(pages_.log, (std::vector<std::string>{"init 1", "setactive 1", "killactive 1", "killactive 1", "init 2",
                                                    "setactive 2", "reset 1", "reset 2"}));
}

TEST_F(PropSheetTest, OkAppliesEveryPageShownAndReturnsOne) {
    t_.WhenIdle([&] { TapTab(0); });
    t_.WhenIdle([&] {
        // The caption's OK button.
        RECT r;
        GetWindowRect(pages_.sheet, &r);
        // The marker places OK in the log: killactive for the current page follows it, then apply
        // for each page made, in page order; page 1 was never shown and is never applied.
        pages_.log.push_back("ok");
        SendMessageW(pages_.sheet, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(Run(2), 1);
    EXPECT_EQ(pages_.log, (std::vector<std::string>{"init 2", "setactive 2", "killactive 2", "init 0", "setactive 0",
                                                    "ok", "killactive 0", "apply 0", "apply 2"}));
}

TEST_F(PropSheetTest, AnInvalidApplyKeepsTheSheetOnThatPage) {
    pages_.invalidApply = 2;
    t_.WhenIdle([&] { TapTab(2); });
    // Page 2 answers PSNRET_INVALID, so the sheet stays open on page 2.
    t_.WhenIdle([&] { display::PressKey("Enter"); });  // no default button: OK
    t_.WhenIdle([&] {
        EXPECT_EQ(CurrentTab(), 2);
        pages_.invalidApply = -1;
        // Escape is now refused through PSN_QUERYCANCEL.
        pages_.refuseCancel = true;
        display::PressKey("Escape");
    });
    t_.WhenIdle([&] {
        EXPECT_TRUE(IsWindowVisible(pages_.sheet));  // the page would not cancel
        pages_.refuseCancel = false;
        // With both refusals cleared, OK closes the sheet and Run returns 1.
        SendMessageW(pages_.sheet, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(Run(0), 1);
}

TEST_F(PropSheetTest, TheHelpButtonTellsTheCurrentPage) {
    t_.WhenIdle([&] {
        EXPECT_TRUE(GetWindowLongW(pages_.sheet, GWL_EXSTYLE) & WS_EX_CONTEXTHELP);
        SendMessageW(pages_.sheet, WM_HELP, 0, 0);
    });
    t_.WhenIdle([&] { display::PressKey("Escape"); });
    Run(0, PSP_HASHELP);
    // The first two entries are init 0 and setactive 0; the third is the help sent to the current
    // page, 0.
    EXPECT_EQ(pages_.log[2], "help 0");
}

}  // namespace
