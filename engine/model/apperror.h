// The application error: one pending code that deep code records and the
// window procedure shows once, after the message that caused it. The first
// recorded error wins until it is shown.
#pragma once
#include <cstdint>
#include <string>

#include "platform/base/types.h"

struct AppError {
    int32_t code = 0;       // 0 = none
    uint32_t argument = 0;  // never filled in
    uint32_t show = 0;      // set to 1 by the application at start-up
};

// The application errors, every code the engine, the file readers and
// writers and the program record (texts: string 2000 + code). The codes are
// the strings' numbers and stand in tests: they never change.
enum AppErrorCode : int32_t {
    kErrNone = 0,
    kErrUnexpectedEnd = 1,
    kErrUnexpectedChar = 2,
    kErrNumberOutOfBounds = 3,
    kErrUnexpectedToken = 4,
    kErrColumnExpected = 5,
    kErrInvalidColumn = 6,
    kErrRowTooBig = 7,
    kErrRowExpected = 9,
    kErrFileCreate = 10,
    kErrFileOpen = 11,
    kErrNotLumoFile = 12,
    kErrFileRead = 13,
    kErrFileWrite = 14,
    kErrOutOfMemory = 15,
    kErrFewArguments = 17,
    kErrManyArguments = 18,
    kErrOpenMissing = 19,
    kErrCloseMissing = 20,
    kErrInitialization = 21,
    kErrTooComplex = 22,
    kErrClipboard = 23,
    kErrStringUnterminated = 24,
    kErrSheetNameExpected = 25,
    kErrBangExpected = 26,
    kErrReferenceAfterBang = 27,
    kErrRedundantClose = 28,
    kErrUnknownName = 29,
    kErrSheetNameExists = 30,
    kErrPasteOutOfBounds = 31,
    kErrInvalidDateTime = 32,
    kErrNewerFileWarning = 33,
    kErrNewerFile = 34,
    kErrSelectionTooLarge = 36,
    kErrNoChartSelection = 37,
    kErrPasswordProtected = 38,
    kErrNoData = 39,
    kErrNotExcelFile = 40,
    kErrReferenceExpected = 41,
    kErrMenuTextExpected = 42,
    kErrPasswordMismatch = 43,
    kErrTaskTooLong = 44,
    kErrWrongPassword = 45,
    kErrPxl1File = 46,
    kErrShareViolation = 47,
    kErrDiskFull = 48,
    kErrTooManySheets = 49,
    kErrNotXlsxFile = 50,
    kErrXlsxTooLarge = 51,
    kErrReadOnly = 52,
    kErrXmlDoctype = 53,
    kErrXmlBadUtf8 = 54,
};

// The engine's one pending error. Every cell store and formula asks for it,
// so it is read and cleared inline.
inline AppError& TheAppError() {
    static AppError error;
    return error;
}
void SetAppError(int32_t code);                                  // 0 records nothing
inline int32_t AppErrorPending() { return TheAppError().code; }  // the pending code, 0 when none
inline void ClearAppError() { TheAppError().code = 0; }
inline bool OutOfMemoryPending() { return AppErrorPending() == kErrOutOfMemory; }

constexpr int kAppErrorTextMax = 200;
// The text of string 2000 + code, or "Error no. %i" with the code when the
// string table has none; cut to fit the 200-character buffer.
void AppErrorText(int32_t code, WCHAR* buffer /* kAppErrorTextMax */);
std::u16string AppErrorText(int32_t code);

// Shows the pending error in a message box captioned "Lumo" with an OK button,
// owned by `owner` (or the host's main window when null), and clears it.
// Nothing happens while the show flag is clear or no code is pending.
void ReportAppError(void* owner);
