// Purgo as the device runs it: a program leaves a queue and the launch entry,
// the device is soft-reset, and at power-on Purgo carries the queue out and
// takes itself off the launch list.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/kernel/launch_list.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"
#include "utilities/purgo/purgo.h"

namespace {

namespace fs = std::filesystem;

TEST(PurgoScripted, AQueueIsCarriedOutAtTheNextReset) {
    device::ScopedTempDevice dev;
    // The move's source and a second file that no entry names are placed under My Documents.
    fs::create_directories(dev.dir() / "My Documents");
    std::ofstream(dev.dir() / "My Documents" / "new.txt") << "new";
    std::ofstream(dev.dir() / "My Documents" / "old.txt") << "old";
    const std::u16string item = std::u16string(purgo::kQueueKey) + u"\\0";
    // Entry 0 moves new.txt to moved.txt with flags 0, so a failed move would fall back to a copy.
    ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, item, purgo::kOperationValue, purgo::kOpMove), ERROR_SUCCESS);
    ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, item, purgo::kFlagsValue, 0), ERROR_SUCCESS);
    ASSERT_EQ(registry::WriteString(HKEY_LOCAL_MACHINE, item, purgo::kSourceValue, u"\\My Documents\\new.txt"),
              ERROR_SUCCESS);
    ASSERT_EQ(registry::WriteString(HKEY_LOCAL_MACHINE, item, purgo::kDestinationValue, u"\\My Documents\\moved.txt"),
              ERROR_SUCCESS);
    // Launch50 is what lets the device start Purgo at power-on; Purgo is to delete it afterwards.
    ASSERT_EQ(registry::WriteString(HKEY_LOCAL_MACHINE, device::kInitKey, u"Launch50", purgo::kOwnLaunchEntry),
              ERROR_SUCCESS);
    // The registry is closed in this process before the child runs on the same device.
    registry::CloseForTesting();

    // Purgo keeps the reset's standard output, so its end is Purgo's end too.
    const device::ChildResult reset =
        device::RunProgram({.program = "device-reset", .device = dev.dir(), .headless = false});
    EXPECT_EQ(reset.status, 0);
    // The reset's output must show that Launch50 started Purgo's own launch entry.
    EXPECT_NE(reset.out.find("Launch50: started \\Windows\\purgo.exe"), std::string::npos) << reset.out;

    EXPECT_FALSE(fs::exists(dev.dir() / "My Documents" / "new.txt"));
    EXPECT_TRUE(fs::exists(dev.dir() / "My Documents" / "moved.txt"));
    // old.txt is named by no entry, so it is left alone.
    EXPECT_TRUE(fs::exists(dev.dir() / "My Documents" / "old.txt"));
    // Launch50 is gone because a queue existed when Purgo ran.
    EXPECT_FALSE(registry::ReadValue(HKEY_LOCAL_MACHINE, device::kInitKey, u"Launch50").has_value());
    registry::Key queue;
    ASSERT_EQ(queue.Open(HKEY_LOCAL_MACHINE, purgo::kQueueKey), ERROR_SUCCESS);
    // The queue key itself stays; only its numbered entries are deleted.
    EXPECT_TRUE(registry::SubkeyNames(queue.get()).empty());
    registry::CloseForTesting();
}

TEST(PurgoScripted, HelpOnlyPrintsTheUsage) {
    device::ScopedTempDevice dev;
    // A delete entry for kept.txt is queued, so the file shows whether the queue ran.
    std::ofstream(dev.dir() / "My Documents" / "kept.txt") << "kept";
    const std::u16string item = std::u16string(purgo::kQueueKey) + u"\\0";
    ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, item, purgo::kOperationValue, purgo::kOpDelete), ERROR_SUCCESS);
    ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, item, purgo::kFlagsValue, purgo::kFlagNoDestination),
              ERROR_SUCCESS);
    ASSERT_EQ(registry::WriteString(HKEY_LOCAL_MACHINE, item, purgo::kSourceValue, u"\\My Documents\\kept.txt"),
              ERROR_SUCCESS);
    registry::CloseForTesting();
    // With --help, Parse returns an exit code, so main returns before the device is started or the
    // queue is read.
    const device::ChildResult r =
        device::RunProgram({.program = "Purgo", .device = dev.dir(), .headless = false, .args = {"--help"}});
    EXPECT_EQ(r.status, 0);
    // The output must begin with the usage line, checked with rfind at position 0.
    EXPECT_EQ(r.out.rfind("Usage: Purgo", 0), 0u) << r.out;
    EXPECT_TRUE(fs::exists(dev.dir() / "My Documents" / "kept.txt"));  // the queue did not run
    registry::Key queued;
    // Entry 0 must still exist, since nothing consumed it.
    EXPECT_EQ(queued.Open(HKEY_LOCAL_MACHINE, item), ERROR_SUCCESS);
    registry::CloseForTesting();
}

// With --card, the queue's entries on the storage card act on that host
// folder, never on the device's own card folder.
TEST(PurgoScripted, CardEntriesActOnTheFolderGivenByCard) {
    device::ScopedTempDevice dev;
    // mkdtemp turns the XXXXXX in this template into a fresh folder name in place, so the string
    // is passed as writable data.
    std::string card = (fs::temp_directory_path() / "purgo-card-XXXXXX").string();
    ASSERT_NE(::mkdtemp(card.data()), nullptr);
    fs::create_directories(dev.dir() / "Storage Card");
    // A file of the same name in the device's own card folder shows whether the delete reached the
    // wrong folder.
    std::ofstream(dev.dir() / "Storage Card" / "gone.txt") << "the device's own card";
    std::ofstream(fs::path(card) / "gone.txt") << "the mapped card";
    const std::u16string item = std::u16string(purgo::kQueueKey) + u"\\0";
    ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, item, purgo::kOperationValue, purgo::kOpDelete), ERROR_SUCCESS);
    ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, item, purgo::kFlagsValue, purgo::kFlagNoDestination),
              ERROR_SUCCESS);
    ASSERT_EQ(registry::WriteString(HKEY_LOCAL_MACHINE, item, purgo::kSourceValue, u"\\Storage Card\\gone.txt"),
              ERROR_SUCCESS);
    registry::CloseForTesting();
    const device::ChildResult r =
        device::RunProgram({.program = "Purgo", .device = dev.dir(), .headless = false, .args = {"--card", card}});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(fs::exists(fs::path(card) / "gone.txt"));
    // The device's own card folder keeps its file: the entry acted only on the mapped folder.
    EXPECT_TRUE(fs::exists(dev.dir() / "Storage Card" / "gone.txt"));
    // The card folder lies outside the device folder, so the test removes it itself.
    fs::remove_all(card);
}

}  // namespace
