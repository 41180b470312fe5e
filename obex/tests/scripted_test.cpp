// Beamery driven as a person would, through a --script run of the program:
// discovery lists Loopback, Enter connects, a file is sent and arrives in
// the inbox, "\My Documents\Beamed", byte-exact. The screenshots land in the test's device folder.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/kernel/registry.h"
#include "platform/kernel/testing.h"
#include "platform/kernel/testing_program.h"
#include "platform/user/control_defs.h"
#include "platform/user/remote.h"
#include "platform/user/user.h"
#include "platform/obex/tests/obex_testing.h"

namespace {

namespace fs = std::filesystem;

std::string HostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A device whose Loopback peer reaches its own server on a free port, with
// a file of 12,000 bytes to send at "\\Temp\\foto.bin".
class BeameryScripted : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests read the Russian texts, whatever language a fresh device has.
        registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1049);
        const uint16_t port = obex::testing::FreePort();
        ASSERT_NE(port, 0);
        registry::WriteDword(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Obex\\Server", u"Port", port);
        body_.resize(12'000);
        for (size_t i = 0; i < body_.size(); ++i) body_[i] = char(i * 7 + 3);
        fs::create_directories(dev_.dir() / "Temp");
        std::ofstream(dev_.dir() / "Temp" / "foto.bin", std::ios::binary) << body_;
    }

    int Run(const std::string& name) {
        registry::CloseForTesting();
        return device::RunProgram({.program = "Beamery",
                                   .device = dev_.dir(),
                                   .scriptFile = fs::path(SUITE_SOURCE_DIR) / "obex/scripts" / (name + ".txt")})
            .status;
    }
    bool Received() const { return HostFile(dev_.dir() / "My Documents" / "Beamed" / "foto.bin") == body_; }
    bool Shot(const char* name) const { return fs::exists(dev_.dir() / name); }

    device::ScopedTempDevice dev_;
    std::string body_;
};

TEST_F(BeameryScripted, SendsAFileToLoopbackThatArrivesInTheInbox) {
    EXPECT_EQ(Run("send"), 0);
    EXPECT_TRUE(Received());
    for (const char* shot :
         {"discovery.png", "connected.png", "open.png", "sent.png", "sent-panel.png", "disconnected.png"})
        EXPECT_TRUE(Shot(shot)) << shot;
    device::KeepScreenshots(dev_.dir(), "obex/screens/russian-interface");
}

// The same taps do the same in English.
TEST_F(BeameryScripted, SendsTheSameWayInEnglish) {
    registry::WriteDword(HKEY_CURRENT_USER, u"MUI", u"CurLang", 1033);
    EXPECT_EQ(Run("send"), 0);
    EXPECT_TRUE(Received());
    device::KeepScreenshots(dev_.dir(), "obex/screens/english-interface");
}

TEST_F(BeameryScripted, ADoubleTapBindsTheEntryTheUserSelected) {
    // "Alpha" is listed first and answers nobody; the user picks Loopback.
    const std::u16string alpha = u"Software\\Microsoft\\Obex\\Devices\\Alpha";
    registry::WriteString(HKEY_LOCAL_MACHINE, alpha, u"Name", u"Alpha");
    registry::WriteString(HKEY_LOCAL_MACHINE, alpha, u"Address", u"127.0.0.1");
    registry::WriteDword(HKEY_LOCAL_MACHINE, alpha, u"Port", obex::testing::FreePort());
    const DWORD port = *registry::ReadDword(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Obex\\Server", u"Port");
    const std::u16string loopback = u"Software\\Microsoft\\Obex\\Devices\\Loopback";
    registry::WriteString(HKEY_LOCAL_MACHINE, loopback, u"Name", u"Loopback");
    registry::WriteString(HKEY_LOCAL_MACHINE, loopback, u"Address", u"127.0.0.1");
    registry::WriteDword(HKEY_LOCAL_MACHINE, loopback, u"Port", port);
    EXPECT_EQ(Run("choose"), 0);
    EXPECT_TRUE(Received());
    EXPECT_TRUE(Shot("chosen.png"));
}

TEST_F(BeameryScripted, ASilentPeerTimesOutInAHeadlessRunToo) {
    // A socket that listens and never answers: the link opens, CONNECT gets nothing back.
    const int silent = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(silent, 4), 0);
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const std::u16string peer = u"Software\\Microsoft\\Obex\\Devices\\Silent";
    registry::WriteString(HKEY_LOCAL_MACHINE, peer, u"Name", u"Silent");
    registry::WriteString(HKEY_LOCAL_MACHINE, peer, u"Address", u"127.0.0.1");
    registry::WriteDword(HKEY_LOCAL_MACHINE, peer, u"Port", ntohs(addr.sin_port));
    EXPECT_EQ(Run("silent"), 0);  // ended by its script, not killed at the run's bound
    EXPECT_TRUE(Shot("silent.png"));
    close(silent);
}

TEST_F(BeameryScripted, ASecondStartBringsTheFirstForwardAndEnds) {
    registry::CloseForTesting();
    device::Child first = device::StartProgram({.program = "Beamery", .device = dev_.dir(), .script = "stay 60000\n"});
    ASSERT_TRUE(first.WaitForLine("staying"));
    const HWND main = FindWindowW(u"TIRDACLIENT", u"Beamery");
    ASSERT_NE(main, nullptr);
    const HWND discovery = GetForegroundWindow();  // the first shows discovery at start
    ASSERT_NE(discovery, nullptr);
    ASSERT_NE(discovery, main);
    const size_t windows = user::remote::AllOtherTopLevel().size();

    const device::ChildResult second = device::RunProgram({.program = "Beamery", .device = dev_.dir()});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(GetForegroundWindow(), main);
    EXPECT_EQ(user::remote::AllOtherTopLevel().size(), windows);  // the second left nothing behind

    // Cancel in discovery ends the first.
    EXPECT_TRUE(PostMessageW(discovery, WM_COMMAND, IDCANCEL, 0));
    EXPECT_EQ(first.Finish(std::chrono::seconds(60)).status, 0);
}

TEST_F(BeameryScripted, CancelInDiscoveryEndsTheProgram) {
    EXPECT_EQ(Run("cancel"), 0);
    EXPECT_FALSE(Shot("after-cancel.png"));
}

TEST_F(BeameryScripted, SendAfterDisconnectShowsDiscoveryAgain) {
    EXPECT_EQ(Run("reconnect"), 0);
    EXPECT_TRUE(Shot("rediscovery.png"));
}

TEST_F(BeameryScripted, TheLandscapeFormsAreShownWhenTheScreenIsRotated) {
    registry::WriteDword(HKEY_CURRENT_USER, u"ControlPanel", u"IsRotate", 1);
    EXPECT_EQ(Run("wide"), 0);
    EXPECT_TRUE(Shot("wide-discovery.png"));
    EXPECT_TRUE(Shot("wide-panel.png"));
    device::KeepScreenshots(dev_.dir(), "obex/screens/landscape");
}

}  // namespace
