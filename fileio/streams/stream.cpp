#include "fileio/streams/stream.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/heap.h"
#include "fileio/streams/password.h"
#include "platform/base/codepage.h"
#include "platform/base/endian.h"
#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/memory.h"

namespace {

// Bytes a text read decodes at a time, and the most a multi-byte character
// can leave undecoded at the end of a block. A block is large so that a big
// import takes few reads and few conversions.
constexpr uint32_t kTextBlock = 65536;
constexpr uint32_t kMaxCarry = 3;
// The text area: the decoded characters, then the bytes they come from.
constexpr uint32_t kTextUnits = kMaxCarry + kTextBlock;
constexpr size_t kTextAreaBytes = kTextUnits * sizeof(WCHAR) + kTextUnits;
// Enciphered writes go out in pieces of this size.
constexpr uint32_t kCipherPiece = 1024;
// Reads take the file in blocks of this size.
constexpr uint32_t kReadAhead = 65536;

bool Failed(HRESULT hr) { return hr < 0; }

}  // namespace

void SetFileWriteError() {
    DWORD e = GetLastError();
    SetAppError(e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL ? kErrDiskFull : kErrFileWrite);
}

// FileStream.

FileStream::FileStream(HANDLE file) : file(file) {}

FileStream::~FileStream() { HeapFreeBlock(text_); }

void FileStream::Seek(uint32_t offset) {
    aheadIndex_ = aheadEnd_ = 0;
    LONG high = 0;
    SetFilePointer(file, LONG(offset), &high, FILE_BEGIN);
    position = offset;
}

void FileStream::DropReadAhead() {
    if (aheadIndex_ < aheadEnd_) Seek(position);
    aheadIndex_ = aheadEnd_ = 0;
}

bool FileStream::Write(const void* data, uint32_t count) {
    if (count == 0) return true;
    DropReadAhead();
    DWORD written = 0;
    if (!cipher_) {
        if (!WriteFile(file, data, count, &written, nullptr) || written != count) {
            SetFileWriteError();
            return false;
        }
        position += count;
        return true;
    }
    // The caller's bytes stay plain: each piece is enciphered in a local area.
    uint8_t piece[kCipherPiece];
    const auto* source = static_cast<const uint8_t*>(data);
    bool ok = true;
    for (uint32_t done = 0; done < count;) {
        uint32_t n = std::min(kCipherPiece, count - done);
        std::memcpy(piece, source + done, n);
        cipher_->Encipher(uint64_t(position) + done, piece, n);
        if (!WriteFile(file, piece, n, &written, nullptr) || written != n) {
            ok = false;
            break;
        }
        done += n;
    }
    sodium_memzero(piece, sizeof piece);
    if (!ok) {
        SetFileWriteError();
        return false;
    }
    position += count;
    return true;
}

uint32_t FileStream::Read(void* buffer, uint32_t count) {
    if (count == 0) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t got = 0;
    bool failed = false;
    while (got < count) {
        if (aheadIndex_ == aheadEnd_) {
            DWORD n = 0;
            if (count - got >= kReadAhead) {
                // A large read goes straight into the caller's buffer.
                failed = !ReadFile(file, out + got, count - got, &n, nullptr);
                if (failed || n == 0) break;
                got += n;
                continue;
            }
            if (!ahead_) ahead_ = std::make_unique<uint8_t[]>(kReadAhead);
            failed = !ReadFile(file, ahead_.get(), kReadAhead, &n, nullptr);
            if (failed || n == 0) break;
            aheadIndex_ = 0;
            aheadEnd_ = n;
        }
        uint32_t n = std::min(count - got, aheadEnd_ - aheadIndex_);
        std::memcpy(out + got, ahead_.get() + aheadIndex_, n);
        aheadIndex_ += n;
        got += n;
    }
    if (failed || got == 0) {
        SetAppError(kErrFileRead);
        if (got == 0) return 0;
    }
    // The cipher and the MAC see the bytes as they are handed out, in order.
    if (cipher_) cipher_->Decipher(position, out, got);
    // The position follows the bytes delivered, so that it stays the file
    // offset the keystream is indexed by.
    position += got;
    return got;
}

namespace {

enum class Utf8Shape { kAscii, kUtf8, kOther };

// How many of the n bytes at p are ASCII before the first that is not:
// eight at a time while they last, most texts being ASCII throughout.
uint32_t AsciiPrefix(const uint8_t* p, uint32_t n) {
    uint32_t i = 0;
    for (uint64_t word; i + 8 <= n; i += 8) {
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080u) break;
    }
    while (i < n && p[i] < 0x80) ++i;
    return i;
}

// What the bytes show: plain ASCII so far, UTF-8 with a character past
// ASCII, or something else. A well-formed sequence cut by the block's end
// (not the text's) is left in *cut, the bytes before it judged alone.
Utf8Shape ShapeOf(const uint8_t* p, uint32_t n, bool whole, uint32_t* cut) {
    *cut = 0;
    bool beyondAscii = false;
    uint32_t i = 0;
    while (i < n) {
        const uint8_t b = p[i];
        if (b < 0x80) {
            i += AsciiPrefix(p + i, n - i);
            continue;
        }
        uint32_t length;
        uint32_t least;  // the smallest code point of that length
        if (b >= 0xC2 && b <= 0xDF) length = 2, least = 0x80;
        else if (b >= 0xE0 && b <= 0xEF) length = 3, least = 0x800;
        else if (b >= 0xF0 && b <= 0xF4) length = 4, least = 0x10000;
        else return Utf8Shape::kOther;
        if (i + length > n) {
            if (whole) return Utf8Shape::kOther;
            for (uint32_t k = i + 1; k < n; ++k)
                if ((p[k] & 0xC0) != 0x80) return Utf8Shape::kOther;
            *cut = n - i;
            break;
        }
        uint32_t cp = b & (0x7F >> length);
        for (uint32_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return Utf8Shape::kOther;
            cp = cp << 6 | (p[i + k] & 0x3F);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return Utf8Shape::kOther;
        beyondAscii = true;
        i += length;
    }
    return beyondAscii ? Utf8Shape::kUtf8 : Utf8Shape::kAscii;
}

}  // namespace

bool FileStream::FillText() {
    DropReadAhead();
    auto* bytes = reinterpret_cast<uint8_t*>(text_ + kTextUnits);
    std::memcpy(bytes, carry_, carryCount_);
    DWORD got = 0;
    if (!ReadFile(file, bytes + carryCount_, kTextBlock, &got, nullptr)) {
        // A failed read ends the text with the error pending.
        SetAppError(kErrFileRead);
        got = 0;
    }
    uint32_t total = carryCount_ + got;
    carryCount_ = 0;
    if (total == 0) return false;
    // Until the text shows a byte past ASCII it reads alike in UTF-8 and in
    // the code page; the first block that does decides between them. A
    // sequence cut by the block's end waits for the next block.
    uint32_t held = 0;
    if (atStart_) {
        atStart_ = false;
        if (total >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
            total -= 3;
            std::memmove(bytes, bytes + 3, total);
            undecided_ = false;
            codePage_ = CP_UTF8;
            asciiSame_ = true;
            if (total == 0) return FillText();
        }
    }
    bool ascii = false, asciiKnown = false;  // a block found plain ASCII is not scanned again
    if (undecided_) {
        switch (ShapeOf(bytes, total, got < kTextBlock, &held)) {
            case Utf8Shape::kAscii: ascii = asciiKnown = true; break;
            case Utf8Shape::kUtf8:
                undecided_ = false;
                codePage_ = CP_UTF8;
                asciiSame_ = true;
                break;
            case Utf8Shape::kOther: undecided_ = false; break;
        }
        if (!undecided_) held = 0;
    }
    const uint32_t read = total;
    total -= held;

    if (!asciiKnown) ascii = AsciiPrefix(bytes, total) == total;
    if (ascii && asciiSame_) {
        for (uint32_t i = 0; i < total; ++i) text_[i] = bytes[i];
        textCount_ = total;
        textIndex_ = 0;
        carryCount_ = held;
        std::memcpy(carry_, bytes + total, held);
        return true;
    }
    // A character may straddle the end of the block: the longest strictly
    // decodable prefix is taken and the rest waits for the next block. Only
    // at the end of the file, or for bytes that are wrong anyway, the
    // replacement character stands in.
    const int capacity = int(kTextUnits);
    int units = 0;
    uint32_t used = total;
    if (got > 0) {
        for (uint32_t hold = 0; hold <= kMaxCarry && hold < total; ++hold) {
            units = MultiByteToWideChar(codePage_, MB_PRECOMPOSED | MB_ERR_INVALID_CHARS,
                                        reinterpret_cast<const char*>(bytes), int(total - hold), text_, capacity);
            if (units > 0) {
                used = total - hold;
                break;
            }
        }
    }
    if (units <= 0) {
        used = total;
        units = MultiByteToWideChar(codePage_, MB_PRECOMPOSED, reinterpret_cast<const char*>(bytes), int(total), text_,
                                    capacity);
        if (units <= 0) {
            // A code page the platform cannot decode: bytes as Latin-1.
            for (uint32_t i = 0; i < total; ++i) text_[i] = bytes[i];
            units = int(total);
        }
    }
    carryCount_ = read - used;
    std::memcpy(carry_, bytes + used, carryCount_);
    textCount_ = uint32_t(units);
    textIndex_ = 0;
    return true;
}

WCHAR FileStream::ReadChar() {
    if (!text_) return 0;
    while (textIndex_ >= textCount_)
        if (!FillText()) return 0;
    WCHAR c = text_[textIndex_++];
    // 0 always means the end: a NUL in the data reads as 1.
    return c ? c : WCHAR(1);
}

std::u16string_view FileStream::ReadText() {
    if (!text_) return {};
    while (textIndex_ >= textCount_)
        if (!FillText()) return {};
    const std::u16string_view run(text_ + textIndex_, textCount_ - textIndex_);
    textIndex_ = textCount_;
    return run;
}

bool FileStreamInitText(FileStream& stream, UINT codePage) {
    if (!stream.text_) {
        stream.text_ = static_cast<WCHAR*>(HeapAllocBlock(kTextAreaBytes));
        if (!stream.text_) {
            SetAppError(kErrOutOfMemory);
            return false;
        }
    }
    stream.textIndex_ = stream.textCount_ = 0;
    stream.carryCount_ = 0;
    stream.codePage_ = codePage;
    stream.atStart_ = stream.undecided_ = true;
    // Most files are plain ASCII: where the code page maps those bytes to
    // themselves a block of them needs no conversion.
    char ascii[127];
    WCHAR wide[127];
    for (int i = 0; i < 127; ++i) ascii[i] = char(i + 1);
    stream.asciiSame_ = MultiByteToWideChar(codePage, MB_PRECOMPOSED, ascii, 127, wide, 127) == 127;
    for (int i = 0; i < 127 && stream.asciiSame_; ++i) stream.asciiSame_ = wide[i] == WCHAR(i + 1);
    return true;
}

void FileStreamSetPassword(FileStream& stream, const PasswordKey& key, const uint8_t* associated,
                           uint32_t associatedLength) {
    stream.cipher_ = std::make_unique<StreamCipher>(key, associated, associatedLength);
}

bool FileStreamFinishMac(FileStream& stream, uint8_t* tag) {
    if (!stream.cipher_) return false;
    stream.cipher_->FinishMac(tag);
    return true;
}

bool FileStreamEnciphered(const FileStream& stream) { return stream.cipher_ != nullptr; }

HANDLE OpenFileForReading(const WCHAR* path) {
    HANDLE h = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) SetAppError(kErrFileOpen);
    return h;
}

// MemoryStream.

MemoryStream::MemoryStream(HLOCAL block) : buffer(block) {
    capacity = length = uint32_t(std::min<SIZE_T>(LocalSize(block), 0xFFFFFFFFu));
}

uint8_t* MemoryStream::Data() const { return buffer ? static_cast<uint8_t*>(LocalLock(buffer)) : nullptr; }

void MemoryStreamInit(MemoryStream& stream) {
    stream.position = 0;
    stream.capacity = 0;
    stream.buffer = nullptr;
    stream.length = 0;
}

bool MemoryStreamReserve(MemoryStream& stream, uint32_t needed) {
    if (needed <= stream.capacity) return true;
    uint64_t grown = uint64_t(stream.capacity) + (uint64_t(needed - stream.capacity) + 1023) / 1024 * 1024;
    HLOCAL block = nullptr;
    if (grown <= 0xFFFFFFFFu)
        block = stream.buffer ? LocalReAlloc(stream.buffer, SIZE_T(grown), LMEM_MOVEABLE)
                              : LocalAlloc(LMEM_MOVEABLE, SIZE_T(grown));
    if (!block) {
        SetAppError(kErrOutOfMemory);
        return false;
    }
    stream.buffer = block;
    stream.capacity = uint32_t(grown);
    return true;
}

void MemoryStreamFree(MemoryStream& stream) {
    if (stream.buffer) LocalFree(stream.buffer);
    MemoryStreamInit(stream);
}

bool MemoryStream::Write(const void* data, uint32_t count) {
    if (count == 0) return true;
    uint64_t end = uint64_t(position) + count;
    if (end > 0xFFFFFFFFu) {
        SetAppError(kErrOutOfMemory);
        return false;
    }
    if (!MemoryStreamReserve(*this, uint32_t(end))) return false;
    std::memcpy(Data() + position, data, count);
    position = uint32_t(end);
    if (length < position) length = position;
    return true;
}

uint32_t MemoryStream::Read(void* out, uint32_t count) {
    if (count == 0 || position >= length) return 0;
    uint32_t n = std::min(count, length - position);
    std::memcpy(out, Data() + position, n);
    position += n;
    return n;
}

// OleStreamWriter.

OleStreamWriter::~OleStreamWriter() { OleStreamWriterTerm(*this); }

void OleStreamWriterInit(OleStreamWriter& writer, IStream* stream) {
    OleStreamWriterTerm(writer);
    writer.stream = stream;
    writer.position = 0;
    writer.buffer = static_cast<uint8_t*>(HeapAllocBlock(kOleBufferSize));
    writer.bufferSize = kOleBufferSize;
    if (!writer.buffer) {
        writer.buffer = static_cast<uint8_t*>(HeapAllocBlock(kOleSmallBufferSize));
        writer.bufferSize = kOleSmallBufferSize;
    }
    if (!writer.buffer) writer.bufferSize = 0;
    writer.writeFill = 0;
    // The buffer counts as used up, so that the first read refills it.
    writer.readIndex = writer.readEnd = writer.bufferSize;
}

void OleStreamWriterTerm(OleStreamWriter& writer) {
    HeapFreeBlock(writer.buffer);
    writer.buffer = nullptr;
    writer.bufferSize = 0;
    writer.writeFill = 0;
    writer.readIndex = writer.readEnd = 0;
}

namespace {

bool WriteAll(IStream* stream, const void* data, uint32_t count) {
    ULONG written = 0;
    return stream && !Failed(stream->Write(data, count, &written)) && written == count;
}

}  // namespace

bool OleStreamWriter::Write(const void* data, uint32_t count) {
    if (count == 0) return true;
    bool ok = true;
    if (!buffer) {
        ok = WriteAll(stream, data, count);
    } else {
        if (writeFill + uint64_t(count) > bufferSize) {
            ok = WriteAll(stream, buffer, writeFill);
            writeFill = 0;
        }
        if (ok && count > bufferSize) ok = WriteAll(stream, data, count);
        else if (ok) {
            std::memcpy(buffer + writeFill, data, count);
            writeFill += count;
        }
    }
    if (!ok) {
        SetAppError(kErrFileWrite);
        return false;
    }
    position += count;
    return true;
}

void OleStreamWriter::Flush() {
    if (!buffer || writeFill == 0) return;
    if (!WriteAll(stream, buffer, writeFill)) SetAppError(kErrFileWrite);
    writeFill = 0;
}

uint32_t OleStreamWriter::Read(void* out, uint32_t count) {
    if (count == 0) return 0;
    auto* target = static_cast<uint8_t*>(out);
    uint32_t delivered = 0;
    if (!buffer) {
        ULONG got = 0;
        if (stream && !Failed(stream->Read(target, count, &got))) delivered = std::min<uint32_t>(got, count);
    } else {
        // Only the bytes the last refill delivered are data; the rest of the
        // buffer is stale and never handed out.
        while (delivered < count) {
            if (readIndex >= readEnd) {
                ULONG got = 0;
                readIndex = readEnd = 0;
                if (!stream || Failed(stream->Read(buffer, bufferSize, &got)) || got == 0) break;
                readEnd = std::min<uint32_t>(got, bufferSize);
            }
            uint32_t n = std::min(count - delivered, readEnd - readIndex);
            std::memcpy(target + delivered, buffer + readIndex, n);
            readIndex += n;
            delivered += n;
        }
    }
    if (delivered < count) SetAppError(kErrFileRead);
    position += delivered;
    return delivered;
}

void OleStreamWriter::Seek(uint32_t offset) {
    Flush();
    if (stream) {
        LARGE_INTEGER move;
        move.QuadPart = offset;
        stream->Seek(move, STREAM_SEEK_SET, nullptr);
    }
    position = offset;
}

// Records.

bool StreamWriteRecord(Stream& stream, uint16_t type, uint16_t length, const void* data) {
    uint8_t small[kRecordHeaderSize + 256];
    std::vector<uint8_t> large;
    uint8_t* frame = small;
    if (length > sizeof small - kRecordHeaderSize) {
        large.resize(kRecordHeaderSize + size_t(length));
        frame = large.data();
    }
    le::WriteU16(frame, type);
    le::WriteU16(frame + 2, length);
    if (length) std::memcpy(frame + kRecordHeaderSize, data, length);
    return stream.Write(frame, kRecordHeaderSize + uint32_t(length));
}

bool StreamReadRecord(Stream& stream, uint16_t& type, uint16_t& length, void* buffer, uint32_t capacity) {
    uint8_t header[kRecordHeaderSize];
    if (stream.Read(header, kRecordHeaderSize) != kRecordHeaderSize) return false;
    type = le::ReadU16(header);
    length = le::ReadU16(header + 2);
    if (length > capacity) return false;
    return length == 0 || stream.Read(buffer, length) == length;
}

bool StreamWriteByteRecord(Stream& stream, uint8_t type, uint32_t length, const void* data) {
    std::vector<uint8_t> frame(1 + size_t(length));
    frame[0] = type;
    if (length) std::memcpy(frame.data() + 1, data, length);
    return stream.Write(frame.data(), uint32_t(frame.size()));
}

bool StreamWriteAt(Stream& stream, uint32_t offset, const void* data, uint32_t count) {
    uint32_t back = stream.position;
    stream.Seek(offset);
    bool ok = stream.Write(data, count);
    stream.Seek(back);
    return ok;
}
