// Vaultra driven as a person would, through a --script run of the program on
// a device seeded by store-seed: the tasks database backed up to the card and
// restored from it. The screenshots land in the test's device folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pim/companions/vaultra/volume_copy.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"
#include "platform/kernel/registry.h"

namespace {

namespace fs = std::filesystem;

constexpr char kTasks[] =
    "task Subject=\"Отчёт\" Due=2026-12-20\n"
    "task Subject=\"Звонок\" Complete=1\n"
    "task Subject=\"Покупки\"\n";

// store-seed on the device: the tasks of `fixture` added (its exit code), or
// the store as it dumps it.
int SeedTasks(const fs::path& device, const fs::path& fixture) {
    return device::RunProgram(
               {.program = "store-seed", .device = device, .headless = false, .args = {fixture.string()}})
        .status;
}
std::string Dump(const fs::path& device) {
    return device::RunProgram({.program = "store-seed", .device = device, .headless = false, .args = {"--dump"}}).out;
}

// A run of a script of vaultra/scripts whose screenshots land in `shots`.
device::ChildResult RunVaultra(const fs::path& device, const char* script, const fs::path& shots,
                               std::vector<std::string> more = {}) {
    return device::RunProgram({.program = "Vaultra",
                               .device = device,
                               .scriptFile = fs::path(SUITE_SOURCE_DIR) / "pim/companions/vaultra/scripts" / script,
                               .shots = shots,
                               .args = std::move(more)});
}

// In English and in Russian: the same taps, the same store.
class VaultraLanguages : public ::testing::TestWithParam<DWORD> {};

TEST_P(VaultraLanguages, BacksTheTasksUpAndRestoresThem) {
    device::ScopedTempDevice dev;
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", GetParam()), ERROR_SUCCESS);
    registry::CloseForTesting();
    ASSERT_TRUE(device::AddCard(u"Storage Card"));
    const fs::path fixture = dev.dir() / "tasks.txt";
    std::ofstream(fixture) << kTasks;
    ASSERT_EQ(SeedTasks(dev.dir(), fixture), 0);
    const std::string before = Dump(dev.dir());

    EXPECT_EQ(RunVaultra(dev.dir(), "backup.txt", dev.dir()).status, 0);
    for (const char* shot : {"start.png", "start-panel.png", "ticked.png", "backed-up.png", "ask.png", "restored.png"})
        EXPECT_TRUE(fs::exists(dev.dir() / shot)) << shot;
    EXPECT_TRUE(fs::exists(dev.dir() / "Storage Card" / "BackupStorage.qvs"));
    // Restored over themselves: the same tasks, in the same order.
    const std::string after = Dump(dev.dir());
    EXPECT_EQ(after, before);
    EXPECT_NE(after.find("Покупки"), std::string::npos);
    device::KeepScreenshots(dev.dir(), fs::path("pim/companions/vaultra/screens") / std::to_string(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Languages, VaultraLanguages, ::testing::Values(1033, 1049));

// A device (the test's own) with the tasks seeded and backed up to its card.
void SeedAndBackUp(const fs::path& dir) {
    ASSERT_TRUE(device::AddCard(u"Storage Card"));
    const fs::path fixture = dir / "tasks.txt";
    std::ofstream(fixture) << kTasks;
    ASSERT_EQ(SeedTasks(dir, fixture), 0);
    ASSERT_TRUE(vaultra::BackupDatabase(u"База дел", vaultra::BackupPath(u"Storage Card"), u"База дел"));
}

// A device just made (as after a hard reset) with a removable drive as its
// card: the tasks come back from the drive's backup into a store that had
// no tasks database.
TEST(VaultraScripted, AFreshDeviceRestoresFromACardThatIsAHostFolder) {
    device::ScopedTempDevice dev;
    SeedAndBackUp(dev.dir());
    const fs::path drive = dev.dir() / "drive", fresh = dev.dir() / "fresh";
    fs::create_directories(drive);
    fs::copy_file(dev.dir() / "Storage Card" / "BackupStorage.qvs", drive / "BackupStorage.qvs");
    EXPECT_EQ(RunVaultra(fresh, "fresh-card.txt", dev.dir(), {"--card", drive.string()}).status, 0);
    for (const char* shot : {"fresh.png", "fresh-cards.png", "fresh-ask.png", "fresh-restored.png"})
        EXPECT_TRUE(fs::exists(dev.dir() / shot)) << shot;
    EXPECT_TRUE(fs::is_directory(fresh / "Storage Card"));  // its own card, which the drive stood for
    EXPECT_EQ(Dump(fresh), Dump(dev.dir()));
}

// A backup with one task's text length damaged (the file still a sound
// SQLite file): the restore says so and the live tasks stay as they were.
TEST(VaultraScripted, ARestoreFromADamagedBackupKeepsTheTasks) {
    device::ScopedTempDevice dev;
    SeedAndBackUp(dev.dir());
    const fs::path volume = dev.dir() / "Storage Card" / "BackupStorage.qvs";
    std::string bytes;
    {
        std::ifstream in(volume, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string text;
    for (char16_t c : std::u16string(u"Покупки")) text += {char(c & 0xFF), char(c >> 8)};
    const size_t at = bytes.find(text);
    ASSERT_NE(at, std::string::npos);
    bytes[at - 1] = char(bytes[at - 1] ^ 0x08);  // the text's length, the byte before its units
    std::ofstream(volume, std::ios::binary) << bytes;
    const fs::path added = dev.dir() / "added.txt";
    std::ofstream(added) << "task Subject=\"После копии\"\n";
    ASSERT_EQ(SeedTasks(dev.dir(), added), 0);
    const std::string before = Dump(dev.dir());
    EXPECT_EQ(RunVaultra(dev.dir(), "damaged.txt", dev.dir()).status, 0);
    for (const char* shot : {"damaged-start.png", "damaged-said.png", "damaged-failed.png", "damaged-end.png"})
        EXPECT_TRUE(fs::exists(dev.dir() / shot)) << shot;
    EXPECT_EQ(Dump(dev.dir()), before);
    EXPECT_NE(before.find("После копии"), std::string::npos);
}

}  // namespace
