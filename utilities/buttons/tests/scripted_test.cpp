// Buttons driven as a person would, through a --script run of the program:
// Ovira assigned to button 2, then button 2 pressed starts it through the
// device shell. The screenshots land in the test's device folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/kernel/process.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"
#include "platform/user/user.h"
#include "utilities/buttons/button_keys.h"

namespace {

namespace fs = std::filesystem;

// In either interface language, the same taps assign the same program.
class ButtonsScripted : public ::testing::TestWithParam<DWORD> {};

TEST_P(ButtonsScripted, AssignsOviraToButtonTwo) {
    device::ScopedTempDevice dev;
    registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", GetParam());
    registry::CloseForTesting();
    const device::ChildResult run =
        device::RunProgram({.program = "Buttons",
                            .device = dev.dir(),
                            .scriptFile = fs::path(SUITE_SOURCE_DIR) / "utilities/buttons/scripts/assign-ovira.txt"});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(registry::ReadString(HKEY_LOCAL_MACHINE, buttons::KeyPath(2), u""),
              u"\\Windows\\Programs\\Applications\\Ovira.lnk");
    for (const char* shot :
         {"buttons.png", "buttons-panel.png", "row-chosen.png", "programs.png", "assigned.png", "saved.png"})
        EXPECT_TRUE(fs::exists(dev.dir() / shot)) << shot;
    device::KeepScreenshots(dev.dir(), fs::path("utilities/buttons/screens") / std::to_string(GetParam()));

    // F2 now starts Ovira: the shell follows the assigned shortcut to the
    // program (not built yet, so its recorded launch is the check).
    process::LaunchRecorder recorder;
    user::InjectButton(2);
    const std::vector<process::Launch> launches = recorder.launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].application, u"\\Windows\\Ovira.exe");
    EXPECT_EQ(launches[0].binary, "Ovira");
    registry::CloseForTesting();
}

INSTANTIATE_TEST_SUITE_P(Languages, ButtonsScripted, ::testing::Values(1049, 1033));

}  // namespace
