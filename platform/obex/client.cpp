/*
 * Runs one OBEX session over a Connection. CONNECT learns the peer's packet limit and connection
 * id, and BeginPut stages an object's headers. Write and EndPut cut the object's body into PUT
 * packets, while Abort and Disconnect end the object or the session. Each request goes through
 * Exchange, which keeps the answer's code in lastResponse_. A failed exchange goes through
 * LinkFailure, which drops the link and any object in progress.
 */
#include "platform/obex/client.h"

#include <algorithm>
#include <cassert>

#include "platform/obex/protocol.h"

namespace obex {

namespace {

// Codes from kRspSuccess through 0xA6 inclusive count as success.
bool IsSuccess(uint8_t response) { return response >= kRspSuccess && response <= 0xA6; }

}  // namespace

Client::~Client() { Disconnect(); }

HRESULT Client::LinkFailure(LinkStatus status) {
    // After a failed exchange the peer's state is unknown: the link is dropped.
    link_.reset();
    putting_ = false;
    body_.clear();
    switch (status) {
        case LinkStatus::kTimeout: return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
        case LinkStatus::kMalformed: return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
        default: return HRESULT_FROM_WIN32(ERROR_CONNECTION_ABORTED);
    }
}

// Send and both waits of Receive each get timeoutMs_, so one exchange can last about three
// time-outs; without `answer` only the response code is kept.
HRESULT Client::Exchange(const std::vector<uint8_t>& request, std::vector<uint8_t>* answer) {
    if (!link_) return HRESULT_FROM_WIN32(ERROR_NOT_CONNECTED);
    std::vector<uint8_t> local;
    std::vector<uint8_t>& reply = answer ? *answer : local;
    LinkStatus status = link_->Send(request, timeoutMs_);
    if (status == LinkStatus::kOk) status = link_->Receive(&reply, kMaxPacket, timeoutMs_, timeoutMs_);
    if (status != LinkStatus::kOk) return LinkFailure(status);
    assert(reply.size() >= kPacketPrefix);  // Receive hands over whole packets only
    lastResponse_ = reply[0];
    return S_OK;
}

HRESULT Client::Connect(const Endpoint& peer, std::span<const uint8_t> target) {
    if (link_) return E_UNEXPECTED;
    DWORD error = ERROR_SUCCESS;
    std::unique_ptr<Connection> link = Connection::Open(peer, timeoutMs_, &error);
    if (!link) return HRESULT_FROM_WIN32(error);
    return Connect(std::move(link), target);
}

HRESULT Client::Connect(std::unique_ptr<Connection> link, std::span<const uint8_t> target) {
    if (link_) return E_UNEXPECTED;
    link_ = std::move(link);
    PacketWriter request(kOpConnect);
    request.ConnectFields(uint16_t(kMaxPacket));
    if (!target.empty()) request.Bytes(kHdrTarget, target);
    std::vector<uint8_t> answer;
    if (HRESULT hr = Exchange(request.Finish(), &answer); FAILED(hr)) return hr;
    // A refusal counts whatever else it carries.
    if (!IsSuccess(lastResponse_)) {
        // lastResponse_ keeps the refusal's code, which the device turns into an unauthorized
        // error.
        link_.reset();
        return E_FAIL;
    }
    std::vector<Header> headers;
    if (answer.size() < kPacketPrefix + kConnectFields ||
        !ParseHeaders(std::span(answer).subspan(kPacketPrefix + kConnectFields), &headers))
        return LinkFailure(LinkStatus::kMalformed);
    // The peer's limit is the big-endian word two bytes into CONNECT's fields.
    peerMax_ = ReadBE16(&answer[kPacketPrefix + 2]);
    if (peerMax_ < kMinPeerPacket) return LinkFailure(LinkStatus::kMalformed);
    assert(peerMax_ <= kMaxPacket);
    // Reset so that an earlier session's id is never sent to this peer.
    connectionId_.reset();
    if (const Header* id = FindHeader(headers, kHdrConnectionId)) connectionId_ = id->value;
    return S_OK;
}

HRESULT Client::BeginPut(const ObjectHeaders& headers) {
    if (!link_) return HRESULT_FROM_WIN32(ERROR_NOT_CONNECTED);
    if (putting_) return E_UNEXPECTED;
    PacketWriter writer(kOpPut);
    if (connectionId_) writer.Quad(kHdrConnectionId, *connectionId_);
    // Each header must fit a packet with a body header beside it.
    const size_t room = peerMax_ - kPacketPrefix - kBodyHeaderPrefix;
    if (writer.size() + PacketWriter::TextHeaderSize(headers.name.size()) + 16 + headers.type.size() > room)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    writer.Text(kHdrName, headers.name);
    if (!headers.type.empty()) {
        std::vector<uint8_t> type(headers.type.begin(), headers.type.end());
        type.push_back(0);
        writer.Bytes(kHdrType, type);
    }
    if (headers.length) writer.Quad(kHdrLength, *headers.length);
    // Only the header bytes are kept; SendPut puts them into the first PUT packet.
    firstHeaders_.assign(writer.Headers().begin(), writer.Headers().end());
    body_.clear();
    putting_ = true;
    return S_OK;
}

size_t Client::BodyRoom() const {
    // BeginPut refused headers that leave no room beside a body header.
    assert(peerMax_ >= kPacketPrefix + firstHeaders_.size() + kBodyHeaderPrefix);
    // With peerMax_ 1024 and 40 header bytes staged, the first packet carries 1024 - kPacketPrefix
    // - kBodyHeaderPrefix - 40 body bytes, and each later packet 40 more.
    return peerMax_ - kPacketPrefix - firstHeaders_.size() - kBodyHeaderPrefix;
}

HRESULT Client::SendPut(size_t bodyBytes, bool final) {
    assert(putting_ && link_);
    assert(bodyBytes <= body_.size() && bodyBytes <= BodyRoom());
    PacketWriter request(final ? kOpPut | kFinal : kOpPut);
    request.Raw(firstHeaders_);
    request.Bytes(final ? kHdrEndOfBody : kHdrBody, std::span(body_.data(), bodyBytes));
    firstHeaders_.clear();
    body_.erase(body_.begin(), body_.begin() + ptrdiff_t(bodyBytes));
    if (HRESULT hr = Exchange(request.Finish()); FAILED(hr)) return hr;
    // A middle packet needs kRspContinue and the final one any success code; anything else ends
    // the object here, as LinkFailure already did on a broken link.
    if (lastResponse_ == (final ? kRspSuccess : kRspContinue) || (final && IsSuccess(lastResponse_))) return S_OK;
    putting_ = false;
    body_.clear();
    return E_FAIL;
}

HRESULT Client::Write(std::span<const uint8_t> bytes) {
    if (!putting_) return E_UNEXPECTED;
    // With room 1000, writing 2500 bytes sends two packets and keeps 500; writing exactly 1000
    // sends nothing and leaves that piece for EndPut's End-of-Body.
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    // Only whole packets go now; the last piece waits for EndPut, which may
    // have to send it in the final packet.
    while (body_.size() > BodyRoom())
        if (HRESULT hr = SendPut(BodyRoom(), false); FAILED(hr)) return hr;
    return S_OK;
}

HRESULT Client::EndPut() {
    if (!putting_) return E_UNEXPECTED;
    while (body_.size() > BodyRoom())
        if (HRESULT hr = SendPut(BodyRoom(), false); FAILED(hr)) return hr;
    // The final packet may carry no body bytes, and it carries the headers when no packet went
    // before it.
    const HRESULT hr = SendPut(body_.size(), true);
    putting_ = false;
    return hr;
}

HRESULT Client::Abort() {
    if (!putting_) return S_OK;
    // BeginPut always stages a Name header and SendPut clears firstHeaders_, so an empty
    // firstHeaders_ means a PUT was sent.
    const bool sentAny = firstHeaders_.empty();
    putting_ = false;
    body_.clear();
    firstHeaders_.clear();
    if (!sentAny) return S_OK;  // the peer never heard of the object
    PacketWriter request(kOpAbort);
    if (connectionId_) request.Quad(kHdrConnectionId, *connectionId_);
    if (HRESULT hr = Exchange(request.Finish()); FAILED(hr)) return hr;
    return IsSuccess(lastResponse_) ? S_OK : E_FAIL;
}

HRESULT Client::Disconnect() {
    if (!link_) return S_OK;
    // Abort may drop the link, hence the second check; Abort's failure is returned ahead of
    // DISCONNECT's.
    HRESULT hr = Abort();
    if (link_) {
        PacketWriter request(kOpDisconnect);
        if (connectionId_) request.Quad(kHdrConnectionId, *connectionId_);
        const HRESULT sent = Exchange(request.Finish());
        if (SUCCEEDED(hr)) hr = FAILED(sent) ? sent : IsSuccess(lastResponse_) ? S_OK : E_FAIL;
    }
    link_.reset();
    return hr;
}

}  // namespace obex
