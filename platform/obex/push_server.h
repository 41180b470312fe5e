// The device's OBEX push server: listens on TCP, serves each sender on a
// thread of its own (ServeSession), stores objects in the inbox folder and
// tells the device's programs through two named events: one set for each
// object stored, one at the end of a session that stored something.
//
// Settings (HKEY_LOCAL_MACHINE "Software\Microsoft\Obex\Server", each
// optional): "Port" (REG_DWORD, default 6500), "Address" (REG_SZ, a numeric
// address to listen on, default 127.0.0.1: only this device unless
// configured), "MaxObjectSize" (REG_DWORD, bytes, default 1 GB).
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
    };

    void AcceptLoop();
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
