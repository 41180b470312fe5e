// Structured storage: compound files (the OLE container of Excel workbooks)
// with the platform's calls, results and open modes, over libgsf.
//
// A storage is one file under the device root, opened through the kernel's
// file service so that its sharing modes hold between all processes: a file
// that another process holds is refused with STG_E_SHAREVIOLATION. The file
// handle stays open, with the sharing the mode asked for, until the storage's
// last reference is released.
//
// Only the root storage's streams are offered (the spreadsheet keeps one
// stream per file); stream names compare without regard to case, as the
// format's directory does, an exact spelling winning.
//
// Reading: the whole file is read through the handle and handed to libgsf,
// which parses the container; streams read lazily from it.
// Writing: created streams live in memory until Commit, which builds the
// container with libgsf and writes it through the handle in one piece, so
// nothing reaches the file before the commit (a transacted storage keeps that
// promise; a direct one commits when it is released).
#pragma once
#include "platform/base/error.h"
#include "platform/base/types.h"

// Open modes (STGM).
constexpr DWORD STGM_READ = 0x00000000;
constexpr DWORD STGM_WRITE = 0x00000001;
constexpr DWORD STGM_READWRITE = 0x00000002;
constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
constexpr DWORD STGM_DIRECT = 0x00000000;
constexpr DWORD STGM_TRANSACTED = 0x00010000;
constexpr DWORD STGM_FAILIFTHERE = 0x00000000;
constexpr DWORD STGM_CREATE = 0x00001000;

// Commit flags (STGC); all are accepted, none changes what a commit does.
constexpr DWORD STGC_DEFAULT = 0;
constexpr DWORD STGC_OVERWRITE = 1;
constexpr DWORD STGC_ONLYIFCURRENT = 2;

// Seek origins.
constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

// Results.
constexpr HRESULT STG_E_INVALIDFUNCTION = HRESULT(0x80030001u);
constexpr HRESULT STG_E_FILENOTFOUND = HRESULT(0x80030002u);
constexpr HRESULT STG_E_PATHNOTFOUND = HRESULT(0x80030003u);
constexpr HRESULT STG_E_ACCESSDENIED = HRESULT(0x80030005u);
constexpr HRESULT STG_E_INSUFFICIENTMEMORY = HRESULT(0x80030008u);
constexpr HRESULT STG_E_INVALIDPOINTER = HRESULT(0x80030009u);
constexpr HRESULT STG_E_WRITEFAULT = HRESULT(0x8003001Du);
constexpr HRESULT STG_E_READFAULT = HRESULT(0x8003001Eu);
constexpr HRESULT STG_E_SHAREVIOLATION = HRESULT(0x80030020u);
constexpr HRESULT STG_E_LOCKVIOLATION = HRESULT(0x80030021u);
constexpr HRESULT STG_E_FILEALREADYEXISTS = HRESULT(0x80030050u);  // also: a file that is no compound file
constexpr HRESULT STG_E_INVALIDPARAMETER = HRESULT(0x80030057u);
constexpr HRESULT STG_E_MEDIUMFULL = HRESULT(0x80030070u);
constexpr HRESULT STG_E_INVALIDNAME = HRESULT(0x800300FCu);
constexpr HRESULT STG_E_INVALIDFLAG = HRESULT(0x800300FFu);
constexpr HRESULT STG_E_REVERTED = HRESULT(0x80030102u);

// A stream of a storage. Read delivers up to `count` bytes (fewer at the end,
// S_OK all the same); Write and Seek work on streams opened or created for
// writing. Reference-counted: the last Release frees it.
class IStream {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    virtual HRESULT Write(const void* data, ULONG count, ULONG* written) = 0;
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
    // The stream's size in bytes.
    virtual HRESULT GetSize(ULARGE_INTEGER* size) = 0;

protected:
    virtual ~IStream() = default;
};

class IStorage {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // Makes a stream (replacing one of that name when mode has STGM_CREATE,
    // else STG_E_FILEALREADYEXISTS); only on storages opened for writing.
    virtual HRESULT CreateStream(LPCWSTR name, DWORD mode, DWORD reserved1, DWORD reserved2, IStream** stream) = 0;
    // Opens an existing stream for reading; STG_E_FILENOTFOUND when none.
    virtual HRESULT OpenStream(LPCWSTR name, void* reserved1, DWORD mode, DWORD reserved2, IStream** stream) = 0;
    // Writes the container with every created stream to the file. Later
    // writes fail with STG_E_REVERTED. STG_E_MEDIUMFULL when the disk is full.
    virtual HRESULT Commit(DWORD flags) = 0;

protected:
    virtual ~IStorage() = default;
};

// Opens a compound file for reading (STGM_READ; the share bits say what other
// openers may do). STG_E_FILENOTFOUND / STG_E_PATHNOTFOUND when missing,
// STG_E_SHAREVIOLATION when held elsewhere, STG_E_FILEALREADYEXISTS when the
// file is no compound file.
HRESULT StgOpenStorage(LPCWSTR path, IStorage* priority, DWORD mode, void* exclude, DWORD reserved, IStorage** storage);
// Creates a compound file for writing (STGM_WRITE or STGM_READWRITE):
// STGM_CREATE replaces an existing file, otherwise one that exists gives
// STG_E_FILEALREADYEXISTS. Both give E_FAIL where the compound-file library
// is not installed.
HRESULT StgCreateDocfile(LPCWSTR path, DWORD mode, DWORD reserved, IStorage** storage);
