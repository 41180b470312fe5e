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

// Codes the engine itself records (texts: string 2000 + code).
enum AppErrorCode : int32_t {
    kErrNone = 0,
    kErrBangExpected = 26,
    kErrSheetNameExists = 30,
    kErrOutOfMemory = 15,
    kErrTooManySheets = 49,
    // The file and clipboard code (the Excel reader's own: fileio/xlsread.h).
    kErrFileCreate = 10,
    kErrFileOpen = 11,
    kErrNotLumoFile = 12,
    kErrFileRead = 13,
    kErrFileWrite = 14,
    kErrClipboard = 23,
    kErrPasteOutOfBounds = 31,
    kErrNewerFileWarning = 33,
    kErrNewerFile = 34,
    kErrWrongPassword = 45,
    kErrPxl1File = 46,
    kErrDiskFull = 48,
};

AppError& TheAppError();
void SetAppError(int32_t code);  // 0 records nothing
int32_t AppErrorPending();       // the pending code, 0 when none
void ClearAppError();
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
