// The file state, a part of the App: what the file commands
// (sheetapp/files) keep between uses: the recent files, the folder the file
// dialogs open in, the Open dialog's filter, the Excel file that was not
// read whole, and a close that waits for a task or a dialog to end.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "fileio/text/textlayout.h"
#include "fileio/xls/xlsread.h"
#include "platform/base/types.h"

constexpr int kRecentFileCount = 4;
constexpr int kPathMax = 260;

struct FileState {
    // Most recent first; an empty entry ends the list (recentfiles.h).
    WCHAR recentFiles[kRecentFileCount][kPathMax] = {};
    WCHAR docDir[kPathMax] = {};
    uint32_t openFilterIndex = 0;
    // The Excel file last opened, when its reading kept formulas as values
    // or left cells out: saving over it asks first.
    std::u16string partlyReadPath;
    XlsReadNotes partlyRead;
    // WM_CLOSE came while a task ran; it is posted again when the task ends.
    bool closePending = false;
    // The layout of the last text file opened or saved, proposed when the
    // workbook is next saved as text.
    std::optional<TextLayout> textLayout;
};
