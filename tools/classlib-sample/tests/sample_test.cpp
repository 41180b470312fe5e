// The class library sample driven as a person would: its script runs headless
// on a fresh device folder, the file it saves must equal the fixture, and
// another process finds its frame by the class name the library gives it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"
#include "platform/user/user.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The script with its screenshots sent into `dir`.
fs::path Localised(const fs::path& dir) {
    std::ifstream in(fs::path(SUITE_SOURCE_DIR) / "tools/classlib-sample/scripts/sketch.txt");
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("screenshot ", 0) == 0) line = "screenshot " + (dir / line.substr(11)).string();
        out << line << '\n';
    }
    fs::path script = dir / "sketch.txt";
    std::ofstream(script) << out.str();
    return script;
}

TEST(ClassLibrarySample, ScriptedRunSavesTheFixtureAndReopensItFromTheRecentFiles) {
    device::ScopedTempDevice device;
    fs::path script = Localised(device.dir());
    device::ChildResult r =
        device::RunChild({device::SuiteBinDir() + "/classlib-sample", "--headless", "--device", device.dir().string(),
                          "--script", script.string()},
                         "", std::chrono::seconds(60));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "started\n"
              "saved \\My Documents\\garden.skt\n"
              "opened \\My Documents\\garden.skt\n");
    const fs::path saved = device.dir() / "My Documents" / "garden.skt";
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(ReadBytes(saved), ReadBytes(fs::path(SUITE_SOURCE_DIR) / "tools/classlib-sample/fixtures/garden.skt"));
    EXPECT_TRUE(fs::exists(device.dir() / "reopened.png"));
}

TEST(ClassLibrarySample, AnotherProcessFindsTheFrameByItsPrefixedClass) {
    device::ScopedTempDevice device;
    // Without it, a headless run with nothing to do ends at once, maybe before
    // the test looks.
    const std::filesystem::path script = device.dir() / "stay.txt";
    std::ofstream(script) << "stay 60000\n";
    device::Child sample({device::SuiteBinDir() + "/classlib-sample", "--headless", "--device", device.dir().string(),
                          "--script", script.string()});
    ASSERT_TRUE(sample.WaitForLine("started"));
    HWND frame = FindWindowW(u"WCE_SKETCH", nullptr);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(FindWindowW(u"SKETCH", nullptr), nullptr);
    PostMessageW(frame, WM_CLOSE, 0, 0);
    device::ChildResult r = sample.Finish();
    EXPECT_EQ(r.status, 0);
}

}  // namespace
