// A file held in memory: what an archive reads from a byte buffer (the fuzz
// target, tests) or writes into one (benchmarks). Reads past the end return
// fewer bytes, as a disk file's do.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/classlib/file.h"

class CMemFile : public CFile {
public:
    CMemFile() = default;
    explicit CMemFile(std::span<const uint8_t> bytes) : m_bytes(bytes.begin(), bytes.end()) {}

    bool Open(const char16_t* path, UINT flags, CFileException* error = nullptr) override { return false; }
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetLength() const override { return m_bytes.size(); }
    ULONGLONG GetPosition() const override { return m_pos; }
    void SetLength(ULONGLONG length) override;
    void Flush() override {}
    void Close() override {}
    void Abort() override {}

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
};
