// Ovira's desktop window on an X server of its own: its title names the
// picture on screen after the program's name, as a taskbar shows it.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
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

// Whether the process has ended (a zombie not yet collected counts).
bool Ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z';
}

TEST(OviraTitle, TheDesktopWindowNamesThePictureShown) {
    int number = 0;
    std::unique_ptr<device::Child> xvfb = display::testing::StartXvfb(&number);
    if (!xvfb) GTEST_SKIP() << "Xvfb is not available";
    const std::string display = ":" + std::to_string(number);
    device::ScopedTempDevice dev;
    PutFile(u"\\My Documents\\rose.jpg", JpegOf(320, 240));
    registry::CloseForTesting();
    // Now and then, on a loaded machine, the program's first connection to a
    // server that already answers others is refused and it ends at once:
    // only then is it started again.
    std::string tree;
    bool ended = true;
    for (int attempt = 0; attempt < 3 && ended; ++attempt) {
        device::Child ovira = device::StartProgram(
            {.program = "Ovira",
             .device = dev.dir(),
             .headless = false,
             .args = {"\\My Documents\\rose.jpg"},
             // The desktop libraries SDL loads keep memory for the
             // life of the process, which a sanitizer build's leak
             // checker would blame on the program at its exit.
             .env = {{"DISPLAY", display}, {"SDL_VIDEODRIVER", "x11"}, {"ASAN_OPTIONS", "detect_leaks=0"}}});
        // The window takes its title once the program looks at its document:
        // ask the X server until it has it, a minute at most.
        ended = false;
        for (int i = 0; i < 300 && !ended && tree.find("\"rose.jpg - Ovira\"") == std::string::npos; ++i) {
            if (i) std::this_thread::sleep_for(std::chrono::milliseconds(200));
            tree = WindowTree(display);
            ended = Ended(ovira.pid()) && tree.find("\"rose.jpg - Ovira\"") == std::string::npos;
        }
        if (ended) continue;
        EXPECT_NE(tree.find("\"rose.jpg - Ovira\""), std::string::npos) << tree;
        const HWND frame = FindWindowW(u"WCE_VIEWER", nullptr);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(PostMessageW(frame, WM_CLOSE, 0, 0));
        EXPECT_EQ(ovira.Finish().status, 0);
    }
    EXPECT_FALSE(ended) << "Ovira ended three times without a window";
    registry::CloseForTesting();
}

}  // namespace
}  // namespace gallery_test
