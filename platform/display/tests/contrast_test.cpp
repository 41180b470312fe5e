/*
 * Checks the panel contrast in three steps: the factor each hardware value gives, how
 * ApplyContrast moves every colour channel toward or away from mid grey, and a run in an SDL
 * window on an Xvfb server. That run checks that the window shows the contrast while the device
 * screen keeps its own pixels, and that Ctrl+F12 launches device-reset.
 */
#include "platform/display/contrast.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/display/backend.h"
#include "platform/display/harness.h"
#include "platform/display/tests/xvfb.h"
#include "platform/kernel/iocontrol.h"
#include "platform/kernel/process.h"
#include "platform/kernel/testing.h"
#include "platform/user/screen.h"

namespace {

// Values above 63 give the same factor as 63, as the 200 case checks; the value is printed as a
// number when a case fails.
TEST(Contrast, FactorFollowsTheHardwareScale) {
    struct Case {
        uint8_t value;
        double factor;
    } cases[] = {{0, 1.0}, {31, 0.25}, {32, 1.03125}, {63, 2.0}, {200, 2.0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(display::ContrastFactor(c.value), c.factor) << int(c.value);
}

TEST(Contrast, ScalesEachChannelAroundMidGrey) {
    const uint32_t pixels[] = {0x000000, 0xFFFFFF, 0x808080, 0x10C040};
    std::vector<uint32_t> out;
    display::ApplyContrast(pixels, 4, 0, &out);
    EXPECT_EQ(out, std::vector<uint32_t>(std::begin(pixels), std::end(pixels)));  // normal: unchanged
    display::ApplyContrast(pixels, 4, 31, &out);
    // At 31 the factor is 0.25, so each channel c becomes about 128 + (c - 128) * 0.25: 0x00 gives
    // 0x60, 0xFF gives 0xA0 after rounding, and 0x10C040 gives 0x649070.
    EXPECT_EQ(out, (std::vector<uint32_t>{0x606060, 0xA0A0A0, 0x808080, 0x649070}));
    display::ApplyContrast(pixels, 4, 63, &out);
    // At factor 2 the results leave the byte range and are clamped: 0x10 gives 128 - 224, held at
    // 0, and 0xC0 gives 256, held at 0xFF.
    EXPECT_EQ(out, (std::vector<uint32_t>{0x000000, 0xFFFFFF, 0x808080, 0x00FF00}));
}

// In a child on its own X server (see xvfb.h): the desktop window shows the
// panel's contrast while the screen keeps its pixels, and Ctrl+F12 starts
// the soft reset.
int WindowShowsContrastAndStartsTheReset() {
    device::ScopedTempDevice dev;
    display::TestHarness t;
    std::string error;
    auto backend = display::OpenSdlBackend(1, &error);
    if (!backend) return 10;
    SDL_Window* window = SDL_GetWindowFromID(1);
    if (!window) return 11;
    BYTE palest[4] = {31, 0, 0, 0};
    // Sets the palest contrast, 31, through the kernel's control call with a four-byte input whose
    // first byte is the value.
    if (!KernelIoControl(IOCTL_PANEL_SET_CONTRAST, palest, 4, nullptr, 0, nullptr)) return 12;
    bool close = false;
    // Forty polls give the backend the chance to redraw the window with the new contrast before it
    // is read back.
    for (int i = 0; i < 40; ++i) backend->Poll(&close, false);
    // The screen is white; the window shows it pale grey.
    if (screen::Pixels()[0] != 0xFFFFFF) return 13;
    uint32_t shown = 0;
    SDL_Rect one{0, 0, 1, 1};
    if (SDL_RenderReadPixels(SDL_GetRenderer(window), &one, SDL_PIXELFORMAT_RGB888, &shown, 4) != 0) return 14;
    // White under factor 0.25 reads 0xA0A0A0, the same value ApplyContrast gives for 0xFFFFFF.
    if ((shown & 0xFFFFFF) != 0xA0A0A0) return 15;

    process::LaunchRecorder launches;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(window);
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = SDLK_F12;
    e.key.keysym.mod = KMOD_LCTRL;
    SDL_PushEvent(&e);
    // Polls at most twenty times, stopping as soon as the recorder holds a launch.
    for (int i = 0; i < 20 && launches.launches().empty(); ++i) backend->Poll(&close, false);
    const auto started = launches.launches();
    if (started.size() != 1 || started[0].binary != "device-reset") return 16;
    return 0;
}

TEST(ContrastSdl, WindowShowsTheContrastAndCtrlF12StartsTheReset) {
    // RunUnderXvfb returns the child's own result, or kNoXvfb or kChildDidNotEnd when it could not
    // get one.
    const int result = display::testing::RunUnderXvfb(WindowShowsContrastAndStartsTheReset);
    if (result == display::testing::kNoXvfb) GTEST_SKIP() << "Xvfb is not available";
    ASSERT_NE(result, display::testing::kChildDidNotEnd) << "the SDL run did not finish";
    EXPECT_EQ(result, 0) << "10 no window, 11 no SDL window, 12 contrast refused, 13 screen changed, "
                            "14 no read-back, 15 contrast not shown, 16 no reset started";
}

}  // namespace
