/*
 * Writes and reads the text forms used inside records: NUL-ended UTF-16, and the same preceded by
 * a u32 byte count that includes the NUL. RecordBuilder grows its buffer and writes the type and
 * size in front once a record is done. ByteReader clears ok_ on any malformed or truncated text.
 */
#include "fileio/streams/records.h"

#include <algorithm>

#include "fileio/streams/stream.h"

void RecordBuilder::NulText(const WCHAR* text) {
    for (size_t i = 0; text && text[i]; ++i) U16(text[i]);
    U16(0);
}

// An empty or null text is written as count 1 and one zero byte; "ab" gives count 6 and the units
// a, b, 0.
void RecordBuilder::CountedText(const WCHAR* text) {
    if (!text || !*text) {
        U32(1);
        U8(0);
        return;
    }
    size_t n = 0;
    while (text[n]) ++n;
    U32(uint32_t((n + 1) * 2));
    NulText(text);
}

// Doubling keeps appends amortised, while a larger need is met at once.
void RecordBuilder::Enlarge(size_t n) { bytes_.resize(std::max(2 * bytes_.size(), used_ + n)); }

bool RecordBuilder::Seal(uint16_t type) {
    if (!Fits()) return false;
    le::WriteU16(bytes_.data(), type);
    le::WriteU16(bytes_.data() + 2, uint16_t(Size()));
    return true;
}

bool RecordBuilder::Emit(Stream& stream, uint16_t type) {
    return Seal(type) && stream.Write(bytes_.data(), uint32_t(used_));
}

bool ByteReader::NulText(std::u16string& out) {
    out.clear();
    for (;;) {
        if (Left() < 2) {
            ok_ = false;
            return false;
        }
        WCHAR c = le::ReadU16(p_);
        p_ += 2;
        if (!c) return ok_;
        out.push_back(c);
    }
}

bool ByteReader::CountedText(std::u16string& out, bool* present) {
    out.clear();
    if (present) *present = false;
    uint32_t bytes = U32();
    if (!ok_) return false;
    // Counts 0 and 1 stand for an absent text and skip as many bytes, matching the single zero
    // byte the builder writes.
    if (bytes < 2) {
        // An absent text: its length says how many bytes stand in for it.
        Bytes(bytes);
        return ok_;
    }
    if (bytes % 2 || bytes > Left()) {
        ok_ = false;
        return false;
    }
    const uint8_t* text = Bytes(bytes);
    size_t units = bytes / 2;
    // The last unit is the NUL; a NUL earlier would make the text shorter
    // than its length says.
    if (le::ReadU16(text + 2 * (units - 1)) != 0) {
        ok_ = false;
        return false;
    }
    out.resize(units - 1);
    for (size_t i = 0; i + 1 < units; ++i) {
        out[i] = le::ReadU16(text + 2 * i);
        if (!out[i]) {
            ok_ = false;
            return false;
        }
    }
    if (present) *present = true;
    return true;
}
