// Ovira driven as a person would, through a --script run of the program on
// pictures the test makes in nested folders and on a storage card. The
// stroke drawn on the first picture is in its sidecar and back when it is
// shown again; every picture left has its sidecar. The screenshots are also
// copied to <build>/gallery-screens to be looked at and compared with
// gallery/screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <stdlib.h>

#include "gallery/tests/gallery_fixture.h"
#include "platform/classlib/archive.h"
#include "platform/classlib/memfile.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing_program.h"

namespace gallery_test {
namespace {

namespace fs = std::filesystem;

// Copies the run's screenshots to <build>/gallery-screens, failing for any missing.
void KeepScreens(const fs::path& dir, std::initializer_list<const char*> shots,
                 const fs::path& folder = "gallery-screens") {
    for (const char* shot : shots) ASSERT_TRUE(fs::exists(dir / shot)) << shot;
    device::KeepScreenshots(dir, folder, {shots.begin(), shots.end()});
}

// A folder for a run's screenshots outside the device, where the next run
// would find them among the pictures.
class ShotsFolder {
public:
    ShotsFolder() {
        std::string tmpl = (fs::temp_directory_path() / "ovira-shots-XXXXXX").string();
        dir_ = ::mkdtemp(tmpl.data()) ? fs::path(tmpl) : fs::temp_directory_path() / "ovira-shots";
    }
    ~ShotsFolder() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

// The number of strokes a sidecar holds (-1: it does not read).
int StrokesIn(std::u16string_view sidecar) {
    CMemFile file(FileBytes(sidecar));
    CArchive ar(&file, CArchive::load);
    COviraDoc doc;
    try {
        doc.SerializeAnnotations(ar);
    } catch (const CException&) {
        return -1;
    }
    return int(doc.m_strokes.GetCount());
}

// A run of a script of gallery/scripts whose screenshots land in `shots`.
// The interface is Russian unless `language` says otherwise, whatever
// language a fresh device has.
device::ChildResult RunOvira(const fs::path& root, const char* script, const fs::path& shots, DWORD language = 1049) {
    registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", language);
    registry::CloseForTesting();
    return device::RunProgram({.program = "Ovira",
                               .device = root,
                               .scriptFile = fs::path(SUITE_SOURCE_DIR) / "gallery/scripts" / script,
                               .shots = shots});
}

// Strokes drawn and a note typed, then a close: started again, Ovira shows
// the picture with its strokes pixel for pixel, and the note as typed.
TEST(OviraScripted, WhatIsDrawnAndTypedSurvivesACloseAndARestart) {
    device::ScopedTempDevice dev;
    registry::CloseForTesting();
    PutFile(u"\\My Documents\\rose.jpg", JpegOf(320, 240));
    ShotsFolder shots;
    device::ChildResult run = RunOvira(dev.dir(), "annotate.txt", shots.dir());
    ASSERT_EQ(run.status, 0) << run.out;
    run = RunOvira(dev.dir(), "reopen.txt", shots.dir());
    ASSERT_EQ(run.status, 0) << run.out;
    // One encoder wrote both: the same pixels are the same bytes.
    const Bytes annotated = HostFileBytes(shots.dir() / "annotated.png");
    const Bytes reopened = HostFileBytes(shots.dir() / "reopened.png");
    ASSERT_FALSE(annotated.empty());
    EXPECT_TRUE(annotated == reopened);
    const Bytes sidecar = FileBytes(u"\\My Documents\\rose.ovx");
    const std::u16string note = u"Закат над морем";
    const Bytes noteBytes(reinterpret_cast<const uint8_t*>(note.data()),
                          reinterpret_cast<const uint8_t*>(note.data() + note.size()));
    EXPECT_NE(std::search(sidecar.begin(), sidecar.end(), noteBytes.begin(), noteBytes.end()), sidecar.end());
    registry::CloseForTesting();
    KeepScreens(shots.dir(), {"drawing.png", "note-typing.png", "annotated.png", "reopened.png", "note-kept.png"});
}

// A stroke on the second picture, then a pushed show stopped on the first:
// the stroke stays in the second picture's sidecar (nothing of it lands in
// the first's); the About box keeps F6 from the picture behind it; four
// quarter turns give the picture back pixel for pixel.
TEST(OviraScripted, AfterAPushedShowTheAboutBoxAndFourTurnsThePictureIsItsOwn) {
    device::ScopedTempDevice dev;
    registry::CloseForTesting();
    PutFile(u"\\My Documents\\Trip\\harbour.jpg", JpegOf(200, 120));
    PutFile(u"\\My Documents\\Trip\\lighthouse.png", PngOf(150, 220));
    ShotsFolder shots;
    const device::ChildResult run = RunOvira(dev.dir(), "name-show-about-turns.txt", shots.dir());
    ASSERT_EQ(run.status, 0) << run.out;
    // One stroke each: the second picture's drawn before the show, the
    // first's after it.
    EXPECT_EQ(StrokesIn(u"\\My Documents\\trip\\harbour.ovx"), 1);
    EXPECT_EQ(StrokesIn(u"\\My Documents\\trip\\lighthouse.ovx"), 1);
    EXPECT_TRUE(HostFileBytes(shots.dir() / "about-closed.png") == HostFileBytes(shots.dir() / "about-f6.png"));
    EXPECT_TRUE(HostFileBytes(shots.dir() / "before-turns.png") == HostFileBytes(shots.dir() / "four-turns.png"));
    registry::CloseForTesting();
    KeepScreens(shots.dir(), {"named.png", "drawn-before-show.png", "after-show.png", "drawn-after-show.png",
                              "about.png", "about-closed.png", "about-f6.png", "before-turns.png", "one-turn.png",
                              "four-turns.png", "full-screen.png"});
}

TEST(OviraScripted, BrowsesZoomsTurnsDrawsAndFindsTheStrokeAgain) {
    device::ScopedTempDevice dev;
    registry::CloseForTesting();
    PutFile(u"\\My Documents\\Trip\\Day1\\Beach.jpg", JpegOf(640, 480));
    PutFile(u"\\My Documents\\Trip\\Day2\\hill.png", PngOf(300, 400));
    ASSERT_TRUE(device::AddCard(u"Storage Card"));
    PutFile(u"\\Storage Card\\DCIM\\card.bmp", BmpOf(200, 150));

    const device::ChildResult run = RunOvira(dev.dir(), "tour.txt", dev.dir());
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

// Two Ovira on one device draw on the same picture; the second closes
// first, then the first: each stroke is in the sidecar, and a third run
// shows both.
TEST(OviraScripted, TwoOnOneDeviceBothKeepTheStrokesTheyDrew) {
    device::ScopedTempDevice dev;
    registry::CloseForTesting();
    PutFile(u"\\My Documents\\rose.jpg", JpegOf(320, 240));
    ShotsFolder shots;
    device::Child first =
        device::StartProgram({.program = "Ovira",
                              .device = dev.dir(),
                              .scriptFile = fs::path(SUITE_SOURCE_DIR) / "gallery/scripts/draw-and-stay.txt",
                              .shots = shots.dir()});
    ASSERT_TRUE(first.WaitForLine("staying"));
    device::ChildResult run = RunOvira(dev.dir(), "draw-and-quit.txt", shots.dir());
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(StrokesIn(u"\\My Documents\\rose.ovx"), 1);
    // The first's frame, the one Ovira left (the class library names its class).
    const HWND frame = FindWindowW(u"WCE_VIEWER", nullptr);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(PostMessageW(frame, WM_CLOSE, 0, 0));
    EXPECT_EQ(first.Finish(std::chrono::seconds(60)).status, 0);
    EXPECT_EQ(StrokesIn(u"\\My Documents\\rose.ovx"), 2);
    run = RunOvira(dev.dir(), "both-strokes.txt", shots.dir());
    ASSERT_EQ(run.status, 0) << run.out;
    registry::CloseForTesting();
    KeepScreens(shots.dir(), {"first-drew.png", "second-drew.png", "both-strokes.png"});
}

// In either interface language: the same taps give the same settings.
TEST(OviraScripted, ThumbnailsOptionsPenNoteAndASlideShowStoppedByATap) {
    for (const DWORD language : {1049u, 1033u}) {
        device::ScopedTempDevice dev;
        registry::CloseForTesting();
        for (int i = 0; i < 12; ++i) {
            std::u16string path = i < 6 ? u"\\My Documents\\Pics\\pic" : u"\\My Documents\\Pics\\More\\pic";
            path += char16_t(u'a' + i);
            PutFile(path + u".png", i % 2 ? PngOf(90 + 4 * i, 60) : JpegOf(60, 90 + 4 * i));
        }
        const device::ChildResult run = RunOvira(dev.dir(), "show-and-dialogs.txt", dev.dir(), language);
        ASSERT_EQ(run.status, 0) << language << "\n" << run.out;
        EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, SettingsKey(u"VIEW"), u"SLIDEDELAY"), 2000u);
        EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, SettingsKey(u"VIEW"), u"SLIDEEFFECT"), 3u);
        EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, SettingsKey(u"PEN"), u"COLOR"), 4u);
        EXPECT_EQ(registry::ReadDword(HKEY_CURRENT_USER, SettingsKey(u"PEN"), u"THICK"), 3u);
        registry::CloseForTesting();
        KeepScreens(dev.dir(),
                    {"thumbnails.png", "thumbnails-nine.png", "thumbnails-page2.png", "picked.png", "options.png",
                     "options-delay.png", "options-refused.png", "options-effect-list.png", "options-effect.png",
                     "options-done.png", "pen-tools.png", "pen-tools-chosen.png", "note.png", "note-typed.png",
                     "transition.png", "stopped.png"},
                    language == 1049 ? "gallery-screens" : "gallery-screens/english-interface");
    }
}

}  // namespace
}  // namespace gallery_test
