/*
 * Maps a SQLite result code to a system error; the two cases that depend on the caller come from
 * Names.
 */
#include "platform/kernel/sqlite_errors.h"

#include <sqlite3.h>

namespace sqlite_errors {

DWORD ToSystemError(int rc, bool writing, Names names) {
    // Masking with 0xFF reduces an extended code to its primary one: SQLITE_IOERR_READ (266)
    // becomes SQLITE_IOERR (10) and falls to the default case.
    switch (rc & 0xFF) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE: return ERROR_SUCCESS;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT: return names.damagedFile;
        case SQLITE_SCHEMA:
        case SQLITE_ERROR:
        case SQLITE_MISMATCH: return ERROR_BADDB;
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH: return names.refusedOpen;
        case SQLITE_NOMEM:
        case SQLITE_TOOBIG: return ERROR_NOT_ENOUGH_MEMORY;
        case SQLITE_FULL: return ERROR_DISK_FULL;
        case SQLITE_READONLY: return ERROR_CANTWRITE;
        default:  // busy, locked, I/O errors
            return writing ? ERROR_CANTWRITE : ERROR_CANTREAD;
    }
}

}  // namespace sqlite_errors
