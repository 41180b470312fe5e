// Files of the device root as the class library's programs open them.
//
// Paths are handheld paths ("\My Documents\a.ovx") resolved by the kernel's
// file layer, so a path never leaves the device root. Open reports failure
// through its return value (and the optional exception record); every other
// call throws CFileException. Sharing holds between processes: a file opened
// with shareDenyWrite cannot be opened for writing elsewhere until it closes.
//
// Read, Write, Seek and the length are virtual so that an archive can run over
// a file in memory (CMemFile) as well.
#pragma once
#include "platform/base/types.h"
#include "platform/classlib/cstring.h"
#include "platform/classlib/exceptions.h"

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,      // create, or truncate an existing file
        modeNoTruncate = 0x2000,  // with modeCreate: open an existing file as it is
        typeText = 0x4000,        // accepted; files are always binary
        typeBinary = 0x8000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    // Opens or throws CFileException.
    CFile(const char16_t* path, UINT flags);
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    // Closes an open file, ignoring errors.
    virtual ~CFile();

    // False when the file cannot be opened; `error` (when given) then says why.
    virtual bool Open(const char16_t* path, UINT flags, CFileException* error = nullptr);
    virtual UINT Read(void* buffer, UINT count);  // fewer bytes only at the end
    virtual void Write(const void* buffer, UINT count);
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    virtual ULONGLONG GetLength() const;
    virtual ULONGLONG GetPosition() const;
    virtual void SetLength(ULONGLONG length);
    virtual void Flush();
    // Close throws when the last writes fail; Abort closes without a word.
    virtual void Close();
    virtual void Abort();

    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    bool IsOpen() const { return m_hFile != nullptr; }
    const CString& GetFilePath() const { return m_strFileName; }
    CString GetFileName() const;  // the last part of the path

    HANDLE m_hFile = nullptr;  // null when closed

protected:
    [[noreturn]] void ThrowLastError() const;
    CString m_strFileName;
};
