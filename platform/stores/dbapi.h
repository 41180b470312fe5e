// Databases of the object store and of database volumes: named collections of
// records, each record a set of typed properties, shared by every process of
// the device.
//
// The object store is one file of the device (.system/objectstore.sqlite3); a
// volume is a file of the same layout anywhere under the device root (a backup
// on a card), mounted by path and named by the CEGUID it was mounted under.
// The all-zero CEGUID is the object store.
//
// Errors: calls return 0 / FALSE / INVALID_HANDLE_VALUE and set the last error:
// ERROR_INVALID_PARAMETER (bad arguments or limits), ERROR_INVALID_HANDLE,
// ERROR_FILE_NOT_FOUND (no such database or file), ERROR_ALREADY_EXISTS,
// ERROR_BAD_FORMAT (a volume that is not ours), ERROR_DISK_FULL (oids used up),
// ERROR_INSUFFICIENT_BUFFER, ERROR_NO_MORE_ITEMS, ERROR_CANTWRITE /
// ERROR_CANTREAD (another process held the file too long), ERROR_BADDB.
#pragma once
#include "platform/base/error.h"
#include "platform/base/types.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/timeconv.h"
#include "platform/user/user.h"

using CEOID = DWORD;
using PCEOID = CEOID*;
using CEPROPID = DWORD;
using PCEPROPID = CEPROPID*;
using LPWORD = WORD*;

struct CEGUID {
    DWORD Data1;
    DWORD Data2;
    DWORD Data3;
    DWORD Data4;
};
using PCEGUID = CEGUID*;

inline void CREATE_SYSTEMGUID(PCEGUID g) { *g = CEGUID{0, 0, 0, 0}; }
inline void CREATE_INVALIDGUID(PCEGUID g) { *g = CEGUID{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}; }
inline bool CHECK_SYSTEMGUID(const CEGUID* g) { return !g->Data1 && !g->Data2 && !g->Data3 && !g->Data4; }
inline bool CHECK_INVALIDGUID(const CEGUID* g) {
    return g->Data1 == 0xFFFFFFFFu && g->Data2 == 0xFFFFFFFFu && g->Data3 == 0xFFFFFFFFu && g->Data4 == 0xFFFFFFFFu;
}

// Property types: the low word of a property id.
constexpr WORD CEVT_I2 = 2;
constexpr WORD CEVT_I4 = 3;
constexpr WORD CEVT_R8 = 5;
constexpr WORD CEVT_BOOL = 11;
constexpr WORD CEVT_UI2 = 18;
constexpr WORD CEVT_UI4 = 19;
constexpr WORD CEVT_LPWSTR = 31;
constexpr WORD CEVT_FILETIME = 64;
constexpr WORD CEVT_BLOB = 65;
constexpr CEPROPID PROPID(WORD id, WORD type) { return (CEPROPID(id) << 16) | type; }
constexpr WORD TypeFromPropID(CEPROPID p) { return WORD(p & 0xFFFF); }

struct CEBLOB {
    DWORD dwCount;
    LPBYTE lpb;
};

union CEVALUNION {
    int16_t iVal;
    uint16_t uiVal;
    int32_t lVal;
    uint32_t ulVal;
    FILETIME filetime;
    LPWSTR lpwstr;
    CEBLOB blob;
    BOOL boolVal;
    double dblVal;
};

struct CEPROPVAL {
    CEPROPID propid;
    WORD wLenData;  // unused
    WORD wFlags;    // CEDB_PROPNOTFOUND on read, CEDB_PROPDELETE on write
    CEVALUNION val;
};
using PCEPROPVAL = CEPROPVAL*;

constexpr WORD CEDB_PROPNOTFOUND = 0x0100;
constexpr WORD CEDB_PROPDELETE = 0x0200;

// Sort orders: one property each, text compared ignoring case when asked.
constexpr DWORD CEDB_SORT_DESCENDING = 0x00000001;
constexpr DWORD CEDB_SORT_CASEINSENSITIVE = 0x00000002;
constexpr DWORD CEDB_SORT_UNKNOWNFIRST = 0x00000004;

struct SORTORDERSPEC {
    CEPROPID propid;
    DWORD dwFlags;
};

constexpr int CEDB_MAXDBASENAMELEN = 32;  // characters of a name; szDbaseName holds one more, the terminator
constexpr int CEDB_MAXSORTORDER = 4;
// Limits of a record, checked at every write and every read.
constexpr DWORD CEDB_MAXPROPDATASIZE = 0xFFFF;    // bytes of one text (with its terminator) or blob
constexpr DWORD CEDB_MAXRECORDSIZE = 128 * 1024;  // bytes of a whole record as stored
constexpr WORD CEDB_MAXPROPS = 1024;              // properties of one record

// Which fields of CEDBASEINFO are given.
constexpr DWORD CEDB_VALIDNAME = 0x0001;
constexpr DWORD CEDB_VALIDTYPE = 0x0002;
constexpr DWORD CEDB_VALIDSORTSPEC = 0x0004;
constexpr DWORD CEDB_VALIDMODTIME = 0x0008;
constexpr DWORD CEDB_VALIDDBFLAGS = 0x0010;
constexpr DWORD CEDB_VALIDCREATE = CEDB_VALIDNAME | CEDB_VALIDTYPE | CEDB_VALIDSORTSPEC | CEDB_VALIDDBFLAGS;

struct CEDBASEINFO {
    DWORD dwFlags;
    WCHAR szDbaseName[CEDB_MAXDBASENAMELEN + 1];  // up to 32 characters
    DWORD dwDbaseType;
    DWORD wNumRecords;  // 32 bits: a database may hold more than 65535 records
    WORD wNumSortOrder;
    DWORD dwSize;  // bytes of its records as stored
    FILETIME ftLastModified;
    SORTORDERSPEC rgSortSpecs[CEDB_MAXSORTORDER];
};
using PCEDBASEINFO = CEDBASEINFO*;

constexpr WORD OBJTYPE_INVALID = 0;
constexpr WORD OBJTYPE_DATABASE = 3;
constexpr WORD OBJTYPE_RECORD = 4;

struct CERECORDINFO {
    CEOID oidParent;
};

struct CEOIDINFO {
    WORD wObjType;
    CEDBASEINFO infDatabase;  // OBJTYPE_DATABASE
    CERECORDINFO infRecord;   // OBJTYPE_RECORD
};

// Notifications: a handle opened with a request gets WM_DBNOTIFICATION at its
// window for every change another handle commits to its database, in commit
// order; lParam is a CENOTIFICATION that CeFreeNotification releases.
constexpr UINT WM_DBNOTIFICATION = 0x03FD;
constexpr UINT DB_CEOID_CREATED = 0x0401;
constexpr UINT DB_CEOID_DATABASE_DELETED = 0x0402;
constexpr UINT DB_CEOID_RECORD_DELETED = 0x0403;
constexpr UINT DB_CEOID_CHANGED = 0x0406;
constexpr DWORD CEDB_EXNOTIFICATION = 0x00000001;

struct CENOTIFYREQUEST {
    DWORD dwSize;  // 20, or sizeof(CENOTIFYREQUEST)
    HWND hwnd;
    DWORD dwFlags;
    HANDLE hHeap;  // unused: notifications come from the layer's own heap
    DWORD dwParam;
};
using PCENOTIFYREQUEST = CENOTIFYREQUEST*;

struct CENOTIFICATION {
    DWORD dwSize;
    DWORD dwParam;
    UINT uType;
    CEGUID guid;
    CEOID oid;
    CEOID oidParent;
};
using PCENOTIFICATION = CENOTIFICATION*;

// Open flags and seek types.
constexpr DWORD CEDB_AUTOINCREMENT = 0x00000001;
constexpr DWORD CEDB_SEEK_CEOID = 0x00000001;
constexpr DWORD CEDB_SEEK_BEGINNING = 0x00000002;
constexpr DWORD CEDB_SEEK_END = 0x00000004;
constexpr DWORD CEDB_SEEK_CURRENT = 0x00000008;
constexpr DWORD CEDB_SEEK_VALUESMALLER = 0x00000010;
constexpr DWORD CEDB_SEEK_VALUEFIRSTEQUAL = 0x00000020;
constexpr DWORD CEDB_SEEK_VALUEGREATER = 0x00000040;
constexpr DWORD CEDB_SEEK_VALUENEXTEQUAL = 0x00000080;

constexpr DWORD CEDB_ALLOWREALLOC = 0x00000001;

// Volumes: mount dispositions are the file ones (CREATE_NEW, CREATE_ALWAYS,
// OPEN_EXISTING, OPEN_ALWAYS).
BOOL CeMountDBVol(PCEGUID guid, LPCWSTR path, DWORD flags);
BOOL CeUnmountDBVol(PCEGUID guid);
BOOL CeFlushDBVol(PCEGUID guid);
// Mounted volumes in turn: start with an invalid guid (CREATE_INVALIDGUID);
// FALSE with ERROR_NO_MORE_ITEMS after the last.
BOOL CeEnumDBVolumes(PCEGUID guid, LPWSTR path, DWORD cchPath);

// Databases.
CEOID CeCreateDatabaseEx(PCEGUID guid, CEDBASEINFO* info);
BOOL CeDeleteDatabaseEx(PCEGUID guid, CEOID oid);
// dwDbaseType 0: every database.
HANDLE CeFindFirstDatabaseEx(PCEGUID guid, DWORD dbType);
CEOID CeFindNextDatabaseEx(HANDLE enumeration, PCEGUID guid);
BOOL CeOidGetInfoEx(PCEGUID guid, CEOID oid, CEOIDINFO* info);
// By oid, or by name when *oid is 0 and name is given (then *oid gets the
// database's oid). propid: a sort order of the database, 0 for oid order.
HANDLE CeOpenDatabaseEx(PCEGUID guid, PCEOID oid, LPCWSTR name, CEPROPID propid, DWORD flags, CENOTIFYREQUEST* request);
CEOID CeSeekDatabase(HANDLE db, DWORD seekType, DWORD_PTR value, LPDWORD index);
// propIds null: every property. With CEDB_ALLOWREALLOC the buffer is
// LocalAlloc'ed or grown (LocalReAlloc); the caller frees it with LocalFree.
CEOID CeReadRecordPropsEx(HANDLE db, DWORD flags, LPWORD propCount, CEPROPID* propIds, LPBYTE* buffer,
                          LPDWORD bufferSize, HANDLE heap);
CEOID CeReadRecordProps(HANDLE db, DWORD flags, LPWORD propCount, CEPROPID* propIds, LPBYTE* buffer,
                        LPDWORD bufferSize);
// oid 0: a new record. Properties flagged CEDB_PROPDELETE are removed.
CEOID CeWriteRecordProps(HANDLE db, CEOID oid, WORD propCount, CEPROPVAL* props);
BOOL CeDeleteRecord(HANDLE db, CEOID oid);
BOOL CeFreeNotification(PCENOTIFYREQUEST request, PCENOTIFICATION notification);
// Database and enumeration handles are closed with CloseHandle.
