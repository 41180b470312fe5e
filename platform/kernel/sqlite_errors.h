// The system error a SQLite result code stands for, shared by the registry
// and the object stores. They differ only in how they name a file SQLite
// cannot read as a database and an open SQLite refused.
#pragma once
#include "platform/base/error.h"

namespace sqlite_errors {

struct Names {
    DWORD damagedFile;  // not a database, corrupt, unknown format
    DWORD refusedOpen;  // cannot open, no permission
};

// ERROR_SUCCESS for OK, ROW and DONE; a busy, locked or failing file gives
// ERROR_CANTWRITE or ERROR_CANTREAD by `writing`.
DWORD ToSystemError(int rc, bool writing, Names names);

}  // namespace sqlite_errors
