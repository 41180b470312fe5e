/*
 * Runs the server side of one connection. Session::Run loops: it receives a packet, Handle turns
 * it into a response code, and Answer sends that back. The loop stops when the link fails, a send
 * fails or a request sets ended_. Put collects the object's name, opens an InboxObject at the
 * first body piece, appends each piece and commits on the final PUT. SessionWatch records each
 * wait so the server can pick a silent session to evict. ServeSession and RefuseSession differ
 * only in refusing_ and the observer.
 */
#include "platform/obex/server_session.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/error.h"
#include "platform/kernel/clock.h"
#include "platform/obex/inbox.h"
#include "platform/obex/protocol.h"

namespace obex {

namespace {

// Maps a Begin, Append or Commit error to the response sent; anything other than a size or space
// error becomes an internal error.
uint8_t ResponseForStoreError(DWORD error) {
    switch (error) {
        case ERROR_FILE_TOO_LARGE: return kRspEntityTooLarge;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return kRspDatabaseFull;
        default: return kRspInternalError;
    }
}

class Session {
public:
    Session(Connection& link, const SessionLimits& limits, const ServerObserver& observer, SessionWatch* watch,
            bool refusing)
        : link_(link), limits_(limits), observer_(observer), watch_(watch), refusing_(refusing) {}

    unsigned Run() {
        std::vector<uint8_t> packet;
        for (;;) {
            // Inside a PUT the short packet time-out applies, once connected the long idle one,
            // and before CONNECT the connect one; a refusing session never connects, so it waits
            // only that.
            const uint32_t idle = putStarted_  ? limits_.timeoutMs
                                  : connected_ ? limits_.idleTimeoutMs
                                               : limits_.connectTimeoutMs;
            // Waiting before Receive and Busy after it make Now report a wait only while the
            // session blocks for a request, never while it writes to the inbox.
            if (watch_) watch_->Waiting(connected_);
            const LinkStatus status = link_.Receive(&packet, kMaxPacket, idle, limits_.timeoutMs);
            if (watch_) watch_->Busy();
            if (status != LinkStatus::kOk) break;
            if (!Answer(Handle(packet)) || ended_) break;
        }
        object_.reset();  // a partial object is dropped with its file
        // Reported after the loop, so every kObjectStored event of the session comes before this
        // one.
        if (stored_ && observer_) {
            ServerEvent e;
            e.kind = ServerEvent::Kind::kSessionEnded;
            e.objects = stored_;
            observer_(e);
        }
        return stored_;
    }

private:
    // The answer to one request; the session ends after it when ended_ is set.
    uint8_t Handle(const std::vector<uint8_t>& packet) {
        assert(packet.size() >= kPacketPrefix && packet.size() <= kMaxPacket);  // Receive's whole packet
        assert(!ended_);
        const uint8_t opcode = packet[0];
        // Every answer to CONNECT carries the connect fields, a refusal too.
        connectAnswer_ = opcode == kOpConnect;
        if (refusing_) return Fail(kRspServiceUnavailable);
        // SETPATH has two bytes of fields before its headers. For example, a 7-byte CONNECT is the
        // 3-byte prefix plus 4 fields with no headers, while a 6-byte one is answered bad request.
        const size_t fields = opcode == kOpConnect ? kConnectFields : opcode == kOpSetPath ? 2 : 0;
        if (packet.size() < kPacketPrefix + fields ||
            !ParseHeaders(std::span(packet).subspan(kPacketPrefix + fields), &headers_))
            return Fail(kRspBadRequest);
        switch (opcode) {
            case kOpConnect: return Connect(packet);
            case kOpPut:
            case kOpPut | kFinal: return Put(opcode & kFinal);
            case kOpAbort: EndObject(); return kRspSuccess;
            case kOpDisconnect:
                EndObject();
                ended_ = true;
                return kRspSuccess;
            default:
                // GET, SETPATH and the rest: this server only receives.
                EndObject();
                return kRspNotImplemented;
        }
    }

    uint8_t Connect(const std::vector<uint8_t>& packet) {
        assert(packet.size() >= kPacketPrefix + kConnectFields);  // Handle checked the fields are there
        // The peer's maximum packet size follows version and flags, at offset 5; a value under 255
        // ends the session.
        if (ReadBE16(&packet[kPacketPrefix + 2]) < kMinPeerPacket) return Fail(kRspBadRequest);
        EndObject();
        connected_ = true;
        return kRspSuccess;
    }

    uint8_t Put(bool final) {
        assert(!object_ || putStarted_);  // an object is open only inside a PUT
        putStarted_ = true;
        // The object's headers may come in several packets, up to its first body piece.
        if (const Header* name = FindHeader(headers_, kHdrName); name && !object_) {
            std::optional<std::u16string> text = HeaderText(*name);
            if (!text) return Fail(kRspBadRequest);
            name_ = std::move(*text);
        }
        // Checked on every PUT packet that carries a Length, even after the object is open.
        if (const Header* length = FindHeader(headers_, kHdrLength); length && length->value > limits_.maxObjectSize)
            return Fail(kRspEntityTooLarge);
        for (const Header& h : headers_) {
            if (h.id != kHdrBody && h.id != kHdrEndOfBody) continue;
            if (!object_) {
                DWORD error = ERROR_SUCCESS;
                // Only the session's first Begin passes true; inboxCounted_ stays set for every
                // later object.
                object_ = InboxObject::Begin(limits_.inbox, name_, limits_.maxObjectSize, limits_.maxInboxSize, &error,
                                             !inboxCounted_);
                if (!object_) return Fail(ResponseForStoreError(error));
                inboxCounted_ = true;
            }
            if (const DWORD error = object_->Append(h.bytes)) return Fail(ResponseForStoreError(error));
        }
        // A non-final packet leaves the object open for the next PUT packet.
        if (!final) return kRspContinue;
        // A final PUT with no body at all asks to delete the object: refused,
        // this server never removes anything.
        if (!object_) {
            EndObject();
            return kRspForbidden;
        }
        std::u16string path;
        if (const DWORD error = object_->Commit(&path)) return Fail(ResponseForStoreError(error));
        ++stored_;
        if (observer_) {
            ServerEvent e;
            e.kind = ServerEvent::Kind::kObjectStored;
            e.path = path;
            e.size = object_->size();
            observer_(e);
        }
        EndObject();
        return kRspSuccess;
    }

    // Runs on ABORT, DISCONNECT, other requests, CONNECT and after each commit, so no object or
    // name carries into the next PUT.
    void EndObject() {
        object_.reset();
        putStarted_ = false;
        name_.clear();
    }

    // A refusal the session does not survive: the peer may still be sending
    // the rest of what was refused.
    uint8_t Fail(uint8_t response) {
        EndObject();
        ended_ = true;
        return response;
    }

    // The response byte is the packet's code and Finish fills in the length: 3 bytes, or 7 with
    // connect fields. False when the send fails, which ends Run's loop.
    bool Answer(uint8_t response) {
        PacketWriter writer(response);
        if (connectAnswer_) writer.ConnectFields(uint16_t(kMaxPacket));
        connectAnswer_ = false;
        return link_.Send(writer.Finish(), limits_.timeoutMs) == LinkStatus::kOk;
    }

    Connection& link_;
    const SessionLimits& limits_;
    const ServerObserver& observer_;
    SessionWatch* watch_;
    const bool refusing_;
    std::vector<Header> headers_;
    std::unique_ptr<InboxObject> object_;
    std::u16string name_;
    bool putStarted_ = false;
    bool inboxCounted_ = false;  // the inbox listed by this session's first object
    bool connected_ = false;
    bool connectAnswer_ = false;
    bool ended_ = false;
    unsigned stored_ = 0;
};

}  // namespace

void SessionWatch::Waiting(bool connected) {
    std::lock_guard lock(lock_);
    waiting_ = true;
    connected_ = connected;
    sinceTick_ = devclock::Ticks();
    sinceReal_ = std::chrono::steady_clock::now();
}

void SessionWatch::Busy() {
    std::lock_guard lock(lock_);
    waiting_ = false;
}

std::optional<SessionWatch::Wait> SessionWatch::Now() const {
    std::lock_guard lock(lock_);
    if (!waiting_) return std::nullopt;
    const auto real = std::chrono::steady_clock::now() - sinceReal_;
    const uint64_t realMs = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(real).count());
    const uint64_t now = devclock::Ticks();
    const uint64_t tickMs = now > sinceTick_ ? now - sinceTick_ : 0;  // a clock set back has not waited
    // The larger clock wins, e.g. 3000 ms by ticks against 1200 ms real gives 3000.
    return Wait{std::max(tickMs, realMs), connected_};
}

unsigned ServeSession(Connection& link, const SessionLimits& limits, const ServerObserver& observer,
                      SessionWatch* watch) {
    return Session(link, limits, observer, watch, false).Run();
}

// Handle answers every request of a refusing Session through Fail, so Run stops after one answer.
void RefuseSession(Connection& link, const SessionLimits& limits) { Session(link, limits, {}, nullptr, true).Run(); }

}  // namespace obex
