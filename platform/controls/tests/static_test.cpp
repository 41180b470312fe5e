#include <gtest/gtest.h>

#include <vector>

#include "platform/controls/tests/parent_probe.h"
#include "platform/display/harness.h"
#include "platform/kernel/testing.h"

namespace {

std::vector<UINT> g_heard;  // what the parent heard: WM_LBUTTONDOWN, or a static's notification code

LRESULT CALLBACK_TapParent(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_LBUTTONDOWN) g_heard.push_back(WM_LBUTTONDOWN);
    if (msg == WM_COMMAND && l) g_heard.push_back(HIWORD(w));
    return DefWindowProcW(h, msg, w, l);
}

// A label lets the pen through to the window beneath it; only a static that
// asks for taps (SS_NOTIFY) takes them, and tells its parent.
TEST(StaticTest, OnlyANotifyingStaticTakesThePen) {
    device::ScopedTempDevice device;  // a device of its own: the input panel's state is kept in it
    display::TestHarness t;
    HWND parent = controls::testing::TopLevelWindow(u"TapParent", CALLBACK_TapParent);
    struct Case {
        DWORD style;
        std::vector<UINT> heard;
    } cases[] = {
        {SS_LEFT, {WM_LBUTTONDOWN}},
        {SS_CENTER | SS_NOPREFIX, {WM_LBUTTONDOWN}},
        {SS_LEFT | SS_NOTIFY, {STN_CLICKED}},
    };
    for (const Case& c : cases) {
        HWND label = CreateWindowExW(0, u"STATIC", u"Label", WS_CHILD | WS_VISIBLE | c.style, 10, 10, 100, 20, parent,
                                     nullptr, nullptr, nullptr);
        t.PumpUntilIdle();
        g_heard.clear();
        POINT p{20, 15};
        ClientToScreen(parent, &p);
        t.Tap(p.x, p.y);
        EXPECT_EQ(g_heard, c.heard) << std::hex << c.style;
        DestroyWindow(label);
    }
    DestroyWindow(parent);
}

}  // namespace
