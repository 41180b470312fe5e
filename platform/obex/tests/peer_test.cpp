// Our client and server against Debian's OBEX tools, on loopback: a receiver
// on libopenobex2's stream API (built beside these tests) takes our pushes,
// and obexftp pushes into our server. A test skips itself when its tool is
// missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/kernel/testing_child.h"
#include "platform/obex/client.h"
#include "platform/obex/tests/obex_testing.h"

namespace obex {
namespace {

using testing::Pattern;
using testing::ReadHostFile;

bool OnPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', at), dirs.size());
        if (std::filesystem::exists(std::filesystem::path(dirs.substr(at, end - at)) / tool)) return true;
        at = end + 1;
    }
    return false;
}

class ObexPeer : public testing::ServerTest {
protected:
    std::filesystem::path Scratch() {
        const auto dir = device_.dir() / "host-side";
        std::filesystem::create_directories(dir);
        return dir;
    }
};

TEST_F(ObexPeer, OurClientPushesIntoAnOpenObexReceiver) {
    const std::string receiver = device::SuiteBinDir() + "/obex-test-receiver";
    if (!std::filesystem::exists(receiver)) GTEST_SKIP() << "no receiver on libopenobex2";
    for (size_t size : {size_t(12'000), size_t(1) << 20}) {
        SCOPED_TRACE(size);
        const auto dir = Scratch() / std::to_string(size);
        std::filesystem::create_directories(dir);
        const uint16_t port = testing::FreePort();
        device::Child peer({receiver, std::to_string(port), dir.string()});
        ASSERT_TRUE(peer.WaitForLine("ready " + std::to_string(port)));

        const std::vector<uint8_t> body = Pattern(size, uint32_t(size));
        Client client;
        ASSERT_EQ(client.Connect(Endpoint{"127.0.0.1", port}), S_OK);
        EXPECT_GE(client.peerMaxPacket(), kMinPeerPacket);
        ASSERT_EQ(client.BeginPut({u"pushed.bin", uint32_t(size), {}}), S_OK);
        for (size_t at = 0; at < size; at += 5000)
            ASSERT_EQ(client.Write(std::span(body).subspan(at, std::min<size_t>(5000, size - at))), S_OK);
        ASSERT_EQ(client.EndPut(), S_OK);
        EXPECT_EQ(client.Disconnect(), S_OK);
        EXPECT_EQ(peer.Finish(std::chrono::seconds(30)).status, 0);
        EXPECT_EQ(ReadHostFile(dir / "pushed.bin"), body);
    }
}

TEST_F(ObexPeer, ObexftpPushesIntoOurServer) {
    if (!OnPath("obexftp")) GTEST_SKIP() << "obexftp is not installed";
    const std::vector<uint8_t> body = Pattern(300'000, 7);
    const auto file = Scratch() / "from-obexftp.dat";
    testing::WriteHostFile(file, body);
    const std::string peer = "127.0.0.1:" + std::to_string(server_->port());
    // obexftp ends with 255 even when the object arrived: the bytes decide.
    device::RunChild({"obexftp", "-n", peer, "-U", "none", "-H", "-S", "-p", file.string()}, "",
                     std::chrono::seconds(60), device::ChildStderr::Discard);
    StopServer();
    EXPECT_EQ(ReadHostFile(Inbox() / "from-obexftp.dat"), body);
    EXPECT_EQ(testing::Names(Inbox()), (std::vector<std::string>{"from-obexftp.dat"}));
}

// Holds a lock file of the host for its life: tests of every checkout on
// the machine that need the same fixed port take it one at a time.
class HostLock {
public:
    explicit HostLock(const char* path) : fd_(open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~HostLock() {
        if (fd_ >= 0) close(fd_);
    }
    HostLock(const HostLock&) = delete;
    HostLock& operator=(const HostLock&) = delete;

private:
    int fd_;
};

// obex_tcp knows only OBEX's own TCP port, 650: taking it needs root.
TEST_F(ObexPeer, ObexTcpPushesIntoOurServerOnItsPort) {
    if (!OnPath("obex_tcp")) GTEST_SKIP() << "obex_tcp is not installed";
    constexpr uint16_t kObexTcpPort = 650;
    HostLock lock("/tmp/handheld-suite-obex-port-650.lock");
    if (const DWORD error = StartServerOn(kObexTcpPort); error != 0)
        GTEST_SKIP() << "port 650 cannot be listened on (error " << error << "; it needs root)";
    const std::vector<uint8_t> body = Pattern(200'000, 11);
    const auto file = Scratch() / "from-obex-tcp.dat";
    testing::WriteHostFile(file, body);
    const device::ChildResult run = device::RunChild({"obex_tcp", file.string(), "127.0.0.1"}, "",
                                                     std::chrono::seconds(60), device::ChildStderr::Discard);
    StopServer();
    EXPECT_EQ(ReadHostFile(Inbox() / "from-obex-tcp.dat"), body) << run.out;
    EXPECT_EQ(testing::Names(Inbox()), (std::vector<std::string>{"from-obex-tcp.dat"}));
}

}  // namespace
}  // namespace obex
