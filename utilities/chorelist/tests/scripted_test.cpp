// Chorelist driven as a person would, through a --script run of the program
// beside two other programs of the device: hide to the notification area and
// back. The screenshots land in the test's device folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/text.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"
#include "platform/kernel/handles.h"
#include "platform/user/remote.h"
#include "platform/user/tray.h"
#include "platform/user/user.h"

namespace {

namespace fs = std::filesystem;

// A peer program of the device (tests/peer), ready once its windows are published.
struct ScriptPeer {
    HANDLE ready;
    device::Child child;
    ScriptPeer(const device::ScopedTempDevice& dev, const std::u16string& title, const std::string& utf8Title)
        : ready(CreateEventW(nullptr, TRUE, FALSE, (u"peer-ready " + title).c_str())),
          child(device::StartProgram(
              {.program = "chorelist_test_peer", .device = dev.dir(), .headless = false, .args = {utf8Title}})) {}
    ~ScriptPeer() { CloseHandle(ready); }
    bool Ready() const { return child.started() && WaitForSingleObject(ready, 60000) == WAIT_OBJECT_0; }
};

// Runs a program of this folder with a script of scripts/, on the device with
// its interface in `language`, and checks that its screenshots were taken
// (kept under screens/<language>); the program's exit code.
int RunScripted(const device::ScopedTempDevice& dev, const std::string& program, const std::string& scriptName,
                std::initializer_list<const char*> shots, DWORD language = 1049) {
    registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", language);
    registry::CloseForTesting();
    const device::ChildResult run =
        device::RunProgram({.program = program,
                            .device = dev.dir(),
                            .scriptFile = fs::path(SUITE_SOURCE_DIR) / "utilities/chorelist/scripts" / scriptName});
    for (const char* shot : shots) EXPECT_TRUE(fs::exists(dev.dir() / shot)) << shot;
    device::KeepScreenshots(dev.dir(), fs::path("utilities/chorelist/screens") / std::to_string(language));
    return run.status;
}

TEST(ChorelistScripted, HidesToTheNotificationAreaAndComesBack) {
    device::ScopedTempDevice dev;
    registry::CloseForTesting();
    ScriptPeer notes(dev, u"Заметки", "Заметки"), sheet(dev, u"Lumo - Book1", "Lumo - Book1");
    ASSERT_TRUE(notes.Ready());
    ASSERT_TRUE(sheet.Ready());
    EXPECT_EQ(RunScripted(dev, "Chorelist", "tray.txt",
                          {"chorelist-list.png", "chorelist-selected.png", "chorelist-hidden.png", "chorelist-back.png",
                           "chorelist-panel.png"}),
              1);  // ended by Cancel
    registry::CloseForTesting();
}

TEST(ChorelistScripted, AProgramEndedFromTheListLeavesIt) {
    device::ScopedTempDevice dev;
    registry::CloseForTesting();
    ScriptPeer notes(dev, u"Заметки", "Заметки"), sheet(dev, u"Lumo - Book1", "Lumo - Book1");
    ASSERT_TRUE(notes.Ready());
    ASSERT_TRUE(sheet.Ready());
    EXPECT_EQ(RunScripted(dev, "Chorelist", "end.txt", {"end-selected.png", "end-after.png"}), 1);
    EXPECT_EQ(sheet.child.Finish(std::chrono::seconds(60)).status, 0);  // asked to close, it did
    registry::CloseForTesting();
}

// jobwatch lists itself: a program of the device like any other (headless
// runs of other programs end as soon as they are idle). The same in English.
TEST(JobwatchScripted, ListsTheDevicesPrograms) {
    for (const DWORD language : {1049u, 1033u}) {
        device::ScopedTempDevice dev;
        registry::CloseForTesting();
        EXPECT_EQ(RunScripted(dev, "jobwatch", "jobwatch.txt",
                              {"jobwatch-list.png", "jobwatch-selected.png", "jobwatch-hidden.png", "jobwatch-back.png",
                               "jobwatch-panel.png"},
                              language),
                  1)
            << language;  // ended by Cancel
        registry::CloseForTesting();
    }
}

// jobwatch runs once on a device, and Chorelist too: a second start brings
// the first one's dialog back out of the notification area to the front,
// adds no icon of its own and ends.
TEST(JobwatchScripted, ASecondStartBringsTheFirstBackAndAddsNoIcon) {
    for (const char* program : {"jobwatch", "Chorelist"}) {
        SCOPED_TRACE(program);
        device::ScopedTempDevice dev;
        registry::CloseForTesting();
        device::Child first =
            device::StartProgram({.program = program, .device = dev.dir(), .script = "tap 201 15\nstay 60000\n"});
        ASSERT_TRUE(first.WaitForLine("staying"));
        const HWND dialog = FindWindowW(u"Dialog", Utf8ToUtf16(program).c_str());
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(IsWindowVisible(dialog));  // hidden in the notification area
        ASSERT_EQ(user::tray::DeviceIcons().size(), 1u);

        const device::ChildResult second = device::RunProgram({.program = program, .device = dev.dir()});
        EXPECT_EQ(second.status, 0);
        // The first takes the tap its icon would have had; bounded, not timed.
        for (int i = 0; i < 600 && !IsWindowVisible(dialog); ++i) Sleep(100);
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_EQ(user::remote::ForegroundAnywhere(), dialog);
        EXPECT_EQ(user::tray::DeviceIcons().size(), 1u);
        EXPECT_EQ(user::remote::AllOtherTopLevel().size(), 1u);  // the second left nothing behind

        EXPECT_TRUE(PostMessageW(dialog, WM_CLOSE, 0, 0));
        EXPECT_EQ(first.Finish(std::chrono::seconds(60)).status, 0);
        registry::CloseForTesting();
    }
}

// Chorelist in English: the same taps end the same program.
TEST(ChorelistScripted, EndsAProgramInEnglishToo) {
    device::ScopedTempDevice dev;
    registry::CloseForTesting();
    ScriptPeer notes(dev, u"Заметки", "Заметки"), sheet(dev, u"Lumo - Book1", "Lumo - Book1");
    ASSERT_TRUE(notes.Ready());
    ASSERT_TRUE(sheet.Ready());
    EXPECT_EQ(RunScripted(dev, "Chorelist", "end.txt", {"end-selected.png", "end-after.png"}, 1033), 1);
    EXPECT_EQ(sheet.child.Finish(std::chrono::seconds(60)).status, 0);
    registry::CloseForTesting();
}

}  // namespace
