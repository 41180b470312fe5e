// Building a record's data and taking one apart, for the file writers and
// readers: little-endian fields appended to a growing buffer, and a cursor
// that refuses to read past the data it was given.
#pragma once
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/endian.h"
#include "platform/base/types.h"

class Stream;

// The data of one record, grown as fields are appended. Emit writes header
// and data in one stream write; a record whose data outgrew the 65,535 bytes
// a length field can say is refused instead of being cut.
class RecordBuilder {
public:
    RecordBuilder() { bytes_.resize(4096); }

    void Start() { used_ = kHeader; }
    void U8(uint8_t v) { *Grow(1) = v; }
    void U16(uint16_t v) { le::WriteU16(Grow(2), v); }
    void I16(int16_t v) { le::WriteI16(Grow(2), v); }
    void U32(uint32_t v) { le::WriteU32(Grow(4), v); }
    void I32(int32_t v) { le::WriteI32(Grow(4), v); }
    void F64(double v) { le::WriteF64(Grow(8), v); }
    void Bytes(const void* data, size_t n) {
        if (n) std::memcpy(Grow(n), data, n);
    }
    // The text's units and a NUL (an empty text for null).
    void NulText(const WCHAR* text);
    // u32 byte length with the NUL, the text, the NUL; an absent (null or
    // empty) text is length 1 and one zero byte.
    void CountedText(const WCHAR* text);

    size_t Size() const {
        assert(used_ >= kHeader);  // Start came first
        return used_ - kHeader;
    }
    const uint8_t* Data() const { return bytes_.data() + kHeader; }
    bool Fits() const { return Size() <= 0xFFFF; }
    // Fills the header in; false when the data do not fit a record.
    bool Seal(uint16_t type);
    // Seal and one stream write of the record; false when the data do not
    // fit (nothing written) or the stream failed.
    bool Emit(Stream& stream, uint16_t type);
    // The whole record, header and data, once sealed.
    const uint8_t* Frame() const { return bytes_.data(); }
    size_t FrameSize() const { return used_; }

private:
    static constexpr size_t kHeader = 4;  // u16 type, u16 length
    static_assert(kHeader == 2 * sizeof(uint16_t));
    // Room for n more bytes, which the caller writes, all of them. A row
    // record appends a few fields for each of its cells: the room is
    // checked inline and the buffer only grows, out of line, when full.
    uint8_t* Grow(size_t n) {
        if (bytes_.size() - used_ < n) Enlarge(n);
        uint8_t* at = bytes_.data() + used_;
        used_ += n;
        return at;
    }
    void Enlarge(size_t n);
    std::vector<uint8_t> bytes_;  // the buffer: its first used_ bytes are the record
    size_t used_ = 0;
};

// Reads fields from a record's data. A read past the end gives zeros and
// clears ok for good, so a parser checks once at the end.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t length) : p_(data), end_(data + length) {}

    uint8_t U8() { return Take(1) ? p_[-1] : 0; }
    uint16_t U16() { return Take(2) ? le::ReadU16(p_ - 2) : 0; }
    int16_t I16() { return int16_t(U16()); }
    uint32_t U32() { return Take(4) ? le::ReadU32(p_ - 4) : 0; }
    int32_t I32() { return int32_t(U32()); }
    double F64() { return Take(8) ? le::ReadF64(p_ - 8) : 0.0; }
    const uint8_t* Bytes(size_t n) { return Take(n) ? p_ - n : nullptr; }
    // Units up to a NUL (taken too); fails when no NUL comes before the end.
    bool NulText(std::u16string& out);
    // A counted text: present (true with out set), absent (length below 2:
    // true with out empty and *present false), or malformed (ok cleared).
    bool CountedText(std::u16string& out, bool* present = nullptr);

    size_t Left() const { return size_t(end_ - p_); }
    bool AtEnd() const { return p_ == end_; }
    bool ok() const { return ok_; }
    void Fail() { ok_ = false; }

private:
    bool Take(size_t n) {
        if (!ok_ || Left() < n) {
            ok_ = false;
            return false;
        }
        p_ += n;
        return true;
    }
    const uint8_t* p_;
    const uint8_t* end_;
    bool ok_ = true;
};
