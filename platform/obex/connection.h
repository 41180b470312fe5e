// One OBEX stream over TCP: whole packets in and out, every wait bounded by a
// deadline on the layer clock (platform/kernel/clock.h), so a peer that
// stalls, trickles or vanishes costs at most a time-out. Waits poll in short
// slices of real time and look at the layer clock between them; a test on a
// manual clock ends a wait by moving the clock past its deadline. A wait also
// ends once its time has passed in real time: a headless run's clock stands
// still while its window thread waits here, and a peer lives in real time.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/base/types.h"

namespace obex {

// A numeric address ("127.0.0.1", "::1") and a TCP port; no name look-up.
struct Endpoint {
    std::string address = "127.0.0.1";
    uint16_t port = 0;
};

enum class LinkStatus {
    kOk,
    kClosed,     // the peer ended the stream before a packet began
    kTimeout,    // the deadline passed
    kBroken,     // the stream failed or ended inside a packet
    kMalformed,  // a packet declared a length below its prefix or above the limit
};

class Connection {
public:
    // Takes ownership of a connected stream socket.
    explicit Connection(int fd);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects within timeoutMs. Null with *error (a platform error code):
    // ERROR_INVALID_PARAMETER for an address that is no numeric address,
    // ERROR_CONNECTION_REFUSED, ERROR_TIMEOUT, ERROR_NETWORK_UNREACHABLE.
    static std::unique_ptr<Connection> Open(const Endpoint& to, uint32_t timeoutMs, DWORD* error);

    // The next whole packet, at most maxPacket bytes. The first byte must come
    // within idleMs, the rest of the packet within packetMs of it.
    LinkStatus Receive(std::vector<uint8_t>* packet, size_t maxPacket, uint32_t idleMs, uint32_t packetMs);
    // Sends all the bytes within timeoutMs.
    LinkStatus Send(std::span<const uint8_t> bytes, uint32_t timeoutMs);

    // Ends the stream both ways; a Receive or Send blocked on another thread
    // returns at its next slice. Safe to call from any thread.
    void Shutdown();

private:
    // Where a wait ends: the layer clock's tick or as much real time, whichever comes first.
    struct Deadline {
        uint64_t tick;
        std::chrono::steady_clock::time_point real;
        static Deadline After(uint32_t ms);
        bool Passed() const;
    };
    enum class Wait { kReady, kTimeout, kFailed };
    Wait WaitFor(short events, const Deadline& deadline);
    // Reads what is there into the buffer; kOk when at least one byte came.
    LinkStatus Fill(const Deadline& deadline);

    int fd_;
    std::vector<uint8_t> in_;  // [inStart_, inEnd_) received and not yet handed out
    size_t inStart_ = 0;
    size_t inEnd_ = 0;
};

}  // namespace obex
