// Ovira's desktop window on an X server of its own: its title names the
// picture on screen after the program's name, as a taskbar shows it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "gallery/tests/gallery_fixture.h"
#include "platform/display/tests/xvfb.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"
#include "platform/user/user.h"

namespace gallery_test {
namespace {

// The names of the X server's windows, as xwininfo lists them.
std::string WindowTree(const std::string& display) {
    return device::Child({"/usr/bin/xwininfo", "-root", "-tree", "-display", display}, "", device::ChildStderr::Discard)
        .Finish()
        .out;
}

TEST(OviraTitle, TheDesktopWindowNamesThePictureShown) {
    int number = 0;
    std::unique_ptr<device::Child> xvfb = display::testing::StartXvfb(&number);
    if (!xvfb) GTEST_SKIP() << "Xvfb is not available";
    const std::string display = ":" + std::to_string(number);
    device::ScopedTempDevice dev;
    PutFile(u"\\My Documents\\rose.jpg", JpegOf(320, 240));
    registry::CloseForTesting();
    device::Child ovira = device::StartProgram({.program = "Ovira",
                                                .device = dev.dir(),
                                                .headless = false,
                                                .args = {"\\My Documents\\rose.jpg"},
                                                // The desktop libraries SDL loads keep memory for the
                                                // life of the process, which a sanitizer build's leak
                                                // checker would blame on the program at its exit.
                                                .env = {{"DISPLAY", display},
                                                        {"SDL_VIDEODRIVER", "x11"},
                                                        {"ASAN_OPTIONS", "detect_leaks=0"}}});
    // The window takes its title once the program looks at its document:
    // ask the X server until it has it, a minute at most.
    std::string tree;
    for (int i = 0; i < 300 && tree.find("\"rose.jpg - Ovira\"") == std::string::npos; ++i) {
        if (i) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        tree = WindowTree(display);
    }
    EXPECT_NE(tree.find("\"rose.jpg - Ovira\""), std::string::npos) << tree;
    const HWND frame = FindWindowW(u"WCE_VIEWER", nullptr);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(PostMessageW(frame, WM_CLOSE, 0, 0));
    EXPECT_EQ(ovira.Finish().status, 0);
    registry::CloseForTesting();
}

}  // namespace
}  // namespace gallery_test
