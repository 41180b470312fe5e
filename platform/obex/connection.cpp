/*
 * Carries OBEX packets over a non-blocking TCP socket. Open starts a connect and waits for it with
 * WaitFor, Receive frames packets out of a buffer that Fill tops up, and Send writes until every
 * byte is out. Each wait polls in kSliceMs slices and ends at a Deadline. The Deadline is
 * whichever comes first: the layer clock's tick or the same time in real time.
 */
#include "platform/obex/connection.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>

#include "platform/base/error.h"
#include "platform/kernel/clock.h"
#include "platform/obex/protocol.h"

namespace obex {

namespace {

// Real time between two looks at the layer clock while a wait goes on.
constexpr int kSliceMs = 20;
// The receive buffer: room for several 64 KB packets, or many small ones, per
// read. Half of it stays free for each read, which is more than a packet.
constexpr size_t kReadChunk = size_t{256} * 1024;
// Keeps half the buffer larger than kMaxPacket, so a read after compaction has room for a whole
// packet of that size.
static_assert(kReadChunk / 2 > kMaxPacket);

}  // namespace

Connection::Deadline Connection::Deadline::After(uint32_t ms) {
    // Both ends are fixed now: `ms` ticks on the layer clock and `ms` of real time.
    return {devclock::Ticks() + ms, std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)};
}

bool Connection::Deadline::Passed() const {
    return devclock::Ticks() >= tick || std::chrono::steady_clock::now() >= real;
}

Connection::Connection(int fd) : fd_(fd) {
    // Packets are written whole and answered at once; Nagle would only delay
    // the small answers behind a delayed acknowledgement.
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

Connection::~Connection() {
    if (fd_ >= 0) close(fd_);
}

std::unique_ptr<Connection> Connection::Open(const Endpoint& to, uint32_t timeoutMs, DWORD* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(to.port);
    // AI_NUMERICHOST makes a host name fail here instead of being looked up; port 0 is refused
    // too. Only the first address found is tried.
    if (to.port == 0 || getaddrinfo(to.address.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
        *error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        freeaddrinfo(found);
        *error = ERROR_NOT_CONNECTED;
        return nullptr;
    }
    // Owned at once, so every return that drops `connection` closes the socket.
    auto connection = std::make_unique<Connection>(fd);
    const int rc = connect(fd, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    int err = rc == 0 ? 0 : errno;
    // A non-blocking connect reports EINPROGRESS; once the socket is writable or has failed,
    // SO_ERROR holds the outcome, 0 when connected.
    if (err == EINPROGRESS) {
        switch (connection->WaitFor(POLLOUT, Deadline::After(timeoutMs))) {
            case Wait::kTimeout: *error = ERROR_TIMEOUT; return nullptr;
            case Wait::kReady:
            case Wait::kFailed: {
                socklen_t len = sizeof err;
                if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
                break;
            }
        }
    }
    if (err == 0) return connection;
    *error = err == ECONNREFUSED                           ? ERROR_CONNECTION_REFUSED
             : (err == ENETUNREACH || err == EHOSTUNREACH) ? ERROR_NETWORK_UNREACHABLE
                                                           : ERROR_NOT_CONNECTED;
    return nullptr;
}

Connection::Wait Connection::WaitFor(short events, const Deadline& deadline) {
    for (;;) {
        pollfd p{fd_, events, 0};
        const int rc = poll(&p, 1, kSliceMs);
        // POLLHUP or POLLERR also count as ready, so the following recv or send meets the failure
        // and reports it; other events alone give kFailed.
        if (rc > 0) return (p.revents & (events | POLLHUP | POLLERR)) ? Wait::kReady : Wait::kFailed;
        if (rc < 0 && errno != EINTR) return Wait::kFailed;
        if (deadline.Passed()) return Wait::kTimeout;
    }
}

LinkStatus Connection::Fill(const Deadline& deadline) {
    if (in_.empty()) in_.resize(kReadChunk);
    // Room at the end for a whole read: move what is left to the front.
    if (in_.size() - inEnd_ < kReadChunk / 2) {
        std::memmove(in_.data(), in_.data() + inStart_, inEnd_ - inStart_);
        inEnd_ -= inStart_;
        inStart_ = 0;
    }
    for (;;) {
        const ssize_t n = recv(fd_, in_.data() + inEnd_, in_.size() - inEnd_, MSG_DONTWAIT);
        if (n > 0) {
            inEnd_ += size_t(n);
            return LinkStatus::kOk;
        }
        if (n == 0) return LinkStatus::kClosed;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return LinkStatus::kBroken;
        switch (WaitFor(POLLIN, deadline)) {
            case Wait::kReady: break;
            case Wait::kTimeout: return LinkStatus::kTimeout;
            case Wait::kFailed: return LinkStatus::kBroken;
        }
    }
}

LinkStatus Connection::Receive(std::vector<uint8_t>* packet, size_t maxPacket, uint32_t idleMs, uint32_t packetMs) {
    packet->clear();
    auto buffered = [&] { return inEnd_ - inStart_; };
    if (buffered() == 0) {
        // Only the first byte gets idleMs; a packet already buffered skips this wait.
        const LinkStatus first = Fill(Deadline::After(idleMs));
        if (first != LinkStatus::kOk) return first;
    }
    const Deadline deadline = Deadline::After(packetMs);
    while (buffered() < kPacketPrefix) {
        const LinkStatus s = Fill(deadline);
        // The stream ending after a packet has begun is kBroken, not kClosed.
        if (s != LinkStatus::kOk) return s == LinkStatus::kClosed ? LinkStatus::kBroken : s;
    }
    const size_t length = ReadBE16(&in_[inStart_ + 1]);
    // The length is the big-endian word after the code byte; it is checked before any wait for the
    // rest.
    if (length < kPacketPrefix || length > maxPacket) return LinkStatus::kMalformed;
    while (buffered() < length) {
        const LinkStatus s = Fill(deadline);
        if (s != LinkStatus::kOk) return s == LinkStatus::kClosed ? LinkStatus::kBroken : s;
    }
    packet->assign(in_.begin() + ptrdiff_t(inStart_), in_.begin() + ptrdiff_t(inStart_ + length));
    inStart_ += length;
    if (inStart_ == inEnd_) inStart_ = inEnd_ = 0;
    // What every caller relies on: a whole packet, its code and length there.
    assert(packet->size() >= kPacketPrefix && packet->size() <= maxPacket);
    assert(inStart_ <= inEnd_ && inEnd_ <= in_.size());
    return LinkStatus::kOk;
}

LinkStatus Connection::Send(std::span<const uint8_t> bytes, uint32_t timeoutMs) {
    const Deadline deadline = Deadline::After(timeoutMs);
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE that would
        // end the process.
        const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return LinkStatus::kBroken;
        switch (WaitFor(POLLOUT, deadline)) {
            case Wait::kReady: break;
            case Wait::kTimeout: return LinkStatus::kTimeout;
            case Wait::kFailed: return LinkStatus::kBroken;
        }
    }
    return LinkStatus::kOk;
}

// Waiters then see POLLHUP within a slice, and their recv or send reports the ended stream.
void Connection::Shutdown() { shutdown(fd_, SHUT_RDWR); }

}  // namespace obex
