/*
 * Tests the device's launch list. ReadLaunchList turns registry strings under device::kInitKey,
 * named "Launch" plus a number, into entries sorted by that number. SoftReset starts them in that
 * order through the launcher, which a LaunchRecorder captures, and it reports each attempt in a
 * SoftResetReport. A missing program is reported as not started, and it does not stop the later
 * entries.
 */
#include "platform/kernel/launch_list.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "platform/kernel/process.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/reset.h"
#include "platform/kernel/testing.h"

namespace {

void PutEntry(const std::u16string& name, const std::u16string& program) {
    ASSERT_EQ(registry::WriteString(HKEY_LOCAL_MACHINE, device::kInitKey, name, program), ERROR_SUCCESS);
}

TEST(LaunchList, EntriesInNumberOrderOthersIgnored) {
    device::ScopedTempDevice dev;
    PutEntry(u"Launch50", u"\\Windows\\purgo.exe");
    PutEntry(u"Launch9", u"\\Windows\\Dayfold.exe");
    PutEntry(u"Launch100", u"\\Windows\\Lumo.exe");
    PutEntry(u"Depend50", u"\\Windows\\Agendo.exe");  // not a launch entry
    PutEntry(u"Launch", u"\\Windows\\Agendo.exe");
    PutEntry(u"Launch7x", u"\\Windows\\Agendo.exe");
    PutEntry(u"Launch1234567890", u"\\Windows\\Agendo.exe");  // too many digits
    // An empty program, a DWORD value and an over-long string are each dropped as well.
    PutEntry(u"Launch3", u"");
    ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, device::kInitKey, u"Launch4", 7), ERROR_SUCCESS);
    const std::u16string tooLong(521, u'a');  // 1044 bytes with the terminator
    PutEntry(u"Launch5", tooLong);

    std::vector<std::pair<unsigned, std::u16string>> found;
    for (const auto& e : device::ReadLaunchList()) found.emplace_back(e.number, e.program);
    // The order is numeric (9, 50, 100), where text order would give 100, 50, 9.
    EXPECT_EQ(found,
              (std::vector<std::pair<unsigned, std::u16string>>{
                  {9, u"\\Windows\\Dayfold.exe"}, {50, u"\\Windows\\purgo.exe"}, {100, u"\\Windows\\Lumo.exe"}}));
}

TEST(LaunchList, TheResetStartsTheEntriesThroughTheLauncher) {
    device::ScopedTempDevice dev;
    PutEntry(u"Launch20", u"\\Windows\\Lumo.exe");
    PutEntry(u"Launch10", u"\\Windows\\nothere.exe");
    PutEntry(u"Launch30", u"\\Windows\\purgo.exe");
    process::LaunchRecorder recorder;
    device::SoftResetReport report;
    ASSERT_EQ(device::SoftReset({}, &report), ERROR_SUCCESS);
    std::vector<std::u16string> started;
    for (const auto& launch : recorder.launches()) started.push_back(launch.application);
    // Launch10 comes first by number, and its missing program is still handed to the launcher and
    // recorded.
    EXPECT_EQ(started, (std::vector<std::u16string>{u"\\Windows\\nothere.exe", u"\\Windows\\Lumo.exe",
                                                    u"\\Windows\\purgo.exe"}));
    ASSERT_EQ(report.launched.size(), 3u);
    EXPECT_FALSE(report.launched[0].started);  // a missing program holds up nothing
    EXPECT_EQ(report.launched[0].error, ERROR_FILE_NOT_FOUND);
    // The entries after the failed one still start.
    EXPECT_TRUE(report.launched[1].started);
    EXPECT_TRUE(report.launched[2].started);
}

TEST(LaunchList, NoInitKeyStartsNothing) {
    device::ScopedTempDevice dev;
    process::LaunchRecorder recorder;
    // A fresh device has no launch entries, so nothing is reported and nothing is launched.
    EXPECT_TRUE(device::StartLaunchList().empty());
    EXPECT_TRUE(recorder.launches().empty());
}

}  // namespace
