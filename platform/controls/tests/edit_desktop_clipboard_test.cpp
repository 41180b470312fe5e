// An edit control's Copy reaches the desktop's clipboard, where another
// desktop program (xclip) reads it: in an SDL2 window on an X server of the
// test's own, the person selects the text and copies it with the keys.
#include <gtest/gtest.h>

#include "platform/controls/standard.h"
#include "platform/controls/tests/parent_probe.h"
#include "platform/display/backend.h"
#include "platform/display/harness.h"
#include "platform/display/script.h"
#include "platform/display/tests/xvfb.h"
#include "platform/kernel/testing.h"

namespace {

LRESULT CALLBACK ParentProc(HWND h, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcW(h, msg, w, l); }

// Exit codes: 10 no SDL back end, 12 the desktop did not
// answer, 13 a copy that did not reach it, 14 a cut that did not, 15 keys
// not taken.
int EditCopyReachesTheDesktop() {
    device::ScopedTempDevice dev;
    display::TestHarness t;
    std::string error;
    auto backend = display::OpenSdlBackend(2, &error);
    if (!backend) return 10;
    HWND parent = controls::testing::TopLevelWindow(u"EditDesktopParent", ParentProc);
    HWND edit = CreateWindowExW(0, u"EDIT", u"Позвонить Ann: 555-1234", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 200,
                                20, parent, nullptr, nullptr, nullptr);
    SetFocus(edit);
    bool close = false;
    auto serve = [&] {
        backend->Poll(&close, false);
        t.PumpUntilIdle();
    };
    // The window looks at the device's clipboard every 32 turns of its loop.
    auto settle = [&] {
        for (int i = 0; i < 64; ++i) serve();
    };
    serve();
    if (!display::PressKey("ctrl+a") || !display::PressKey("ctrl+c")) return 15;
    settle();
    std::optional<std::string> desk = display::testing::DesktopClipboard(serve);
    if (!desk) return 12;
    if (*desk != "Позвонить Ann: 555-1234") return 13;
    // A cut of part of it goes there too.
    SendMessageW(edit, EM_SETSEL, 15, 23);
    if (!display::PressKey("ctrl+x")) return 15;
    settle();
    desk = display::testing::DesktopClipboard(serve);
    if (!desk) return 12;
    if (*desk != "555-1234") return 14;
    DestroyWindow(parent);
    return 0;
}

TEST(EditDesktopClipboard, CopyAndCutReachTheDesktop) {
    if (!display::testing::HasXclip()) GTEST_SKIP() << "xclip is not available";
    const int result = display::testing::RunUnderXvfb(EditCopyReachesTheDesktop);
    if (result == display::testing::kNoXvfb) GTEST_SKIP() << "Xvfb is not available";
    EXPECT_EQ(result, 0) << "10 no SDL back end, 12 the desktop did not answer, 13 the copy did not reach it, "
                            "14 the cut did not, 15 keys not taken";
}

}  // namespace
