// The screen taking another size: the framebuffer, the bar and the panel,
// the top-level windows laid out anew and the notices they hear; and the
// way back to the handheld's own screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/kernel/testing.h"
#include "platform/user/screen.h"
#include "platform/user/sip.h"
#include "platform/user/user.h"

namespace {

std::vector<std::string> g_heard;

LRESULT CALLBACK Listener(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_DISPLAYCHANGE)
        g_heard.push_back("display " + std::to_string(LOWORD(l)) + "x" + std::to_string(HIWORD(l)));
    if (msg == WM_SETTINGCHANGE && w == SETTINGCHANGE_RESET) g_heard.push_back("reset");
    return DefWindowProcW(h, msg, w, l);
}

RECT RectOf(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return r;
}

std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

class ScreenSize : public ::testing::Test {
protected:
    void SetUp() override {
        user::ResetForTests();
        g_heard.clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = Listener;
        wc.lpszClassName = u"ScreenListener";
        RegisterClassW(&wc);
    }
    void TearDown() override {
        user::ChangeScreenSize(screen::kDefaultWidth, screen::kDefaultHeight);
        user::ResetForTests();
    }
    HWND Top(int x, int y, int w, int h) {
        return CreateWindowExW(0, u"ScreenListener", u"", WS_VISIBLE, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    }
    device::ScopedTempDevice device_;
};

TEST(ScreenFitted, SizesFromTheHandheldsUpEitherWayRound) {
    struct Case {
        int width, height;
        LONG fittedWidth, fittedHeight;
    } cases[] = {
        {240, 320, 240, 320},   {320, 240, 320, 240},  {800, 480, 800, 480}, {1280, 800, 1280, 800},
        {100, 100, 240, 320},   {240, 240, 240, 320},  {300, 250, 320, 250}, {250, 300, 250, 320},
        {9000, 500, 4096, 500}, {-5, 5000, 240, 4096}, {480, 800, 480, 800}, {241, 241, 241, 320},
    };
    for (const Case& c : cases) {
        const SIZE s = screen::Fitted(c.width, c.height);
        EXPECT_EQ(s.cx, c.fittedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(s.cy, c.fittedHeight) << c.width << "x" << c.height;
    }
}

TEST_F(ScreenSize, WindowsFollowTheScreenAndHearOfIt) {
    HWND full = Top(0, 0, 240, 294);      // a program's frame: the work area
    HWND dialog = Top(20, 60, 200, 150);  // a dialog, in the middle
    HWND whole = Top(0, 0, 240, 320);     // a full-screen view over the bar
    HWND bar = Top(0, 274, 240, 20);      // a bar along the work area's bottom
    HWND wide = Top(0, 40, 240, 160);     // a dialog as wide as the handheld's screen
    ASSERT_TRUE(user::ChangeScreenSize(800, 480));
    EXPECT_EQ(screen::Width(), 800);
    EXPECT_EQ(screen::Height(), 480);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
    EXPECT_EQ(gdi::ScreenWidth(), 800);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(Text(work), "0,0,800,454");
    EXPECT_EQ(Text(RectOf(full)), "0,0,800,454");
    EXPECT_EQ(Text(RectOf(dialog)), "300,140,500,290");  // its size kept, still in the middle
    EXPECT_EQ(Text(RectOf(whole)), "0,0,800,480");
    EXPECT_EQ(Text(RectOf(bar)), "0,434,800,454");
    EXPECT_EQ(Text(RectOf(wide)), "280,120,520,280");
    // Each top-level window heard the change, the screen's size first.
    int displays = 0, resets = 0;
    for (const std::string& h : g_heard) {
        displays += h == "display 800x480";
        resets += h == "reset";
    }
    EXPECT_EQ(displays, 5);
    EXPECT_EQ(resets, 5);
    // The input panel spans the new screen above its bar.
    SIPINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(SipGetInfo(&info));
    EXPECT_EQ(Text(info.rcSipRect), "0,374,800,454");
    // The same size again changes nothing; back to the handheld's, every
    // window is where it was.
    g_heard.clear();
    EXPECT_FALSE(user::ChangeScreenSize(800, 480));
    EXPECT_TRUE(g_heard.empty());
    ASSERT_TRUE(user::ChangeScreenSize(240, 320));
    EXPECT_EQ(Text(RectOf(full)), "0,0,240,294");
    EXPECT_EQ(Text(RectOf(dialog)), "20,60,220,210");
    EXPECT_EQ(Text(RectOf(whole)), "0,0,240,320");
    EXPECT_EQ(Text(RectOf(bar)), "0,274,240,294");
    EXPECT_EQ(Text(RectOf(wide)), "0,40,240,200");
}

TEST_F(ScreenSize, TheDesktopAndNewDrawingTakeTheNewScreen) {
    ASSERT_TRUE(user::ChangeScreenSize(320, 240));
    user::RefreshShell();
    screen::BeginDirect();
    EXPECT_EQ(screen::Pixel(300, 100), RGB(255, 255, 255));  // new room: the desktop's white
    EXPECT_EQ(screen::Pixel(2, 238), RGB(0, 0, 128));        // the bar along the new bottom
    EXPECT_EQ(screen::Pixel(318, 238), RGB(0, 0, 128));      // to the new right edge
    // A DC made now draws on the new screen, to its new edge.
    HDC dc = GetDC(nullptr);
    RECT r{310, 0, 320, 10};
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(dc, &r, green);
    DeleteObject(green);
    ReleaseDC(nullptr, dc);
    screen::BeginDirect();
    EXPECT_EQ(screen::Pixel(315, 5), RGB(0, 255, 0));
}

}  // namespace
