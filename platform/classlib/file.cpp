/*
 * Wraps a kernel file handle for reads, writes, seeks and length changes, and turns each failure
 * into a CFileException carrying the platform's error code and the stored path. Three helpers
 * split the open flags into access, sharing and disposition for CreateFileW. The file must be open
 * before the other calls. Without a handle, Flush, Close and Abort do nothing, and the rest throw
 * an invalid-handle exception.
 */
#include "platform/classlib/file.h"

#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"

namespace {

// Only the low two bits choose access; any value other than write or read-write opens for reading.
DWORD AccessOf(UINT flags) {
    switch (flags & 3) {
        case CFile::modeWrite: return GENERIC_WRITE;
        case CFile::modeReadWrite: return GENERIC_READ | GENERIC_WRITE;
        default: return GENERIC_READ;
    }
}

// What others may do while the file is open.
DWORD ShareOf(UINT flags) {
    // Bits 0x70 hold the share mode; shareCompat, shareDenyNone and any unlisted combination let
    // others both read and write.
    switch (flags & 0x70) {
        case CFile::shareExclusive: return 0;
        case CFile::shareDenyWrite: return FILE_SHARE_READ;
        case CFile::shareDenyRead: return FILE_SHARE_WRITE;
        default: return FILE_SHARE_READ | FILE_SHARE_WRITE;  // deny none, compatibility
    }
}

DWORD DispositionOf(UINT flags) {
    // modeCreate alone truncates an existing file, and with modeNoTruncate it opens that file
    // unchanged; without modeCreate the file must already exist.
    if (flags & CFile::modeCreate) return (flags & CFile::modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    return OPEN_EXISTING;
}

}  // namespace

CFile::CFile(const char16_t* path, UINT flags) {
    CFileException error;
    if (!Open(path, flags, &error)) throw error;
}

CFile::~CFile() {
    if (m_hFile) Abort();
}

bool CFile::Open(const char16_t* path, UINT flags, CFileException* error) {
    // Reopening closes the previous handle first without reporting errors; the path is stored even
    // when this open then fails.
    if (m_hFile) Abort();
    m_strFileName = path;
    HANDLE h = CreateFileW(path ? path : u"", AccessOf(flags), ShareOf(flags), nullptr, DispositionOf(flags),
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE || h == nullptr) {
        LONG os = LONG(GetLastError());
        if (error) *error = CFileException(CFileException::OsErrorToException(os), os, path);
        return false;
    }
    m_hFile = h;
    return true;
}

void CFile::ThrowLastError() const { CFileException::ThrowOsError(LONG(GetLastError()), m_strFileName); }

UINT CFile::Read(void* buffer, UINT count) {
    if (!m_hFile) CFileException::ThrowOsError(LONG(ERROR_INVALID_HANDLE), m_strFileName);
    if (count == 0) return 0;
    DWORD read = 0;
    if (!ReadFile(m_hFile, buffer, count, &read, nullptr)) ThrowLastError();
    return read;
}

void CFile::Write(const void* buffer, UINT count) {
    if (!m_hFile) CFileException::ThrowOsError(LONG(ERROR_INVALID_HANDLE), m_strFileName);
    if (count == 0) return;
    DWORD written = 0;
    // A short write counts as a failure, so a caller never continues past a partial write.
    if (!WriteFile(m_hFile, buffer, count, &written, nullptr) || written != count) ThrowLastError();
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    if (!m_hFile) CFileException::ThrowOsError(LONG(ERROR_INVALID_HANDLE), m_strFileName);
    LONG high = LONG(offset >> 32);
    // The error is cleared first because INVALID_SET_FILE_POINTER can also be a valid low half of
    // a large position; only a set error marks failure.
    SetLastError(ERROR_SUCCESS);
    DWORD low = SetFilePointer(m_hFile, LONG(DWORD(offset)), &high, from);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) {
        throw CFileException(CFileException::badSeek, LONG(GetLastError()), m_strFileName);
    }
    return (ULONGLONG(DWORD(high)) << 32) | low;
}

ULONGLONG CFile::GetPosition() const { return const_cast<CFile*>(this)->Seek(0, current); }

ULONGLONG CFile::GetLength() const {
    if (!m_hFile) CFileException::ThrowOsError(LONG(ERROR_INVALID_HANDLE), m_strFileName);
    DWORD high = 0;
    SetLastError(ERROR_SUCCESS);
    DWORD low = GetFileSize(m_hFile, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) ThrowLastError();
    return (ULONGLONG(high) << 32) | low;
}

void CFile::SetLength(ULONGLONG length) {
    ULONGLONG keep = GetPosition();
    Seek(LONGLONG(length), begin);
    if (!SetEndOfFile(m_hFile)) ThrowLastError();
    // The old position comes back only if it still lies inside the file; otherwise it stays at the
    // new end, so position 100 after SetLength(50) is 50.
    if (keep < length) Seek(LONGLONG(keep), begin);
}

void CFile::Flush() {
    if (m_hFile && !FlushFileBuffers(m_hFile)) ThrowLastError();
}

void CFile::Close() {
    if (!m_hFile) return;
    HANDLE h = m_hFile;
    // The handle is cleared before closing, so the object counts as closed even when CloseHandle
    // fails and this throws.
    m_hFile = nullptr;
    if (!CloseHandle(h)) CFileException::ThrowOsError(LONG(GetLastError()), m_strFileName);
}

void CFile::Abort() {
    if (!m_hFile) return;
    CloseHandle(m_hFile);
    m_hFile = nullptr;
}

CString CFile::GetFileName() const {
    size_t slash = m_strFileName.Str().find_last_of(u"\\/");
    // Either slash ends a directory part; a path with neither is returned whole.
    return slash == std::u16string::npos ? m_strFileName : m_strFileName.Mid(int(slash) + 1);
}
