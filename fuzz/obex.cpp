// OBEX from a peer. The first byte picks the side (even: our push server,
// odd: our client); the rest is what the peer sends, arriving on a connected
// socket that ends after it.
//
// Server: the bytes are requests, served into the device's inbox. Every
// answer must be a well-formed packet, and when the session is over the
// inbox holds no partial file and exactly the objects reported stored.
// Client: the bytes are the answers to a connect, an object pushed in 5000-
// byte writes, a second object aborted and a disconnect. Every request sent
// must be a well-formed packet no longer than the size the peer accepted.
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "fuzz/fuzz.h"
#include "platform/kernel/testing.h"
#include "platform/obex/client.h"
#include "platform/obex/connection.h"
#include "platform/obex/protocol.h"
#include "platform/obex/server_session.h"

namespace {

// Short time-outs: a peer that stops mid-packet costs this much, once.
constexpr uint32_t kTimeoutMs = 100;

struct SocketPair {
    int peer = -1;
    int ours = -1;
    SocketPair() {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0)
            fuzz::Broken("no socket pair");
        peer = fds[0];
        ours = fds[1];
        // Room for everything either side sends in one input, so no write waits.
        const int size = 4 << 20;
        for (int fd : fds) {
            setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        }
    }
    ~SocketPair() { close(peer); }
    // What the peer sends; what does not fit the buffer at once never arrives.
    void PeerSends(const uint8_t* data, size_t size) {
        size_t sent = 0;
        while (sent < size) {
            const ssize_t n = send(peer, data + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += size_t(n);
        }
        shutdown(peer, SHUT_WR);
    }
    // Everything our side sent, split into packets; Broken when one is malformed.
    std::vector<std::vector<uint8_t>> OurPackets() {
        std::vector<uint8_t> bytes;
        uint8_t buf[65536];
        for (ssize_t n; (n = recv(peer, buf, sizeof buf, MSG_DONTWAIT)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
        std::vector<std::vector<uint8_t>> packets;
        for (size_t at = 0; at < bytes.size();) {
            if (bytes.size() - at < obex::kPacketPrefix) fuzz::Broken("a packet cut short");
            const size_t length = obex::ReadBE16(&bytes[at + 1]);
            if (length < obex::kPacketPrefix || length > bytes.size() - at)
                fuzz::Broken("a packet with a wrong length");
            packets.emplace_back(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(at + length));
            at += length;
        }
        return packets;
    }
};

const std::filesystem::path& Inbox() {
    static device::ScopedTempDevice device;
    static const std::filesystem::path inbox = device.dir() / "My Documents" / "Beamed";  // obex::SessionLimits::inbox
    return inbox;
}

void Server(const uint8_t* data, size_t size) {
    std::error_code ec;
    std::filesystem::remove_all(Inbox(), ec);
    std::filesystem::create_directories(Inbox(), ec);
    SocketPair pair;
    pair.PeerSends(data, size);
    obex::SessionLimits limits;
    limits.timeoutMs = kTimeoutMs;
    limits.idleTimeoutMs = kTimeoutMs;
    limits.maxObjectSize = 16 << 10;  // small, so the cap is reached
    unsigned reported = 0;
    unsigned stored;
    {
        obex::Connection link(pair.ours);
        stored = obex::ServeSession(link, limits, [&](const obex::ServerEvent& e) {
            if (e.kind == obex::ServerEvent::Kind::kObjectStored) ++reported;
        });
    }
    // Every answer is a bare response code, or one with the connect fields.
    for (const auto& answer : pair.OurPackets()) {
        const bool bare = answer.size() == obex::kPacketPrefix;
        const bool connect = answer.size() == obex::kPacketPrefix + obex::kConnectFields && answer[3] == obex::kVersion;
        if (!(answer[0] & obex::kFinal) || !(bare || connect)) fuzz::Broken("a malformed answer");
    }
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Inbox(), ec)) {
        if (entry.path().filename().string().rfind("~obex-", 0) == 0) fuzz::Broken("a partial file left behind");
        ++files;
    }
    if (stored != reported || files != stored) fuzz::Broken("stored objects and files disagree");
}

void ClientSide(const uint8_t* data, size_t size) {
    SocketPair pair;
    pair.PeerSends(data, size);
    const std::vector<uint8_t> body = [] {
        std::vector<uint8_t> b(12'000);
        for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 7);
        return b;
    }();
    size_t peerMax = obex::kMaxPacket;
    {
        obex::Client client(kTimeoutMs);
        if (SUCCEEDED(client.Connect(std::make_unique<obex::Connection>(pair.ours)))) {
            peerMax = client.peerMaxPacket();
            if (peerMax < obex::kMinPeerPacket || peerMax > obex::kMaxPacket) fuzz::Broken("an impossible packet size");
            if (SUCCEEDED(client.BeginPut({u"fuzz.bin", uint32_t(body.size()), "application/octet-stream"}))) {
                for (size_t at = 0; at < body.size(); at += 5000)
                    if (FAILED(client.Write(std::span(body).subspan(at, std::min<size_t>(5000, body.size() - at)))))
                        break;
                client.EndPut();
            }
            if (SUCCEEDED(client.BeginPut({u"aborted.bin", {}, {}})) && SUCCEEDED(client.Write(body))) client.Abort();
            client.Disconnect();
        }
    }
    const auto requests = pair.OurPackets();
    for (size_t i = 0; i < requests.size(); ++i) {
        if (i > 0 && requests[i].size() > peerMax) fuzz::Broken("a request larger than the peer accepts");
        const size_t fields = requests[i][0] == obex::kOpConnect ? obex::kConnectFields : 0;
        std::vector<obex::Header> headers;
        if (!obex::ParseHeaders(std::span(requests[i]).subspan(obex::kPacketPrefix + fields), &headers))
            fuzz::Broken("a malformed request");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] % 2 == 0) Server(data + 1, size - 1);
    else ClientSide(data + 1, size - 1);
    return 0;
}
