// Agendo's screens over the list driven through a --script run in the
// Russian user locale: what the run leaves in the store, and its
// screenshots (copied beside the build's binaries, in screens/views, for a
// person to look at).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pim/tasks/store/task_settings.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"
#include "tools/store-seed/seed.h"

namespace {

namespace fs = std::filesystem;

const fs::path kScripts = fs::path(SUITE_SOURCE_DIR) / "pim/tasks/tests/scripts";

std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ScriptedViews, QuickEntrySortsFiltersCardAndOptions) {
    device::ScopedTempDevice dev;
    std::string error;
    ASSERT_TRUE(seed::ApplyFixture(Read(kScripts / "views-seed.txt"), &error)) << error;
    ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, u"nls", u"UserLCID", nls::kRussian), ERROR_SUCCESS);
    agendo::WriteCategoryList({u"Деловые", u"Личные", u"Здоровье"});
    registry::CloseForTesting();
    const device::ChildResult r =
        device::RunProgram({.program = "Agendo", .device = dev.dir(), .scriptFile = kScripts / "agendo-views.txt"});
    ASSERT_EQ(r.status, 0) << r.out;
    device::KeepScreenshots(dev.dir(), "pim/tasks/screens/views");
    const std::string dump = seed::Dump();
    auto line = [&](const std::string& subject) {
        const size_t at = dump.find("Subject=\"" + subject + "\"");
        return at == std::string::npos ? std::string() : dump.substr(at, dump.find('\n', at) - at);
    };
    EXPECT_NE(line("Купить хлеб").find("Importance=\"2\""), std::string::npos) << dump;
    EXPECT_NE(line("Вынести мусор").find("Importance=\"0\""), std::string::npos) << dump;
    EXPECT_NE(line("Позвонить маме"), "") << dump;
    EXPECT_EQ(line("Позвонить маме").find("Importance"), std::string::npos) << dump;
    EXPECT_EQ(registry::ReadDword(HKEY_LOCAL_MACHINE, agendo::kTaskKey, u"TASK_OPTIONS"),
              agendo::kOptionDates | agendo::kOptionLargeFont);
    registry::CloseForTesting();
}

// The paths a new user met going wrong, driven again in the Russian user
// locale: quick entry then a check-cell tap, a tap behind the delete
// question, a due date typed into the picker, a copy with its notes, a
// recurring task completed, and the texts that did not fit. The
// screenshots go to screens/in-use beside the build's binaries.
TEST(ScriptedViews, WhatANewUserMetGoesRight) {
    device::ScopedTempDevice dev;
    std::string error;
    ASSERT_TRUE(seed::ApplyFixture(Read(kScripts / "in-use-seed.txt"), &error)) << error;
    ASSERT_EQ(registry::WriteDword(HKEY_LOCAL_MACHINE, u"nls", u"UserLCID", nls::kRussian), ERROR_SUCCESS);
    registry::CloseForTesting();
    const device::ChildResult r =
        device::RunProgram({.program = "Agendo", .device = dev.dir(), .scriptFile = kScripts / "agendo-in-use.txt"});
    ASSERT_EQ(r.status, 0) << r.out;
    device::KeepScreenshots(dev.dir(), "pim/tasks/screens/in-use");
    const std::string dump = seed::Dump();
    auto lines = [&](const std::string& subject) {
        std::vector<std::string> found;
        for (size_t at = dump.find("Subject=\"" + subject + "\""); at != std::string::npos;
             at = dump.find("Subject=\"" + subject + "\"", at + 1))
            found.push_back(dump.substr(dump.rfind('\n', at) + 1, dump.find('\n', at) - dump.rfind('\n', at) - 1));
        return found;
    };
    // Done by the tap after quick entry, then copied with its notes.
    ASSERT_EQ(lines("Купить молоко").size(), 2u) << dump;
    for (const std::string& line : lines("Купить молоко")) {
        EXPECT_NE(line.find("Complete=\"1\""), std::string::npos) << dump;
        EXPECT_NE(line.find("Body=\"2 литра, обезжиренное\""), std::string::npos) << dump;
    }
    ASSERT_EQ(lines("Аа новая").size(), 1u) << dump;
    EXPECT_EQ(lines("Аа новая")[0].find("Complete"), std::string::npos) << dump;
    ASSERT_EQ(lines("Сдать отчёт").size(), 1u) << dump;
    EXPECT_NE(lines("Сдать отчёт")[0].find("Due=\"2024-02-20"), std::string::npos) << dump;
    // The weekly task: its first Monday done, the task itself on the next.
    const std::vector<std::string> pool = lines("Бассейн");
    ASSERT_EQ(pool.size(), 2u) << dump;
    EXPECT_EQ(std::count_if(pool.begin(), pool.end(),
                            [](const std::string& l) { return l.find("Complete=\"1\"") != std::string::npos; }),
              1)
        << dump;
    EXPECT_EQ(std::count_if(pool.begin(), pool.end(),
                            [](const std::string& l) { return l.find("Start=\"2024-01-08") != std::string::npos; }),
              1)
        << dump;
}

}  // namespace
