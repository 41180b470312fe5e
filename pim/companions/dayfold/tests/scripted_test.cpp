// Dayfold as whole processes: a scripted run on a device seeded by
// store-seed and given an owner, and a second start that brings the first
// forward and ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pim/companions/dayfold/owner_info.h"
#include "platform/base/endian.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"
#include "platform/user/user.h"

namespace {

namespace fs = std::filesystem;

// Two appointments two days apart, a task still open and one completed, and one message each in
// folders 254 and 253.
constexpr char kFixture[] =
    "appointment Subject=Meeting Start=2024-01-01T10:00\n"
    "appointment Subject=Later Start=2024-01-03T10:00\n"
    "task Subject=Report\n"
    "task Subject=Call Complete=1\n"
    "message Folder=254 Subject=Hello\n"
    "message Folder=253 Subject=Out\n";

void SeedDevice(const fs::path& dir) {
    const fs::path fixture = dir / "today.txt";
    // The fixture goes into the device's folder as a file, because store-seed runs as its own
    // program and is given its path.
    std::ofstream(fixture) << kFixture;
    const device::ChildResult seeded =
        device::RunProgram({.program = "store-seed", .device = dir, .headless = false, .args = {fixture.string()}});
    ASSERT_EQ(seeded.status, 0);
    // The owner: name, company, telephone and address at their places.
    std::vector<BYTE> value(556, 0);
    const std::pair<size_t, std::u16string> fields[] = {
        {0, u"Анна Смирнова"}, {33, u"ООО Ромашка"}, {211, u"+7 900 123"}, {252, u"anna@mail.ru"}};
    // Each character is written little-endian at twice its place in bytes, as ReadOwner reads it;
    // 556 bytes end where the fourth field ends.
    for (const auto& [offset, text] : fields)
        for (size_t i = 0; i < text.size(); ++i) le::WriteU16(&value[(offset + i) * 2], text[i]);
    ASSERT_EQ(registry::WriteValue(HKEY_CURRENT_USER, dayfold::kOwnerKey, dayfold::kOwnerValue, REG_BINARY,
                                   value.data(), value.size()),
              ERROR_SUCCESS);
    // Closes this process's registry before Dayfold runs in processes of its own on the same
    // device.
    registry::CloseForTesting();
}

// In English and in Russian.
class DayfoldLanguages : public ::testing::TestWithParam<DWORD> {};

TEST_P(DayfoldLanguages, ShowsTheTodayScreenWithThePanelUpAndDown) {
    device::ScopedTempDevice dev;
    ASSERT_EQ(registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", GetParam()), ERROR_SUCCESS);
    SeedDevice(dev.dir());
    const device::ChildResult run =
        device::RunProgram({.program = "Dayfold",
                            .device = dev.dir(),
                            .scriptFile = fs::path(SUITE_SOURCE_DIR) / "pim/companions/dayfold/scripts/today.txt"});
    EXPECT_EQ(run.status, 0);
    // The script is expected to leave these three screenshots in the device folder.
    for (const char* shot : {"today.png", "today-panel.png", "today-again.png"})
        EXPECT_TRUE(fs::exists(dev.dir() / shot)) << shot;
    // Kept under a folder named by the language number.
    device::KeepScreenshots(dev.dir(), fs::path("pim/companions/dayfold/screens") / std::to_string(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Languages, DayfoldLanguages, ::testing::Values(1033, 1049));

TEST(DayfoldScripted, ASecondStartBringsTheFirstForwardAndEnds) {
    device::ScopedTempDevice dev;
    SeedDevice(dev.dir());
    // Waiting for its staying line gives the first process time to open its window before the
    // window is looked for.
    device::Child first = device::StartProgram({.program = "Dayfold", .device = dev.dir(), .script = "stay 60000\n"});
    ASSERT_TRUE(first.WaitForLine("staying"));
    const HWND today = FindWindowW(u"WCE_YORVO_TODAY", nullptr);
    ASSERT_NE(today, nullptr);
    EXPECT_TRUE(PostMessageW(today, WM_USER + 101, 0, 0));  // another process asks for a repaint
    // The second start finds the window, brings it forward and ends with status 0, without a frame
    // of its own.
    const device::ChildResult second = device::RunProgram({.program = "Dayfold", .device = dev.dir()});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(GetForegroundWindow(), today);
    EXPECT_TRUE(PostMessageW(today, WM_CLOSE, 0, 0));
    // Closing the window ends the first process; up to 60 seconds are allowed.
    EXPECT_EQ(first.Finish(std::chrono::seconds(60)).status, 0);
}

}  // namespace
