// What the OBEX tests share: a throw-away device with our push server on a
// free loopback port, a raw peer that sends exactly the bytes a test gives,
// and readers of the inbox.
#pragma once
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/kernel/testing.h"
#include "platform/obex/protocol.h"
#include "platform/obex/push_server.h"

namespace obex::testing {

inline std::vector<uint8_t> Pattern(size_t size, uint32_t seed = 1) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed;
    for (uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    return bytes;
}

inline std::vector<uint8_t> ReadHostFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteHostFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The names in a host folder, sorted.
inline std::vector<std::string> Names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A loopback port nobody listens on just now, for a peer that needs to be
// told its port (the OBEX library takes 0 to mean its own well-known port).
inline uint16_t FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    close(fd);
    return ok ? ntohs(addr.sin_port) : 0;
}

// A peer on a plain socket: sends what it is given, reads what comes back.
// Every read waits at most a few seconds of real time.
class RawPeer {
public:
    explicit RawPeer(uint16_t port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawPeer() { close(fd_); }
    bool connected() const { return connected_; }

    void Send(const std::vector<uint8_t>& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += size_t(n);
        }
    }
    void CloseWrite() { shutdown(fd_, SHUT_WR); }

    // One answer packet; nullopt when the server closed the stream or said
    // nothing within waitMs.
    std::optional<std::vector<uint8_t>> Answer(int waitMs = 5000) {
        std::vector<uint8_t> packet;
        while (packet.size() < 3 || packet.size() < size_t(ReadBE16(&packet[1]))) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, waitMs) <= 0) return std::nullopt;
            uint8_t byte;
            if (recv(fd_, &byte, 1, 0) != 1) return std::nullopt;
            packet.push_back(byte);
        }
        return packet;
    }
    // True when the server ended the stream (no more bytes) within waitMs.
    bool Closed(int waitMs = 5000) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, waitMs) <= 0) return false;
        uint8_t byte;
        return recv(fd_, &byte, 1, MSG_DONTWAIT) <= 0;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// A CONNECT offering `maxPacket`, as any sender starts.
inline std::vector<uint8_t> ConnectRequest(uint16_t maxPacket = 0xFFFF) {
    return PacketWriter(kOpConnect).ConnectFields(maxPacket).Finish();
}

inline std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A scripted peer: answers each request with the next answer of its script
// and keeps what it received; then listens on, or, told to hang up, closes
// the link as a peer gone out of reach does.
class ScriptedPeer {
public:
    explicit ScriptedPeer(std::vector<std::vector<uint8_t>> answers, bool hangUp = false)
        : answers_(std::move(answers)), hangUp_(hangUp) {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(listen_, 1);
        socklen_t len = sizeof addr;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ScriptedPeer() {
        shutdown(listen_, SHUT_RDWR);
        thread_.join();
        close(listen_);
    }
    uint16_t port() const { return port_; }
    // Call after the client is done: what arrived, packet by packet.
    std::vector<std::vector<uint8_t>> Received() {
        thread_.join();
        thread_ = std::thread([] {});
        return received_;
    }

private:
    void Serve() {
        pollfd p{listen_, POLLIN, 0};
        if (poll(&p, 1, 10'000) <= 0) return;
        const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        Connection link(fd);
        for (const std::vector<uint8_t>& answer : answers_) {
            std::vector<uint8_t> packet;
            if (link.Receive(&packet, kMaxPacket, 10'000, 10'000) != LinkStatus::kOk) break;
            received_.push_back(packet);
            if (link.Send(answer, 10'000) != LinkStatus::kOk) break;
        }
        if (hangUp_) return;  // the link closes with it
        // Then it only listens, until the client leaves (or 10 s pass).
        uint8_t sink[4096];
        for (pollfd q{fd, POLLIN, 0}; poll(&q, 1, 10'000) > 0 && recv(fd, sink, sizeof sink, 0) > 0;) {}
    }

    std::vector<std::vector<uint8_t>> answers_;
    bool hangUp_;
    std::vector<std::vector<uint8_t>> received_;
    int listen_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

// A device with the push server listening on a free loopback port; the
// inbox is the device's "\My Documents\Beamed".
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        devclock::UseReal();
        StartServer();
    }
    void TearDown() override {
        server_.reset();
        devclock::UseReal();
    }

    void StartServer(SessionLimits limits = {}) { ASSERT_EQ(StartServerOn(0, limits), 0u); }
    // The server on `port` (0: a free one); the error of its start.
    DWORD StartServerOn(uint16_t port, SessionLimits limits = {}) {
        ServerConfig config;
        config.listen.port = port;
        config.limits = limits;
        return StartServerWith(config);
    }
    DWORD StartServerWith(const ServerConfig& config) {
        server_.reset();
        server_ = std::make_unique<PushServer>(config, [this](const ServerEvent& e) {
            std::lock_guard lock(eventsLock_);
            events_.push_back(e);
        });
        return server_->Start();
    }
    // Ends every session and waits for it, so what they stored is final.
    void StopServer() { server_->Stop(); }

    std::filesystem::path Inbox() const { return device_.dir() / "My Documents" / "Beamed"; }
    std::vector<ServerEvent> Events() {
        std::lock_guard lock(eventsLock_);
        return events_;
    }

    device::ScopedTempDevice device_;
    std::unique_ptr<PushServer> server_;
    std::mutex eventsLock_;
    std::vector<ServerEvent> events_;
};

}  // namespace obex::testing
