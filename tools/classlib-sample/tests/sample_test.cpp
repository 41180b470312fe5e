// The class library sample driven as a person would: its script runs headless
// on a fresh device folder, the file it saves must equal the fixture, and
// another process finds its frame by the class name the library gives it.
// A path with blanks on the command line opens as one document, in the
// sample and in Ovira, the gallery on the same class library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"
#include "platform/user/user.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ClassLibrarySample, ScriptedRunSavesTheFixtureAndReopensItFromTheRecentFiles) {
    device::ScopedTempDevice device;
    device::ChildResult r =
        device::RunProgram({.program = "classlib-sample",
                            .device = device.dir(),
                            .scriptFile = fs::path(SUITE_SOURCE_DIR) / "tools/classlib-sample/scripts/sketch.txt"});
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
    device::Child sample =
        device::StartProgram({.program = "classlib-sample", .device = device.dir(), .script = "stay 60000\n"});
    ASSERT_TRUE(sample.WaitForLine("started"));
    HWND frame = FindWindowW(u"WCE_SKETCH", nullptr);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(FindWindowW(u"SKETCH", nullptr), nullptr);
    PostMessageW(frame, WM_CLOSE, 0, 0);
    device::ChildResult r = sample.Finish();
    EXPECT_EQ(r.status, 0);
}

// One argument is one document, blanks and all, however the program was
// started: from a desktop shell, or with a command line after "--" as
// another program passes it (quoted or not).
TEST(ClassLibrarySample, APathWithBlanksOpensAsOneDocument) {
    device::ScopedTempDevice device;
    fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "tools/classlib-sample/fixtures/garden.skt",
                  device.dir() / "My Documents" / "my garden.skt");
    const std::string path = "\\My Documents\\my garden.skt";
    const std::vector<std::string> ways[] = {{path}, {"--", path}, {"--", "\"" + path + "\""}};
    for (const std::vector<std::string>& way : ways) {
        const device::ChildResult r =
            device::RunProgram({.program = "classlib-sample", .device = device.dir(), .script = "quit\n", .args = way});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "opened " + path + "\nstarted\n") << way.back();
    }
}

TEST(ClassLibrarySample, OviraOpensAPathWithBlanksAsItOpensAnyOther) {
    device::ScopedTempDevice device;
    const fs::path picture = fs::path(SUITE_SOURCE_DIR) / "gallery/res/ovira.png";
    fs::copy_file(picture, device.dir() / "rose.png");
    fs::copy_file(picture, device.dir() / "My Documents" / "rose garden.png");
    const auto shown = [&](const std::string& path, const std::string& shot) {
        const device::ChildResult r = device::RunProgram(
            {.program = "Ovira", .device = device.dir(), .script = "screenshot " + shot + "\nquit\n", .args = {path}});
        EXPECT_EQ(r.status, 0) << path;
        return ReadBytes(device.dir() / shot);
    };
    const std::string plain = shown("\\rose.png", "plain.png");
    ASSERT_FALSE(plain.empty());
    // The same picture on screen, not "My could not be opened."
    EXPECT_EQ(shown("\\My Documents\\rose garden.png", "spaced.png"), plain);
}

}  // namespace
