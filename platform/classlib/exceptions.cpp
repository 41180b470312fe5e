/*
 * Maps the platform's error codes onto CFileException causes and throws a file exception built
 * from them. ThrowOsError keeps the raw code beside the mapped cause, so a handler can test either
 * one.
 */
#include "platform/classlib/exceptions.h"

#include "platform/base/error.h"

int CFileException::OsErrorToException(LONG osError) {
    switch (DWORD(osError)) {
        case ERROR_SUCCESS: return none;
        case ERROR_FILE_NOT_FOUND: return fileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE: return badPath;
        case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
        // A name that already exists is reported as accessDenied rather than as a cause of its
        // own.
        case ERROR_ACCESS_DENIED:
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return accessDenied;
        case ERROR_INVALID_HANDLE: return invalidFile;
        case ERROR_SHARING_VIOLATION: return sharingViolation;
        case ERROR_LOCK_VIOLATION: return lockViolation;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return diskFull;
        case ERROR_HANDLE_EOF: return endOfFile;
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT: return hardIO;
        // Every code not listed here becomes genericException; the raw code still travels in
        // m_lOsError.
        default: return genericException;
    }
}

void CFileException::ThrowOsError(LONG osError, const char16_t* fileName) {
    throw CFileException(OsErrorToException(osError), osError, fileName);
}
