// The device's OBEX push server: listens on TCP, serves each sender on a
// thread of its own (ServeSession), stores objects in the inbox folder and
// tells the device's programs through two named events: one set for each
// object stored, one at the end of a session that stored something.
//
// A few senders are served at once. When a newcomer finds every slot taken,
// the session that has waited longest for a request (one that never
// connected before one that did) gives up its slot, once it has waited
// evictAfterMs: silent connections never keep everyone out. When none has,
// the newcomer is answered "service unavailable" and closed. At start the
// partial files of receivers that died are removed from the inbox.
//
// Settings (HKEY_LOCAL_MACHINE "Software\Microsoft\Obex\Server", each
// optional): "Port" (REG_DWORD, default 6500), "Address" (REG_SZ, a numeric
// address to listen on, default 127.0.0.1: only this device unless
// configured), "MaxObjectSize" (REG_DWORD, bytes, default 1 GB),
// "MaxInboxSize" (REG_DWORD, bytes, default 2 GB: what the inbox may hold,
// its files and the objects being received together; an object that would
// pass it is refused as "database full").
#pragma once
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/base/types.h"
#include "platform/obex/connection.h"
#include "platform/obex/server_session.h"

namespace obex {

constexpr char16_t kServerKey[] = u"Software\\Microsoft\\Obex\\Server";
constexpr uint16_t kDefaultServerPort = 6500;
constexpr char16_t kObjectEventName[] = u"SendFromInboxtoBeamery";
constexpr char16_t kSessionEndEventName[] = u"SendFromInboxEndtoBeamery";

struct ServerConfig {
    Endpoint listen{"127.0.0.1", kDefaultServerPort};  // port 0: any free port (tests)
    SessionLimits limits;
    // Senders served at once; more are turned away until one leaves.
    unsigned maxSessions = 4;
    // A session waiting this long for a request (by the layer clock or in
    // real time) gives its slot to a newcomer.
    uint32_t evictAfterMs = 2'000;
    // Newcomers being answered "service unavailable" at once; more are
    // closed without an answer.
    unsigned maxRefusals = 4;
};

// The settings from the registry, defaults for what is missing or unusable.
ServerConfig LoadServerConfig();

class PushServer {
public:
    // The observer, when given, hears of every stored object and session end
    // on the session's thread (several sessions may call it at once), after
    // the named event is set. It must not stop the server (Stop waits for
    // that very thread).
    explicit PushServer(ServerConfig config, ServerObserver observer = {});
    ~PushServer();  // Stop()
    PushServer(const PushServer&) = delete;
    PushServer& operator=(const PushServer&) = delete;

    // Binds (SO_REUSEADDR), listens and starts accepting. ERROR_SUCCESS, or
    // ERROR_ADDRESS_ALREADY_ASSOCIATED when the port is taken,
    // ERROR_INVALID_PARAMETER for an address that is not numeric.
    DWORD Start();
    // Stops accepting, ends every session (their partial objects are
    // dropped) and waits for their threads.
    void Stop();

    bool running() const { return listenFd_ >= 0; }
    // The port listened on (the one chosen when the configuration said 0).
    uint16_t port() const { return port_; }

private:
    struct SessionSlot {
        std::unique_ptr<Connection> link;
        std::thread thread;
        std::atomic<bool> done{false};
        SessionWatch watch;
        bool refusing = false;  // only answers "service unavailable"
        bool evicted = false;   // its link was shut to make room
        bool Serving() const { return !done && !refusing && !evicted; }
    };

    void AcceptLoop();
    // Under sessionsLock_: how many slots serve senders; ends the longest
    // waiting session when it has waited long enough.
    unsigned Serving() const;
    unsigned Refusing() const;
    void MakeRoom();
    void Reap(bool all);
    void Notify(const ServerEvent& event);

    ServerConfig config_;
    ServerObserver observer_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    HANDLE objectEvent_ = nullptr;
    HANDLE sessionEndEvent_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    std::mutex sessionsLock_;
    std::list<SessionSlot> sessions_;
};

}  // namespace obex
