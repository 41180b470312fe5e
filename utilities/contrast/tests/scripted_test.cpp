// Contrast driven as a person would, through --script runs of the program:
// the slider dragged in the horizontal dialog, then in the vertical one. The
// screenshots land in the test's device folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/kernel/iocontrol.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"
#include "utilities/contrast/contrast_setting.h"

namespace {

namespace fs = std::filesystem;

int RunContrast(const device::ScopedTempDevice& dev, const std::string& name) {
    registry::CloseForTesting();
    const fs::path scripts = fs::path(SUITE_SOURCE_DIR) / "utilities/contrast/scripts";
    return device::RunProgram({.program = "Contrast", .device = dev.dir(), .scriptFile = scripts / (name + ".txt")})
        .status;
}

std::optional<DWORD> Stored() {
    return registry::ReadDword(HKEY_CURRENT_USER, contrast::kControlPanelKey, contrast::kContrastValue);
}

// The Russian dialogs: the same drag stores the same position.
TEST(ContrastScripted, TheRussianDialogStoresThePositionToo) {
    device::ScopedTempDevice dev;
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1049), ERROR_SUCCESS);
    ASSERT_EQ(RunContrast(dev, "horizontal"), 0);
    EXPECT_EQ(Stored(), 0u);
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, contrast::kControlPanelKey, u"IsRotate", 1), ERROR_SUCCESS);
    ASSERT_EQ(RunContrast(dev, "rotated"), 0);
    device::KeepScreenshots(dev.dir(), "utilities/contrast/screens/1049");
    registry::CloseForTesting();
}

TEST(ContrastScripted, DraggingTheSliderStoresThePositionAndSetsThePanelInBothOrientations) {
    device::ScopedTempDevice dev;

    // Portrait: opened at 31, dragged to the right end, then to the left end.
    ASSERT_EQ(RunContrast(dev, "horizontal"), 0);
    for (const char* shot : {"horizontal.png", "horizontal-right.png", "horizontal-left.png", "horizontal-panel.png"})
        EXPECT_TRUE(fs::exists(dev.dir() / shot)) << shot;
    EXPECT_EQ(Stored(), 0u);
    EXPECT_EQ(panel::Contrast(), 31);

    // Landscape: the vertical dialog, opened at 31 again, dragged to the top, then to the bottom.
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, contrast::kControlPanelKey, u"IsRotate", 1), ERROR_SUCCESS);
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, contrast::kControlPanelKey, contrast::kContrastValue,
                                   contrast::kDefaultPosition),
              ERROR_SUCCESS);
    ASSERT_EQ(RunContrast(dev, "rotated"), 0);
    for (const char* shot : {"rotated.png", "rotated-top.png", "rotated-bottom.png", "rotated-panel.png"})
        EXPECT_TRUE(fs::exists(dev.dir() / shot)) << shot;
    EXPECT_EQ(Stored(), 63u);
    EXPECT_EQ(panel::Contrast(), 63);
    registry::CloseForTesting();
}

}  // namespace
