// Notification-area icons as a program uses them: added, changed and taken
// away through Shell_NotifyIcon, shown on the taskbar, and a tap on one
// reaching its (hidden) window through the callback message.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/display/harness.h"
#include "platform/gdi/testing.h"
#include "platform/kernel/testing.h"
#include "platform/shell/shell.h"

namespace {

constexpr UINT kCallback = 3025;
constexpr COLORREF kBar = RGB(0, 0, 128);

// The callbacks the window heard: (wParam, lParam).
std::vector<std::pair<WPARAM, LPARAM>> g_heard;

LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == kCallback) g_heard.emplace_back(w, l);
    return DefWindowProcW(h, m, w, l);
}

class NotifyIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_heard.clear();
        t_ = std::make_unique<display::TestHarness>();
        WNDCLASSW wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = u"TrayOwner";
        RegisterClassW(&wc);
        owner_ = CreateWindowExW(0, u"TrayOwner", u"Owner", 0, 0, 0, 240, 294, nullptr, nullptr, nullptr, nullptr);
        t_->PumpUntilIdle();
    }
    void TearDown() override { t_.reset(); }

    NOTIFYICONDATAW Record(UINT id, UINT flags, HICON icon = nullptr) const {
        NOTIFYICONDATAW d{};
        d.cbSize = sizeof d;
        d.hWnd = owner_;
        d.uID = id;
        d.uFlags = flags;
        d.uCallbackMessage = kCallback;
        d.hIcon = icon;
        return d;
    }
    // The middle of slot `slot` of `shown` icons on the taskbar.
    static POINT Slot(int slot, int shown) { return POINT{168 - (shown - slot) * 18 + 9, 307}; }

    device::ScopedTempDevice dev_;
    gdi::testing::ScopedTestFont font_;
    std::unique_ptr<display::TestHarness> t_;
    HWND owner_ = nullptr;
};

TEST_F(NotifyIconTest, AddModifyAndDeleteKnowAnIconByItsWindowAndId) {
    HICON grey = LoadIconW(nullptr, IDI_APPLICATION);
    NOTIFYICONDATAW d = Record(5000, NIF_MESSAGE | NIF_ICON | NIF_TIP, grey);
    EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, &d));  // not there yet
    EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &d));
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &d));  // once only
    NOTIFYICONDATAW other = Record(5001, NIF_MESSAGE);
    EXPECT_TRUE(Shell_NotifyIcon(NIM_ADD, &other));  // another id of the same window
    NOTIFYICONDATAW stranger = d;
    stranger.hWnd = reinterpret_cast<HWND>(uintptr_t(0x1234));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &stranger));  // no window of ours
    EXPECT_FALSE(Shell_NotifyIcon(7, &d));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, nullptr));
    EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &d));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &d));
    EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &other));
}

TEST_F(NotifyIconTest, TheTaskbarShowsTheIconAndATapReachesItsHiddenWindow) {
    EXPECT_EQ(t_->Pixel(159, 307), kBar);
    NOTIFYICONDATAW d = Record(5000, NIF_MESSAGE | NIF_ICON, LoadIconW(nullptr, IDI_APPLICATION));
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
    t_->PumpUntilIdle();
    POINT at = Slot(0, 1);
    EXPECT_EQ(t_->Pixel(at.x, at.y), RGB(128, 128, 128));
    EXPECT_EQ(t_->Pixel(at.x - 8, at.y - 7), kBar);  // the disc's corner lets the bar show

    t_->Tap(at.x, at.y);
    EXPECT_EQ(g_heard, (std::vector<std::pair<WPARAM, LPARAM>>{{5000, WM_LBUTTONDOWN}, {5000, WM_LBUTTONUP}}));

    // A new picture replaces the old; flags leave the rest as it was.
    NOTIFYICONDATAW red = Record(5000, NIF_ICON, LoadIconW(nullptr, IDI_HAND));
    red.uCallbackMessage = 0;
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &red));
    t_->PumpUntilIdle();
    EXPECT_EQ(t_->Pixel(at.x, at.y), RGB(208, 0, 0));
    g_heard.clear();
    t_->Tap(at.x, at.y);
    EXPECT_EQ(g_heard.size(), 2u);

    // A second icon takes the next slot to the left; taps go by slot.
    NOTIFYICONDATAW second = Record(5001, NIF_MESSAGE | NIF_ICON, LoadIconW(nullptr, IDI_APPLICATION));
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &second));
    t_->PumpUntilIdle();
    EXPECT_EQ(t_->Pixel(Slot(0, 2).x, 307), RGB(208, 0, 0));
    EXPECT_EQ(t_->Pixel(Slot(1, 2).x, 307), RGB(128, 128, 128));
    g_heard.clear();
    t_->Tap(Slot(1, 2).x, 307);
    EXPECT_EQ(g_heard, (std::vector<std::pair<WPARAM, LPARAM>>{{5001, WM_LBUTTONDOWN}, {5001, WM_LBUTTONUP}}));

    // Deleted, the icons leave the bar.
    ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &d));
    ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &second));
    t_->PumpUntilIdle();
    EXPECT_EQ(t_->Pixel(at.x, at.y), kBar);
    g_heard.clear();
    t_->Tap(at.x, at.y);
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(NotifyIconTest, AWindowThatCoversTheBarOrIsGoneGetsNoTaps) {
    NOTIFYICONDATAW d = Record(5000, NIF_MESSAGE | NIF_ICON, LoadIconW(nullptr, IDI_APPLICATION));
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
    t_->PumpUntilIdle();
    POINT at = Slot(0, 1);
    // A full-screen window hides the bar: the tap is the window's.
    HWND cover = CreateWindowExW(0, u"TrayOwner", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr,
                                 nullptr);
    t_->PumpUntilIdle();
    t_->Tap(at.x, at.y);
    EXPECT_TRUE(g_heard.empty());
    DestroyWindow(cover);
    // The owner ends without deleting its icon: the icon goes with it.
    DestroyWindow(owner_);
    t_->PumpUntilIdle();
    EXPECT_EQ(t_->Pixel(at.x, at.y), kBar);
    EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &d));
}

}  // namespace
