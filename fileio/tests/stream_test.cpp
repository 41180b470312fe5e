/*
 * Checks the stream layer against the disk, memory and a fake compound-file stream: buffer growth,
 * error codes, enciphered data and its MAC, password records, code-page text decoding and record
 * framing. Failures are injected by test hooks: files::SetWriteHook replaces each disk write's
 * result, and FailNthAllocation makes allocations fail. The outcome is read back through
 * AppErrorPending and the stream's position, length and capacity. Each hook is reset right after
 * the calls it targets, so later cases and tests run against the real behaviour.
 */
#include <cstring>
#include <string>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/heap.h"
#include "fileio/streams/password.h"
#include "fileio/streams/stream.h"
#include "fileio_fixture.h"
#include "platform/base/error.h"
#include "platform/kernel/memory.h"

namespace {

using StreamTest = FileTest;

// Opens read/write with no sharing. CREATE_ALWAYS empties any file already at the path.
HANDLE Create(const char16_t* path) {
    return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
}

// A zero count on either stream kind succeeds, moves nothing and raises no error. The memory
// stream allocates no buffer for it.
TEST_F(StreamTest, CountsOfZeroDoNothing) {
    HANDLE h = Create(u"\\z.bin");
    FileStream file(h);
    MemoryStream memory;
    char byte = 'x';
    for (Stream* s : {static_cast<Stream*>(&file), static_cast<Stream*>(&memory)}) {
        EXPECT_TRUE(s->Write(&byte, 0));
        EXPECT_EQ(s->Read(&byte, 0), 0u);
        EXPECT_EQ(s->position, 0u);
    }
    EXPECT_EQ(AppErrorPending(), 0);
    EXPECT_EQ(memory.buffer, nullptr);
    CloseHandle(h);
}

// Capacity grows in multiples of 1024. One byte gives 1024, a total of 1024 still fits, and the
// 1025th byte raises it to 2048.
TEST_F(StreamTest, MemoryStreamGrowsByKilobytes) {
    MemoryStream s;
    uint8_t data[1100] = {1};
    ASSERT_TRUE(s.Write(data, 1));
    EXPECT_EQ(s.capacity, 1024u);
    ASSERT_TRUE(s.Write(data, 1023));
    EXPECT_EQ(s.capacity, 1024u);
    ASSERT_TRUE(s.Write(data, 1));  // reaches byte 1025
    EXPECT_EQ(s.capacity, 2048u);
    EXPECT_EQ(s.length, 1025u);

    // Reading past the length delivers nothing and leaves the buffer alone.
    uint8_t out[4] = {9, 9, 9, 9};
    s.Seek(5000);
    EXPECT_EQ(s.Read(out, 4), 0u);
    EXPECT_EQ(out[0], 9);
    // With length 1025, a 4-byte read at 1023 returns only 2 bytes and stops at the end.
    s.Seek(1023);
    EXPECT_EQ(s.Read(out, 4), 2u);
    EXPECT_EQ(s.position, 1025u);
    MemoryStreamFree(s);
}

// Seeking to 0xFFFFFFF8 and writing 16 bytes would end past 2^32. The write fails with
// kErrOutOfMemory, and the old block and capacity stay in place.
TEST_F(StreamTest, MemoryStreamGrowthFailureKeepsTheBlock) {
    MemoryStream s;
    uint8_t data[16] = {};
    ASSERT_TRUE(s.Write(data, 16));
    HLOCAL block = s.buffer;
    // A write whose end passes 4 GB cannot be held.
    s.Seek(0xFFFFFFF8u);
    EXPECT_FALSE(s.Write(data, 16));
    EXPECT_EQ(AppErrorPending(), kErrOutOfMemory);
    EXPECT_EQ(s.buffer, block);
    EXPECT_EQ(s.capacity, 1024u);
    MemoryStreamFree(s);
}

// Each error the hook returns maps to a code: both disk-full errors give kErrDiskFull and
// ERROR_WRITE_FAULT gives kErrFileWrite. The position stays 0 in every case.
TEST_F(StreamTest, FileWriteErrorsAreDiskFullOrWrite) {
    struct Case {
        DWORD error;
        int32_t code;
    } cases[] = {
        {ERROR_DISK_FULL, kErrDiskFull}, {ERROR_HANDLE_DISK_FULL, kErrDiskFull}, {ERROR_WRITE_FAULT, kErrFileWrite}};
    for (const Case& c : cases) {
        // Cleared on each pass so every case checks its own code, not one left by the previous
        // case.
        ClearAppError();
        HANDLE h = Create(u"\\w.bin");
        FileStream s(h);
        files::SetWriteHook([&](HANDLE, DWORD) { return c.error; });
        EXPECT_FALSE(s.Write("abc", 3));
        files::SetWriteHook({});
        EXPECT_EQ(AppErrorPending(), c.code) << c.error;
        EXPECT_EQ(s.position, 0u);
        CloseHandle(h);
    }
}

// 2500 enciphered bytes go out as 1024, 1024 and 452, where 452 is 2500 - 2048. Together with the
// 4 plain bytes the position ends at 2504. data[1] is still 1*7, so encryption works on bytes
// other than the caller's buffer.
TEST_F(StreamTest, EncipheredWritesGoOutInKilobytePieces) {
    PasswordRecord record;
    PasswordKey key;
    ASSERT_TRUE(MakePasswordKey(u"secret", record, key));
    std::vector<uint8_t> data(2500);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);

    HANDLE h = Create(u"\\c.bin");
    FileStream out(h);
    ASSERT_TRUE(out.Write("head", 4));  // plain before the cipher starts
    FileStreamSetPassword(out, key, nullptr, 0);
    std::vector<DWORD> writes;
    // Returning 0 from the hook lets the write proceed, so the file really receives the data.
    files::SetWriteHook([&](HANDLE, DWORD count) -> DWORD {
        writes.push_back(count);
        return 0;
    });
    ASSERT_TRUE(out.Write(data.data(), uint32_t(data.size())));
    files::SetWriteHook({});
    EXPECT_EQ(writes, (std::vector<DWORD>{1024, 1024, 452}));
    EXPECT_EQ(out.position, 2504u);
    EXPECT_EQ(data[1], 7);  // the caller's bytes stay plain
    uint8_t tag[kPasswordMacBytes];
    ASSERT_TRUE(FileStreamFinishMac(out, tag));
    CloseHandle(h);

    std::string bytes = ReadBytes(u"\\c.bin");
    ASSERT_EQ(bytes.size(), 2504u);
    EXPECT_EQ(bytes.substr(0, 4), "head");
    EXPECT_NE(std::memcmp(bytes.data() + 4, data.data(), 64), 0);

    // Read back in pieces of another size: the keystream follows the
    // position, and the MAC comes out the same.
    h = CreateFileW(u"\\c.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    FileStream in(h);
    char head[4];
    ASSERT_EQ(in.Read(head, 4), 4u);
    FileStreamSetPassword(in, key, nullptr, 0);
    std::vector<uint8_t> back(data.size());
    // Reading in 333-byte pieces makes 7 full reads plus 169 bytes. The pieces never line up with
    // the 1024-byte writes, yet the data and the MAC match.
    for (uint32_t done = 0; done < back.size();) {
        uint32_t n = std::min<uint32_t>(333, uint32_t(back.size()) - done);
        ASSERT_EQ(in.Read(back.data() + done, n), n);
        done += n;
    }
    EXPECT_EQ(back, data);
    uint8_t again[kPasswordMacBytes];
    ASSERT_TRUE(FileStreamFinishMac(in, again));
    EXPECT_EQ(std::memcmp(tag, again, sizeof tag), 0);
    CloseHandle(h);
}

// The record round-trips through its byte form. The right password yields the same cipher key, and
// a change of case alone gives Wrong.
TEST_F(StreamTest, WrongPasswordIsToldByTheVerifier) {
    PasswordRecord record;
    PasswordKey key;
    ASSERT_TRUE(MakePasswordKey(u"secret", record, key));
    uint8_t bytes[kPasswordRecordSize];
    WritePasswordRecord(record, bytes);
    PasswordRecord read;
    ASSERT_TRUE(ParsePasswordRecord(bytes, sizeof bytes, read));
    PasswordKey opened;
    EXPECT_EQ(OpenPasswordKey(u"secret", read, opened), PasswordCheck::Opened);
    EXPECT_EQ(std::memcmp(opened.cipher, key.cipher, sizeof key.cipher), 0);
    EXPECT_EQ(OpenPasswordKey(u"Secret", read, opened), PasswordCheck::Wrong);

    // A record whose cost would stall the reader is refused outright.
    uint8_t costly[kPasswordRecordSize];
    std::memcpy(costly, bytes, sizeof costly);
    costly[8] = 0xFF, costly[9] = 0xFF, costly[10] = 0xFF, costly[11] = 0x7F;  // memory in KiB
    EXPECT_FALSE(ParsePasswordRecord(costly, sizeof costly, read));
    // A buffer one byte shorter than kPasswordRecordSize is refused as well.
    EXPECT_FALSE(ParsePasswordRecord(bytes, sizeof bytes - 1, read));
}

// The loop below stops at the first 0 character, so a NUL byte must come back as 1 or the text
// would end early. 2047 filler bytes put a two-byte character's lead byte at offset 2047 and its
// trail byte at 2048. 65535 does the same at 64 KiB.
TEST_F(StreamTest, TextReadsDecodeTheCodePage) {
    struct Case {
        const char* name;
        std::string bytes;
        UINT codePage;
        std::u16string text;
    } cases[] = {
        {"a NUL reads as 1", std::string("a\0b", 3), 1252,
         u"a\x01"
         u"b"},
        {"Windows-1251", "\xcf\xf0\xe8", 1251, u"\u041f\u0440\u0438"},
        // A two-byte character across a 2048-byte boundary.
        {"UTF-8 across blocks", std::string(2047, 'x') + "\xd0\x96" + "y", 65001,
         std::u16string(2047, u'x') + u"\u0416y"},
        {"Shift-JIS across blocks", std::string(2047, 'x') + "\x82\xa0", 932, std::u16string(2047, u'x') + u"\u3042"},
        // The same at 64 KiB, where large reads end.
        {"UTF-8 across 64 KiB", std::string(65535, 'x') + "\xd0\x96" + "y", 65001,
         std::u16string(65535, u'x') + u"\u0416y"},
        {"Shift-JIS across 64 KiB", std::string(65535, 'x') + "\x82\xa0", 932, std::u16string(65535, u'x') + u"\u3042"},
    };
    for (const Case& c : cases) {
        WriteBytes(u"\\t.txt", c.bytes);
        HANDLE h = CreateFileW(u"\\t.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        FileStream s(h);
        ASSERT_TRUE(FileStreamInitText(s, c.codePage));
        std::u16string got;
        while (WCHAR ch = s.ReadChar()) got += ch;
        EXPECT_EQ(got, c.text) << c.name;
        EXPECT_EQ(AppErrorPending(), 0) << c.name;
        CloseHandle(h);
    }
}

// Expected bytes: "abc" with its first two bytes overwritten by the low bytes of patched. Then a
// 4-byte header with length 0 and no payload. Then the byte record as one type byte and its
// payload, with no length. Position stays at 14 after StreamWriteAt.
TEST_F(StreamTest, RecordsAreFramedLittleEndian) {
    MemoryStream s;
    ASSERT_TRUE(StreamWriteRecord(s, 0x1234, 3, "abc"));
    ASSERT_TRUE(StreamWriteRecord(s, 2, 0, nullptr));
    ASSERT_TRUE(StreamWriteByteRecord(s, 7, 2, "xy"));
    const uint32_t patched = 0xAABBCCDD;
    ASSERT_TRUE(StreamWriteAt(s, 4, &patched, 2));
    EXPECT_EQ(s.position, 14u);
    const uint8_t expected[] = {0x34, 0x12, 3, 0, 0xDD, 0xCC, 'c', 2, 0, 0, 0, 7, 'x', 'y'};
    ASSERT_EQ(s.length, sizeof expected);
    EXPECT_EQ(std::memcmp(s.Data(), expected, sizeof expected), 0);

    s.Seek(0);
    uint16_t type = 0, length = 0;
    char data[8] = {};
    ASSERT_TRUE(StreamReadRecord(s, type, length, data, sizeof data));
    EXPECT_EQ(type, 0x1234);
    EXPECT_EQ(length, 3);
    // A record longer than the caller's room is not read.
    s.Seek(0);
    EXPECT_FALSE(StreamReadRecord(s, type, length, data, 2));
    MemoryStreamFree(s);
}

// A compound file's stream in memory that counts the calls made of it.
class FakeStorageStream : public IStream {
public:
    ~FakeStorageStream() override = default;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetSize(ULARGE_INTEGER* size) override {
        size->QuadPart = bytes.size();
        return 0;
    }
    HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
        ++reads;
        ULONG n = position_ < bytes.size() ? ULONG(std::min<size_t>(count, bytes.size() - position_)) : 0;
        std::memcpy(buffer, bytes.data() + position_, n);
        position_ += n;
        *read = n;
        return 0;
    }
    HRESULT Write(const void* data, ULONG count, ULONG* written) override {
        ++writes;
        if (failWrites) return STG_E_MEDIUMFULL;
        if (bytes.size() < position_ + count) bytes.resize(position_ + count);
        std::memcpy(bytes.data() + position_, data, count);
        position_ += count;
        *written = count;
        return 0;
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD, ULARGE_INTEGER*) override {
        position_ = size_t(move.QuadPart);
        return 0;
    }
    std::vector<uint8_t> bytes;
    int reads = 0, writes = 0;
    bool failWrites = false;

private:
    size_t position_ = 0;
};

// 100 records of 1000 bytes make 100000 bytes, but only one target write happens before the flush.
// After the flush the first four bytes hold the value 7 written by StreamWriteAt.
TEST_F(StreamTest, OleStreamWriterBuffersWholeBlocks) {
    FakeStorageStream target;
    OleStreamWriter w;
    OleStreamWriterInit(w, &target);
    EXPECT_EQ(w.bufferSize, kOleBufferSize);
    std::vector<uint8_t> record(1000, 0x5A);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(w.Write(record.data(), uint32_t(record.size())));
    EXPECT_EQ(target.writes, 1);  // 65 records filled the first buffer
    uint32_t back = 7;
    ASSERT_TRUE(StreamWriteAt(w, 0, &back, 4));  // seeking flushes first
    OleStreamWriterFlush(w);
    EXPECT_EQ(target.bytes.size(), 100000u);
    EXPECT_EQ(target.bytes[0], 7);
    EXPECT_EQ(AppErrorPending(), 0);
    OleStreamWriterTerm(w);

    // Reading: one call per buffer, and nothing past the data.
    FakeStorageStream source;
    // 70000 bytes are read with one source call per buffer. The next 2000-byte request gets only
    // the last 1000 bytes and sets kErrFileRead.
    source.bytes.assign(70000, 1);
    OleStreamWriterInit(w, &source);
    std::vector<uint8_t> out(69000);
    ASSERT_EQ(w.Read(out.data(), uint32_t(out.size())), 69000u);
    EXPECT_EQ(source.reads, 2);
    EXPECT_EQ(w.Read(out.data(), 2000), 1000u);
    EXPECT_EQ(AppErrorPending(), kErrFileRead);
    OleStreamWriterTerm(w);
}

// When the first allocation fails, the writer settles for kOleSmallBufferSize. With
// FailNthAllocation(1, true) it has no buffer at all, so each Write goes straight to the target. A
// failed target write sets kErrFileWrite and leaves the position at 3.
TEST_F(StreamTest, OleStreamWriterManagesWithLessMemory) {
    FakeStorageStream target;
    OleStreamWriter w;
    FailNthAllocation(1);
    OleStreamWriterInit(w, &target);
    EXPECT_EQ(w.bufferSize, kOleSmallBufferSize);
    OleStreamWriterTerm(w);
    FailNthAllocation(1, true);
    OleStreamWriterInit(w, &target);
    ClearAllocationFaults();
    EXPECT_EQ(w.buffer, nullptr);
    EXPECT_EQ(w.bufferSize, 0u);
    ASSERT_TRUE(w.Write("abc", 3));
    EXPECT_EQ(target.writes, 1);  // straight through
    target.failWrites = true;
    EXPECT_FALSE(w.Write("d", 1));
    EXPECT_EQ(AppErrorPending(), kErrFileWrite);
    EXPECT_EQ(w.position, 3u);
    OleStreamWriterTerm(w);
}

}  // namespace
