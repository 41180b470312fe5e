// Vaultra driven as a person would, through a --script run of the program on
// a device seeded by store-seed: the tasks database backed up to the card and
// restored from it. The screenshots land in the test's device folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/kernel/paths.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"

namespace {

namespace fs = std::filesystem;

constexpr char kTasks[] =
    "task Subject=\"Отчёт\" Due=2026-12-20\n"
    "task Subject=\"Звонок\" Complete=1\n"
    "task Subject=\"Покупки\"\n";

TEST(VaultraScripted, BacksTheTasksUpAndRestoresThem) {
    device::ScopedTempDevice dev;
    ASSERT_TRUE(device::AddCard(u"Storage Card"));
    const fs::path fixture = dev.dir() / "tasks.txt";
    std::ofstream(fixture) << kTasks;
    const std::string seed = device::SuiteBinDir() + "/store-seed";
    ASSERT_EQ(device::RunChild({seed, "--device", dev.dir().string(), fixture.string()}).status, 0);
    const std::string before = device::RunChild({seed, "--device", dev.dir().string(), "--dump"}).out;

    const fs::path script =
        device::ScriptWithScreenshotsIn(fs::path(SUITE_SOURCE_DIR) / "pim/companions/vaultra/scripts/backup.txt", dev.dir());
    const device::ChildResult run = device::RunChild(
        {device::SuiteBinDir() + "/Vaultra", "--device", dev.dir().string(), "--headless", "--script", script.string()},
        "", std::chrono::seconds(120));
    EXPECT_EQ(run.status, 0);
    for (const char* shot : {"start.png", "start-panel.png", "ticked.png", "backed-up.png", "ask.png", "restored.png"})
        EXPECT_TRUE(fs::exists(dev.dir() / shot)) << shot;
    EXPECT_TRUE(fs::exists(dev.dir() / "Storage Card" / "BackupStorage.qvs"));
    // Restored over themselves: the same tasks, in the same order.
    const std::string after = device::RunChild({seed, "--device", dev.dir().string(), "--dump"}).out;
    EXPECT_EQ(after, before);
    EXPECT_NE(after.find("Покупки"), std::string::npos);
}

}  // namespace
