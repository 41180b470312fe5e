// The class library's exceptions, thrown by value and caught by reference
// (`catch (const CFileException& e)`). File failures carry the cause and the
// platform's error code; archive failures say what was wrong with the bytes.
#pragma once
#include <exception>

#include "platform/base/types.h"
#include "platform/classlib/cstring.h"

class CException : public std::exception {
public:
    const char* what() const noexcept override { return "class library exception"; }
};

class CFileException : public CException {
public:
    enum Cause {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    CFileException() = default;
    CFileException(int cause, LONG osError = -1, const char16_t* fileName = nullptr)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

    // The cause for one of the platform's error codes.
    static int OsErrorToException(LONG osError);
    [[noreturn]] static void ThrowOsError(LONG osError, const char16_t* fileName = nullptr);

    const char* what() const noexcept override { return "file exception"; }

    int m_cause = none;
    LONG m_lOsError = -1;
    CString m_strFileName;
};

class CArchiveException : public CException {
public:
    enum Cause {
        none,
        genericException,
        readOnly,   // writing to a loading archive
        endOfFile,  // fewer bytes left than a field, count or length asks for
        writeOnly,  // reading from a storing archive
        badIndex,   // a tag naming no entry, or an entry of the wrong kind
        badClass,   // an unknown class, or one not of the kind asked for
        badSchema,  // a class stored with another schema than the program's
    };

    explicit CArchiveException(int cause = none, const char16_t* fileName = nullptr)
        : m_cause(cause), m_strFileName(fileName) {}

    const char* what() const noexcept override { return "archive exception"; }

    int m_cause = none;
    CString m_strFileName;
};
