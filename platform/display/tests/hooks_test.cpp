#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/harness.h"
#include "platform/kernel/process.h"
#include "platform/kernel/testing.h"
#include "platform/user/commdlg.h"
#include "platform/user/sound.h"
#include "platform/user/screen.h"
#include "platform/user/sip.h"

namespace {

TEST(HarnessHooks, LaunchesAreRecordedWithTheOtherCalls) {
    device::ScopedTempDevice dev;
    display::TestHarness t;
    EXPECT_TRUE(CreateProcessW(u"\\Windows\\Tasks.exe", u"-new", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                               nullptr));
    MessageBeep(MB_ICONASTERISK);
    // Not an installed program: fails as it would for real.
    EXPECT_FALSE(CreateProcessW(nullptr, u"\\Windows\\Calendar.exe x", nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                nullptr, nullptr));
    t.Answer("launch", 0);
    EXPECT_FALSE(CreateProcessW(u"Lumo", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr));
    auto calls = t.Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, "launch");
    EXPECT_EQ(calls[0].text, u"\\Windows\\Tasks.exe");
    EXPECT_EQ(calls[0].detail, u"-new");
    EXPECT_EQ(calls[1].kind, "beep");
    EXPECT_EQ(calls[2].text, u"\\Windows\\Calendar.exe");
    EXPECT_EQ(calls[2].detail, u"x");
    EXPECT_EQ(calls[3].text, u"Lumo");
}

TEST(HarnessHooks, BoxesSoundsAndFileDialogsAreAnsweredAndRecorded) {
    device::ScopedTempDevice dev;
    {
        display::TestHarness t;
        t.Answer("messagebox", IDNO);
        EXPECT_EQ(MessageBoxW(nullptr, u"Save changes?", u"Lumo", MB_YESNOCANCEL | MB_ICONEXCLAMATION), IDNO);
        EXPECT_EQ(MessageBoxW(nullptr, u"Done", nullptr, MB_OK), IDOK);  // unanswered: OK
        EXPECT_TRUE(PlaySoundW(u"\\Windows\\alarm.wav", nullptr, SND_ASYNC | SND_FILENAME));
        EXPECT_TRUE(sndPlaySoundW(nullptr, 0));

        WCHAR file[16] = u"book.lu";
        WCHAR title[8] = {};
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFile = file;
        ofn.nMaxFile = 16;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = 8;
        ofn.lpstrTitle = u"Choose Sound";
        EXPECT_FALSE(GetOpenFileNameW(&ofn));  // unanswered: cancelled
        t.Answer("filedialog", 1, u"\\Docs\\a.wav");
        ASSERT_TRUE(GetSaveFileNameW(&ofn));
        EXPECT_EQ(std::u16string(file), u"\\Docs\\a.wav");
        EXPECT_EQ(std::u16string(title), u"a.wav");
        EXPECT_EQ(ofn.nFileOffset, 6);
        EXPECT_EQ(ofn.nFileExtension, 8);
        t.Answer("filedialog", 1, u"\\My Documents\\far too long.lu");
        EXPECT_FALSE(GetOpenFileNameW(&ofn));  // does not fit the caller's buffer
        EXPECT_EQ(std::u16string(file), u"\\Docs\\a.wav");

        auto calls = t.Calls();
        ASSERT_EQ(calls.size(), 7u);
        EXPECT_EQ(calls[0].kind, "messagebox");
        EXPECT_EQ(calls[0].text, u"Save changes?");
        EXPECT_EQ(calls[0].detail, u"Lumo");
        EXPECT_EQ(calls[0].flags, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        EXPECT_EQ(calls[1].detail, u"Error");
        EXPECT_EQ(calls[2].kind, "sound");
        EXPECT_EQ(calls[2].text, u"\\Windows\\alarm.wav");
        EXPECT_EQ(calls[2].flags, SND_ASYNC | SND_FILENAME);
        EXPECT_EQ(calls[3].text, u"");
        EXPECT_EQ(calls[4].kind, "filedialog");
        EXPECT_EQ(calls[4].text, u"Choose Sound");
        EXPECT_EQ(calls[4].detail, u"book.lu");
        EXPECT_EQ(calls[4].flags, 0u);
        EXPECT_EQ(calls[5].flags, 1u);  // the save dialog
    }
    // Without the hooks there is no file dialog yet: it reads as cancelled.
    WCHAR file[8] = {};
    OPENFILENAMEW ofn{};
    ofn.lpstrFile = file;
    ofn.nMaxFile = 8;
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
}

// Drives a real message box from inside its modal loop: the loop's idle
// source runs `act` once the box is up, and ends the loop with WM_QUIT should
// the box not end by itself.
struct Driver {
    std::function<void(HWND box)> act;
    int calls = 0;
    bool acted = false;
    static bool Idle(void* context, bool) {
        auto* d = static_cast<Driver*>(context);
        ++d->calls;
        HWND box = GetActiveWindow();
        if (!d->acted && box) {
            d->acted = true;
            d->act(box);
            return true;
        }
        if (d->calls == 40) {
            PostQuitMessage(99);
            return true;
        }
        return false;
    }
};

class RealMessageBox : public ::testing::Test {
protected:
    void SetUp() override {
        user::testhooks::Uninstall();  // the real box, not the hook
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = u"BoxOwner";
        RegisterClassW(&wc);
        owner_ =
            CreateWindowExW(0, u"BoxOwner", u"Owner", WS_VISIBLE, 0, 0, 240, 294, nullptr, nullptr, nullptr, nullptr);
        edit_ = CreateWindowExW(0, u"BoxOwner", u"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, owner_, nullptr, nullptr,
                                nullptr);
        SetFocus(edit_);
        t_.PumpUntilIdle();
    }
    int Run(UINT type, std::function<void(HWND)> act) {
        Driver d{std::move(act)};
        user::SetIdleSource(&Driver::Idle, &d);
        int r = MessageBoxW(owner_, u"Break task alpha?", u"Lumo", type);
        user::SetIdleSource(nullptr, nullptr);
        EXPECT_LT(d.calls, 40);  // the box ended by itself, not by the fallback quit
        return r;
    }
    device::ScopedTempDevice dev_;
    display::TestHarness t_;
    HWND owner_ = nullptr;
    HWND edit_ = nullptr;
};

TEST_F(RealMessageBox, ATapOnAButtonEndsItAndTheOwnerComesBack) {
    bool ownerDisabled = false;
    COLORREF caption = 0, body = 0;
    RECT r{};
    int answer = Run(MB_YESNO | MB_ICONQUESTION, [&](HWND box) {
        ownerDisabled = !IsWindowEnabled(owner_);
        GetWindowRect(box, &r);
        caption = screen::Pixel((r.left + r.right) / 2, r.top + 3);
        body = screen::Pixel(r.right - 4, r.top + 26 + 4);
        // Two buttons, centred in the box's bottom row: No is the right one.
        int cx = (r.left + r.right) / 2, y = r.bottom - 1 - 10 - 11;
        user::InjectPenDown(cx + 32, y);
        user::InjectPenUp(cx + 32, y);
    });
    EXPECT_EQ(answer, IDNO);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_EQ(caption, GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(body, RGB(255, 255, 255));
    EXPECT_TRUE(r.left >= 0 && r.right <= 240 && r.bottom <= 294);
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_EQ(GetActiveWindow(), owner_);
    EXPECT_EQ(GetFocus(), edit_);  // the focus goes back where it was
    t_.PumpUntilIdle();
    EXPECT_EQ(t_.Pixel((r.left + r.right) / 2, r.top + 3), RGB(255, 255, 255));  // the box is gone from the screen
    EXPECT_FALSE(t_.Quit());
}

TEST_F(RealMessageBox, EnterTakesTheDefaultButtonEscapeTheCancellingOne) {
    struct Case {
        UINT type;
        int vk;
        int expected;
    } cases[] = {
        {MB_OK, VK_RETURN, IDOK},
        {MB_OK, VK_ESCAPE, IDOK},
        {MB_OKCANCEL, VK_RETURN, IDOK},
        {MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO},
        {MB_YESNO, VK_ESCAPE, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, VK_RETURN, IDCANCEL},
        {MB_YESNOCANCEL, VK_ESCAPE, IDCANCEL},
    };
    for (const Case& c : cases) {
        int answer = Run(c.type, [&](HWND) {
            user::InjectKey(c.vk, true);
            user::InjectKey(c.vk, false);
        });
        EXPECT_EQ(answer, c.expected) << c.type << " " << c.vk;
    }
}

// A box keeps above the input panel, as the dialogs do, shown while the
// panel is up or when the panel comes up under it, whenever its whole text
// fits there. A text too long for that room is not cut for it: the box then
// takes the whole work area, as tall as with the panel down. Tapping the
// box's last button answers it either way.
TEST_F(RealMessageBox, ItKeepsAboveTheInputPanelWhereItsTextFits) {
    const std::u16string medium =
        u"This question takes a few lines of the box, five or six of them and no more, "
        u"so that it still fits above the panel.";
    std::u16string longText;
    for (int i = 0; i < 30; ++i) longText += u"A line of the message that goes on. ";
    // The box's place once up: with the panel up before it shows, or coming
    // up while it is shown (panelAfter), or not at all.
    auto show = [&](const std::u16string& text, bool panelBefore, bool panelAfter) {
        SipShowIM(panelBefore ? SIPF_ON : SIPF_OFF);
        t_.PumpUntilIdle();
        RECT r{};
        Driver d{[&](HWND box) {
            if (panelAfter) SipShowIM(SIPF_ON);
            GetWindowRect(box, &r);
            // The right-hand button (Cancel), in the box's bottom row.
            const int x = (r.left + r.right) / 2 + 64, y = r.bottom - 1 - 10 - 11;
            user::InjectPenDown(x, y);
            user::InjectPenUp(x, y);
        }};
        user::SetIdleSource(&Driver::Idle, &d);
        EXPECT_EQ(MessageBoxW(owner_, text.c_str(), u"Lumo", MB_YESNOCANCEL | MB_ICONEXCLAMATION), IDCANCEL);
        user::SetIdleSource(nullptr, nullptr);
        return r;
    };
    SIPINFO info{};
    info.cbSize = sizeof info;
    for (const bool panelBefore : {true, false}) {
        const RECT r = show(medium, panelBefore, !panelBefore);
        SipGetInfo(&info);
        EXPECT_GE(r.top, 0) << panelBefore;
        EXPECT_LE(r.bottom, info.rcVisibleDesktop.bottom) << panelBefore;
    }
    const RECT down = show(longText, false, false);
    for (const bool panelBefore : {true, false}) {
        const RECT r = show(longText, panelBefore, !panelBefore);
        EXPECT_EQ(r.bottom - r.top, down.bottom - down.top) << panelBefore;
        EXPECT_GE(r.top, 0) << panelBefore;
        EXPECT_LE(r.bottom, 294) << panelBefore;  // above the taskbar
    }
    SipShowIM(SIPF_OFF);
    t_.PumpUntilIdle();
}

TEST_F(RealMessageBox, QuitEndsItAndIsPostedAgain) {
    int answer = Run(MB_YESNOCANCEL, [](HWND) { PostQuitMessage(3); });
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_TRUE(IsWindowEnabled(owner_));
    t_.PumpUntilIdle();
    EXPECT_TRUE(t_.Quit());
    EXPECT_EQ(t_.ExitCode(), 3);
}

}  // namespace
