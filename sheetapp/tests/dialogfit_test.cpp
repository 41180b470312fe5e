#include <gtest/gtest.h>

#include "lumo_fixture.h"
#include "platform/user/control_defs.h"
#include "platform/user/sip.h"
#include "sheetapp/res/ids.h"

namespace {

// The dialogs a person meets with the input panel up: each lies above the
// panel (or scrolls there), and takes its whole height back without it.
class DialogFitTest : public LumoTest {
protected:
    void Panel(bool on) {
        SipShowIM(on ? SIPF_ON : SIPF_OFF);
        harness.PumpUntilIdle();
    }
    // The dialog's window rectangle, and whether it scrolls, as the command
    // opens it; then it is cancelled.
    struct Seen {
        RECT rect{};
        bool scrolls = false;
        bool lastInView = false;  // after scrolling to the end
    };
    Seen Open(UINT command) {
        Seen seen;
        Run(command, {[&seen](HWND dialog) {
                GetWindowRect(dialog, &seen.rect);
                seen.scrolls = (GetWindowLongW(dialog, GWL_STYLE) & WS_VSCROLL) != 0;
                SendMessageW(dialog, WM_VSCROLL, SB_BOTTOM, 0);
                RECT client, last{};
                GetClientRect(dialog, &client);
                HWND bottom = nullptr;
                for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                    RECT r;
                    GetWindowRect(c, &r);
                    if (IsWindowVisible(c) && (!bottom || r.bottom > last.bottom)) bottom = c, last = r;
                }
                POINT end{last.right, last.bottom};
                ScreenToClient(dialog, &end);
                seen.lastInView = !bottom || end.y <= client.bottom;
                SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            }});
        return seen;
    }
};

TEST_F(DialogFitTest, EveryDialogFitsAboveThePanelOrScrolls) {
    Enter(0, 0, u"1");
    SIPINFO info{};
    info.cbSize = sizeof info;
    const UINT commands[] = {ID_FILE_PASSWORD, ID_INSERT_FUNCTION, ID_FILE_PAGESETUP,
                             ID_FORMAT_CELLS,  ID_TOOLS_OPTIONS,   ID_EDIT_GOTO};
    for (UINT command : commands) {
        Panel(false);
        const Seen down = Open(command);
        EXPECT_FALSE(down.scrolls) << command;
        Panel(true);
        SipGetInfo(&info);
        const Seen up = Open(command);
        EXPECT_LE(up.rect.bottom, info.rcVisibleDesktop.bottom) << command;
        EXPECT_GE(up.rect.top, 0) << command;
        EXPECT_TRUE(up.lastInView) << command;
        // A dialog that did not fit scrolls; one that fitted is as it was.
        if (down.rect.bottom > info.rcVisibleDesktop.bottom) {
            EXPECT_TRUE(up.scrolls) << command;
        } else {
            EXPECT_TRUE(EqualRect(&up.rect, &down.rect)) << command;
        }
    }
    Panel(false);
}

// The panel coming up over an open dialog fits it; going down gives it back
// its height; Tab to a control out of view scrolls to it.
TEST_F(DialogFitTest, AnOpenDialogFollowsThePanel) {
    RECT before{}, during{}, after{};
    bool focusInView = false;
    Run(ID_FILE_PASSWORD, {[&](HWND dialog) {
            GetWindowRect(dialog, &before);
            SipShowIM(SIPF_ON);
            GetWindowRect(dialog, &during);
            // Focus on the last edit after scrolling away from it.
            SendMessageW(dialog, WM_VSCROLL, SB_BOTTOM, 0);
            SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_PASSWORD)), TRUE);
            RECT r, client;
            GetWindowRect(GetDlgItem(dialog, IDC_PASSWORD), &r);
            POINT top{r.left, r.top};
            ScreenToClient(dialog, &top);
            GetClientRect(dialog, &client);
            focusInView = top.y >= 0 && top.y < client.bottom;
            SipShowIM(SIPF_OFF);
            GetWindowRect(dialog, &after);
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        }});
    SIPINFO info{};
    info.cbSize = sizeof info;
    SipGetInfo(&info);
    EXPECT_LT(during.bottom, before.bottom);
    EXPECT_TRUE(focusInView);
    EXPECT_TRUE(EqualRect(&before, &after));
}

}  // namespace
