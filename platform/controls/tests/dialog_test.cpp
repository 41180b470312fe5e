/*
 * Runs dialogs built from templates in the test resource module, with ProbeProc as their procedure
 * logging into a Probe passed as the init parameter. DialogBoxParamW runs its own loop until
 * EndDialog, so modal tests queue their steps with t_.WhenIdle before the call. Each queued step
 * then runs inside that loop and injects keys or taps. Modeless dialogs are pumped by hand through
 * IsDialogMessageW. The tests cover tab order, default buttons, radio and three-state buttons,
 * mnemonics, item text and numbers, dialog units, WM_QUIT in a modal loop, repainting of moved
 * child dialogs, and message-box ownership.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/controls/standard.h"
#include "platform/controls/tests/parent_probe.h"
#include "platform/display/harness.h"
#include "platform/display/script.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/testing.h"
#include "platform/user/dialog.h"
#include "platform/user/testhooks.h"
#include "platform/controls/tests/res/ids.h"

// The module whose resources hold the IDD_NAV and IDD_MODELESS templates.
HINSTANCE controlstestResourceModule();

namespace {

// What a test dialog heard, and how it answers.
struct Probe {
    std::vector<std::string> log;
    // For example, an endWith of 40 makes a cancelled dialog return IDCANCEL + 40.
    int endWith = 0;  // added to the command id EndDialog gets
    // When false, OK and Cancel are only logged, which keeps modeless dialogs open.
    bool endOnCommand = true;
    // Set on WM_INITDIALOG, so a queued step reaches the dialog that is currently up.
    HWND dialog = nullptr;
};

BOOL CALLBACK ProbeProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) {
    // The probe lives in DWL_USER from WM_INITDIALOG onwards; before that, this read gives nothing
    // useful.
    auto* probe = reinterpret_cast<Probe*>(GetWindowLongW(dlg, DWL_USER));
    switch (msg) {
        case WM_INITDIALOG:
            probe = reinterpret_cast<Probe*>(l);
            SetWindowLongW(dlg, DWL_USER, l);
            probe->dialog = dlg;
            // wParam is the control the dialog manager proposes for the focus; returning TRUE
            // accepts it.
            probe->log.push_back("init focus " + std::to_string(GetDlgCtrlID(reinterpret_cast<HWND>(w))));
            return TRUE;
        case WM_COMMAND:
            // Commands arriving before WM_INITDIALOG have no probe and get default handling.
            if (!probe) return FALSE;
            if (HIWORD(w) == BN_CLICKED) probe->log.push_back("clicked " + std::to_string(LOWORD(w)));
            if (probe->endOnCommand && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL))
                EndDialog(dlg, LOWORD(w) + probe->endWith);
            return TRUE;
        case WM_HELP: {
            auto* info = reinterpret_cast<HELPINFO*>(l);
            // iCtrlId names the control the help request came from.
            if (probe) probe->log.push_back("help " + std::to_string(info->iCtrlId));
            return TRUE;
        }
        default: return FALSE;
    }
}

class DialogTest : public ::testing::Test {
protected:
    device::ScopedTempDevice device_;
    display::TestHarness t_;
    gdi::testing::ScopedTestFont font_;

    HWND Owner() {
        // A top-level owner using the default procedure, pumped so it is up before the dialog
        // takes it over.
        HWND h = controls::testing::TopLevelWindow(u"Owner", DefWindowProcW, u"Owner");
        t_.PumpUntilIdle();
        return h;
    }

    static int FocusId() { return GetDlgCtrlID(GetFocus()); }

    // A tap in the middle of a control.
    static void TapOn(HWND control) {
        RECT r;
        GetWindowRect(control, &r);
        user::InjectPenDown((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        user::InjectPenUp((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
};

TEST_F(DialogTest, TabWalksTheControlsInOrderAndEnterPressesTheDefault) {
    HWND owner = Owner();
    Probe probe;
    std::vector<int> focus;
    // Eight steps each record the focused control id and press Tab. The ninth step records once
    // more and presses Enter on the default button.
    for (int i = 0; i < 8; ++i)
        t_.WhenIdle([&] {
            focus.push_back(FocusId());
            display::PressKey("Tab");
        });
    t_.WhenIdle([&] {
        focus.push_back(FocusId());
        EXPECT_FALSE(IsWindowEnabled(owner));  // modal to its owner
        display::PressKey("Enter");
    });
    int result = DialogBoxParamW(controlstestResourceModule(), MAKEINTRESOURCEW(IDD_NAV), owner, ProbeProc,
                                 reinterpret_cast<LPARAM>(&probe));
    // Enter chooses the default OK button, and endWith is 0.
    EXPECT_EQ(result, IDOK);
    // Name, age, the two check boxes, the radio group (at its first button,
    // none being checked), OK, Cancel, and round to the name again.
    EXPECT_EQ(focus,
              (std::vector<int>{IDC_NAME, IDC_AGE, IDC_WRAP, IDC_BOLD, IDC_LEFT, IDOK, IDCANCEL, IDC_NAME, IDC_AGE}));
    EXPECT_EQ(probe.log.front(), "init focus " + std::to_string(IDC_NAME));
    EXPECT_EQ(probe.log.back(), "clicked " + std::to_string(IDOK));
    // When the dialog ends, the owner is enabled and active again and the dialog window is gone.
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_FALSE(IsWindow(probe.dialog));
}

TEST_F(DialogTest, EscapeCancelsAndEndDialogsValueComesBack) {
    HWND owner = Owner();
    Probe probe;
    probe.endWith = 40;
    // Escape cancels, and the value passed to EndDialog comes back as IDCANCEL plus 40.
    t_.WhenIdle([] { display::PressKey("Escape"); });
    EXPECT_EQ(DialogBoxParamW(controlstestResourceModule(), MAKEINTRESOURCEW(IDD_NAV), owner, ProbeProc,
                              reinterpret_cast<LPARAM>(&probe)),
              IDCANCEL + 40);
    // The caption's close button cancels too.
    t_.WhenIdle([&] {
        RECT r;
        GetWindowRect(probe.dialog, &r);
        user::InjectPenDown(r.right - 8, r.top + 8);
        user::InjectPenUp(r.right - 8, r.top + 8);
    });
    EXPECT_EQ(DialogBoxParamW(controlstestResourceModule(), MAKEINTRESOURCEW(IDD_NAV), owner, ProbeProc,
                              reinterpret_cast<LPARAM>(&probe)),
              IDCANCEL + 40);
}

TEST_F(DialogTest, MissingTemplateFailsWithMinusOne) {
    // Template 999 does not exist: the modal call returns -1 and the modeless call returns null.
    EXPECT_EQ(DialogBoxParamW(controlstestResourceModule(), MAKEINTRESOURCEW(999), nullptr, ProbeProc, 0), -1);
    EXPECT_EQ(CreateDialogParamW(controlstestResourceModule(), MAKEINTRESOURCEW(999), nullptr, ProbeProc, 0), nullptr);
}

TEST_F(DialogTest, TheFocusedPushButtonTakesTheDefaultFrameAndEnter) {
    HWND owner = Owner();
    Probe probe;
    DWORD okStyle = 0, cancelStyle = 0;
    t_.WhenIdle([&] {
        // A TRUE lParam makes wParam a window handle, so focus moves straight to Cancel.
        SendMessageW(probe.dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(probe.dialog, IDCANCEL)), TRUE);
    });
    t_.WhenIdle([&] {
        // BS_TYPEMASK isolates the button type. The focused Cancel takes BS_DEFPUSHBUTTON from OK,
        // and Enter then ends the dialog with IDCANCEL.
        okStyle = DWORD(GetWindowLongW(GetDlgItem(probe.dialog, IDOK), GWL_STYLE)) & BS_TYPEMASK;
        cancelStyle = DWORD(GetWindowLongW(GetDlgItem(probe.dialog, IDCANCEL), GWL_STYLE)) & BS_TYPEMASK;
        display::PressKey("Enter");
    });
    EXPECT_EQ(DialogBoxParamW(controlstestResourceModule(), MAKEINTRESOURCEW(IDD_NAV), owner, ProbeProc,
                              reinterpret_cast<LPARAM>(&probe)),
              IDCANCEL);
    EXPECT_EQ(okStyle, BS_PUSHBUTTON);
    EXPECT_EQ(cancelStyle, BS_DEFPUSHBUTTON);
}

TEST_F(DialogTest, RadioGroupsCheckOneButtonAndArrowsMoveWithinTheGroup) {
    HWND owner = Owner();
    Probe probe;
    std::vector<UINT> checks;
    auto record = [&] {
        // Appends the checked state of Left, Center and Right, in that order.
        for (int id : {IDC_LEFT, IDC_CENTER, IDC_RIGHT}) checks.push_back(IsDlgButtonChecked(probe.dialog, id));
    };
    t_.WhenIdle([&] { TapOn(GetDlgItem(probe.dialog, IDC_CENTER)); });
    t_.WhenIdle([&] {
        record();
        display::PressKey("Right");
    });
    t_.WhenIdle([&] {
        record();
        EXPECT_EQ(FocusId(), IDC_RIGHT);
        display::PressKey("Right");  // round to the group's first button
    });
    t_.WhenIdle([&] {
        record();
        CheckRadioButton(probe.dialog, IDC_LEFT, IDC_RIGHT, IDC_RIGHT);
        record();
        display::PressKey("Escape");
    });
    DialogBoxParamW(controlstestResourceModule(), MAKEINTRESOURCEW(IDD_NAV), owner, ProbeProc,
                    reinterpret_cast<LPARAM>(&probe));
    // A tap on Center gives 0,1,0. Right moves to Right and checks it, giving 0,0,1. Right again
    // wraps to Left, giving 1,0,0. CheckRadioButton on Right gives 0,0,1.
    EXPECT_EQ(checks, (std::vector<UINT>{0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1}));
}

TEST_F(DialogTest, ThreeStateBoxReportsTheIndeterminateState) {
    HWND owner = Owner();
    Probe probe;
    std::vector<UINT> seen;
    // Read, tap; three times; then read once more.
    for (int i = 0; i < 3; ++i)
        t_.WhenIdle([&] {
            // IDC_BOLD cycles through unchecked, checked and indeterminate, and back to unchecked
            // on the third tap.
            seen.push_back(IsDlgButtonChecked(probe.dialog, IDC_BOLD));
            TapOn(GetDlgItem(probe.dialog, IDC_BOLD));
        });
    t_.WhenIdle([&] {
        seen.push_back(IsDlgButtonChecked(probe.dialog, IDC_BOLD));
        CheckDlgButton(probe.dialog, IDC_WRAP, BST_INDETERMINATE);  // a two-state box takes it as checked
        seen.push_back(IsDlgButtonChecked(probe.dialog, IDC_WRAP));
        display::PressKey("Escape");
    });
    DialogBoxParamW(controlstestResourceModule(), MAKEINTRESOURCEW(IDD_NAV), owner, ProbeProc,
                    reinterpret_cast<LPARAM>(&probe));
    EXPECT_EQ(seen, (std::vector<UINT>{BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED, BST_CHECKED}));
}

TEST_F(DialogTest, MnemonicsReachTheControlALabelNames) {
    HWND owner = Owner();
    Probe probe;
    std::vector<int> focus;
    UINT wrap = 0;
    t_.WhenIdle([&] {
        // Focus starts on OK, so the letter typed next has to be routed by the mnemonic.
        SendMessageW(probe.dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(probe.dialog, IDOK)), TRUE);
    });
    t_.WhenIdle([&] { display::TypeText(u"g"); });  // the "A&ge:" label: its edit
    t_.WhenIdle([&] {
        focus.push_back(FocusId());
        // Focus moves away to IDC_BOLD before the next mnemonic, so reaching Wrap depends on the
        // letter.
        SendMessageW(probe.dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(probe.dialog, IDC_BOLD)), TRUE);
    });
    t_.WhenIdle([&] { display::TypeText(u"w"); });  // "&Wrap": focus and a click
    t_.WhenIdle([&] {
        focus.push_back(FocusId());
        wrap = IsDlgButtonChecked(probe.dialog, IDC_WRAP);
        display::PressKey("Escape");
    });
    DialogBoxParamW(controlstestResourceModule(), MAKEINTRESOURCEW(IDD_NAV), owner, ProbeProc,
                    reinterpret_cast<LPARAM>(&probe));
    EXPECT_EQ(focus, (std::vector<int>{IDC_AGE, IDC_WRAP}));
    EXPECT_EQ(wrap, BST_CHECKED);
}

TEST_F(DialogTest, ItemTextAndNumbers) {
    HWND owner = Owner();
    Probe probe;
    // The dialog is kept open, because only its items are read and written here.
    probe.endOnCommand = false;
    HWND dlg = CreateDialogParamW(controlstestResourceModule(), MAKEINTRESOURCEW(IDD_NAV), owner, ProbeProc,
                                  reinterpret_cast<LPARAM>(&probe));
    ASSERT_NE(dlg, nullptr);
    struct Case {
        const char16_t* text;
        BOOL isSigned;
        UINT value;
        BOOL ok;
    };
    // Spaces around the digits are accepted, as is the full unsigned range. A sign is refused when
    // unsigned, values past the signed or unsigned range are refused, and so are trailing junk and
    // empty text. Every failure returns 0.
    const Case cases[] = {
        {u"42", FALSE, 42, TRUE},
        {u"  7 ", FALSE, 7, TRUE},
        {u"-5", TRUE, UINT(-5), TRUE},
        {u"-5", FALSE, 0, FALSE},
        {u"4294967295", FALSE, 4294967295u, TRUE},
        {u"4294967296", FALSE, 0, FALSE},
        {u"2147483648", TRUE, 0, FALSE},
        {u"-2147483648", TRUE, 0x80000000u, TRUE},
        {u"12x", FALSE, 0, FALSE},
        {u"", FALSE, 0, FALSE},
    };
    for (const Case& c : cases) {
        SetDlgItemTextW(dlg, IDC_NAME, c.text);
        // ok starts at -1, so each case shows the call wrote it.
        BOOL ok = -1;
        EXPECT_EQ(GetDlgItemInt(dlg, IDC_NAME, &ok, c.isSigned), c.value) << Utf16ToUtf8(c.text);
        EXPECT_EQ(ok, c.ok) << Utf16ToUtf8(c.text);
    }
    // Passed as a signed value, UINT(-12) is written as "-12", which is three characters.
    SetDlgItemInt(dlg, IDC_NAME, UINT(-12), TRUE);
    WCHAR buf[16];
    EXPECT_EQ(GetDlgItemTextW(dlg, IDC_NAME, buf, 16), 3u);
    EXPECT_EQ(std::u16string(buf), u"-12");
    EXPECT_EQ(SendDlgItemMessageW(dlg, IDC_NAME, WM_GETTEXTLENGTH, 0, 0), 3);
    // An unknown item id returns 0 and still writes an empty string over the earlier "-12".
    EXPECT_EQ(GetDlgItemTextW(dlg, 4242, buf, 16), 0u);
    EXPECT_EQ(buf[0], 0);
    // Dialog units follow the dialog's font: the test font is 6 by 13.
    RECT r{0, 0, 4, 8};
    // Four horizontal units make one average character width and eight vertical units make one
    // character height, so 4 gives 6 and 8 gives 13.
    MapDialogRect(dlg, &r);
    EXPECT_EQ(r.right, 6);
    EXPECT_EQ(r.bottom, 13);
    DestroyWindow(dlg);
}

TEST_F(DialogTest, ModelessDialogTakesItsKeysThroughIsDialogMessage) {
    HWND owner = Owner();
    Probe probe;
    probe.endOnCommand = false;
    HWND dlg = CreateDialogParamW(controlstestResourceModule(), MAKEINTRESOURCEW(IDD_MODELESS), owner, ProbeProc,
                                  reinterpret_cast<LPARAM>(&probe));
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(IsWindowVisible(dlg));    // WS_VISIBLE in the template
    EXPECT_TRUE(IsWindowEnabled(owner));  // modeless: the owner stays usable
    // Each message goes through IsDialogMessageW first and is dispatched only if the dialog does
    // not take it, so Enter reaches the dialog's default button.
    auto pump = [&] {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessageW(dlg, &m)) {
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
    };
    // The typed text lands in the name edit, which holds the initial focus.
    display::TypeText(u"abc");
    pump();
    WCHAR buf[16];
    GetDlgItemTextW(dlg, IDC_NAME, buf, 16);
    EXPECT_EQ(std::u16string(buf), u"abc");
    display::PressKey("Enter");
    pump();
    // The caption's OK and help buttons.
    RECT r;
    GetWindowRect(dlg, &r);
    // Tapped near the caption's right end: first the OK button, then the help button. The help
    // request names the focused name edit.
    user::InjectPenDown(r.right - 40, r.top + 10);
    user::InjectPenUp(r.right - 40, r.top + 10);
    pump();
    user::InjectPenDown(r.right - 62, r.top + 10);
    user::InjectPenUp(r.right - 62, r.top + 10);
    pump();
    EXPECT_EQ(probe.log,
              (std::vector<std::string>{"init focus " + std::to_string(IDC_NAME), "clicked " + std::to_string(IDOK),
                                        "clicked " + std::to_string(IDOK), "help " + std::to_string(IDC_NAME)}));
    // Ending a modeless dialog only hides it, so it still has to be destroyed.
    EXPECT_TRUE(EndDialog(dlg, 0));
    EXPECT_FALSE(IsWindowVisible(dlg));
    DestroyWindow(dlg);
}

TEST_F(DialogTest, QuitEndsAModalDialogAndIsPostedAgain) {
    HWND owner = Owner();
    Probe probe;
    // The quit message posted inside the modal loop ends the dialog with 0 and is posted again.
    // That is why the outer pump then sees the quit with exit code 7, and the owner comes back
    // enabled.
    t_.WhenIdle([] { PostQuitMessage(7); });
    EXPECT_EQ(DialogBoxParamW(controlstestResourceModule(), MAKEINTRESOURCEW(IDD_NAV), owner, ProbeProc,
                              reinterpret_cast<LPARAM>(&probe)),
              0);
    t_.PumpUntilIdle();
    EXPECT_TRUE(t_.Quit());
    EXPECT_EQ(t_.ExitCode(), 7);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

}  // namespace

namespace {
// A child dialog moved or shown after it has been drawn looks as one drawn
// there afresh: its controls move and paint with it.
class ChildDialogPlaceTest : public DialogTest {
protected:
    // Reads a 240x320 screen, row by row.
    std::vector<COLORREF> Screen() {
        std::vector<COLORREF> pixels;
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 240; ++x) pixels.push_back(t_.Pixel(x, y));
        return pixels;
    }
    // The screen after a child dialog is put at (60, 120), the move made
    // before the first paint (fresh) or after it.
    std::vector<COLORREF> Placed(bool afterPaint, bool hiddenFirst) {
        HWND owner = Owner();
        // A copy of the modeless template, restyled as a control-style child that starts visible
        // or hidden.
        DialogTemplate tmpl = *FindDialogTemplate(controlstestResourceModule(), MAKEINTRESOURCEW(IDD_MODELESS));
        tmpl.style = WS_CHILD | DS_CONTROL | DS_SETFONT | (hiddenFirst ? 0 : WS_VISIBLE);
        tmpl.exStyle = 0;
        Probe probe;
        HWND dialog = CreateDialogIndirectParamW(controlstestResourceModule(), &tmpl, owner, ProbeProc,
                                                 reinterpret_cast<LPARAM>(&probe));
        EXPECT_NE(dialog, nullptr);
        // With afterPaint, the dialog is drawn in place before the move and the screen is settled
        // after it; without it, the move comes before any paint.
        if (afterPaint) t_.PumpUntilIdle();
        SetWindowPos(dialog, nullptr, 60, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (afterPaint) t_.PumpUntilIdle();
        if (hiddenFirst) ShowWindow(dialog, SW_SHOW);
        t_.PumpUntilIdle();
        std::vector<COLORREF> pixels = Screen();
        // Destroying the owner also takes the child dialog with it, and pumping clears the screen
        // before the next run.
        DestroyWindow(owner);
        t_.PumpUntilIdle();
        return pixels;
    }
};

TEST_F(ChildDialogPlaceTest, MovedAndShownChildDialogsLookAsIfDrawnThere) {
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "shown after the move" : "visible throughout");
        const std::vector<COLORREF> fresh = Placed(false, hidden);
        const std::vector<COLORREF> moved = Placed(true, hidden);
        size_t differ = 0;
        // The two screens must match pixel for pixel.
        for (size_t i = 0; i < fresh.size(); ++i) differ += fresh[i] != moved[i];
        EXPECT_EQ(differ, 0u);
    }
}
}  // namespace

namespace {
// A message box is modal to its owner's top-level window, as a dialog is:
// the owner takes nothing while the question is up, and everything after.
TEST_F(DialogTest, AMessageBoxDisablesItsOwnerWhileItIsUp) {
    HWND owner = Owner();
    // A child of the owner is also tried as the box's owner. The top-level owner must be disabled
    // in both cases.
    HWND child =
        CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
    // The test hooks are removed so that the real box appears, and Install puts them back
    // afterwards.
    user::testhooks::Uninstall();  // the real box, not a recorded answer
    for (HWND given : {owner, child}) {
        bool enabledDuring = true;
        t_.WhenIdle([&] {
            enabledDuring = IsWindowEnabled(owner);
            // Enter picks the box's default button, Yes, which returns IDYES.
            display::PressKey("Enter");
        });
        EXPECT_EQ(MessageBoxW(given, u"Close it?", u"Question", MB_YESNO), IDYES);
        EXPECT_FALSE(enabledDuring);
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
    user::testhooks::Install();
}
}  // namespace
