// Beamery driven as a person would, through a --script run of the program:
// discovery lists Loopback, Enter connects, a file is sent and arrives in
// "\My Documents" byte-exact. The screenshots land in the test's device folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_child.h"
#include "platform/obex/tests/obex_testing.h"

namespace {

namespace fs = std::filesystem;

std::string HostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A copy of the script in `dir` whose screenshots are saved in `dir`.
fs::path WithScreenshotsIn(const fs::path& script, const fs::path& dir) {
    std::ifstream in(script);
    const fs::path copy = dir / script.filename();
    std::ofstream out(copy);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("screenshot ", 0) == 0) line = "screenshot " + (dir / line.substr(11)).string();
        out << line << "\n";
    }
    return copy;
}

TEST(BeameryScripted, SendsAFileToLoopbackThatArrivesInTheInbox) {
    device::ScopedTempDevice dev;
    // A free port for this device's own server (and so its Loopback peer),
    // so tests running at once never meet.
    const uint16_t port = obex::testing::FreePort();
    ASSERT_NE(port, 0);
    registry::WriteDword(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Obex\\Server", u"Port", port);
    registry::CloseForTesting();
    std::string body(12'000, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = char(i * 7 + 3);
    fs::create_directories(dev.dir() / "Temp");
    std::ofstream(dev.dir() / "Temp" / "foto.bin", std::ios::binary) << body;

    const fs::path script = WithScreenshotsIn(fs::path(SUITE_SOURCE_DIR) / "obex/scripts/send.txt", dev.dir());
    const device::ChildResult run =
        device::RunChild({device::SuiteBinDir() + "/Beamery", "--device", dev.dir().string(), "--headless",
                          "--script", script.string()},
                         "", std::chrono::seconds(120));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(HostFile(dev.dir() / "My Documents" / "foto.bin") == body);
    for (const char* shot : {"discovery.png", "connected.png", "open.png", "sent.png", "disconnected.png"})
        EXPECT_TRUE(fs::exists(dev.dir() / shot)) << shot;
}

}  // namespace
