// The sending side: connect to a peer, push objects in pieces, abort one,
// disconnect. Every call blocks until the peer has answered (or the time-out
// on the layer clock passed), so a caller on a window thread or behind a
// stream interface sees each step's outcome in its result.
//
// Results: S_OK; E_FAIL when the peer answered with a refusal (its response
// code in lastResponse()); HRESULT_FROM_WIN32 of ERROR_TIMEOUT,
// ERROR_CONNECTION_REFUSED, ERROR_CONNECTION_ABORTED (the link broke),
// ERROR_INVALID_DATA (the answer broke the packet rules: the link is closed),
// ERROR_NOT_CONNECTED and E_UNEXPECTED (a call out of order).
//
// Body bytes are gathered into packets as large as the peer accepts (it says
// so in its answer to CONNECT; Debian's tools take 1024 bytes), each sent
// when full and answered "continue" before the next; EndPut sends what is
// left in the final PUT as End-of-Body.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/obex/connection.h"

namespace obex {

struct ObjectHeaders {
    std::u16string name;
    std::optional<uint32_t> length;  // sent as Length when the size is known and fits
    std::string type;                // MIME type, sent when not empty
};

class Client {
public:
    explicit Client(uint32_t timeoutMs = 30'000) : timeoutMs_(timeoutMs) {}
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Opens the link and sends CONNECT (with a Target header when given).
    HRESULT Connect(const Endpoint& peer, std::span<const uint8_t> target = {});
    // The same over a link already open (another transport, a test's pipe).
    HRESULT Connect(std::unique_ptr<Connection> link, std::span<const uint8_t> target = {});
    // Starts an object; nothing is sent until the first packet fills or EndPut.
    HRESULT BeginPut(const ObjectHeaders& headers);
    // Adds body bytes, sending every packet that fills.
    HRESULT Write(std::span<const uint8_t> bytes);
    // Sends the rest of the body in the final PUT; S_OK once the peer stored it.
    HRESULT EndPut();
    // Gives up the object being sent: the peer drops what it received.
    HRESULT Abort();
    // Sends DISCONNECT (when the link still stands) and closes the link.
    HRESULT Disconnect();

    bool connected() const { return link_ != nullptr; }
    bool putting() const { return putting_; }
    uint8_t lastResponse() const { return lastResponse_; }
    size_t peerMaxPacket() const { return peerMax_; }

private:
    // Sends one request packet and reads its answer into lastResponse_.
    HRESULT Exchange(const std::vector<uint8_t>& request, std::vector<uint8_t>* answer = nullptr);
    HRESULT LinkFailure(LinkStatus status);
    // Room left for body bytes in a PUT packet that carries the headers still to send.
    size_t BodyRoom() const;
    HRESULT SendPut(size_t bodyBytes, bool final);

    uint32_t timeoutMs_;
    std::unique_ptr<Connection> link_;
    size_t peerMax_ = 0;
    std::optional<uint32_t> connectionId_;
    uint8_t lastResponse_ = 0;
    bool putting_ = false;
    std::vector<uint8_t> firstHeaders_;  // the object's headers, until its first packet is sent
    std::vector<uint8_t> body_;          // body bytes not yet sent
};

}  // namespace obex
