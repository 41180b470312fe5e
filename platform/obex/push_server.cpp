#include "platform/obex/push_server.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/sync.h"
#include "platform/obex/inbox.h"

namespace obex {

namespace {

// Real time between two looks at the stop flag while no sender calls.
constexpr int kAcceptSliceMs = 50;

}  // namespace

ServerConfig LoadServerConfig() {
    ServerConfig config;
    if (auto port = registry::ReadDword(HKEY_LOCAL_MACHINE, kServerKey, u"Port"); port && *port > 0 && *port <= 0xFFFF)
        config.listen.port = uint16_t(*port);
    if (auto address = registry::ReadString(HKEY_LOCAL_MACHINE, kServerKey, u"Address"); address && !address->empty())
        config.listen.address = Utf16ToUtf8(*address);
    if (auto cap = registry::ReadDword(HKEY_LOCAL_MACHINE, kServerKey, u"MaxObjectSize"); cap && *cap > 0)
        config.limits.maxObjectSize = *cap;
    if (auto cap = registry::ReadDword(HKEY_LOCAL_MACHINE, kServerKey, u"MaxInboxSize"); cap && *cap > 0)
        config.limits.maxInboxSize = *cap;
    return config;
}

PushServer::PushServer(ServerConfig config, ServerObserver observer)
    : config_(std::move(config)), observer_(std::move(observer)) {}

PushServer::~PushServer() { Stop(); }

DWORD PushServer::Start() {
    if (running()) return ERROR_SUCCESS;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(config_.listen.port);
    if (getaddrinfo(config_.listen.address.c_str(), port.c_str(), &hints, &found) != 0 || !found)
        return ERROR_INVALID_PARAMETER;
    const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    const bool listening = fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
                           bind(fd, found->ai_addr, found->ai_addrlen) == 0 && listen(fd, 8) == 0;
    const int err = errno;
    freeaddrinfo(found);
    if (!listening) {
        if (fd >= 0) close(fd);
        return err == EADDRINUSE ? ERROR_ADDRESS_ALREADY_ASSOCIATED
               : err == EACCES   ? ERROR_ACCESS_DENIED
                                 : ERROR_NOT_CONNECTED;
    }
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    listenFd_ = fd;
    InboxObject::RemoveLeftovers();
    objectEvent_ = CreateEventW(nullptr, FALSE, FALSE, kObjectEventName);
    sessionEndEvent_ = CreateEventW(nullptr, FALSE, FALSE, kSessionEndEventName);
    stopping_ = false;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return ERROR_SUCCESS;
}

void PushServer::Stop() {
    if (!running()) return;
    stopping_ = true;
    // Wakes the accept loop's poll now rather than at the end of its slice:
    // a program that ends would wait for it.
    shutdown(listenFd_, SHUT_RDWR);
    acceptThread_.join();
    {
        std::lock_guard lock(sessionsLock_);
        for (SessionSlot& slot : sessions_) slot.link->Shutdown();
    }
    Reap(true);
    close(listenFd_);
    listenFd_ = -1;
    for (HANDLE* event : {&objectEvent_, &sessionEndEvent_}) {
        if (*event) CloseHandle(*event);
        *event = nullptr;
    }
}

void PushServer::AcceptLoop() {
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (poll(&p, 1, kAcceptSliceMs) <= 0) continue;
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) continue;
        Reap(false);
        std::lock_guard lock(sessionsLock_);
        if (Serving() >= config_.maxSessions) MakeRoom();
        const bool busy = Serving() >= config_.maxSessions;
        if (busy && Refusing() >= config_.maxRefusals) {
            close(fd);  // more than can be answered at once: the sender may call again
            continue;
        }
        SessionSlot& slot = sessions_.emplace_back();
        slot.link = std::make_unique<Connection>(fd);
        slot.refusing = busy;
        slot.thread = std::thread([this, &slot] {
            if (slot.refusing) RefuseSession(*slot.link, config_.limits);
            else
                ServeSession(
                    *slot.link, config_.limits, [this](const ServerEvent& e) { Notify(e); }, &slot.watch);
            // Marked done first, so once the peer sees the stream end its slot
            // is free; the slot and its descriptor go at the next accept or
            // at Stop (whose join waits for this thread to finish here).
            slot.done = true;
            slot.link->Shutdown();
        });
    }
}

unsigned PushServer::Serving() const {
    return unsigned(
        std::count_if(sessions_.begin(), sessions_.end(), [](const SessionSlot& s) { return s.Serving(); }));
}

unsigned PushServer::Refusing() const {
    return unsigned(
        std::count_if(sessions_.begin(), sessions_.end(), [](const SessionSlot& s) { return s.refusing && !s.done; }));
}

void PushServer::MakeRoom() {
    SessionSlot* longest = nullptr;
    SessionWatch::Wait longestWait{};
    for (SessionSlot& slot : sessions_) {
        if (!slot.Serving()) continue;
        const std::optional<SessionWatch::Wait> wait = slot.watch.Now();
        if (!wait || wait->ms < config_.evictAfterMs) continue;
        // A peer that never connected goes first, then the one silent longest.
        const bool before = !longest || (!wait->connected && longestWait.connected) ||
                            (wait->connected == longestWait.connected && wait->ms > longestWait.ms);
        if (before) {
            longest = &slot;
            longestWait = *wait;
        }
    }
    if (!longest) return;
    longest->evicted = true;
    longest->link->Shutdown();  // its session ends at its next slice; Reap frees the slot
}

// Joins the threads of ended sessions (all of them when `all`, after Stop
// shut their links) and frees their slots.
void PushServer::Reap(bool all) {
    std::list<SessionSlot> ended;
    {
        std::lock_guard lock(sessionsLock_);
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            auto next = std::next(it);
            if (all || it->done) ended.splice(ended.end(), sessions_, it);
            it = next;
        }
    }
    for (SessionSlot& slot : ended) slot.thread.join();
}

void PushServer::Notify(const ServerEvent& event) {
    HANDLE named = event.kind == ServerEvent::Kind::kObjectStored ? objectEvent_ : sessionEndEvent_;
    if (named) SetEvent(named);
    if (observer_) observer_(event);
}

}  // namespace obex
