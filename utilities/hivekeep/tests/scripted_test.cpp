// hivekeep driven as a person would, through --script runs of the program:
// save, change a value, restore, soft-reset the device, and the value is
// back. The screenshots land in the test's device folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"

namespace {

namespace fs = std::filesystem;

int RunHivekeep(const device::ScopedTempDevice& dev, const std::string& name) {
    registry::CloseForTesting();
    const fs::path scripts = fs::path(SUITE_SOURCE_DIR) / "utilities/hivekeep/scripts";
    return device::RunProgram({.program = "hivekeep", .device = dev.dir(), .scriptFile = scripts / (name + ".txt")})
        .status;
}

// In English and in Russian the same taps save the registry.
TEST(HivekeepScripted, SavesInEitherLanguage) {
    for (const DWORD language : {1033u, 1049u}) {
        device::ScopedTempDevice dev;
        ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", language), ERROR_SUCCESS);
        ASSERT_EQ(RunHivekeep(dev, "save"), 0) << language;
        EXPECT_TRUE(fs::exists(dev.dir() / "Flash Disk" / "venreg.reg")) << language;
        device::KeepScreenshots(dev.dir(), fs::path("utilities/hivekeep/screens") / std::to_string(language));
        registry::CloseForTesting();
    }
}

TEST(HivekeepScripted, SaveChangeRestoreAndResetBringTheValueBack) {
    device::ScopedTempDevice dev;
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"ControlPanel", u"Contrast", 10), ERROR_SUCCESS);
    ASSERT_EQ(RunHivekeep(dev, "save"), 0);
    EXPECT_TRUE(fs::exists(dev.dir() / "Flash Disk" / "venreg.reg"));
    EXPECT_TRUE(fs::exists(dev.dir() / "saved.png"));

    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"ControlPanel", u"Contrast", 55), ERROR_SUCCESS);
    ASSERT_EQ(RunHivekeep(dev, "restore"), 0);
    EXPECT_TRUE(fs::exists(dev.dir() / "restored.png"));
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, u"ControlPanel", u"Contrast"), 55u);  // not before the reset

    registry::CloseForTesting();
    const device::ChildResult reset =
        device::RunProgram({.program = "device-reset", .device = dev.dir(), .headless = false});
    EXPECT_EQ(reset.status, 0);
    EXPECT_NE(reset.out.find("registry restored"), std::string::npos) << reset.out;
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, u"ControlPanel", u"Contrast"), 10u);
    registry::CloseForTesting();
}

}  // namespace
