// Chorelist driven as a person would, through a --script run of the program
// beside two other programs of the device: hide to the notification area and
// back. The screenshots land in the test's device folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/kernel/registry.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"
#include "platform/kernel/handles.h"

namespace {

namespace fs = std::filesystem;

// A peer program of the device (tests/peer), ready once its windows are published.
struct ScriptPeer {
    HANDLE ready;
    device::Child child;
    ScriptPeer(const device::ScopedTempDevice& dev, const std::u16string& title, const std::string& utf8Title)
        : ready(CreateEventW(nullptr, TRUE, FALSE, (u"peer-ready " + title).c_str())),
          child({device::SuiteBinDir() + "/chorelist_test_peer", "--device", dev.dir().string(), utf8Title}) {}
    ~ScriptPeer() { CloseHandle(ready); }
    bool Ready() const { return child.started() && WaitForSingleObject(ready, 60000) == WAIT_OBJECT_0; }
};

TEST(ChorelistScripted, HidesToTheNotificationAreaAndComesBack) {
    device::ScopedTempDevice dev;
    registry::CloseForTesting();
    ScriptPeer notes(dev, u"Заметки", "Заметки"), sheet(dev, u"Lumo - Book1", "Lumo - Book1");
    ASSERT_TRUE(notes.Ready());
    ASSERT_TRUE(sheet.Ready());
    const fs::path script =
        device::ScriptWithScreenshotsIn(fs::path(SUITE_SOURCE_DIR) / "utilities/chorelist/scripts/tray.txt", dev.dir());
    const device::ChildResult run =
        device::RunChild({device::SuiteBinDir() + "/Chorelist", "--device", dev.dir().string(), "--headless",
                          "--script", script.string()},
                         "", std::chrono::seconds(120));
    EXPECT_EQ(run.status, 1);  // ended by Cancel
    for (const char* shot : {"chorelist-list.png", "chorelist-selected.png", "chorelist-hidden.png",
                             "chorelist-back.png", "chorelist-panel.png"})
        EXPECT_TRUE(fs::exists(dev.dir() / shot)) << shot;
    registry::CloseForTesting();
}

// jobwatch lists itself: a program of the device like any other (headless
// runs of other programs end as soon as they are idle).
TEST(JobwatchScripted, ListsTheDevicesPrograms) {
    device::ScopedTempDevice dev;
    registry::CloseForTesting();
    const fs::path script =
        device::ScriptWithScreenshotsIn(fs::path(SUITE_SOURCE_DIR) / "utilities/chorelist/scripts/jobwatch.txt", dev.dir());
    const device::ChildResult run =
        device::RunChild({device::SuiteBinDir() + "/jobwatch", "--device", dev.dir().string(), "--headless",
                          "--script", script.string()},
                         "", std::chrono::seconds(120));
    EXPECT_EQ(run.status, 1);  // ended by Cancel
    for (const char* shot : {"jobwatch-list.png", "jobwatch-selected.png", "jobwatch-panel.png"})
        EXPECT_TRUE(fs::exists(dev.dir() / shot)) << shot;
    registry::CloseForTesting();
}

}  // namespace
