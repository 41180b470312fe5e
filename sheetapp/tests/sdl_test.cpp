#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/display/backend.h"
#include "platform/display/harness.h"
#include "platform/display/tests/xvfb.h"
#include "platform/kernel/testing.h"
#include "sheetapp/window/app.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/window/layout.h"
#include "sheetapp/program/startup.h"

namespace {

constexpr int kScale = 2;

// Lumo in an SDL2 window: a click on a cell selects it as a tap does.
int ClickSelectsACell() {
    device::ScopedTempDevice device;
    display::TestHarness harness;
    std::string error;
    auto backend = display::OpenSdlBackend(kScale, &error);
    if (!backend) return 10;
    SDL_Window* window = SDL_GetWindowFromID(1);
    if (!window) return 11;
    int result = 0;
    {
        App app;
        StartProgram(app);
        struct Stop {
            App& app;
            ~Stop() { StopProgram(app); }
        } stop{app};
        if (!InitInstance(app, lumoResourceModule(), nullptr, SW_SHOW)) return 12;
        bool close = false;
        backend->Poll(&close, false);
        harness.PumpUntilIdle();
        const int x = ColumnLeftX(app, 2, false) + 10, y = RowTopY(app, 2, false) + 8;
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = SDL_GetWindowID(window);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.x = x * kScale;
        e.button.y = y * kScale;
        SDL_PushEvent(&e);
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        SDL_PushEvent(&e);
        const Worksheet& sheet = *ActiveSheetOf(app);
        for (int i = 0; i < 50 && sheet.selection.active.col != 2; ++i) {
            backend->Poll(&close, false);
            harness.PumpUntilIdle();
        }
        if (sheet.selection.active.col != 2 || sheet.selection.active.row != 2) result = 13;
        DestroyWindow(app.hwndMain);
        harness.PumpUntilIdle();
    }
    return result;
}

TEST(LumoSdl, AClickInTheWindowIsATapOnTheGrid) {
    const int result = display::testing::RunUnderXvfb(ClickSelectsACell);
    if (result == display::testing::kNoXvfb) GTEST_SKIP() << "Xvfb is not available";
    EXPECT_EQ(result, 0) << "10 no SDL back end, 11 no window, 12 no main window, 13 the tap selected nothing";
}

}  // namespace
