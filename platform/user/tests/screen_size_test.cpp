// The screen taking another size: the framebuffer, the bar and the panel,
// the top-level windows laid out anew and the notices they hear; and the
// way back to the handheld's own screen.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/kernel/resource_templates.h"
#include "platform/kernel/testing.h"
#include "platform/user/dialog.h"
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
        screen::SetScale(1);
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

// A screen magnified for a desktop window: its frame has the window's
// pixels, device pixels read as before, text is finer than a device pixel,
// and a scroll moves the frame's own pixels, the text's fine ones with them.
TEST_F(ScreenSize, AMagnifiedScreenKeepsItsOwnPixelsAndScrollsThem) {
    for (const double factor : {2.0, 1.5}) {
        screen::SetScale(factor);
        const gdi::PixelScale scale = screen::Scale();
        EXPECT_EQ(screen::Width(), 240);
        EXPECT_EQ(screen::PixelWidth(), scale.Edge(240)) << factor;
        EXPECT_EQ(screen::PixelHeight(), scale.Edge(320)) << factor;
        HWND w = Top(0, 0, 240, 294);
        UpdateWindow(w);
        HDC dc = GetDC(w);
        RECT all{0, 0, 240, 294};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        RECT box{10, 40, 60, 60};
        FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        SetBkMode(dc, TRANSPARENT);
        ExtTextOutW(dc, 80, 40, 0, nullptr, u"Rent 42", 7, nullptr);
        ReleaseDC(w, dc);
        POINT o{0, 0};
        ClientToScreen(w, &o);
        screen::BeginDirect();
        EXPECT_EQ(screen::Pixel(o.x + 30, o.y + 50), RGB(0, 0, 0)) << factor;
        EXPECT_EQ(screen::Pixel(o.x + 30, o.y + 70), RGB(255, 255, 255)) << factor;
        // The rows of the text and the box, as the frame has them.
        const int width = screen::PixelWidth(), top = scale.Edge(o.y + 40), bottom = scale.Edge(o.y + 60);
        const std::vector<uint32_t> before(screen::Pixels() + size_t(top) * size_t(width),
                                           screen::Pixels() + size_t(bottom) * size_t(width));
        bool finer = false;
        for (int py = top; py < bottom; ++py)
            for (int px = scale.Edge(o.x + 80); px < scale.Edge(o.x + 200); ++px) {
                const uint32_t p = screen::Pixels()[size_t(py) * size_t(width) + size_t(px)];
                const int x = scale.DeviceOf(px), y = scale.DeviceOf(py);
                finer |= p != screen::Pixels()[size_t(scale.Edge(y)) * size_t(width) + size_t(scale.Edge(x))];
            }
        EXPECT_TRUE(finer) << "the text is the device's pixels magnified at " << factor;
        ScrollWindowEx(w, 0, -20, nullptr, nullptr, nullptr, nullptr, 0);
        screen::BeginDirect();
        const int moved = top - scale.Edge(o.y + 20);
        const std::vector<uint32_t> after(screen::Pixels() + size_t(top - moved) * size_t(width),
                                          screen::Pixels() + size_t(bottom - moved) * size_t(width));
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < before.size(); ++i)
            if ((before[i] ^ after[i]) & 0xFFFFFF && differ++ == 0) first = i;  // the top byte is unused
        EXPECT_EQ(differ, 0u) << "the scrolled rows differ at " << factor << " first at row " << first / size_t(width)
                              << " column " << first % size_t(width) << " of " << before.size() / size_t(width) << ": "
                              << before[first] << " became " << after[first];
        const std::string file = ::testing::TempDir() + "magnified.png";
        ASSERT_TRUE(screen::SavePng(file));
        DestroyWindow(w);
    }
}

BOOL CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A dialog laid out for the handheld, off the middle of its screen (near the
// top, a little right), over nothing.
HWND OffCentreDialog() {
    static const DialogTemplate tmpl{
        {}, WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 20, 8, 100, 60, u"", {}, nullptr, 0, u"", 0, 0, 0, 0, false, nullptr,
        0};
    return CreateDialogIndirectParamW(nullptr, &tmpl, nullptr, QuietDialog, 0);
}

// The same, never shown: nothing of it is drawn.
HWND HiddenDialog() {
    static const DialogTemplate tmpl{
        {}, WS_POPUP | WS_BORDER, 0, 20, 8, 100, 60, u"", {}, nullptr, 0, u"", 0, 0, 0, 0, false, nullptr, 0};
    return CreateDialogIndirectParamW(nullptr, &tmpl, nullptr, QuietDialog, 0);
}

// Twice the distance of the dialog's middle from the work area's, across
// and down.
POINT OffMiddle(HWND dialog) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const RECT r = RectOf(dialog);
    return POINT{(r.left + r.right) - (work.left + work.right), (r.top + r.bottom) - (work.top + work.bottom)};
}

// On a screen larger than the handheld's (or smaller across or down), a
// dialog keeps its size and is centred, whether it was opened there or the
// screen changed under it; back on the handheld's screen it is where it was
// laid out.
TEST_F(ScreenSize, DialogsAreCentredOnAnyOtherScreen) {
    HWND dialog = OffCentreDialog();
    ASSERT_NE(dialog, nullptr);
    const RECT handheld = RectOf(dialog);
    ASSERT_GT(std::abs(OffMiddle(dialog).y), 20) << "laid out off the middle";
    struct Size {
        int width, height;
    } sizes[] = {{480, 800}, {1280, 720}, {800, 480}, {240, 400}, {320, 240}};
    for (const Size& size : sizes) {
        ASSERT_TRUE(user::ChangeScreenSize(size.width, size.height));
        const RECT r = RectOf(dialog);
        EXPECT_EQ(r.right - r.left, handheld.right - handheld.left) << size.width << "x" << size.height;
        EXPECT_EQ(r.bottom - r.top, handheld.bottom - handheld.top) << size.width << "x" << size.height;
        const POINT off = OffMiddle(dialog);
        // Across, a screen as wide as the handheld's keeps the dialog's place.
        if (size.width == screen::kDefaultWidth) EXPECT_EQ(r.left, handheld.left);
        else EXPECT_LE(std::abs(off.x), 1) << size.width << "x" << size.height;
        EXPECT_LE(std::abs(off.y), 1) << size.width << "x" << size.height;
        // One opened on this screen stands where the one that moved here does.
        HWND opened = OffCentreDialog();
        EXPECT_EQ(Text(RectOf(opened)), Text(r)) << size.width << "x" << size.height;
        DestroyWindow(opened);
    }
    ASSERT_TRUE(user::ChangeScreenSize(screen::kDefaultWidth, screen::kDefaultHeight));
    EXPECT_EQ(Text(RectOf(dialog)), Text(handheld));
    DestroyWindow(dialog);
    // One opened on a larger screen goes to its own place on the handheld's.
    ASSERT_TRUE(user::ChangeScreenSize(1280, 720));
    HWND opened = OffCentreDialog();
    ASSERT_TRUE(user::ChangeScreenSize(screen::kDefaultWidth, screen::kDefaultHeight));
    EXPECT_EQ(Text(RectOf(opened)), Text(handheld));
    DestroyWindow(opened);
}

// Dialogs open on one thread while the screen changes on another: each
// dialog's place on the handheld's screen, kept as it opens, is read and
// forgotten by the change (scripts/tsan watches the two). The dialogs are
// never shown: the drawing into the screen is not what this test is about.
TEST_F(ScreenSize, DialogsOpenOnOneThreadWhileTheScreenChanges) {
    std::atomic<bool> done{false};
    std::atomic<int> opened{0};
    std::thread opener([&] {
        MSG m;
        auto pump = [&] {
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        };
        while (!done) {
            HWND dialog = HiddenDialog();
            if (dialog) ++opened;
            pump();
            if (dialog) DestroyWindow(dialog);
            pump();
        }
    });
    const POINT sizes[] = {{480, 800}, {1280, 720}, {screen::kDefaultWidth, screen::kDefaultHeight}};
    bool changed = true;
    for (int round = 0; changed && (round < 60 || opened < 60); ++round)
        changed = user::ChangeScreenSize(sizes[round % 3].x, sizes[round % 3].y);
    done = true;
    opener.join();
    EXPECT_TRUE(changed);
    EXPECT_GE(opened, 60);
}

}  // namespace
