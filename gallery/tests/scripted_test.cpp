// Ovira driven as a person would, through a --script run of the program on
// pictures the test makes in nested folders and on a storage card. The
// stroke drawn on the first picture is in its sidecar and back when it is
// shown again; every picture left has its sidecar. The screenshots are also
// copied to <build>/gallery-screens to be looked at and compared with
// gallery/screens.
#include <gtest/gtest.h>

#include <filesystem>

#include "gallery/tests/gallery_fixture.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing_child.h"

namespace gallery_test {
namespace {

namespace fs = std::filesystem;

TEST(OviraScripted, BrowsesZoomsTurnsDrawsAndFindsTheStrokeAgain) {
    device::ScopedTempDevice dev;
    registry::CloseForTesting();
    PutFile(u"\\My Documents\\Trip\\Day1\\Beach.jpg", JpegOf(640, 480));
    PutFile(u"\\My Documents\\Trip\\Day2\\hill.png", PngOf(300, 400));
    ASSERT_TRUE(device::AddCard(u"Storage Card"));
    PutFile(u"\\Storage Card\\DCIM\\card.bmp", BmpOf(200, 150));

    const fs::path script =
        device::ScriptWithScreenshotsIn(fs::path(SUITE_SOURCE_DIR) / "gallery/scripts/tour.txt", dev.dir());
    const device::ChildResult run = device::RunChild(
        {device::SuiteBinDir() + "/Ovira", "--device", dev.dir().string(), "--headless", "--script", script.string()},
        "", std::chrono::seconds(120));
    ASSERT_EQ(run.status, 0) << run.out;

    const Bytes beach = FileBytes(u"\\My Documents\\trip\\day1\\beach.ovx");
    EXPECT_GT(beach.size(), 14u + 15u + 16u);  // the class record and a stroke's rectangle at least
    EXPECT_EQ(FileBytes(u"\\My Documents\\trip\\day2\\hill.ovx").size(), 14u);
    EXPECT_EQ(FileBytes(u"\\Storage Card\\dcim\\card.ovx").size(), 14u);
    EXPECT_EQ(registry::ReadString(HKEY_CURRENT_USER, SettingsKey(u"FILE"), u"LASTFILE"),
              u"\\my documents\\trip\\day1\\beach.jpg");
    registry::CloseForTesting();

    const fs::path keep = fs::path(device::SuiteBinDir()).parent_path() / "gallery-screens";
    fs::create_directories(keep);
    for (const char* shot : {"start.png", "first.png", "zoomed.png", "fitted.png", "fullscreen.png",
                             "left-fullscreen.png", "menu.png", "bottom-toolbar.png", "rotated.png", "drawn.png",
                             "next.png", "card.png", "back.png", "panel-up.png", "panel-down.png"}) {
        ASSERT_TRUE(fs::exists(dev.dir() / shot)) << shot;
        fs::copy_file(dev.dir() / shot, keep / shot, fs::copy_options::overwrite_existing);
    }
}

}  // namespace
}  // namespace gallery_test
