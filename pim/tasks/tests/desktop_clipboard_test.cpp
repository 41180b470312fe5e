// Agendo in an SDL2 window on an X server of the test's own: a subject typed
// into the quick-entry bar, selected and copied with the keys, reaches the
// desktop's clipboard, where another desktop program (xclip) reads it.
#include <gtest/gtest.h>

#include "pim/tasks/program/main_frame.h"
#include "pim/tasks/program/task_app.h"
#include "pim/tasks/res/ids.h"
#include "platform/classlib/resource_handle.h"
#include "platform/display/backend.h"
#include "platform/display/harness.h"
#include "platform/display/script.h"
#include "platform/display/tests/xvfb.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"

namespace {

// Exit codes: 10 no SDL back end, 11 no program, 12 the desktop did not
// answer, 13 the copy did not reach it, 14 keys not taken.
int QuickEntryCopyReachesTheDesktop() {
    device::ScopedTempDevice dev;
    display::TestHarness t;
    std::string error;
    auto backend = display::OpenSdlBackend(2, &error);
    if (!backend) return 10;
    int result = 0;
    {
        agendo::CTaskApp app;
        AfxSetResourceHandle(agendoResourceModule());
        app.m_hInstance = agendoResourceModule();
        if (!app.InitInstance() || !agendo::GetMainFrame()) return 11;
        t.PumpUntilIdle();
        t.Command(ID_QUICKBAR_BUTTON);
        t.PumpUntilIdle();
        agendo::CQuickBar& bar = agendo::GetMainFrame()->m_quickBar;
        bar.Edit().SetFocus();
        t.PumpUntilIdle();
        t.Type(u"Купить молоко и хлеб");
        if (!display::PressKey("ctrl+a") || !display::PressKey("ctrl+c")) return 14;
        bool close = false;
        auto serve = [&] {
            backend->Poll(&close, false);
            t.PumpUntilIdle();
        };
        // The window looks at the device's clipboard every 32 turns of its loop.
        for (int i = 0; i < 64; ++i) serve();
        const std::optional<std::string> desk = display::testing::DesktopClipboard(serve);
        if (!desk) result = 12;
        else if (*desk != "Купить молоко и хлеб") result = 13;
        agendo::GetMainFrame()->DestroyWindow();
        t.PumpUntilIdle();
    }
    registry::CloseForTesting();
    return result;
}

TEST(AgendoDesktopClipboard, ACopyInTheQuickEntryBarReachesTheDesktop) {
    if (!display::testing::HasXclip()) GTEST_SKIP() << "xclip is not available";
    const int result = display::testing::RunUnderXvfb(QuickEntryCopyReachesTheDesktop);
    if (result == display::testing::kNoXvfb) GTEST_SKIP() << "Xvfb is not available";
    EXPECT_EQ(result, 0) << "10 no SDL back end, 11 no program, 12 the desktop did not answer, 13 the copy did not "
                            "reach it, 14 keys not taken";
}

}  // namespace
