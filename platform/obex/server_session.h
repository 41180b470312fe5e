// The push server's side of one connection: CONNECT, PUT (objects into the
// inbox), ABORT and DISCONNECT; anything else is answered "not implemented".
//
// We offer the largest packet (0xFFFF) and answer every request with one
// small packet. A request that breaks the packet rules (a header longer than
// its packet, a CONNECT too short for its fields) is answered "bad request"
// and ends the session, since nothing after it can be trusted; a stalled
// peer ends it at the time-out. An object is stored only when its final PUT
// arrives (whether its last body piece came as Body or End-of-Body); a
// session that ends first leaves nothing of it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/obex/connection.h"

namespace obex {

struct SessionLimits {
    std::u16string inbox = u"\\My Documents";
    uint64_t maxObjectSize = uint64_t(1) << 30;
    // Inside a packet, and between the packets of one object.
    uint32_t timeoutMs = 30'000;
    // Between requests: a connected sender may wait while its user picks a file.
    uint32_t idleTimeoutMs = 600'000;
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
// (only when it stored something). Returns the number of objects stored.
unsigned ServeSession(Connection& link, const SessionLimits& limits, const ServerObserver& observer);

}  // namespace obex
