// Streams and records: the one byte interface every reader and writer of the
// workbook formats moves its bytes through, its three implementations, and
// the record framing on top of it.
//
// A stream never reports failure through its return values alone: it records
// the application error (13 read, 14 write, 48 disk full, 15 out of memory)
// and goes on being called; callers test the pending code. `position` is the
// offset of the next byte from the start of the data.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/base/types.h"
#include "platform/storage/storage.h"

class StreamCipher;
struct PasswordKey;

class Stream {
public:
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    virtual ~Stream() = default;

    // Moves to an absolute offset from the start.
    virtual void Seek(uint32_t offset) = 0;
    // Writes count bytes at the position and advances it; false (with the
    // error recorded) on failure. A count of 0 does nothing.
    virtual bool Write(const void* data, uint32_t count) = 0;
    // Reads up to count bytes; returns the number delivered (0 for count 0).
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
    // The next UTF-16 character of a text source; 0 at the end of the data.
    virtual WCHAR ReadChar() { return 0; }
    // Pushes buffered bytes to the medium.
    virtual void Flush() {}

    uint32_t position = 0;
};

// A stream over an open file handle, which it does not own. Read takes the
// file in blocks of 64 KB and hands out what is asked; reading text
// (ReadChar) decodes the file from a code page in blocks of 2048 bytes.
// After FileStreamSetPassword every later Write enciphers and every later Read
// deciphers, by stream position, and both feed the MAC with the bytes as
// they are handed over.
class FileStream final : public Stream {
public:
    explicit FileStream(HANDLE file);
    ~FileStream() override;

    void Seek(uint32_t offset) override;
    bool Write(const void* data, uint32_t count) override;
    uint32_t Read(void* buffer, uint32_t count) override;
    WCHAR ReadChar() override;
    // The decoded text not yet read, all at once (at most a block); empty
    // at the end of the text. Unlike ReadChar it hands out a NUL of the data
    // as it is.
    std::u16string_view ReadText();

    HANDLE file;

private:
    friend bool FileStreamInitText(FileStream& stream, UINT codePage);
    friend void FileStreamSetPassword(FileStream& stream, const PasswordKey& key, const uint8_t* associated,
                                      uint32_t associatedLength);
    friend bool FileStreamFinishMac(FileStream& stream, uint8_t* tag);
    friend bool FileStreamEnciphered(const FileStream& stream);

    bool FillText();
    // Gives back the bytes read ahead: the file's own position goes back to
    // `position`.
    void DropReadAhead();

    // Text reading: the decoded block, and the undecoded bytes of a character
    // that straddles the end of the last block.
    WCHAR* text_ = nullptr;
    uint32_t textIndex_ = 0;
    uint32_t textCount_ = 0;
    UINT codePage_ = 0;
    uint8_t carry_[4] = {};
    uint32_t carryCount_ = 0;
    bool asciiSame_ = false;  // the code page maps bytes below 0x80 to themselves
    bool atStart_ = false;    // the next block is the text's first: it may open with UTF-8's mark
    bool undecided_ = false;  // nothing past ASCII yet: the text may still show itself UTF-8
    std::unique_ptr<StreamCipher> cipher_;
    // Bytes read from the file but not yet handed out.
    std::unique_ptr<uint8_t[]> ahead_;
    uint32_t aheadIndex_ = 0;
    uint32_t aheadEnd_ = 0;
};

// Gives the stream its character buffer (2048 characters, private heap) and
// the code page ReadChar decodes. Text that starts with UTF-8's byte order
// mark, or whose first block past ASCII is UTF-8, is read as UTF-8 instead
// (the mark dropped): what a desktop writes, which the code
// page would turn into other letters. False (kErrOutOfMemory recorded)
// without memory.
bool FileStreamInitText(FileStream& stream, UINT codePage);
// Switches enciphering on for every later Write and Read of the stream; the
// MAC starts over `associated` (the plain bytes before this point).
void FileStreamSetPassword(FileStream& stream, const PasswordKey& key, const uint8_t* associated,
                           uint32_t associatedLength);
// The MAC of the enciphered bytes so far; false when the stream is not
// enciphered.
bool FileStreamFinishMac(FileStream& stream, uint8_t* tag /* kPasswordMacBytes */);
bool FileStreamEnciphered(const FileStream& stream);
// Opens an existing file for a FileStream to read; INVALID_HANDLE_VALUE, with
// error 11 (kErrFileOpen) recorded, when it cannot be opened.
HANDLE OpenFileForReading(const WCHAR* path);

// A stream over a growable moveable memory block (LocalAlloc), so that the
// block can be handed to the clipboard. The stream never frees the block: its
// owner does (MemoryStreamFree, or the clipboard that takes it over).
class MemoryStream final : public Stream {
public:
    MemoryStream() = default;
    // Laid over an existing block (the clipboard's): capacity = length = its
    // size.
    explicit MemoryStream(HLOCAL block);

    void Seek(uint32_t offset) override { position = offset; }
    bool Write(const void* data, uint32_t count) override;
    uint32_t Read(void* buffer, uint32_t count) override;

    // The block's bytes (null while there is none).
    uint8_t* Data() const;

    uint32_t capacity = 0;
    HLOCAL buffer = nullptr;
    uint32_t length = 0;  // the highest offset ever written
};

void MemoryStreamInit(MemoryStream& stream);
// Grows the block to hold `needed` bytes, by whole kilobytes; false (kErrOutOfMemory,
// block and capacity unchanged) when it cannot.
bool MemoryStreamReserve(MemoryStream& stream, uint32_t needed);
// Frees the block (for an owner that keeps it).
void MemoryStreamFree(MemoryStream& stream);

// A buffered stream over a compound file's stream, which it does not own. One
// object serves either writing (the Excel writer) or reading (the Excel
// reader), never both. The buffer is 64 KB, 16 KB when memory is short, or
// none at all.
class OleStreamWriter final : public Stream {
public:
    OleStreamWriter() = default;
    ~OleStreamWriter() override;

    void Seek(uint32_t offset) override;
    bool Write(const void* data, uint32_t count) override;
    uint32_t Read(void* buffer, uint32_t count) override;
    void Flush() override;

    IStream* stream = nullptr;
    uint8_t* buffer = nullptr;  // private heap
    uint32_t bufferSize = 0;
    uint32_t writeFill = 0;  // bytes waiting to be written
    uint32_t readIndex = 0;  // next unread byte of the buffer
    uint32_t readEnd = 0;    // end of the bytes the last refill delivered
};

constexpr uint32_t kOleBufferSize = 65536;
constexpr uint32_t kOleSmallBufferSize = 16384;

void OleStreamWriterInit(OleStreamWriter& writer, IStream* stream);
// Frees the buffer without flushing.
void OleStreamWriterTerm(OleStreamWriter& writer);
inline void OleStreamWriterFlush(OleStreamWriter& writer) { writer.Flush(); }

// Records the error of a failed file write from the platform's last error:
// 48 for a full medium, else 14.
void SetFileWriteError();

// Record framing, little-endian: u16 type, u16 length, data.
constexpr uint32_t kRecordHeaderSize = 4;
constexpr uint32_t kMaxRecordData = 0xFFFF;
// One Write of header and data.
bool StreamWriteRecord(Stream& stream, uint16_t type, uint16_t length, const void* data);
// Reads a header and its data into buffer. False when the header cannot be
// read whole, the length exceeds capacity (the data is then not read), or the
// data arrives short; the caller decides which error that is.
bool StreamReadRecord(Stream& stream, uint16_t& type, uint16_t& length, void* buffer, uint32_t capacity);
// u8 type, then the data (no length field).
bool StreamWriteByteRecord(Stream& stream, uint8_t type, uint32_t length, const void* data);
// Writes at an earlier offset and comes back (back-patching).
bool StreamWriteAt(Stream& stream, uint32_t offset, const void* data, uint32_t count);
