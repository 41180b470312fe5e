/*
 * Moves request bytes over a connected socket and builds the address of a socket file. ReadAll
 * polls before each recv so a whole read ends by one deadline, and WriteAll loops over partial
 * sends. SocketAddress reaches a folder through an open descriptor when the full path does not fit
 * sun_path, and keeps that descriptor for its own life.
 */
#include "platform/user/remote/wire.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace user::remote {

bool ReadAll(int fd, uint8_t* buf, size_t n, std::chrono::steady_clock::time_point deadline) {
    size_t got = 0;
    while (got < n) {
        // The time left is worked out again on each pass, so every poll waits only for what
        // remains of the one deadline.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0) return false;
        ssize_t r = recv(fd, buf + got, n - got, 0);
        // A result of 0 means the peer closed before n bytes arrived, which also ends the read
        // with false.
        if (r <= 0) return false;
        got += size_t(r);
    }
    return true;
}

bool WriteAll(int fd, const uint8_t* buf, size_t n) {
    size_t sent = 0;
    while (sent < n) {
        // MSG_NOSIGNAL makes a send to a peer that has gone fail with EPIPE instead of raising
        // SIGPIPE.
        ssize_t r = send(fd, buf + sent, n - sent, MSG_NOSIGNAL);
        if (r <= 0) return false;
        sent += size_t(r);
    }
    return true;
}

SocketAddress::SocketAddress(const std::filesystem::path& file) {
    addr_.sun_family = AF_UNIX;
    std::string path = file.string();
    if (path.size() >= sizeof addr_.sun_path) {
        dirFd_ = open(file.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dirFd_ < 0) {
            error_ = errno;
            return;
        }
        // The path names dirFd_, so the descriptor stays open until the destructor and the address
        // is only usable while the object lives.
        path = "/proc/self/fd/" + std::to_string(dirFd_) + "/" + file.filename().string();
        if (path.size() >= sizeof addr_.sun_path) {
            error_ = ENAMETOOLONG;
            return;
        }
    }
    // The copy includes the terminating NUL, which the size checks above leave room for.
    std::memcpy(addr_.sun_path, path.c_str(), path.size() + 1);
    ok_ = true;
}

SocketAddress::~SocketAddress() {
    if (dirFd_ >= 0) close(dirFd_);
}

}  // namespace user::remote
