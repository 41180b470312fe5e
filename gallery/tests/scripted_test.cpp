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

// Copies the run's screenshots to <build>/gallery-screens, failing for any missing.
void KeepScreens(const fs::path& dir, std::initializer_list<const char*> shots) {
    const fs::path keep = fs::path(device::SuiteBinDir()).parent_path() / "gallery-screens";
    fs::create_directories(keep);
    for (const char* shot : shots) {
        ASSERT_TRUE(fs::exists(dir / shot)) << shot;
        fs::copy_file(dir / shot, keep / shot, fs::copy_options::overwrite_existing);
    }
}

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

    KeepScreens(dev.dir(), {"start.png", "first.png", "zoomed.png", "fitted.png", "fullscreen.png",
                            "left-fullscreen.png", "menu.png", "bottom-toolbar.png", "rotated.png", "drawn.png",
                            "next.png", "card.png", "back.png", "panel-up.png", "panel-down.png"});
}

TEST(OviraScripted, ThumbnailsOptionsPenNoteAndASlideShowStoppedByATap) {
    device::ScopedTempDevice dev;
    registry::CloseForTesting();
    for (int i = 0; i < 12; ++i) {
        std::u16string path = i < 6 ? u"\\My Documents\\Pics\\pic" : u"\\My Documents\\Pics\\More\\pic";
        path += char16_t(u'a' + i);
        PutFile(path + u".png", i % 2 ? PngOf(90 + 4 * i, 60) : JpegOf(60, 90 + 4 * i));
    }
    const fs::path script =
        device::ScriptWithScreenshotsIn(fs::path(SUITE_SOURCE_DIR) / "gallery/scripts/show-and-dialogs.txt", dev.dir());
    const device::ChildResult run = device::RunChild(
        {device::SuiteBinDir() + "/Ovira", "--device", dev.dir().string(), "--headless", "--script", script.string()},
        "", std::chrono::seconds(120));
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, SettingsKey(u"VIEW"), u"SLIDEDELAY"), 2000u);
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, SettingsKey(u"VIEW"), u"SLIDEEFFECT"), 3u);
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, SettingsKey(u"PEN"), u"COLOR"), 4u);
    EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, SettingsKey(u"PEN"), u"THICK"), 3u);
    registry::CloseForTesting();
    KeepScreens(dev.dir(), {"thumbnails.png", "thumbnails-nine.png", "thumbnails-page2.png", "picked.png",
                            "options.png", "options-delay.png", "options-refused.png", "options-effect-list.png",
                            "options-effect.png", "options-done.png", "pen-tools.png", "pen-tools-chosen.png",
                            "note.png", "note-typed.png", "transition.png", "stopped.png"});
}

}  // namespace
}  // namespace gallery_test
