/*
 * Encodes and decodes OBEX packets. ParseHeaders splits a header block into Header entries whose
 * bytes are views into the input, which must outlive them; FindHeader and HeaderText read those
 * entries. PacketWriter builds a packet as an opcode, a two-byte length that Finish patches in,
 * optional CONNECT fields and then headers appended in call order.
 */
#include "platform/obex/protocol.h"

#include <cassert>

namespace obex {

bool ParseHeaders(std::span<const uint8_t> data, std::vector<Header>* out) {
    out->clear();
    size_t at = 0;
    while (at < data.size()) {
        Header h;
        h.id = data[at];
        const size_t left = data.size() - at;
        switch (FormOf(h.id)) {
            case HeaderForm::kText:
            case HeaderForm::kBytes: {
                // At least the id and length bytes must remain before the length can be read.
                if (left < kPacketPrefix) return false;
                const size_t length = ReadBE16(&data[at + 1]);
                // The length counts its own prefix, so a smaller value is malformed, and one
                // longer than what remains means a truncated block. On false, out keeps the
                // headers read before the bad one.
                if (length < kPacketPrefix || length > left) return false;
                h.bytes = data.subspan(at + kPacketPrefix, length - kPacketPrefix);
                at += length;
                break;
            }
            case HeaderForm::kByte:
                // A one-byte header takes 2 bytes: its id and its value. A quad header below takes
                // 5: its id and a big-endian 32-bit value.
                if (left < 2) return false;
                h.value = data[at + 1];
                at += 2;
                break;
            case HeaderForm::kQuad:
                if (left < 5) return false;
                h.value = ReadBE32(&data[at + 1]);
                at += 5;
                break;
        }
        // Repeated ids are all kept, and FindHeader returns the first of them.
        out->push_back(h);
    }
    return true;
}

const Header* FindHeader(const std::vector<Header>& headers, uint8_t id) {
    for (const Header& h : headers)
        if (h.id == id) return &h;
    return nullptr;
}

std::optional<std::u16string> HeaderText(const Header& header) {
    // An odd byte count cannot be UTF-16 and is rejected. Text stops at the first NUL unit, so the
    // terminator and anything after it are dropped, and an empty header gives an empty string.
    if (header.bytes.size() % 2) return std::nullopt;
    std::u16string text;
    text.reserve(header.bytes.size() / 2);
    for (size_t i = 0; i < header.bytes.size(); i += 2) {
        const char16_t unit = char16_t(ReadBE16(&header.bytes[i]));
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

PacketWriter::PacketWriter(uint8_t code) {
    bytes_.reserve(64);
    // Bytes 1 and 2 reserve the length, which Finish fills in.
    bytes_ = {code, 0, 0};
}

PacketWriter& PacketWriter::ConnectFields(uint16_t maxPacket) {
    // Version, a zero flags byte and the big-endian maximum packet size; headersAt_ records where
    // the headers begin.
    bytes_.insert(bytes_.end(), {kVersion, 0, uint8_t(maxPacket >> 8), uint8_t(maxPacket)});
    headersAt_ = bytes_.size();
    return *this;
}

namespace {

void PutLength(std::vector<uint8_t>& out, size_t length) {
    assert(length <= kMaxPacket);
    out.push_back(uint8_t(length >> 8));
    out.push_back(uint8_t(length));
}

}  // namespace

PacketWriter& PacketWriter::Text(uint8_t id, std::u16string_view text) {
    assert(FormOf(id) == HeaderForm::kText);
    bytes_.push_back(id);
    // An empty text is sent as a bare header, as a peer sends an empty Name.
    PutLength(bytes_, text.empty() ? kPacketPrefix : TextHeaderSize(text.size()));
    for (char16_t unit : text) {
        bytes_.push_back(uint8_t(unit >> 8));
        bytes_.push_back(uint8_t(unit));
    }
    // The terminator is written only for non-empty text, matching the bare header used for empty
    // text.
    if (!text.empty()) bytes_.insert(bytes_.end(), {0, 0});
    return *this;
}

PacketWriter& PacketWriter::Bytes(uint8_t id, std::span<const uint8_t> bytes) {
    assert(FormOf(id) == HeaderForm::kBytes);
    bytes_.push_back(id);
    PutLength(bytes_, kPacketPrefix + bytes.size());
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

PacketWriter& PacketWriter::Byte(uint8_t id, uint8_t value) {
    assert(FormOf(id) == HeaderForm::kByte);
    bytes_.insert(bytes_.end(), {id, value});
    return *this;
}

PacketWriter& PacketWriter::Quad(uint8_t id, uint32_t value) {
    assert(FormOf(id) == HeaderForm::kQuad);
    bytes_.insert(bytes_.end(), {id, uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
    return *this;
}

PacketWriter& PacketWriter::Raw(std::span<const uint8_t> headers) {
    bytes_.insert(bytes_.end(), headers.begin(), headers.end());
    return *this;
}

const std::vector<uint8_t>& PacketWriter::Finish() {
    assert(bytes_.size() <= kMaxPacket);
    // The length covers the whole packet, opcode and length bytes included: a packet with nothing
    // but an opcode is 3 bytes and gets 0x00 0x03.
    bytes_[1] = uint8_t(bytes_.size() >> 8);
    bytes_[2] = uint8_t(bytes_.size());
    return bytes_;
}

}  // namespace obex
