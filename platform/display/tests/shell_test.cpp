#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/harness.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/testing.h"
#include "platform/user/control_defs.h"
#include "platform/user/sip.h"

namespace {

class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        gdi::testing::UseTestFont(true);
        SYSTEMTIME at{2026, 3, 0, 14, 9, 41, 30, 0};
        devclock::UseManual(at);
        devclock::SetZoneOffset(0);
        t_ = std::make_unique<display::TestHarness>();
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hbrBackground = CreateSolidBrush(RGB(0, 128, 0));
        wc.lpszClassName = u"ShellApp";
        RegisterClassW(&wc);
    }
    void TearDown() override {
        SipShowIM(SIPF_OFF);
        t_.reset();
        devclock::SetZoneOffset(std::nullopt);
        gdi::testing::FollowTestFontEnvironment();
    }
    std::vector<std::u16string> TaskbarTexts() {
        gdi::testing::ScopedRecorder rec;
        // A fresh desktop paint: cover and uncover the bar.
        HWND cover =
            CreateWindowExW(0, u"ShellApp", u"", WS_POPUP, 0, 290, 240, 30, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(cover, SW_SHOWNOACTIVATE);
        gdi::testing::TakeRecords();
        DestroyWindow(cover);
        t_->PumpUntilIdle();
        return gdi::testing::RecordedTexts();
    }
    device::ScopedTempDevice dev_;
    std::unique_ptr<display::TestHarness> t_;
};

TEST_F(Shell, TaskbarShowsTheActiveTitleAndTheClockBelowTheWorkArea) {
    HWND app = CreateWindowExW(0, u"ShellApp", u"Lumo - book1", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    t_->PumpUntilIdle();
    EXPECT_EQ(t_->Pixel(120, 293), RGB(0, 128, 0));  // the window fills the work area
    EXPECT_EQ(t_->Pixel(1, 294), RGB(0, 0, 128));    // the bar lies below it
    EXPECT_EQ(t_->Pixel(239, 319), RGB(0, 0, 128));
    EXPECT_EQ(TaskbarTexts(), (std::vector<std::u16string>{u"9:41", u"Lumo - book1"}));
    // A new title and a new minute reach the bar at the next idle turn.
    SetWindowTextW(app, u"Lumo - book2");
    t_->Advance(60 * 1000);
    EXPECT_EQ(TaskbarTexts(), (std::vector<std::u16string>{u"9:42", u"Lumo - book2"}));
}

TEST_F(Shell, InputPanelShowsAboveTheTaskbarOverTheWindowsButTheTopmost) {
    HWND app = CreateWindowExW(0, u"ShellApp", u"App", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    t_->PumpUntilIdle();
    // Shown by a tap on the taskbar's panel button, it lies over a window that
    // has not made room for it, which repaints around it.
    t_->Tap(180, 307);
    t_->PumpUntilIdle();
    EXPECT_EQ(t_->Pixel(0, 214), RGB(0, 0, 0));          // the first key's frame
    EXPECT_EQ(t_->Pixel(239, 254), RGB(192, 192, 192));  // the panel beside the third row
    EXPECT_EQ(t_->Pixel(120, 213), RGB(0, 128, 0));
    InvalidateRect(app, nullptr, TRUE);
    t_->PumpUntilIdle();
    EXPECT_EQ(t_->Pixel(239, 254), RGB(192, 192, 192));
    POINT onPanel{120, 250};
    EXPECT_EQ(WindowFromPoint(onPanel), nullptr);
    // A topmost window (a drop-down, a menu) lies over the panel.
    HWND drop = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, u"ShellApp", u"", WS_POPUP | WS_VISIBLE, 200, 240, 40,
                                30, nullptr, nullptr, nullptr, nullptr);
    t_->PumpUntilIdle();
    EXPECT_EQ(t_->Pixel(239, 254), RGB(0, 128, 0));
    POINT onDrop{220, 250};
    EXPECT_EQ(WindowFromPoint(onDrop), drop);
    DestroyWindow(drop);
    t_->PumpUntilIdle();
    EXPECT_EQ(t_->Pixel(239, 254), RGB(192, 192, 192));
    SIPINFO info{};
    info.cbSize = sizeof info;
    SipGetInfo(&info);
    const RECT& v = info.rcVisibleDesktop;
    MoveWindow(app, v.left, v.top, v.right - v.left, v.bottom - v.top, TRUE);
    t_->PumpUntilIdle();
    EXPECT_EQ(t_->Pixel(120, 213), RGB(0, 128, 0));
    EXPECT_EQ(t_->Pixel(0, 214), RGB(0, 0, 0));
    EXPECT_EQ(t_->Pixel(239, 254), RGB(192, 192, 192));
    EXPECT_EQ(t_->Pixel(1, 300), RGB(0, 0, 128));
    // Its keys type into the focus window.
    std::u16string typed;
    SetWindowLongW(app, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                       if (m == WM_CHAR) {
                           auto* out = reinterpret_cast<std::u16string*>(GetWindowLongW(h, GWL_USERDATA));
                           out->push_back(char16_t(w));
                       }
                       return DefWindowProcW(h, m, w, l);
                   }));
    SetWindowLongW(app, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&typed));
    SetFocus(app);
    t_->Tap(15, 225);   // "1"
    t_->Tap(10, 244);   // "q"
    t_->Tap(220, 280);  // the space bar
    t_->Tap(120, 100);  // the window itself types nothing
    EXPECT_EQ(typed, u"1q ");
    // Hidden again (by the taskbar's panel button), the panel's place shows the white desktop.
    t_->Tap(180, 307);
    info.fdwFlags = SIPF_ON;
    SipGetInfo(&info);
    EXPECT_EQ(info.fdwFlags & SIPF_ON, 0u);
    EXPECT_EQ(t_->Pixel(239, 254), RGB(255, 255, 255));
    EXPECT_EQ(t_->Pixel(0, 214), RGB(255, 255, 255));
}

}  // namespace
