// Inside Format Cells: one run of the command as its pages share it, and
// each page's entry points (filling the controls, answering them, writing
// the state on OK). Not for use outside the formatcells files.
#pragma once
#include <vector>

#include "platform/user/user.h"
#include "sheetapp/dialogs/formatcells.h"

// A face of the Font page's list.
struct FaceEntry {
    uint8_t charSet = 0;
    uint8_t pitchAndFamily = 0;
    WCHAR face[kFaceMax] = {};
};
constexpr int kMaxFaces = 16;
constexpr int kMaxSizes = 12;

struct FormatCellsRun {
    View* view = nullptr;
    uint16_t* startPage = nullptr;  // the page the sheet opens on, and the one left last
    FormatCellsStart start;
    FormatPageState state;
    // The Font page's lists, while the sheet is open, and the entries
    // selected when the page was filled: a face or size the user left alone
    // keeps the state as it was read.
    std::vector<FaceEntry> faces;
    int initialFace = -1;
    int initialSize = -1;
};

// The run under way; null while the sheet is not open.
FormatCellsRun* CurrentFormatCellsRun();

// Three-state boxes: a field that is not -1 makes the box a plain check box
// first, so that the indeterminate state cannot be chosen.
void SetTriStateBox(HWND page, int control, int32_t value);
int32_t ReadTriStateBox(HWND page, int control);
void AddComboItem(HWND combo, const std::u16string& text, LPARAM data);

// The Format page.
void InitNumberPage(FormatCellsRun& run, HWND page);
void NumberPageCommand(FormatCellsRun& run, HWND page, int control, int code);
void ApplyNumberPage(FormatCellsRun& run, HWND page);

// Align, Font, Border and Protect.
void InitAlignPage(FormatCellsRun& run, HWND page);
void ApplyAlignPage(FormatCellsRun& run, HWND page);
void InitFontPage(FormatCellsRun& run, HWND page);
void FontPageCommand(FormatCellsRun& run, HWND page, int control, int code);
void ApplyFontPage(FormatCellsRun& run, HWND page);
void InitBorderPage(FormatCellsRun& run, HWND page);
void BorderPageCommand(FormatCellsRun& run, HWND page, int control, int code);
void ApplyBorderPage(FormatCellsRun& run, HWND page);
void InitProtectPage(FormatCellsRun& run, HWND page);
void ApplyProtectPage(FormatCellsRun& run, HWND page);
