// The requests between processes, as they travel through a process's socket.
//
// A request is a 40-byte header, then its data:
//   u32 magic "HWM1", u32 kind (1 post, 2 send, 3 send with data, 4 come forward),
//   u64 window, u32 message, u64 wParam, i64 lParam, u32 data length;
// a send is answered with an i64 result.
#pragma once
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace user::remote {

constexpr uint32_t kMagic = 0x314D5748;  // "HWM1"
constexpr size_t kHeader = 40;
// How long a peer has to say what it wants, and a sender to be answered (x4).
constexpr int kTimeoutMs = 5000;
enum Kind : uint32_t { kPost = 1, kSend = 2, kSendData = 3, kForeground = 4 };

// Reads exactly n bytes before the deadline: a peer that trickles or stalls
// cannot hold the reader for long.
bool ReadAll(int fd, uint8_t* buf, size_t n, std::chrono::steady_clock::time_point deadline);
bool WriteAll(int fd, const uint8_t* buf, size_t n);

// The address of a socket file, whatever the length of its folder's path:
// a socket path holds at most 107 bytes and device folders can be deeper, so
// a long one is reached through a descriptor of its folder
// ("/proc/self/fd/N/<pid>.sock"); the socket stays in the folder either way,
// guarded by the folder's permissions.
class SocketAddress {
public:
    explicit SocketAddress(const std::filesystem::path& file);
    ~SocketAddress();
    SocketAddress(const SocketAddress&) = delete;
    SocketAddress& operator=(const SocketAddress&) = delete;

    bool ok() const { return ok_; }
    int error() const { return error_; }  // errno when not ok
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&addr_); }
    socklen_t size() const { return sizeof addr_; }

private:
    sockaddr_un addr_{};
    int dirFd_ = -1;
    int error_ = 0;
    bool ok_ = false;
};

}  // namespace user::remote
