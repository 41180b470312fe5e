// The push server's side of one connection: CONNECT, PUT (objects into the
// inbox), ABORT and DISCONNECT; anything else is answered "not implemented".
//
// We offer the largest packet (0xFFFF) and answer every request with one
// small packet. A request that breaks the packet rules (a header longer than
// its packet, a CONNECT too short for its fields) is answered "bad request"
// and ends the session, since nothing after it can be trusted; a stalled
// peer ends it at the time-out. A peer that has not connected gets a short
// time-out between requests, so a silent connection does not keep its slot;
// the long idle wait is for a connected sender whose user picks a file. An
// object is stored only when its final PUT arrives (whether its last body
// piece came as Body or End-of-Body); a session that ends first leaves
// nothing of it.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/obex/connection.h"
#include "platform/stores/beam_inbox.h"

namespace obex {

struct SessionLimits {
    std::u16string inbox = poom::kBeamInbox;
    uint64_t maxObjectSize = uint64_t(1) << 30;
    // The inbox's total: the files it holds and the objects being received.
    uint64_t maxInboxSize = uint64_t(2) << 30;
    // Inside a packet, and between the packets of one object.
    uint32_t timeoutMs = 30'000;
    // Between requests: a connected sender may wait while its user picks a file.
    uint32_t idleTimeoutMs = 600'000;
    // Between requests before CONNECT (and for the first request).
    uint32_t connectTimeoutMs = 5'000;
};

// What a session shows the server, from the session's thread: whether it is
// waiting for its peer's next request, since when, and whether the peer has
// connected. The server reads it to choose which silent session gives up its
// slot to a newcomer.
class SessionWatch {
public:
    struct Wait {
        uint64_t ms;  // how long it has waited, by the layer clock or in real time, whichever is more
        bool connected;
    };
    void Waiting(bool connected);
    void Busy();
    // The wait going on, or nullopt while a request is handled.
    std::optional<Wait> Now() const;

private:
    mutable std::mutex lock_;
    bool waiting_ = false;
    bool connected_ = false;
    uint64_t sinceTick_ = 0;
    std::chrono::steady_clock::time_point sinceReal_;
};

struct ServerEvent {
    enum class Kind { kObjectStored, kSessionEnded };
    Kind kind = Kind::kObjectStored;
    std::u16string path;   // kObjectStored: the stored object's handheld path
    uint64_t size = 0;     // kObjectStored: its size in bytes
    unsigned objects = 0;  // kSessionEnded: objects the session stored
};
using ServerObserver = std::function<void(const ServerEvent&)>;

// Serves one peer until it disconnects, breaks the rules, falls silent or the
// link is shut down. Reports each stored object, then the session's end
// (only when it stored something), and its waits to `watch` when given.
// Returns the number of objects stored.
unsigned ServeSession(Connection& link, const SessionLimits& limits, const ServerObserver& observer,
                      SessionWatch* watch = nullptr);

// Turns a peer away while the server is busy: its first request (within the
// connect time-out) is answered "service unavailable", with the connect
// fields when it is a CONNECT, and the link is closed.
void RefuseSession(Connection& link, const SessionLimits& limits);

}  // namespace obex
