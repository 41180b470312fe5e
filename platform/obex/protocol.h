// OBEX packets and headers: the byte layout both ends of a session share.
//
// A packet is an opcode (request) or response code, its total length as a
// big-endian 16-bit count that includes these three bytes, the fields some
// packets carry before their headers (CONNECT and its answer: version, flags,
// maximum packet size), then headers. A header's two top id bits say its form:
//   00  text: id, length (2, BE, counting the three), UTF-16BE ending in 0x0000
//   01  bytes: id, length (2, BE, counting the three), the bytes
//   10  one byte: id, the byte
//   11  four bytes: id, a big-endian 32-bit value
// Everything read from a peer goes through ParseHeaders, which refuses any
// header that runs past its packet; nothing here trusts a declared length.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace obex {

// Requests; kFinal marks the last packet of a request.
constexpr uint8_t kFinal = 0x80;
constexpr uint8_t kOpConnect = 0x80;
constexpr uint8_t kOpDisconnect = 0x81;
constexpr uint8_t kOpPut = 0x02;
constexpr uint8_t kOpGet = 0x03;
constexpr uint8_t kOpSetPath = 0x85;
constexpr uint8_t kOpAbort = 0xFF;

// Responses (always with the final bit).
constexpr uint8_t kRspContinue = 0x90;
constexpr uint8_t kRspSuccess = 0xA0;
constexpr uint8_t kRspBadRequest = 0xC0;
constexpr uint8_t kRspUnauthorized = 0xC1;
constexpr uint8_t kRspForbidden = 0xC3;
constexpr uint8_t kRspNotAcceptable = 0xC6;
constexpr uint8_t kRspEntityTooLarge = 0xCD;
constexpr uint8_t kRspInternalError = 0xD0;
constexpr uint8_t kRspNotImplemented = 0xD1;
constexpr uint8_t kRspServiceUnavailable = 0xD3;
constexpr uint8_t kRspDatabaseFull = 0xE0;

// Header ids.
constexpr uint8_t kHdrName = 0x01;
constexpr uint8_t kHdrDescription = 0x05;
constexpr uint8_t kHdrType = 0x42;
constexpr uint8_t kHdrTime = 0x44;
constexpr uint8_t kHdrTarget = 0x46;
constexpr uint8_t kHdrBody = 0x48;
constexpr uint8_t kHdrEndOfBody = 0x49;
constexpr uint8_t kHdrWho = 0x4A;
constexpr uint8_t kHdrLength = 0xC3;
constexpr uint8_t kHdrConnectionId = 0xCB;

enum class HeaderForm : uint8_t { kText = 0x00, kBytes = 0x40, kByte = 0x80, kQuad = 0xC0 };
constexpr HeaderForm FormOf(uint8_t id) { return HeaderForm(id & 0xC0); }

constexpr uint8_t kVersion = 0x10;    // 1.0
constexpr size_t kPacketPrefix = 3;   // code and length
constexpr size_t kConnectFields = 4;  // version, flags, maximum packet size
// The largest packet a 16-bit length can declare; what we offer to receive.
constexpr size_t kMaxPacket = 0xFFFF;
// The smallest maximum a peer may declare; anything less is not OBEX.
constexpr size_t kMinPeerPacket = 255;
// Room a Body or End-of-Body header takes besides its bytes.
constexpr size_t kBodyHeaderPrefix = 3;
static_assert(kMaxPacket <= 0xFFFF, "a packet's length is a 16-bit field");
static_assert(kMinPeerPacket > kPacketPrefix + kConnectFields && kMinPeerPacket > kPacketPrefix + kBodyHeaderPrefix,
              "the smallest packet a peer may declare holds a body header");

// One header of a parsed packet. `bytes` points into the packet: for text and
// byte headers the payload, for one- and four-byte headers empty, with the
// number in `value`.
struct Header {
    uint8_t id = 0;
    std::span<const uint8_t> bytes;
    uint32_t value = 0;
};

inline uint16_t ReadBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t ReadBE32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The headers in `data` (what follows a packet's fixed fields). False when
// one is cut short, declares less than its own prefix or runs past the data;
// *out then holds those before it.
bool ParseHeaders(std::span<const uint8_t> data, std::vector<Header>* out);

// The first header with the id, or null.
const Header* FindHeader(const std::vector<Header>& headers, uint8_t id);

// A text header's payload as UTF-16: big-endian units up to the first zero.
// Nullopt when the payload has an odd number of bytes.
std::optional<std::u16string> HeaderText(const Header& header);

// Builds one packet. The length field is filled in by Finish(); adding more
// than a 16-bit length can declare is a caller's error (asserted).
class PacketWriter {
public:
    explicit PacketWriter(uint8_t code);
    // CONNECT and its answer: version 1.0, no flags, our maximum packet size.
    PacketWriter& ConnectFields(uint16_t maxPacket);
    PacketWriter& Text(uint8_t id, std::u16string_view text);
    PacketWriter& Bytes(uint8_t id, std::span<const uint8_t> bytes);
    PacketWriter& Byte(uint8_t id, uint8_t value);
    PacketWriter& Quad(uint8_t id, uint32_t value);
    // Headers already encoded (by another writer's Headers()).
    PacketWriter& Raw(std::span<const uint8_t> headers);
    // What was added after the prefix and fields: the encoded headers.
    std::span<const uint8_t> Headers() const { return std::span(bytes_).subspan(headersAt_); }
    size_t size() const { return bytes_.size(); }
    // The finished packet.
    const std::vector<uint8_t>& Finish();

    // The size a text header of `units` characters takes (with its zero).
    static size_t TextHeaderSize(size_t units) { return kPacketPrefix + 2 * (units + 1); }

private:
    std::vector<uint8_t> bytes_;
    size_t headersAt_ = kPacketPrefix;
};

}  // namespace obex
